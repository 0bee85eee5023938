#pragma once

// Waits, without running the event loop, until the system holds the peer's
// close of the TCP link on descriptor: a close Qt has not handled yet. False
// after ms, or where the system's view of a link cannot be read (Linux
// only).

#include <QElapsedTimer>
#include <QThread>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

inline bool peerCloseArrived(qintptr descriptor, int ms)
{
#ifdef Q_OS_LINUX
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        tcp_info info {};
        socklen_t length = sizeof info;
        if (::getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) == 0
            && info.tcpi_state == TCP_CLOSE_WAIT)
            return true;
        QThread::msleep(1);
    }
#else
    Q_UNUSED(descriptor)
    Q_UNUSED(ms)
#endif
    return false;
}
