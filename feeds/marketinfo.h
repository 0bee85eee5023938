#pragma once

// The realtime quote stream: one TCP connection to the quote port of the
// market server, which pushes frames of 12-byte quote records and reads
// nothing. MarketInfo finds the frames in the byte stream, checks them and
// writes every record into the stock table (stocktable.h).
//
// Frame, little-endian:
//   0  4  marker, the bytes 66 BB 55 AA
//   4  4  u32 payload length, 1 to maxPayloadLength
//   8  4  u32 checksum: CRC-16/X-25 of the payload (qChecksum's value,
//         computed by crc16X25) in the low half, the high half 0
//  12  n  payload: n / 12 records; a remainder of n % 12 bytes is ignored
// Record, three little-endian u32 words w0 w1 w2:
//   stock (id in stockIdTable): w0 bits 0-15 id, 16-19 whitetype (taken only
//   while marketIsOpen), 28 atLimitDown, 29 atLimitUp, 30 openedAtLimit,
//   31 singlePriceQuote; w1 low i16 inc x 100, high i16 openinc x 100;
//   w2 amountbuy1 bit for bit. currentPrice = (inc / 100 + 1) x preclose;
//   in the session (marketTrading) also openPrice = (openinc / 100 + 1) x
//   preclose, and the day's high and low follow the price.
//   index (id 60001-60008, see defaultIndexCodes): w0 high i16 inc x 100,
//   w1 i32 volume x 100 into enter_time, w2 float currentPrice.
// From a new market day's start to its opening, and after a wake until the
// clock has begun the day (marketDayAwaitingOpen), the records carry no
// time and can only be the day before's: they change nothing.
//
// Bad input: bytes before a marker are skipped; a header whose length is 0
// or over the cap, or a frame whose checksum field does not match, costs
// only its marker, and the search resumes right behind it; a partial frame
// waits for the rest. Nothing bad is ever applied.
//
// Threads: the object lives on a thread of its own (moveToThread); its
// slots are invoked by queued signals, its signals reach the GUI thread
// queued. Records are written with stockTableLock held for write, one frame
// at a time; the signals go out after the lock is released. No pointer into
// the table is kept between frames, so a reload of the table is safe at any
// time. wjfRealtimeEnabled and marketIsOpen are read as they stand (atomic),
// the clock through Clock (its own lock); marketServerHost is read when connectServer runs, after the GUI thread
// has set it. Call the setters before the object is moved, or on its thread.
//
// A link that drops or cannot be made while it is wanted (from connectServer
// until disconnectServer, or until the 网际风 switch takes over) is tried
// again after a wait that starts at the first reconnect delay and doubles
// with every try up to the cap (backoff.h). Only a good frame starts the
// waits over: a server that accepts and closes at once is not dialled at the
// first delay for ever. Every drop reports "行情服务器已断开" at once, so
// frozen prices never look live. A dial that is neither taken nor refused
// (the server machine down, a firewall that drops, the route gone) is given
// up after the dial wait (5 s) and counts as a failed dial: reported and
// tried again through the same waits, not after the system's own minute.
//
// The server sends a frame every second while the market trades, and may
// send nothing at all when it does not (a holiday, the call auction, the
// lunch break, the closing minute). Silence counts only within continuous
// trading (9:30 to 11:30 and 13:00 to 15:00 on a weekday, by Clock::now()),
// from the latest of the last good frame, the connection (both on
// Clock::monotonicMs()) and the opening of the session. Once the stream has
// brought a good frame on this calendar day, silence for the stall time-out
// (10 s) is a stall, in either session and across reconnects: the link is
// dropped, reported as any drop, and tried again with the same waits. On a
// day it has brought nothing yet (a link that died overnight, or a holiday)
// the same silence makes it drop the link once a session and dial again at
// once, without a report; a new link that is silent too is left alone until
// the next session (see stalled()).
//
// Outside continuous trading the stream may say nothing for hours, so there
// only TCP can tell the server's machine is there (linkwatch.h): it answers
// the probes sent while the link is idle. A link whose server machine is
// silent for the silence bound (20 s), at any hour, is dropped, reported and
// tried again as any drop, so a link that died at night never reads 已连接.
//
// Invariants, between any two events of the link's thread (checked after
// every event of seeded random runs, tests/feeds/tst_quotelinksequences.cpp):
// - The link is wanted from connectServer until disconnectServer, or until
//   it meets the 网际风 switch on (connecting, connected, bytes, a refresh or
//   a retry due, a drop), where it hands over as disconnectServer does. Not
//   wanted, the socket is unconnected, nothing is dialled, no retry is
//   armed, the frame reader is empty and no refresh is due.
// - A retry is armed exactly while the link is wanted and the socket is
//   unconnected; a retry that comes due with the switch on dials nothing.
//   Its wait is reconnectDelay(n), n the retries armed since the last good
//   frame (or connectServer).
// - The stall watch runs exactly while the socket is connected, and drops
//   the link only when stalled() holds. A drop on a day without a good
//   frame is the quiet redial: at most one a session, and the link is
//   dialled again in the same step, so it is never seen unconnected.
// - The dial wait runs exactly while a dial is under way (the socket looking
//   the host up or connecting); a dial not taken within it is aborted, and
//   that is a failed dial like a refused one.
// - Every connection is reported "行情服务器已连接", and every drop (but the
//   quiet redial's) and every failed dial one "行情服务器已断开": connected,
//   the last report was 已连接; unconnected, it was 已断开 (or there was
//   none yet). The status bar says 已连接 only while a link is connected:
//   the one exception, the quiet redial's dial, is bounded by the dial wait
//   (taken: the new link is connected; not: 已断开 and the back-off).
// - A link is dialled with an empty frame reader. Every good frame on it is
//   applied once, in order, and only with the switch off; realDataFinished
//   follows only a good frame applied since the last one, and never twice
//   within the refresh interval.

#include "backoff.h"
#include "tools.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVector>

class LinkWatch;
class QTcpSocket;
class QTimer;

class MarketInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 5567;
    static constexpr int defaultConnectTimeoutMs = 500;
    static constexpr int defaultRefreshIntervalMs = 3000;
    static constexpr quint32 maxPayloadLength = 0x100000; // 1 MiB
    static constexpr int headerSize = 12;
    static constexpr int recordSize = 12;
    static constexpr int defaultReconnectDelayMs = 1000;
    static constexpr int defaultMaxReconnectDelayMs = 30000;
    static constexpr int defaultStallTimeoutMs = 10000;
    // A dial neither taken nor refused in this time is given up (see above).
    static constexpr int defaultDialWaitMs = 5000;
    static constexpr int defaultSilenceBoundMs = 20000;

    explicit MarketInfo(QObject *parent = nullptr);

    // Quote port on marketServerHost; tests point it at their fake.
    void setPort(quint16 port) { serverPort = port; }
    quint16 port() const { return serverPort; }
    // How long connectServer waits for the connection; 0 does not wait.
    void setConnectTimeout(int ms) { connectTimeoutMs = ms; }
    // The least time between two realDataFinished, measured on
    // Clock::monotonicMs().
    void setRefreshInterval(int ms) { refreshIntervalMs = qMax(0, ms); }
    int refreshInterval() const { return refreshIntervalMs; }
    // The wait before the first try after a drop, and the cap of the waits.
    void setReconnectDelays(int firstMs, int maxMs);
    // The wait before try number attempt (0 the first after a drop):
    // firstMs doubled attempt times, never above maxMs.
    static int reconnectDelay(int attempt, int firstMs, int maxMs);
    // A retry waits to connect again. Ask on the object's thread.
    bool retryArmed() const;
    // The wait of the armed retry, or -1 when none is armed. Ask on the
    // object's thread.
    int armedRetryDelay() const;
    // What is left of the wait of the armed refresh, or -1 when none is
    // armed. Ask on the object's thread.
    int armedRefreshDelay() const;
    // How long a connected link may bring no good frame while the market
    // trades (see above) before it counts as stalled; tests shorten it.
    void setStallTimeout(int ms);
    int stallTimeout() const { return stallTimeoutMs; }
    // Whether the stall watch drops the link now (the rule is written
    // beside it): a stall, or the quiet redial on a day the stream has not
    // spoken yet. Ask on the object's thread.
    bool stalled() const;
    // How long a dial may go unanswered before it is given up; tests
    // shorten it.
    void setDialWait(int ms);
    // How long the server's machine may be silent (see above); tests
    // shorten it. Call before the object is moved, or on its thread.
    void setSilenceBound(int ms);
    int dialWait() const;
    // Read-only views of the state above, for tests. Ask on the object's
    // thread.
    bool dialPending() const;
    bool wanted() const { return linkWanted; }
    bool stallWatchRunning() const;
    // Bytes the frame reader holds that are not read as frames yet.
    int unreadBytes() const { return bufferEnd - bufferBegin; }

    // Runs bytes through the frame reader as if they had come in on the
    // socket, applies every good frame they complete and returns how many
    // there were. A partial frame stays for the next call.
    int receiveBytes(const char *data, int size);

public slots:
    // With the 网际风 switch on, does what disconnectServer does. Otherwise
    // drops any connection and connects to marketServerHost on the quote
    // port, waiting up to the connect time-out (a dial not made by then is
    // given up there, the socket's wait aborts it; with no wait, the dial
    // wait gives it up). From now on the link is wanted: a failed or dropped
    // link is tried again (see above).
    void connectServer();
    // Stops the refresh and the retries, forgets what was pending and
    // received, and aborts. The link stays down until asked again.
    void disconnectServer();
    void onConnected();
    // Nothing of its own: the state change reports the drop and arms the retry.
    void onDisconnected() {}
    void onSocketReadyRead();
    void onSocketStateChange(QAbstractSocket::SocketState socketState);

signals:
    // Always 0. Emitted when at least one good frame was applied since the
    // last one, and never twice within the refresh interval.
    void realDataFinished(int);
    // The id of every stock record a frame updated, once per record, in
    // record order. Index records emit nothing.
    void priceDriver(int id);
    // "行情服务器已连接" with kind 2, "行情服务器已断开" with kind 8.
    void netinfo(tools who, const QString &text, int kind);

private:
    // Reads and applies the frames in b[0, end); adds to consumed the bytes
    // it is done with. It stops at a frame header that is incomplete or
    // whose frame is, or at the last bytes that may begin a marker.
    int readFrames(const uchar *b, int end, int &consumed);
    int readBuffer();
    void appendToBuffer(const char *data, int size);
    void makeRoom(int n);
    void clearBuffer();
    // Refresh and priceDriver for the frames just applied.
    void finishBatch(int frames);
    void applyFrame(const uchar *payload, quint32 length);
    void markForRefresh();
    int msUntilRefresh() const;
    void onRefreshTimer();
    void scheduleReconnect();
    void reconnect();
    // Dials marketServerHost on the quote port with an empty frame reader;
    // the dial wait runs until the socket is connected or unconnected.
    void dial();
    void onDialTimeout();
    void startStallWatch();
    void checkStall();

    QTcpSocket *socket = nullptr;
    LinkWatch *watch = nullptr;       // the server's machine heard from, at any hour
    QTimer *refreshTimer = nullptr; // single shot, armed while a refresh is pending
    QTimer *reconnectTimer = nullptr; // single shot, armed while a retry waits
    QTimer *stallTimer = nullptr;     // repeating, runs while the link is up
    QTimer *dialTimer = nullptr;      // single shot, runs while a dial is under way
    qint64 quietSinceMs = 0; // Clock::monotonicMs() of the last good frame or the connection
    QDate spokenDay; // Clock::now()'s day at the last good frame
    // The session (continuousSession) and day of the last quiet redial.
    QDate askedDay;
    int askedSession = 0;
    bool quietRedial = false; // while checkStall drops the link for one
    // Bytes of the link not yet read as frames: buffer[bufferBegin, bufferEnd).
    // Bytes are read where they lie; only an unread tail is ever moved.
    QByteArray buffer;
    int bufferBegin = 0;
    int bufferEnd = 0;
    QVector<int> driverIds;         // priceDriver ids of the frames just applied
    qint64 lastRefreshMs = -1;      // Clock::monotonicMs() of the last realDataFinished, -1 for none
    quint16 serverPort = defaultPort;
    int connectTimeoutMs = defaultConnectTimeoutMs;
    int refreshIntervalMs = defaultRefreshIntervalMs;
    int stallTimeoutMs = defaultStallTimeoutMs;
    Backoff backoff {defaultReconnectDelayMs, defaultMaxReconnectDelayMs};
    bool linkWanted = false;  // between connectServer and disconnectServer
    bool pending = false; // a good frame was applied since the last realDataFinished
};
