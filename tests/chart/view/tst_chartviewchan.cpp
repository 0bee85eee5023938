/*
 * Tests the analysis request of a chart view from the bars on screen to the drawn and stored
 * answer. One class checks the pure pieces: the window hash, the cache key, the JSON body, the
 * request meta and the service address. The other hosts a real view against a fake local service,
 * lets it ask, and then reads the overlays on the chart, the rows of graphic_cache.db and the
 * recorded message boxes. Its init and cleanup give each test a new service, view and empty cache
 * table, while the stock database is made once. Answers arrive through the event loop, so tests
 * wait for an effect before they count anything.
 */
#include "testmain.h"
#include "blockedsettings.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chanrequest.h"
#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "graphiccache.h"
#include "heldport.h"
#include "kchartwidget.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;

namespace {

const QString Path = QStringLiteral("/v1/analyze/single");
// The clock is pinned to this moment, so a stored updatedAt can be compared exactly. UTC keeps the
// value independent of the machine's time zone.
const QDateTime Noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

ChartShow::KLineData bar(qint64 key, double open, double high, double low, double close, qint64 volume)
{
    ChartShow::KLineData b;
    b.timeKey = key;
    b.date = QDate(int(key / 10000), int(key / 100 % 100), int(key % 100)).toString(QStringLiteral("yyyy-MM-dd"));
    b.open = float(open);
    b.high = float(high);
    b.low = float(low);
    b.close = float(close);
    b.volume = volume;
    return b;
}

// An answer with one bi over the first ten bars and a top fractal on bar at.
QByteArray answer(const KLineList &bars, int at = 5)
{
    // Places are given by the time keys of bars and not by index, so a view can place the answer
    // only on bars with the same keys. The list needs at least ten bars, and at must be a valid
    // index.
    const QJsonObject bi{{QStringLiteral("start"), QJsonObject{{QStringLiteral("ts"), bars[0].timeKey}}},
                         {QStringLiteral("end"), QJsonObject{{QStringLiteral("ts"), bars[9].timeKey}}}};
    const QJsonObject top{{QStringLiteral("ts"), bars[at].timeKey}, {QStringLiteral("kind"), QStringLiteral("顶")}};
    return QJsonDocument(QJsonObject{{QStringLiteral("bis"), QJsonArray{bi}},
                                     {QStringLiteral("fractals"), QJsonArray{top}}})
        .toJson(QJsonDocument::Compact);
}

// An answer whose list holds count copies of one placeable element over
// the first ten bars (a hub for "bi_hubs", a bi for "bis", a top fractal
// for "fractals").
QJsonObject answerOf(const KLineList &bars, const QString &list, int count)
{
    // start and end carry a kind as well as a time key, so the end point can serve as a complete
    // top fractal by itself.
    const QJsonObject start{{QStringLiteral("ts"), bars[0].timeKey}, {QStringLiteral("kind"), QStringLiteral("底")}};
    const QJsonObject end{{QStringLiteral("ts"), bars[9].timeKey}, {QStringLiteral("kind"), QStringLiteral("顶")}};
    QJsonObject element{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
    // A hub is a bi's start and end with the two bounds zg and zd added. A fractal is a single
    // point, so the whole element is replaced by end. Any other list name keeps the plain start
    // and end pair.
    if (list == QLatin1String("bi_hubs")) {
        element.insert(QStringLiteral("zg"), 12);
        element.insert(QStringLiteral("zd"), 11);
    } else if (list == QLatin1String("fractals")) {
        element = end;
    }
    // The copies are identical on purpose: a limit on the number of elements has to count them,
    // not the distinct places they cover.
    QJsonArray elements;
    for (int i = 0; i < count; ++i)
        elements.append(element);
    return QJsonObject{{list, elements}};
}

// Lines are collected ahead of labels, so the expected lists name the bi line before the fractals.
// The filter drops overlays that come from other sources, and an empty result means nothing of the
// analysis is drawn.
QStringList chanIds(const KChartWidget *chart)
{
    QStringList ids;
    for (const OverlayLine &l : chart->waveLineList())
        ids << l.id;
    for (const OverlayLabel &l : chart->textLabelList())
        ids << l.id;
    ids = ids.filter(QStringLiteral("chan_api/"));
    return ids;
}

// Hubs are drawn as boxes, which chanIds does not look at, so they are counted separately by the
// same id prefix.
int chanBoxes(const KChartWidget *chart)
{
    int n = 0;
    for (const OverlayBand &b : chart->overlayBoxList())
        n += b.id.startsWith(QLatin1String("chan_api/")) ? 1 : 0;
    return n;
}

// Gives the texts in the order of the recorded calls, so a comparison with a one-element list
// checks both the wording and that nothing else was said.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.text;
    return out;
}

// A stored analysis of 600000, day, forward, as an earlier request left it.
GraphicCacheEntry earlier(const QString &hash, qint64 updatedAt, const QByteArray &payload, int adjustType = 1)
{
    // The key is built from the same symbol, period, adjust type and hash as the fields, because a
    // row whose key disagrees with its columns would not resemble one the view writes. A caller
    // that changes the symbol has to rebuild the key too. requestMeta stays empty unless the
    // caller fills it.
    GraphicCacheEntry e;
    e.cacheKey = chanCacheKey(QStringLiteral("600000"), 5, adjustType, hash);
    e.category = QStringLiteral("chan");
    e.symbol = QStringLiteral("600000");
    e.periodId = 5;
    e.adjustType = adjustType;
    e.sourceId = QStringLiteral("chan_api_v1");
    e.windowHash = hash;
    e.payload = QJsonDocument::fromJson(payload).object();
    e.createdAt = updatedAt;
    e.updatedAt = updatedAt;
    return e;
}

} // namespace

// The request pieces that need no view.
class ChanRequestTest : public QObject
{
    Q_OBJECT
private slots:
    // Removes the stored service address after each data row, so the row without one really meets
    // an absent setting.
    void cleanup() { chartSettings->remove(QStringLiteral("ChanApi")); }

    void thePartsExampleHash()
    {
        // The hash is the SHA-1 in hex of a plain text: symbol, frequency and adjust type, then
        // the bar's time key, open, high, low, close and volume. Prices are written with up to 15
        // significant digits of the float value, so a changed number format would change the hash
        // and stored rows would no longer match by it.
        const KLineList one{bar(20240102, 7.1, 7.2, 7, 7.1, 12345)};
        const QByteArray text = "600000|86400|1|20240102,7.09999990463257,7.19999980926514,7,7.09999990463257,12345;|1";
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
        QCOMPARE(chanWindowHash(QStringLiteral("600000"), 86400, 1, one), expected);
        // Blanks around the code do not count, in the hash or in the cache key. A different adjust
        // type gives a different hash even for equal bars.
        QCOMPARE(chanWindowHash(QStringLiteral(" 600000\t"), 86400, 1, one), expected);
        QVERIFY(chanWindowHash(QStringLiteral("600000"), 86400, 2, one) != expected);
        QCOMPARE(chanCacheKey(QStringLiteral(" 600000 "), 5, 2, QStringLiteral("abc")),
                 QStringLiteral("chan|600000|5|back|chan_api_v1|abc"));
        // An adjust type outside the known ones is written as none: 7 gives the same text as 0
        // would, while 2 gives back.
        QCOMPARE(chanCacheKey(QStringLiteral("600000"), 0, 7, QStringLiteral("h")),
                 QStringLiteral("chan|600000|0|none|chan_api_v1|h"));
    }

    void barsWithoutATimeKeyAreLeftOut()
    {
        const KLineList sent{bar(20240102, 10, 11, 9, 10.5, 100), bar(20240103, 10.5, 12, 10, 11, 200)};
        KLineList held = sent;
        ChartShow::KLineData zero = sent[0];
        zero.timeKey = 0;
        // After both insertions held is zero, first, negative, second. The bars to skip therefore
        // stand at the front and in the middle, and the two valid ones must keep their order.
        held.prepend(zero);
        ChartShow::KLineData negative = sent[1];
        negative.timeKey = -5;
        held.insert(2, negative);

        const QJsonObject body = ChanRequest::buildBody(QStringLiteral("600000"), 86400, held);
        const QJsonArray bars = body.value(QStringLiteral("bars")).toArray();
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars[0].toObject().value(QStringLiteral("ts")).toDouble(), 20240102.0);
        // The hash must skip the same bars as the body. Otherwise one and the same request would
        // be stored under different keys depending on bars that were not sent.
        QCOMPARE(chanWindowHash(QStringLiteral("600000"), 86400, 1, held),
                 chanWindowHash(QStringLiteral("600000"), 86400, 1, sent));
        const QJsonObject meta = buildChanRequestMeta(QStringLiteral("http://h/"), QStringLiteral("600000"), 5, 1,
                                                      86400, bars, QStringLiteral("hash"));
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared
        // byte for byte. first_ts and last_ts are taken from the bars of the body, so the skipped
        // ones do not show here either.
        QCOMPARE(QJsonDocument(meta).toJson(QJsonDocument::Compact),
                 QByteArray("{\"adjust_type\":\"front\",\"bar_count\":2,\"first_ts\":20240102,\"freq\":86400,"
                            "\"last_ts\":20240103,\"period_id\":5,\"period_text\":\"1d\",\"symbol\":\"600000\","
                            "\"url\":\"http://h/\",\"window_hash\":\"hash\"}"));
        const QJsonObject none = buildChanRequestMeta(QString(), QStringLiteral("600000"), 11, 0, 0, QJsonArray(),
                                                      QString());
        // With no bars the two time keys are left out altogether instead of being written as 0, so
        // a reader can tell an empty window from a real key.
        QVERIFY(!none.contains(QStringLiteral("first_ts")) && !none.contains(QStringLiteral("last_ts")));
        QCOMPARE(none.value(QStringLiteral("period_text")).toString(), QStringLiteral("unknown"));
    }

    void periodTexts()
    {
        // The loop runs one step past both ends of the known ids, 0 to 9, so the twelve texts
        // begin and end with unknown. Case matters: 1m is a minute and 1M a month.
        QStringList texts;
        for (int id = -1; id <= 10; ++id)
            texts << periodFreqText(id);
        QCOMPARE(texts, (QStringList{"unknown", "1m", "5m", "15m", "30m", "60m", "1d", "1w", "1M", "1Q", "1Y",
                                     "unknown"}));
    }

    void serviceAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        const QString def = QStringLiteral("http://127.0.0.1:8000/v1/analyze/single");
        // A null string marks the row in which nothing is stored. The test checks isNull and not
        // isEmpty, so an empty stored value would be a case of its own.
        QTest::newRow("absent") << QString() << def;
        QTest::newRow("http") << "http://10.0.0.5:9000/v1/analyze/single" << "http://10.0.0.5:9000/v1/analyze/single";
        // The blanks around this address must be gone in the result. The rows after it have
        // another scheme, no host or no address at all, and each falls back to the default.
        QTest::newRow("https") << " https://chan.example.org/v1/analyze/single "
                               << "https://chan.example.org/v1/analyze/single";
        QTest::newRow("other scheme") << "file:///etc/passwd" << def;
        QTest::newRow("no host") << "http:///v1" << def;
        QTest::newRow("no address") << "chan server" << def;
    }
    void serviceAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        if (!stored.isNull())
            chartSettings->setValue(QStringLiteral("ChanApi/ServiceUrl"), stored);
        QCOMPARE(ChanRequest::serviceUrl(), used);
    }
};
KELVANE_TEST(ChanRequestTest)

// A chart view asking the analysis service (a fake on 127.0.0.1) and
// drawing, storing and switching its answers.
class ChartViewChanTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeWebApi> api;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<HostedView> hosted;
    // Points at the view inside hosted and is valid only while hosted holds it. A test that closes
    // the view early has to clear this pointer as well.
    ChartView *v = nullptr;
    KLineList bars;

    // Takes the complete address with its path, not just the host part, and writes it to the
    // setting that ChanRequest::serviceUrl reads.
    void pointServiceAt(const QString &base) { chartSettings->setValue(QStringLiteral("ChanApi/ServiceUrl"), base); }

    // A second view on the same settings and file.
    static std::unique_ptr<HostedView> anotherView(const QString &id)
    {
        return std::make_unique<HostedView>(id);
    }

    int storedRows(const QString &where = QStringLiteral("1"))
    {
        // The condition is pasted into the statement as it is, and the default of 1 is true for
        // each row, so it counts the whole table. Reading through RawDb checks the file itself,
        // not what a view or its cache may hold in memory.
        return RawDb(QStringLiteral("graphic_cache.db"))
            .scalar(QStringLiteral("SELECT COUNT(*) FROM GRAPHIC_CACHE WHERE ") + where)
            .toInt();
    }

    // The newest stored row of 600000, day, forward.
    bool storedLatest(GraphicCacheEntry *out, int adjustType = 1)
    {
        // Opens a cache of its own under a separate name, so the lookup does not go through the
        // view's cache. The result is false when the group has no row, and callers test it before
        // they use out.
        GraphicCache cache(QStringLiteral("test_chan_read"));
        return cache.findLatest(QStringLiteral("chan"), QStringLiteral("600000"), 5, adjustType,
                                QStringLiteral("chan_api_v1"), out);
    }

private slots:
    void initTestCase()
    {
        // The bonus row is for 600110 alone. The other tests use 600000, whose shown bars equal
        // the raw ones, and can therefore hash bars directly.
        const QString db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
        // A bonus share issue, so the three adjust types show different prices.
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,"
                                                        "CASH_DIV,RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                        "values ('600110','2020-02-03',1,10,0,0,0,0)")));
    }

    void init()
    {
        // The order matters: the clock is pinned before anything can be stamped, and the service
        // listens and its address is in the settings before the view exists. The cache table is
        // empty at this point, so applying the bars finds no earlier analysis and the view starts
        // without a result.
        Clock::pin(Noon);
        api = std::make_unique<FakeWebApi>();
        QVERIFY(api->listen());
        pointServiceAt(api->baseUrl() + QStringLiteral("v1/analyze/single"));
        prompts = std::make_unique<ScriptedPrompts>();
        hosted = std::make_unique<HostedView>(QStringLiteral("chan_main"));
        v = hosted->view;
        v->setChanRequestTimeout(3000);
        bars = ViewFixtures::dayBars(60);
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, bars);
    }

    void cleanup()
    {
        // The view goes first, so no request of it is still running when the prompts and the
        // service it talks to are destroyed. Deleting the rows lets the next test count from zero.
        hosted.reset();
        prompts.reset();
        api.reset();
        chartSettings->remove(QStringLiteral("ChanApi"));
        RawDb(QStringLiteral("graphic_cache.db")).exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
        Clock::pin(QDateTime());
    }

    void aValidAnswerIsStoredAndDrawn()
    {
        // The route must be set before the tool is chosen, since choosing tool 12 sends the
        // request by itself without a call of requestChanAnalysis.
        api->setRoute(Path, 200, answer(bars));
        v->setDrawTool(12);
        // The answer is handled in the event loop, which the waiting macro keeps running. A plain
        // check here would look before the reply has arrived.
        QTRY_VERIFY(v->indicatorControllerObject()->hasChanApiResult());
        QCOMPARE(chanIds(v->chartWidget()), (QStringList{"chan_api/BI", "chan_api/FRACTAL/0"}));
        QVERIFY(messages(*prompts).isEmpty());

        const FakeWebApi::Request sent = api->lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, Path);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.value(QStringLiteral("bars")).toArray().size(), 60);
        QCOMPARE(body.value(QStringLiteral("config")), QJsonValue(QJsonObject()));

        // The view works out the same hash from the bars it shows. 5 is the period id of a day,
        // 86400 its frequency and 1 the forward adjust type.
        const QString hash = chanWindowHash(QStringLiteral("600000"), 86400, 1, bars);
        GraphicCacheEntry row;
        QVERIFY(storedLatest(&row));
        QCOMPARE(row.cacheKey, chanCacheKey(QStringLiteral("600000"), 5, 1, hash));
        QCOMPARE(row.windowHash, hash);
        // The row's data version is the time key of the last bar sent, and the pinned clock makes
        // the update time exact.
        QCOMPARE(row.dataVersion, bars.last().timeKey);
        QCOMPARE(row.payload, QJsonDocument::fromJson(answer(bars)).object());
        QCOMPARE(row.updatedAt, Noon.toSecsSinceEpoch());
        QCOMPARE(row.expiresAt, qint64(0));
        QCOMPARE(row.requestMeta.value(QStringLiteral("bar_count")).toInt(), 60);
        QCOMPARE(row.requestMeta.value(QStringLiteral("last_ts")).toDouble(), double(bars.last().timeKey));
        QCOMPARE(row.requestMeta.value(QStringLiteral("url")).toString(),
                 api->baseUrl() + QStringLiteral("v1/analyze/single"));
        // The show switches and the style are stored beside the answer. The values expected here
        // are those in force with nothing saved: bis shown, with a line width of 1.
        QCOMPARE(row.renderMeta.value(QStringLiteral("showBis")), QJsonValue(true));
        QCOMPARE(row.renderMeta.value(QStringLiteral("style")).toObject().value(QStringLiteral("biWidth")),
                 QJsonValue(1));

        // The same window again replaces the row under its key.
        Clock::pin(Noon.addSecs(60));
        // The clock has moved on by 60 seconds, so the second write can be told from the first by
        // its update time. Without that step the wait below would already be satisfied by the old
        // row.
        v->requestChanAnalysis();
        QTRY_COMPARE(storedLatest(&row) ? row.updatedAt : 0, Noon.addSecs(60).toSecsSinceEpoch());
        QCOMPARE(api->requestsTo(Path).size(), 2);
        QCOMPARE(storedRows(), 1);

        // The next view of the stock finds it without asking.
        auto other = anotherView(QStringLiteral("chan_other"));
        other->view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        other->view->applyBars(QStringLiteral("600000"), PeriodDay, bars);
        // No wait is needed: applyBars looks up the stored analysis before it returns. The request
        // count stays at 2, which shows the answer came from the file.
        QVERIFY(other->view->indicatorControllerObject()->hasChanApiResult());
        QCOMPARE(chanIds(other->view->chartWidget()).size(), 2);
        QCOMPARE(api->requestsTo(Path).size(), 2);
    }

    void theExactCompactBody()
    {
        // An empty list is a valid answer, unlike an object without any known list, so this one is
        // stored even though it draws nothing.
        api->setRoute(Path, 200, "{\"bis\":[]}");
        // These prices are multiples of 0.25, which a float holds exactly, so the body shows them
        // as short decimals without rounding digits.
        v->applyBars(QStringLiteral("600000"), PeriodDay,
                     {bar(20240102, 10.25, 11, 10, 10.5, 1000), bar(20240103, 10.5, 11.5, 10.25, 11.25, 2000)});
        v->requestChanAnalysis();
        QVERIFY(api->waitForRequests(1));
        QCOMPARE(api->lastRequest().body,
                 QByteArray("{\"bars\":[{\"close\":10.5,\"high\":11,\"low\":10,\"open\":10.25,\"ts\":20240102,"
                            "\"volume\":1000},{\"close\":11.25,\"high\":11.5,\"low\":10.25,\"open\":10.5,"
                            "\"ts\":20240103,\"volume\":2000}],\"config\":{},\"freq\":86400,\"symbol\":\"600000\"}"));
        // Waiting for the row lets the answer be handled in full before cleanup takes the view and
        // the service away.
        QTRY_COMPARE(storedRows(), 1);
    }

    // The bars sent are those on screen, and the stored row is keyed by
    // their adjust type.
    void theShownAdjustTypeIsSentAndKeyed_data()
    {
        QTest::addColumn<int>("adjustType");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "none";
        QTest::newRow("forward") << 1 << "front";
        QTest::newRow("backward") << 2 << "back";
    }
    void theShownAdjustTypeIsSentAndKeyed()
    {
        QFETCH(int, adjustType);
        QFETCH(QString, text);
        api->setRoute(Path, 200, answer(bars));
        // 600110 is the code with the bonus issue. With 600000 the three adjust types would show
        // equal prices, and the test could not tell which bars were sent.
        v->setSymbol(QStringLiteral("600110"), QStringLiteral("甲"));
        v->applyBars(QStringLiteral("600110"), PeriodDay, bars);
        v->chartWidget()->setAdjustType(adjustType);
        const KLineList shown = v->chartWidget()->shownBarList();
        // The bonus issue moves the prices of two of the three types.
        QVERIFY((shown.first().close == bars.first().close) == (adjustType != 1));
        // Forward adjustment changes the bars before the issue and keeps the last one, while
        // backward adjustment keeps the first and changes the later ones. For type 0 both
        // comparisons are true. This also proves that the issue lies inside the sixty bars.
        QVERIFY((shown.last().close == bars.last().close) == (adjustType != 2));

        v->requestChanAnalysis();
        QTRY_VERIFY(v->indicatorControllerObject()->hasChanApiResult());
        const QJsonArray sent =
            QJsonDocument::fromJson(api->lastRequest().body).object().value(QStringLiteral("bars")).toArray();
        // Both sides are the same float widened to double, so an exact comparison holds. Checking
        // the first and the last close covers both sides of the bonus day.
        QCOMPARE(sent.first().toObject().value(QStringLiteral("close")).toDouble(), double(shown.first().close));
        QCOMPARE(sent.last().toObject().value(QStringLiteral("close")).toDouble(), double(shown.last().close));
        // The table was emptied after the previous data row, so it holds this one analysis and the
        // statements need no condition.
        RawDb raw(QStringLiteral("graphic_cache.db"));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT ADJUST_TYPE FROM GRAPHIC_CACHE")).toInt(), adjustType);
        QCOMPARE(raw.scalar(QStringLiteral("SELECT CACHE_KEY FROM GRAPHIC_CACHE")).toString(),
                 chanCacheKey(QStringLiteral("600110"), 5, adjustType,
                              chanWindowHash(QStringLiteral("600110"), 86400, adjustType, shown)));
        QCOMPARE(QJsonDocument::fromJson(raw.scalar(QStringLiteral("SELECT REQUEST_META FROM GRAPHIC_CACHE"))
                                             .toString()
                                             .toUtf8())
                     .object()
                     .value(QStringLiteral("adjust_type"))
                     .toString(),
                 text);
    }

    void anAnswerAfterASwitchIsStoredButNotDrawn_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("stock") << 0;
        QTest::newRow("period") << 1;
        QTest::newRow("adjust type") << 2;
    }
    void anAnswerAfterASwitchIsStoredButNotDrawn()
    {
        QFETCH(int, what);
        // The answer is held back for 300 ms, which leaves time to switch the chart while the
        // request is still open.
        api->setRoute(Path, 200, answer(bars), 300);
        v->requestChanAnalysis();
        // The request must have reached the service before the switch, so that its bars and its
        // group are those of the old chart.
        QVERIFY(api->waitForRequests(1));
        if (what == 0) {
            v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
            v->applyBars(QStringLiteral("000001"), PeriodDay, bars);
        } else if (what == 1) {
            v->setPeriod(PeriodWeek);
        } else {
            v->chartWidget()->setAdjustType(0);
        }
        // The row belongs to the chart that asked: symbol, period and adjust type are those at
        // sending time, not those on screen when the answer arrives. The second count shows that
        // nothing was stored for the new chart as well.
        QTRY_COMPARE(storedRows(QStringLiteral("SYMBOL = '600000' AND PERIOD_ID = 5 AND ADJUST_TYPE = 1")), 1);
        QCOMPARE(storedRows(), 1);
        // The row may be seen a moment before the view has finished with the answer. The short
        // wait gives a wrong drawing the chance to appear before its absence is checked.
        QTest::qWait(20);
        QVERIFY(!v->indicatorControllerObject()->hasChanApiResult());
        QVERIFY(chanIds(v->chartWidget()).isEmpty());
        QVERIFY(messages(*prompts).isEmpty());
    }

    // Nothing but a valid answer changes what is stored: the earlier
    // analysis of the group stays findable.
    void failuresKeepTheEarlierAnalysis_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("prefixOnly");
        // In most rows the setup text is the reply body itself. The words big, 500, refused and
        // silent are not bodies but choose a special case in the test.
        const QString invalid = QStringLiteral("缠论分析返回内容无效。");
        QTest::newRow("array") << "[{\"bis\":[]}]" << invalid << false;
        QTest::newRow("empty body") << "" << invalid << false;
        QTest::newRow("malformed") << "{\"bis\":[" << invalid << false;
        QTest::newRow("error object") << "{\"error\":\"symbol not found\"}" << invalid << false;
        QTest::newRow("empty object") << "{}" << invalid << false;
        QTest::newRow("lists given as text") << "{\"bis\":\"[]\",\"fractals\":{}}" << invalid << false;
        // The brackets are balanced, so this is well-formed text that fails because of its depth
        // alone: 5000 opened arrays are far more than the JSON parser of Qt accepts.
        QTest::newRow("nested past any real depth")
            << QString(QStringLiteral("{\"bis\":") + QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'))
                       + QLatin1Char('}'))
            << invalid << false;
        QTest::newRow("9 MB object") << "big" << invalid << false;
        // For these two rows only the start of the message is fixed, because the rest is the error
        // text of the network layer.
        QTest::newRow("status 500") << "500" << QStringLiteral("缠论分析请求失败：") << true;
        QTest::newRow("refused port") << "refused" << QStringLiteral("缠论分析请求失败：") << true;
        QTest::newRow("no answer") << "silent" << QStringLiteral("缠论分析请求超时。") << false;
    }
    void failuresKeepTheEarlierAnalysis()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, prefixOnly);
        {
            // The seeded row has the older time 1000 and the hash old, which no real window hash
            // equals. Its cache object ends with the block, before the view starts its request.
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            QVERIFY(cache.upsert(earlier(QStringLiteral("old"), 1000, answer(bars))));
        }
        if (setup == QLatin1String("big")) {
            QByteArray body = "{\"pad\":\"";
            body.append(QByteArray(9 * 1024 * 1024, 'x'));
            body.append("\"}");
            api->setRoute(Path, 200, body);
        } else if (setup == QLatin1String("500")) {
            api->setRoute(Path, 500, "{\"error\":\"boom\"}");
        } else if (setup == QLatin1String("refused")) {
            // Being static, the port object outlives this test, so the port is not given back
            // while the request still tries to reach it.
            static HeldPort closed;
            pointServiceAt(QStringLiteral("http://127.0.0.1:%1/v1/analyze/single").arg(closed.port()));
        } else if (setup == QLatin1String("silent")) {
            // A delay of -1 means that the service takes the request and does not answer. The
            // short limit of 300 ms keeps the wait for the time-out brief.
            api->setRoute(Path, 200, "{}", -1);
            v->setChanRequestTimeout(300);
        } else {
            api->setRoute(Path, 200, setup.toUtf8());
        }

        v->requestChanAnalysis();
        // The messages are counted only after the manager is gone. Counting right after the first
        // message could miss a second one, for example when a time-out and an aborted reply both
        // report.
        QTRY_VERIFY_WITH_TIMEOUT(!messages(*prompts).isEmpty(), 5000);
        // The request's manager goes once its answer is handled: nothing is
        // left that could speak again.
        QTRY_VERIFY_WITH_TIMEOUT(v->findChildren<QNetworkAccessManager *>().isEmpty(), 5000);
        const QStringList shown = messages(*prompts);
        QCOMPARE(shown.size(), 1);
        if (prefixOnly) {
            // The size check makes sure that a reason follows the fixed start and that the user
            // does not get a sentence ending at the colon.
            QVERIFY2(shown[0].startsWith(message) && shown[0].size() > message.size(), qPrintable(shown[0]));
        } else {
            QCOMPARE(shown[0], message);
        }
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().title, QStringLiteral("提示"));

        GraphicCacheEntry row;
        QVERIFY(storedLatest(&row));
        // A lookup by group must still find the old analysis, and the count shows that no row was
        // added for the failed answer.
        QCOMPARE(row.windowHash, QStringLiteral("old"));
        QCOMPARE(storedRows(), 1);
        // The request's manager and reply are gone.
        QTRY_VERIFY(v->findChildren<QNetworkAccessManager *>().isEmpty());
    }

    // An answer may hold no more of anything than the bars it was asked
    // about (60 here): one past that is refused and not stored, the earlier
    // analysis stays; one at the bound is stored and drawn.
    void answersAreHeldToTheirBars_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("taken");
        // The bound is inclusive: 60 elements for 60 bars are taken and 61 are refused. The row
        // with 5000 goes far past it, and the last two rows show that the limit holds for other
        // lists too.
        QTest::newRow("as many centres as bars") << "bi_hubs" << 60 << true;
        QTest::newRow("a centre more than the bars") << "bi_hubs" << 61 << false;
        QTest::newRow("5000 centres") << "bi_hubs" << 5000 << false;
        QTest::newRow("a bi more than the bars") << "bis" << 61 << false;
        QTest::newRow("a fractal more than the bars") << "fractals" << 61 << false;
    }
    void answersAreHeldToTheirBars()
    {
        QFETCH(QString, list);
        QFETCH(int, count);
        QFETCH(bool, taken);
        {
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            QVERIFY(cache.upsert(earlier(QStringLiteral("old"), 1000, answer(bars))));
        }
        const QJsonObject sent = answerOf(bars, list, count);
        api->setRoute(Path, 200, QJsonDocument(sent).toJson(QJsonDocument::Compact));
        v->requestChanAnalysis();
        // Both outcomes end with the manager being removed, so this one wait serves accepted and
        // refused answers alike.
        QTRY_VERIFY_WITH_TIMEOUT(v->findChildren<QNetworkAccessManager *>().isEmpty(), 5000);
        GraphicCacheEntry row;
        QVERIFY(storedLatest(&row));
        // One row is right in both cases: an accepted answer takes the place of the seeded one,
        // and a refused one leaves it alone.
        QCOMPARE(storedRows(), 1);
        if (taken) {
            QVERIFY(messages(*prompts).isEmpty());
            QCOMPARE(row.payload, sent);
            // Each of the identical hubs gets its own box, so 60 copies give 60 boxes.
            QCOMPARE(chanBoxes(v->chartWidget()), count);
        } else {
            QCOMPARE(messages(*prompts), QStringList{QStringLiteral("缠论分析返回内容无效。")});
            QCOMPARE(row.windowHash, QStringLiteral("old"));
        }
    }

    // The time-out measures silence: an answer that keeps coming for longer
    // than it is taken and stored; one that stops is still given up.
    void anAnswerThatTricklesIsTaken()
    {
        FakeWebApi::Route route;
        route.body = answer(bars);
        // Six pieces have five gaps of 120 ms between them, at least 600 ms in all, which is
        // longer than the 400 ms limit. Each single gap is shorter than it, so a timer that starts
        // again with every piece does not run out, while one over the whole request would.
        route.pieces = 6;
        route.pieceGapMs = 120;
        api->setRoute(Path, route);
        v->setChanRequestTimeout(400);
        v->requestChanAnalysis();
        QTRY_VERIFY_WITH_TIMEOUT(v->findChildren<QNetworkAccessManager *>().isEmpty(), 5000);
        QVERIFY2(messages(*prompts).isEmpty(), qPrintable(messages(*prompts).join('\n')));
        QVERIFY(v->indicatorControllerObject()->hasChanApiResult());
        QCOMPARE(storedRows(), 1);
    }

    // An analysis stored past its bars (by a version that took any) is not
    // drawn when the stock is shown; one within them is.
    void aStoredAnswerPastItsBarsIsNotDrawn_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("within the bars asked about") << 60 << true;
        QTest::newRow("past the bars asked about") << 61 << false;
    }
    void aStoredAnswerPastItsBarsIsNotDrawn()
    {
        QFETCH(int, count);
        QFETCH(bool, drawn);
        {
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            GraphicCacheEntry row =
                earlier(QStringLiteral("h"), 1000,
                        QJsonDocument(answerOf(bars, QStringLiteral("bi_hubs"), count)).toJson(QJsonDocument::Compact));
            // The meta records that 60 bars were asked about. The cache takes a payload of either
            // size, so the check has to happen when the view loads the row.
            row.requestMeta = QJsonObject{{QStringLiteral("bar_count"), 60}};
            QVERIFY(cache.upsert(row));
        }
        // The same bars were applied in init while the table was still empty. Applying them again
        // makes the view look for a stored analysis now that there is one.
        v->applyBars(QStringLiteral("600000"), PeriodDay, bars);
        // The result is there or not as soon as applyBars returns. For the refused row neither a
        // result nor a box may be left.
        QCOMPARE(v->indicatorControllerObject()->hasChanApiResult(), drawn);
        QCOMPARE(chanBoxes(v->chartWidget()), drawn ? count : 0);
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("message");
        QTest::newRow("switch off") << "off" << QStringLiteral("缠论总开关已关闭，按 Tab 可重新开启。");
        QTest::newRow("no code") << "code" << QStringLiteral("当前图表没有有效股票代码，无法发送缠论分析请求。");
        QTest::newRow("period not analysable") << "period" << QStringLiteral("当前周期暂不支持缠论分析请求。");
        QTest::newRow("no bars") << "bars" << QStringLiteral("当前图表没有可发送的数据。");
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, why);
        QFETCH(QString, message);
        api->setRoute(Path, 200, answer(bars));
        {
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            QVERIFY(cache.upsert(earlier(QStringLiteral("old"), 1000, answer(bars))));
        }
        if (why == QLatin1String("off")) {
            // The second argument is false, so the change is neither saved nor passed to other
            // views and cannot affect the next test.
            v->setChanGlobalEnabled(false, false);
        } else if (why == QLatin1String("code")) {
            // A code of one blank counts as no code, in line with the trimming done for the hash
            // and the key.
            v->setSymbol(QStringLiteral(" "), QString());
        } else if (why == QLatin1String("period")) {
            // Id 10 is one past the last known period, the one periodFreqText calls unknown.
            v->setPeriod(10);
        } else {
            // No bars are applied after the new symbol, so the chart has a valid code but nothing
            // to send.
            v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        }
        v->requestChanAnalysis();
        // The refusal is given before requestChanAnalysis returns, so no wait is needed. Comparing
        // the whole list also shows that just one reason is named.
        QCOMPARE(messages(*prompts), QStringList{message});
        // No manager was made, so nothing can go out.
        QVERIFY(v->findChildren<QNetworkAccessManager *>().isEmpty());
        QVERIFY(api->requests().isEmpty());
        QCOMPARE(storedRows(), 1);
        // The tool itself asks only while the switch is on.
        if (why == QLatin1String("off")) {
            // Choosing the tool while the switch is off stays silent: the count is still 1 from
            // the explicit request above.
            v->setDrawTool(12);
            QCOMPARE(messages(*prompts).size(), 1);
        }
    }

    // A valid answer the file refuses to store is still drawn, and the
    // earlier analysis of the group stays stored: it is replaced, never
    // dropped ahead of a write that fails.
    void anAnswerTheFileRefusesKeepsTheEarlierAnalysis()
    {
        {
            // The seed marks bar 3 and the new answer bar 5, so the two payloads differ as well as
            // their hashes.
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            QVERIFY(cache.upsert(earlier(QStringLiteral("old"), 1000, answer(bars, 3))));
        }
        RawDb raw(QStringLiteral("graphic_cache.db"));
        // The trigger makes the database abort each insert into the table. If the old row were
        // deleted first and outside a common transaction, it would be lost here.
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON GRAPHIC_CACHE "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        api->setRoute(Path, 200, answer(bars));
        v->requestChanAnalysis();
        QTRY_VERIFY(v->indicatorControllerObject()->hasChanApiResult());
        // The trigger may go only after the answer has been handled. Dropped earlier, it could let
        // the write through and the test would check the wrong case.
        QTRY_VERIFY(v->findChildren<QNetworkAccessManager *>().isEmpty());
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER no_insert")));
        GraphicCacheEntry row;
        QVERIFY(storedLatest(&row));
        QCOMPARE(row.windowHash, QStringLiteral("old"));

        // Control: stored once the file takes it, alone in its group.
        v->requestChanAnalysis();
        // An empty text stands for no row, so the comparison keeps waiting until the new hash is
        // found. The count then shows that the old row was replaced.
        QTRY_COMPARE(storedLatest(&row) ? row.windowHash : QString(),
                     chanWindowHash(QStringLiteral("600000"), 86400, 1, bars));
        QCOMPARE(storedRows(), 1);
    }

    void theStoredAnalysisIsTheNewestOfItsGroup()
    {
        // The three rows differ by the bar of their fractal, 3, 7 and 8, so the drawn index tells
        // which of them was chosen. Row c is the newest of all but belongs to adjust type 0, so b
        // has to win.
        GraphicCache cache(QStringLiteral("test_chan_seed"));
        QVERIFY(cache.upsert(earlier(QStringLiteral("a"), 1000, answer(bars, 3))));
        QVERIFY(cache.upsert(earlier(QStringLiteral("b"), 2000, answer(bars, 7))));
        QVERIFY(cache.upsert(earlier(QStringLiteral("c"), 3000, answer(bars, 8), 0))); // another adjust type
        // New bars: no hash matches, the newest row still shows.
        KLineList more = ViewFixtures::dayBars(61);
        // With 61 bars the window hash differs from each stored one, and the lookup can succeed
        // only by group and update time.
        v->applyBars(QStringLiteral("600000"), PeriodDay, more);
        QVERIFY(v->indicatorControllerObject()->hasChanApiResult());
        const QVector<OverlayLabel> labels = v->chartWidget()->textLabelList();
        auto fractal = std::find_if(labels.begin(), labels.end(), [](const OverlayLabel &l) {
            return l.id == QLatin1String("chan_api/FRACTAL/0");
        });
        // The iterator is checked before it is used, since a missing label would leave it at the
        // end of the list.
        QVERIFY(fractal != labels.end());
        QCOMPARE(fractal->barIndex, 7);

        // Another stock has none: the result goes.
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, more);
        QVERIFY(!v->indicatorControllerObject()->hasChanApiResult());
        // The explicit call reports by its return value that nothing was found, which agrees with
        // the result already cleared by applyBars.
        QVERIFY(!v->loadCachedChanResult());
    }

    // 000001 is 上证指数 and 平安银行: each finds only its own stored
    // analysis, and the index's answer still on the way when the chart goes
    // to the stock is stored under the index, never drawn over the stock.
    void anIndexAndTheStockWithItsDigitsKeepTheirOwnAnalyses()
    {
        // Gives the bar index of the first fractal label, or -1 when none is drawn, so a missing
        // analysis cannot be taken for one on bar 0.
        const auto fractalAt = [this]() {
            const QVector<OverlayLabel> labels = v->chartWidget()->textLabelList();
            for (const OverlayLabel &l : labels) {
                if (l.id == QLatin1String("chan_api/FRACTAL/0"))
                    return l.barIndex;
            }
            return -1;
        };
        {
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            // The helper builds a row for 600000, so both the symbol and the key derived from it
            // are changed here.
            GraphicCacheEntry stock = earlier(QStringLiteral("s"), 1000, answer(bars, 3));
            stock.symbol = QStringLiteral("000001");
            stock.cacheKey = chanCacheKey(stock.symbol, 5, 1, QStringLiteral("s"));
            QVERIFY(cache.upsert(stock));
        }
        // Index and stock share the code, so the name passed with it decides which of them is
        // meant. The stock's stored row must not be found for the index.
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("上证指数"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, bars);
        QVERIFY(!v->indicatorControllerObject()->hasChanApiResult());

        // The index's answer marks bar 7 and the stock's stored one bar 3. The delay of 300 ms
        // keeps the first on its way while the chart changes.
        api->setRoute(Path, 200, answer(bars, 7), 300);
        v->requestChanAnalysis();
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, bars);
        QVERIFY(v->indicatorControllerObject()->hasChanApiResult());
        QCOMPARE(fractalAt(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(v->findChildren<QNetworkAccessManager *>().isEmpty(), 5000);
        // The index has its own symbol in the store, so its answer does not replace the row of the
        // stock. The fractal on screen must still be the stock's after the late answer was
        // handled.
        QCOMPARE(storedRows(QStringLiteral("SYMBOL = 'SH999999'")), 1);
        QCOMPARE(storedRows(QStringLiteral("SYMBOL = '000001'")), 1);
        QCOMPARE(fractalAt(), 3);

        // Back on the index: its own answer.
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("上证指数"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, bars);
        QCOMPARE(fractalAt(), 7);
    }

    void switchesAndStyleRedrawTheHeldAnswer()
    {
        {
            GraphicCache cache(QStringLiteral("test_chan_seed"));
            QVERIFY(cache.upsert(earlier(QStringLiteral("a"), 1000, answer(bars))));
        }
        v->applyBars(QStringLiteral("600000"), PeriodDay, bars);
        KChartWidget *chart = v->chartWidget();
        QCOMPARE(chanIds(chart).size(), 2);
        QSignalSpy changed(v, &ChartView::chanGlobalEnabledChanged);

        // The first argument is the master switch and the second says whether to save the change
        // and pass it on. Turning the master off takes the drawing away but leaves the separate
        // show switches as they were.
        v->setChanGlobalEnabled(false, false);
        QVERIFY(chanIds(chart).isEmpty());
        QVERIFY(v->chanTheoryFlags().showBis && v->chanTheoryFlags().showFractals);
        QVERIFY(isChanGlobalEnabled()); // not broadcast: nothing saved
        // Setting the state it already has sends no signal, so the count stays at 1.
        v->setChanGlobalEnabled(false, false);
        QCOMPARE(changed.size(), 1);
        v->setChanGlobalEnabled(true, false);
        // The view kept the answer while the switch was off and draws it again from memory. No
        // route is set in this test, so a new request could not have supplied it.
        QCOMPARE(chanIds(chart).size(), 2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).toBool(), true);

        ChanTheoryFlags noBis;
        noBis.showBis = false;
        // With true as second argument the flags are saved as well as applied. The fractal stays
        // because its own switch is still on.
        v->setChanTheoryFlags(noBis, true);
        QCOMPARE(chanIds(chart), QStringList{"chan_api/FRACTAL/0"});
        QVERIFY(!loadChanTheoryFlags().showBis);
        v->setChanTheoryFlags(ChanTheoryFlags(), false);
        // The defaults were applied to this view only, so the settings still hold the earlier
        // choice without bis.
        QVERIFY(!loadChanTheoryFlags().showBis);

        ChanTheoryStyle red;
        red.biColor = Qt::red;
        red.biWidth = 3;
        v->setChanTheoryStyle(red, false);
        QCOMPARE(chart->waveLineList().last().color, QColor(Qt::red));
        QCOMPARE(chart->waveLineList().last().width, 3);
        // The unsaved style reached the chart, but the stored width is still the default of 1
        // until the same style is passed again with true.
        QCOMPARE(loadChanTheoryStyle().biWidth, 1);
        v->setChanTheoryStyle(red, true);
        QCOMPARE(loadChanTheoryStyle().biWidth, 3);
    }

    void tabFlipsEveryLiveViewOnceAndKeepsTheStoredShowSwitches()
    {
        auto second = anotherView(QStringLiteral("chan_second"));
        auto third = anotherView(QStringLiteral("chan_third"));
        // The user turned the bis off from another page after this view was
        // built: its own copy is stale.
        ChanTheoryFlags chosen;
        chosen.showBis = false;
        // The choice is saved and given to the second view only. This leaves v with bis still
        // shown, so the test can see whether Tab writes back the outdated copy.
        saveChanTheoryFlags(chosen);
        second->view->setChanTheoryFlags(chosen, false);
        third->view->setChanGlobalEnabled(false, false); // already off
        QSignalSpy first(v, &ChartView::chanGlobalEnabledChanged);
        QSignalSpy two(second->view, &ChartView::chanGlobalEnabledChanged);
        QSignalSpy three(third->view, &ChartView::chanGlobalEnabledChanged);

        // Tab gives each view the new state of the one it was pressed in and does not flip them
        // one by one. The third view was off already: it stays off and sends no signal, while the
        // other two send one each.
        QTest::keyClick(v->chartWidget(), Qt::Key_Tab);
        for (ChartView *view : {v, second->view, third->view})
            QVERIFY(!view->chanTheoryFlags().enabled);
        QCOMPARE(first.size(), 1);
        QCOMPARE(two.size(), 1);
        QCOMPARE(three.size(), 0);
        // Only the master switch may change in the settings. If v had saved its whole set of
        // flags, showBis would be true here.
        ChanTheoryFlags stored = loadChanTheoryFlags();
        QVERIFY(!stored.enabled);
        QVERIFY(!stored.showBis);
        QVERIFY(v->chanTheoryFlags().showBis); // its own copy: only the master switch moved

        // Pressed in the third view, Tab turns all three on. Each of them really changes this
        // time, so the counts go from 1, 1 and 0 to 2, 2 and 1.
        QTest::keyClick(third->view->chartWidget(), Qt::Key_Tab);
        for (ChartView *view : {v, second->view, third->view})
            QVERIFY(view->chanTheoryFlags().enabled);
        QCOMPARE(first.size(), 2);
        QCOMPARE(two.size(), 2);
        QCOMPARE(three.size(), 1);
        stored = loadChanTheoryFlags();
        QVERIFY(stored.enabled && !stored.showBis);

        // A modified Tab is not the switch.
        QTest::keyClick(v->chartWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(v->chanTheoryFlags().enabled);
    }

    // A switch or style the settings file does not take is said once, over
    // the view, after every view has followed; the control writes silently.
    void refusedSaveIsSaid_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("said");
        // Two states for three kinds of change give six rows. The written ones are the control:
        // the same action must pass without any message.
        for (const bool blocked : {false, true}) {
            const char *how = blocked ? "refused" : "written";
            QTest::addRow("Tab %s", how) << "tab" << blocked << "缠论总开关未能保存：";
            QTest::addRow("switches %s", how) << "switches" << blocked << "缠论开关未能保存：";
            QTest::addRow("style %s", how) << "style" << blocked << "缠论样式未能保存：";
        }
    }
    void refusedSaveIsSaid()
    {
        QFETCH(QString, change);
        QFETCH(bool, blocked);
        QFETCH(QString, said);
        TestSupport::BlockedSettings settings;
        // A second view is open so that the Tab case can show two things: the change reaches other
        // views, and the failure is still reported once and not per view.
        auto second = anotherView(QStringLiteral("chan_second"));
        ScriptedPrompts shown;
        // The settings are blocked only after the views exist, so that building them is not
        // affected and the one refused write is the change under test.
        if (blocked)
            QVERIFY(settings.block());

        ChanTheoryFlags noBis;
        noBis.showBis = false;
        ChanTheoryStyle wide;
        wide.biWidth = 4;
        if (change == "tab")
            QTest::keyClick(v->chartWidget(), Qt::Key_Tab);
        else if (change == "switches")
            v->setChanTheoryFlags(noBis, true);
        else
            v->setChanTheoryStyle(wide, true);

        // What this run shows.
        if (change == "tab") {
            // The change must take effect in this run whether or not it could be saved, so these
            // checks come before the two cases part.
            QVERIFY(!v->chanTheoryFlags().enabled);
            QVERIFY(!second->view->chanTheoryFlags().enabled);
        } else if (change == "switches") {
            QVERIFY(!v->chanTheoryFlags().showBis);
        } else {
            QCOMPARE(v->chanTheoryStyle().biWidth, 4);
        }
        const QStringList texts = messages(shown);
        // When nothing is blocked, the value is read back through the settings helper, which shows
        // that silence here means a successful save.
        if (!blocked) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join('\n')));
            if (change == "tab")
                QCOMPARE(settings.storedChart(QStringLiteral("ChanApi/Render/enabled")).toBool(), false);
            else if (change == "switches")
                QCOMPARE(settings.storedChart(QStringLiteral("ChanApi/Render/showBis")).toBool(), false);
            else
                QCOMPARE(settings.storedChart(QStringLiteral("ChanApi/RenderStyle/biWidth")).toInt(), 4);
            return;
        }
        QCOMPARE(texts.size(), 1);
        QCOMPARE(shown.calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Warning);
        // The message opens with the text for the kind of change and also names the settings file,
        // so the user learns both what was not kept and where.
        QVERIFY2(texts.first().startsWith(said) && texts.first().contains("config_chart.ini"),
                 qPrintable(texts.first()));
        QCOMPARE(shown.calls(ScriptedPrompts::MessageCall).first().parent.data(), static_cast<QWidget *>(v));
    }

    void aClosedViewIsNeverCalledBack()
    {
        // The delay of 150 ms keeps the answer back until after the view is closed, so the reply
        // would arrive with nobody left to take it.
        api->setRoute(Path, 200, answer(bars), 150);
        v->requestChanAnalysis();
        QVERIFY(api->waitForRequests(1));
        hosted.reset();
        // The pointer would dangle from here on. cleanup resets hosted again, which does nothing
        // on an empty pointer.
        v = nullptr;
        // The answer had its chance: it went out (or its request was dropped).
        QTRY_COMPARE_WITH_TIMEOUT(api->inFlight(), 0, 10000);
        // The view took its manager and the reply along; what is queued runs.
        QCoreApplication::sendPostedEvents();
        // A callback still queued for the closed view would run here. Neither a message nor a
        // stored row may follow, so the answer is dropped, unlike one that arrives after a mere
        // switch of the chart.
        QCoreApplication::processEvents();
        QVERIFY(messages(*prompts).isEmpty());
        QCOMPARE(storedRows(), 0);
    }
};
KELVANE_TEST(ChartViewChanTest)

#include "tst_chartviewchan.moc"
