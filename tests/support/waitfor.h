#pragma once

// A wait for the seeded random sequences, which wait thousands of times.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <functional>

namespace TestSupport {

// Runs the event loop until done() holds (true) or ms have passed (false),
// waking on each event rather than every 10 ms as QTest::qWaitFor does. The
// wake timer looks now and then, for news of another thread that posts no
// event here, and keeps the loop from sleeping past the end of the wait.
inline bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace TestSupport
