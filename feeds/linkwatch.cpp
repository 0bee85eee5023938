#include "linkwatch.h"

#include <QMetaObject>
#include <QTimer>

#include <cstddef>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

// The system's view of a link, where it can be read.
struct SystemView
{
    bool known = false;
    bool closedByPeer = false; // the peer's close arrived
    bool open = true;          // neither closed nor reset
    qint64 heardMs = 0;        // since the peer's machine was last heard from
    quint64 acked = 0;         // bytes acknowledged since the link was made
    qint64 waiting = 0;        // bytes written and not acknowledged
};

#ifdef Q_OS_LINUX
// The system's TCP states (netinet/tcp.h, which linux/tcp.h cannot sit beside).
constexpr int tcpEstablished = 1;
constexpr int tcpCloseWait = 8;

SystemView readSystem(qintptr descriptor)
{
    SystemView view;
    if (descriptor < 0)
        return view;
    const int fd = int(descriptor);
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return view;
    view.known = true;
    view.closedByPeer = info.tcpi_state == tcpCloseWait;
    view.open = info.tcpi_state == tcpEstablished;
    // Bytes received count as much as an acknowledgement: a stream that
    // only pushes acknowledges nothing of ours.
    view.heardMs = qMin(info.tcpi_last_ack_recv, info.tcpi_last_data_recv);
    if (length >= offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        view.acked = info.tcpi_bytes_acked;
    int unacknowledged = 0;
    if (::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0)
        view.waiting = unacknowledged;
    return view;
}

void armKeepAlive(qintptr descriptor, int boundMs)
{
    if (descriptor < 0)
        return;
    const int fd = int(descriptor);
    const int on = 1;
    // Probed after a fifth of the bound idle, then as often: a live machine
    // is heard from several times within the bound.
    const int idleSecs = qMax(1, boundMs / 5000);
    const int probes = qMax(1, 2 * boundMs / (idleSecs * 1000));
    // The system's own end of a link whose probes or bytes go unanswered,
    // behind the watch's: twice the bound.
    const unsigned int userTimeoutMs = unsigned(2 * boundMs);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSecs, sizeof idleSecs);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &idleSecs, sizeof idleSecs);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}
#else
SystemView readSystem(qintptr)
{
    return SystemView();
}

void armKeepAlive(qintptr, int) {}
#endif

} // namespace

LinkWatch::LinkWatch(QAbstractSocket *watched, int silenceBoundMs)
    : QObject(watched)
    , socket(watched)
    , tick(new QTimer(this))
{
    setSilenceBound(silenceBoundMs);
    connect(tick, &QTimer::timeout, this, &LinkWatch::check);
    connect(socket, &QAbstractSocket::stateChanged, this, &LinkWatch::onStateChanged);
    connect(socket, &QAbstractSocket::bytesWritten, this, [this](qint64 n) { sentBytes += n; });
}

void LinkWatch::setSilenceBound(int ms)
{
    boundMs = qMax(minSilenceBoundMs, ms);
    // Fine enough to end a silent link soon after the bound.
    tick->setInterval(qBound(50, boundMs / 8, 500));
    if (socket->state() == QAbstractSocket::ConnectedState)
        armSystem();
}

void LinkWatch::onStateChanged(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::ConnectedState) {
        tick->stop();
        return;
    }
    said = false;
    waitingSeen = false;
    armSystem();
    tick->start();
}

void LinkWatch::armSystem()
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    armKeepAlive(socket->socketDescriptor(), boundMs);
}

QString LinkWatch::breach()
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return QStringLiteral("the link is not connected");
    const SystemView view = readSystem(socket->socketDescriptor());
    if (view.known) {
        if (view.closedByPeer)
            return QStringLiteral("the peer closed the link");
        if (!view.open)
            return QStringLiteral("the link was reset");
        if (view.heardMs > boundMs)
            return QStringLiteral("nothing heard from the peer's machine for %1 ms").arg(view.heardMs);
    }
    // Progress: the system counted more bytes acknowledged, or (where it
    // cannot be read) handed more to the system.
    const quint64 progress = view.known ? view.acked : quint64(sentBytes);
    const qint64 waiting = view.waiting + socket->bytesToWrite();
    if (waiting == 0) {
        waitingSeen = false;
        return QString();
    }
    // Counted from the first look that saw bytes waiting: the event loop
    // may have stood still meanwhile, with our own bytes not yet handed on.
    if (!waitingSeen || progress != ackedBytes) {
        waitingSeen = true;
        ackedBytes = progress;
        sinceProgress.restart();
        return QString();
    }
    if (sinceProgress.elapsed() > boundMs)
        return QStringLiteral("%1 bytes written and not taken by the peer for %2 ms")
            .arg(waiting)
            .arg(sinceProgress.elapsed());
    return QString();
}

bool LinkWatch::canCarry()
{
    if (said || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (breach().isEmpty())
        return true;
    // Ended from the event loop: the caller may be in the middle of
    // something (a queue step) where a report (a box) does not belong.
    if (!checkPosted) {
        checkPosted = true;
        QMetaObject::invokeMethod(this, &LinkWatch::check, Qt::QueuedConnection);
    }
    return false;
}

void LinkWatch::check()
{
    checkPosted = false;
    if (said || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QString why = breach();
    if (why.isEmpty())
        return;
    said = true;
    tick->stop();
    emit silent(why);
}
