/*
 * Feeds JSON replies to Monitor's one-minute bar parser and checks both outlets of the result: the
 * intradayM1Buffered signal and the bars that intradayBars() returns. bar() and dayOfBars() build
 * the input, and payloadOf() unpacks the JSON array the signal carries. Most tests call
 * parseIntradayBars() directly on a local Monitor, so the spy holds the emission as soon as the
 * call returns. slotsSendTheRequest() instead runs the slots on a worker thread against
 * FakeWebApi, which is why it has to wait for the answer.
 */
#include "testmain.h"

#include "fakewebapi.h"
#include "globals.h"
#include "monitor.h"
#include "netcomm.h"
#include "webapitestsupport.h"

#include <QSignalSpy>
#include <QThread>
#include <QTest>

namespace {

// The other prices hang on close: a close of 10 gives open 9.9, high 10.2 and low 9.8, and with
// the default vol of 1000 an amount of 10000. replyShapes() checks against these numbers, so a
// change to the offsets or the default breaks it.
QJsonObject bar(const QString &date, const QString &time, double close, double vol = 1000)
{
    return QJsonObject{{"date", date}, {"time", time}, {"open", close - 0.1}, {"high", close + 0.2},
                       {"low", close - 0.2}, {"close", close}, {"vol", vol}, {"amount", close * vol}};
}

// n one-minute bars of a day from 09:31 on.
QJsonArray dayOfBars(const QString &date, int n, double firstClose = 10)
{
    QJsonArray out;
    QTime t(9, 31);
    // Closes rise by 0.01 a bar and times run on without a midday break: bar 29 is 1000, and the
    // last of 300 bars is 1430.
    for (int i = 0; i < n; ++i) {
        out.append(bar(date, t.toString(QStringLiteral("HHmm")), firstClose + i * 0.01));
        t = t.addSecs(60);
    }
    return out;
}

// An emission holds code, isIndex, date key and payload, in that order. Bytes that are no JSON
// array give an empty result.
QJsonArray payloadOf(const QList<QVariant> &emission)
{
    return QJsonDocument::fromJson(emission.at(3).toByteArray()).array();
}

// A client on its own thread that records the bars it hands on.
struct IntradayClient : MonitorThread
{
    QObject receiver; // on the test's thread: emissions arrive queued
    QList<QList<QVariant>> buffered;

    IntradayClient()
    {
        // With receiver as the context object the lambda runs on the test's thread, from its event
        // loop. So buffered needs no lock, but it fills only while the test processes events.
        QObject::connect(monitor, &Monitor::intradayM1Buffered, &receiver,
                         [this](const QString &code, bool isIndex, const QString &key,
                                const QByteArray &payload) {
                             buffered.append({code, isIndex, key, payload});
                         });
    }
    // Posts the slot call to the monitor's thread and returns at once; the result shows up in
    // buffered later. The slot is looked up before invokeMethod() returns, so its name may be a
    // temporary, and the code is copied into the queued event.
    void request(const char *slot, const QString &code)
    {
        QMetaObject::invokeMethod(monitor, slot, Qt::QueuedConnection, Q_ARG(QString, code));
    }
};

} // namespace

class MonitorIntradayTest : public QObject
{
    Q_OBJECT
private slots:
    void replyShapes_data()
    {
        QTest::addColumn<QJsonDocument>("reply");
        const QJsonArray bars = dayOfBars(QStringLiteral("2024-01-05"), 3);
        // The first stock has no bars, so the parser has to go on to the next one instead of
        // settling on the first.
        QTest::newRow("stocks with items")
            << QJsonDocument(QJsonObject{
                   {"stocks", QJsonArray{QJsonObject{{"items", QJsonArray{}}},
                                         QJsonObject{{"items", bars}}}}});
        QTest::newRow("stocks as bars") << QJsonDocument(QJsonObject{{"stocks", bars}});
        QTest::newRow("items") << QJsonDocument(QJsonObject{{"items", bars}});
        QTest::newRow("data array") << QJsonDocument(QJsonObject{{"data", bars}});
        QTest::newRow("data.items")
            << QJsonDocument(QJsonObject{{"data", QJsonObject{{"items", bars}}}});
        QTest::newRow("bare array") << QJsonDocument(bars);
    }
    void replyShapes()
    {
        QFETCH(QJsonDocument, reply);
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        QVERIFY(m.parseIntradayBars(reply));
        QCOMPARE(buffered.size(), 1);
        QCOMPARE(buffered.first().at(2).toString(), QStringLiteral("20240105"));
        const QJsonArray payload = payloadOf(buffered.first());
        QCOMPARE(payload.size(), 3);
        const QJsonObject first = payload.at(0).toObject();
        QCOMPARE(first.value("time").toString(), QStringLiteral("0931"));
        QCOMPARE(first.value("minute").toInt(), 931);
        // Prices pass through float on the way. 10.2 comes back as the float nearest to it, which
        // differs from the double 10.2 by more than QCOMPARE tolerates, hence the cast from 10.2f.
        QCOMPARE(first.value("close").toDouble(), double(10.0f));
        QCOMPARE(first.value("high").toDouble(), double(10.2f));
        // vol goes out in hundreds, 1000 / 100 = 10, while amount stays 10 * 1000 = 10000.
        QCOMPARE(first.value("vol").toDouble(), 10.0);
        QCOMPARE(first.value("amount").toDouble(), 10000.0);
        QCOMPARE(payload.at(2).toObject().value("minute").toInt(), 933);

        const std::vector<ChartShow::KLineData> kept = m.intradayBars(false);
        QCOMPARE(int(kept.size()), 3);
        QCOMPARE(kept.front().timeKey, QDateTime(QDate(2024, 1, 5), QTime(9, 31)).toSecsSinceEpoch());
        QCOMPARE(kept.front().hourMinute, 931);
        // The stored bar tells its day through timeKey; the date text stays empty. A reply parsed
        // directly like this counts as stock data, so the index side has no bars.
        QVERIFY(kept.front().date.isEmpty());
        QVERIFY(m.intradayBars(true).empty());
    }

    void noBarsNoSignal_data()
    {
        QTest::addColumn<QJsonDocument>("reply");
        QTest::newRow("empty object") << QJsonDocument(QJsonObject{});
        QTest::newRow("stocks without usable items")
            << QJsonDocument(QJsonObject{{"stocks", QJsonArray{QJsonObject{{"items", QJsonArray{}}}}}});
        QTest::newRow("no date key")
            << QJsonDocument(QJsonArray{QJsonObject{{"time", "0931"}, {"close", 1}}});
        QTest::newRow("no time") << QJsonDocument(QJsonArray{QJsonObject{{"date", "20240105"}}});
    }
    void noBarsNoSignal()
    {
        QFETCH(QJsonDocument, reply);
        Monitor m;
        // Two good bars go in first, and the spy starts after them, so that it can catch only a
        // signal from the bad reply.
        QVERIFY(m.parseIntradayBars(QJsonDocument(dayOfBars(QStringLiteral("20240104"), 2))));
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        QVERIFY(!m.parseIntradayBars(reply));
        QVERIFY(buffered.isEmpty());
        QCOMPARE(int(m.intradayBars(false).size()), 2); // the last reply's bars stay
    }

    void times_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<int>("minute"); // 0: the bar is skipped
        QTest::addColumn<QString>("text");
        // minute is hour * 100 + minute, so 09:31 is 931 and not a count of minutes since
        // midnight. The text is trimmed and otherwise passed on as it came, with its colon or
        // seconds.
        QTest::newRow("0931") << QJsonObject{{"time", "0931"}} << 931 << "0931";
        QTest::newRow("09:31") << QJsonObject{{"time", "09:31"}} << 931 << "09:31";
        QTest::newRow("with seconds") << QJsonObject{{"time", " 09:31:00 "}} << 931 << "09:31:00";
        QTest::newRow("tm") << QJsonObject{{"tm", "1415"}} << 1415 << "1415";
        // 00:00 yields minute 0, which counts as no time, so hour and minute step in: 9 * 100 + 32
        // = 932, and the text is rebuilt as 09:32. A numeric time is no text and takes the same
        // path: 13 and 5 give 1305 and 13:05.
        QTest::newRow("midnight falls back") << QJsonObject{{"time", "00:00"}, {"hour", 9}, {"minute", 32}}
                                             << 932 << "09:32";
        QTest::newRow("number time falls back") << QJsonObject{{"time", 931}, {"hour", 13}, {"minute", 5}}
                                                << 1305 << "13:05";
        QTest::newRow("midnight, nothing else") << QJsonObject{{"time", "00:00"}} << 0 << "";
        QTest::newRow("hour out of range") << QJsonObject{{"hour", 24}, {"minute", 1}} << 0 << "";
    }
    void times()
    {
        QFETCH(QJsonObject, members);
        QFETCH(int, minute);
        QFETCH(QString, text);
        QJsonObject b = members;
        b.insert(QStringLiteral("date"), QStringLiteral("20240105"));
        b.insert(QStringLiteral("close"), 9.5);
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        m.parseIntradayBars(QJsonDocument(QJsonArray{b}));
        if (minute == 0) {
            QVERIFY(buffered.isEmpty());
            return;
        }
        QCOMPARE(buffered.size(), 1);
        const QJsonObject out = payloadOf(buffered.first()).at(0).toObject();
        QCOMPARE(out.value("minute").toInt(), minute);
        QCOMPARE(out.value("time").toString(), text);
    }

    void dateKeys_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QString>("key");
        QTest::newRow("dashed") << QJsonObject{{"date", "2024-01-05"}} << "20240105";
        QTest::newRow("with a time") << QJsonObject{{"date", "2024-01-05 09:31:00"}} << "20240105";
        QTest::newRow("day text") << QJsonObject{{"day", "2024/01/05"}} << "20240105";
        // An empty date does not stop the search: trade_date is tried as well.
        QTest::newRow("trade_date") << QJsonObject{{"date", ""}, {"trade_date", "20240105"}} << "20240105";
        // A number under date is not read as text, and 24-1-5 is too short for a full date. Both
        // fall back to the parts: year 2024, month 1 and day 5, padded to 20240105.
        QTest::newRow("number date uses the parts")
            << QJsonObject{{"date", 20240105}, {"year", 2024}, {"month", 1}, {"day", 5}} << "20240105";
        QTest::newRow("short text uses the parts")
            << QJsonObject{{"date", "24-1-5"}, {"year", 2024}, {"month", 1}, {"day", 5}} << "20240105";
        // Parts that make no acceptable day give an empty key instead of a malformed one such as
        // 20241305.
        QTest::newRow("parts out of range") << QJsonObject{{"year", 2024}, {"month", 13}, {"day", 5}} << "";
        QTest::newRow("year 1900") << QJsonObject{{"year", 1900}, {"month", 1}, {"day", 5}} << "";
        QTest::newRow("nothing") << QJsonObject{} << "";
    }
    void dateKeys()
    {
        QFETCH(QJsonObject, members);
        QFETCH(QString, key);
        QCOMPARE(Monitor::dateKeyOf(members), key);
    }

    void firstText()
    {
        // Keys are tried in the order given. The first holds a number and the second only blanks,
        // so both are passed over, and the third is returned trimmed.
        const QJsonObject o{{"a", 5}, {"b", "  "}, {"c", " x "}};
        QCOMPARE(firstNonEmptyText(o, "a", "b", "c"), QStringLiteral("x"));
        QCOMPARE(firstNonEmptyText(o, "", "c"), QStringLiteral("x"));
        QCOMPARE(firstNonEmptyText(o, "a", "b"), QString());
    }

    void keepsTheLast240()
    {
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        // 300 bars run from 09:31 to 14:30; the first 300 - 240 = 60 are dropped, from the payload
        // and from the stored bars alike.
        QVERIFY(m.parseIntradayBars(QJsonDocument(dayOfBars(QStringLiteral("20240105"), 300))));
        const QJsonArray payload = payloadOf(buffered.first());
        QCOMPARE(payload.size(), 240);
        // Bar 60 (0-based) is the first kept: 09:31 + 60 minutes.
        QCOMPARE(payload.first().toObject().value("minute").toInt(), 1031);
        QCOMPARE(int(m.intradayBars(false).size()), 240);
    }

    void newestDayOnly()
    {
        // The day is that of the last dated element in reply order, not the highest date. Here
        // 20240104 comes last and wins with its three bars, although 20240105 is present.
        QJsonArray olderLast = dayOfBars(QStringLiteral("20240105"), 2);
        for (const QJsonValue &v : dayOfBars(QStringLiteral("20240104"), 3))
            olderLast.append(v);
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        QVERIFY(m.parseIntradayBars(QJsonDocument(olderLast)));
        QCOMPARE(buffered.first().at(2).toString(), QStringLiteral("20240104"));
        QCOMPARE(payloadOf(buffered.first()).size(), 3);

        // The last element carries no date: the newest dated one counts.
        QJsonArray trailing = dayOfBars(QStringLiteral("20240104"), 1);
        for (const QJsonValue &v : dayOfBars(QStringLiteral("20240105"), 2))
            trailing.append(v);
        // Without a date this element belongs to no day: it neither picks the day nor joins the
        // two bars of 20240105.
        trailing.append(QJsonObject{{"time", "1500"}});
        QVERIFY(m.parseIntradayBars(QJsonDocument(trailing)));
        QCOMPARE(buffered.last().at(2).toString(), QStringLiteral("20240105"));
        QCOMPARE(payloadOf(buffered.last()).size(), 2);
    }

    // One bar per minute in time order: a reply out of order, or with a
    // minute twice (the later one counts), is put right; a reply in order
    // stays as it is.
    void oneBarPerMinuteInOrder_data()
    {
        QTest::addColumn<QJsonArray>("reply");
        QTest::addColumn<QList<int>>("minutes");
        QTest::addColumn<double>("closeOf0932");
        const QString d = QStringLiteral("20240105");
        QTest::newRow("in order") << QJsonArray{bar(d, "0931", 10), bar(d, "0932", 11), bar(d, "0933", 12)}
                                  << QList<int>{931, 932, 933} << 11.0;
        QTest::newRow("newest first") << QJsonArray{bar(d, "0933", 12), bar(d, "0932", 11), bar(d, "0931", 10)}
                                      << QList<int>{931, 932, 933} << 11.0;
        // The second 0932 replaces the first instead of being added: two bars remain and the close
        // is 11.5, not 11.
        QTest::newRow("a minute twice") << QJsonArray{bar(d, "0931", 10), bar(d, "0932", 11), bar(d, "0932", 11.5)}
                                        << QList<int>{931, 932} << 11.5;
    }
    void oneBarPerMinuteInOrder()
    {
        QFETCH(QJsonArray, reply);
        QFETCH(QList<int>, minutes);
        QFETCH(double, closeOf0932);
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        QVERIFY(m.parseIntradayBars(QJsonDocument(reply)));
        QList<int> got;
        double close = 0;
        for (const QJsonValue &v : payloadOf(buffered.first())) {
            got << v.toObject().value("minute").toInt();
            if (got.last() == 932)
                close = v.toObject().value("close").toDouble();
        }
        QCOMPARE(got, minutes);
        QCOMPARE(close, closeOf0932);
        QCOMPARE(int(m.intradayBars(false).size()), minutes.size());
    }

    void barsWithoutPrices()
    {
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        // Date and time are enough for a bar. Missing prices and volume read as 0 and do not cause
        // it to be dropped.
        QVERIFY(m.parseIntradayBars(
            QJsonDocument(QJsonArray{QJsonObject{{"date", "20240105"}, {"time", "0931"}}})));
        const QJsonObject out = payloadOf(buffered.first()).at(0).toObject();
        QCOMPARE(out.value("open").toDouble(), 0.0);
        QCOMPARE(out.value("close").toDouble(), 0.0);
        QCOMPARE(out.value("vol").toDouble(), 0.0);
    }

    // The training room's slots send kind 5 themselves.
    void slotsSendTheRequest_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sentCode");
        QTest::addColumn<bool>("isIndex");
        QTest::addColumn<double>("volume"); // of a bar with vol 1234567.5
        // The code is trimmed before it is sent. 1234567.5 rounds to 1234568; for a stock / 100
        // leaves 12345, for an index / 10000 leaves 123, the fraction dropped each time.
        QTest::newRow("stock") << "requestIntradayStockKline" << " 600000 " << "/api/stockkline"
                               << "600000" << false << 12345.0;
        QTest::newRow("index") << "requestIntradayIndexKline" << "399001" << "/api/indexkline"
                               << "399001" << true << 123.0;
        // Without a code the index request falls back to 000001.
        QTest::newRow("no code") << "requestIntradayIndexKline" << "" << "/api/indexkline" << "000001"
                                 << true << 123.0;
    }
    void slotsSendTheRequest()
    {
        QFETCH(QString, slot);
        QFETCH(QString, code);
        QFETCH(QString, path);
        QFETCH(QString, sentCode);
        QFETCH(bool, isIndex);
        QFETCH(double, volume);
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        api.setRoute(path, 200,
                     jsonBytes(QJsonObject{
                         {"data", QJsonArray{bar("20240105", "0931", 10, 1234567.5)}}}));

        IntradayClient client;
        client.request(slot.toLatin1().constData(), code);
        // The macro keeps processing events while it waits, and the queued emission needs that to
        // reach buffered.
        QTRY_COMPARE_WITH_TIMEOUT(client.buffered.size(), 1, 3000);
        const FakeWebApi::Request r = api.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, path);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body, (QJsonObject{{"code", sentCode}, {"period", 8}, {"start", 0}, {"numbers", 240}}));

        const QList<QVariant> emission = client.buffered.first();
        // When 000001 went out in place of an empty code, the signal still carries the empty one.
        QCOMPARE(emission.at(0).toString(), sentCode == "000001" ? QString() : sentCode);
        QCOMPARE(emission.at(1).toBool(), isIndex);
        QCOMPARE(payloadOf(emission).at(0).toObject().value("vol").toDouble(), volume);
        // Stock and index bars are stored apart; a reply must fill its own side only.
        QCOMPARE(int(client.monitor->intradayBars(isIndex).size()), 1);
        QVERIFY(client.monitor->intradayBars(!isIndex).empty());
    }

    void volumeRounding()
    {
        Monitor m;
        QSignalSpy buffered(&m, &Monitor::intradayM1Buffered);
        // 149.5 and 149.4 round to 150 and 149, and the division then drops the rest, so both end
        // at 1. The negative volume comes out as 0, not -5.
        QJsonArray bars{bar("20240105", "0931", 10, 149.5), bar("20240105", "0932", 10, 149.4),
                        bar("20240105", "0933", 10, -500)};
        QVERIFY(m.parseIntradayBars(QJsonDocument(bars)));
        const QJsonArray payload = payloadOf(buffered.first());
        QCOMPARE(payload.at(0).toObject().value("vol").toDouble(), 1.0); // 150 / 100
        QCOMPARE(payload.at(1).toObject().value("vol").toDouble(), 1.0); // 149 / 100
        QCOMPARE(payload.at(2).toObject().value("vol").toDouble(), 0.0);
    }
};
KELVANE_TEST(MonitorIntradayTest)

#include "tst_monitorintraday.moc"
