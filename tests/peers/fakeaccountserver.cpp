/*
 * Builds account-link packets by writing header fields at fixed little-endian offsets, with the
 * body's size as length and the body behind them.
 */
#include "fakeaccountserver.h"

#include <QtEndian>

QByteArray FakeAccountServer::header(quint16 kind, quint32 length, quint16 flag, quint32 time, quint32 word)
{
    // The zero fill supplies bytes 8 to 11, which no write below touches.
    QByteArray h(20, '\0');
    uchar *p = reinterpret_cast<uchar *>(h.data());
    qToLittleEndian<quint32>(word, p);
    qToLittleEndian<quint16>(kind, p + 4);
    qToLittleEndian<quint16>(flag, p + 6);
    qToLittleEndian<quint32>(time, p + 12);
    qToLittleEndian<quint32>(length, p + 16);
    return h;
}

QByteArray FakeAccountServer::packet(quint16 kind, const QByteArray &body, quint16 flag, quint32 time)
{
    return header(kind, quint32(body.size()), flag, time) + body;
}
