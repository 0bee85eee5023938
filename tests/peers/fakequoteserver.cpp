/*
 * Builds quote frames from the inside out, records first, then the payload with its header, and
 * sends them whole or in pieces. The builders are static and keep no state, so a test can alter or
 * cut the bytes before sending.
 */
#include "fakequoteserver.h"

#include <QtEndian>
#include <QTest>

#include <cstring>

QByteArray FakeQuoteServer::record(quint32 w0, quint32 w1, quint32 w2)
{
    QByteArray out(12, Qt::Uninitialized);
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(w0, p);
    qToLittleEndian<quint32>(w1, p + 4);
    qToLittleEndian<quint32>(w2, p + 8);
    return out;
}

QByteArray FakeQuoteServer::stockRecord(quint16 id, qint16 inc100, qint16 openinc100, int whitetype,
                                        quint32 flags, quint32 amountbuy1Bits)
{
    const quint32 w0 = id | (quint32(whitetype & 15) << 16) | flags;
    // Going through quint16 keeps a negative value from spreading its sign into the other half:
    // inc100 -150 and openinc100 25 give 0x0019FF6A.
    const quint32 w1 = quint32(quint16(inc100)) | (quint32(quint16(openinc100)) << 16);
    return record(w0, w1, amountbuy1Bits);
}

QByteArray FakeQuoteServer::indexRecord(quint16 id, qint16 inc100, qint32 volume100, float price)
{
    return record(id | (quint32(quint16(inc100)) << 16), quint32(volume100), floatBits(price));
}

quint32 FakeQuoteServer::floatBits(float f)
{
    quint32 bits;
    // Copies the bit pattern without converting the number, so 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

QByteArray FakeQuoteServer::header(quint32 length, quint32 checksumField)
{
    QByteArray out = QByteArray::fromHex("66bb55aa");
    out.resize(12);
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(length, p + 4);
    qToLittleEndian<quint32>(checksumField, p + 8);
    return out;
}

QByteArray FakeQuoteServer::frame(const QByteArray &payload)
{
    // qChecksum yields 16 bits, so the upper half of the field is zero here; the other overload
    // can send a wrong checksum.
    return frame(payload, qChecksum(payload.constData(), uint(payload.size())));
}

QByteArray FakeQuoteServer::frame(const QByteArray &payload, quint32 checksumField)
{
    return header(quint32(payload.size()), checksumField) + payload;
}

QByteArray FakeQuoteServer::garbage(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    // Values stay below 0x60, so the marker's first byte cannot occur: 3, 10, 17 and so on up to
    // 94, then 5.
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + 3) % 0x60); // never 0x66
    return out;
}

void FakeQuoteServer::sendPieces(const QList<QByteArray> &pieces, int pauseMs)
{
    for (const QByteArray &piece : pieces) {
        send(piece);
        QTest::qWait(pauseMs);
    }
}
