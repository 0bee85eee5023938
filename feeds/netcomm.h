#pragma once

// The account and command server link: one TCP connection on port 5566.
// netcomm only frames: it cuts the incoming bytes into packets (a 20-byte
// little-endian header and an optional body), keeps the last header in
// netPacketHeader and the body in netBody, and emits netready() for each
// complete packet. The main window acts on the packet kind.
//
// Every packet is read: the body of any kind is collected up to its length
// (a length of 0 completes at once); only 54 is reported at its header and
// its body, when one is announced, skipped. Kinds the main window does not
// use are delivered all the same and let go there.
//
// The header carries no marker, so a stream that lost step (stray bytes)
// reads any 20 bytes as a header and a made-up length swallows the packets
// behind it. Where no packet of the protocol can be the link is dropped and
// reported as any drop: a length over maxBodyLength, or a packet begun that
// stops arriving (no byte for the partial-packet time-out, 20 s) - a server
// writes its packets whole, so a pause inside one is a lost step or a dead
// link. Stray bytes are not caught while the server keeps sending often
// enough to fill each made-up body, or when they happen to form a whole
// packet (which is then read and let go).
//
// The server answers nothing to the heartbeat (kind 66, every 60 s), so a
// link whose server machine vanished would read as 已连接 for as long as the
// system keeps trying (about 15 minutes). What the link can know is what TCP
// tells (linkwatch.h): the server's machine acknowledges what is written and
// answers the probes sent while the link is idle. A link silent for the
// silence bound (20 s) is dropped and reported as any drop: 已断开, and the
// main window offers to reconnect.
//
// Invariants, between any two events of the GUI thread outside a netready()
// handler (checked after every event of seeded random runs,
// tests/feeds/tst_accountlinksequences.cpp):
// - The partial-packet time-out runs exactly while the socket is connected
//   and a packet is begun: part of a header read, part of a body collected,
//   or the body of a 54 still being skipped.
// - Every packet the server sent whole is delivered once, in order, with its
//   own header and body (54 as its 上传成功！ report), also when the server
//   closed the link while a handler ran (the login reply waits for the web
//   API in a local event loop): what it sent before the close is delivered
//   after the handler returns, and only then is the drop reported. Only a
//   drop the program makes itself ends the delivery of what was read behind
//   it: a handler's disconnectServer(), a new link (connectServer), a broken
//   stream. Bytes out of step are read as packets all the same, and a length
//   over maxBodyLength drops the link at once, delivering nothing behind it.
// - A link that drops (any drop: the server, disconnectServer, a broken
//   stream, a silent server), once its drop is reported, leaves the reader empty: nothing
//   half read, netBody holding no byte of an unfinished packet, the time-out
//   stopped; the next connection is read from its first byte.
// - No dial outlasts connectServer: one not made within the time-out is
//   given up there (the socket's wait aborts it) and reported 已断开.
// - Every connection is reported 已连接 and every drop and failed dial one
//   已断开: connected, the last such report was 已连接; unconnected, 已断开
//   (or there was none yet). A drop the server made while a handler ran is
//   reported when the packets it sent before are delivered, or at once when
//   a handler drops the link or makes a new one meanwhile.
//
// GUI thread only. netPacketHeader and netBody are shared by the reader and
// the netready() handlers on that thread; a handler reads them inside the
// emission, before the next packet is read. No other guard.

#include "tools.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class LinkWatch;
class QTcpSocket;
class QTimer;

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
    // A header announcing more body than this is taken for a broken stream:
    // the link is dropped.
    static constexpr quint32 maxBodyLength = 1024 * 1024;
    // A packet begun (part of a header, or of a body) with no byte for this
    // long is taken for a broken stream: the link is dropped.
    static constexpr int defaultPartialPacketTimeoutMs = 20000;
    static constexpr int defaultSilenceBoundMs = 20000;

    explicit netcomm(QObject *parent = nullptr);

    // Port of the account server; tests point it at their fake.
    void setPort(quint16 port) { serverPort = port; }
    quint16 port() const { return serverPort; }
    void setConnectTimeout(int ms) { connectTimeoutMs = ms; }
    // Shortened in tests.
    void setPartialPacketTimeout(int ms);
    // How long the server's machine may be silent (see above); tests
    // shorten it.
    void setSilenceBound(int ms);
    int partialPacketTimeout() const;
    // A packet is begun and its rest waited for (the time-out runs).
    bool partialPacketPending() const;

    // Aborts any connection, connects to host and returns whether the
    // connection was made within the time-out. A dial not made by then,
    // refused or unanswered (a server machine that is down, a firewall that
    // drops), is given up there and reported 已断开 as any failed dial; an
    // empty host fails at once.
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
    // Names the link packets come over now; every drop (reported, or the
    // program's own) moves it on. A handler that waits in a local loop asks
    // holds() with the name it took before: true while that link still
    // delivers.
    quint64 link() const { return linkSerial; }
    bool holds(quint64 link) const { return link == linkSerial && delivering; }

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
    void readPackets();
    // A drop the program makes: nothing read behind it is delivered.
    void endDelivery();
    // The link is gone: the reader emptied, 已断开 reported.
    void reportDrop();
    // The stream cannot be read on: drop the link (reported as any drop).
    void dropBrokenStream(const char *why);
    void onPartialPacketTimeout();
    // The server's machine went silent: dropped as a broken stream is.
    void onSilent(const QString &why);

    QTcpSocket *socket = nullptr;
    LinkWatch *watch = nullptr;
    QTimer *partialPacketTimer = nullptr; // single shot, armed while a packet is begun
    quint16 serverPort = defaultPort;
    int connectTimeoutMs = defaultConnectTimeoutMs;
    bool headerRead = false;
    NetPacketHeader current;  // header of the packet being read
    quint32 bodyReceived = 0; // body bytes of the current packet collected so far
    quint32 skipRemaining = 0; // body bytes of a 54 still to be skipped
    quint64 linkSerial = 0;    // counts the drops, so a reader sees one under its feet
    bool delivering = false;   // connected, and not dropped by the program since
    bool readerRunning = false; // inside readPackets (a handler may run a local loop)
    bool closedUnderHandler = false; // the server closed while the reader ran; the report waits
};
