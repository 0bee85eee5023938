/*
 * Moves data between the program's shared lists and its files on disk. Pool files pass through one
 * decoder, readPoolRecords; readDayRecords makes its result all or nothing, and the readers of a
 * day build a local list that replaces the shared one only on success. tactics.txt is handled by a
 * pair: a read that fails sets tacticsUnread, which blocks writeTactics until a later read clears
 * it. Where the stock table and the fight lists are needed together, stockTableLock is taken
 * first.
 */
#include "datafile.h"

#include "clock.h"
#include "globals.h"
#include "limituprow.h"
#include "marketclock.h"
#include "marketday.h"
#include "prices.h"
#include "savefile.h"
#include "stocktable.h"
#include "tdxtext.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QStandardPaths>
#include <QWriteLocker>

#include <atomic>
#include <iterator>

// The four named references below alias elements of this array, so a list replaced through one
// name is seen through the other.
std::array<StockPtrList, 4> fightLists;
QMutex fightListsMutex;
QDate fightListsDay;
StockPtrList &fightRemovedList = fightLists[FightRemovedIndex];
StockPtrList &fightStrikeList = fightLists[FightStrikeIndex];
StockPtrList &fightReversalList = fightLists[FightReversalIndex];
StockPtrList &fightTrendList = fightLists[FightTrendIndex];
std::array<StockPtrList, 4> modelWindowStocks;
QMutex modelWindowStocksMutex;

namespace {

// Pool files hold a few thousand short records; anything far beyond that is
// not one of ours.
constexpr qint64 MaxPoolFileBytes = 16 * 1024 * 1024;
// Counted in bytes of UTF-16, so 256 allows a code of 128 units. It bounds what a length found in
// a file can make the stream allocate.
constexpr quint32 MaxPoolCodeBytes = 256;
// tactics.txt holds four lines of a few thousand ids at most.
constexpr qint64 MaxTacticsFileBytes = 16 * 1024 * 1024;

// tactics.txt is there but could not be read: the lists in memory are not
// the file's, and writing them would wipe it. Cleared by the next read.
std::atomic<bool> tacticsUnread{false};

QString tellInfoDirOverride;

// Copies in pieces of 64 KiB, so memory use does not grow with the file. The source is opened
// before the writer, so one that cannot be opened leaves the target alone.
bool copyThroughSaveFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    WholeFileWriter out(target);
    if (!out.open())
        return false;
    QByteArray chunk;
    // read() returns an empty array at the end of the file and on an error alike, so the end of
    // this loop proves nothing; in.error() is asked afterwards.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        // A failed write only ends the loop. The result then rests on commit() reporting it.
        if (!out.write(chunk))
            break;
    }
    // A source cut short by a read error must not replace a good target, so the writer is
    // cancelled instead of committed.
    if (in.error() != QFileDevice::NoError) {
        out.cancel();
        return false;
    }
    if (!out.commit()) {
        qDebug() << "Cannot copy" << source << "to" << target << out.errorString();
        return false;
    }
    return true;
}

// The row of a row file for one record, or false when the record is left
// out. Caller holds stockTableLock.
bool rowOfRecord(const PoolRecord &rec, const QString &day, LimitupRow &row)
{
    // The record's database id becomes a position in stockList, and it is this position that the
    // row keeps as stockIndex.
    const qint32 pos = stockPositionOfId(rec.id);
    if (pos == StockIdNone)
        return false;
    const Stock *s = stockList[size_t(pos)];
    // The name tested is the table's, the code is the record's. A count of 1 gives no row, while a
    // count of 2 gives one with the boards text "2 ↑".
    if (s->name.contains(QLatin1String("ST")) || rec.code.startsWith(QLatin1String("68"))
        || rec.count <= 1)
        return false;
    // The caller passes the same row for record after record, so it is reset first; otherwise a
    // field not set below would carry over from the previous stock.
    row = LimitupRow();
    row.limitupdate = day;
    row.code = rec.code;
    row.name = s->name;
    row.boards = QString::number(rec.count) + QStringLiteral(" ↑");
    row.boardCount = rec.count;
    row.dayCount = rec.count;
    // A pool file holds only code, count and id. The change and the texts are the table's at the
    // time of reading, also when day is an earlier one.
    row.inc = s->inc;
    row.atLimitUp = s->atLimitUp;
    row.description = s->description;
    row.label = s->industry;
    row.resons = s->nvt1arrs;
    row.reason2 = s->nvt2arrs;
    row.stockIndex = pos;
    return true;
}

// The records of a day's file. No file is a day with no list saved: none,
// read whole. A file there that cannot be read, or stops at a damaged
// record, is not the day's list: false.
bool readDayRecords(const QString &path, std::vector<PoolRecord> &records)
{
    records.clear();
    // An empty path means poolFilePath refused the name. That is a failure, not a day without a
    // list, so it is settled before the existence test.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // exists() is false for a link whose target is gone. The link test sends that case on to the
    // open, which fails, instead of passing it off as an empty day.
    if (!info.exists() && !info.isSymLink()) {
        qDebug() << "No list saved:" << path;
        return true;
    }
    bool whole = false;
    if (!DataFile::readPoolRecords(path, records, &whole) || !whole) {
        records.clear();
        return false;
    }
    return true;
}

// The file is read with no lock held, the records become rows under the read lock, and the sort
// follows after its release. This keeps disk work from blocking writers of the table.
bool readRowFile(const QString &day, const QString &name, std::vector<LimitupRow> &rows)
{
    std::vector<PoolRecord> records;
    if (!readDayRecords(DataFile::poolFilePath(day, name), records))
        return false;
    std::vector<LimitupRow> read;
    {
        QReadLocker lock(&stockTableLock);
        LimitupRow row;
        for (const PoolRecord &rec : records) {
            if (rowOfRecord(rec, day, row))
                read.push_back(row);
        }
    }
    sortLimitupRowsByBoardCount(read);
    rows = std::move(read);
    return true;
}

} // namespace

DataFile::DataFile(QObject *parent)
    : QObject(parent)
{
}

// --- backups ---------------------------------------------------------------

bool DataFile::backupFavorites(const QString &appDir)
{
    const QString data = appDir + QStringLiteral("/data/");
    const QString backup = data + QStringLiteral("策略池自动备份/");
    bool ok = true;
    for (const char *name : {"fav.xml", "fav.sqlite3"}) {
        const QString file = QLatin1String(name);
        // The copy stands left of && so that it runs even when ok is already false; the other
        // order would skip the second file after a failure of the first.
        ok = copyIfNewer(data + file, backup + file) && ok;
    }
    return ok;
}

bool DataFile::copyIfNewer(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    // A missing source counts as a failure, so backupFavorites returns false when either store is
    // absent.
    if (!src.exists()) {
        qDebug() << "源文件不存在:" << source;
        return false;
    }
    const QFileInfo dst(target);
    // Equal times count as unchanged: a source and a target both of 10:00 are left alone, a source
    // of 10:01 is copied.
    if (dst.exists() && !(dst.lastModified() < src.lastModified())) {
        qDebug() << "文件未修改，跳过复制:" << source;
        return true;
    }
    QDir().mkpath(dst.absolutePath());
    if (!copyThroughSaveFile(source, target)) {
        qDebug() << "复制失败:" << source << "->" << target;
        return false;
    }
    qDebug() << "成功复制:" << source << "->" << target;
    return true;
}

// --- tactics.txt -------------------------------------------------------------

namespace {

const QString listsDayTag = QStringLiteral("lists=");
const QString marksDayTag = QStringLiteral("marks=");
// The equals sign belongs to the tag. It keeps this one apart from "marks=", which has the same
// first four letters.
const QString markTag = QStringLiteral("mark=");

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QDate dayOfText(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
}

// The day the lists in memory belong to; before the shell names it, the
// day of now. Caller holds fightListsMutex.
QDate standingListsDay()
{
    return fightListsDay.isValid() ? fightListsDay : auctionClearingDay(Clock::now());
}

// The scanner's marks in the order of their bits in tactics.txt; a new one
// goes at the end.
bool Stock::*const markFields[] = {
    &Stock::openVolAlerted, &Stock::upperAlerted,  &Stock::reboundAlerted,        &Stock::openDipped,
    &Stock::strongOpen,     &Stock::swordListed,   &Stock::tacticBought,          &Stock::touchedLimit,
    &Stock::strongRise,     &Stock::belowMark85,   &Stock::belowMark7,            &Stock::belowMark5,
    &Stock::belowMarkDeep,  &Stock::turnListed,    &Stock::dragonSignalRaised,    &Stock::volumeSignalRaised,
    &Stock::breakDownSignalRaised,
};

} // namespace

// Bit k stands for markFields[k]: a stock with only upperAlerted (1) and strongOpen (4) gives 2 +
// 16 = 18. The 17 marks fit the 32 bits. Reordering the table would change the meaning of files
// already written.
quint32 DataFile::markBits(const Stock &s)
{
    quint32 bits = 0;
    for (size_t k = 0; k < std::size(markFields); ++k) {
        if (s.*markFields[k])
            bits |= 1u << k;
    }
    return bits;
}

// Walks the same table as markBits, so 18 sets upperAlerted and strongOpen. Bits past the end of
// the table are ignored.
void DataFile::addMarkBits(Stock &s, quint32 bits)
{
    for (size_t k = 0; k < std::size(markFields); ++k) {
        if (bits & (1u << k))
            s.*markFields[k] = true;
    }
}

// The text is loaded and its tagged lines are parsed into locals before a lock is taken. Lists and
// marks are then judged each by its own day, so the marks can come back even when the lists do
// not.
void DataFile::readTactics()
{
    const QString path = dataFilePath(QStringLiteral("tactics.txt"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Missing is an empty file; one that is there but refuses is not.
        const QFileInfo info(path);
        // A missing file clears the flag, which lets writeTactics create the first one.
        tacticsUnread = info.exists() || info.isSymLink();
        if (tacticsUnread)
            qDebug() << "Cannot read" << path << file.errorString();
        return;
    }
    if (file.size() > MaxTacticsFileBytes) {
        qDebug() << "tactics.txt too large:" << path << file.size();
        tacticsUnread = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    // Lines before a failed read would pass for the whole file, and the
    // next write would drop the lists after them.
    if (file.error() != QFileDevice::NoError) {
        qDebug() << "Cannot read" << path << file.errorString();
        tacticsUnread = true;
        return;
    }
    // Cleared before the day is looked at: lists of another day are not loaded, but the next
    // writeTactics may replace them.
    tacticsUnread = false;
    const QStringList lines = splitTextLines(QString::fromUtf8(bytes));
    QDate listsDay;
    bool listsTagged = false;
    QDate marksDay;
    QStringList marks;
    // The first four lines are known by position alone, so tags are looked for from index 4 on. A
    // file of only four lines leaves listsTagged false.
    for (int k = 4; k < lines.size(); ++k) {
        const QString &line = lines.at(k);
        if (line.startsWith(listsDayTag)) {
            // Kept apart from listsDay so that a tag with an unreadable date does not fall back to
            // the file's modification time.
            listsTagged = true;
            listsDay = dayOfText(line.mid(listsDayTag.size()));
        } else if (line.startsWith(marksDayTag))
            marksDay = dayOfText(line.mid(marksDayTag.size()));
        else if (line.startsWith(markTag))
            marks << line.mid(markTag.size());
    }
    // A file of before the day was kept: the lists of the day it was last
    // written on. A day that cannot be read names no day.
    if (!listsTagged)
        listsDay = auctionClearingDay(file.fileTime(QFileDevice::FileModificationTime));
    // Taken for write because addMarkBits and breakoutLevel change stock records further down; the
    // lists alone would need only the mutex.
    QWriteLocker tableLock(&stockTableLock);
    QMutexLocker listLock(&fightListsMutex);
    if (listsDay != standingListsDay()) {
        qDebug().noquote() << "tactics.txt holds the lists of" << listsDay.toString(Qt::ISODate)
                           << "- not the day's, left unread";
    } else {
        for (int k = 0; k < 4 && k < lines.size(); ++k) {
            const QString &line = lines.at(k);
            if (line.isEmpty())
                continue;
            StockPtrList &list = fightLists[size_t(k)];
            list.clear();
            for (const QString &item : line.split(QLatin1Char(','))) {
                bool ok = false;
                const int id = item.toInt(&ok);
                if (!ok)
                    continue;
                if (Stock *s = stockOfId(id))
                    list.push_back(s);
            }
        }
    }
    // The marks of another day are that day's.
    if (marksDay != runningMarketDay())
        return;
    for (const QString &mark : qAsConst(marks)) {
        const QStringList fields = mark.split(QLatin1Char(','));
        bool idOk = false, bitsOk = false, levelOk = false;
        // value() gives an empty string for a missing field, which fails the conversion and leaves
        // its flag false. A line "mark=12,18" therefore still sets the marks of stock 12 and
        // leaves its level alone.
        const int id = fields.value(0).toInt(&idOk);
        const quint32 bits = fields.value(1).toUInt(&bitsOk);
        const float level = fields.value(2).toFloat(&levelOk);
        Stock *s = idOk && bitsOk ? stockOfId(id) : nullptr;
        if (!s)
            continue;
        addMarkBits(*s, bits);
        // Written as a negated >= so that a stored level that is NaN, which compares false with
        // everything, is replaced too.
        if (levelOk && Prices::priced(level) && !(s->breakoutLevel >= level))
            s->breakoutLevel = level;
    }
}

// The lines are built under both locks and written after their release, so the scanner does not
// wait for the disk.
bool DataFile::writeTactics()
{
    // The lists were read against the table; an empty or stale one has lost
    // their stocks, and writing them would wipe the file.
    if (!stockTableIsWhole()) {
        qDebug() << "tactics.txt left as it is: the stock table did not load whole";
        return false;
    }
    if (tacticsUnread) {
        qDebug() << "tactics.txt left as it is: it could not be read";
        return false;
    }
    QStringList lines;
    {
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&fightListsMutex);
        // An empty list still adds its empty line, because readTactics tells the lists apart by
        // line number.
        for (const StockPtrList &list : fightLists) {
            QStringList ids;
            for (const Stock *s : list)
                ids << QString::number(s->id);
            lines << ids.join(QLatin1Char(','));
        }
        lines << listsDayTag + dayText(standingListsDay());
        lines << marksDayTag + dayText(runningMarketDay());
        for (const Stock *s : stockList) {
            const quint32 bits = markBits(*s);
            // A stock with a level but no marks is written with bits 0. Nine significant digits
            // bring a float back exactly: 10.23 is written as 10.2299995 and reads back as the
            // same float.
            if (bits || Prices::priced(s->breakoutLevel))
                lines << markTag
                             + QStringLiteral("%1,%2,%3")
                                   .arg(s->id)
                                   .arg(bits)
                                   .arg(double(s->breakoutLevel), 0, 'g', 9);
        }
    }
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + '\n';
    QString error;
    if (!writeFileWhole(dataFilePath(QStringLiteral("tactics.txt")), bytes, &error)) {
        qDebug() << "Cannot write tactics.txt:" << error;
        return false;
    }
    return true;
}

// --- pool files --------------------------------------------------------------

QString DataFile::poolFilePath(const QString &day, const QString &name)
{
    // Both strings become parts of a path, so they are checked before it is built.
    if (!isPlainFileName(day) || !isPlainFileName(name)) {
        qDebug() << "Pool file name refused:" << day << name;
        return QString();
    }
    if (name == QLatin1String("mystock"))
        return dataFilePath(QStringLiteral("bbc/mystock_%1.dat").arg(day));
    // Toplist of day D ends in mode/D/toplist.dat. The two-string arg() fills both places in one
    // pass, so a "%2" inside day would not be replaced by name.
    return dataFilePath(QStringLiteral("mode/%1/%2.dat").arg(day, name));
}

// The part "600000,3,17" becomes 24 bytes: 4 for the length, 12 for six UTF-16 units, and 4 for
// each number. The qint32 casts fix the width that readPoolRecords expects.
QByteArray DataFile::encodePoolText(const QString &text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const QString &part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(','));
        if (fields.size() != 3)
            continue;
        out << fields.at(0) << qint32(fields.at(1).toInt()) << qint32(fields.at(2).toInt());
    }
    return bytes;
}

bool DataFile::writePoolFile(const QString &text, const QString &day, const QString &name)
{
    const QString path = poolFilePath(day, name);
    if (path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    // A text without valid parts still writes a file, an empty one, which reads back as a whole
    // list of no records.
    if (!writeFileWhole(path, encodePoolText(text), &error)) {
        qDebug() << "Failed to open file for writing:" << path << error;
        return false;
    }
    return true;
}

bool DataFile::readPoolRecords(const QString &path, std::vector<PoolRecord> &records, bool *whole)
{
    records.clear();
    // Set false at the start, so each early return leaves it so; only the way past the loop sets
    // it true.
    if (whole)
        *whole = false;
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open file for reading:" << path << file.errorString();
        return false;
    }
    if (file.size() > MaxPoolFileBytes) {
        qDebug() << "Pool file too large:" << path << file.size();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The records before a failed read are not the file.
    if (file.error() != QFileDevice::NoError) {
        qDebug() << "Failed to read file:" << path << file.errorString();
        return false;
    }
    QDataStream in(bytes);
    while (!in.atEnd()) {
        const qint64 at = in.device()->pos();
        // Measured from the start of the record, so it still includes the four bytes of the
        // length.
        const qint64 left = bytes.size() - at;
        // The length is read ahead of the string and checked, so that a damaged one is caught
        // before the stream decodes text by it. The 12 added below are the length itself and the
        // two numbers: a code of 12 bytes needs 24 left.
        quint32 length = 0;
        in >> length;
        PoolRecord rec;
        bool good = in.status() == QDataStream::Ok;
        if (good && length != 0xFFFFFFFFu) {
            // The code text must be whole UTF-16, short, and leave room for
            // the two numbers.
            good = length % 2 == 0 && length <= MaxPoolCodeBytes && qint64(length) + 12 <= left;
            if (good) {
                // Back to the start of the record, because reading a QString takes its own length
                // from the stream.
                in.device()->seek(at);
                in >> rec.code;
            }
        } else if (good && left < 12) {
            // A null text has nothing after its length, so the record is exactly 12 bytes. The
            // stream already stands at the count and needs no seek.
            good = false;
        }
        if (good) {
            in >> rec.count >> rec.id;
            good = in.status() == QDataStream::Ok;
        }
        if (!good) {
            qDebug() << "Damaged pool file record:" << path << "at" << at;
            // Records carry no marker to find the next one by, so reading cannot resume after a
            // damaged one. Callers that need the full list must look at whole.
            return true;
        }
        records.push_back(rec);
    }
    if (whole)
        *whole = true;
    return true;
}

bool DataFile::readPoolFile(const QString &day, const QString &name, int window)
{
    if (window < 1 || window > 4)
        return false;
    std::vector<PoolRecord> records;
    // No model chosen (no file name) has no list.
    if (!name.isEmpty() && !readDayRecords(poolFilePath(day, name), records))
        return false;
    // Collected locally under the table lock and moved in afterwards, so the two locks are not
    // held together and the window's old list stays until the new one is complete.
    StockPtrList stocks;
    {
        QReadLocker lock(&stockTableLock);
        for (const PoolRecord &rec : records) {
            Stock *s = stockOfId(rec.id);
            if (!s || s->name.contains(QLatin1String("ST")))
                continue;
            if (s->market == 2 && starMarketEnabled != 1)
                continue;
            stocks.push_back(s);
        }
    }
    QMutexLocker lock(&modelWindowStocksMutex);
    modelWindowStocks[size_t(window - 1)] = std::move(stocks);
    return true;
}

bool DataFile::readToplist(const QString &day)
{
    return readRowFile(day, QStringLiteral("toplist"), limitupRows);
}

bool DataFile::readPopularityRows(const QString &day, int which)
{
    if (which == 0)
        return readRowFile(day, QStringLiteral("popularity"), popularityRows);
    if (which == 1)
        return readRowFile(day, QStringLiteral("toplist"), popularityRows);
    return false;
}

// --- tellinfo.txt ------------------------------------------------------------

QString DataFile::tellInfoDirPath()
{
    if (!tellInfoDirOverride.isEmpty())
        return tellInfoDirOverride;
#ifdef Q_OS_WIN
    return QStringLiteral("C:/ProgramData/zivurudi");
#else
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // With no location reported, the folder is placed under the user's home.
    const QString base = dirs.isEmpty() ? QDir::homePath() : dirs.first();
    return base + QStringLiteral("/zivurudi");
#endif
}

void DataFile::setTellInfoDirPath(const QString &dir)
{
    tellInfoDirOverride = dir;
}

bool DataFile::writeTellInfo(const QString &text)
{
    const QString dir = tellInfoDirPath();
    QDir().mkpath(dir);
    QString error;
    // A text of blanks only leaves an empty file; the file is not removed.
    if (!writeFileWhole(dir + QStringLiteral("/tellinfo.txt"), text.trimmed().toUtf8(), &error)) {
        qDebug() << "无法写入文件：" << error;
        return false;
    }
    return true;
}
