#pragma once

// The account and command server link: one TCP connection on port 5566.
// netcomm only frames: it cuts the incoming bytes into packets (a 20-byte
// little-endian header and an optional body), keeps the last header in
// netPacketHeader and the body in netBody, and emits netready() for each
// complete packet. The main window acts on the packet kind.
//
// The header carries no marker, so a stream that lost step (stray bytes)
// would read any 20 bytes as a header and swallow every later packet into a
// made-up body. A header the server never sends (canBeFromServer) is
// therefore a broken stream: the link is dropped and reported as any drop.
//
// GUI thread only. netPacketHeader and netBody are shared by the reader and
// the netready() handlers on that thread; a handler reads them inside the
// emission, before the next packet is read. No other guard.

#include "tools.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// Packet kinds of the account link.
enum NetPacketKind : quint16 {
    netKindCommand = 52,   // server: command notification
    netKindUploadAck = 54, // server: upload acknowledged, no body
    netKindChat = 61,      // client: announces a chat body; server: go-ahead
    netKindChatLine = 62,  // server: one chat line (UTF-8 body)
    netKindTime = 66,      // client: heartbeat; server: server time
    netKindLogin = 67,     // server: login reply, flag non-zero = logged in elsewhere
};

// The 20-byte header, little-endian on the wire.
struct NetPacketHeader
{
    static constexpr int size = 20;

    quint32 word = 0;      // 0 in chat headers; not read on receipt
    quint16 kind = 0;      // NetPacketKind
    quint16 flag = 0;      // kind 67: non-zero when logged in elsewhere
    quint16 reserved1 = 0; // 0 from the client
    quint16 reserved2 = 0; // 0 from the client
    quint32 time = 0;      // kinds 66, 67: server time, seconds since the epoch (UTC)
    quint32 length = 0;    // byte length of the body that follows

    QByteArray toBytes() const;
    // Reads a header from exactly `size` bytes.
    static NetPacketHeader fromBytes(const char *bytes);
    // Whether the server sends such a header: a chat line (62) with a body
    // of 1 byte up to maxBodyLength, or one of 52, 54, 61, 66 and 67 with
    // none.
    bool canBeFromServer(quint32 maxBodyLength) const;
};

// The last header received; senders fill it before sendHeader().
extern NetPacketHeader netPacketHeader;
// The body of the packet being received; the netready() handler clears it.
extern QByteArray netBody;

// Host chosen by netcomm::serverAddress(); empty when none is selected.
extern QString accountServerHost;
// Base address of the web API, ending in "/"; set by netcomm::serverAddress().
extern QString webApiBaseUrl;

// The fixed server addresses that Setup/select chooses from. The defaults
// are the member initialisers (reserved placeholder names until the real
// servers are known); tests assign their own.
struct AccountServerAddresses
{
    QString lanHost = QStringLiteral("192.168.1.200");          // select 2
    QString publicHost1 = QStringLiteral("acct1.example.net");  // select 3
    QString publicHost2 = QStringLiteral("acct2.example.net");  // select 5
    QString webApiBase = QStringLiteral("https://api.example.net/");
};
extern AccountServerAddresses accountServerAddresses;

class netcomm : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 5566;
    static constexpr int defaultConnectTimeoutMs = 500;
    // Chat bodies larger than this are taken for a broken stream: the link is reset.
    static constexpr quint32 maxBodyLength = 1024 * 1024;

    explicit netcomm(QObject *parent = nullptr);

    // Port of the account server; tests point it at their fake.
    void setPort(quint16 port) { serverPort = port; }
    quint16 port() const { return serverPort; }
    void setConnectTimeout(int ms) { connectTimeoutMs = ms; }

    // Aborts any connection, connects to host and returns whether the
    // connection was made within the time-out. A later success still shows
    // through netinfo(); an empty host fails at once.
    bool connectServer(const QString &host);
    void disconnectServer();
    // Writes the 20 bytes of netPacketHeader as they stand.
    bool sendHeader();
    // Writes bytes as they are (the bare chat body and client lines).
    bool sendData(const QByteArray &bytes);
    // The host chosen by Setup/select in tradeSettings: 1 loopback, 2 the LAN
    // server, 3 and 5 the public servers, 4 the host part of Setup/server,
    // anything else empty. Also sets accountServerHost and webApiBaseUrl.
    QString serverAddress();

    bool isConnected() const;

signals:
    // A packet is complete: its header is in netPacketHeader, its body in netBody.
    void netready();
    // Link texts: kind 2 connected, 3 information, 8 disconnected.
    void netinfo(tools who, const QString &text, int kind);

public slots:
    void onConnected() {}
    void onDisconnected() {}
    void onSocketReadyRead();
    void onSocketStateChange(QAbstractSocket::SocketState socketState);

private:
    void resetReader();

    QTcpSocket *socket = nullptr;
    quint16 serverPort = defaultPort;
    int connectTimeoutMs = defaultConnectTimeoutMs;
    bool headerRead = false;
    NetPacketHeader current;  // header of the packet being read
    quint32 bodyReceived = 0; // body bytes of the current packet collected so far
};
