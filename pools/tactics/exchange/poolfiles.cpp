/*
 * Turns pool records into bytes and back, and converts codes, dates and texts for block files, CSV
 * lines and pasted rows. The kind of a file is told from its raw bytes; the list and tree readers
 * then expect a stream already past the header text, while the legacy reader starts at the first
 * byte. Each reader checks declared sizes against the bytes left before it allocates, and on
 * failure empties its result and returns false. Nothing but constant headers and patterns is kept
 * between calls.
 */
#include "poolfiles.h"

#include "clock.h"
#include "markettime.h"
#include "stockcode.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

// All three headers are 16 characters, 32 bytes as UTF-16. poolFileKind relies on that length, so
// a header of another length would be taken for a legacy list.
const QString kPoolListHeader = QStringLiteral("STRATEGY_LIST_V2");
const QString kPoolTreeHeader = QStringLiteral("STRATEGY_TREE_V2");
const QString kPoolTreeV1Header = QStringLiteral("STRATEGY_TREE_V1");

namespace {

// The fewest bytes a record can take: every text null or empty (4 bytes).
constexpr qint64 kMinListRecordBytes = 4 * 4;
// Level, stock flag and five texts make 25 bytes. The trades text of the newer tree format is left
// out, so that the same bound holds for both versions.
constexpr qint64 kMinTreeRecordBytes = 4 + 1 + 5 * 4;

qint64 bytesLeft(QDataStream &in)
{
    return in.device() ? in.device()->bytesAvailable() : 0;
}

// A declared count the rest of the data can hold.
bool countFits(QDataStream &in, qint32 count, qint64 minRecordBytes)
{
    // Dividing the bytes left avoids multiplying an unchecked count: with 160 bytes left, a list
    // of 16-byte records may declare 10 at most. A failed read of the count itself is caught by
    // the status test.
    if (in.status() != QDataStream::Ok || count < 0 || qint64(count) > bytesLeft(in) / minRecordBytes) {
        in.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

// QDataStream is big-endian by default, so writers and readers both have to pass through here. The
// stream is returned so that writing can go on in the same expression.
QDataStream &littleEndian(QDataStream &stream)
{
    stream.setByteOrder(QDataStream::LittleEndian);
    return stream;
}

} // namespace

QByteArray poolListFileBytes(const QVector<PoolListRecord> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    littleEndian(out) << kPoolListHeader << qint32(records.size());
    for (const PoolListRecord &r : records)
        out << r.date << r.code << r.plan << r.trades;
    return bytes;
}

QByteArray poolTreeFileBytes(const QVector<PoolTreeRecord> &records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The level is written as a fixed 32-bit integer, and the field order below has to match
    // readPoolTreeRecords exactly, as the format has no field tags.
    littleEndian(out) << kPoolTreeHeader << qint32(records.size());
    for (const PoolTreeRecord &r : records)
        out << qint32(r.level) << r.isStock << r.name << r.desc << r.code << r.date << r.plan << r.trades;
    return bytes;
}

PoolFileKind poolFileKind(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return PoolFileKind::Legacy;
    // The first int32 is the byte length QDataStream puts before a text. In a legacy list the same
    // four bytes are a time in seconds, so the length alone proves nothing and the header text is
    // compared too.
    const qint32 h = qFromLittleEndian<qint32>(bytes.constData());
    if ((h != 16 && h != 32) || bytes.size() < 4 + h)
        return PoolFileKind::Legacy;
    QString header(h / 2, Qt::Uninitialized);
    // Copies h / 2 code units and converts them to the host's byte order. For a length of 32 that
    // is 16 units, taken from bytes 4 to 35.
    qFromLittleEndian<quint16>(bytes.constData() + 4, h / 2, header.data());
    if (header == kPoolTreeV1Header)
        return PoolFileKind::TreeV1;
    if (header == kPoolTreeHeader)
        return PoolFileKind::TreeV2;
    if (header == kPoolListHeader)
        return PoolFileKind::List;
    return PoolFileKind::Legacy;
}

// Reads the text by hand instead of with the stream operator, so that the declared length is
// checked before memory is taken for it. On false, text keeps its earlier value.
bool readStreamText(QDataStream &in, QString &text)
{
    quint32 size = 0;
    in >> size;
    if (in.status() != QDataStream::Ok)
        return false;
    // QDataStream's mark for a null text. It has to be tested before the length check, which would
    // refuse it as an odd number.
    if (size == 0xFFFFFFFFu) {
        text = QString();
        return true;
    }
    if ((size & 1u) || qint64(size) > bytesLeft(in)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    QByteArray raw(int(size), Qt::Uninitialized);
    if (in.readRawData(raw.data(), int(size)) != int(size)) {
        in.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    text = QString(int(size / 2), Qt::Uninitialized);
    // Keeps an empty text distinct from a null one, as the stream stores the two differently.
    // Other texts are converted unit by unit: the bytes 41 00 42 00 give "AB".
    if (size == 0)
        text = QStringLiteral("");
    else
        qFromLittleEndian<quint16>(raw.constData(), size / 2, text.data());
    return true;
}

bool readPoolListRecords(QDataStream &in, QVector<PoolListRecord> &records)
{
    records.clear();
    littleEndian(in);
    qint32 count = 0;
    in >> count;
    // If the count could not be read, the stream's status already tells, and countFits refuses it
    // before the loop starts.
    if (!countFits(in, count, kMinListRecordBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        PoolListRecord r;
        if (!readStreamText(in, r.date) || !readStreamText(in, r.code) || !readStreamText(in, r.plan)
            || !readStreamText(in, r.trades)) {
            records.clear();
            return false;
        }
        records.append(r);
    }
    return true;
}

bool readPoolTreeRecords(QDataStream &in, bool withTrades, QVector<PoolTreeRecord> &records)
{
    records.clear();
    littleEndian(in);
    qint32 count = 0;
    in >> count;
    if (!countFits(in, count, kMinTreeRecordBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        PoolTreeRecord r;
        qint32 level = 0;
        in >> level >> r.isStock;
        r.level = level;
        bool ok = in.status() == QDataStream::Ok && readStreamText(in, r.name) && readStreamText(in, r.desc)
            && readStreamText(in, r.code) && readStreamText(in, r.date) && readStreamText(in, r.plan);
        // The older format stores no trades; reading one would eat the next record's level. The
        // text is set empty, not null.
        if (ok && withTrades)
            ok = readStreamText(in, r.trades);
        else if (ok)
            r.trades = QStringLiteral("");
        if (!ok) {
            records.clear();
            return false;
        }
        records.append(r);
    }
    // The depth can be judged only once all records are there, because it depends on the pools
    // that came before each record.
    if (poolTreeRecordsDepth(records) > kMaxPoolDepth) {
        in.setStatus(QDataStream::ReadCorruptData);
        records.clear();
        return false;
    }
    return true;
}

int poolTreeRecordsDepth(const QVector<PoolTreeRecord> &records)
{
    // Pools at levels 1 and 2, then one at 5, then one at 1: depth goes 1, 2, 3, 1 and the result
    // is 3. The jump to 5 counts as one level more, since min keeps depth at 2 before the
    // increment.
    int depth = 0; // pools open below the target, as the import's stack holds them
    int deepest = 0;
    for (const PoolTreeRecord &r : records) {
        // Level 0 is the exported pool itself, which adds no level of its own.
        if (r.level <= 0)
            continue;
        depth = std::min(depth, r.level - 1);
        if (!r.isStock)
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

bool readLegacyPoolRecords(const QByteArray &bytes, QVector<LegacyPoolRecord> &records)
{
    records.clear();
    QDataStream in(bytes);
    littleEndian(in);
    // Each record is three int32 values followed by the note's bytes. Empty input holds no record
    // and reads as true with an empty result.
    while (!in.atEnd()) {
        qint32 seconds = 0;
        qint32 number = 0;
        qint32 noteBytes = 0;
        in >> seconds >> number >> noteBytes;
        if (in.status() != QDataStream::Ok || qint64(noteBytes) > bytesLeft(in)) {
            qDebug("读取错误，可能数据格式不匹配");
            records.clear();
            return false;
        }
        LegacyPoolRecord r;
        // Zero seconds stands for no date, so the date stays null instead of becoming a day in
        // 1970.
        if (seconds != 0)
            r.date = Clock::fromSecs(seconds).date().toString(QStringLiteral("yyyy-MM-dd"));
        // The number has lost its leading zeros: 1 becomes "000001", while 600000 stays as it is.
        r.code = QString::number(number).rightJustified(6, QLatin1Char('0'));
        if (noteBytes > 0) {
            QByteArray raw(noteBytes, Qt::Uninitialized);
            in.readRawData(raw.data(), noteBytes);
            r.note = QString::fromUtf8(raw);
        }
        records.append(r);
    }
    return true;
}

// ---- block files ----

QString tacticBlockLine(const QString &code)
{
    return (code.startsWith(QLatin1Char('6')) ? QStringLiteral("1") : QStringLiteral("0")) + code;
}

// The market digit and the code's first digit have to agree: "1600000" gives "600000", but
// "0600000" gives an empty text. Blanks around the line or after the market digit are dropped.
QString codeFromTdxBlockLine(const QString &raw)
{
    const QString line = raw.trimmed();
    if (line.isEmpty())
        return QString();
    const QChar market = line.at(0);
    const QString code = line.mid(1).trimmed();
    if (code.size() != 6)
        return QString();
    if (market == QLatin1Char('1') && code.startsWith(QLatin1Char('6')))
        return code;
    if (market == QLatin1Char('0') && (code.startsWith(QLatin1Char('0')) || code.startsWith(QLatin1Char('3'))))
        return code;
    return QString();
}

QStringList splitExchangeLines(const QString &text)
{
    // A CR LF pair splits into an empty piece between two lines, which SkipEmptyParts removes.
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

QString dateFromPoolName(const QString &text)
{
    const QString out = QStringLiteral("yyyy-MM-dd");
    // The text has to match a format as a whole. "2024/3/5" fails the two-digit forms and is taken
    // by "yyyy/M/d", giving "2024-03-05".
    for (const char *format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy_MM_dd", "yyyyMMdd", "yyyy-M-d", "yyyy/M/d",
                               "yyyy_M_d", "yyyyMd", "yyyyMdd"}) {
        const QDate day = QDate::fromString(text, QString::fromLatin1(format));
        if (day.isValid())
            return day.toString(out);
    }
    // Finds digits inside a longer name: "A20240305" gives 2024, 03 and 05. Digits that form no
    // real day fall through to today's date.
    static const QRegularExpression digits(QStringLiteral("(\\d{4})(\\d{1,2})(\\d{1,2})"));
    const QRegularExpressionMatch m = digits.match(text);
    if (m.hasMatch()) {
        const QDate day = QDate::fromString(m.captured(1) + m.captured(2).rightJustified(2, QLatin1Char('0'))
                                                + m.captured(3).rightJustified(2, QLatin1Char('0')),
                                            QStringLiteral("yyyyMMdd"));
        if (day.isValid())
            return day.toString(out);
    }
    return Clock::now().date().toString(out);
}

// ---- CSV ----

namespace {

// One cell of a line: no comma ends it and no line break ends the line, and
// a spreadsheet never runs it. A cell starting with one of the starters is a
// formula there; one starting with a double quote is read as a quoted cell,
// whose content is a formula when it starts so.
QString inertCell(QString text)
{
    // The replacements come before the test of the first character, so that the test sees the text
    // as it will be written. "=1+1" becomes "'=1+1".
    text.replace(QLatin1Char(','), QStringLiteral("，"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    static const QString starters = QStringLiteral("=+-@\t\"");
    if (!text.isEmpty() && starters.contains(text.at(0)))
        return QLatin1Char('\'') + text;
    return text;
}

} // namespace

QByteArray csvFileStart()
{
    // The byte-order mark lets a spreadsheet recognise the file as UTF-8; without it the Chinese
    // headings may be shown garbled.
    return QByteArray("\xEF\xBB\xBF") + QStringLiteral("日期,代码,股票名,战法说明\n").toUtf8();
}

QByteArray csvLine(const QString &date, const QString &code, const QString &name, const QString &plan)
{
    // The formula keeps the leading zeros; only digits go inside it.
    const QString codeCell = StockCode::isSixDigits(code) ? QStringLiteral("=\"%1\"").arg(code) : inertCell(code);
    // The four-argument form fills all places in one pass, so a "%2" inside a name or plan stays
    // plain text. Chained calls would replace it.
    return QStringLiteral("%1,%2,%3,%4\n").arg(inertCell(date), codeCell, inertCell(name), inertCell(plan)).toUtf8();
}

QString csvStockName(const QString &leafText)
{
    // The colon is tried first, so blanks inside the part after it are kept: "000001:A B" gives "A
    // B".
    const QStringList byColon = leafText.split(QLatin1Char(':'));
    if (byColon.size() >= 2)
        return byColon.last().trimmed();
    const QStringList byBlank = leafText.split(QLatin1Char(' '));
    if (byBlank.size() >= 2)
        return byBlank.last().trimmed();
    return leafText;
}

// ---- pasted rows ----

bool parseExcelPasteLine(const QString &line, int noteColumn, ExcelPasteRow &row)
{
    // Whole numbers only: the six digits inside a longer run (a 通达信 code
    // 1000001 with its market digit, an amount) are no stock's code.
    static const QRegularExpression datePattern(
        QStringLiteral("(?<!\\d)(\\d{4})[-/年](\\d{1,2})[-/月](\\d{1,2})(?!\\d)[日]?"));
    static const QRegularExpression codePattern(QStringLiteral("(?<!\\d)(6\\d{5}|00\\d{4}|30\\d{4})(?!\\d)"));
    const QRegularExpressionMatch date = datePattern.match(line);
    if (!date.hasMatch())
        return false;
    const QRegularExpressionMatch code = codePattern.match(line);
    if (!code.hasMatch())
        return false;
    // Pads month and day, so "2024/3/5" becomes "2024-03-05". row.date is already set when the day
    // check below fails, so row holds a usable result only after true.
    row.date = date.captured(1) + QLatin1Char('-') + date.captured(2).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char('-') + date.captured(3).rightJustified(2, QLatin1Char('0'));
    // A day the pool can hold: "2024年2月30日" names none.
    if (!MarketTime::isDayText(row.date))
        return false;
    row.code = code.captured(1);
    const QStringList columns = line.split(QLatin1Char('\t'));
    // Columns 0 and 1 are not taken as a note; a column number past the end gives a null note, and
    // the row still counts.
    row.note = noteColumn >= 2 && noteColumn < columns.size() ? columns.at(noteColumn).trimmed() : QString();
    return true;
}
