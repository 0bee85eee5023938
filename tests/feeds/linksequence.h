#pragma once

// Shared by the links' seeded random sequences (tst_quotelinksequences.cpp,
// tst_accountlinksequences.cpp): which seeds run, a wait that wakes on
// events, the bytes a socket has not read, and the failure text.
//
// KELVANE_LINK_SEEDS=n runs seeds 1 to n instead of the suite's few;
// KELVANE_LINK_SEED=s with the class's oneSeed replays one.

#include "faketcppeer.h"
#include "waitfor.h"

#include <QEventLoop>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <QStringList>
#include <QVector>

#include <functional>

#include <sys/ioctl.h>

namespace LinkSequence {

// Seeds 1 to KELVANE_LINK_SEEDS, or 1 to suiteSeeds.
inline QVector<quint32> seeds(int suiteSeeds)
{
    const int n = qEnvironmentVariableIsSet("KELVANE_LINK_SEEDS") ? qEnvironmentVariableIntValue("KELVANE_LINK_SEEDS")
                                                                  : suiteSeeds;
    QVector<quint32> out;
    for (int s = 1; s <= n; ++s)
        out << quint32(s);
    return out;
}

inline bool suiteSeedsOnly()
{
    return !qEnvironmentVariableIsSet("KELVANE_LINK_SEEDS");
}

// The seed KELVANE_LINK_SEED names; 0 when it is not set.
inline quint32 replaySeed()
{
    return quint32(qEnvironmentVariableIntValue("KELVANE_LINK_SEED"));
}

using TestSupport::waitFor;

// Bytes that reached the socket descriptor and are not read yet; 0 for none
// or no descriptor.
inline int kernelUnread(qintptr descriptor)
{
    int n = 0;
    if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &n) != 0)
        return 0;
    return n;
}

// An index of weights drawn with the weights given.
inline int pick(QRandomGenerator &rng, const int *weights, int count)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += weights[i];
    int at = rng.bounded(total);
    int k = 0;
    while (at >= weights[k])
        at -= weights[k++];
    return k;
}

// Bytes cut anywhere into one to three pieces.
inline QList<QByteArray> pieces(QRandomGenerator &rng, const QByteArray &bytes)
{
    QList<QByteArray> out;
    int at = 0;
    for (int pieces = 1 + rng.bounded(3); pieces > 1 && bytes.size() - at > 1; --pieces) {
        const int cut = at + 1 + rng.bounded(bytes.size() - at - 1);
        out << bytes.mid(at, cut - at);
        at = cut;
    }
    out << bytes.mid(at);
    return out;
}

// Writes bytes to the server's client in one to three writes cut anywhere.
inline void sendInPieces(FakeTcpPeer &server, QRandomGenerator &rng, const QByteArray &bytes)
{
    for (const QByteArray &piece : pieces(rng, bytes))
        server.send(piece);
}

// Writes the pieces to the server's client and closes behind them: the last
// piece and the close in one segment, or the close after the last write.
inline void sendAndClose(FakeTcpPeer &server, const QList<QByteArray> &pieces, bool oneSegment)
{
    for (int i = 0; i < pieces.size(); ++i) {
        if (oneSegment && i == pieces.size() - 1)
            return server.sendAndClose(pieces.at(i));
        server.send(pieces.at(i));
    }
    server.dropClient();
}

// Runs a local event loop, as a handler that waits for the web API does,
// until done() holds (checked at each of the object's signals given) or
// the safety time-out passes. False on the time-out.
template<typename Object, typename Signal, typename Done>
bool waitInLocalLoop(const Object *object, Signal signal, Done done, int safetyMs = 10000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(object, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    safety.start(safetyMs);
    loop.exec();
    return done();
}

// The server that went away listens again on *port, or where the port was
// taken meanwhile on another one, stored in *port. False when it cannot.
inline bool listenAgain(FakeTcpPeer &server, quint16 *port)
{
    if (server.listen(*port))
        return true;
    if (!server.listen())
        return false;
    *port = server.port();
    return true;
}

// The link's reports (netinfo kinds 2 connected, 8 dropped, in order) agree
// with its socket: one 2 for every connection, one 8 for every drop or
// failed dial, and the last one tells the state. An empty text when so.
inline QString reportsDisagree(const QVector<int> &reports, int connects, int unconnects, bool connected)
{
    if (reports.count(2) != connects || reports.count(8) != unconnects)
        return QStringLiteral("%1 connected and %2 dropped reported for %3 connections and %4 drops")
            .arg(reports.count(2))
            .arg(reports.count(8))
            .arg(connects)
            .arg(unconnects);
    if (connected ? (reports.isEmpty() || reports.last() != 2) : (!reports.isEmpty() && reports.last() != 8))
        return QStringLiteral("the last report disagrees with the socket");
    return QString();
}

inline QString failure(quint32 seed, const QStringList &events, const QString &what)
{
    return QStringLiteral("seed %1, event %2 (%3): %4\nevents: %5")
        .arg(seed)
        .arg(events.size())
        .arg(events.isEmpty() ? QStringLiteral("start") : events.last(), what, events.join(QStringLiteral("; ")));
}

} // namespace LinkSequence
