/*
 * Sets up the tables that show a pool's stocks and does the work on their rows: filling in quotes,
 * finding and selecting stocks, moving rows and carrying a page's order over to the file's list.
 * The code in column 0 identifies a row throughout, since row numbers change with each sort.
 * Quotes come from the shared stock map, which is read under its read lock and copied out before a
 * cell is written. Where the current row is changed here, the table's signals are blocked, so that
 * the change does not pass for a choice of the user.
 */
#include "pooltable.h"

#include "clock.h"
#include "globals.h"
#include "prompts.h"
#include "stocktable.h"
#include "tablestyle.h"
#include "userpick.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QHeaderView>
#include <QSet>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What a row shows of its stock, copied out under the stock table's lock.
struct RowQuote
{
    // Stays false for a code the stock map does not hold; the row then shows "--" as name and
    // price.
    bool known = false;
    QString name;
    float pct = 0;
    float price = 0;
    float preclose = 0;
    QString concept;
};

// The first of the three texts that is not blank, else the industry. It reads the stock in place,
// so the caller must hold the stock table's lock.
QString conceptOf(const Stock &s)
{
    for (const QString *text : {&s.nvt1arrs, &s.nvt2arrs, &s.nvt3arrs}) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return s.industry.trimmed();
}

// A quote cell keeps its values in plain members. The fill writes them
// without telling the model: a view that hears of a cell measures its whole
// column again (the columns size to their contents), so a refresh would cost
// a column's measure per changed value. The fill widens a column whose new
// text does not fit and repaints once at the end instead.
class QuoteCell : public QTableWidgetItem
{
public:
    // The item type marks the cells made here, which lets CellWriter::cell tell them from plain
    // items before it casts.
    QuoteCell()
        : QTableWidgetItem(UserType + 1)
    {
    }

    // These roles are answered from the members, so a value written straight into a member shows
    // at the next paint without a call to setData.
    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return shown;
        case Qt::TextAlignmentRole:
            return alignment;
        case Qt::ForegroundRole:
            return brush;
        case Qt::UserRole:
            return user;
        default:
            return QTableWidgetItem::data(role);
        }
    }

    void setData(int role, const QVariant &value) override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            shown = value.toString();
            break;
        case Qt::TextAlignmentRole:
            alignment = value.toInt();
            break;
        case Qt::ForegroundRole:
            brush = value.value<QBrush>();
            break;
        case Qt::UserRole:
            user = value;
            break;
        default:
            break;
        }
        // Written from outside the fill: the model hears of it as usual.
        QTableWidgetItem::setData(role, value);
    }

    QString shown;
    int alignment = 0;
    QBrush brush;
    QVariant user;
};

// Serves a single fill: write the cells, then call finish once. Until then the changes are stored
// but no repaint has been asked for.
class CellWriter
{
public:
    explicit CellWriter(QTableWidget *table)
        : table(table)
        , metrics(table->font())
        , margin(2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1))
    {
    }

    QuoteCell *cell(int row, int column)
    {
        QTableWidgetItem *item = table->item(row, column);
        if (item && item->type() == QTableWidgetItem::UserType + 1)
            return static_cast<QuoteCell *>(item);
        // A missing (or foreign) item: made quietly, shown by the repaint.
        auto *made = new QuoteCell;
        // The model's signals are blocked, not the table's, because it is the model that tells the
        // view of a new item. The table takes ownership of the item and deletes the one it
        // replaces.
        const QSignalBlocker quiet(table->model());
        table->setItem(row, column, made);
        changed = true;
        return made;
    }

    void write(int row, int column, const QString &text, const QBrush &brush, int alignment)
    {
        QuoteCell *c = cell(row, column);
        // Going from 9.98 to 10.02 adds a character and is measured; going from 10.02 to 10.05 is
        // not. Columns of fixed width are left alone however long the text.
        if (c->shown != text) {
            // Measured only when it grew: digits are of one width, so a
            // price of as many characters still fits.
            if (text.size() > c->shown.size()
                && table->horizontalHeader()->sectionResizeMode(column) == QHeaderView::ResizeToContents
                && metrics.horizontalAdvance(text) + margin > table->columnWidth(column))
                widen |= 1u << column;
            c->shown = text;
            changed = true;
        }
        if (c->alignment != alignment) {
            c->alignment = alignment;
            changed = true;
        }
        if (c->brush != brush) {
            c->brush = brush;
            changed = true;
        }
    }

    void writeUser(int row, int column, const QVariant &value)
    {
        QuoteCell *c = cell(row, column);
        if (c->user != value) {
            c->user = value;
            changed = true;
        }
    }

    // Widens what no longer fits and shows what changed.
    void finish()
    {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (widen & (1u << c))
                table->resizeColumnToContents(c);
        }
        if (changed)
            table->viewport()->update();
    }

private:
    QTableWidget *table;
    QFontMetrics metrics;
    int margin;
    bool changed = false;
    unsigned widen = 0; // a bit per column whose text no longer fits
};

} // namespace

void setUpPoolTable(QTableWidget *table, const QString &objectName, int conceptWidth)
{
    table->setObjectName(objectName);
    // The row drag is the table's own.
    table->setDragEnabled(false);
    table->setAcceptDrops(false);
    table->setDropIndicatorShown(false);
    table->setDragDropMode(QAbstractItemView::NoDragDrop);
    table->setDefaultDropAction(Qt::IgnoreAction);
    table->setDragDropOverwriteMode(false);
    // The column numbers are a contract: the fills, the header clicks and the lookup of codes use
    // them as plain indexes. The count must be set before the resize modes below, which apply to
    // existing sections.
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("现价"),
                                      QStringLiteral("涨幅"), QStringLiteral("涨跌"), QStringLiteral("概念")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // A page is cut to the rows that fit, so the table turns pages instead of scrolling.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int c = 0; c < 5; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The concept text can be long, so its column keeps a set width and does not grow with its
    // contents.
    header->setSectionResizeMode(5, QHeaderView::Fixed);
    table->setColumnWidth(5, conceptWidth);
    applyStockTableStyle(table, 13);
    // A row is activated (charts, 通达信, the order box) only by the user: a
    // focus-in without a click (back from another window, Tab) makes no row
    // current, and a reload keeps the user's stock current by its code.
    UserPick::watch(table, [table](int row) { return poolCodeAt(table, row); });
}

// How many whole rows fit below the header, and at least 1, so that a caller can divide by it. A
// table 430 high with a frame of 1, a header of 28 and rows of 25 has 400 left and holds 16.
int poolRowsPerPage(const QTableWidget *table)
{
    if (!table)
        return 1;
    int available = std::max(table->viewport()->height(), table->height());
    if (table->frameWidth() > 0)
        available -= 2 * table->frameWidth();
    available = std::max(0, available - table->horizontalHeader()->height());
    // A real row gives the truest height. An empty table falls back on the header's default, then
    // on the font.
    int rowHeight = 0;
    if (table->rowCount() > 0 && table->rowHeight(0) > 0)
        rowHeight = table->rowHeight(0);
    else if (table->verticalHeader()->defaultSectionSize() > 0)
        rowHeight = table->verticalHeader()->defaultSectionSize();
    else
        rowHeight = table->fontMetrics().height() + 8;
    // Keeps the division below from meeting a zero height.
    if (rowHeight < 2)
        rowHeight = 1;
    return std::max(1, available / rowHeight);
}

// Writes the stocks from codes[first] on into table rows 0, 1, 2 and so on. The table must already
// have that many rows, since none are added here.
void fillPoolQuoteRows(QTableWidget *table, const QStringList &codes, int first, int rows)
{
    // The last page may be short: with 23 codes, first 20 and rows 10, three rows are filled. A
    // first beyond the end gives none.
    rows = std::clamp(rows, 0, std::max(0, int(codes.size()) - first));
    std::vector<RowQuote> quotes(static_cast<size_t>(rows));
    {
        // Held only for this block, so the threads that update quotes do not wait for the drawing
        // work below.
        QReadLocker lock(&stockTableLock);
        for (int k = 0; k < rows; ++k) {
            const auto it = stockMap.find(codes.at(first + k));
            if (it == stockMap.end())
                continue;
            const Stock &s = it->second;
            RowQuote &q = quotes[size_t(k)];
            q.known = true;
            q.name = s.name;
            q.pct = s.inc;
            q.price = s.currentPrice;
            q.preclose = s.preclose;
            q.concept = conceptOf(s);
        }
    }

    const QBrush base(skinIndex != 0 ? QColor("#d8d8d8") : QColor("#303030"));
    const QBrush rise(QColor("#f23645"));
    const QBrush fall(QColor("#00aa66"));
    const QBrush flat(QColor("#909090"));
    const QString none = QStringLiteral("--");
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const QSignalBlocker quiet(table);
    CellWriter cells(table);
    for (int k = 0; k < rows; ++k) {
        const RowQuote &q = quotes[size_t(k)];
        // Without a previous close there is nothing to compare with and the change stays 0. A
        // price of 10.50 after a close of 10.00 gives +0.50.
        const double change = q.preclose > 0 ? double(q.price) - double(q.preclose) : 0.0;
        // The colour follows the percentage, not the change, and one colour serves the price,
        // percentage and change cells of the row.
        const QBrush &color = q.pct > 0 ? rise : q.pct < 0 ? fall : flat;
        cells.write(k, 0, codes.at(first + k), base, left);
        cells.write(k, 1, q.known ? q.name : none, base, left);
        cells.write(k, 2, q.known && q.price > 0 ? QString::number(q.price, 'f', 2) : none, color, right);
        cells.write(k, 3, QString::number(q.pct, 'f', 2) + QLatin1Char('%'), color, right);
        const QString changeText = QString::number(change, 'f', 2);
        cells.write(k, 4, change > 0.000001 ? QLatin1Char('+') + changeText : changeText, color, right);
        cells.write(k, 5, q.concept, base, Qt::AlignCenter);
        // Keeps the plain number beside the text, which is rounded to two digits.
        cells.writeUser(k, 3, double(q.pct));
    }
    cells.finish();
}

// Highest percentage first. The keys are copied once under the lock, so a quote that arrives
// during the sort cannot make the comparisons contradict each other.
void sortCodesByPct(QStringList &codes)
{
    std::vector<std::pair<float, QString>> keyed;
    keyed.reserve(size_t(codes.size()));
    {
        QReadLocker lock(&stockTableLock);
        for (const QString &code : codes) {
            const auto it = stockMap.find(code);
            float pct = it == stockMap.end() ? -1000000.f : it->second.inc;
            // A NaN compares false with everything and would break the ordering std::stable_sort
            // relies on. It gets the same low key as an unknown code and goes to the end.
            if (std::isnan(pct))
                pct = -1000000.f;
            keyed.emplace_back(pct, code);
        }
    }
    // Stable, so stocks with equal percentages keep their order and do not swap places at each
    // automatic sort.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < codes.size(); ++i)
        codes[i] = keyed[size_t(i)].second;
}

// A negative time means there was no interaction to wait for. Otherwise 350 ms must have passed:
// after a stamp of 1000, the sort is held back at 1200 and due at 1350. The stamp must come from
// the same monotonic clock.
bool autoSortDue(qint64 lastInteractionMs)
{
    if (lastInteractionMs < 0)
        return true;
    return Clock::monotonicMs() - lastInteractionMs >= 350;
}

// Gives an empty string for a null table, a row out of range or a row without an item, so callers
// need only test the code.
QString poolCodeAt(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table && row >= 0 && row < table->rowCount() ? table->item(row, 0) : nullptr;
    return item ? item->text().trimmed() : QString();
}

QString poolStockName(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? QString() : it->second.name;
}

// Makes the first row with this code current without a signal. When the code is not in the table,
// it returns false and leaves the selection as it was.
bool selectPoolCode(QTableWidget *table, const QString &code)
{
    if (!table || code.isEmpty())
        return false;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (poolCodeAt(table, row) == code) {
            const QSignalBlocker quiet(table);
            table->setCurrentCell(row, 0);
            table->selectRow(row);
            table->viewport()->update();
            return true;
        }
    }
    return false;
}

int poolRowOfCode(const QTableWidget *table, const QString &code)
{
    for (int row = 0; table && !code.isEmpty() && row < table->rowCount(); ++row)
        if (poolCodeAt(table, row) == code)
            return row;
    return -1;
}

// For use after the rows were refilled. If the stock is no longer among them, no row stays
// current, as the old position would now mean a different stock. An empty code leaves everything
// alone.
void keepPoolCodeCurrent(QTableWidget *table, const QString &code)
{
    if (!table || code.isEmpty() || selectPoolCode(table, code))
        return;
    const QSignalBlocker quiet(table);
    table->clearSelection();
    table->setCurrentItem(nullptr);
    table->viewport()->update();
}

// to is a gap between rows, counted before the move: 0 is above the first row and the row count is
// below the last. A value outside that range means the end.
bool movePoolTableRow(QTableWidget *table, int from, int to)
{
    const int rows = table->rowCount();
    if (from < 0 || from >= rows)
        return false;
    if (to < 0 || to > rows)
        to = rows;
    // The gaps just above and just below a row both leave it in place: row 2 dropped at 2 or 3
    // does not move.
    if (to == from || to == from + 1)
        return false;
    // The row only moves: no row of the table becomes current meanwhile.
    const QSignalBlocker quiet(table);
    // Taking the items out hands them to this function; left in place, they would be deleted with
    // the row.
    QList<QTableWidgetItem *> items;
    for (int c = 0; c < table->columnCount(); ++c)
        items.append(table->takeItem(from, c));
    const int height = table->rowHeight(from);
    table->removeRow(from);
    // Removing the row shifts those below it up by one. Row 1 dropped at gap 4 goes in at 3, while
    // row 4 dropped at gap 1 goes in at 1.
    const int at = from < to ? to - 1 : to;
    table->insertRow(at);
    table->setRowHeight(at, height);
    for (int c = 0; c < items.size(); ++c)
        table->setItem(at, c, items.at(c));
    // Qt leaves the current row on the moved row's neighbour, which a
    // reload keeps by its code: Delete would remove a stock the user never
    // picked. The move leaves no row current.
    table->clearSelection();
    table->setCurrentItem(nullptr);
    return true;
}

// Writes the table's order into codes from index first on, then applies the whole of codes to the
// file's list. With codes A B C D E F, first 3 and rows E D F, codes becomes A B C E D F. The rows
// must be the stocks of that very page, or codes would lose some and repeat others.
QStringList takePageOrder(const QTableWidget *table, int first, QStringList &codes, QStringList fileCodes)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString code = poolCodeAt(table, row);
        if (!code.isEmpty() && !rows.contains(code))
            rows.append(code);
    }
    for (int j = 0; j < rows.size() && first + j < codes.size(); ++j)
        codes[first + j] = rows.at(j);
    // The view's copy may be stale (another view wrote the file since): the
    // order goes onto the file as it is now.
    return orderOntoFile(codes, fileCodes);
}

// Reorders the file's codes without adding or dropping a stock. Codes that order does not name
// keep their places, and the named ones fill the remaining places in the new order: file A B C D
// with order D B X gives A D C B. Blanks and repeats in either list are skipped.
QStringList orderOntoFile(const QStringList &order, const QStringList &fileCodes)
{
    QStringList file;
    QSet<QString> inFile;
    for (const QString &raw : fileCodes) {
        const QString code = raw.trimmed();
        if (!code.isEmpty() && !inFile.contains(code)) {
            inFile.insert(code);
            file.append(code);
        }
    }
    QStringList sequence;
    QSet<QString> named;
    for (const QString &raw : order) {
        const QString code = raw.trimmed();
        if (inFile.contains(code) && !named.contains(code)) {
            named.insert(code);
            sequence.append(code);
        }
    }
    // The file's list is free of repeats by now and sequence holds each named code once, so next
    // cannot run past its end.
    int next = 0;
    for (QString &code : file) {
        if (named.contains(code))
            code = sequence.at(next++);
    }
    return file;
}

// A missing widget counts as unseen. The size is tested too, because a widget squeezed to nothing
// can still report itself visible.
bool poolViewUnseen(const QWidget *widget)
{
    return !widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0;
}

void dropUnseenFocus(QWidget *area)
{
    QWidget *focus = QApplication::focusWidget();
    // Acts only when the focus is in this area and the area is out of sight, so a focus elsewhere
    // is left alone.
    if (area && focus && (focus == area || area->isAncestorOf(focus)) && poolViewUnseen(area))
        focus->clearFocus();
}

void warnUnsaved(QWidget *parent, const QString &message, const QString &reason)
{
    Prompts::instance().warning(parent, QStringLiteral("提示"), withSaveReason(message, reason));
}
