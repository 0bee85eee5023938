#include "marketinfo.h"

#include "clock.h"
#include "globals.h"
#include "stocktable.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWriteLocker>
#include <QtEndian>

#include <cstring>

namespace {

constexpr uchar kMarker[4] = {0x66, 0xBB, 0x55, 0xAA};
// Bytes read from the socket per pass; bounds the buffer to one frame plus this.
constexpr qint64 kReadChunk = 64 * 1024;

// Offset of the first whole marker in [from, end), or -1.
int findMarker(const uchar *b, int from, int end)
{
    while (end - from >= 4) {
        const void *hit = std::memchr(b + from, kMarker[0], size_t(end - from - 3));
        if (!hit)
            return -1;
        const int at = int(static_cast<const uchar *>(hit) - b);
        if (std::memcmp(b + at, kMarker, 4) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}

// Where to cut a buffer without a whole marker: its last bytes are kept when
// they may be the start of one that the next read completes.
int keepFrom(const uchar *b, int from, int end)
{
    for (int k = 3; k > 0; --k) {
        if (end - k >= from && std::memcmp(b + end - k, kMarker, size_t(k)) == 0)
            return end - k;
    }
    return end;
}

float floatOfBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

MarketInfo::MarketInfo(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
    , refreshTimer(new QTimer(this))
{
    qRegisterMetaType<tools>("tools");
    // Reserved room survives resize(0), so a steady stream reuses one block.
    buffer.reserve(int(2 * kReadChunk));
    driverIds.reserve(int(kReadChunk / recordSize));
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, &MarketInfo::onRefreshTimer);
    connect(socket, &QTcpSocket::connected, this, &MarketInfo::onConnected);
    connect(socket, &QTcpSocket::disconnected, this, &MarketInfo::onDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &MarketInfo::onSocketReadyRead);
    connect(socket, &QTcpSocket::stateChanged, this, &MarketInfo::onSocketStateChange);
}

void MarketInfo::connectServer()
{
    if (wjfRealtimeEnabled) {
        disconnectServer();
        return;
    }
    socket->abort();
    // Bytes of an earlier link would be taken for the head of this one.
    buffer.resize(0);
    socket->connectToHost(marketServerHost, serverPort, QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
    if (connectTimeoutMs > 0)
        socket->waitForConnected(connectTimeoutMs);
}

void MarketInfo::disconnectServer()
{
    refreshTimer->stop();
    pending = false;
    buffer.resize(0);
    socket->abort();
}

void MarketInfo::onConnected()
{
    if (wjfRealtimeEnabled) {
        disconnectServer();
        return;
    }
    pending = false;
}

void MarketInfo::onSocketStateChange(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState)
        emit netinfo(linkReport, QStringLiteral("行情服务器已断开"), 8);
    else if (socketState == QAbstractSocket::ConnectedState)
        emit netinfo(linkReport, QStringLiteral("行情服务器已连接"), 2);
}

void MarketInfo::onSocketReadyRead()
{
    if (wjfRealtimeEnabled) {
        // 网际风 feeds the table now: nothing of this link may reach it.
        buffer.resize(0);
        socket->readAll();
        disconnectServer();
        return;
    }
    for (;;) {
        const qint64 n = qMin(socket->bytesAvailable(), kReadChunk);
        if (n <= 0)
            return;
        const int old = buffer.size();
        buffer.resize(old + int(n));
        const qint64 got = socket->read(buffer.data() + old, n);
        buffer.resize(old + int(qMax<qint64>(got, 0)));
        if (got <= 0)
            return;
        processBuffer();
    }
}

int MarketInfo::receiveBytes(const char *data, int size)
{
    buffer.append(data, size);
    return processBuffer();
}

int MarketInfo::processBuffer()
{
    const uchar *b = reinterpret_cast<const uchar *>(buffer.constData());
    const int end = buffer.size();
    int pos = 0;
    int frames = 0;
    driverIds.clear();
    while (end - pos >= headerSize) {
        const int at = findMarker(b, pos, end);
        if (at < 0) {
            pos = keepFrom(b, pos, end);
            break;
        }
        pos = at;
        if (end - pos < headerSize)
            break;
        const quint32 length = qFromLittleEndian<quint32>(b + pos + 4);
        const quint32 checksum = qFromLittleEndian<quint32>(b + pos + 8);
        if (length == 0 || length > maxPayloadLength) {
            // Not a frame; a real one may start inside these twelve bytes.
            pos += 4;
            continue;
        }
        if (quint32(end - pos - headerSize) < length)
            break; // the rest is still on its way
        const uchar *payload = b + pos + headerSize;
        // The field is compared whole, so a non-zero high half never matches.
        if (quint32(qChecksum(reinterpret_cast<const char *>(payload), length)) != checksum) {
            // A false marker in garbage may announce a length that covers
            // real frames: look for them right behind the marker.
            pos += 4;
            continue;
        }
        applyFrame(payload, length);
        ++frames;
        pos += headerSize + int(length);
    }
    buffer.remove(0, pos);
    if (frames > 0)
        markForRefresh();
    // Sent after the table lock is released; a copy, as a receiver on this
    // thread may feed the reader again.
    if (!driverIds.isEmpty()) {
        QVector<int> ids;
        ids.swap(driverIds);
        for (int id : qAsConst(ids))
            emit priceDriver(id);
        ids.clear(); // keeps its room for the next frames
        if (driverIds.isEmpty())
            driverIds.swap(ids);
    }
    return frames;
}

void MarketInfo::applyFrame(const uchar *p, quint32 length)
{
    const quint32 count = length / recordSize;
    const bool open = marketIsOpen;
    QWriteLocker lock(&stockTableLock);
    for (quint32 i = 0; i < count; ++i, p += recordSize) {
        const quint32 w0 = qFromLittleEndian<quint32>(p);
        const quint32 w1 = qFromLittleEndian<quint32>(p + 4);
        const quint32 w2 = qFromLittleEndian<quint32>(p + 8);
        const int id = int(w0 & 0xffffu);
        if (Stock *s = stockOfId(id)) {
            s->openedAtLimit = w0 & (1u << 30);
            s->atLimitUp = w0 & (1u << 29);
            s->atLimitDown = w0 & (1u << 28);
            s->singlePriceQuote = w0 & (1u << 31);
            s->inc = float(qint16(w1 & 0xffffu)) / 100.0f;
            s->openinc = float(qint16(w1 >> 16)) / 100.0f;
            s->amountbuy1 = floatOfBits(w2);
            s->currentPrice = (s->inc / 100.0f + 1.0f) * s->preclose;
            if (open)
                s->whitetype = qint32((w0 >> 16) & 15u);
            driverIds.append(s->id);
        }
        if (id >= 60001 && id <= 60008) {
            Stock *index = defaultIndexCodes(id);
            Q_ASSERT(index);
            index->inc = float(qint16(w0 >> 16)) / 100.0f;
            index->enter_time = qint32(w1) / 100;
            index->currentPrice = floatOfBits(w2);
        }
    }
}

int MarketInfo::msUntilRefresh() const
{
    if (!lastRefresh.isValid())
        return 0;
    const qint64 elapsed = lastRefresh.msecsTo(Clock::now());
    // A clock set back counts as a full interval gone.
    if (elapsed < 0 || elapsed >= refreshIntervalMs)
        return 0;
    return int(refreshIntervalMs - elapsed);
}

void MarketInfo::markForRefresh()
{
    pending = true;
    const int wait = msUntilRefresh();
    if (!refreshTimer->isActive() || refreshTimer->remainingTime() > wait)
        refreshTimer->start(wait);
}

void MarketInfo::onRefreshTimer()
{
    if (wjfRealtimeEnabled) {
        disconnectServer();
        return;
    }
    if (!pending)
        return;
    const int wait = msUntilRefresh();
    if (wait > 0) {
        refreshTimer->start(wait);
        return;
    }
    pending = false;
    lastRefresh = Clock::now();
    emit realDataFinished(0);
}
