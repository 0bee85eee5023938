#include "watchpoolfiles.h"

#include "blockfiles.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "poolfilenotice.h"
#include "savefile.h"
#include "stockcode.h"
#include "watchpoolkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QSet>
#include <QSettings>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <limits>

namespace {

const QString poolFilePattern = QStringLiteral("qrfav_*.blk");
constexpr int defaultMaxLoadCount = 100;

QStringList listPoolFiles()
{
    return QDir(GlobalFavoritePanel::poolsDirPath())
        .entryList({poolFilePattern}, QDir::Files | QDir::Readable, QDir::Name);
}

// An index's line ("1000001" 上证指数, "SH000688" 科创50): its market digit
// or prefix names another exchange than its digits' stock. Read as its
// digits it would be 平安银行, so the pools show it as no stock.
bool isIndexLine(const QString &line)
{
    return StockCode::namesOtherExchange(line, line.size() - 6);
}

// A line whose last six characters are the end of a longer number
// ("16003001"): they are no stock's code, and read as one they would add
// another stock (003001). A block line's market digit ("1600000") is no
// such number; another digit in its place is ("4300470", "2000001": not
// 300470, not 平安银行), as the block import reads it.
bool isCutNumber(const QString &line)
{
    if (StockCode::endsLongerNumber(line))
        return true;
    // Seven digits are a code behind its 通达信 market digit (0 or 1) only.
    return line.size() == 7 && line.at(0) >= QLatin1Char('2') && line.at(0) <= QLatin1Char('9');
}

// Lines the pools show as no stock and every rewrite keeps as written.
bool namesNoStock(const QString &line)
{
    return isIndexLine(line) || isCutNumber(line);
}

} // namespace

QString poolFilePath(const QString &blockName)
{
    const QString folder = GlobalFavoritePanel::poolsDirPath();
    const QString name = blockName + QStringLiteral(".blk");
    if (QFileInfo::exists(folder + name))
        return folder + name;
    // The scan lists a pool whatever the case of its suffix (qrfav_x.BLK,
    // copied from Windows); where file names tell the cases apart, that pool
    // reads and writes the file listed, not a new one beside it. Compared
    // by hand: a block name may hold the filter's wildcards ("[").
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (file.size() == name.size() && file.startsWith(blockName)
            && file.endsWith(QStringLiteral(".blk"), Qt::CaseInsensitive))
            return folder + file;
    }
    return folder + name;
}

bool poolFileWritable(const QString &blockName, QString *error)
{
    QDir().mkpath(GlobalFavoritePanel::poolsDirPath());
    // A save over a pool file that exists writes a temporary file named as
    // the pool's with seven characters more (".XXXXXX") and renames it over:
    // a name that fits only without them makes a pool nothing can be saved
    // to. A file of that length is tried and removed again.
    QFile probe(poolFilePath(blockName) + QStringLiteral(".~probe"));
    if (probe.exists())
        return true;
    if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        probe.close();
        probe.remove();
        return true;
    }
    if (error)
        *error = QStringLiteral("名称过长或含有文件系统不支持的字符（%1）").arg(probe.errorString());
    return false;
}

QString tdxBlockLine(const QString &code)
{
    // Six digits: "6abcde" typed or dropped would be written as 16abcde.
    if (!StockCode::isSixDigits(code))
        return QString();
    const QChar first = code.at(0);
    if (first == QLatin1Char('6'))
        return QLatin1Char('1') + code;
    if (first == QLatin1Char('0') || first == QLatin1Char('3'))
        return QLatin1Char('0') + code;
    return QString();
}

QString cleanPoolName(const QString &text)
{
    QString name = text.trimmed();
    if (name.isEmpty())
        name = defaultWatchlistPoolName;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return name.trimmed();
}

QString poolDisplayName(const QString &blockName)
{
    QString name = blockName;
    if (name.startsWith(watchlistBlockPrefix))
        name.remove(0, watchlistBlockPrefix.size());
    return name.isEmpty() ? defaultWatchlistPoolName : name;
}

QStringList trimmedTextLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        // CR LF leaves an empty line between the two: blank, so left out.
        const QString line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

bool readTrimmedLines(const QString &path, QStringList *lines, qint64 maxBytes, bool *tooLarge)
{
    lines->clear();
    if (tooLarge)
        *tooLarge = false;
    // Not in text mode: a lone CR must reach the splitter.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (maxBytes < 0) {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        *lines = trimmedTextLines(in.readAll());
        return true;
    }
    // A device that never ends says nothing of its size: read one byte past.
    QByteArray bytes;
    if (file.size() <= maxBytes)
        bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return false;
    if (file.size() > maxBytes || bytes.size() > maxBytes) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setCodec("UTF-8");
    *lines = trimmedTextLines(in.readAll());
    return true;
}

bool readPoolForEdit(const QString &blockName, QStringList *codes, QString *error)
{
    codes->clear();
    const QString path = poolFilePath(blockName);
    QStringList lines;
    bool tooLarge = false;
    if (!readTrimmedLines(path, &lines, kMaxBlockFileBytes, &tooLarge)) {
        if (!tooLarge && !QFileInfo::exists(path))
            return true;
        if (error)
            *error = tooLarge ? QStringLiteral("文件过大：%1").arg(QDir::toNativeSeparators(path))
                              : QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    for (const QString &line : qAsConst(lines)) {
        // An index's line ("1000001", 上证指数) names no stock; rewritten as
        // its digits it would become 平安银行. Nor do the last digits of a
        // longer number.
        if (namesNoStock(line))
            continue;
        codes->append(line.right(6));
    }
    return true;
}

QStringList loadPoolFile(const QString &blockName, int maxCount)
{
    QStringList codes;
    QString error;
    if (!readPoolForEdit(blockName, &codes, &error))
        qWarning().noquote() << "pool file not read:" << error;
    if (maxCount > 0 && codes.size() > maxCount)
        codes = codes.mid(0, maxCount);
    return codes;
}

bool savePoolFile(const QString &blockName, const QStringList &codes, QString *error)
{
    const PoolFileNotice notice(blockName); // every open view of the pool reloads after the write
    QDir().mkpath(GlobalFavoritePanel::poolsDirPath());
    // The index lines of the file as it is, and the longer numbers (the
    // pools show none, so no edit names them), each with the number of other lines before it: they stay
    // in the file, at that place among the codes written.
    QVector<QPair<int, QString>> indexLines;
    {
        QStringList lines;
        QSet<QString> seen;
        int before = 0;
        if (readTrimmedLines(poolFilePath(blockName), &lines, kMaxBlockFileBytes)) {
            for (const QString &line : qAsConst(lines)) {
                if (!namesNoStock(line))
                    ++before;
                else if (!seen.contains(line)) {
                    seen.insert(line);
                    indexLines.append({before, line});
                }
            }
        }
    }
    QSet<QString> written;
    QByteArray out;
    int count = 0;
    int nextIndexLine = 0;
    // CR LF, as 通达信 writes its block files, on every system.
    const auto writeIndexLinesUpTo = [&](int place) {
        for (; nextIndexLine < indexLines.size() && indexLines.at(nextIndexLine).first <= place; ++nextIndexLine)
            out += indexLines.at(nextIndexLine).second.toUtf8() + "\r\n";
    };
    for (const QString &raw : codes) {
        const QString code = raw.trimmed();
        if (code.isEmpty() || written.contains(code))
            continue;
        const QString line = tdxBlockLine(code);
        if (line.isEmpty())
            continue;
        writeIndexLinesUpTo(count);
        written.insert(code);
        out += line.toUtf8() + "\r\n";
        ++count;
    }
    writeIndexLinesUpTo(std::numeric_limits<int>::max());
    QString reason;
    const bool saved = writeFileWhole(poolFilePath(blockName), out, &reason);
    if (!saved)
        qWarning().noquote() << "pool file not saved:" << poolFilePath(blockName) << reason;
    if (error)
        *error = reason;
    return saved;
}

QString withSaveReason(const QString &message, const QString &reason)
{
    if (reason.isEmpty())
        return message;
    return message + QStringLiteral("\n错误信息：") + reason;
}

QString uniqueBlockName(const QString &displayName, const QString &currentBlockName)
{
    const QString base = watchlistBlockPrefix + cleanPoolName(displayName);
    QString candidate = base;
    for (int n = 2;; ++n) {
        if (candidate == currentBlockName || !QFileInfo::exists(poolFilePath(candidate)))
            return candidate;
        candidate = base + QLatin1Char('_') + QString::number(n);
    }
}

// ---------------------------------------------------------------------------
// The panel's side of the files

QString GlobalFavoritePanel::poolsDirPath()
{
    return appDirPath + QStringLiteral("/data/pools/");
}

int GlobalFavoritePanel::maxLoadCount()
{
    if (!tradeSettings)
        return defaultMaxLoadCount;
    bool ok = false;
    const int stored = tradeSettings->value(WatchPoolKeys::maxLoadCount, defaultMaxLoadCount).toInt(&ok);
    // A value that is no number at all counts as missing.
    return ok ? std::clamp(stored, 1, 10000) : defaultMaxLoadCount;
}

void GlobalFavoritePanel::ensureDefaultPool()
{
    if (!listPoolFiles().isEmpty())
        return;
    QFile file(poolFilePath(uniqueBlockName(defaultWatchlistPoolName, QString())));
    // A failure shows at the next scan: the folder then still lists no pool.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
}

QStringList GlobalFavoritePanel::scanPoolFiles()
{
    QStringList listed = listPoolFiles();
    if (listed.isEmpty()) {
        ensureDefaultPool();
        listed = listPoolFiles();
    }
    // One pool a block name: with qrfav_x.blk and qrfav_x.BLK both in the
    // folder, the pool is the file poolFilePath names.
    QStringList files;
    QStringList blocks;
    for (const QString &file : qAsConst(listed)) {
        const QString block = QFileInfo(file).completeBaseName();
        if (blocks.contains(block)) {
            qInfo().noquote() << "pool file left out, its pool is another spelling:" << file;
            continue;
        }
        blocks.append(block);
        files.append(file);
    }
    const QStringList order = tradeSettings ? tradeSettings->value(WatchPoolKeys::poolOrder).toStringList() : QStringList();
    if (order.isEmpty())
        return files;
    QStringList result;
    for (const QString &block : order) {
        const int at = blocks.indexOf(block);
        if (at < 0)
            continue;
        result.append(files.takeAt(at));
        blocks.removeAt(at);
    }
    return result + files;
}
