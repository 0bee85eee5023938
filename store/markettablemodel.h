#pragma once

// The frame every read-only table model of the market list pages derives
// from, with the cell rules they share.
//
// A model is handed whole row lists by its page and decides which rows are
// visible, what each cell says and in which font and colour it is drawn.
// The frame answers the Qt side:
//  - rowCount: 0 under a valid parent, else visibleRowCount();
//  - columnCount: the fixed count given to the constructor;
//  - headerData: headerText(section) for the horizontal display role and a
//    section inside the columns; an invalid variant for everything else;
//  - data: an invalid variant for an index that is not valid or not inside
//    the model; Qt::AlignCenter for Qt::TextAlignmentRole in every cell;
//    any other role goes to cellData(row, column, role) with row and column
//    inside the model.
// Items are read-only: the flags are those of QAbstractTableModel.
//
// To add a model, derive from it (or from StockRowModel or LimitupRowModel,
// which keep the rows for you), pass the column count, and implement the
// three hooks. Rows change only through beginResetModel/endResetModel.
//
// The fonts have pixel sizes fixed at construction from uiScaleFactor:
// small 12, medium 14 and big 16 design pixels, each truncated. A model
// whose sizes must follow the scale at each call uses scaledPixelSize().
// Colours are read from the skin slots (globals.h) at each call, so a skin
// switch shows at the next repaint.
//
// GUI thread only.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

struct Stock;

class MarketTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        NameColorRole = Qt::UserRole + 1,     // QColor of the name, drawn by the page's delegate
        OpenedAtLimitRole = Qt::UserRole + 2, // bool: opened at the limit, drawn by the delegate
    };
    enum FontSize { Small, Medium, Big };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The pixel size of a font of this model, and int(uiScaleFactor × 12,
    // 14 or 16) as it stands now.
    int fontPixelSize(FontSize size) const { return m_pixelSizes[size]; }
    static int scaledPixelSize(FontSize size);

    // --- shared cell rules ---

    // "创" for codes beginning "30", "科" for "68", else empty; with the
    // monitor mark "↑创", "↑科" and "↑".
    static QString boardMark(const QString &code, bool monitorMark = false);
    // The name; at the limit-up the name, a blank and the streak it stands
    // on: num, with the quote's board when the quote's day comes after the
    // stored day's (limitUpStreakOf). Caller holds stockTableLock.
    static QString nameWithBoards(const Stock &s);
    // Two decimals and "%".
    static QString percentText(double x);
    // Whether a change of s is at the limit: the price it gives on the
    // previous close reaches the day's limit-up price at the fen
    // (changeReachesLimitUp; 1.94 to 2.13 is +9.79 % and at it).
    static bool atLimit(const Stock &s, double x);
    // Colours below are members of skinColorTable.
    // Change colour: above 0 highlightColor at the limit else riseColor,
    // below 0 fallColor, 0 neutralTextColor, NaN none.
    static QVariant changeColor(const Stock &s, double x);
    // Opening colour: above 0 highlightColor at the limit, else
    // secondHighlightColor above 3, else riseColor; below 0 fallColor; 0
    // codeColor; NaN none.
    static QVariant openingColor(const Stock &s, double x);
    // Sign colour: above 0 riseColor, below 0 fallColor, 0 neutralTextColor,
    // NaN none.
    static QVariant signColor(double x);
    // Name colour by white-line type: 5 secondHighlightColor, 4 riseColor,
    // 3 (165, 150, 0), 2 codeColor, else fallColor.
    static QColor nameColor(int whitetype);
    // The market page's board filter: 0 keeps market 0, 1 market 1, any
    // other value every market.
    static bool boardFilterKeeps(int market);

protected:
    MarketTableModel(int columns, QObject *parent);

    // The number of rows shown.
    virtual int visibleRowCount() const = 0;
    // The text of a horizontal header section inside the columns; an invalid
    // variant for none.
    virtual QVariant headerText(int section) const = 0;
    // Every role but the alignment, for a row and column inside the model.
    virtual QVariant cellData(int row, int column, int role) const = 0;

    // A font of the construction-time sizes as a cell value; bold is weight
    // 75. Made once: a QVariant keeps a QFont on the heap, and copies of one
    // share it.
    const QVariant &font(FontSize size, bool bold = false) const { return m_fonts[size][bold ? 1 : 0]; }
    // A colour as a cell value, shared like the fonts: each colour's QVariant
    // is made once per thread (for the few colours the cells use) instead
    // of once per cell.
    static QVariant colorCell(const QColor &color);

private:
    int m_columns;
    int m_pixelSizes[3];
    QVariant m_fonts[3][2];
};
