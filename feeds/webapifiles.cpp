/*
 * Decodes fixed-size little-endian records and tells such files from the short JSON or text
 * answers that may come in their place. The two single-record readers are given no length, so
 * their callers must guarantee the bytes. decodeMarketFile walks a whole buffer without judging
 * its values; isMarketFile tests the same layout for plausible dates and counts, so it belongs
 * before the decoding.
 */
#include "webapifiles.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtEndian>

#include <cstring>

qint32 daySnapshotHeader = 0;

namespace {

qint32 i32(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}

float f32(const char *p)
{
    // The byte order is settled on an integer first; memcpy then carries the bits into the float
    // without breaking the aliasing rules.
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// The record must hold at least 114 bytes, as the last read is the two-byte flag word at offset
// 112.
Stock stockFromSnapshotRecord(const char *rec)
{
    Stock s;
    // The code is stored as a number, so its leading zeros are restored: 1 becomes "000001".
    s.code = QStringLiteral("%1").arg(i32(rec), 6, 10, QLatin1Char('0'));
    s.id = i32(rec + 4);
    s.whitepos = f32(rec + 8);
    s.yellowpos = f32(rec + 12);
    s.m15yellowpos = f32(rec + 16);
    s.high40days = f32(rec + 20);
    s.whitetype = i32(rec + 24);
    s.ma5 = f32(rec + 28);
    s.ma14 = f32(rec + 32);
    s.high = f32(rec + 36);
    s.prehigh = f32(rec + 40);
    s.low = f32(rec + 44);
    s.prelow = f32(rec + 48);
    s.price = f32(rec + 52);
    s.preclose = f32(rec + 56);
    s.inc = f32(rec + 60);
    s.openinc = f32(rec + 64);
    s.amplitude = f32(rec + 68);
    s.inc5 = f32(rec + 72);
    s.klinetype = i32(rec + 76);
    s.m5maxvol = i32(rec + 80);
    s.m60yellowpos = f32(rec + 84);
    s.enter_time = i32(rec + 88);
    s.amountbuy1 = f32(rec + 92);
    // 96..107 reserved
    s.digit = qFromLittleEndian<qint16>(rec + 108);
    s.num = qFromLittleEndian<qint16>(rec + 110);
    const quint16 flags = qFromLittleEndian<quint16>(rec + 112);
    // Moves flag n to the lowest place: a flag word of 5 has bits 0 and 2 set, which turns on
    // onwhite10 and stop alone.
    auto bit = [flags](int n) { return (flags >> n) & 1u; };
    s.onwhite10 = bit(0);
    s.bigklineBit1 = bit(1);
    s.stop = bit(2);
    s.stopwave = qint32(bit(3));
    s.threewave = qint32(bit(4));
    s.bigklineBit5 = bit(5);
    s.bigklineBit6 = bit(6);
    s.bigklineBit7 = bit(7);
    s.bigklineBit8 = bit(8);
    s.bigklineBit9 = bit(9);
    s.bigklineBit10 = bit(10);
    return s;
}

// Needs at least 37 bytes; any non-zero value in the last one counts as true.
RealListRecord readRealListRecord(const char *rec)
{
    RealListRecord r;
    r.id = i32(rec);
    r.openPrice = f32(rec + 4);
    r.dayHigh = f32(rec + 8);
    r.currentPrice = f32(rec + 12);
    r.dayLow = f32(rec + 16);
    r.inc = f32(rec + 20);
    r.preclose = f32(rec + 24);
    r.volume = i32(rec + 28);
    r.amount = f32(rec + 32);
    r.openedAtLimit = rec[36] != 0;
    return r;
}

std::vector<MarketBreadthDay> decodeMarketFile(const QByteArray &data)
{
    std::vector<MarketBreadthDay> days;
    // Whole division ignores a partial record at the end, and empty data gives no days.
    const int count = data.size() / marketFileRecordSize;
    days.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char *rec = data.constData() + i * marketFileRecordSize;
        const QString day = QString::number(i32(rec));
        MarketBreadthDay d;
        // 20240315 becomes "2024-03-15".
        d.date = QStringLiteral("%1-%2-%3").arg(day.left(4), day.mid(4, 2), day.mid(6, 2));
        // Values are stored times 100, so 123400 becomes 1234; the division drops any remainder.
        d.up = i32(rec + 4) / 100;
        d.down = i32(rec + 8) / 100;
        d.limitupnum = i32(rec + 12) / 100;
        d.limitdownnum = i32(rec + 16) / 100;
        days.push_back(d);
    }
    return days;
}

namespace {

// The service's answers in place of a file are short JSON objects.
bool readJsonObjectReply(const QByteArray &data, QJsonObject &reply)
{
    // The size is tested first, so a large data file is never run through the JSON parser.
    if (data.isEmpty() || data.size() > 4096)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    reply = doc.object();
    return true;
}

} // namespace

bool isFileMissingReply(const QByteArray &data)
{
    QJsonObject reply;
    // An object without a text under "error" yields an empty string here and so does not match.
    return readJsonObjectReply(data, reply)
           && reply.value(QStringLiteral("error")).toString() == QStringLiteral("Not Found");
}

bool isJsonObjectReply(const QByteArray &data)
{
    QJsonObject reply;
    return readJsonObjectReply(data, reply);
}

bool isTextReply(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    for (const char c : data) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative
        // and UTF-8 text would be taken for binary.
        const uchar b = uchar(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7f)
            return false;
    }
    return true;
}

bool isMarketFile(const QByteArray &data)
{
    const int count = data.size() / marketFileRecordSize;
    // Data shorter than one record fails here, and so does an error page or other plain text,
    // however long.
    if (count == 0 || isTextReply(data))
        return false;
    // Counts are stored × 100; no market counts more stocks.
    constexpr qint32 mostCounted = 100000 * 100;
    const auto isCount = [](qint32 v) { return v >= -mostCounted && v <= mostCounted; };
    for (int i = 0; i < count; ++i) {
        const char *rec = data.constData() + i * marketFileRecordSize;
        const qint32 day = i32(rec);
        // 20240315 splits into 2024, 3 and 15. Zero or an impossible day such as 20240230 gives an
        // invalid date, and one bad record rejects the whole file.
        const QDate date(day / 10000, day / 100 % 100, day % 100);
        if (!date.isValid() || date.year() < 1990 || date.year() > 2199)
            return false;
        // Fields 1 to 4 lie at offsets 4, 8, 12 and 16, the four counts decodeMarketFile reads.
        for (int field = 1; field < 5; ++field) {
            if (!isCount(i32(rec + 4 * field)))
                return false;
        }
    }
    return true;
}
