#pragma once

// A bar server for tests: a real QTcpServer on 127.0.0.1 that reads 20-byte
// little-endian requests and answers each from scripted 32-byte records.
// It can split one reply over several writes, merge several replies into one
// write, stall a reply part-way, push server commands, stay silent, or
// refuse connections.

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <heldport.h>

class QTcpServer;
class QTcpSocket;

class FakeBarServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        quint16 cmd = 0;
        quint16 period = 0;
        qint16 count = 0;
        quint32 times = 0;
        quint32 code = 0;
        quint32 length = 0;
        QByteArray raw;     // the 20 header bytes as received
        qint64 atMs = 0;    // when it arrived, ms since the server started
    };

    explicit FakeBarServer(QObject *parent = nullptr);
    ~FakeBarServer() override;

    // Listens on address:port (port 0 picks a free one).
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }

    // The records answered for (cmd, code, period). A positive count gets the
    // last count records, a negative one the first -count dated after the
    // request's anchor day (after none when the anchor is 0); none: count 0.
    void setBars(quint16 cmd, quint32 code, quint16 period, const QByteArray &records);
    // With on, a positive count with an anchor gets the last count records
    // dated on or before the anchor day, as the market's server answers a
    // history load at a date; off (the default), the last count of all.
    void setAnchorsEndHistory(bool on) { m_anchorsEndHistory = on; }
    // Answers carry this code instead of the request's (0: the request's).
    void setReplyCode(quint32 code) { m_replyCode = code; }

    // Silent: requests are recorded and not answered (see answerPending).
    void setSilent(bool silent) { m_silent = silent; }
    // Answers the first n requests recorded while silent (all when n is
    // negative), in order, each on the link it came on.
    void answerPending(int n = -1);
    // The next n replies stall: only their first bytes bytes go out, the
    // rest never does, and the link stays open.
    void stallReplies(int n, int bytes) { m_stallCount = qMax(0, n); m_stallBytes = qMax(0, bytes); }
    // Each reply goes out in parts writes, gapMs apart.
    void setSplitWrites(int parts, int gapMs = 20);
    // Replies are held until n of them can go out in one write.
    void setMergeReplies(int n) { m_mergeCount = qMax(1, n); }
    // Stops listening and drops every client, so connects are refused.
    void refuse();
    // Listens again on the same address and port.
    bool resume();
    void disconnectClients();

    // Pushes a server command (cmd 52) to every client.
    void pushCommand(quint16 number, quint32 times, quint32 code = 0,
                     const QByteArray &payload = QByteArray());
    // Writes bytes as they stand to every client, in one write.
    void writeRaw(const QByteArray &bytes);

    QList<Request> requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // The reply the server would give to a request.
    QByteArray replyFor(const Request &request) const;

    static QByteArray header(quint16 cmd, quint16 period, qint16 count, quint32 times, quint32 code,
                             quint32 length);
    // Prices are the integer hundredths the day layout carries.
    static QByteArray dayRecord(qint32 date, qint32 open, qint32 high, qint32 low, qint32 close,
                                float amount = 0, quint32 volume = 0);
    static QByteArray minuteRecord(int year, int month, int day, int minutes, float open, float high,
                                   float low, float close, float amount = 0, quint32 volume = 0);
    // n day records on consecutive weekdays from first (moved to a weekday),
    // prices rising by one cent a day from base hundredths, volume 100 each.
    static QByteArray daySeries(const QDate &first, int n, qint32 base = 1000);

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer *m_server = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    HeldPort m_closedPort {HeldPort::Unheld {}}; // the port while refusing
    QList<QPointer<QTcpSocket>> m_clients;
    QHash<QTcpSocket *, QByteArray> m_inbox;
    QHash<QString, QByteArray> m_bars;
    QList<Request> m_requests;
    QList<QPair<QPointer<QTcpSocket>, Request>> m_pending;
    QByteArray m_held;
    int m_heldCount = 0;
    quint32 m_replyCode = 0;
    bool m_anchorsEndHistory = false;
    bool m_silent = false;
    int m_splitParts = 1;
    int m_splitGapMs = 20;
    int m_mergeCount = 1;
    int m_stallCount = 0;
    int m_stallBytes = 0;
    int m_connections = 0;
    QElapsedTimer m_clock;
};
