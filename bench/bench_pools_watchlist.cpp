#include "bench.h"

#include "favoritepooltablewidget.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QSettings>
#include <QSplitter>

KELVANE_BENCH("pools.watchlist")
{
    const int poolCount = 10;
    const int rows = 100;
    std::vector<Stock> records;
    for (int i = 0; i < poolCount * rows; ++i) {
        Stock s;
        s.id = i + 1;
        s.code = QString::number(600000 + i);
        s.name = QStringLiteral("股票%1").arg(i);
        s.currentPrice = 10.0f + float(i % 97) / 10.0f;
        s.preclose = 10.0f;
        s.inc = (s.currentPrice - s.preclose) * 10.0f;
        s.nvt2arrs = QStringLiteral("概念%1").arg(i % 30);
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(poolCount * rows) + 1);

    QVariantList sizes;
    for (int p = 0; p < poolCount; ++p) {
        QStringList codes;
        for (int r = 0; r < rows; ++r)
            codes << QString::number(600000 + p * rows + r);
        savePoolFile(QStringLiteral("qrfav_bench%1").arg(p), codes);
        sizes << 400;
    }
    tradeSettings->setValue(QStringLiteral("MainWindow/GlobalFavoritePoolSizes"), sizes);

    // Every column open and a page of all 100 rows.
    GlobalFavoritePanel panel;
    panel.resize(34 + 400 * poolCount + poolCount, 30 + 23 * rows + 2);
    panel.show();
    panel.ensureLoaded();
    QApplication::processEvents();
    int shown = 0;
    for (const WatchPoolRecord &r : panel.poolRecords())
        shown += r.table->rowCount();

    const Bench::Timing steady = Bench::measure([&] { panel.refreshVisibleQuotes(); });
    Bench::report(QStringLiteral("refreshVisibleQuotes, %1 pools of %2 rows, no value changed").arg(poolCount).arg(rows),
                  steady.median, QStringLiteral("ms"),
                  QStringLiteral("median of 31; fastest %1 ms").arg(steady.fastest, 0, 'f', 3));

    int tick = 0;
    const Bench::Timing moving = Bench::measure([&] {
        {
            QWriteLocker lock(&stockTableLock);
            ++tick;
            for (Stock *s : stockList) {
                s->currentPrice = 10.0f + float((s->id + tick) % 97) / 10.0f;
                s->inc = (s->currentPrice - s->preclose) * 10.0f;
            }
        }
        panel.refreshVisibleQuotes();
    });
    Bench::report(QStringLiteral("refreshVisibleQuotes, every price changed"), moving.median, QStringLiteral("ms"),
                  QStringLiteral("median of 31; fastest %1 ms; includes writing 1000 prices")
                      .arg(moving.fastest, 0, 'f', 3));
    Bench::report(QStringLiteral("rows shown"), shown, QStringLiteral("rows"));

    replaceStockTable({}, 0);
}
