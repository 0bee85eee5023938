#include "netcomm.h"

#include "globals.h"
#include "linkwatch.h"

#include <QSettings>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

NetPacketHeader netPacketHeader;
QByteArray netBody;
QString accountServerHost;
QString webApiBaseUrl;
AccountServerAddresses accountServerAddresses;

QByteArray NetPacketHeader::toBytes() const
{
    QByteArray out(size, Qt::Uninitialized);
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(word, p);
    qToLittleEndian<quint16>(kind, p + 4);
    qToLittleEndian<quint16>(flag, p + 6);
    qToLittleEndian<quint16>(reserved1, p + 8);
    qToLittleEndian<quint16>(reserved2, p + 10);
    qToLittleEndian<quint32>(time, p + 12);
    qToLittleEndian<quint32>(length, p + 16);
    return out;
}

NetPacketHeader NetPacketHeader::fromBytes(const char *bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes);
    NetPacketHeader h;
    h.word = qFromLittleEndian<quint32>(p);
    h.kind = qFromLittleEndian<quint16>(p + 4);
    h.flag = qFromLittleEndian<quint16>(p + 6);
    h.reserved1 = qFromLittleEndian<quint16>(p + 8);
    h.reserved2 = qFromLittleEndian<quint16>(p + 10);
    h.time = qFromLittleEndian<quint32>(p + 12);
    h.length = qFromLittleEndian<quint32>(p + 16);
    return h;
}

netcomm::netcomm(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
    , watch(new LinkWatch(socket, defaultSilenceBoundMs))
    , partialPacketTimer(new QTimer(this))
{
    connect(watch, &LinkWatch::silent, this, &netcomm::onSilent);
    qRegisterMetaType<tools>("tools");
    partialPacketTimer->setSingleShot(true);
    partialPacketTimer->setInterval(defaultPartialPacketTimeoutMs);
    connect(partialPacketTimer, &QTimer::timeout, this, &netcomm::onPartialPacketTimeout);
    connect(socket, &QTcpSocket::connected, this, &netcomm::onConnected);
    connect(socket, &QTcpSocket::disconnected, this, &netcomm::onDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &netcomm::onSocketReadyRead);
    connect(socket, &QTcpSocket::stateChanged, this, &netcomm::onSocketStateChange);
}

void netcomm::setPartialPacketTimeout(int ms)
{
    partialPacketTimer->setInterval(qMax(1, ms));
}

void netcomm::setSilenceBound(int ms)
{
    watch->setSilenceBound(ms);
}

int netcomm::partialPacketTimeout() const
{
    return partialPacketTimer->interval();
}

bool netcomm::partialPacketPending() const
{
    return partialPacketTimer->isActive();
}

void netcomm::resetReader()
{
    // A body half collected belongs to no packet.
    if (headerRead)
        netBody.clear();
    headerRead = false;
    bodyReceived = 0;
    skipRemaining = 0;
    partialPacketTimer->stop();
}

void netcomm::dropBrokenStream(const char *why)
{
    qWarning("account link: %s; the stream is broken and the link is dropped", why);
    endDelivery();
    socket->abort();
}

void netcomm::endDelivery()
{
    delivering = false;
    resetReader();
    if (closedUnderHandler) {
        // The server had closed already: this drop is the one reported.
        reportDrop();
    }
}

void netcomm::reportDrop()
{
    // What the server sent and nobody read belongs to no packet of the next link.
    resetReader();
    if (socket->isOpen() && socket->bytesAvailable() > 0)
        socket->skip(socket->bytesAvailable());
    closedUnderHandler = false;
    delivering = false;
    ++linkSerial;
    emit netinfo(linkReport, QStringLiteral("已断开"), 8);
}

void netcomm::onPartialPacketTimeout()
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!headerRead && skipRemaining == 0 && socket->bytesAvailable() == 0)
        return;
    QByteArray why;
    if (headerRead)
        why = "the body of a kind " + QByteArray::number(current.kind) + " packet stopped at "
              + QByteArray::number(bodyReceived) + " of " + QByteArray::number(current.length) + " bytes";
    else if (skipRemaining > 0)
        why = "the body of an upload acknowledgement stopped " + QByteArray::number(skipRemaining)
              + " bytes short";
    else
        why = "a header stopped at " + QByteArray::number(socket->bytesAvailable()) + " of 20 bytes";
    why += " for " + QByteArray::number(partialPacketTimer->interval()) + " ms";
    dropBrokenStream(why.constData());
}

void netcomm::onSilent(const QString &why)
{
    qWarning("account link: %s; the link is dropped", qPrintable(why));
    endDelivery();
    socket->abort();
}

bool netcomm::connectServer(const QString &host)
{
    endDelivery();
    socket->abort();
    resetReader();
    if (host.isEmpty()) {
        qWarning("account link: no server selected");
        return false;
    }
    // The wait gives the dial up when it runs out (QAbstractSocket aborts
    // it): no dial hangs on behind this call.
    socket->connectToHost(host, serverPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return socket->waitForConnected(connectTimeoutMs);
}

void netcomm::disconnectServer()
{
    endDelivery();
    socket->disconnectFromHost();
}

bool netcomm::isConnected() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

bool netcomm::sendData(const QByteArray &bytes)
{
    if (!isConnected()) {
        qWarning("account link: cannot send, not connected");
        return false;
    }
    if (socket->write(bytes) != bytes.size()) {
        qWarning("account link: write failed: %s", qPrintable(socket->errorString()));
        return false;
    }
    return true;
}

bool netcomm::sendHeader()
{
    return sendData(netPacketHeader.toBytes());
}

QString netcomm::serverAddress()
{
    const int select = tradeSettings ? tradeSettings->value(QStringLiteral("Setup/select")).toInt() : 0;
    QString host;
    switch (select) {
    case 1:
        host = QStringLiteral("127.0.0.1");
        break;
    case 2:
        host = accountServerAddresses.lanHost;
        break;
    case 3:
        host = accountServerAddresses.publicHost1;
        break;
    case 4:
        // "host:port"; the port is always ours.
        host = tradeSettings->value(QStringLiteral("Setup/server")).toString().section(QLatin1Char(':'), 0, 0).trimmed();
        break;
    case 5:
        host = accountServerAddresses.publicHost2;
        break;
    default:
        break;
    }
    accountServerHost = host;
    webApiBaseUrl = accountServerAddresses.webApiBase;
    if (!webApiBaseUrl.endsWith(QLatin1Char('/')))
        webApiBaseUrl += QLatin1Char('/');
    return host;
}

void netcomm::onSocketReadyRead()
{
    // Bytes came. A handler of netready() may wait a long time (the login
    // reply asks the web API): bytes unread meanwhile are no stalled packet.
    partialPacketTimer->stop();
    // A link the program is dropping delivers nothing more; a reader already
    // running reads on (see below).
    if (!delivering || readerRunning)
        return;
    readerRunning = true;
    for (;;) {
        const quint64 link = linkSerial;
        readPackets();
        // A handler that made a new link: its first bytes may be in already,
        // and no readyRead comes for them.
        if (link == linkSerial || !delivering)
            break;
    }
    readerRunning = false;
    // The server closed while a handler ran: what it sent before the close
    // has been delivered, and now the drop is reported.
    if (closedUnderHandler)
        reportDrop();
    // A packet begun waits for its rest, but not for ever.
    const bool begun = headerRead || skipRemaining > 0 || socket->bytesAvailable() > 0;
    if (begun && socket->state() == QAbstractSocket::ConnectedState)
        partialPacketTimer->start();
    else
        partialPacketTimer->stop();
}

void netcomm::readPackets()
{
    // A handler may drop the link (a login elsewhere) or make a new one:
    // the packets read behind it belong to a link that is gone. A server
    // that closes meanwhile ends nothing: what it sent is in the socket's
    // buffer and is read on.
    const quint64 link = linkSerial;
    const auto dropped = [&] { return link != linkSerial || !delivering; };
    for (;;) {
        if (skipRemaining > 0) {
            const qint64 n = socket->skip(qMin<qint64>(socket->bytesAvailable(), skipRemaining));
            if (n <= 0)
                return;
            skipRemaining -= quint32(n);
            continue;
        }
        if (!headerRead) {
            if (socket->bytesAvailable() < NetPacketHeader::size)
                return;
            const QByteArray raw = socket->read(NetPacketHeader::size);
            if (raw.size() != NetPacketHeader::size)
                return;
            current = NetPacketHeader::fromBytes(raw.constData());
            if (current.length > maxBodyLength) {
                // No packet is that long: the reader lost step (stray
                // bytes), and a made-up length would swallow everything.
                const QByteArray why = "a header of kind " + QByteArray::number(current.kind) + " announces "
                                       + QByteArray::number(current.length) + " body bytes, over the bound";
                dropBrokenStream(why.constData());
                return;
            }
            if (current.kind == netKindCommand && current.length == 0) {
                netPacketHeader = current;
                emit netready();
                qDebug("收到命令包,发消息进行处理");
                if (dropped())
                    return;
                continue;
            }
            if (current.kind == netKindUploadAck) {
                // Has no body; one announced anyway is skipped, so the
                // stream keeps step.
                netPacketHeader = current;
                skipRemaining = current.length;
                emit netinfo(linkReport, QStringLiteral("上传成功！"), 3);
                if (dropped())
                    return;
                continue;
            }
            headerRead = true;
            bodyReceived = 0;
            netBody.clear();
        }
        const quint32 need = current.length - bodyReceived;
        if (need > 0) {
            const QByteArray chunk = socket->read(qMin<qint64>(socket->bytesAvailable(), need));
            if (chunk.isEmpty())
                return;
            netBody.append(chunk);
            bodyReceived += quint32(chunk.size());
            if (bodyReceived < current.length)
                return;
        }
        headerRead = false;
        // Published only now: a sender may have filled the shared header
        // (the heartbeat) while this body was still arriving.
        netPacketHeader = current;
        emit netready();
        if (dropped())
            return;
    }
}

void netcomm::onSocketStateChange(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState) {
        if (readerRunning && delivering) {
            // The server closed while a handler ran (the login reply waits
            // for the web API): the packets it sent before are in the
            // socket's buffer, a login elsewhere among them. They are
            // delivered first; the reader reports the drop after them, so
            // the offer to reconnect never comes before a logout.
            closedUnderHandler = true;
            partialPacketTimer->stop();
            return;
        }
        reportDrop();
    } else if (socketState == QAbstractSocket::ConnectedState) {
        delivering = true;
        emit netinfo(linkReport, QStringLiteral("已连接"), 2);
    }
}
