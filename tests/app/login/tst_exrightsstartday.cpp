#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "stockdbfixture.h"

#include <QSettings>
#include <QTest>
#include <QUrlQuery>

// The ex-rights refresh asks the service for the events since the newest
// event date it stored. The service lists an event as soon as it is
// announced, dated with its ex-rights day, which may lie weeks ahead (or any
// date a wrong reply gives). Taken as the day to ask from, such a date skips
// every event of the days before it that is announced later: those stocks'
// ex-rights days are never known (prices, limits and adjusted bars of the
// day are wrong) and nothing says so.
namespace {

const char adjustDateKey[] = "Data/AdjustLastUpdateDate";

QString startDateAsked(const FakeWebApi &api)
{
    const QList<FakeWebApi::Request> asked = api.requestsTo("api/adjust-data");
    if (asked.isEmpty())
        return QStringLiteral("<none>");
    return QUrlQuery(QString::fromLatin1(asked.last().query)).queryItemValue("start_date");
}

QByteArray eventsReply(const char *code, const char *day)
{
    return QByteArrayLiteral(R"({"adjust_data":{"x":[{"code":")") + code + R"(","drexDate":")" + day
           + R"(","fenhong":2,"event":"10派2"}]}})";
}

} // namespace

class ExRightsStartDayTest : public QObject
{
    Q_OBJECT
private slots:
    // The date is a setting of the program, kept from one start to the next.
    void init() { tradeSettings->remove(QLatin1String(adjustDateKey)); }
    void cleanup()
    {
        tradeSettings->remove(QLatin1String(adjustDateKey));
        Clock::pin(QDateTime());
    }

    // Monday: the reply lists 600000's dividend, announced for a day to come
    // (or a past one, the control). Tuesday: 000001's dividend of the next
    // Monday is announced; a server answers a request from Tuesday with it,
    // one from a later day without it.
    void anAnnouncedEventSkipsNoLaterAnnouncement_data()
    {
        QTest::addColumn<QByteArray>("firstEventDay");
        QTest::addColumn<QString>("startAsked");
        // Before: asked from 2024-03-02; 000001's event never stored.
        QTest::newRow("an event announced for March") << QByteArray("20240301") << "2024-01-09";
        // Before: asked from 2100-01-01, every later event skipped for good.
        QTest::newRow("a wrong reply's far date") << QByteArray("20991231") << "2024-01-09";
        QTest::newRow("an event of last week (control)") << QByteArray("20240105") << "2024-01-06";
    }
    void anAnnouncedEventSkipsNoLaterAnnouncement()
    {
        QFETCH(QByteArray, firstEventDay);
        QFETCH(QString, startAsked);
        Clock::pin(QDateTime(QDate(2024, 1, 8), QTime(10, 0)));
        LoginHarness h;
        // Nothing stored yet: asked from January 1. (The harness serves every
        // other start with no event.)
        h.api.setRoute("api/adjust-data?start_date=2024-01-01", 200, eventsReply("600000", firstEventDay.constData()));
        QVERIFY(h.build());
        QVERIFY(h.login());
        const QString first = QStringLiteral("600000 %1").arg(QDate::fromString(QString::fromLatin1(firstEventDay),
                                                                                  QStringLiteral("yyyyMMdd"))
                                                                    .toString(Qt::ISODate));
        const QString eventsSql = QStringLiteral("select SYMBOL, DATE from XDXR_DATA order by SYMBOL desc");
        QTRY_COMPARE_WITH_TIMEOUT(StockDbFixture::select(h.dbPath, eventsSql), QStringList{first}, 10000);

        Clock::pin(QDateTime(QDate(2024, 1, 9), QTime(10, 0)));
        h.api.setRoute("api/adjust-data?start_date=" + startAsked, 200, eventsReply("000001", "20240115"));
        h.api.clearRequests();
        QVERIFY(h.restart());
        QVERIFY(h.login());
        const QStringList both{first, QStringLiteral("000001 2024-01-15")};
        QTRY_COMPARE_WITH_TIMEOUT(StockDbFixture::select(h.dbPath, eventsSql), both, 10000);
        QCOMPARE(startDateAsked(h.api), startAsked);
        // Written from the database thread: landed before the next row.
        QTRY_COMPARE(tradeSettings->value(QLatin1String(adjustDateKey)).toString(), QStringLiteral("2024-01-15"));
    }
};

KELVANE_TEST(ExRightsStartDayTest)
#include "tst_exrightsstartday.moc"
