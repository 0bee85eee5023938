#pragma once

// Shared by the links' seeded random sequences (tst_quotelinksequences.cpp,
// tst_accountlinksequences.cpp): which seeds run, a wait that wakes on
// events, the bytes a socket has not read, and the failure text.
//
// KELVANE_LINK_SEEDS=n runs seeds 1 to n instead of the suite's few;
// KELVANE_LINK_SEED=s with the class's oneSeed replays one.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>
#include <QTimer>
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

// Runs the event loop until done() holds (true) or ms have passed (false),
// waking on every event rather than at a fixed step.
inline bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // another thread's news posts no event here: look now and then
    wake.start(5);
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Bytes that reached the socket descriptor and are not read yet; 0 for none
// or no descriptor.
inline int kernelUnread(qintptr descriptor)
{
    int n = 0;
    if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &n) != 0)
        return 0;
    return n;
}

inline QString failure(quint32 seed, const QStringList &events, const QString &what)
{
    return QStringLiteral("seed %1, event %2 (%3): %4\nevents: %5")
        .arg(seed)
        .arg(events.size())
        .arg(events.isEmpty() ? QStringLiteral("start") : events.last(), what, events.join(QStringLiteral("; ")));
}

} // namespace LinkSequence
