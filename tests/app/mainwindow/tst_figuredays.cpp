#include "testmain.h"

#include "clock.h"
#include "conindumodel.h"
#include "datafile.h"
#include "globals.h"
#include "ladderrows.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "marketstate.h"
#include "mainwindow.h"
#include "markethub.h"
#include "marketlists.h"
#include "modellist.h"
#include "modelmodel.h"
#include "modelviewmodel.h"
#include "realpricemodel.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "threadread.h"

#include <QDataStream>
#include <QLabel>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTest>
#include <QTimer>

#include <memory>

// A figure made of a stored day's figure and a quote's is counted on one
// day: the 连板 streak and the 周榜 change take the quote's day once, the
// white line is judged on the stored day's close, and the ladder shows the
// lists of the day it names. Through the logged-in main window, with the
// login's realtime list and a restart on the same program folder.

namespace {

const QString pufa = QStringLiteral("600000"); // stock id 1 of the fixture
// The stored day: the fixture's model data (FakeLogin::modelDate).
const QDate storedDay(2024, 1, 4);

// The list's 38-byte record of stock id 1: the day's previous close and price.
QByteArray listRecord(float preclose, float price)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    const float inc = (price - preclose) / preclose * 100;
    out << qint32(1) << preclose << price << price << preclose << inc << preclose << qint32(1000) << 0.0f
        << quint8(0) << quint8(0);
    return record;
}

QString nameInConceptList(MainWindow &w)
{
    w.getconcept_industry(pufa);
    for (ConInduModel *m : w.findChildren<ConInduModel *>()) {
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->rows()[size_t(m->sourceRow(r))]->code == pufa)
                return m->index(r, 1).data().toString();
        }
    }
    return QStringLiteral("<not listed>");
}

bool aboveWhiteLine(MainWindow &w)
{
    ThreadRead *scanner = w.scanner();
    QMutexLocker lock(&scanner->modelMapMutex);
    return scanner->modelMap.value(QStringLiteral("日线白轨上")).contains(1);
}

} // namespace

class FigureDaysTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;

    // The logged-in window at now, the fixture's 600000 stored as the
    // stored day's close 10.00 on its second board (num 2), white line
    // 10.50, five-day change inc5; the login's list gives the day's price.
    bool start(const QDateTime &now, float price, float inc5 = 0)
    {
        Clock::pin(now);
        h = std::make_unique<LoginHarness>();
        if (!StockDbFixture::exec(h->dbPath,
                                  QStringLiteral("update stockinfo set price = 10, preclose = 9.09, inc = 10.01, "
                                                 "num = 2, whitepos = 10.5, inc5 = %1 where id = 1")
                                      .arg(double(inc5))))
            return false;
        h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, listRecord(10, price));
        if (!h->build() || !h->login())
            return false;
        h->window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        return true;
    }
    bool restart()
    {
        if (!h->restart() || !h->login())
            return false;
        h->window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        return true;
    }

private slots:
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    // The day after the stored one, 600000 sealed at 11.00 on its third
    // board. The login writes the day's quote to the store; a restart that
    // day loads it back: the stored close it reads must still be the
    // stored day's, or the quote passes for "nothing traded since" and the
    // streak loses the day's board. The concept and industry lists, the
    // strength board and the buy-point monitor name it alike.
    void aSealedStockKeepsItsStreakAfterASameDayRestart_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a restart the day after the stored day")
            << Clock::at(storedDay.addDays(1), QTime(10, 0)) << true << QStringLiteral("浦发银行 3");
        QTest::newRow("control: the first run that day")
            << Clock::at(storedDay.addDays(1), QTime(10, 0)) << false << QStringLiteral("浦发银行 3");
    }
    void aSealedStockKeepsItsStreakAfterASameDayRestart()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, restarted);
        QFETCH(QString, shown);
        QVERIFY(start(now, 11));
        if (restarted)
            QVERIFY(restart());
        QCOMPARE(nameInConceptList(h->window()), shown);
    }

    // 日线白轨上 is the stored day's close above its white line (10.00
    // under 10.50): the day's 11.00, written by the login, is no close of
    // that day.
    void theWhiteLineIsJudgedOnTheStoredClose_data()
    {
        QTest::addColumn<bool>("restarted");
        QTest::newRow("a restart the day after the stored day") << true;
        QTest::newRow("control: the first run that day") << false;
    }
    void theWhiteLineIsJudgedOnTheStoredClose()
    {
        QFETCH(bool, restarted);
        QVERIFY(start(Clock::at(storedDay.addDays(1), QTime(10, 0)), 11));
        if (restarted)
            QVERIFY(restart());
        QVERIFY(!aboveWhiteLine(h->window()));
    }

    // 周榜's change is the five days ending on the quote's day: inc5 (30 %)
    // ends on the stored day. The day after it, the day's +10 % is
    // compounded in (43.00 %); on the stored day itself (after the day's
    // update) inc5 holds it already (30.00 %). Built and refreshed alike.
    void theWeekBoardCountsTheQuotesDayOnce_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<QString>("week");
        QTest::newRow("the stored day, after its update: a quote refresh")
            << Clock::at(storedDay, QTime(15, 30)) << true << QStringLiteral("30.00%");
        QTest::newRow("the day after the stored day: built")
            << Clock::at(storedDay.addDays(1), QTime(10, 0)) << false << QStringLiteral("43.00%");
        QTest::newRow("control: the stored day, after its update: built")
            << Clock::at(storedDay, QTime(15, 30)) << false << QStringLiteral("30.00%");
        QTest::newRow("control: the day after the stored day: a quote refresh")
            << Clock::at(storedDay.addDays(1), QTime(10, 0)) << true << QStringLiteral("43.00%");
    }
    void theWeekBoardCountsTheQuotesDayOnce()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, refreshed);
        QFETCH(QString, week);
        QVERIFY(start(now, 11, 30));
        LimitUpPage *page = h->window().findChild<LimitUpPage *>();
        QVERIFY(page);
        page->weekRadio->click();
        if (refreshed) {
            applyWeekQuotes(limitupWeekRows);
            page->refreshLimitupBoard();
        }
        const std::vector<LimitupRow> rows = page->shownRows();
        const auto row = std::find_if(rows.begin(), rows.end(), [](const LimitupRow &r) { return r.code == pufa; });
        QVERIFY(row != rows.end());
        QCOMPARE(page->boardModel->index(int(row - rows.begin()), 2).data().toString(), week);
        QCOMPARE(page->boardModel->index(int(row - rows.begin()), 3).data().toString(), QStringLiteral("10.00%"));
    }

    // The ladder names a past day: an answer of the scanner to a live
    // request (asked before the user stepped back, or by the login's
    // refresh) shows that day's saved list, never today's.
    void theLadderShowsTheListsOfItsDay_data()
    {
        QTest::addColumn<bool>("askedWhileLive");
        QTest::newRow("an answer that comes after the step back") << true;
        QTest::newRow("the login's request on a past day") << false;
    }
    void theLadderShowsTheListsOfItsDay()
    {
        QFETCH(bool, askedWhileLive);
        replaceStockTable({ladderStock("600001", 2.f, 1), ladderStock("600002", 7.f, 2)}, 3);
        ModelGroup group;
        group.window = 1;
        ModelEntry entry;
        entry.name = QStringLiteral("龙头");
        entry.file = QStringLiteral("longtou");
        group.entries.push_back(entry);
        modelList = {group};
        const QString past = QStringLiteral("2023-12-29");
        // The past day's saved list holds 600001 alone.
        DataFile::writePoolFile(QStringLiteral("600001,0,1"), past, QStringLiteral("longtou"));

        ThreadRead scanner;
        scanner.modelMap.insert(QStringLiteral("龙头"), {1, 2});
        ModelViewModel ladder;
        // The scanner works on its own thread: requests and answers are
        // queued, and run here when the test says.
        connect(&ladder, &ModelViewModel::reqmodelbuffer, &scanner, &ThreadRead::reqmodelbuffer,
                Qt::QueuedConnection);
        connect(&scanner, &ThreadRead::updatemodelwin, &ladder, &ModelViewModel::updatemodelwin, Qt::QueuedConnection);
        const auto answer = [&] {
            QCoreApplication::sendPostedEvents(&scanner, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(&ladder, QEvent::MetaCall);
        };
        ladder.shownDate = currentDataDate.value();
        ladder.restoreSelectedModels();
        answer();
        QCOMPARE(rowNames(ladder.models[0]), QStringList({"股600002", "股600001"}));

        if (askedWhileLive)
            ladder.requestModelBuffers();
        ladder.shownDate = past;
        ladder.showHistoryModels();
        QCOMPARE(rowNames(ladder.models[0]), QStringList({"股600001"}));
        if (!askedWhileLive)
            ladder.requestModelBuffers();
        answer();
        QCOMPARE(rowNames(ladder.models[0]), QStringList({"股600001"}));
        modelList.clear();
        replaceStockTable({}, 0);
    }

    // 能量 and 能量中心 keep the stocks of the leading industries by name:
    // "电力" leads nothing while "电力设备" leads.
    void theLeadingIndustriesAreWholeNames_data()
    {
        QTest::addColumn<bool>("ladder");
        QTest::addColumn<QString>("industry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("能量: 电力 beside a leading 电力设备") << false << QStringLiteral("电力") << false;
        QTest::newRow("能量中心: 电力 beside a leading 电力设备") << true << QStringLiteral("电力") << false;
        QTest::newRow("control: 能量, 电力设备") << false << QStringLiteral("电力设备") << true;
        QTest::newRow("control: 能量中心, 电力设备") << true << QStringLiteral("电力设备") << true;
    }
    void theLeadingIndustriesAreWholeNames()
    {
        QFETCH(bool, ladder);
        QFETCH(QString, industry);
        QFETCH(bool, kept);
        Stock leader = ladderStock("600001", 6.f, 1);
        leader.industry = QStringLiteral("电力设备");
        Stock other = ladderStock("600002", 1.f, 2);
        other.industry = industry;
        replaceStockTable({leader, other}, 3);
        ThreadRead scanner;
        scanner.countupdownlimit();
        Stock *shown = nullptr;
        {
            QReadLocker lock(&stockTableLock);
            shown = &stockMap.at(QStringLiteral("600002"));
        }
        const int boardBefore = marketBoardFilter;
        marketBoardFilter = 2;
        int rows = 0;
        if (ladder) {
            ModelModel model;
            model.filterTopIndustry = true;
            model.setRows({shown});
            rows = model.rowCount();
        } else {
            energyFilterOn = true;
            firstBoardFilterOn = false;
            RealPriceModel model;
            model.setRows({shown});
            rows = model.rowCount();
            energyFilterOn = false;
        }
        marketBoardFilter = boardBefore;
        replaceStockTable({}, 0);
        QCOMPARE(rows, kept ? 1 : 0);
    }
};

KELVANE_TEST(FigureDaysTest)
#include "tst_figuredays.moc"
