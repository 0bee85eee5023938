// The daily models of ThreadRead: the classification after each day's data,
// the model windows of the ladder tab, and the export as pool files and
// 通达信 blocks.

#include "threadread.h"

#include "datafile.h"
#include "globals.h"
#include "modellist.h"
#include "prices.h"
#include "stocktable.h"
#include "tdxblockfile.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QReadLocker>

#include <array>

namespace {

// Every model the ladder tab can ask for. The classification files its
// stocks straight under these names, so each rule's model is the one its
// window shows.
enum Model {
    // The order is a contract: modelNames() is indexed by these values, and classifyDailyModels()
    // computes LimitUp1 + num - 1, so the three LimitUp entries must stay adjacent and ascending.
    LimitUp1,      // 一进二
    LimitUp2,      // 二进三
    LimitUp3,      // 三进四
    BigSun,        // 烂板大阳
    Ladder1,
    Ladder2,
    Ladder3,
    Ladder1Strong,
    Ladder2Strong,
    Ladder3Strong,
    Ladder4Strong,
    Ladder5Strong,
    Ladder6Strong,
    CrossWind,     // 风起云涌
    DownUp,        // 回手掏
    FollowTrend,   // 顺势而为
    StopWave,      // 止跌一浪
    AboveWhite,    // 日线白轨上
    ThreeWave,     // 永生三浪
    LongShadow,    // 长上影
    Ripe,          // 水到渠成: no rule fills it
    Comeback,      // 卷土重来
    // Filled from the codes of the bbc block file, not from a rule on the stock's fields.
    Reserve,       // 备标池
    BeSuccess,     // 事不过三
    ModelCount
};

// Entry m is the name of Model value m and the key of its list in modelMap. A new model needs its
// name at the same position; too few names would still compile and leave empty strings at the end.
const std::array<QString, ModelCount> &modelNames()
{
    static const std::array<QString, ModelCount> names{
        QStringLiteral("一进二"),
        QStringLiteral("二进三"),
        QStringLiteral("三进四"),
        QStringLiteral("烂板大阳"),
        QStringLiteral("1-见龙在田"),
        QStringLiteral("2-终日乾乾"),
        QStringLiteral("3-或跃在渊"),
        QStringLiteral("1-见龙在田-涨停"),
        QStringLiteral("2-终日乾乾-涨停"),
        QStringLiteral("3-或跃在渊-涨停"),
        QStringLiteral("4-飞龙在天-涨停"),
        QStringLiteral("5-飞龙在天-涨停"),
        QStringLiteral("6-亢龙有悔-涨停"),
        QStringLiteral("风起云涌"),
        QStringLiteral("回手掏"),
        QStringLiteral("顺势而为"),
        QStringLiteral("止跌一浪"),
        QStringLiteral("日线白轨上"),
        QStringLiteral("永生三浪"),
        QStringLiteral("长上影"),
        QStringLiteral("水到渠成"),
        QStringLiteral("卷土重来"),
        QStringLiteral("备标池"),
        QStringLiteral("事不过三"),
    };
    return names;
}

// The ladder model of a digit: without and with a strong last day (-1: none).
struct LadderModels
{
    // Both fields hold Model values, kept as int so that -1 fits.
    int plain;
    int strong;
};
// Indexed by Stock::digit. Digit 2 goes to Ladder2 or Ladder2Strong, while digits 1, 4, 5 and 6
// are listed only after a strong day. Digit 0 has no list, and digits above 6 fall outside the
// table.
constexpr std::array<LadderModels, 7> ladderModels{{
    {-1, -1},
    {-1, Ladder1Strong},
    {Ladder2, Ladder2Strong},
    {Ladder3, Ladder3Strong},
    {-1, Ladder4Strong},
    {-1, Ladder5Strong},
    {-1, Ladder6Strong},
}};

// At the hundredth of a percent, as the day's figures are quoted.
bool strongLastDay(const Stock &s)
{
    // Both limits are strict: an amplitude of 800 hundredths fails and 801 passes, and the last
    // increase must also exceed 700.
    return Prices::hundredthsOf(s.amplitude) > 800 && Prices::hundredthsOf(s.lastinc) > 700;
}

// One pool file of the export: its key, which stocks, and whether the middle
// field is the streak length instead of the white-line type.
struct PoolExport
{
    // Names the pool for DataFile::writePoolFile and, with .dat added, in the list of failures.
    const char *key;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    bool (*holds)(const Stock &);
    bool streakMiddle;
};

// Every test runs on every stock, so one stock can land in several pools. These tests stand apart
// from classifyDailyModels(): they don't skip ST names or stopped stocks, and digit1 takes any
// last day.
const PoolExport poolExports[] = {
    {"digit1", [](const Stock &s) { return s.digit == 1; }, false},
    {"digit2", [](const Stock &s) { return s.digit == 2; }, false},
    {"digit3", [](const Stock &s) { return s.digit == 3 && strongLastDay(s); }, false},
    {"digit4", [](const Stock &s) { return s.digit == 4 && strongLastDay(s); }, false},
    {"digit5", [](const Stock &s) { return s.digit == 5 && strongLastDay(s); }, false},
    {"digit6", [](const Stock &s) { return s.digit == 6 && strongLastDay(s); }, false},
    {"digithigh", [](const Stock &s) { return s.digit > 6 && s.num > 3; }, false},
    {"threewave", [](const Stock &s) { return s.threewave == 1; }, false},
    {"longshadow", [](const Stock &s) { return s.klinetype == 1; }, false},
    {"besuccess", [](const Stock &s) { return s.bigklineBit5; }, false},
    {"comeback", [](const Stock &s) { return s.bigklineBit6; }, false},
    {"toplist", [](const Stock &s) { return s.num > 0; }, true},
    {"limitup1", [](const Stock &s) { return s.num == 1; }, false},
    {"limitup2", [](const Stock &s) { return s.num == 2; }, false},
    {"limitup3", [](const Stock &s) { return s.num == 3; }, false},
    {"bigsun", [](const Stock &s) { return s.bigklineBit1; }, false},
    {"crosswind", [](const Stock &s) { return s.bigklineBit7; }, false},
    {"downup", [](const Stock &s) { return s.bigklineBit8; }, false},
    {"followtend", [](const Stock &s) { return s.bigklineBit9; }, false},
    {"stopwave", [](const Stock &s) { return s.stopwave == 1; }, false},
};

// The 通达信 custom blocks of the export.
struct BlockExport
{
    // Has no leading slash, because tdxFolder() supplies the separator.
    const char *path; // after the 通达信 folder
    bool (*holds)(const Stock &);
};

const BlockExport blockExports[] = {
    {"T0002/blocknew/40RXG.blk", [](const Stock &s) { return s.whitetype == 5; }},
    {"T0002/blocknew/2RXG.blk", [](const Stock &s) { return s.whitetype == 4; }},
    {"T0002/blocknew/flzt.blk", [](const Stock &s) { return s.onwhite10; }},
    {"T0002/blocknew/zd1lyx.blk", [](const Stock &s) { return s.stopwave != 0; }},
};

// Builds "code,middle,id", for example "600000,5,12". Callers join entries with "|", so neither
// separator may occur in a code.
QString poolEntry(const Stock &s, qint32 middle)
{
    return s.code + QLatin1Char(',') + QString::number(middle) + QLatin1Char(',') + QString::number(s.id);
}

// The 通达信 folder with exactly one trailing "/"; empty when none is set.
QString tdxFolder()
{
    QString dir = tdxDirPath.value().trimmed();
    // Strips any mix of trailing slashes: "D:/tdx//" becomes "D:/tdx" and gets one back below. A
    // setting made only of slashes ends up empty and counts as not set.
    while (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/');
}

} // namespace

// Gives every model an empty list, dropping earlier contents, so that reqmodelbuffer() finds each
// name known before the first classification.
void ThreadRead::modelDisplayNames()
{
    QMutexLocker lock(&modelMapMutex);
    modelMap.clear();
    for (const QString &name : modelNames())
        modelMap.insert(name, {});
}

// Builds all lists locally while holding the table's read lock, then replaces them in modelMap
// after that lock is released. A stock may enter several lists, in table order.
void ThreadRead::classifyDailyModels()
{
    QStringList reserveCodes;
    // A block held by 通达信 is no empty pool: 备标池 keeps the list it had.
    const bool reserveRead = readTdxBlockFile(QStringLiteral("bbc"), reserveCodes);
    std::array<QList<int>, ModelCount> lists;
    if (!reserveRead) {
        QMutexLocker lock(&modelMapMutex);
        // Copied now because the loop at the end overwrites every model, this one included.
        lists[Reserve] = modelMap.value(modelNames()[Reserve]);
    }
    {
        QReadLocker tableLock(&stockTableLock);
        QHash<QString, int> firstOfCode;
        firstOfCode.reserve(int(stockList.size()));
        for (size_t i = 0; i < stockList.size(); ++i) {
            const Stock &s = *stockList[i];
            // Runs before the ST test so that the user's block can still name such a stock. When a
            // code occurs twice in the table, the first entry whose id resolves wins.
            if (!firstOfCode.contains(s.code) && stockPositionOfId(s.id) != StockIdNone)
                firstOfCode.insert(s.code, s.id);
            // Matches anywhere in the name, so *ST is left out as well. The skip covers all the
            // rules below.
            if (s.name.contains(QLatin1String("ST")))
                continue;
            // Ids, not positions: a reload of the table before the next
            // classification moves positions, never ids.
            const qint32 id = s.id;
            if (stockPositionOfId(id) == StockIdNone)
                continue;
            // A stopped stock is kept out of the ladder, StopWave, ThreeWave and AboveWhite, but
            // the rules after this block still apply to it.
            if (!s.stop) {
                if (s.digit >= 0 && size_t(s.digit) < ladderModels.size()) {
                    const LadderModels &ladder = ladderModels[size_t(s.digit)];
                    const int model = strongLastDay(s) ? ladder.strong : ladder.plain;
                    if (model >= 0)
                        lists[size_t(model)].append(id);
                }
                if (s.stopwave == 1)
                    lists[StopWave].append(id);
                if (s.threewave == 1)
                    lists[ThreeWave].append(id);
                // Compared in fen, and a price equal to whitepos is not above it.
                if (Prices::fenOf(s.price) > Prices::fenOf(s.whitepos))
                    lists[AboveWhite].append(id);
            }
            if (s.num >= 1 && s.num <= 3)
                lists[size_t(LimitUp1 + s.num - 1)].append(id);
            if (s.bigklineBit1)
                lists[BigSun].append(id);
            if (s.klinetype == 1)
                lists[LongShadow].append(id);
            if (s.bigklineBit5)
                lists[BeSuccess].append(id);
            if (s.bigklineBit6)
                lists[Comeback].append(id);
            if (s.bigklineBit7)
                lists[CrossWind].append(id);
            if (s.bigklineBit8)
                lists[DownUp].append(id);
            if (s.bigklineBit9)
                lists[FollowTrend].append(id);
        }
        // The block is the user's own list: its order and repeats stay, and
        // names are not tested.
        for (const QString &code : reserveCodes) {
            // Codes without a usable entry in the table are dropped silently.
            const auto it = firstOfCode.constFind(code);
            if (it != firstOfCode.constEnd())
                lists[Reserve].append(*it);
        }
    }
    // One lock spans the whole replacement, so a reader sees either the previous classification or
    // this one, never a mixture.
    QMutexLocker lock(&modelMapMutex);
    for (size_t m = 0; m < lists.size(); ++m)
        modelMap.insert(modelNames()[m], lists[m]);
}

// Turns the ids of one model into the stocks for window 1 to 4, stores them in that window's slot
// and then signals. Any other window number is ignored without a signal.
void ThreadRead::reqmodelbuffer(const QString &name, int window)
{
    if (window < 1 || window > 4)
        return;
    StockPtrList stocks;
    bool known = false;
    {
        // The table lock comes before the map mutex, as in saveReservePool(). Keep that order
        // wherever both are held, since opposite orders can deadlock.
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker mapLock(&modelMapMutex);
        const auto it = modelMap.constFind(name);
        known = it != modelMap.constEnd();
        if (known) {
            for (int id : *it) {
                // Positions are looked up afresh because the table may have been reloaded since
                // the classification; ids that no longer resolve are left out.
                const qint32 pos = stockPositionOfId(id);
                if (pos == StockIdNone)
                    continue;
                Stock *s = stockList[size_t(pos)];
                // Stocks of market 2 are shown only while starMarketEnabled is 1.
                if (s->market != 2 || starMarketEnabled == 1)
                    stocks.push_back(s);
            }
        }
    }
    {
        QMutexLocker lock(&modelWindowStocksMutex);
        modelWindowStocks[size_t(window - 1)] = std::move(stocks);
    }
    // Sent after the mutex is released, so a directly connected slot can lock it to fetch the
    // stocks. The flag is 1 for a known model other than the reserve pool; an unknown name sends 0
    // with an empty list.
    emit updatemodelwin(window, known && name != modelNames()[Reserve] ? 1 : 0);
}

bool ThreadRead::saveReservePool(const QString &date)
{
    QStringList entries;
    {
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker mapLock(&modelMapMutex);
        // operator[] adds an empty list when the name is missing, so this can change the map and
        // needs the mutex even though it looks like a read.
        for (int id : modelMap[modelNames()[Reserve]]) {
            const qint32 pos = stockPositionOfId(id);
            if (pos == StockIdNone)
                continue;
            const Stock &s = *stockList[size_t(pos)];
            entries << poolEntry(s, s.whitetype);
        }
    }
    // Written after both locks are released. An empty pool is still passed on, as an empty string.
    return DataFile::writePoolFile(entries.join(QLatin1Char('|')), date, QStringLiteral("mystock"));
}

// Returns the names of what could not be written, so an empty list means no write failed. One
// failure doesn't stop the remaining files.
QStringList ThreadRead::exportModelLists(const QString &date)
{
    if (!isPlainFileName(date)) {
        qDebug() << "Model export skipped, the date is no plain file name:" << date;
        // The rejected date is returned as the sole entry, so the caller sees a failure although
        // no file was tried.
        return {date};
    }
    constexpr size_t poolCount = sizeof(poolExports) / sizeof(poolExports[0]);
    constexpr size_t blockCount = sizeof(blockExports) / sizeof(blockExports[0]);
    std::array<QStringList, poolCount> pools;
    std::array<QStringList, blockCount> blocks;
    {
        // Only the collecting happens under the lock; the file writes come later, so slow disk
        // work doesn't hold up a writer of the table.
        QReadLocker tableLock(&stockTableLock);
        for (const Stock *stock : stockList) {
            const Stock &s = *stock;
            for (size_t k = 0; k < poolCount; ++k) {
                // For toplist the middle field is num: a stock with num 3 and whitetype 5 is
                // written there with 3, and with 5 in the other pools that take it.
                if (poolExports[k].holds(s))
                    pools[k] << poolEntry(s, poolExports[k].streakMiddle ? s.num : s.whitetype);
            }
            for (size_t k = 0; k < blockCount; ++k) {
                if (blockExports[k].holds(s))
                    blocks[k] << s.code;
            }
        }
    }
    QStringList notWritten;
    for (size_t k = 0; k < poolCount; ++k) {
        const QString key = QString::fromLatin1(poolExports[k].key);
        if (!DataFile::writePoolFile(pools[k].join(QLatin1Char('|')), date, key))
            notWritten << key + QStringLiteral(".dat");
    }

    // A disabled block export is no failure, so only pool files can be in the result here.
    if (!tdxBlockExportEnabled)
        return notWritten;
    const QString folder = tdxFolder();
    if (folder.isEmpty()) {
        qDebug() << "Model blocks not written: no 通达信 folder is set";
        // A folder that isn't set is only logged; the blocks are not added to the result.
        return notWritten;
    }
    for (size_t k = 0; k < blockCount; ++k) {
        const QString path = folder + QString::fromLatin1(blockExports[k].path);
        if (!replaceTdxBlockFile(path, blocks[k])) {
            qDebug() << "Model block not written:" << path;
            // Reports the bare file name, such as flzt.blk, in line with the pool names; the full
            // path goes to the log.
            notWritten << QFileInfo(path).fileName();
        }
    }
    return notWritten;
}
