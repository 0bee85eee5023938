/*
 * Times the panel of watch pools: repainting its quotes, and importing block files into one pool.
 * Each benchmark fills the global stock table, writes the pool files, and only then builds a panel
 * that loads them. Imports go through ScriptedPrompts, which supplies the file path and records
 * the message box, whose text length is reported. The stock table is shared by the whole program,
 * so every benchmark here sets it up for itself and leaves it empty.
 */
#include "bench.h"

#include "favoritepooltablewidget.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSplitter>

namespace {

// A 通达信 block file of `codes` codes from 600000 up, in the folder "blocks".
QString writeBlockFile(const QString &name, int codes)
{
    const QString folder = appDirPath + QStringLiteral("/blocks");
    QDir().mkpath(folder);
    QByteArray bytes;
    // Each line is a 1, the six-digit code and a line end, such as 1600000. Up to 100,000 codes
    // the numbers end at 699999 and keep six digits.
    for (int i = 0; i < codes; ++i)
        bytes += "1" + QByteArray::number(600000 + i) + "\r\n";
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// The panel shown, with the pool of this block active.
void activatePool(GlobalFavoritePanel &panel, const QString &block)
{
    // The panel is shown and loaded before its records are searched, and the pending events are
    // handled so that it is laid out. If no record has this block name, the active pool stays as
    // it was.
    panel.resize(900, 300);
    panel.show();
    panel.ensureLoaded();
    QApplication::processEvents();
    for (int i = 0; i < panel.poolRecords().size(); ++i) {
        if (panel.poolRecords().at(i).blockName == block)
            panel.markActivePool(i);
    }
}

} // namespace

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
        // With a previous close of 10, multiplying the difference by 10 gives the change in
        // percent: 10.5 gives 5.
        s.inc = (s.currentPrice - s.preclose) * 10.0f;
        s.nvt2arrs = QStringLiteral("概念%1").arg(i % 30);
        records.push_back(std::move(s));
    }
    // The ids run from 1 to 1000, and the size passed is one more than the highest id.
    replaceStockTable(std::move(records), size_t(poolCount * rows) + 1);

    QVariantList sizes;
    for (int p = 0; p < poolCount; ++p) {
        QStringList codes;
        // Pool p takes the codes from 600000 + 100 * p up, so pool 3 holds 600300 to 600399 and no
        // stock is in two pools.
        for (int r = 0; r < rows; ++r)
            codes << QString::number(600000 + p * rows + r);
        savePoolFile(QStringLiteral("qrfav_bench%1").arg(p), codes);
        sizes << 400;
    }
    // The pool files and the column widths are stored before the panel is built, so that it finds
    // them when it loads.
    tradeSettings->setValue(QStringLiteral("MainWindow/GlobalFavoritePoolSizes"), sizes);

    // Every column open and a page of all 100 rows.
    GlobalFavoritePanel panel;
    // Ten columns of 400 make the panel 4044 wide, and 100 rows of 23 make it 2332 high.
    panel.resize(34 + 400 * poolCount + poolCount, 30 + 23 * rows + 2);
    panel.show();
    panel.ensureLoaded();
    QApplication::processEvents();
    // The row total is reported at the end, to show that the timings cover all 1,000 rows.
    int shown = 0;
    for (const WatchPoolRecord &r : panel.poolRecords())
        shown += r.table->rowCount();

    const Bench::Timing steady = Bench::measure([&] { panel.refreshVisibleQuotes(); });
    Bench::report(QStringLiteral("refreshVisibleQuotes, %1 pools of %2 rows, no value changed").arg(poolCount).arg(rows),
                  steady.median, QStringLiteral("ms"),
                  QStringLiteral("median of 31; fastest %1 ms").arg(steady.fastest, 0, 'f', 3));

    // tick goes up by one on each pass, so every price differs from the pass before: the stock
    // with id 1 goes from 10.2 to 10.3. Past 10 + 96 / 10 the value wraps to 10.
    int tick = 0;
    const Bench::Timing moving = Bench::measure([&] {
        {
            // The inner block releases the write lock before the panel refreshes, so the refresh
            // does not run while this thread holds it.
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

// 导入通达信板块 of a big block file (a wrongly picked one): the import
// must take time linear in the file's codes, so 100,000 codes cost about
// ten times 10,000. Every code is a known stock; the pool starts empty and
// takes up to its limit, the rest is reported.
KELVANE_BENCH("pools.blockimport")
{
    const int most = 100000;
    std::vector<Stock> records;
    for (int i = 0; i < most; ++i) {
        Stock s;
        s.id = i + 1;
        s.code = QString::number(600000 + i);
        s.name = QStringLiteral("股票%1").arg(i);
        s.price = 10.0f;
        s.currentPrice = 10.0f;
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(most) + 1);

    const QString block = QStringLiteral("qrfav_bench_import");
    savePoolFile(block, {});
    GlobalFavoritePanel panel;
    activatePool(panel, block);

    // The limit decides how many codes the pool takes in; the two values compare a mostly rejected
    // import with one that fills a large pool.
    for (const int limit : {100, 10000}) {
        tradeSettings->setValue(QStringLiteral("Setup/FavoritePoolMaxLoadCount"), limit);
        double small = 0;
        // The small file must come first: its median is kept in small and is the divisor for the
        // large one.
        for (const int codes : {10000, most}) {
            const QString path = writeBlockFile(QStringLiteral("%1.blk").arg(codes), codes);
            int boxChars = 0;
            const Bench::Timing t = Bench::measure(
                [&] {
                    // Empties the pool before each pass, so that a pass does not start from what
                    // the last one imported. This write is part of the measured time.
                    savePoolFile(block, {});
                    ScriptedPrompts prompts;
                    prompts.queuePaths({path});
                    panel.importIntoActivePool(false);
                    // value(0) gives an empty record when no message box came up, so the length is
                    // then 0 and nothing is read out of range.
                    boxChars = prompts.calls(ScriptedPrompts::MessageCall).value(0).text.size();
                },
                5, 1);
            Bench::report(QStringLiteral("import of a block file of %1 codes, pool limit %2").arg(codes).arg(limit),
                          t.median, QStringLiteral("ms"),
                          QStringLiteral("median of 5; fastest %1 ms; box text %2 characters")
                              .arg(t.fastest, 0, 'f', 1)
                              .arg(boxChars));
            if (codes == most)
                Bench::report(QStringLiteral("time of 100,000 codes / time of 10,000 codes, pool limit %1").arg(limit),
                              t.median / small, QStringLiteral("x"), QStringLiteral("linear: about 10"));
            else
                small = t.median;
        }
    }
    savePoolFile(block, {});
    replaceStockTable({}, 0);
}

// The same file when the stock table knows none of its codes: every code is
// reported, and the box names 20 of them.
KELVANE_BENCH("pools.blockimport.unknown")
{
    // The table is emptied first, so none of the 100,000 codes can be found in it.
    replaceStockTable({}, 0);
    const QString path = writeBlockFile(QStringLiteral("unknown.blk"), 100000);
    const QString block = QStringLiteral("qrfav_bench_unknown");
    savePoolFile(block, {});
    GlobalFavoritePanel panel;
    activatePool(panel, block);
    int boxChars = 0;
    const Bench::Timing t = Bench::measure(
        [&] {
            ScriptedPrompts prompts;
            prompts.queuePaths({path});
            panel.importIntoActivePool(false);
            boxChars = prompts.calls(ScriptedPrompts::MessageCall).value(0).text.size();
        },
        3, 0);
    // Three timed passes without a warm-up, so the first import counts too.
    Bench::report(QStringLiteral("import of 100000 codes the stock table does not know"), t.median,
                  QStringLiteral("ms"), QStringLiteral("median of 3; fastest %1 ms").arg(t.fastest, 0, 'f', 1));
    Bench::report(QStringLiteral("its box text"), boxChars, QStringLiteral("characters"));
}
