#include "marketinfo.h"

#include "clock.h"
#include "crc16x25.h"
#include "figureday.h"
#include "globals.h"
#include "linkwatch.h"
#include "marketclock.h"
#include "marketday.h"
#include "stocktable.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>
#include <QWriteLocker>
#include <QtEndian>

#include <cstring>

namespace {

constexpr uchar kMarker[4] = {0x66, 0xBB, 0x55, 0xAA};
// Bytes read from the socket per pass; bounds the buffer to one frame plus this.
constexpr qint64 kReadChunk = 64 * 1024;
// Room the buffer starts with: a few full-market frames (5,508 records, about
// 66 KB each), so the unread tail is moved to the front only now and then.
constexpr int kBufferRoom = 256 * 1024;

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
    , watch(new LinkWatch(socket, defaultSilenceBoundMs))
    , refreshTimer(new QTimer(this))
    , reconnectTimer(new QTimer(this))
    , stallTimer(new QTimer(this))
    , dialTimer(new QTimer(this))
{
    qRegisterMetaType<tools>("tools");
    buffer.resize(kBufferRoom);
    driverIds.reserve(int(kReadChunk / recordSize));
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, &MarketInfo::onRefreshTimer);
    reconnectTimer->setSingleShot(true);
    connect(reconnectTimer, &QTimer::timeout, this, &MarketInfo::reconnect);
    connect(stallTimer, &QTimer::timeout, this, &MarketInfo::checkStall);
    dialTimer->setSingleShot(true);
    dialTimer->setInterval(defaultDialWaitMs);
    connect(dialTimer, &QTimer::timeout, this, &MarketInfo::onDialTimeout);
    connect(watch, &LinkWatch::silent, this, [this](const QString &why) {
        qWarning("Quote stream: %s; the link is dropped", qPrintable(why));
        // Reported and retried as any drop (onSocketStateChange).
        socket->abort();
    });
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
    // Dropping the old link on purpose arms no retry.
    linkWanted = false;
    reconnectTimer->stop();
    stallTimer->stop();
    socket->abort();
    // Asked for anew (the login, the switch back from 网际风): no wait is
    // owed. What the stream said today still holds: a new link that says
    // nothing is as stalled as the old one.
    backoff.reset();
    linkWanted = true;
    dial();
    if (connectTimeoutMs > 0)
        socket->waitForConnected(connectTimeoutMs);
}

void MarketInfo::disconnectServer()
{
    linkWanted = false;
    reconnectTimer->stop();
    refreshTimer->stop();
    stallTimer->stop();
    dialTimer->stop();
    pending = false;
    clearBuffer();
    socket->abort();
}

void MarketInfo::setReconnectDelays(int firstMs, int maxMs)
{
    backoff.setDelays(firstMs, maxMs);
}

int MarketInfo::reconnectDelay(int attempt, int firstMs, int maxMs)
{
    return Backoff::delay(attempt, firstMs, maxMs);
}

bool MarketInfo::retryArmed() const
{
    return reconnectTimer->isActive();
}

int MarketInfo::armedRetryDelay() const
{
    return reconnectTimer->isActive() ? reconnectTimer->interval() : -1;
}

int MarketInfo::armedRefreshDelay() const
{
    return refreshTimer->isActive() ? refreshTimer->remainingTime() : -1;
}

void MarketInfo::setDialWait(int ms)
{
    dialTimer->setInterval(qMax(1, ms));
}

int MarketInfo::dialWait() const
{
    return dialTimer->interval();
}

bool MarketInfo::dialPending() const
{
    return dialTimer->isActive();
}

void MarketInfo::dial()
{
    // Bytes of an earlier link would be taken for the head of this one.
    clearBuffer();
    // Armed first: a dial that fails at once stops it again.
    dialTimer->start();
    socket->connectToHost(marketServerHost.value(), serverPort, QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
}

// Neither taken nor refused: the server machine is down, a firewall drops
// the dial or the route is gone, and the system would wait a minute or two.
// Given up, it is a failed dial: reported, and tried again through the
// back-off. For the quiet redial this is where its link is seen to be gone.
void MarketInfo::onDialTimeout()
{
    const auto state = socket->state();
    if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState)
        return;
    qWarning("Quote stream: no answer to the dial for %d ms; given up", dialTimer->interval());
    socket->abort();
}

void MarketInfo::setSilenceBound(int ms)
{
    watch->setSilenceBound(ms);
}

void MarketInfo::setStallTimeout(int ms)
{
    stallTimeoutMs = qMax(1, ms);
    if (stallTimer->isActive())
        startStallWatch();
}

void MarketInfo::scheduleReconnect()
{
    if (!linkWanted || reconnectTimer->isActive())
        return;
    if (wjfRealtimeEnabled) {
        // 网际风 has taken over: the link is no longer wanted.
        disconnectServer();
        return;
    }
    const int delay = backoff.next();
    qDebug() << "Quote stream down; trying again in" << delay << "ms";
    reconnectTimer->start(delay);
}

void MarketInfo::startStallWatch()
{
    quietSinceMs = Clock::monotonicMs();
    // Fine enough to see a stall within a tenth of the time-out, and at
    // most a check a second.
    stallTimer->start(qBound(1, stallTimeoutMs / 10, 1000));
}

bool MarketInfo::stallWatchRunning() const
{
    return stallTimer->isActive();
}

// The server sends a frame every second while the market trades and may
// send nothing while it does not; the program does not know the holidays.
// So silence counts only in continuous trading (continuousSession), and is
// measured from the latest of the last good frame, the connection and the
// opening of the session now running: the quiet lunch break and call
// auction never count, on either clock.
// - Spoken today: once a good frame arrived on this calendar day, silence
//   for the time-out is a stall, in either session and across reconnects.
//   The link is dropped, reported and dialled again as any drop.
// - Not yet spoken today: the link may have died overnight, or the market
//   is shut. It is asked once: dropped and dialled again at once, quietly
//   (no 已断开 while the new link comes up). A new link that is silent too
//   is left alone for the rest of the session, so a holiday costs at most
//   two quiet redials and never churns.
// Invariant: the status bar says 已连接 only while a link is connected. The
// quiet redial keeps it while its dial is under way, for at most the dial
// wait: a dial neither taken nor refused by then is given up, reported
// 行情服务器已断开 and retried through the back-off (onDialTimeout).
bool MarketInfo::stalled() const
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QDateTime now = Clock::now();
    const int session = continuousSession(now);
    if (session == 0)
        return false;
    if (spokenDay != now.date() && askedDay == now.date() && askedSession == session)
        return false;
    const qint64 sinceOpening = continuousSessionOpening(now).msecsTo(now);
    return qMin(Clock::monotonicMs() - quietSinceMs, sinceOpening) >= stallTimeoutMs;
}

void MarketInfo::checkStall()
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        stallTimer->stop();
        return;
    }
    if (!stalled())
        return;
    stallTimer->stop();
    const QDateTime now = Clock::now();
    // Handed to 网际风 meanwhile: a drop like any other, which hands over.
    if (spokenDay == now.date() || wjfRealtimeEnabled) {
        qWarning("Quote stream: no frame for %lld ms while the market trades; the link is dropped",
                 static_cast<long long>(Clock::monotonicMs() - quietSinceMs));
        // Reported and retried as any drop (onSocketStateChange).
        socket->abort();
        return;
    }
    qDebug("Quote stream: nothing yet today; asking once more on a new link");
    askedDay = now.date();
    askedSession = continuousSession(now);
    quietRedial = true; // onSocketStateChange reports nothing and arms no retry
    socket->abort();
    quietRedial = false;
    // Dialled here, not through reconnect(): the link must not go down
    // unreported. A refused dial is reported as any failed dial, and so is
    // one that hangs, after the dial wait: 已连接 stands no longer than that
    // without a link.
    dial();
}

void MarketInfo::reconnect()
{
    if (!linkWanted)
        return;
    if (wjfRealtimeEnabled) {
        disconnectServer();
        return;
    }
    // No wait here: the outcome arrives through the socket's signals.
    dial();
}

void MarketInfo::onConnected()
{
    if (wjfRealtimeEnabled) {
        disconnectServer();
        return;
    }
    // Connected is not delivering: the waits start over with a good frame.
    pending = false;
    startStallWatch();
}

void MarketInfo::onSocketStateChange(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState || socketState == QAbstractSocket::ConnectedState)
        dialTimer->stop(); // the dial is over
    if (socketState == QAbstractSocket::UnconnectedState) {
        // Only a connected link can stall.
        stallTimer->stop();
        if (quietRedial)
            return; // checkStall dials again at once
        emit netinfo(linkReport, QStringLiteral("行情服务器已断开"), 8);
        scheduleReconnect();
    } else if (socketState == QAbstractSocket::ConnectedState)
        emit netinfo(linkReport, QStringLiteral("行情服务器已连接"), 2);
}

void MarketInfo::onSocketReadyRead()
{
    if (wjfRealtimeEnabled) {
        // 网际风 feeds the table now: nothing of this link may reach it.
        clearBuffer();
        socket->readAll();
        disconnectServer();
        return;
    }
    for (;;) {
        const int n = int(qMin(socket->bytesAvailable(), kReadChunk));
        if (n <= 0)
            return;
        // The socket's bytes land behind the unread ones and are read as
        // frames where they lie.
        makeRoom(n);
        const qint64 got = socket->read(buffer.data() + bufferEnd, n);
        if (got <= 0)
            return;
        bufferEnd += int(got);
        finishBatch(readBuffer());
    }
}

void MarketInfo::clearBuffer()
{
    bufferBegin = bufferEnd = 0;
}

void MarketInfo::makeRoom(int n)
{
    if (buffer.size() - bufferEnd >= n)
        return;
    // Only the unread tail moves: at most a partial frame.
    const int unread = bufferEnd - bufferBegin;
    std::memmove(buffer.data(), buffer.constData() + bufferBegin, size_t(unread));
    bufferBegin = 0;
    bufferEnd = unread;
    if (buffer.size() - bufferEnd < n)
        buffer.resize(bufferEnd + n);
}

void MarketInfo::appendToBuffer(const char *data, int size)
{
    makeRoom(size);
    std::memcpy(buffer.data() + bufferEnd, data, size_t(size));
    bufferEnd += size;
}

int MarketInfo::readBuffer()
{
    const uchar *b = reinterpret_cast<const uchar *>(buffer.constData());
    const int read = readFrames(b + bufferBegin, bufferEnd - bufferBegin, bufferBegin);
    if (bufferBegin == bufferEnd)
        clearBuffer();
    return read;
}

int MarketInfo::receiveBytes(const char *data, int size)
{
    int frames = 0;
    // Bytes left from earlier calls: the frame they begin is completed from
    // the new bytes, copying no more than it needs.
    while (bufferEnd > bufferBegin && size > 0) {
        const uchar *b = reinterpret_cast<const uchar *>(buffer.constData()) + bufferBegin;
        const int unread = bufferEnd - bufferBegin;
        // Unread bytes start a frame header, or are a header whose frame is
        // incomplete (readFrames stops at nothing else).
        int need = headerSize - unread;
        if (need <= 0)
            need = headerSize + int(qFromLittleEndian<quint32>(b + 4)) - unread;
        Q_ASSERT(need > 0);
        const int take = qMin(qMax(need, 1), size); // always progress
        appendToBuffer(data, take);
        data += take;
        size -= take;
        frames += readBuffer();
    }
    if (size > 0) {
        // Nothing pending: whole frames are read in place; only what they
        // leave over is kept.
        int pos = 0;
        frames += readFrames(reinterpret_cast<const uchar *>(data), size, pos);
        if (pos < size)
            appendToBuffer(data + pos, size - pos);
    }
    finishBatch(frames);
    return frames;
}

int MarketInfo::readFrames(const uchar *b, int end, int &consumed)
{
    int pos = 0;
    int frames = 0;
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
        if (quint32(crc16X25(payload, length)) != checksum) {
            // A false marker in garbage may announce a length that covers
            // real frames: look for them right behind the marker.
            pos += 4;
            continue;
        }
        applyFrame(payload, length);
        ++frames;
        pos += headerSize + int(length);
    }
    consumed += pos;
    return frames;
}

void MarketInfo::finishBatch(int frames)
{
    if (frames > 0) {
        // The link delivers: a later drop is tried again at the first delay.
        backoff.reset();
        quietSinceMs = Clock::monotonicMs();
        spokenDay = Clock::now().date();
        markForRefresh();
    }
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
}

void MarketInfo::applyFrame(const uchar *p, quint32 length)
{
    const int count = int(length / recordSize);
    const bool open = marketIsOpen;
    // From a new day's midnight to its opening, and after a wake until the
    // clock has begun the day, the stream can only repeat the day before's
    // changes or give the day's against a close that is not yet the day's:
    // prices nobody traded, which would then become the new day's close.
    // They change nothing.
    if (marketDayAwaitingOpen())
        return;
    // In the session a price is a trade: the day's open, high and low
    // follow it, since the stream carries none of them.
    const bool trading = marketTrading();
    // The session the changes are of: the quotes' day (figureday.h).
    const QDate day = quoteSessionDay();
    const QuotesOfDayBefore dayBefore = quotesOfDayBeforeNow(day);
    // Room for every record's id up front: the loop only stores.
    const int firstId = driverIds.size();
    driverIds.resize(firstId + count);
    int *ids = driverIds.data() + firstId;
    int applied = 0;

    QWriteLocker lock(&stockTableLock);
    // The table's structure cannot change while the lock is held.
    const qint32 *positions = stockIdTable.data();
    const quint32 idCount = quint32(stockIdTable.size());
    Stock *const *records = stockList.data();
    const quint32 stockCount = quint32(stockList.size());
    for (int i = 0; i < count; ++i, p += recordSize) {
        const quint32 w0 = qFromLittleEndian<quint32>(p);
        const quint32 w1 = qFromLittleEndian<quint32>(p + 4);
        const quint32 w2 = qFromLittleEndian<quint32>(p + 8);
        const quint32 id = w0 & 0xffffu;
        // stockOfId, without a call per record
        const quint32 position = id < idCount ? quint32(positions[id]) : quint32(StockIdNone);
        if (position < stockCount) { // StockIdNone wraps to the largest value
            Stock *s = records[position];
            if (dayBefore.of(*s))
                startQuoteDay(*s);
            s->openedAtLimit = w0 & (1u << 30);
            s->atLimitUp = w0 & (1u << 29);
            s->atLimitDown = w0 & (1u << 28);
            s->singlePriceQuote = w0 & (1u << 31);
            s->inc = float(qint16(w1 & 0xffffu)) / 100.0f;
            s->openinc = float(qint16(w1 >> 16)) / 100.0f;
            s->amountbuy1 = floatOfBits(w2);
            s->currentPrice = (s->inc / 100.0f + 1.0f) * s->preclose;
            s->quoteDay = day;
            if (open)
                s->whitetype = qint32((w0 >> 16) & 15u);
            if (trading) {
                s->openPrice = (s->openinc / 100.0f + 1.0f) * s->preclose;
                followDayRange(*s);
            }
            ids[applied++] = s->id;
        }
        if (id >= 60001 && id <= 60008) {
            Stock *index = defaultIndexCodes(int(id));
            Q_ASSERT(index);
            index->inc = float(qint16(w0 >> 16)) / 100.0f;
            index->enter_time = qint32(w1) / 100;
            index->currentPrice = floatOfBits(w2);
            index->quoteDay = day;
            if (trading)
                followDayRange(*index);
        }
    }
    lock.unlock();
    driverIds.resize(firstId + applied);
}

int MarketInfo::msUntilRefresh() const
{
    if (lastRefreshMs < 0)
        return 0;
    // Monotonic: a step of the wall clock neither lets a refresh out early
    // nor holds one back.
    const qint64 elapsed = Clock::monotonicMs() - lastRefreshMs;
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
    lastRefreshMs = Clock::monotonicMs();
    emit realDataFinished(0);
}
