#include "netcomm.h"

#include "globals.h"

#include <QSettings>
#include <QTcpSocket>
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

bool NetPacketHeader::canBeFromServer(quint32 maxBodyLength) const
{
    switch (kind) {
    case netKindChatLine:
        return length >= 1 && length <= maxBodyLength;
    case netKindCommand:
    case netKindUploadAck:
    case netKindChat:
    case netKindTime:
    case netKindLogin:
        return length == 0;
    default:
        return false;
    }
}

netcomm::netcomm(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
{
    qRegisterMetaType<tools>("tools");
    connect(socket, &QTcpSocket::connected, this, &netcomm::onConnected);
    connect(socket, &QTcpSocket::disconnected, this, &netcomm::onDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &netcomm::onSocketReadyRead);
    connect(socket, &QTcpSocket::stateChanged, this, &netcomm::onSocketStateChange);
}

void netcomm::resetReader()
{
    headerRead = false;
    bodyReceived = 0;
}

bool netcomm::connectServer(const QString &host)
{
    socket->abort();
    resetReader();
    if (host.isEmpty()) {
        qWarning("account link: no server selected");
        return false;
    }
    socket->connectToHost(host, serverPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return socket->waitForConnected(connectTimeoutMs);
}

void netcomm::disconnectServer()
{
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
    for (;;) {
        if (!headerRead) {
            if (socket->bytesAvailable() < NetPacketHeader::size)
                return;
            const QByteArray raw = socket->read(NetPacketHeader::size);
            if (raw.size() != NetPacketHeader::size)
                return;
            current = NetPacketHeader::fromBytes(raw.constData());
            if (!current.canBeFromServer(maxBodyLength)) {
                // Stray bytes put the reader out of step, and nothing marks
                // where the next header starts: every later packet would be
                // lost while the link looked fine. Reported as a drop.
                qWarning("account link: a header of kind %u with %u body bytes cannot be the server's; "
                         "the stream is broken and the link is dropped",
                         unsigned(current.kind), unsigned(current.length));
                resetReader();
                socket->abort();
                return;
            }
            if (current.kind == netKindCommand) {
                netPacketHeader = current;
                emit netready();
                qDebug("收到命令包,发消息进行处理");
                continue;
            }
            if (current.kind == netKindUploadAck) {
                netPacketHeader = current;
                emit netinfo(linkReport, QStringLiteral("上传成功！"), 3);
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
    }
}

void netcomm::onSocketStateChange(QAbstractSocket::SocketState socketState)
{
    if (socketState == QAbstractSocket::UnconnectedState)
        emit netinfo(linkReport, QStringLiteral("已断开"), 8);
    else if (socketState == QAbstractSocket::ConnectedState)
        emit netinfo(linkReport, QStringLiteral("已连接"), 2);
}
