/*
 * Exercises a fake HTTP server through Qt's real network stack, so what is compared is what a
 * client would see on the wire. One test sets routes, sends requests one after another and then
 * reads back what the server recorded; the other sets routes that break off mid-reply and checks
 * the status, error and bytes that reach the client. Server and access manager are local to each
 * test, and the server must be listening before its base URL is used.
 */
#include "testmain.h"

#include "fakewebapi.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// One request through a shared access manager (kept-alive connections).
QNetworkReply *send(QNetworkAccessManager &nam, const QByteArray &method, const QString &url,
                    const QByteArray &body = QByteArray(), const QByteArray &type = QByteArray())
{
    // Blocks in a nested event loop until the reply finishes, since the server runs in this same
    // thread's loop. The reply is returned even after the 3 s limit, so the caller's comparisons
    // then fail; it belongs to the access manager, which deletes it at the end of the test.
    QNetworkRequest request{QUrl(url)};
    if (!type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    request.setRawHeader("Authorization", "Bearer tok");
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 3000))
        qWarning("no reply within 3 s");
    return reply;
}

} // namespace

// The fake web API other tests build on.
class FakeWebApiTest : public QObject
{
    Q_OBJECT
private slots:
    void routesAndRecords()
    {
        FakeWebApi api;
        QVERIFY(api.listen());
        FakeWebApi::Route created;
        created.status = 201;
        created.body = R"({"id":7})";
        // Set with a leading slash, yet reached below as "api/shares", so both spellings name one
        // path. The POST route and the one set without a method stand side by side.
        api.setRoute(QStringLiteral("/api/shares"), created, "POST");
        api.setRoute(QStringLiteral("api/shares"), 200, "[]");
        api.setRoute(QStringLiteral("api/find?x=1"), 200, "with query");
        api.setRoute(QStringLiteral("api/find"), 200, "without query");

        QNetworkAccessManager nam;
        const QString base = api.baseUrl();
        QNetworkReply *post = send(nam, "POST", base + "api/shares", "a=1&b=%E5%BC%A0",
                                   "application/x-www-form-urlencoded");
        QCOMPARE(post->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(post->readAll(), QByteArray(R"({"id":7})"));
        QCOMPARE(send(nam, "GET", base + "api/shares")->readAll(), QByteArray("[]"));
        QCOMPARE(send(nam, "GET", base + "api/find?x=1")->readAll(), QByteArray("with query"));
        // No route has x=2, so the path without its query answers; x=1 above had an exact match.
        QCOMPARE(send(nam, "GET", base + "api/find?x=2")->readAll(), QByteArray("without query"));
        QNetworkReply *missing = send(nam, "DELETE", base + "api/none");
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(missing->readAll(), QByteArray(R"({"error":"Not Found"})"));

        QCOMPARE(api.requests().size(), 5);
        const FakeWebApi::Request first = api.requests().first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(first.form().queryItemValue("b", QUrl::FullyDecoded), QStringLiteral("张"));
        QCOMPARE(api.requestsTo(QStringLiteral("api/find")).size(), 2);
        // Index 3 is the fourth request sent: POST, GET shares, x=1, then x=2.
        QCOMPARE(api.requests().at(3).query, QByteArray("x=2"));
        QCOMPARE(api.requests().at(3).form().queryItemValue("x"), QStringLiteral("2"));
        // Each send waits for its reply, so no two requests overlap.
        QCOMPARE(api.maxInFlight(), 1);
        QCOMPARE(api.inFlight(), 0);
    }

    // What a client sees of a reply that breaks off.
    void brokenReplies()
    {
        using Ending = FakeWebApi::Route::Ending;
        FakeWebApi api;
        QVERIFY(api.listen());
        const QByteArray body(100, 'x');
        // Only 30 of the 100 bytes are sent, while the header still announces 100.
        api.setBrokenRoute(QStringLiteral("cut"), body, Ending::Cut, 30);
        api.setBrokenRoute(QStringLiteral("drop"), body, Ending::Drop);
        api.setBrokenRoute(QStringLiteral("stall"), body, Ending::Stall, 30);

        QNetworkAccessManager nam;
        QNetworkReply *cut = send(nam, "GET", api.baseUrl() + "cut");
        QCOMPARE(cut->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(cut->header(QNetworkRequest::ContentLengthHeader).toInt(), 100);
        QCOMPARE(cut->error(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(cut->readAll(), QByteArray(30, 'x'));

        QNetworkReply *drop = send(nam, "GET", api.baseUrl() + "drop");
        QVERIFY(!drop->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        QCOMPARE(drop->error(), QNetworkReply::RemoteHostClosedError);

        // Sent without the helper, which would wait its full 3 s for a reply that does not finish.
        QNetworkRequest request{QUrl(api.baseUrl() + "stall")};
        QNetworkReply *stall = nam.get(request);
        QVERIFY(QTest::qWaitFor([stall] { return stall->bytesAvailable() == 30; }, 3000));
        QTest::qWait(50);
        QVERIFY(!stall->isFinished());
        QCOMPARE(stall->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        stall->abort();
    }
};
KELVANE_TEST(FakeWebApiTest)

#include "tst_fakewebapi.moc"
