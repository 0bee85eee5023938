/*
 * Keeps one TCP link to the bar server, writes fixed-layout requests to it and cuts the incoming
 * byte stream back into replies. A request made without a link waits in m_pending while a connect
 * runs and is written once the link is up. Replies start with the same header as requests, and its
 * length field tells how many payload bytes follow. The reassembly state lasts from one readyRead
 * to the next and is reset when the link ends. A connect timer and a silence watch turn a stalled
 * link into an error signal.
 */
#include "netclient.h"

#include "linkwatch.h"
#include "serverendpoints.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>

// Each field is written at its own offset, so neither struct padding nor the host's byte order
// reaches the wire. Code 600000 (0x927C0) becomes the bytes C0 27 09 00 at offset 12.
QByteArray BarRequestHeader::toBytes() const
{
    QByteArray out(Size, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint16>(cmd, p);
    qToLittleEndian<quint16>(period, p + 2);
    qToLittleEndian<qint16>(count, p + 4);
    qToLittleEndian<quint16>(reserved, p + 6);
    qToLittleEndian<quint32>(times, p + 8);
    qToLittleEndian<quint32>(code, p + 12);
    qToLittleEndian<quint32>(length, p + 16);
    return out;
}

// Reads 20 bytes without a length check; the caller must have that many, as onReadyRead makes sure
// before calling.
BarRequestHeader BarRequestHeader::fromBytes(const char *data)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    BarRequestHeader h;
    h.cmd = qFromLittleEndian<quint16>(p);
    h.period = qFromLittleEndian<quint16>(p + 2);
    h.count = qFromLittleEndian<qint16>(p + 4);
    h.reserved = qFromLittleEndian<quint16>(p + 6);
    h.times = qFromLittleEndian<quint32>(p + 8);
    h.code = qFromLittleEndian<quint32>(p + 12);
    h.length = qFromLittleEndian<quint32>(p + 16);
    return h;
}

int NetClient::configuredBarPort()
{
    const int port = serverEndpoints.barPort;
    return isServerPort(port) ? port : DefaultPort;
}

NetClient::NetClient(QObject *parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_watch(new LinkWatch(m_socket, DefaultSilenceBoundMs))
{
    connect(m_watch, &LinkWatch::silent, this, [this](const QString &why) {
        qDebug().noquote() << "Bar server link silent:" << why;
        // Dropped before the signal, so a request that a listener sends from its slot is not
        // cleared along with the old one.
        dropLink();
        emit errorOccurred(QStringLiteral("Link ended: ") + why);
    });
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(DefaultConnectTimeoutMs);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetClient::onReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, &NetClient::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &NetClient::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &NetClient::onError);
    connect(&m_connectTimer, &QTimer::timeout, this, &NetClient::onConnectTimeout);
}

NetClient::~NetClient()
{
    // Nobody is left to hear about the close.
    m_socket->disconnect(this);
    if (m_socket->isOpen())
        m_socket->close();
}

void NetClient::setConnectTimeout(int ms)
{
    // At least 1 ms: a QTimer interval of 0 would fire on the next pass of the event loop and end
    // the attempt at once.
    m_connectTimer.setInterval(qMax(1, ms));
}

void NetClient::setSilenceBound(int ms)
{
    m_watch->setSilenceBound(ms);
}

bool NetClient::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void NetClient::connectToServer(const QString &host, int port)
{
    // The wanted server, kept for later calls of sendRequest. m_linkHost is the host the socket
    // was last connected to, and the reuse test below compares against that.
    m_host = host;
    m_port = port;

    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // The host matters too: the first requests may go to 127.0.0.1 before
        // the login names the real server on the same port.
        if (m_socket->peerPort() == port && m_linkHost == host) {
            // The open link already fits; the signal is repeated so that a caller waiting for it
            // goes on as after a new connect.
            emit connected();
            return;
        }
        // Lets queued bytes go out first. The wait blocks this thread for up to a second; the
        // abort below ends a socket that is still closing or connecting.
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    resetReassembly();

    qDebug() << "Connecting to server:" << host << ":" << port << m_socket->state();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_linkHost = host;
    QHostAddress address;
    if (address.setAddress(host))
        m_socket->connectToHost(address, quint16(port), QIODevice::ReadWrite);
    else
        m_socket->connectToHost(host, quint16(port), QIODevice::ReadWrite,
                                QAbstractSocket::AnyIPProtocol);
    // The time covers the host lookup as well as the TCP connect.
    m_connectTimer.start();
}

void NetClient::dropLink()
{
    m_connectTimer.stop();
    // Cleared before the abort, which can emit disconnected() at once: a request sent from that
    // slot must survive.
    m_pending.clear();
    resetReassembly();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        qDebug() << "Dropping the link to the bar server:" << m_socket->state();
        m_socket->abort();
    }
}

void NetClient::sendRequest(uint code, short period, short count, uint times, short cmd)
{
    BarRequestHeader h;
    h.cmd = quint16(cmd);
    h.period = quint16(period);
    h.count = count;
    h.times = times;
    h.code = code;
    const QByteArray request = h.toBytes();

    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        writeRequest(request);
        return;
    }
    // There is one slot, not a queue: a second request made before the link is up replaces the
    // first.
    m_pending = request;
    // Until the login names the server: the configured bar port (Server/barport).
    const int port = isServerPort(m_port) ? m_port : configuredBarPort();
    const QString host = m_host.isEmpty() ? QStringLiteral("127.0.0.1") : m_host;
    const auto state = m_socket->state();
    // An attempt is already running, so it gets the full timeout again for this request. A closing
    // socket takes the other branch, where connectToServer ends it first.
    if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
        m_connectTimer.start();
    else
        connectToServer(host, port);
}

void NetClient::writeRequest(const QByteArray &request)
{
    if (m_socket->write(request) != request.size()) {
        emit errorOccurred(QStringLiteral("Write failed: ") + m_socket->errorString());
        return;
    }
    m_socket->flush();
}

void NetClient::onConnected()
{
    m_connectTimer.stop();
    // Listeners hear of the link before the parked request goes out, so a request sent from their
    // slots is written ahead of it.
    emit connected();
    if (!m_pending.isEmpty()) {
        const QByteArray request = m_pending;
        m_pending.clear();
        writeRequest(request);
    }
}

void NetClient::onDisconnected()
{
    // m_pending is left alone here: a request parked while the old link was closing still belongs
    // to the next connect.
    m_connectTimer.stop();
    resetReassembly();
    emit disconnected();
}

void NetClient::onError(QAbstractSocket::SocketError socketError)
{
    qDebug() << "Socket error:" << socketError << m_socket->errorString();
    m_connectTimer.stop();
    // The parked request is dropped, not retried; whoever sent it must send it again after the
    // error.
    m_pending.clear();
    resetReassembly();
    emit errorOccurred(m_socket->errorString());
}

void NetClient::onConnectTimeout()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    const auto state = m_socket->state();
    if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
        m_socket->abort();
    m_pending.clear();
    resetReassembly();
    emit errorOccurred(QStringLiteral("Could not connect to server: connect timeout"));
}

void NetClient::resetReassembly()
{
    // A partial reply from a lost link must not run into the next one.
    m_buffer.clear();
    // -1 means a header is awaited; 0 or more means the header is read and that many payload bytes
    // are due.
    m_expected = -1;
    m_header = BarRequestHeader();
}

void NetClient::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_buffer.append(bytes);
    emit bytesArrived();
    // Listeners may send the next request from their slots; every pass
    // re-reads the members, so the loop simply goes on afterwards.
    for (;;) {
        if (m_expected < 0) {
            if (m_buffer.size() < BarRequestHeader::Size)
                return;
            m_header = BarRequestHeader::fromBytes(m_buffer.constData());
            m_buffer.remove(0, BarRequestHeader::Size);
            if (m_header.length > MaxPayloadLength) {
                // Copied because resetReassembly overwrites m_header before the message is built.
                const quint32 length = m_header.length;
                qDebug() << "Bar reply too long, dropping the link:" << length;
                resetReassembly();
                m_pending.clear();
                m_socket->abort();
                emit errorOccurred(QStringLiteral("Reply too long: %1 bytes").arg(length));
                return;
            }
            m_expected = m_header.length;
        }
        // A part payload stays buffered: with length 64 and 30 bytes here, the next 34 bytes
        // complete it, and m_header still describes it.
        if (m_buffer.size() < m_expected)
            return;
        // Header and payload are copied and the state moved on before the signals, so a slot that
        // drops the link or sends a request cannot disturb this reply.
        const BarRequestHeader h = m_header;
        const QByteArray payload = m_buffer.left(int(m_expected));
        m_buffer.remove(0, int(m_expected));
        m_expected = -1;

        switch (h.cmd) {
        case CmdStockBars:
        case CmdIndexBars:
            // A payload behind a count of 0 has been consumed all the same,
            // so the stream stays in step.
            if (h.count == 0 || payload.isEmpty())
                emit historyLoadFinished(h.code, short(h.period), short(h.cmd));
            else
                emit dataReceived(h.code, short(h.period), short(h.cmd), payload);
            break;
        case CmdServerCommand:
            emit commandReceived(short(h.period), h.times, h.code, payload);
            break;
        default:
            break; // unknown replies are read and dropped
        }
    }
}
