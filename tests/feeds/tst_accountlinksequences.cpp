#include "testmain.h"

#include "fakeaccountserver.h"
#include "linksequence.h"
#include "netcomm.h"
#include "silentport.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

// Seeded random sequences of server and user events through the real
// account link and a real fake account server, with the link's invariants
// (netcomm.h) checked after every event once every byte sent was read. A
// failure names its seed and events.

namespace {

using S = FakeAccountServer;
using State = QAbstractSocket::SocketState;

enum Event {
    Packets,
    Partial,
    Stray,
    OverBound,
    ServerDrops,
    ServerRefuses,
    ServerReturns,
    Connect,
    Disconnect,
    TimeOut,
    Heartbeat,
    SlowClose,
    DialHangs,
    EventCount
};
constexpr int weights[EventCount] = {8, 4, 2, 1, 2, 1, 2, 4, 1, 3, 2, 2, 1};

constexpr int longTimeoutMs = 600000; // never reached in a run
constexpr int shortTimeoutMs = 30;
constexpr quint16 kinds[] = {52, 54, 61, 62, 63, 66, 67, 99, 1000};
// The time of the login reply whose handler waits in a local loop (as the
// main window's asks the web API); no other packet carries it.
constexpr quint32 slowTime = 0x5107e000;
constexpr int connectTimeoutMs = 30000; // a dial to 127.0.0.1 is taken or refused at once
constexpr int hangingDialTimeoutMs = 50;

// A port that neither takes nor refuses a dial, for every sequence.
quint16 silentPort()
{
    static SilentPort port;
    return port.port();
}

struct Delivered
{
    quint16 kind = 0;
    quint16 flag = 0;
    quint32 time = 0;
    QByteArray body;

    bool operator==(const Delivered &o) const
    {
        return kind == o.kind && flag == o.flag && time == o.time && body == o.body;
    }
    QString describe() const
    {
        return QStringLiteral("kind %1 flag %2 time %3, %4 body bytes").arg(kind).arg(flag).arg(time).arg(body.size());
    }
};

// What the link must make of the bytes the server sent on one connection:
// the packets a reader in step with the first byte reads from them,
// whatever the bytes are.
class StreamModel
{
public:
    enum Begun { Nothing, HeaderPart, BodyPart, Skipping };

    // heldBody: netBody as the handlers leave it (they clear it, except
    // after a 52, whose body stays).
    explicit StreamModel(QByteArray *heldBody) : held(heldBody) {}

    void feed(const QByteArray &more)
    {
        bytes += more;
        while (!broken && !kicked) {
            const qint64 avail = bytes.size() - pos;
            if (skip > 0) {
                const int n = int(qMin<qint64>(avail, skip));
                if (n == 0)
                    break;
                pos += n;
                skip -= quint32(n);
                continue;
            }
            if (avail < NetPacketHeader::size)
                break;
            const NetPacketHeader h = NetPacketHeader::fromBytes(bytes.constData() + pos);
            if (h.length > netcomm::maxBodyLength) {
                broken = true;
                break;
            }
            if (h.kind == netKindUploadAck) {
                pos += NetPacketHeader::size;
                skip = h.length;
                ++acks;
                continue;
            }
            if (h.kind == netKindCommand && h.length == 0) {
                pos += NetPacketHeader::size;
                delivered.append({h.kind, h.flag, h.time, *held});
                continue;
            }
            if (avail - NetPacketHeader::size < qint64(h.length))
                break;
            const QByteArray body = bytes.mid(pos + NetPacketHeader::size, int(h.length));
            pos += NetPacketHeader::size + int(h.length);
            delivered.append({h.kind, h.flag, h.time, body});
            *held = h.kind == netKindCommand ? body : QByteArray();
            kicked = stops(h);
        }
        // Only an unfinished packet is kept.
        bytes.remove(0, pos);
        pos = 0;
    }

    Begun begun() const
    {
        if (broken || kicked)
            return Nothing;
        if (skip > 0)
            return Skipping;
        const int avail = bytes.size() - pos;
        return avail == 0 ? Nothing : avail < NetPacketHeader::size ? HeaderPart : BodyPart;
    }
    QByteArray bodySoFar() const { return begun() == BodyPart ? bytes.mid(pos + NetPacketHeader::size) : QByteArray(); }

    // A login elsewhere: the handler drops the link, and nothing behind it
    // is delivered.
    static bool isKick(const NetPacketHeader &h) { return h.kind == netKindLogin && h.flag == 1; }
    // A login reply whose handler waits in a local loop.
    static bool isSlow(const NetPacketHeader &h) { return h.kind == netKindLogin && h.flag == 0 && h.time == slowTime; }
    // Whether nothing behind this packet is delivered.
    bool stops(const NetPacketHeader &h) const { return isKick(h) || (isSlow(h) && slowDrops); }

    // The slow handler drops the link itself once it is done waiting.
    bool slowDrops = false;
    bool broken = false;
    bool kicked = false;
    QVector<Delivered> delivered;
    int acks = 0;

private:
    QByteArray *held;
    QByteArray bytes;
    int pos = 0;
    quint32 skip = 0;
};

// What the link did, from its signals and its socket's state changes.
struct Probe
{
    State state = QAbstractSocket::UnconnectedState;
    bool wasConnected = false;
    int connects = 0;
    int unconnects = 0;
    int dropsOfConnected = 0;
    QVector<int> reports; // netinfo kinds 2 and 8 in order
    int acks = 0;         // 上传成功！ reports
    QVector<Delivered> delivered;
    QStringList violations;
};

class Sequence
{
public:
    Sequence(quint32 seed, int length) : seed(seed), length(length), rng(seed) {}
    bool run(QString *failure);

    QStringList events;
    // What the run met, for the suite's account of its coverage.
    int timeOutDrops = 0;
    int boundDrops = 0;
    int outOfStep = 0; // stray bytes read as packets
    int refusedDials = 0;
    int heartbeatsMidBody = 0;
    int kicks = 0;
    int closesUnderHandler = 0; // the server closed while the slow handler waited
    int hungDials = 0;

private:
    bool setUp();
    bool perform(Event e);
    bool settle(int expectDrops, int expectReceived);
    bool check(int expectDrops);
    QVector<Delivered> expected() const;
    QByteArray packet();
    void sendInPieces(const QByteArray &bytes);
    void feed(const QByteArray &bytes);
    void closeStream();
    bool fail(const QString &what);
    QString describe() const;

    const quint32 seed;
    const int length;
    QRandomGenerator rng;
    QString failureText;

    std::unique_ptr<FakeAccountServer> server;
    std::unique_ptr<netcomm> link;
    QTcpSocket *socket = nullptr;
    Probe probe;

    // The model.
    quint16 port = 0;
    bool listening = true;
    QByteArray held;                    // netBody as the handlers left it
    QVector<Delivered> earlier;         // delivered on connections that are gone
    int earlierAcks = 0;
    bool slowDrops = false;             // the slow handler of this event drops the link
    std::unique_ptr<StreamModel> stream; // the bytes of this connection
    QByteArray partialRest;             // the rest of a packet cut short
    quint16 partialPort = 0;
    int dropsBefore = 0;
};

bool Sequence::fail(const QString &what)
{
    failureText = LinkSequence::failure(seed, events, what);
    return false;
}

QString Sequence::describe() const
{
    static const char *const begun[] = {"nothing begun", "a header begun", "a body begun", "a 54 body skipped"};
    return QStringLiteral(" (%1, time-out %2, %3 delivered, %4 expected, model: %5, netBody %6 bytes)")
        .arg(link->isConnected() ? QStringLiteral("connected") : QStringLiteral("unconnected"))
        .arg(link->partialPacketPending() ? QStringLiteral("runs") : QStringLiteral("stopped"))
        .arg(probe.delivered.size())
        .arg(expected().size())
        .arg(QLatin1String(stream ? begun[stream->begun()] : "no connection"))
        .arg(netBody.size());
}

bool Sequence::setUp()
{
    netPacketHeader = NetPacketHeader();
    netBody.clear();
    server = std::make_unique<FakeAccountServer>();
    if (!server->listen())
        return fail(QStringLiteral("the fake server does not listen"));
    port = server->port();
    link = std::make_unique<netcomm>();
    link->setPort(port);
    link->setConnectTimeout(connectTimeoutMs);
    link->setPartialPacketTimeout(longTimeoutMs);
    socket = link->findChild<QTcpSocket *>();
    if (!socket)
        return fail(QStringLiteral("no socket"));
    QObject::connect(socket, &QAbstractSocket::stateChanged, link.get(), [this](State s) {
        if (s == QAbstractSocket::ConnectedState) {
            ++probe.connects;
            probe.wasConnected = true;
        } else if (s == QAbstractSocket::UnconnectedState) {
            if (probe.state == QAbstractSocket::UnconnectedState)
                probe.violations << QStringLiteral("unconnected twice in a row");
            ++probe.unconnects;
            if (probe.wasConnected)
                ++probe.dropsOfConnected;
            probe.wasConnected = false;
        }
        probe.state = s;
    });
    QObject::connect(link.get(), &netcomm::netinfo, link.get(), [this](tools, const QString &text, int kind) {
        static const QMap<int, QString> texts = {{2, QStringLiteral("已连接")},
                                                 {3, QStringLiteral("上传成功！")},
                                                 {8, QStringLiteral("已断开")}};
        if (texts.value(kind) != text)
            probe.violations << QStringLiteral("report %1 %2").arg(kind).arg(text);
        if (kind == 3)
            ++probe.acks;
        else
            probe.reports << kind;
    });
    // As the main window: read the header and the body, then clear the
    // body (except after a 52, whose body it never looks at).
    QObject::connect(link.get(), &netcomm::netready, link.get(), [this] {
        probe.delivered.append({netPacketHeader.kind, netPacketHeader.flag, netPacketHeader.time, netBody});
        if (netPacketHeader.kind != netKindCommand)
            netBody.clear();
        if (StreamModel::isKick(netPacketHeader))
            link->disconnectServer();
        if (!StreamModel::isSlow(netPacketHeader))
            return;
        // As the login reply asks the web API: a local loop, while the
        // server sends on and closes.
        const bool seen = LinkSequence::waitInLocalLoop(socket, &QAbstractSocket::stateChanged, [this] {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
        if (!seen)
            probe.violations << QStringLiteral("the slow handler never saw the server close");
        else
            ++closesUnderHandler;
        if (slowDrops)
            link->disconnectServer();
    });
    return true;
}

QVector<Delivered> Sequence::expected() const
{
    return stream ? earlier + stream->delivered : earlier;
}

// The connection is gone: what it delivered stays, and a body half
// collected is cleared from netBody.
void Sequence::closeStream()
{
    if (!stream)
        return;
    earlier += stream->delivered;
    earlierAcks += stream->acks;
    if (stream->begun() == StreamModel::BodyPart)
        held.clear();
    stream.reset();
    partialRest.clear();
}

void Sequence::feed(const QByteArray &bytes)
{
    sendInPieces(bytes);
    const bool wasBroken = stream->broken;
    const bool wasKicked = stream->kicked;
    stream->feed(bytes);
    if (stream->broken && !wasBroken)
        ++boundDrops;
    if (stream->kicked && !wasKicked)
        ++kicks;
}

// One packet of any kind, with or without a body.
QByteArray Sequence::packet()
{
    const quint16 kind = rng.bounded(10) == 0 ? quint16(rng.bounded(65536)) : kinds[rng.bounded(9)];
    int size = 0;
    const int pick = rng.bounded(200);
    if (pick == 0)
        size = int(netcomm::maxBodyLength);
    else if (pick < 5)
        size = rng.bounded(100000, 1000000);
    else if (pick < 40)
        size = rng.bounded(100, 5000);
    else if (pick < 120)
        size = rng.bounded(1, 64);
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char(rng.bounded(256));
    quint32 time = rng.generate();
    if (time == slowTime)
        ++time;
    return S::packet(kind, body, quint16(rng.bounded(3)), time);
}

void Sequence::sendInPieces(const QByteArray &bytes)
{
    LinkSequence::sendInPieces(*server, rng, bytes);
}

bool Sequence::perform(Event e)
{
    const bool up = link->isConnected();
    int expectDrops = 0;
    int expectReceived = server->received().size();
    bool restoreTimeOut = false;
    QString name;
    dropsBefore = probe.dropsOfConnected;

    switch (e) {
    case Packets:
    case Partial:
    case Stray:
    case OverBound: {
        static const char *const names[] = {"packets", "a packet cut short", "stray bytes",
                                            "a length over the bound"};
        name = QString::fromLatin1(names[e - Packets]);
        if (!up) {
            name += QStringLiteral(" (link down: nothing sent)");
            break;
        }
        QByteArray bytes;
        if (!partialRest.isEmpty() && partialPort == socket->localPort() && (e == Packets || e == Partial)) {
            bytes += partialRest;
            name += QStringLiteral(", the rest first");
        }
        partialRest.clear();
        if (e == Packets) {
            for (int n = 1 + rng.bounded(4); n > 0; --n)
                bytes += packet();
        } else if (e == Partial) {
            const QByteArray p = packet();
            const int cut = 1 + rng.bounded(p.size() - 1);
            bytes += p.left(cut);
            partialRest = p.mid(cut);
            partialPort = socket->localPort();
            name += QStringLiteral(" (kind %1 at %2 of %3)")
                        .arg(NetPacketHeader::fromBytes(p.constData()).kind)
                        .arg(cut)
                        .arg(p.size());
        } else if (e == Stray) {
            const int n = 1 + rng.bounded(25);
            for (int i = 0; i < n; ++i)
                bytes += char(rng.bounded(256));
            ++outOfStep;
        } else {
            bytes += S::header(kinds[rng.bounded(9)], netcomm::maxBodyLength + 1 + rng.bounded(0x7fffffff));
            if (rng.bounded(2))
                bytes += packet();
        }
        name += QStringLiteral(", %1 bytes").arg(bytes.size());
        feed(bytes);
        expectDrops = stream->broken || stream->kicked ? 1 : 0;
        break;
    }
    case SlowClose: {
        name = QStringLiteral("a login reply whose handler waits while the server sends on and closes");
        if (!up) {
            name += QStringLiteral(" (link down: nothing sent)");
            break;
        }
        QByteArray first;
        if (!partialRest.isEmpty() && partialPort == socket->localPort()) {
            first += partialRest;
            name += QStringLiteral(", the rest first");
        }
        partialRest.clear();
        first += S::packet(netKindLogin, {}, 0, slowTime);
        QByteArray more;
        for (int n = rng.bounded(4); n > 0; --n)
            more += packet();
        if (rng.bounded(3) == 0) {
            more += S::packet(netKindLogin, {}, 1, rng.generate());
            name += QStringLiteral(", a login elsewhere");
        }
        if (rng.bounded(3) == 0) {
            const QByteArray p = packet();
            more += p.left(1 + rng.bounded(p.size() - 1));
            name += QStringLiteral(", a packet cut short");
        }
        const bool oneSegment = rng.bounded(2);
        slowDrops = rng.bounded(4) == 0;
        name += QStringLiteral(", %1 + %2 bytes%3%4")
                    .arg(first.size())
                    .arg(more.size())
                    .arg(oneSegment ? QStringLiteral(", the last piece and the close in one segment") : QString())
                    .arg(slowDrops ? QStringLiteral(", the handler drops the link") : QString());
        const QList<QByteArray> later = LinkSequence::pieces(rng, more);
        sendInPieces(first);
        // Runs from the slow handler's loop once it waits (or, when the
        // login reply is not read as one, from the wait below).
        QTimer::singleShot(0, server.get(), [this, later, oneSegment] {
            LinkSequence::sendAndClose(*server, later, oneSegment);
        });
        stream->slowDrops = slowDrops;
        const bool wasBroken = stream->broken;
        const bool wasKicked = stream->kicked;
        stream->feed(first + more);
        if (stream->broken && !wasBroken)
            ++boundDrops;
        if (stream->kicked && !wasKicked)
            ++kicks;
        expectDrops = 1;
        break;
    }
    case DialHangs:
        name = QStringLiteral("connectServer to a port that neither takes nor refuses");
        events << name;
        closeStream();
        link->setPort(silentPort());
        link->setConnectTimeout(hangingDialTimeoutMs);
        if (link->connectServer(QStringLiteral("127.0.0.1")))
            return fail(QStringLiteral("connectServer answers true"));
        link->setPort(port);
        link->setConnectTimeout(connectTimeoutMs);
        events.removeLast();
        ++hungDials;
        expectDrops = up ? 1 : 0;
        break;
    case ServerDrops:
        name = QStringLiteral("the server drops the client");
        server->dropClient();
        expectDrops = up ? 1 : 0;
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
                link->setPort(port);
                name += QStringLiteral(" on another port");
            }
            listening = true;
        }
        break;
    case Connect: {
        name = QStringLiteral("connectServer");
        events << name;
        closeStream(); // a link that is up is dropped first
        if (link->connectServer(QStringLiteral("127.0.0.1")) != listening)
            return fail(QStringLiteral("connectServer answers %1 with the server %2")
                            .arg(!listening)
                            .arg(listening ? QStringLiteral("listening") : QStringLiteral("away")));
        events.removeLast();
        if (!listening)
            ++refusedDials;
        expectDrops = up ? 1 : 0;
        break;
    }
    case Disconnect:
        name = QStringLiteral("disconnectServer");
        link->disconnectServer();
        expectDrops = up ? 1 : 0;
        break;
    case TimeOut:
        name = QStringLiteral("the partial-packet time-out shortened");
        link->setPartialPacketTimeout(shortTimeoutMs);
        restoreTimeOut = true;
        if (up && stream && stream->begun() != StreamModel::Nothing) {
            expectDrops = 1;
            ++timeOutDrops;
        } else if (link->partialPacketPending()) {
            // Nothing begun: no time-out may run that could drop the link.
            events << name;
            return fail(QStringLiteral("the time-out runs with nothing begun") + describe());
        }
        break;
    case Heartbeat: {
        name = QStringLiteral("a heartbeat sent");
        netPacketHeader = NetPacketHeader();
        netPacketHeader.kind = netKindTime;
        netPacketHeader.time = rng.generate();
        if (link->sendHeader() != up) {
            events << name;
            return fail(QStringLiteral("sendHeader answers %1").arg(!up) + describe());
        }
        if (up) {
            expectReceived += NetPacketHeader::size;
            if (stream && stream->begun() == StreamModel::BodyPart)
                ++heartbeatsMidBody;
        }
        break;
    }
    case EventCount:
        break;
    }
    events << name;
    if (!settle(expectDrops, expectReceived))
        return false;
    if (restoreTimeOut)
        link->setPartialPacketTimeout(longTimeoutMs);
    slowDrops = false;
    if (stream)
        stream->slowDrops = false;
    if (!check(expectDrops))
        return false;
    if (e == Heartbeat && up
        && server->received().right(NetPacketHeader::size) != netPacketHeader.toBytes())
        return fail(QStringLiteral("the server got another heartbeat"));
    // The connection the model reads.
    if (!link->isConnected())
        closeStream();
    else if (!stream)
        stream = std::make_unique<StreamModel>(&held);
    return true;
}

// Waits until the link has read every byte the server sent and the drops
// expected have happened.
bool Sequence::settle(int expectDrops, int expectReceived)
{
    const bool settled = LinkSequence::waitFor([&] {
        const State state = socket->state();
        if (state == QAbstractSocket::ConnectedState) {
            if (server->clientPort() != socket->localPort() || !server->clientHasAll()
                || LinkSequence::kernelUnread(socket->socketDescriptor()) > 0
                || server->received().size() < expectReceived)
                return false;
        } else if (state != QAbstractSocket::UnconnectedState) {
            return false;
        }
        return probe.dropsOfConnected >= dropsBefore + expectDrops;
    });
    if (!settled)
        return fail(QStringLiteral("did not settle, expected %1 drops").arg(expectDrops) + describe());
    return true;
}

bool Sequence::check(int expectDrops)
{
    const bool up = link->isConnected();
    if (!probe.violations.isEmpty())
        return fail(probe.violations.join(QStringLiteral("; ")) + describe());
    const int drops = probe.dropsOfConnected - dropsBefore;
    if (drops != expectDrops)
        return fail(QStringLiteral("%1 drops, expected %2").arg(drops).arg(expectDrops) + describe());
    // A connection that just came has no model yet: nothing was sent on it.
    const StreamModel::Begun begun = up && stream ? stream->begun() : StreamModel::Nothing;
    if (link->partialPacketPending() != (begun != StreamModel::Nothing))
        return fail(QStringLiteral("the time-out runs exactly while a packet is begun") + describe());
    const QVector<Delivered> want = expected();
    for (int i = 0; i < qMin(want.size(), probe.delivered.size()); ++i) {
        if (!(probe.delivered.at(i) == want.at(i)))
            return fail(QStringLiteral("packet %1 delivered as %2, sent as %3")
                            .arg(i)
                            .arg(probe.delivered.at(i).describe(), want.at(i).describe())
                        + describe());
    }
    if (probe.delivered.size() != want.size())
        return fail(QStringLiteral("%1 packets delivered, %2 sent").arg(probe.delivered.size()).arg(want.size())
                    + describe());
    const int acks = earlierAcks + (stream ? stream->acks : 0);
    if (probe.acks != acks)
        return fail(QStringLiteral("%1 上传成功！ for %2 acknowledgements").arg(probe.acks).arg(acks) + describe());
    const QString reports = LinkSequence::reportsDisagree(probe.reports, probe.connects, probe.unconnects, up);
    if (!reports.isEmpty())
        return fail(reports + describe());
    // netBody holds the body being collected, or what the handlers left.
    QByteArray body = held;
    if (!up && stream && stream->begun() == StreamModel::BodyPart)
        body.clear(); // dropped mid-body
    else if (begun == StreamModel::BodyPart)
        body = stream->bodySoFar();
    if (netBody != body)
        return fail(QStringLiteral("netBody holds %1 bytes, expected %2").arg(netBody.size()).arg(body.size())
                    + describe());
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
    for (int i = 0; i < length; ++i) {
        Event e = Connect; // the login connects first
        if (i > 0) {
            e = Event(LinkSequence::pick(rng, weights, EventCount));
            // A link that is down is mostly asked up again (the main window
            // offers to reconnect), and a server away mostly comes back.
            const bool wantsLink = e <= OverBound || e == TimeOut || e == Heartbeat || e == SlowClose;
            if (wantsLink && !link->isConnected() && rng.bounded(4) > 0)
                e = listening || rng.bounded(2) ? Connect : ServerReturns;
            // The heartbeat's timer runs whatever arrives: now and then it
            // fills the shared header while a body is half read.
            else if (link->isConnected() && stream && stream->begun() == StreamModel::BodyPart && rng.bounded(4) == 0)
                e = Heartbeat;
        }
        if (!perform(e))
            return done(false);
    }
    return done(true);
}

} // namespace

class AccountLinkSequenceTest : public QObject
{
    Q_OBJECT

    static constexpr int length = 200;

private slots:
    void cleanup()
    {
        netPacketHeader = NetPacketHeader();
        netBody.clear();
    }

    // The suite's seeds (KELVANE_LINK_SEEDS=n runs seeds 1..n instead).
    void randomSequences()
    {
        QElapsedTimer took;
        took.start();
        int count = 0, timeOuts = 0, bounds = 0, strays = 0, refused = 0, midBody = 0, kicks = 0, underHandler = 0,
            hung = 0;
        for (quint32 seed : LinkSequence::seeds(3)) {
            Sequence sequence(seed, length);
            QString failure;
            QVERIFY2(sequence.run(&failure), qPrintable(failure));
            count += sequence.events.size();
            timeOuts += sequence.timeOutDrops;
            bounds += sequence.boundDrops;
            strays += sequence.outOfStep;
            refused += sequence.refusedDials;
            midBody += sequence.heartbeatsMidBody;
            kicks += sequence.kicks;
            underHandler += sequence.closesUnderHandler;
            hung += sequence.hungDials;
        }
        qInfo().noquote() << count << "events in" << took.elapsed() << "ms;" << timeOuts << "drops by the time-out,"
                          << bounds << "by a length over the bound," << strays << "stray bytes," << refused
                          << "dials refused," << midBody << "heartbeats while a body arrived," << kicks
                          << "logins elsewhere," << underHandler << "closes under a waiting handler," << hung
                          << "dials unanswered";
        // The sequences still meet what they are for.
        QVERIFY(timeOuts > 0 && bounds > 0 && strays > 0 && refused > 0 && midBody > 0 && kicks > 0);
        QVERIFY(underHandler > 0 && hung > 0);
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
KELVANE_TEST(AccountLinkSequenceTest)

#include "tst_accountlinksequences.moc"
