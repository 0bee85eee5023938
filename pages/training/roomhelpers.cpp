/*
 * Mostly independent helpers that keep no state between calls. The height cap alone works later:
 * capTableHeightByRows() queues capHeightNow(), which queues itself again until the table is tall
 * enough or the retries run out. lookupQuoteBase() reads the shared stock and index tables under
 * their lock.
 */
#include "roomhelpers.h"
#include "chartstockheader.h"

#include "periodkeys.h"
#include "smoothradiobutton.h"
#include "stocktable.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPointer>
#include <QReadLocker>
#include <QTableView>
#include <QTimer>

#include <algorithm>

void layoutHeaderRightFill(QTableView *table)
{
    if (!table || !table->horizontalHeader())
        return;
    auto *fill = table->findChild<QWidget *>(QStringLiteral("stoneRoomHeaderRightFill"));
    if (!fill)
        return;
    const QHeaderView *header = table->horizontalHeader();
    const int w = header->width();
    const int h = header->height();
    // Negative when the header is wider than the table; the width is then clamped to 0 and the
    // strip hidden.
    const int d = table->width() - w;
    fill->setGeometry(w, 0, std::max(0, d), h);
    fill->setVisible(d >= 1 && h >= 1);
    fill->raise();
}

namespace {

constexpr int capRetries = 6;
constexpr int capRetryMs = 50;
constexpr int unlimitedHeight = 16777215;

void capHeightNow(QPointer<QAbstractItemView> table, int rows, int attempt)
{
    // Null once the table has been destroyed, and also for a view that is no QTableView; both end
    // the retries.
    auto *view = qobject_cast<QTableView *>(table.data());
    if (!view || !view->verticalHeader() || !view->horizontalHeader())
        return;
    const int s = view->verticalHeader()->defaultSectionSize();
    if (s < 1)
        return;
    // With a header of 30 and rows of 30 this is 30 + 180 + 8 = 218.
    const int m = std::max(180, view->horizontalHeader()->height() + 6 * s + 8);
    const int h = view->height();
    if (h < m) {
        // An earlier cap is lifted first, as it could itself keep the table below the minimum.
        view->setMaximumHeight(unlimitedHeight);
        if (attempt < capRetries)
            QTimer::singleShot(capRetryMs, view, [table, rows, attempt] { capHeightNow(table, rows, attempt + 1); });
        return;
    }
    // With a minimum of 218 and rows of 30, a height of 400 less 3 rows is capped at 310; less 7
    // rows it would be 190, so no cap is set.
    const int capped = h - rows * s;
    view->setMaximumHeight(capped < m ? unlimitedHeight : capped);
}

} // namespace

void capTableHeightByRows(QAbstractItemView *table, int rows)
{
    if (!table || rows < 1)
        return;
    QPointer<QAbstractItemView> guarded(table);
    QTimer::singleShot(0, table, [guarded, rows] { capHeightNow(guarded, rows, 0); });
}

bool lookupQuoteBase(const QString &code, bool isIndex, QString *name, double *previousClose,
                     const QString &barDate)
{
    const QString c = StoneRoom::stripMarketPrefix(code);
    if (c.isEmpty())
        return false;
    // Held until return, because record points into the shared tables and its fields are copied
    // out below.
    QReadLocker lock(&stockTableLock);
    const Stock *record = nullptr;
    if (isIndex) {
        const auto it = indexMap.find(StoneRoom::indexAlias(c, true));
        if (it != indexMap.end())
            record = &it->second;
    }
    // An index never takes the stock of its digits (000001 is both 上证指数
    // and 平安银行).
    if (!record && !isIndex) {
        for (const Stock *s : stockList) {
            if (s && s->code.trimmed() == c) {
                record = s;
                break;
            }
        }
    }
    // Reached by indexes too: the first lookup used the alias as key, this one the bare code.
    if (!record) {
        const auto it = indexMap.find(c);
        if (it != indexMap.end())
            record = &it->second;
    }
    if (!record)
        return false;
    // A name the caller already has is kept. Neither output is touched when the lookup fails.
    if (name && name->isEmpty() && !record->name.isEmpty())
        *name = record->name;
    if (previousClose)
        *previousClose = isOtherDayThan(record, barDate.left(10)) ? 0.0 : double(record->preclose);
    return true;
}

double parseDisplayNumber(const QString &text)
{
    // Signs and scale are not interpreted: "(2.5)" gives 2.5, not -2.5, and "+1.23%" gives 1.23,
    // not 0.0123.
    QString t = text.trimmed();
    for (const QChar c : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char('%'), QLatin1Char('+')})
        t.remove(c);
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

void applySmoothRadioColors(QWidget *widget, const QString &text, const QString &ring, const QString &fill,
                            const QString &accent)
{
    SmoothRadioButton::applyColors(widget, text, ring, fill, accent);
}
