#pragma once

// The one-line stock header "stoneRoomStockHeader" between a chart page's
// tool bar and its view: code, name, latest price, change and change in
// percent of the stock on the view, and on the embedded panel a toggle for
// the right-hand area at the end.
//
// The figures come from the view's latest daily values and the in-memory
// stock table (indexMap, stockMap, read under stockTableLock). The labels
// keep the previous stock's texts until the view reports the latest values
// of the stock it now shows.
//
// GUI thread only.

#include <QColor>
#include <QString>
#include <QWidget>

#include <limits>

class ChartView;
class QLabel;
class QToolButton;

// What the header knows of the stock it shows.
struct StockHeaderValues
{
    QString code;
    QString name;
    double close = 0;    // of the view's cursor bar, of the prices the chart shows
    double change = 0;   // of that bar against the bar before, the same prices
    double percent = 0;
    bool latest = false; // the view reported its latest daily values
    QString date;        // the cursor bar's day, "yyyy-MM-dd"; empty when not known
    bool minute = false; // the view shows minute bars
    // The bar's traded (unadjusted) close; NaN: close is one.
    double tradedClose = std::numeric_limits<double>::quiet_NaN();
};

// The view as the header reads it.
struct StockHeaderViewState
{
    bool hasView = false;
    QString code;
    QString name;
    QString indexSymbol; // of an index view; empty otherwise
};

// The label texts and number colour; update is false when the labels keep
// what they show.
struct StockHeaderTexts
{
    bool update = false;
    QString code;
    QString name;
    QString price;
    QString change;
    QString percent;
    QColor numberColor;
};

// The header's texts from its values, the view and the stock table (taken
// under stockTableLock for read): the figures of headerFiguresOf, the
// values standing for the cursor bar. A previous close of 0 gives "--" for
// the change and the percent: there is nothing to divide by.
StockHeaderTexts computeStockHeaderTexts(const StockHeaderValues &values, const StockHeaderViewState &view);

// The change and percent texts of a header ("+0.50", "(+5.00%)") and their
// colour: rise red, the skin's fall colour, or its neutral text colour.
void setHeaderChangeTexts(StockHeaderTexts &out, double change, double percent);

// The last daily close a view reported (the four-chart market window keeps
// one per view), with the cursor bar's own change against the bar before
// and its day.
struct ViewQuote
{
    QString code;
    QString name;
    double close = 0;
    bool valid = false;
    QString date;        // "yyyy-MM-dd"; empty when not known
    double change = 0;
    double percent = 0;
    bool minute = false; // the view shows minute bars
    // The bar's traded (unadjusted) close; NaN: close is one.
    double tradedClose = std::numeric_limits<double>::quiet_NaN();
};

struct Stock;

// The stock-table record a header of code reads: the index record of an
// index view's symbol, or of a code the index table holds, else the stock
// record of the six digits. Never a stock for an index view, nor for a code
// whose market is not its digits' own ("SH000688" is 科创50, not 000688):
// 000001 is both 上证指数 and 平安银行. foundKey gets the key it was found
// under. Call it under stockTableLock.
const Stock *headerRecordOf(const QString &code, const QString &indexSymbol, QString *foundKey = nullptr);

// The cursor bar a view reported (latestDailyChanged): its close and its
// change against the bar before, both of the prices the chart shows
// (不复权, 前复权 or 后复权), the price it traded at, its day and whether it
// is a minute bar.
struct CursorBar
{
    bool known = false;
    double close = 0;
    double change = 0;
    double percent = 0;
    double tradedClose = std::numeric_limits<double>::quiet_NaN(); // NaN: close is one
    QString date;        // "yyyy-MM-dd"; empty when not known
    bool minute = false;
};

// The cursor bar of a view's report (StockHeaderValues, ViewQuote, a page's
// own): its close, change, percent, date, minute flag and traded close;
// known false: the view reported none, and no day is taken from it.
template <typename Report>
CursorBar cursorBarOf(const Report &report, bool known)
{
    CursorBar bar;
    bar.known = known;
    bar.close = report.close;
    bar.change = report.change;
    bar.percent = report.percent;
    bar.date = known ? report.date : QString();
    bar.minute = report.minute;
    bar.tradedClose = report.tradedClose;
    return bar;
}

// What a header shows: a price and its change, of one day and one basis.
struct HeaderFigures
{
    bool hasPrice = false;
    double price = 0;
    bool hasChange = false; // false: "--" (no previous close; a minute bar)
    double change = 0;
    double percent = 0;
};

// The figures of a header over record (null: none) and the cursor bar.
// The record's day (isOtherDayThan): the price the stock trades at (the
// bar's traded close, else the record's price) against the record's
// previous close, whichever prices the chart shows (后复权 adjusts the
// latest close too). Another day, or no price: the bar's own close and
// change, both of the chart's prices (none for a minute bar). Neither:
// nothing. Caller holds stockTableLock.
HeaderFigures headerFiguresOf(const Stock *record, const CursorBar &bar);

// Whether a cursor bar of day barDate ("yyyy-MM-dd") is of another day than
// the figures of record (the day of its last quote, else today, and today
// once the new market day renewed the record): then the
// header shows the bar's own change, never its close against the record's
// previous close. An unknown day counts as the record's.
bool isOtherDayThan(const Stock *record, const QString &barDate);

// The market window's header of the focused view: the index record of the
// view's index symbol first, then the stock record of its six digits; the
// figures of headerFiguresOf, the quote standing for the cursor bar while
// the codes agree. Without a previous close the change and percent are
// "--" (the price stays when known). Code and name "--" when unknown;
// prices "--" without a record. Reads the stock table under stockTableLock.
StockHeaderTexts computeQuoteHeaderTexts(const ViewQuote &quote, const StockHeaderViewState &view);

class ChartStockHeader : public QWidget
{
    Q_OBJECT
public:
    // withToggle: the right-panel toggle at the end (the embedded panel).
    explicit ChartStockHeader(bool withToggle, QWidget *parent = nullptr);

    StockHeaderValues &values() { return headerValues; }
    const StockHeaderValues &values() const { return headerValues; }
    // A new stock: code and name, the figures 0, no latest values.
    void resetForStock(const QString &code, const QString &name);
    // The view's latestDailyChanged: symbol, name and close kept, with the
    // cursor bar's change, its day and whether the view shows minutes.
    void setLatestDaily(const QString &symbol, const QString &name, double close, double change = 0,
                        double percent = 0, const QString &date = QString(), bool minute = false,
                        double tradedClose = std::numeric_limits<double>::quiet_NaN());

    void applyHeaderStyles();
    void refreshHeader(const ChartView *view);
    // Shows texts as they are (the labels and the number colour).
    void showTexts(const StockHeaderTexts &texts);
    // Makes the header and its parts visible and updates its geometry.
    void showHeader();
    // The toggle's icon in the tool bar's colours at iconSize.
    void applyToggleIcon(const QColor &normal, const QColor &active, int iconSize);
    void setRightPanelToggleChecked(bool checked);

    QLabel *codeLabel() const { return labels[0]; }
    QLabel *nameLabel() const { return labels[1]; }
    QLabel *priceLabel() const { return labels[2]; }
    QLabel *changeLabel() const { return labels[3]; }
    QLabel *percentLabel() const { return labels[4]; }
    QToolButton *rightPanelToggle() const { return toggle; }

signals:
    void rightPanelCollapsedChanged(bool collapsed);

private:
    void setNumberColor(const QColor &color);

    QLabel *labels[5] = {};
    QToolButton *toggle = nullptr;
    StockHeaderValues headerValues;
};
