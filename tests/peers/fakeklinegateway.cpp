/*
 * Plays a K-line server inside the test's own event loop. Accepted sockets join one client list,
 * and the texts they send are parsed, recorded and announced by signal; a "get" is then answered
 * from the stored history, while pushes go to every connected client. The list holds guarded
 * pointers and is not pruned, so loops over it have to skip entries whose socket is gone. The wait
 * methods keep the event loop running, which is what lets sockets make progress while a test
 * blocks. History has to be stored before the client asks, because a request without a match gets
 * no reply.
 */
#include "fakeklinegateway.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QWebSocket>
#include <QTest>

namespace {

// Builds the history key. Market and period ignore case, the code does not: " SH ", "600000" and
// "1D" give "sh|600000|1d".
QString keyOf(const QString &market, const QString &code, const QString &period)
{
    return market.trimmed().toLower() + QLatin1Char('|') + code.trimmed() + QLatin1Char('|')
           + period.trimmed().toLower();
}

} // namespace

FakeKlineGateway::FakeKlineGateway(QObject *parent)
    : QObject(parent)
    , server(QStringLiteral("fake gateway"), QWebSocketServer::NonSecureMode)
{
    connect(&server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *s = server.nextPendingConnection()) {
            s->setParent(this);
            clients.append(s);
            ++connections;
            connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &t) { onMessage(s, t); });
            // The deferred delete turns this socket's entry in clients into null, while
            // connections keeps counting it.
            connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool FakeKlineGateway::listen(quint16 port)
{
    // The port that close() put on hold has to be given up before the server can bind it again.
    if (port != 0 && port == held.port())
        held.release();
    return server.listen(QHostAddress::LocalHost, port);
}

void FakeKlineGateway::close()
{
    // Read the port first, since serverPort() is 0 once the server has stopped listening. Clients
    // already accepted stay connected; dropClients() is what cuts them.
    const quint16 port = server.serverPort();
    server.close();
    if (port != 0)
        held.hold(port);
}

quint16 FakeKlineGateway::port() const
{
    return server.serverPort();
}

QString FakeKlineGateway::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(port());
}

int FakeKlineGateway::clientCount() const
{
    int n = 0;
    for (const auto &c : clients)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

bool FakeKlineGateway::waitForClients(int count, int ms)
{
    // Returns as soon as enough clients are connected at the same time, or false after ms
    // milliseconds.
    return QTest::qWaitFor([this, count] { return clientCount() >= count; }, ms);
}

bool FakeKlineGateway::waitForMessages(int count, int ms)
{
    return QTest::qWaitFor([this, count] { return received.size() >= count; }, ms);
}

QVector<QJsonObject> FakeKlineGateway::messagesWithOp(const QString &op) const
{
    QVector<QJsonObject> out;
    for (const QJsonObject &m : received)
        if (m.value(QLatin1String("op")).toString() == op)
            out.append(m);
    return out;
}

void FakeKlineGateway::setHistory(const QString &market, const QString &code, const QString &period,
                                  const QJsonArray &bars)
{
    history.insert(keyOf(market, code, period), bars);
}

void FakeKlineGateway::setDayHistory(const QString &market, const QString &code, const QVector<QDate> &days,
                                     double firstClose)
{
    QJsonArray bars;
    for (int i = 0; i < days.size(); ++i) {
        // With firstClose 10 the third bar (i = 2) opens and closes at 10.02, with high 10.22 and
        // low 9.82.
        const double c = firstClose + 0.01 * i;
        bars.append(bar(market, code, QStringLiteral("1d"), QDateTime(days[i], QTime(0, 0)).toMSecsSinceEpoch(), c,
                        c + 0.2, c - 0.2, c, 5000, 40000, true));
    }
    setHistory(market, code, QStringLiteral("1d"), bars);
}

QVector<QDate> FakeKlineGateway::weekdays(const QDate &first, int n)
{
    QVector<QDate> days;
    for (QDate d = first; days.size() < n; d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            days << d;
    return days;
}

QJsonObject FakeKlineGateway::bar(const QString &market, const QString &code, const QString &period,
                                  qint64 barStart, double open, double high, double low, double close,
                                  double volume, double amount, bool closed)
{
    QJsonObject b;
    b.insert(QStringLiteral("market"), market);
    b.insert(QStringLiteral("code"), code);
    b.insert(QStringLiteral("period"), period);
    // JSON numbers are doubles, which hold millisecond timestamps exactly.
    b.insert(QStringLiteral("bar_start"), double(barStart));
    b.insert(QStringLiteral("bar_end"), double(barStart) + 60);
    b.insert(QStringLiteral("o"), open);
    b.insert(QStringLiteral("h"), high);
    b.insert(QStringLiteral("l"), low);
    b.insert(QStringLiteral("c"), close);
    b.insert(QStringLiteral("v"), volume);
    b.insert(QStringLiteral("a"), amount);
    b.insert(QStringLiteral("is_closed"), closed);
    b.insert(QStringLiteral("ts"), double(barStart));
    return b;
}

void FakeKlineGateway::sendJson(const QJsonObject &message)
{
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void FakeKlineGateway::sendText(const QString &text)
{
    for (const auto &c : clients)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            c->sendTextMessage(text);
}

void FakeKlineGateway::pushBar(const QJsonObject &b)
{
    // Works on a copy, so the caller's bar stays without the "type" member.
    QJsonObject m = b;
    m.insert(QStringLiteral("type"), QStringLiteral("kline"));
    sendJson(m);
}

void FakeKlineGateway::dropClients()
{
    for (const auto &c : clients)
        if (c)
            c->abort();
}

void FakeKlineGateway::onMessage(QWebSocket *from, const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QJsonObject m;
    // Valid JSON that is not an object, such as an array, also ends up under "raw".
    if (doc.isObject())
        m = doc.object();
    else
        m.insert(QStringLiteral("raw"), text);
    received.append(m);
    // Emitted before the answer is looked up, so a directly connected slot can still store history
    // or hold it for this very request.
    emit messageReceived(m);

    if (m.value(QLatin1String("op")).toString() != QLatin1String("get") || holdHistory)
        return;
    const QString market = m.value(QLatin1String("market")).toString();
    const QString code = m.value(QLatin1String("code")).toString();
    const QString period = m.value(QLatin1String("period")).toString();
    const auto it = history.constFind(keyOf(market, code, period));
    if (it == history.constEnd())
        return;
    QJsonObject reply;
    reply.insert(QStringLiteral("op"), QStringLiteral("get"));
    reply.insert(QStringLiteral("type"), QStringLiteral("history_kline"));
    reply.insert(QStringLiteral("ok"), true);
    // The reply repeats market, code and period as the client spelled them, not in the normalised
    // form of the key.
    reply.insert(QStringLiteral("market"), market);
    reply.insert(QStringLiteral("code"), code);
    reply.insert(QStringLiteral("period"), period);
    reply.insert(QStringLiteral("data"), it.value());
    // Only the client that asked gets the history, unlike sendJson().
    from->sendTextMessage(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}
