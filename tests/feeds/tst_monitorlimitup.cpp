/*
 * Serves limit-up lists from a fake web server and checks what Monitor makes of them. Two reply
 * forms are covered: the dated list, with reson1 to reson3, goes to apiLimitupRows or into the
 * stock table, and today's list, with one reson a row, goes to todayLimitupRows and the hot groups
 * of limitupDaySummary. These are globals that outlive a test, so init() resets them and starts a
 * new server each time. Further tests check which missed days collectPendingDates() gathers under
 * a pinned clock, and how shortConceptWord() picks a reason.
 */
#include "testmain.h"

#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "limituprow.h"
#include "monitor.h"
#include "netcomm.h"
#include "webapitestsupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Epoch seconds of a Shanghai time on 2024-01-05 (a Friday).
qint64 at(int hour, int minute)
{
    return QDateTime(QDate(2024, 1, 5), QTime(hour, minute)).toSecsSinceEpoch();
}

QJsonObject row(const QString &code, const QString &name, const QString &reason, qint64 time,
                const QString &state = QString())
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("reson"), reason);
    o.insert(QStringLiteral("time"), double(time));
    o.insert(QStringLiteral("state"), state);
    return o;
}

QStringList codesOf(const std::vector<LimitupRow> &rows)
{
    QStringList out;
    for (const LimitupRow &r : rows)
        out << r.code;
    return out;
}

// The pointer leads into rows and holds only until that vector changes; nullptr means that the
// code is not listed.
const LimitupRow *find(const std::vector<LimitupRow> &rows, const QString &code)
{
    for (const LimitupRow &r : rows) {
        if (r.code == code)
            return &r;
    }
    return nullptr;
}

} // namespace

class MonitorLimitupTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

private slots:
    void init()
    {
        api = new FakeWebApi;
        QVERIFY(api->listen());
        webApiBaseUrl = api->baseUrl();
        apiLimitupRows.clear();
        todayLimitupRows.clear();
        limitupDaySummary = LimitupDaySummary();
        setStockTable({});
    }
    void cleanup()
    {
        // Runs after a failed test too. The clock is reset here because pendingDays() pins it;
        // currentDataDate is not reset, so a test that depends on it has to set it.
        delete api;
        api = nullptr;
        Clock::pin(QDateTime());
        setStockTable({});
    }

    void pendingDays_data()
    {
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("days");
        const QDate monday(2024, 1, 8);
        // Today counts as due from 15:00 on, that minute included, so Monday is absent at 14:00
        // and present at 15:00.
        QTest::newRow("Friday, Monday 14:00") << "2024-01-05" << QDateTime(monday, QTime(14, 0))
                                              << QStringList();
        QTest::newRow("Friday, Monday 15:30") << "2024-01-05" << QDateTime(monday, QTime(15, 30))
                                              << QStringList{"2024-01-08"};
        QTest::newRow("Friday, Monday 15:00") << "2024-01-05" << QDateTime(monday, QTime(15, 0))
                                              << QStringList{"2024-01-08"};
        // The days after the last date are taken with the weekend left out: Thursday the 4th,
        // Friday the 5th and Monday the 8th are due, the 6th and 7th are skipped, and Tuesday the
        // 9th is not due yet at 10:00.
        QTest::newRow("Wednesday, Tuesday morning")
            << "2024-01-03" << QDateTime(QDate(2024, 1, 9), QTime(10, 0))
            << QStringList{"2024-01-04", "2024-01-05", "2024-01-08"};
        QTest::newRow("Friday, Sunday") << "2024-01-05" << QDateTime(QDate(2024, 1, 7), QTime(20, 0))
                                        << QStringList();
        QTest::newRow("today") << "2024-01-08" << QDateTime(monday, QTime(16, 0)) << QStringList();
        QTest::newRow("after today") << "2024-01-09" << QDateTime(monday, QTime(16, 0))
                                     << QStringList();
    }
    void pendingDays()
    {
        QFETCH(QString, lastDate);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, days);
        Clock::pin(now);
        Monitor m;
        // The stale entry shows that the list is rebuilt, not added to, even when no day is due.
        m.pendingDates = QStringList{"stale"};
        QSignalSpy due(&m, &Monitor::starttimer);
        QCOMPARE(m.collectPendingDates(lastDate), !days.isEmpty());
        QCOMPARE(m.pendingDates, days);
        QCOMPARE(m.pendingDateCount, days.size());
        // starttimer fires once for the whole list, not once a day, and not at all for an empty
        // one.
        QCOMPARE(due.size(), days.isEmpty() ? 0 : 1);
    }

    void invalidLastDateChangesNothing()
    {
        Monitor m;
        m.pendingDates = QStringList{"2024-01-02"};
        m.pendingDateCount = 1;
        QSignalSpy due(&m, &Monitor::starttimer);
        // A date that cannot be parsed, such as month 13 or an empty text, leaves list and count
        // alone. In pendingDays() a valid date with nothing due empties them.
        QVERIFY(!m.collectPendingDates(QStringLiteral("2024-13-01")));
        QVERIFY(!m.collectPendingDates(QString()));
        QCOMPARE(m.pendingDates, QStringList{"2024-01-02"});
        QCOMPARE(m.pendingDateCount, 1);
        QVERIFY(due.isEmpty());
    }

    void shortWord_data()
    {
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("word");
        // The joined text is split at +, and the first short part wins. Four characters still
        // count as short, six as in 机器人概念股 do not.
        QTest::newRow("two characters first") << "AI+机器人概念股+算力" << "AI";
        QTest::newRow("first short part wins") << "人形机器人概念+光伏+锂电" << "光伏";
        QTest::newRow("none short enough") << "人形机器人概念+固态电池概念" << "";
        // The part between the two + signs has length 0 and so counts as short: it ends the search
        // before 光伏 is reached.
        QTest::newRow("empty part qualifies") << "人形机器人概念++光伏" << "";
        QTest::newRow("four characters") << "低空经济" << "低空经济";
        QTest::newRow("empty") << "" << "";
    }
    void shortWord()
    {
        QFETCH(QString, joined);
        QFETCH(QString, word);
        QCOMPARE(shortConceptWord(joined), word);
    }

    void dayList()
    {
        // 其他 (other) and 公告 (announcement) do not stand as reasons here: in this row the short
        // word of reson3, AI, takes the place of both.
        QJsonObject a{{"code", "600001"}, {"name", "甲股份"}, {"reson1", "其他"}, {"reson2", "公告"},
                      {"reson3", "AI+机器人概念股+算力"}, {"desc", "说明"}, {"price", 10.5},
                      {"inc", 0.1}, {"value", 123456789.0}, {"time", double(at(9, 31))},
                      {"state", "2天2板"}};
        // 公告 is dropped here too, but reson3 has no short part, so resons ends up empty; reson2 is
        // a usable reason and stays.
        QJsonObject b{{"code", "000002"}, {"name", "乙股份"}, {"reson1", "公告"}, {"reson2", "锂电"},
                      {"reson3", "人形机器人概念+固态电池概念"}};
        QJsonObject c{{"code", "300003"}, {"name", "丙股份"}, {"reson1", "锂电"}};
        QJsonObject st{{"code", "600004"}, {"name", "ST丁"}, {"reson1", "锂电"}};
        // The filter on ST names is case-sensitive: ST丁 is left out, st戊 stays in the list.
        QJsonObject lower{{"code", "600005"}, {"name", "st戊"}, {"reson1", "锂电"}};
        // Stray elements (no object, no code) are no stocks.
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200,
                      jsonBytes(QJsonArray{a, b, 7, c, st, QJsonObject{{"name", "无代码"}}, lower}));

        Monitor m;
        QVERIFY(m.fetchLimitupList(QStringLiteral("2024-01-05")));
        QCOMPARE(api->lastRequest().method, QByteArray("GET"));
        QCOMPARE(api->lastRequest().target, QByteArray("/api/limituplist=2024-01-05"));
        QCOMPARE(limitupDaySummary.date, QStringLiteral("2024-01-05"));
        QCOMPARE(codesOf(apiLimitupRows), (QStringList{"600001", "000002", "300003", "600005"}));

        const LimitupRow &r = apiLimitupRows.at(0);
        // The symbol is built from the code: in this list 600001 gets the ending .SS, while 000002
        // and 300003 get .SZ.
        QCOMPARE(r.symbol, QStringLiteral("600001.SS"));
        QCOMPARE(r.name, QStringLiteral("甲股份"));
        QCOMPARE(r.resons, QStringLiteral("AI"));
        QCOMPARE(r.reason2, QStringLiteral("AI"));
        QCOMPARE(r.reason3, QStringLiteral("AI+机器人概念股+算力"));
        QCOMPARE(r.description, QStringLiteral("说明"));
        QCOMPARE(r.price, 10.5f);
        // inc arrives as a fraction, 0.1 for 10 percent. The circulating value is cut to units of
        // ten thousand: 123456789 / 10000 = 12345, the rest dropped.
        QCOMPARE(r.inc, 10.0f);
        QCOMPARE(r.circulation_value, 12345);
        QCOMPARE(r.enter_time, qint32(at(9, 31)));
        QCOMPARE(r.boards, QStringLiteral("2天2板"));
        // The dated list fills enter_time and leaves the clock text in time empty.
        QVERIFY(r.time.isEmpty());

        QCOMPARE(apiLimitupRows.at(1).symbol, QStringLiteral("000002.SZ"));
        QCOMPARE(apiLimitupRows.at(1).resons, QString()); // no short word
        QCOMPARE(apiLimitupRows.at(1).reason2, QStringLiteral("锂电"));
        QCOMPARE(apiLimitupRows.at(2).symbol, QStringLiteral("300003.SZ"));
        QCOMPARE(apiLimitupRows.at(2).resons, QStringLiteral("锂电"));
    }

    void dayListFailure()
    {
        // Rows and date of an earlier day stand in the globals. A failed fetch must leave both, so
        // that the date keeps matching the rows.
        LimitupRow kept;
        kept.code = QStringLiteral("600999");
        apiLimitupRows = {kept};
        limitupDaySummary.date = QStringLiteral("2024-01-04");
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200, "<html>");
        Monitor m;
        DebugCapture debug;
        QVERIFY(!m.fetchLimitupList(QStringLiteral("2024-01-05")));
        QVERIFY(debug.contains(QStringLiteral("Json文件解析错误。")));
        QCOMPARE(codesOf(apiLimitupRows), QStringList{"600999"});
        QCOMPARE(limitupDaySummary.date, QStringLiteral("2024-01-04"));

        // JSON but no list (the server's error object): no day without
        // limit-ups, or the day would be stored empty for good.
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200, R"({"error":"busy"})");
        QVERIFY(!m.fetchLimitupList(QStringLiteral("2024-01-05")));
        QCOMPARE(codesOf(apiLimitupRows), QStringList{"600999"});
        QCOMPARE(limitupDaySummary.date, QStringLiteral("2024-01-04"));

        // An empty list is a day without limit-ups.
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200, "[]");
        // Unlike the failures above, this success removes the kept row, although there is nothing
        // to put in its place.
        QVERIFY(m.fetchLimitupList(QStringLiteral("2024-01-05")));
        QVERIFY(apiLimitupRows.empty());
    }

    void todayList()
    {
        // The columns are code, name, industry and joined concepts. They repair rows whose reason
        // is 其他 or 公告: 600010 gets 新能源 from its concepts, while 000011 has no short concept and
        // gets its industry.
        setStockTable({{"600010", "乙", "电力设备", "新能源+光伏设备"},
                       {"000011", "丙", "汽车零部件", "人形机器人概念"},
                       {"600012", "壬", "银行", "金融"}});
        const QJsonArray reply{
            row("600099.SH", "ST甲", "其他", at(9, 30)), // left out; must not shift the repair
            row("600010.SH", "乙", "其他", at(10, 0), "5天3板"),
            row("000011.SZ", "丙", "公告", at(9, 40), ""),
            row("600013.SH", "丁", "其他", at(9, 35)), // not in the stock table: stays
            row("600014.SH", "戊", "新能源", at(9, 31)),
            row("600015.SH", "己", "其他", at(9, 50)),
            row("600016.SH", "庚", "其他", at(9, 55)),
            row("600017.SH", "辛", "其他", at(9, 36)),
            row("600012.SH", "壬", "银行", at(9, 45), "2天2板"),
            7,                                          // stray elements: no stocks
            QJsonObject{{"name", "无代码"}, {"reson", "其他"}},
        };
        QJsonObject figures = reply.at(1).toObject();
        figures.insert(QStringLiteral("price"), 12.34);
        figures.insert(QStringLiteral("inc"), 0.1);
        figures.insert(QStringLiteral("value"), 98765432.0);
        figures.insert(QStringLiteral("desc"), QStringLiteral("光伏龙头"));
        QJsonArray withFigures = reply;
        withFigures.replace(1, figures);

        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        QVERIFY(m.parseLimitupReply(QJsonDocument(withFigures)));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).toInt(), 1);

        // 其他 (4, in time order), 新能源 (2), then the single rows.
        const QStringList codes = codesOf(todayLimitupRows);
        QCOMPARE(codes.mid(0, 4), (QStringList{"600013", "600017", "600015", "600016"}));
        QCOMPARE(codes.mid(4, 2), (QStringList{"600014", "600010"}));
        // Eleven elements came in; the ST name, the bare 7 and the entry without a code are gone.
        // The two one-row groups have equal rank, so their order is not pinned.
        QCOMPARE(codes.size(), 8);
        QVERIFY(!codes.contains(QStringLiteral("600099")));

        const LimitupRow *b = find(todayLimitupRows, QStringLiteral("600010"));
        QVERIFY(b);
        // Here the symbol is the text of the reply, ending .SH included, and only code is cut to
        // the six digits. The dated list writes .SS for such a code.
        QCOMPARE(b->symbol, QStringLiteral("600010.SH"));
        QCOMPARE(b->resons, QStringLiteral("新能源"));
        // Both counts are read out of the state text 5天3板: 5 stands before 天, 3 before 板.
        QCOMPARE(b->dayCount, 5);
        QCOMPARE(b->boardCount, 3);
        QCOMPARE(b->boards, QStringLiteral("5天3板"));
        QCOMPARE(b->limitupdate, QStringLiteral("2024-01-05"));
        QCOMPARE(b->time, QStringLiteral("10:00"));
        QCOMPARE(b->enter_time, qint32(at(10, 0)));
        QCOMPARE(b->price, 12.34f);
        QCOMPARE(b->inc, 10.0f);
        QCOMPARE(b->circulation_value, 9876);
        QCOMPARE(b->description, QStringLiteral("光伏龙头"));

        const LimitupRow *c = find(todayLimitupRows, QStringLiteral("000011"));
        QCOMPARE(c->resons, QStringLiteral("汽车零部件")); // no short word: the industry
        // An empty state is shown as 首板, and the counts stay 0 because there are no numbers to
        // read.
        QCOMPARE(c->boards, QStringLiteral("首板"));
        QCOMPARE(c->dayCount, 0);
        QCOMPARE(c->boardCount, 0);
        QCOMPARE(find(todayLimitupRows, QStringLiteral("600013"))->resons, QStringLiteral("其他"));
        QCOMPARE(find(todayLimitupRows, QStringLiteral("600012"))->dayCount, 2);

        // "其他" is the largest group but fills no slot.
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("新能源"));
        QCOMPARE(limitupDaySummary.hot1num, 2);
        QCOMPARE(limitupDaySummary.hot2num, 1);
        QCOMPARE(limitupDaySummary.hot3num, 1);
        // Both groups have one row, so either may take the second slot; the set accepts both
        // orders.
        QCOMPARE(QSet<QString>({limitupDaySummary.hot2, limitupDaySummary.hot3}),
                 QSet<QString>({"汽车零部件", "银行"}));
    }

    void todayListSummaryWithFewGroups()
    {
        const QJsonArray reply{row("600001.SH", "甲", "其他", at(9, 30)),
                               row("600002.SH", "乙", "锂电", at(9, 31))};
        limitupDaySummary.date = QStringLiteral("2024-01-05");
        limitupDaySummary.total = 7;
        Monitor m;
        QVERIFY(m.parseLimitupReply(QJsonDocument(reply)));
        // 其他 takes no slot, which leaves 锂电 as the only group. The free slots are filled with 无数据
        // and 0, so nothing from an earlier list remains in them.
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("锂电"));
        QCOMPARE(limitupDaySummary.hot2, QStringLiteral("无数据"));
        QCOMPARE(limitupDaySummary.hot2num, 0);
        QCOMPARE(limitupDaySummary.hot3, QStringLiteral("无数据"));
        // The parser writes the hot groups but leaves date and total as they were set beforehand.
        QCOMPARE(limitupDaySummary.date, QStringLiteral("2024-01-05"));
        QCOMPARE(limitupDaySummary.total, 7);
    }

    // A code of more digits ("6000011", "6000001.SH") is no stock's: its
    // first six named 600001 (before: both rows listed as 600001).
    void todayListTakesWholeCodes()
    {
        // The ending is optional: 600003 is taken without one, while seven digits are refused with
        // or without it.
        const QJsonArray reply{row("6000011", "甲", "锂电", at(9, 30)), row("6000001.SH", "乙", "锂电", at(9, 31)),
                               row("600002.SH", "丙", "锂电", at(9, 32)), row("600003", "丁", "锂电", at(9, 33))};
        Monitor m;
        QVERIFY(m.parseLimitupReply(QJsonDocument(reply)));
        QCOMPARE(codesOf(todayLimitupRows), (QStringList{"600002", "600003"}));
    }

    // An empty list empties today's list; an error object leaves the one
    // shown as it was.
    void emptyTodayList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("empty array") << QByteArray("[]") << true;
        // An array inside an object is not searched for: only a top-level array counts as a list.
        QTest::newRow("object") << QByteArray(R"({"rows":[1]})") << false;
        QTest::newRow("error object") << QByteArray(R"({"error":"busy"})") << false;
    }
    void emptyTodayList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, emptied);
        LimitupRow old;
        old.code = QStringLiteral("600001");
        todayLimitupRows = {old};
        limitupDaySummary.hot1 = QStringLiteral("锂电");
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        // The return value is false in all three rows, so it does not tell an emptied list from a
        // refused reply. Neither case sends the signal or touches the hot groups.
        QVERIFY(!m.parseLimitupReply(QJsonDocument::fromJson(reply)));
        QCOMPARE(todayLimitupRows.empty(), emptied);
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("锂电"));
        QVERIFY(done.isEmpty());
    }

    void todayListThroughTheWorker()
    {
        api->setRoute(QStringLiteral("api/limitup"), 200,
                      jsonBytes(QJsonArray{row("600001.SH", "甲", "锂电", at(9, 30))}));
        MonitorThread client;
        Monitor *m = client.monitor;
        QList<int> done;
        connect(m, &Monitor::getTableDataFinished, this, [&done](int table) { done << table; });
        QMetaObject::invokeMethod(m, "getdatas", Qt::QueuedConnection, Q_ARG(int, webKindTodayLimitups));
        QTRY_COMPARE_WITH_TIMEOUT(done, QList<int>{1}, 3000);
        {
            // The worker fills the rows on its own thread, so they are read under their mutex.
            // Tests that call the parser directly stay on one thread and do without.
            QMutexLocker lock(&todayLimitupMutex);
            QCOMPARE(codesOf(todayLimitupRows), QStringList{"600001"});
        }
    }

    void shownDayIntoTheStockTable()
    {
        setStockTable({{"600001", "甲", "银行", ""}, {"000002", "乙", "汽车", ""}, {"600003", "ST丙", "医药", ""}});
        {
            // Old values are planted to show what survives: an empty desc must not erase 旧描述, and
            // an ST row must not touch its stock. The inner scope frees the write lock before
            // getdatas() updates the table from this same thread.
            QWriteLocker lock(&stockTableLock);
            stockMap[QStringLiteral("000002")].description = QStringLiteral("旧描述");
            stockMap[QStringLiteral("600003")].nvt1arrs = QStringLiteral("旧");
        }
        currentDataDate = QStringLiteral("2024-01-05");
        const QJsonArray reply{
            QJsonObject{{"code", "600001"}, {"name", "甲"}, {"reson1", "其他"}, {"reson2", "公告"},
                        {"reson3", "AI+算力"}, {"desc", "新描述"}, {"value", 50000000.0},
                        {"time", double(at(9, 31))}, {"state", "3天2板"}},
            QJsonObject{{"code", "000002"}, {"name", "乙"}, {"reson1", ""}, {"reson2", "其他"},
                        {"reson3", "人形机器人概念"}, {"desc", ""}},
            QJsonObject{{"code", "600003"}, {"name", "ST丙"}, {"reson1", "医药"}},
            QJsonObject{{"code", "688999"}, {"name", "无"}, {"reson1", "x"}},
        };
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200, jsonBytes(reply));
        Monitor m;
        m.getdatas(webKindDayLimitups);
        QCOMPARE(api->lastRequest().target, QByteArray("/api/limituplist=2024-01-05"));

        QReadLocker lock(&stockTableLock);
        const Stock &a = stockMap.at(QStringLiteral("600001"));
        // 其他 gives way to the short word AI, but 公告 stays as the second reason here; in
        // apiLimitupRows it is replaced as well, see dayList().
        QCOMPARE(a.nvt1arrs, QStringLiteral("AI"));
        QCOMPARE(a.nvt2arrs, QStringLiteral("公告"));
        QCOMPARE(a.description, QStringLiteral("新描述"));
        QCOMPARE(a.circulation_value, 5000);
        QCOMPARE(a.limitupTime, qint32(at(9, 31)));
        QCOMPARE(a.boards, QStringLiteral("3天2板"));
        const Stock &b = stockMap.at(QStringLiteral("000002"));
        // Neither an empty reson1 nor 其他 is usable, and 人形机器人概念 has no short part, so both fields
        // take the stock's industry.
        QCOMPARE(b.nvt1arrs, QStringLiteral("汽车"));
        QCOMPARE(b.nvt2arrs, QStringLiteral("汽车"));
        QCOMPARE(b.description, QStringLiteral("旧描述"));
        QCOMPARE(stockMap.at(QStringLiteral("600003")).nvt1arrs, QStringLiteral("旧"));
    }

    // An entry without a value, or with one that is no number, keeps the
    // stock's circulating value: set to 0, the close wrote 0 over the stored
    // one. A number replaces it (control).
    void shownDayKeepsTheValueTheListLacks_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("kept");
        // 50000000 / 10000 = 5000, so the control also shows that the planted 1234 can be
        // overwritten.
        QTest::newRow("a number (control)") << QJsonValue(50000000.0) << 5000;
        QTest::newRow("no value") << QJsonValue(QJsonValue::Undefined) << 1234;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 1234;
        QTest::newRow("text") << QJsonValue(QStringLiteral("n/a")) << 1234;
    }
    void shownDayKeepsTheValueTheListLacks()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, kept);
        setStockTable({{"600001", "甲", "银行", ""}});
        {
            QWriteLocker lock(&stockTableLock);
            stockMap[QStringLiteral("600001")].circulation_value = 1234;
        }
        currentDataDate = QStringLiteral("2024-01-05");
        QJsonObject entry{{"code", "600001"}, {"name", "甲"}, {"reson1", "银行"}};
        if (!value.isUndefined())
            entry.insert(QStringLiteral("value"), value);
        api->setRoute(QStringLiteral("api/limituplist=2024-01-05"), 200, jsonBytes(QJsonArray{entry}));
        Monitor m;
        m.getdatas(webKindDayLimitups);
        QReadLocker lock(&stockTableLock);
        QCOMPARE(stockMap.at(QStringLiteral("600001")).circulation_value, kept);
    }

    // A reply that is no list fails the request, and the caller hears of it.
    void replyThatIsNoListFails_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("today's list") << int(webKindTodayLimitups) << "api/limitup";
        QTest::newRow("the shown day's reasons") << int(webKindDayLimitups) << "api/limituplist=2024-01-05";
    }
    void replyThatIsNoListFails()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        currentDataDate = QStringLiteral("2024-01-05");
        Monitor m;
        QSignalSpy failed(&m, &Monitor::requestFailed);
        api->setRoute(path, 200, R"({"error":"busy"})");
        m.getdatas(kind);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), kind);
        // An empty list is a valid answer and adds no failure, even for today's list, where
        // parseLimitupReply() returns false for it.
        api->setRoute(path, 200, "[]");
        m.getdatas(kind);
        QCOMPARE(failed.size(), 1);
    }
};
KELVANE_TEST(MonitorLimitupTest)

#include "tst_monitorlimitup.moc"
