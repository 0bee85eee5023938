#pragma once

// The program's own data files under <appdir>/data: backups of the
// tactic-pool stores, the buy-point monitor's tactics.txt, the pool files
// and the two row files, and the date file that tells outside tools which
// day the training room shows.
//
// Pool file (<name>.dat): a Qt data stream at its defaults (big-endian), no
// header, records to the end of the file; one record is the code text
// (u32 byte length, 0xFFFFFFFF for a null text, then UTF-16BE), a qint32
// count and a qint32 stock id. Places: <appdir>/data/mode/<day>/<name>.dat,
// and <appdir>/data/bbc/mystock_<day>.dat for the name "mystock".
//
// Failures go to the debug output only.

#include "modellist.h"
#include "stock.h"

#include <QDate>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <vector>

// The buy-point monitor's four lists, in display order; list k of
// tactics.txt (line k, k = 1..4) is fightLists[k - 1]. Written by the GUI
// thread (the monitor page, readTactics) and by the realtime scanner: guard
// fightListsMutex for every access, and hand models copies. The pointers are
// records of the stock table: they stay valid across reloads (a record whose
// code left the table is kept, marked retired), and their fields are read
// under stockTableLock. Lock order: stockTableLock before fightListsMutex.
extern std::array<StockPtrList, 4> fightLists;
extern QMutex fightListsMutex;
// The market day the lists belong to: the weekday of the 9:26:16 clearing
// they follow (auctionClearingDay), so before Tuesday's clearing they are
// Monday's. The shell names it at start from the clock and moves it on
// with each clearing; tactics.txt carries it, and only lists of this day
// are read back. Invalid until named: the day of now. Guard:
// fightListsMutex.
extern QDate fightListsDay;

// What each list holds, by its index in fightLists.
enum FightListIndex : size_t {
    FightRemovedIndex = 0,   // stocks moved out of the other lists
    FightStrikeIndex = 1,    // 一剑封喉
    FightReversalIndex = 2,  // 峰回路转
    FightTrendIndex = 3,     // 顺势而为
};
// The same lists by name (references into fightLists; same guard).
extern StockPtrList &fightRemovedList;
extern StockPtrList &fightStrikeList;
extern StockPtrList &fightReversalList;
extern StockPtrList &fightTrendList;

// The ladder page's four model windows (index 0 is window 1; also named
// modelSlotStocks1 … 4 and modelBuffers). The scanner fills a window on its
// thread, readPoolFile and the page on the GUI thread: guard
// modelWindowStocksMutex for every access, and hand models copies. Pointers
// as for fightLists; lock order: stockTableLock before
// modelWindowStocksMutex.
extern std::array<StockPtrList, 4> modelWindowStocks;
extern QMutex modelWindowStocksMutex;

// One record of a pool file.
struct PoolRecord
{
    QString code;
    qint32 count = 0;
    qint32 id = 0;  // stock database id
};

class DataFile : public QObject
{
    Q_OBJECT
public:
    explicit DataFile(QObject *parent = nullptr);

    // Backs up <appDir>/data/fav.xml and fav.sqlite3 into
    // <appDir>/data/策略池自动备份/; true when both copies succeeded or were
    // not needed. The second file is tried even when the first fails.
    bool backupFavorites(const QString &appDir);
    // Copies source over target unless target is at least as new. The copy
    // goes to a temporary file first, so a failed copy keeps the old target.
    static bool copyIfNewer(const QString &source, const QString &target);

    // tactics.txt: four lines of ids, one per list, then what is of the
    // day, one tagged line each (a reader of the four lines alone ignores
    // them):
    //   lists=yyyyMMdd     the lists' day (fightListsDay)
    //   marks=yyyyMMdd     the market day of the marks below
    //   mark=id,bits,level the realtime scanner's marks of one stock that
    //                      has any (bit k of markBits), and its breakout
    //                      level: what a candidate needs to be bought, and
    //                      what it bought, across a restart on the day
    // A file without "lists=" (written before it was kept) holds the lists
    // of the day of its last change, by its modification time.
    //
    // Fills fightLists from tactics.txt when its lists are of fightListsDay:
    // non-empty line k (1..4) replaces list k with the stocks of its
    // comma-separated ids; items that are no number or name no loaded stock
    // are skipped. Lists of another day are never read as the day's: they
    // change nothing. The marks of the running market day are set on their
    // stocks again (a mark set since stays; the level is the higher). A
    // missing file changes nothing; so does one that is there but cannot be
    // read or is far past any real size, and writeTactics then leaves it
    // alone until a read succeeds.
    static void readTactics();
    // Writes fightLists to tactics.txt, one line of ids per list (a retired
    // stock keeps its last id, which a later read skips while it is unknown),
    // with their day and the marks of the running day. Refused (false, the
    // file untouched) while the stock table is not whole or the file could
    // not be read.
    static bool writeTactics();
    // The scanner's marks of a stock as tactics.txt keeps them, and back
    // (set only: a mark already on stays). Caller holds stockTableLock.
    static quint32 markBits(const Stock &s);
    static void addMarkBits(Stock &s, quint32 bits);

    // Where a pool file lives; empty (with a debug line) when day or name is
    // not a plain file name.
    static QString poolFilePath(const QString &day, const QString &name);
    // The pool file bytes of a text of "|"-separated parts, each "code,count,id";
    // parts with another number of fields are skipped, a field that is no
    // number counts 0.
    static QByteArray encodePoolText(const QString &text);
    // Writes the pool file of text (above) for day and name.
    static bool writePoolFile(const QString &text, const QString &day, const QString &name);
    // Reads the records of a pool file. False when it cannot be opened, is
    // too large or fails to read; a damaged record ends the reading with a debug line and
    // keeps the records before it (*whole, when given, then false).
    static bool readPoolRecords(const QString &path, std::vector<PoolRecord> &records,
                                bool *whole = nullptr);
    // The three readers of a day's list below: a day without the file has
    // no list saved (an empty one, true); a file there that cannot be read,
    // or stops at a damaged record, is not the day's list: false, with the
    // list as it was.
    // Fills modelWindowStocks of window 1..4 with the stocks of a pool file,
    // leaving out ST stocks and, unless starMarketEnabled is 1, the STAR
    // market; an empty name (no model) gives an empty list. False for a
    // window outside 1..4.
    static bool readPoolFile(const QString &day, const QString &name, int window);
    // Fills limitupRows from the day's toplist.dat.
    static bool readToplist(const QString &day);
    // Fills popularityRows from the day's popularity.dat (which 0) or
    // toplist.dat (which 1); false for another which (list untouched).
    static bool readPopularityRows(const QString &day, int which);

    // Writes the trimmed text, UTF-8 without a line end, to tellinfo.txt.
    static bool writeTellInfo(const QString &text);
    // The folder of tellinfo.txt: C:\ProgramData\zivurudi on Windows, the
    // first shared data folder of the platform plus "/zivurudi" elsewhere.
    static QString tellInfoDirPath();
    // Points the date file at another folder (tests); empty restores the default.
    static void setTellInfoDirPath(const QString &dir);
};
