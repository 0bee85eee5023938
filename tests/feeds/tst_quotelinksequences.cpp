#include "testmain.h"

#include "backoff.h"
#include "clock.h"
#include "fakequoteserver.h"
#include "globals.h"
#include "linksequence.h"
#include "marketclock.h"
#include "marketinfo.h"
#include "silentport.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QTcpSocket>
#include <QThread>
#include <QTest>

#include <climits>
#include <cstdio>
#include <memory>

// Seeded random sequences of server, user, 网际风 switch and clock events
// through the real quote stream on its own thread and a real fake quote
// server, with the link's invariants (marketinfo.h) checked after every
// event once the link has settled. A failure names its seed and events.

namespace {

using Q = FakeQuoteServer;
using State = QAbstractSocket::SocketState;

enum Event {
    Frames,
    Stray,
    OverCap,
    Partial,
    ServerDrops,
    ServerRefuses,
    ServerReturns,
    Connect,
    Disconnect,
    WjfOn,
    WjfOff,
    WallClock,
    NextDay,
    Silence,
    StaysAway,
    SlowClose,
    DialHangs,
    EventCount
};
constexpr int weights[EventCount] = {6, 3, 2, 3, 3, 2, 3, 3, 1, 2, 2, 3, 2, 6, 2, 3, 2};

constexpr int firstRetryMs = 15;
constexpr int maxRetryMs = 120;
constexpr int stallMs = 300;   // on the pinned monotonic clock
constexpr int refreshMs = 50;  // likewise
constexpr qint64 m0 = 5000000; // the monotonic clock at the start
constexpr int dialWaitMs = 200; // a dial to 127.0.0.1 that listens is taken long before

// A port that neither takes nor refuses a dial, for every sequence.
quint16 silentPort()
{
    static SilentPort port;
    return port.port();
}
// Every good frame carries one record of this stock, its inc the frame's
// serial: the probe counts frames by it and the table shows the last.
constexpr quint16 tagId = 11;
constexpr int otherStocks[] = {1, 2, 3, 4, 8, 9};
constexpr quint32 unknownIds[] = {0, 5, 10, 9999, 60000, 60009, 65535};

const QDateTime start(QDate(2024, 3, 5), QTime(10, 0)); // a Tuesday

// The wall-clock moments a sequence pins: continuous trading (the most
// often), the call auction, the lunch break, the closing minute, the night,
// the next day, a weekend and a holiday, and just after each opening.
const QVector<QDateTime> &moments()
{
    static const QVector<QDateTime> all = [] {
        const QDate tue(2024, 3, 5);
        const QDate wed = tue.addDays(1);
        const auto on = [](const QDate &d, int h, int m, int s = 0, int ms = 0) {
            return QDateTime(d, QTime(h, m, s, ms));
        };
        return QVector<QDateTime>{
            on(tue, 13, 0, 0, stallMs / 2), on(tue, 13, 0, 0, stallMs), on(wed, 9, 30, 0, stallMs / 2),
            on(wed, 9, 30, 0, stallMs),     on(wed, 13, 30),            on(QDate(2024, 10, 1), 14, 0),
            on(tue, 9, 20),     on(tue, 9, 27),       on(tue, 9, 30),  on(tue, 10, 0),     on(tue, 11, 29, 59),
            on(tue, 11, 30, 30), on(tue, 12, 0),      on(tue, 13, 0),  on(tue, 14, 0),     on(tue, 14, 59, 59),
            on(tue, 15, 0, 30),  on(tue, 20, 0),      on(tue.addDays(1), 10, 0),           on(QDate(2024, 3, 9), 10, 0),
            on(QDate(2024, 3, 10), 14, 0),            on(QDate(2024, 10, 1), 10, 0),
            on(tue, 10, 30),    on(tue, 10, 45),      on(tue, 13, 30), on(tue, 14, 30)};
    }();
    return all;
}

QString stateName(State s)
{
    switch (s) {
    case QAbstractSocket::UnconnectedState: return QStringLiteral("unconnected");
    case QAbstractSocket::HostLookupState: return QStringLiteral("looking up");
    case QAbstractSocket::ConnectingState: return QStringLiteral("connecting");
    case QAbstractSocket::ConnectedState: return QStringLiteral("connected");
    case QAbstractSocket::ClosingState: return QStringLiteral("closing");
    default: return QStringLiteral("state %1").arg(int(s));
    }
}

// What the link did, as seen on its own thread from its signals and its
// socket's state changes. Touched only there.
struct Probe
{
    State state = QAbstractSocket::UnconnectedState;
    bool wasConnected = false;
    int dials = 0;
    int connects = 0;
    int unconnects = 0;       // drops and failed dials
    int dropsOfConnected = 0; // drops of a connected link
    QVector<int> reports;     // netinfo kinds in order
    int frames = 0;           // good frames applied
    int retriesSinceGood = 0; // retries armed since the last good frame or connectServer
    int longestRetry = 0;
    // What stalled() rests on, as the link's signals show it.
    qint64 quietSince = 0;
    QDate spokenDay;   // of the last good frame
    QDate askedDay;    // and session of the last quiet redial
    int askedSession = 0;
    int quietRedials = 0;
    int hungDials = 0;         // dials to the silent port given up
    int closesUnderHandler = 0; // the server closed while a frame's handler waited
    int refreshes = 0;
    qint64 lastRefreshMono = -1;
    bool frameSinceRefresh = false;
    QStringList violations;
};

// The link at one moment, read on its thread.
struct Snapshot
{
    State state = QAbstractSocket::UnconnectedState;
    quint16 localPort = 0;
    int kernelUnread = 0;
    bool retryArmed = false;
    int retryDelay = -1;
    bool wanted = false;
    bool stallWatch = false;
    bool stalled = false;
    bool refreshArmed = false;
    bool dialPending = false;
    int unread = 0;
    int tagSerial = 0;
    Probe probe;

    QString describe() const
    {
        return QStringLiteral("%1, retry %2, wanted %3, stall watch %4, stalled %5, refresh armed %6, %7 unread, "
                              "%8 frames, reports %9")
            .arg(stateName(state))
            .arg(retryDelay)
            .arg(wanted)
            .arg(stallWatch)
            .arg(stalled)
            .arg(refreshArmed)
            .arg(unread)
            .arg(probe.frames)
            .arg(probe.reports.size());
    }
};

class Sequence
{
public:
    Sequence(quint32 seed, int length) : seed(seed), length(length), rng(seed) {}
    ~Sequence();
    bool run(QString *failure);

    QStringList events;
    // What the run met, for the suite's account of its coverage.
    int stallDrops = 0;
    int quietRedials = 0;
    int handOvers = 0;
    int partialsLost = 0;
    int refusedDials = 0;
    int longestRetry = 0;
    int hungDials = 0;
    int closesUnderHandler = 0;

private:
    bool setUp();
    bool perform(Event e);
    Snapshot take();
    bool stable(const Snapshot &s) const;
    bool expectStalled(const Snapshot &s) const;
    bool check(const Snapshot &s, int expectDrops);
    bool fail(const QString &what);
    QByteArray goodFrame(int serial);
    QByteArray strayBytes();
    void sendInPieces(const QByteArray &bytes);
    void onState(State s);
    void violation(const QString &what) { probe.violations << what; }

    const quint32 seed;
    const int length;
    QRandomGenerator rng;
    QString failureText;

    std::unique_ptr<FakeQuoteServer> server;
    QThread *thread = nullptr;
    MarketInfo *link = nullptr;
    QTcpSocket *socket = nullptr;
    Probe probe; // the link's thread only

    // The model.
    quint16 port = 0;
    bool listening = true;
    bool wjf = false;
    bool want = false;
    int serial = 0;
    int framesSent = 0; // good frames the link must have applied
    int lastSerial = 0;
    QByteArray partialRest; // the rest of a frame cut short, on the connection of partialPort
    int partialHead = 0;
    int partialSerial = 0;
    quint16 partialPort = 0;
    int slowFrame = -1; // the count of good frames at the one whose handler waits; the link's thread reads it
    QDateTime now = start;
    QDate lastNextDay; // the last day an overnight event moved to
    qint64 mono = m0;
    Snapshot pre;
};

Sequence::~Sequence()
{
    if (thread) {
        thread->quit();
        thread->wait();
        delete thread;
    }
    wjfRealtimeEnabled = false;
    marketIsOpen = false;
}

bool Sequence::fail(const QString &what)
{
    failureText = LinkSequence::failure(seed, events, what);
    return false;
}

bool Sequence::setUp()
{
    Clock::pin(now);
    Clock::pinMonotonic(mono);
    marketIsOpen = marketHoursOpen(now);
    wjfRealtimeEnabled = false;
    marketServerHost = QStringLiteral("127.0.0.1");
    server = std::make_unique<FakeQuoteServer>();
    if (!server->listen())
        return fail(QStringLiteral("the fake server does not listen"));
    port = server->port();
    thread = new QThread;
    link = new MarketInfo;
    link->setPort(port);
    link->setConnectTimeout(rng.bounded(2) ? 0 : 500);
    link->setReconnectDelays(firstRetryMs, maxRetryMs);
    link->setStallTimeout(stallMs);
    link->setRefreshInterval(refreshMs);
    link->setDialWait(dialWaitMs);
    socket = link->findChild<QTcpSocket *>();
    if (!socket)
        return fail(QStringLiteral("no socket"));
    // After the link's own slots: what they left is what is seen.
    QObject::connect(socket, &QAbstractSocket::stateChanged, link, [this](State s) { onState(s); },
                     Qt::DirectConnection);
    QObject::connect(link, &MarketInfo::netinfo, link, [this](tools, const QString &text, int kind) {
        probe.reports << kind;
        const QString expected = kind == 2 ? QStringLiteral("行情服务器已连接") : QStringLiteral("行情服务器已断开");
        if ((kind != 2 && kind != 8) || text != expected)
            violation(QStringLiteral("report %1 %2").arg(kind).arg(text));
    }, Qt::DirectConnection);
    QObject::connect(link, &MarketInfo::priceDriver, link, [this](int id) {
        if (id != tagId)
            return;
        ++probe.frames;
        probe.retriesSinceGood = 0;
        probe.quietSince = Clock::monotonicMs();
        probe.frameSinceRefresh = true;
        probe.spokenDay = Clock::now().date();
        if (wjfRealtimeEnabled)
            violation(QStringLiteral("a frame applied with the 网际风 switch on"));
        // Counted, not read from the table: a batch is applied whole before
        // its signals go out, so the table already shows its last frame.
        if (probe.frames != slowFrame)
            return;
        // A receiver that waits in a local loop on the link's thread while
        // the server sends on and closes.
        if (LinkSequence::waitInLocalLoop(socket, &QAbstractSocket::stateChanged, [this] {
                return socket->state() == QAbstractSocket::UnconnectedState;
            }))
            ++probe.closesUnderHandler;
        else
            violation(QStringLiteral("the waiting handler never saw the server close"));
    }, Qt::DirectConnection);
    QObject::connect(link, &MarketInfo::realDataFinished, link, [this](int) {
        const qint64 m = Clock::monotonicMs();
        if (!probe.frameSinceRefresh)
            violation(QStringLiteral("realDataFinished without a good frame since the last"));
        if (probe.lastRefreshMono >= 0 && m - probe.lastRefreshMono < refreshMs)
            violation(QStringLiteral("realDataFinished %1 ms after the last").arg(m - probe.lastRefreshMono));
        ++probe.refreshes;
        probe.lastRefreshMono = m;
        probe.frameSinceRefresh = false;
    }, Qt::DirectConnection);
    link->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, link, &QObject::deleteLater);
    thread->start();
    return true;
}

void Sequence::onState(State s)
{
    if (probe.state == QAbstractSocket::UnconnectedState && s != QAbstractSocket::UnconnectedState) {
        ++probe.dials;
        if (!link->wanted())
            violation(QStringLiteral("dialled while not wanted"));
        if (wjfRealtimeEnabled)
            violation(QStringLiteral("dialled with the 网际风 switch on"));
        if (link->unreadBytes() != 0)
            violation(QStringLiteral("dialled with %1 bytes in the frame reader").arg(link->unreadBytes()));
    }
    if (s == QAbstractSocket::UnconnectedState && probe.state == QAbstractSocket::ConnectingState
        && link->port() == silentPort())
        ++probe.hungDials;
    if (s == QAbstractSocket::ConnectedState) {
        ++probe.connects;
        probe.wasConnected = true;
        probe.quietSince = Clock::monotonicMs();
        probe.frameSinceRefresh = false; // a new link owes no refresh
    } else if (s == QAbstractSocket::UnconnectedState
               && probe.state == QAbstractSocket::ConnectedState && probe.reports.last() == 2) {
        // Dropped without a report: the quiet redial, which dials at once.
        const QDateTime t = Clock::now();
        ++probe.quietRedials;
        ++probe.dropsOfConnected;
        probe.wasConnected = false;
        if (probe.spokenDay == t.date())
            violation(QStringLiteral("a quiet redial on a day the stream spoke"));
        if (!link->wanted() || link->retryArmed())
            violation(QStringLiteral("a quiet redial of a link not wanted, or with a retry armed"));
        probe.askedDay = t.date();
        probe.askedSession = continuousSession(t);
    } else if (s == QAbstractSocket::UnconnectedState) {
        if (probe.state == QAbstractSocket::UnconnectedState)
            violation(QStringLiteral("unconnected twice in a row"));
        ++probe.unconnects;
        if (probe.wasConnected)
            ++probe.dropsOfConnected;
        probe.wasConnected = false;
        if (link->retryArmed()) {
            const int expected = Backoff::delay(probe.retriesSinceGood, firstRetryMs, maxRetryMs);
            if (link->armedRetryDelay() != expected)
                violation(QStringLiteral("retry %1 after a drop waits %2 ms, not %3")
                              .arg(probe.retriesSinceGood)
                              .arg(link->armedRetryDelay())
                              .arg(expected));
            ++probe.retriesSinceGood;
            probe.longestRetry = qMax(probe.longestRetry, link->armedRetryDelay());
        }
        if (!link->wanted() && wjfRealtimeEnabled)
            probe.frameSinceRefresh = false; // handed over: nothing is refreshed
    }
    probe.state = s;
}

Snapshot Sequence::take()
{
    Snapshot s;
    QMetaObject::invokeMethod(link, [&] {
        s.state = socket->state();
        s.localPort = socket->localPort();
        s.kernelUnread = LinkSequence::kernelUnread(socket->socketDescriptor());
        s.retryArmed = link->retryArmed();
        s.retryDelay = link->armedRetryDelay();
        s.wanted = link->wanted();
        s.stallWatch = link->stallWatchRunning();
        s.stalled = link->stalled();
        s.refreshArmed = link->armedRefreshDelay() >= 0;
        s.dialPending = link->dialPending();
        s.unread = link->unreadBytes();
        {
            QReadLocker lock(&stockTableLock);
            const Stock *tag = stockOfId(tagId);
            s.tagSerial = tag ? qRound(tag->inc * 100.0f) : INT_MIN;
        }
        s.probe = probe;
    }, Qt::BlockingQueuedConnection);
    return s;
}

// Nothing is under way that settles by itself: no dial, no retry that would
// connect, no refresh due, and every byte the server sent read.
bool Sequence::stable(const Snapshot &s) const
{
    if (s.state == QAbstractSocket::ConnectedState) {
        if (server->clientPort() != s.localPort || !server->clientHasAll() || s.kernelUnread > 0)
            return false;
    } else if (s.state != QAbstractSocket::UnconnectedState) {
        return false;
    } else if (s.retryArmed && (listening || wjf)) {
        return false;
    }
    // An armed refresh fires soon unless it waits for the interval (the
    // monotonic clock stands) with a frame to refresh and the switch off.
    if (s.refreshArmed
        && (wjf || !s.probe.frameSinceRefresh || s.probe.lastRefreshMono < 0
            || mono - s.probe.lastRefreshMono >= refreshMs))
        return false;
    return true;
}

// The rule of a stall (marketinfo.h), from what the link's signals showed:
// silence in continuous trading from the latest of the last frame, the
// connection and the opening, once a session on a day without a frame.
bool Sequence::expectStalled(const Snapshot &s) const
{
    if (s.state != QAbstractSocket::ConnectedState)
        return false;
    const int session = continuousSession(now);
    if (session == 0)
        return false;
    if (s.probe.spokenDay != now.date() && s.probe.askedDay == now.date() && s.probe.askedSession == session)
        return false;
    return qMin(mono - s.probe.quietSince, continuousSessionOpening(now).msecsTo(now)) >= stallMs;
}

QByteArray Sequence::goodFrame(int serialNo)
{
    QByteArray payload;
    const int others = rng.bounded(10) == 0 ? rng.bounded(1000, 6000) : rng.bounded(0, 12);
    const int tagAt = rng.bounded(others + 1);
    for (int i = 0; i <= others; ++i) {
        if (i == tagAt) {
            payload += Q::stockRecord(tagId, qint16(serialNo));
            continue;
        }
        switch (rng.bounded(3)) {
        case 0:
            payload += Q::stockRecord(quint16(otherStocks[rng.bounded(6)]), qint16(rng.bounded(-1000, 1000)),
                                      qint16(rng.bounded(-1000, 1000)), rng.bounded(16), rng.generate() & 0xf0000000u,
                                      rng.generate());
            break;
        case 1:
            payload += Q::indexRecord(quint16(60001 + rng.bounded(8)), qint16(rng.bounded(-500, 500)),
                                      qint32(rng.bounded(1000000)), float(rng.bounded(2000, 4000)));
            break;
        default:
            payload += Q::record(unknownIds[rng.bounded(7)] | (rng.generate() & 0xffff0000u), rng.generate(),
                                 rng.generate());
        }
    }
    payload += QByteArray(rng.bounded(12), '\x5a'); // spare bytes: ignored
    return Q::frame(payload);
}

// Bytes no frame can be made of, which never hold the reader up: garbage,
// the start of a marker, headers of length 0 or over the cap, whole frames
// whose checksum field does not match. None of them holds a marker other
// than its own.
QByteArray Sequence::strayBytes()
{
    const QByteArray marker = QByteArray::fromHex("66bb55aa");
    const auto lowField = [this] { return quint32(rng.bounded(0x60) | (rng.bounded(0x60) << 8)); };
    QByteArray out;
    for (int pieces = 1 + rng.bounded(3); pieces > 0; --pieces) {
        switch (rng.bounded(5)) {
        case 0:
            out += Q::garbage(1 + rng.bounded(40));
            break;
        case 1:
            out += marker.left(1 + rng.bounded(3));
            break;
        case 2:
            out += Q::header(0, lowField());
            break;
        case 3:
            out += Q::header(rng.bounded(4) ? MarketInfo::maxPayloadLength + 1 + quint32(rng.bounded(5000)) : 0xffffffffu,
                             lowField());
            break;
        default: {
            const QByteArray payload = Q::stockRecord(tagId, -1) + Q::garbage(rng.bounded(30));
            const quint32 crc = qChecksum(payload.constData(), uint(payload.size()));
            out += Q::frame(payload, rng.bounded(2) ? (crc ^ (1u << rng.bounded(16))) : (crc | 0x10000u));
        }
        }
    }
    return out;
}

void Sequence::sendInPieces(const QByteArray &bytes)
{
    LinkSequence::sendInPieces(*server, rng, bytes);
}

bool Sequence::perform(Event e)
{
    const bool wasUp = pre.state == QAbstractSocket::ConnectedState;
    const bool wantBefore = want;
    bool askedDown = false; // disconnectServer, by the user or the main window
    int expectDrops = 0;
    bool refreshDue = false;
    int expectQuiet = 0;
    QString name;
    const auto onLink = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(link, std::move(f), Qt::QueuedConnection);
    };
    const auto connectServer = [this, onLink] {
        onLink([this] {
            if (!wjfRealtimeEnabled)
                probe.retriesSinceGood = 0; // asked anew: no wait is owed
            link->connectServer();
        });
        want = !wjf;
        if (!listening && !wjf)
            ++refusedDials;
    };

    switch (e) {
    case Frames:
    case Stray:
    case OverCap:
    case Partial: {
        static const char *const names[] = {"frames", "stray bytes and a frame", "over the cap and a frame",
                                            "a frame cut short"};
        name = QString::fromLatin1(names[e - Frames]);
        if (!wasUp) {
            name += QStringLiteral(" (link down: nothing sent)");
            break;
        }
        QByteArray bytes;
        int complete = 0;
        int last = lastSerial;
        if (!partialRest.isEmpty() && partialPort == pre.localPort) {
            bytes += partialRest;
            ++complete;
            last = partialSerial;
            name += QStringLiteral(", the rest of #%1 first").arg(partialSerial);
        }
        partialRest.clear();
        if (e == Frames) {
            for (int n = 1 + rng.bounded(3); n > 0; --n) {
                bytes += goodFrame(++serial);
                ++complete;
            }
            last = serial;
        } else if (e == Stray || e == OverCap) {
            if (e == Stray) {
                bytes += strayBytes();
            } else {
                for (int n = 1 + rng.bounded(2); n > 0; --n)
                    bytes += Q::header(MarketInfo::maxPayloadLength + 1 + quint32(rng.bounded(100000)), 0x1234);
            }
            bytes += goodFrame(++serial);
            ++complete;
            last = serial;
        } else {
            const QByteArray f = goodFrame(++serial);
            const int cut = 1 + rng.bounded(f.size() - 1);
            bytes += f.left(cut);
            partialRest = f.mid(cut);
            partialHead = cut;
            partialSerial = serial;
            partialPort = pre.localPort;
            name += QStringLiteral(" (#%1 at %2 of %3)").arg(serial).arg(cut).arg(f.size());
        }
        name += QStringLiteral(", %1 bytes").arg(bytes.size());
        sendInPieces(bytes);
        if (wjf) {
            // The link reads nothing more: it hands over.
            partialRest.clear();
            expectDrops = 1;
        } else {
            framesSent += complete;
            lastSerial = last;
            refreshDue = complete > 0 && (pre.probe.lastRefreshMono < 0 || mono - pre.probe.lastRefreshMono >= refreshMs);
        }
        break;
    }
    case ServerDrops:
        name = QStringLiteral("the server drops the client");
        server->dropClient();
        expectDrops = wasUp ? 1 : 0;
        break;
    case ServerRefuses:
        name = QStringLiteral("the server stops listening");
        server->close();
        listening = false;
        break;
    case ServerReturns:
        name = QStringLiteral("the server listens again");
        if (!listening) {
            const quint16 was = port;
            if (!LinkSequence::listenAgain(*server, &port))
                return fail(QStringLiteral("the fake server cannot listen again"));
            if (port != was) {
                QMetaObject::invokeMethod(link, [this] { link->setPort(port); }, Qt::BlockingQueuedConnection);
                name += QStringLiteral(" on another port");
            }
            listening = true;
        }
        break;
    case Connect:
        name = QStringLiteral("connectServer");
        connectServer();
        expectDrops = wasUp ? 1 : 0;
        break;
    case Disconnect:
        name = QStringLiteral("disconnectServer");
        onLink([this] { link->disconnectServer(); probe.frameSinceRefresh = false; });
        want = false;
        askedDown = true;
        expectDrops = wasUp ? 1 : 0;
        break;
    case WjfOn: {
        // The main window sets the switch and asks the link to stop; the
        // link must also stop by itself when it meets the switch alone.
        const bool withDisconnect = rng.bounded(2);
        name = withDisconnect ? QStringLiteral("网际风 on, disconnectServer") : QStringLiteral("网际风 on, the switch alone");
        wjf = true;
        onLink([this, withDisconnect] {
            wjfRealtimeEnabled = true;
            if (withDisconnect) {
                link->disconnectServer();
                probe.frameSinceRefresh = false;
            }
        });
        if (withDisconnect) {
            want = false;
            askedDown = true;
            expectDrops = wasUp ? 1 : 0;
        } else {
            expectDrops = wasUp && pre.refreshArmed ? 1 : 0;
        }
        break;
    }
    case WjfOff: {
        const bool withConnect = rng.bounded(2);
        name = withConnect ? QStringLiteral("网际风 off, connectServer") : QStringLiteral("网际风 off, the switch alone");
        wjf = false;
        onLink([this] { wjfRealtimeEnabled = false; });
        if (withConnect) {
            connectServer();
            expectDrops = wasUp ? 1 : 0;
        }
        break;
    }
    case WallClock:
    case NextDay:
    case Silence:
        if (e == NextDay) {
            // Overnight to a weekday the stream has not spoken on yet, at a
            // moment of continuous trading.
            static const QTime times[] = {QTime(9, 30, 0, stallMs / 2), QTime(9, 30, 0, stallMs), QTime(10, 0),
                                          QTime(13, 0, 0, stallMs), QTime(14, 0)};
            QDate day = qMax(now.date(), lastNextDay).addDays(1);
            while (day.dayOfWeek() > 5)
                day = day.addDays(1);
            lastNextDay = day;
            now = QDateTime(day, times[rng.bounded(5)]);
            name = QStringLiteral("overnight to %1").arg(now.toString(QStringLiteral("ddd yyyy-MM-dd hh:mm:ss.zzz")));
            Clock::pin(now);
            marketIsOpen = marketHoursOpen(now);
        } else if (e == WallClock) {
            now = moments().at(rng.bounded(moments().size()));
            name = QStringLiteral("the clock at %1").arg(now.toString(QStringLiteral("ddd yyyy-MM-dd hh:mm:ss")));
            Clock::pin(now);
            marketIsOpen = marketHoursOpen(now);
        } else {
            // Short of the stall time-out, just short, just at it, or past.
            const int pick = rng.bounded(5);
            const qint64 step = pick == 0   ? rng.bounded(stallMs / 2)
                                : pick == 1 ? stallMs - 1
                                : pick == 2 ? stallMs
                                            : stallMs + rng.bounded(5000);
            mono += step;
            name = QStringLiteral("silence %1 ms").arg(step);
            Clock::pinMonotonic(mono);
        }
        expectDrops = expectStalled(pre) ? 1 : 0;
        // Nothing today: asked quietly, unless 网际风 took over.
        expectQuiet = expectDrops && pre.probe.spokenDay != now.date() && !wjf ? 1 : 0;
        if (expectQuiet)
            ++quietRedials;
        else if (expectDrops)
            ++stallDrops;
        refreshDue = !wjf && expectDrops == 0 && wasUp && pre.probe.frameSinceRefresh
                     && mono - pre.probe.lastRefreshMono >= refreshMs;
        break;
    case SlowClose: {
        name = QStringLiteral("a frame whose handler waits while the server sends on and closes");
        if (!wasUp || wjf) {
            name += QStringLiteral(" (link down or handed over: nothing sent)");
            break;
        }
        QByteArray first;
        int complete = 0;
        if (!partialRest.isEmpty() && partialPort == pre.localPort) {
            first += partialRest;
            ++complete;
            name += QStringLiteral(", the rest of #%1 first").arg(partialSerial);
        }
        partialRest.clear();
        first += goodFrame(++serial);
        ++complete;
        const int waiting = serial;
        const int slowAt = framesSent + complete;
        QByteArray more;
        for (int n = rng.bounded(3); n > 0; --n) {
            more += rng.bounded(3) == 0 ? strayBytes() + goodFrame(++serial) : goodFrame(++serial);
            ++complete;
        }
        if (rng.bounded(3) == 0) {
            const QByteArray f = goodFrame(serial + 1); // never completed: no serial of its own
            more += f.left(1 + rng.bounded(f.size() - 1));
            ++partialsLost;
            name += QStringLiteral(", a frame cut short");
        }
        const bool oneSegment = rng.bounded(2);
        name += QStringLiteral(", #%1 waits, %2 bytes behind it%3")
                    .arg(waiting)
                    .arg(more.size())
                    .arg(oneSegment ? QStringLiteral(", the last piece and the close in one segment") : QString());
        const QList<QByteArray> later = LinkSequence::pieces(rng, more);
        QMetaObject::invokeMethod(link, [this, slowAt] { slowFrame = slowAt; }, Qt::BlockingQueuedConnection);
        sendInPieces(first);
        // Once the handler waits: the link's thread tells this one.
        const auto closeWhenWaiting = [this, later, oneSegment] {
            LinkSequence::sendAndClose(*server, later, oneSegment);
        };
        Snapshot w;
        if (!LinkSequence::waitFor([&] {
                w = take();
                return w.probe.frames >= slowAt;
            }))
            return fail(QStringLiteral("%1: frame %2 never came: %3").arg(name).arg(slowAt).arg(w.describe()));
        closeWhenWaiting();
        framesSent += complete;
        lastSerial = serial;
        refreshDue = pre.probe.lastRefreshMono < 0 || mono - pre.probe.lastRefreshMono >= refreshMs;
        expectDrops = 1;
        break;
    }
    case DialHangs: {
        // The server machine goes down: dials are neither taken nor refused.
        name = QStringLiteral("the server's machine drops every dial");
        if (!want || wjf) {
            name += QStringLiteral(" (not wanted: nothing dials)");
            break;
        }
        QMetaObject::invokeMethod(link, [this] { link->setPort(silentPort()); }, Qt::BlockingQueuedConnection);
        if (wasUp)
            server->dropClient();
        const int before = pre.probe.hungDials;
        Snapshot h;
        if (!LinkSequence::waitFor([&] {
                h = take();
                return h.probe.hungDials > before;
            }))
            return fail(QStringLiteral("no dial given up: %1").arg(h.describe()));
        QMetaObject::invokeMethod(link, [this] { link->setPort(port); }, Qt::BlockingQueuedConnection);
        hungDials += h.probe.hungDials - before;
        expectDrops = wasUp ? 1 : 0;
        break;
    }
    case StaysAway: {
        // The server stays away for a few tries: the waits grow.
        const int tries = 1 + rng.bounded(4);
        name = QStringLiteral("the server stays away for %1 tries").arg(tries);
        if (want && !listening && !wjf && !wasUp) {
            const int target = pre.probe.retriesSinceGood + tries;
            Snapshot s;
            if (!LinkSequence::waitFor([&] {
                    s = take();
                    return s.probe.retriesSinceGood >= target;
                }))
                return fail(QStringLiteral("no %1 tries: %2").arg(tries).arg(s.describe()));
        } else {
            name += QStringLiteral(" (not down and wanted: nothing)");
        }
        break;
    }
    case EventCount:
        break;
    }
    events << name;

    const int dropsBefore = pre.probe.dropsOfConnected;
    const int refreshesBefore = pre.probe.refreshes;
    Snapshot s;
    const bool settled = LinkSequence::waitFor([&] {
        s = take();
        return stable(s) && s.probe.dropsOfConnected >= dropsBefore + expectDrops
               && (wjf || s.probe.frames >= framesSent) && (!refreshDue || s.probe.refreshes > refreshesBefore);
    });
    if (!settled)
        return fail(QStringLiteral("did not settle: %1; expected %2 drops, %3 frames%4")
                        .arg(s.describe())
                        .arg(expectDrops)
                        .arg(framesSent)
                        .arg(refreshDue ? QStringLiteral(", a refresh") : QString()));
    // With the switch on the link stays wanted only while it stays connected
    // and meets nothing: it hands over wherever it meets the switch.
    want = want && (!wjf || s.state == QAbstractSocket::ConnectedState);
    if (wantBefore && !want && !askedDown)
        ++handOvers;
    if (!check(s, expectDrops))
        return false;
    if (s.probe.quietRedials - pre.probe.quietRedials != expectQuiet)
        return fail(QStringLiteral("%1 quiet redials, expected %2")
                        .arg(s.probe.quietRedials - pre.probe.quietRedials)
                        .arg(expectQuiet)
                    + QStringLiteral(" (%1)").arg(s.describe()));
    if (!partialRest.isEmpty() && (s.state != QAbstractSocket::ConnectedState || s.localPort != partialPort)) {
        partialRest.clear();
        ++partialsLost;
    }
    longestRetry = qMax(longestRetry, s.probe.longestRetry);
    closesUnderHandler = s.probe.closesUnderHandler;
    pre = s;
    return true;
}

bool Sequence::check(const Snapshot &s, int expectDrops)
{
    const bool up = s.state == QAbstractSocket::ConnectedState;
    const QString at = QStringLiteral(" (%1)").arg(s.describe());
    if (!s.probe.violations.isEmpty())
        return fail(s.probe.violations.join(QStringLiteral("; ")) + at);
    if (s.retryArmed != (s.wanted && s.state == QAbstractSocket::UnconnectedState))
        return fail(QStringLiteral("a retry is armed exactly while wanted and unconnected") + at);
    if (s.stallWatch != up)
        return fail(QStringLiteral("the stall watch runs exactly while connected") + at);
    if (s.dialPending)
        return fail(QStringLiteral("the dial wait runs with no dial under way") + at);
    if (!s.wanted && (s.state != QAbstractSocket::UnconnectedState || s.unread != 0 || s.refreshArmed))
        return fail(QStringLiteral("not wanted: unconnected, the reader empty, no refresh due") + at);
    if (s.wanted != want)
        return fail(QStringLiteral("wanted is %1, should be %2").arg(s.wanted).arg(want) + at);
    if (s.stalled != expectStalled(s))
        return fail(QStringLiteral("stalled() is %1 at %2, %3 ms quiet, spoken on %4, asked in session %5 of %6")
                        .arg(s.stalled)
                        .arg(now.toString(Qt::ISODateWithMs))
                        .arg(mono - s.probe.quietSince)
                        .arg(s.probe.spokenDay.toString(Qt::ISODate))
                        .arg(s.probe.askedSession)
                        .arg(s.probe.askedDay.toString(Qt::ISODate))
                    + at);
    const QString reports = LinkSequence::reportsDisagree(s.probe.reports, s.probe.connects, s.probe.unconnects, up);
    if (!reports.isEmpty())
        return fail(reports + at);
    const int drops = s.probe.dropsOfConnected - pre.probe.dropsOfConnected;
    if (drops != expectDrops)
        return fail(QStringLiteral("%1 drops of the connected link, expected %2").arg(drops).arg(expectDrops) + at);
    if (s.probe.frames != framesSent)
        return fail(QStringLiteral("%1 good frames applied, %2 sent").arg(s.probe.frames).arg(framesSent) + at);
    if (framesSent > 0 && s.tagSerial != lastSerial)
        return fail(QStringLiteral("the table shows frame #%1, the last sent is #%2").arg(s.tagSerial).arg(lastSerial) + at);
    const bool partialHere = up && !partialRest.isEmpty() && s.localPort == partialPort;
    if (up && s.unread != (partialHere ? partialHead : 0))
        return fail(QStringLiteral("the reader holds %1 bytes, expected %2").arg(s.unread).arg(partialHere ? partialHead : 0) + at);
    return true;
}

bool Sequence::run(QString *failure)
{
    const auto done = [&](bool ok) {
        if (!ok)
            *failure = failureText;
        return ok;
    };
    if (!setUp())
        return done(false);
    pre = take();
    for (int i = 0; i < length; ++i) {
        Event e = Connect; // the login asks for the stream first
        if (i > 0) {
            e = Event(LinkSequence::pick(rng, weights, EventCount));
        }
        if (!perform(e))
            return done(false);
    }
    return done(true);
}

} // namespace

class QuoteLinkSequenceTest : public QObject
{
    Q_OBJECT

    static constexpr int length = 200;

private slots:
    void initTestCase()
    {
        const QString path = StockDbFixture::create(appDirPath);
        QVERIFY(!path.isEmpty());
        StockSqlMng().openDatabase();
        StockSqlMng().loadStocks();
        QVERIFY(stockOfId(tagId));
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    void cleanup()
    {
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
        wjfRealtimeEnabled = false;
        marketIsOpen = false;
    }

    // The suite's seeds (KELVANE_LINK_SEEDS=n runs seeds 1..n instead).
    void randomSequences()
    {
        QElapsedTimer took;
        took.start();
        int stalls = 0, quiet = 0, handOvers = 0, lost = 0, refused = 0, longest = 0, count = 0, hung = 0, closes = 0;
        for (quint32 seed : LinkSequence::seeds(3)) {
            Sequence sequence(seed, length);
            QString failure;
            QVERIFY2(sequence.run(&failure), qPrintable(failure));
            count += sequence.events.size();
            stalls += sequence.stallDrops;
            quiet += sequence.quietRedials;
            handOvers += sequence.handOvers;
            lost += sequence.partialsLost;
            refused += sequence.refusedDials;
            longest = qMax(longest, sequence.longestRetry);
            hung += sequence.hungDials;
            closes += sequence.closesUnderHandler;
        }
        qInfo().noquote() << count << "events in" << took.elapsed() << "ms;" << stalls << "stall drops," << quiet
                          << "quiet redials," << handOvers
                          << "hand-overs to 网际风," << lost << "frames cut short and lost with their link," << refused
                          << "dials refused," << hung << "dials unanswered and given up," << closes
                          << "closes under a waiting handler; the longest retry" << longest << "ms";
        // The sequences still meet what they are for.
        QVERIFY(stalls > 0 && quiet > 0 && handOvers > 0 && lost > 0 && refused > 0 && longest == maxRetryMs);
        QVERIFY(hung > 0 && closes > 0);
    }

    // Replays one seed: KELVANE_LINK_SEED=<seed>.
    void oneSeed()
    {
        const quint32 seed = LinkSequence::replaySeed();
        if (!seed)
            QSKIP("KELVANE_LINK_SEED names the seed to replay");
        Sequence sequence(seed, length);
        QString failure;
        const bool ok = sequence.run(&failure);
        // Whole, one event a line: Qt Test cuts a long message short.
        std::fprintf(stderr, "%s\n", qPrintable(QString(failure).replace(QStringLiteral("; "), QStringLiteral("\n"))));
        QVERIFY2(ok, qPrintable(failure));
        qInfo().noquote() << "seed" << seed << "events:" << sequence.events.join(QStringLiteral("; "));
    }
};
KELVANE_TEST(QuoteLinkSequenceTest)

#include "tst_quotelinksequences.moc"
