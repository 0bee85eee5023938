/*
 * Drives the login of Monitor against a fake web server and checks the signed form it sends and
 * what a reply leaves in the global login state. Before a test function runs, init() starts the
 * server, stores the key, pins the clock and resets the globals; the test then builds a Monitor,
 * usually calls getdatas(), and compares signals, globals and recorded requests. The helpers at
 * the top do the scrambling on their own, so replies can be made and requests unscrambled without
 * relying on Monitor.
 */
#include "testmain.h"

#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "monitor.h"
#include "netcomm.h"
#include "webapistate.h"
#include "webapitestsupport.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// A test key of 26 bytes; the program ships none.
const char *const keyHex = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a";
// Seconds since the epoch. The signature covers the timestamp, so only a fixed time gives a fixed
// body to compare with.
const qint64 loginTime = 1700000000;

QString testUser()
{
    // Two characters of three UTF-8 bytes each, so that counting characters and counting bytes
    // give different results.
    return QStringLiteral("张三");
}
QString testPassword()
{
    // 22 characters: with six name bytes and the colon the login text has 29 bytes, three more
    // than the key.
    return QStringLiteral("pw100000xyzabcdefghijk");
}

// XOR undoes itself, so this one helper both scrambles a reply payload and unscrambles captured
// credentials. The modulo starts the key again after its last byte: byte 26 meets key byte 0 and
// byte 28 meets key byte 2.
QByteArray xorWithKey(const QByteArray &bytes)
{
    const QByteArray key = QByteArray::fromHex(keyHex);
    QByteArray out = bytes;
    for (int i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

// The login reply as the server sends it: {"data": Base64 of the scrambled payload}.
QByteArray replyFor(const QByteArray &payload)
{
    // The scrambled bytes need not be valid text, so they go through Base64 before they can stand
    // in a JSON string.
    QJsonObject o;
    o.insert(QStringLiteral("data"), QString::fromLatin1(xorWithKey(payload).toBase64()));
    return jsonBytes(o);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every run
// gets its own server, and neither routes nor recorded requests carry over.
class MonitorLoginTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

    void resetLoginState()
    {
        // No reply in these tests carries the role -1, so finding it afterwards shows that the
        // role was left alone.
        loginUserName = testUser();
        loginPassword = testPassword();
        loginRole = -1;
        loginMobile.clear();
        loginToken.clear();
        webLoginSucceeded = true; // every outcome but success must clear it
    }

private slots:
    void init()
    {
        api = new FakeWebApi;
        QVERIFY(api->listen());
        // The address is read only after listen() has succeeded: a failed QVERIFY returns from
        // init(), and Qt Test then skips the test function.
        webApiBaseUrl = api->baseUrl();
        tradeSettings->setValue(QStringLiteral("Setup/loginkey"), QString::fromLatin1(keyHex));
        Clock::pin(QDateTime::fromSecsSinceEpoch(loginTime));
        resetLoginState();
    }
    void cleanup()
    {
        delete api;
        api = nullptr;
        // The setting and the clock are global and would otherwise reach into the next test.
        tradeSettings->remove(QStringLiteral("Setup/loginkey"));
        Clock::pin(QDateTime());
    }

    // The exact bytes the maker's server reads: "+" and "/" left as they
    // are, "=" as "%3D"; the name's UTF-8 bytes run past the key and wrap.
    void bodyIsPinnedByteForByte()
    {
        Monitor m;
        QVERIFY(m.hasLoginKey());
        // 29 login bytes give 40 Base64 characters and the 32 digest bytes give 44, both ending in
        // a single "=", hence one "%3D" in each value.
        QCOMPARE(m.signedQuery(),
                 QByteArray("credentials=RA9yQP1/PKhiH2jwLE4/1HgYjmqLwqY+KmVM8Xw%3D"
                            "&signature=H8K7ucdqZS+DRRfQeiddXN/fxdBZW8OcT1I+J4lg0Q0%3D"
                            "&timestamp=1700000000"));
    }

    void serverReceivesTheSignedForm()
    {
        // A refusal is enough here, as only the request is looked at.
        api->setRoute(QStringLiteral("api/login"), 200, replyFor(R"({"success":false,"message":"x"})"));
        Monitor m;
        m.getdatas(webKindLogin);
        QCOMPARE(api->requests().size(), 1);
        const FakeWebApi::Request r = api->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/login"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // signedQuery() builds the form a second time here; the two bodies agree because the
        // pinned clock has not moved.
        QCOMPARE(r.body, m.signedQuery());

        const QUrlQuery form = r.form();
        // Full decoding turns "%3D" back into "=", while QUrlQuery leaves a "+" as a plus and does
        // not make it a space.
        const auto items = form.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).first, QStringLiteral("credentials"));
        QCOMPARE(items.at(1).first, QStringLiteral("signature"));
        QCOMPARE(items.at(2).first, QStringLiteral("timestamp"));
        QCOMPARE(items.at(2).second, QString::number(loginTime));

        // Scrambled over the UTF-8 bytes, wrapping round the key.
        const QByteArray plain = (testUser() + ':' + testPassword()).toUtf8();
        const QByteArray scrambled = QByteArray::fromBase64(items.at(0).second.toLatin1());
        QCOMPARE(scrambled.size(), plain.size());
        // 29 bytes against 25 characters: this guards the test data, since with a plain ASCII name
        // the size check above could not tell the two countings apart.
        QVERIFY(plain.size() > (testUser() + ':' + testPassword()).size());
        const QByteArray key = QByteArray::fromHex(keyHex);
        // Byte 26 is the first one past the key. It is worked out here without xorWithKey(), so a
        // wrong wrap in that helper cannot hide the same mistake in Monitor.
        QCOMPARE(char(scrambled[26]), char(plain[26] ^ key[0]));
        QCOMPARE(xorWithKey(scrambled), plain);

        QCryptographicHash digest(QCryptographicHash::Sha256);
        // The digest runs over the decoded Base64 text, with "=" and not "%3D", followed directly
        // by the decimal timestamp with no separator.
        digest.addData(items.at(0).second.toUtf8());
        digest.addData(QByteArray::number(loginTime));
        QCOMPARE(items.at(1).second, QString::fromLatin1(digest.result().toBase64()));
    }

    void emptyPasswordSendsNameAndColon()
    {
        loginPassword.clear();
        Monitor m;
        const QUrlQuery form(QString::fromUtf8(m.signedQuery()));
        const QByteArray scrambled = QByteArray::fromBase64(
            form.queryItemValue(QStringLiteral("credentials"), QUrl::FullyDecoded).toLatin1());
        // Six name bytes and the colon remain, so the separator is sent even with nothing after
        // it.
        QCOMPARE(xorWithKey(scrambled), (testUser() + ':').toUtf8());
    }

    void signatureChangesEverySecond()
    {
        Monitor m;
        const QUrlQuery first(QString::fromUtf8(m.signedQuery()));
        Clock::pin(QDateTime::fromSecsSinceEpoch(loginTime + 1));
        const QUrlQuery second(QString::fromUtf8(m.signedQuery()));
        // The time does not enter the credentials; it changes only the timestamp and, through it,
        // the signature.
        QCOMPARE(first.queryItemValue(QStringLiteral("credentials")),
                 second.queryItemValue(QStringLiteral("credentials")));
        QVERIFY(first.queryItemValue(QStringLiteral("signature"))
                != second.queryItemValue(QStringLiteral("signature")));
        QCOMPARE(second.queryItemValue(QStringLiteral("timestamp")), QString::number(loginTime + 1));
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // null: no message at all
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("token");

        // A failed login must leave the entered name in place, so those rows expect it back
        // unchanged.
        const QString typed = testUser();
        QTest::newRow("success")
            << replyFor(R"({"success":true,"login_token":"tok-123",)"
                        R"("userinfo":{"username":"trader01","role":5,"mobile":"13800000000","vip":1}})")
            << QStringLiteral("用户验证成功！") << true << "trader01" << 5 << "13800000000" << "tok-123";
        // A role or mobile missing from a successful reply is stored as 0 or empty text; the -1
        // from the reset does not survive.
        QTest::newRow("success without role")
            << replyFor(R"({"success":true,"login_token":"t","userinfo":{"username":"u2"}})")
            << QStringLiteral("用户验证成功！") << true << "u2" << 0 << "" << "t";
        QTest::newRow("refused") << replyFor(R"({"success":false,"message":"密码错误"})")
                                 << QStringLiteral("密码错误") << false << typed << -1 << "" << "";
        QTest::newRow("success missing") << replyFor(R"({"message":"账号已停用"})")
                                         << QStringLiteral("账号已停用") << false << typed << -1 << ""
                                         << "";
        // QString("") is empty but not null, so this row expects one message with an empty text,
        // unlike the QString() rows, which expect none.
        QTest::newRow("refused without message") << replyFor(R"({"success":false})") << QString("")
                                                 << false << typed << -1 << "" << "";
        // "success":true alone is not enough: without a userinfo object the flag is cleared, the
        // token "t" is not kept and no message is sent.
        QTest::newRow("no userinfo") << replyFor(R"({"success":true,"login_token":"t"})") << QString()
                                     << false << typed << -1 << "" << "";
        QTest::newRow("userinfo not an object")
            << replyFor(R"({"success":true,"userinfo":"u","login_token":"t"})") << QString() << false
            << typed << -1 << "" << "";
        QTest::newRow("payload not JSON") << replyFor("<html>") << QStringLiteral("服务器无法连接！")
                                          << false << typed << -1 << "" << "";
        QTest::newRow("payload an array") << replyFor("[true]") << QStringLiteral("服务器无法连接！")
                                          << false << typed << -1 << "" << "";
        // The last two rows bypass replyFor(), because here the outer reply itself holds nothing
        // to unscramble.
        QTest::newRow("empty data") << QByteArray(R"({"data":""})") << QString() << false << typed
                                    << -1 << "" << "";
        QTest::newRow("outer reply not JSON") << QByteArray("busy") << QString() << false << typed
                                              << -1 << "" << "";
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(bool, succeeded);
        QFETCH(QString, user);
        QFETCH(int, role);
        QFETCH(QString, mobile);
        QFETCH(QString, token);

        api->setRoute(QStringLiteral("api/login"), 200, reply);
        Monitor m;
        QSignalSpy texts(&m, &Monitor::loginmsg);
        // The checks follow without running an event loop, so getdatas() has to finish the whole
        // exchange, signal included, before it returns.
        m.getdatas(webKindLogin);
        if (message.isNull()) {
            QVERIFY(texts.isEmpty());
        } else {
            QCOMPARE(texts.size(), 1);
            QCOMPARE(texts.first().at(0).toString(), message);
            QCOMPARE(texts.first().at(1).toInt(), 0);
        }
        QCOMPARE(webLoginSucceeded, succeeded);
        QCOMPARE(loginUserName.value(), user);
        QCOMPARE(loginRole, role);
        QCOMPARE(loginMobile, mobile);
        QCOMPARE(loginToken, token);
    }

    // No key in the source: without the setting the login is refused before
    // anything is sent, and nothing divides by a key length of 0.
    void missingKeyRefusesTheLogin_data()
    {
        QTest::addColumn<QVariant>("setting");
        // An invalid QVariant tells the test to remove the setting that init() stored; the other
        // rows overwrite it.
        QTest::newRow("missing") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("no hex digits") << QVariant(QStringLiteral("zz"));
    }
    void missingKeyRefusesTheLogin()
    {
        QFETCH(QVariant, setting);
        if (setting.isValid())
            tradeSettings->setValue(QStringLiteral("Setup/loginkey"), setting);
        else
            tradeSettings->remove(QStringLiteral("Setup/loginkey"));
        // The route would answer, so a request sent by mistake would show up in requests() below.
        api->setRoute(QStringLiteral("api/login"), 200, replyFor(R"({"success":true})"));
        Monitor m;
        QVERIFY(!m.hasLoginKey());
        QVERIFY(m.signedQuery().isEmpty());
        QSignalSpy texts(&m, &Monitor::loginmsg);
        m.getdatas(webKindLogin);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().at(0).toString(), Monitor::noLoginKeyText());
        QVERIFY(api->requests().isEmpty());
        // resetLoginState() set this to true, so the refusal itself must have cleared it.
        QVERIFY(!webLoginSucceeded);
        // getdatas() stops before there is a reply, so the parser is called directly to show that
        // it refuses on its own, with a second message.
        m.parseLoginReply(QStringLiteral("AAAA"));
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.last().at(0).toString(), Monitor::noLoginKeyText());
    }

    void secretsStayOutOfTheDebugOutput()
    {
        Monitor m;
        m.setRequestTimeout(150);
        // Taken before the capture starts. The credentials do not depend on the time, so this one
        // text stands for all three logins below.
        const QString credentials = QUrlQuery(QString::fromUtf8(m.signedQuery()))
                                        .queryItemValue(QStringLiteral("credentials"));
        DebugCapture debug;
        api->setRoute(QStringLiteral("api/login"), 200,
                      replyFor(R"({"success":true,"login_token":"secret-token-42",)"
                               R"("userinfo":{"username":"trader01","role":1}})"));
        m.getdatas(webKindLogin);
        QVERIFY(webLoginSucceeded);
        api->setRoute(QStringLiteral("api/login"), 500, "{}");
        m.getdatas(webKindLogin);
        // The delay of 2000 is far above the request timeout of 150, which makes this the login
        // that gets no answer in time, after a success and a status 500.
        api->setRoute(QStringLiteral("api/login"), 200, "{}", 2000);
        m.getdatas(webKindLogin);
        // With nothing captured the loop would pass without checking anything.
        QVERIFY(!debug.lines().isEmpty());
        for (const QString &line : debug.lines()) {
            QVERIFY2(!line.contains(testPassword()), qPrintable(line));
            // Hex digits can be printed in either case, so the key is searched for without regard
            // to it.
            QVERIFY2(!line.contains(QLatin1String(keyHex), Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("secret-token-42")), qPrintable(line));
            QVERIFY2(!line.contains(credentials), qPrintable(line));
        }
    }
};
KELVANE_TEST(MonitorLoginTest)

#include "tst_monitorlogin.moc"
