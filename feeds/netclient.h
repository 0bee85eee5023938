#pragma once

// Client of the market-data bar server: fixed 20-byte requests, replies made
// of a 20-byte header and a payload whose length the header gives. The client
// knows nothing of bars; MarketDataCenter is its only caller and listener.
// GUI thread only.
//
// Between replies the server says nothing, and a request is bounded by the
// broker's in-flight time-out. An idle link is watched through TCP
// (linkwatch.h): one whose server machine is silent for the silence bound
// (20 s) is dropped and reported (errorOccurred), so the next request dials
// afresh instead of waiting on a link that died, and a command the server
// pushes is not awaited on it.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class LinkWatch;
class QTcpSocket;

// Request and reply header, little-endian on the wire.
//   0 cmd u16     51 stock bars, 54 index bars; 52 server command in a reply
//   2 period u16  server period code; the command number of a server command
//   4 count i16   bars wanted (negative: bars after the anchor); 0 in a reply: no data
//   6 reserved
//   8 times u32   anchor date yyyymmdd (0 latest); update stamp of a command
//  12 code u32    the six-digit code as a number
//  16 length u32  payload bytes after the header
struct BarRequestHeader
{
    static constexpr int Size = 20;

    quint16 cmd = 0;
    quint16 period = 0;
    qint16 count = 0;
    quint16 reserved = 0;
    quint32 times = 0;
    quint32 code = 0;
    quint32 length = 0;

    QByteArray toBytes() const;
    // Reads Size bytes at data; the caller checks that they are there.
    static BarRequestHeader fromBytes(const char *data);
};

class NetClient : public QObject
{
    Q_OBJECT
public:
    enum : quint16 { CmdStockBars = 51, CmdServerCommand = 52, CmdIndexBars = 54 };
    static constexpr int DefaultPort = 5558;
    static constexpr int DefaultConnectTimeoutMs = 3000;
    static constexpr int DefaultSilenceBoundMs = 20000;
    // A reply announcing more payload than this drops the link: the largest
    // bar reply is 32767 records of 32 bytes, the rest is slack.
    static constexpr quint32 MaxPayloadLength = 32u * 32767u + 4096u;

    explicit NetClient(QObject *parent = nullptr);
    ~NetClient() override;

    // (Re)connects. An open link to the same host and port is kept (and
    // connected() emitted again); any other endpoint opens a new link.
    void connectToServer(const QString &host, int port);
    // Writes one request, connecting first when needed. A request made while
    // not connected waits for the link; a newer one replaces it.
    void sendRequest(uint code, short period, short count, uint times, short cmd);

    // Drops the link with whatever it carries (a half-read reply, a request
    // waiting for the connect); the next sendRequest opens a new one. For a
    // link that stopped answering: a late reply on it is never read.
    void dropLink();

    // The bar port of the settings (Server/barport, DefaultPort unless set):
    // where a request goes before any connectToServer.
    static int configuredBarPort();

    // Shortened in tests; 3000 ms by default.
    void setConnectTimeout(int ms);
    // How long the server's machine may be silent (see above); tests
    // shorten it.
    void setSilenceBound(int ms);
    bool isConnected() const;

signals:
    // cmd is the reply's own, 51 or 54: one code may be a stock and an index.
    void dataReceived(uint code, short period, short cmd, QByteArray data);
    void historyLoadFinished(uint code, short period, short cmd);
    void commandReceived(short cmd, uint times, uint code, QByteArray payload);
    void errorOccurred(QString msg);
    // Bytes came in on the link, whole replies or a piece of one: it is not
    // silent.
    void bytesArrived();
    void connected();
    void disconnected();

private slots:
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError socketError);
    void onConnectTimeout();

private:
    void writeRequest(const QByteArray &request);
    void resetReassembly();

    QTcpSocket *m_socket = nullptr;
    LinkWatch *m_watch = nullptr;
    QString m_host;
    int m_port = 0;
    QString m_linkHost; // the host the current link was opened to
    QByteArray m_buffer;
    qint64 m_expected = -1; // payload bytes awaited; -1 while a header is awaited
    BarRequestHeader m_header;
    QTimer m_connectTimer;
    QByteArray m_pending;
};
