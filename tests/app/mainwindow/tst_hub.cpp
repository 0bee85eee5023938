#include "testmain.h"

#include "clock.h"
#include "configpage.h"
#include "connectioncount.h"
#include "databaselock.h"
#include "datafile.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "markethub.h"
#include "marketlists.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "stockdbfixture.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "topstatepage.h"
#include "updownmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QDataStream>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QWriteLocker>

#include <functional>
#include <memory>
#include <utility>

namespace {

struct IndexEntry
{
    QLabel *name = nullptr;
    QPushButton *price = nullptr;
    QLabel *pct = nullptr;
    QLabel *amount = nullptr;
};

IndexEntry indexEntry(MainWindow &w, const QString &code)
{
    IndexEntry e;
    for (QPushButton *b : w.findChildren<QPushButton *>(QStringLiteral("indexBtn"))) {
        if (b->property("indexCode").toString() != code)
            continue;
        QWidget *entry = b->parentWidget();
        e.price = b;
        e.name = entry->findChild<QLabel *>(QStringLiteral("statusIndexName"));
        e.pct = entry->findChild<QLabel *>(QStringLiteral("statusIndexPct"));
        e.amount = entry->findChild<QLabel *>(QStringLiteral("statusIndexAmount"));
    }
    return e;
}

void setIndex(const QString &code, float price, float inc, float amount)
{
    QWriteLocker lock(&stockTableLock);
    Stock &s = indexMap.at(code);
    s.currentPrice = price;
    s.inc = inc;
    s.turnoverAmount = amount;
}

QString readTellInfo(const QString &dir)
{
    QFile f(QDir(dir).filePath(QStringLiteral("tellinfo.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One 38-byte record of the web API's realtime list.
QByteArray realListRecord(qint32 id, float current, float low, float preclose)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << id << current << current << current << low << 1.0f << preclose << qint32(1000) << 0.0f
        << quint8(0) << quint8(0);
    return record;
}

// A float column of stockinfo's row id; -1 when it cannot be read, 0 for null.
float storedValue(const QString &dbPath, int id, const char *column = "low")
{
    float low = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("low_probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT %1 FROM stockinfo WHERE id = ?").arg(QLatin1String(column)));
            q.addBindValue(id);
            if (q.exec() && q.next())
                low = q.value(0).toFloat();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("low_probe"));
    return low;
}

QStringList codesOf(const StockPtrList &list)
{
    QStringList codes;
    for (const Stock *s : list)
        codes << s->code;
    return codes;
}

} // namespace

// The status bar's index entries and the formats and colours behind them.
class IndexBarTest : public QObject
{
    Q_OBJECT

private slots:
    // In the session: at a weekend or before the opening the stream's
    // frames change nothing, and the entries would wait for them in vain.
    void init() { Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0), QTimeZone("Asia/Shanghai"))); }
    void cleanup()
    {
        applySkinColors(1);
        Clock::pin(QDateTime());
    }

    void formatAmount_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("亿 rounded") << 123456789.0 << "1亿";
        QTest::newRow("index turnover") << 412345678901.0 << "4123亿";
        QTest::newRow("万 rounded") << 56780.0 << "6万";
        QTest::newRow("half rounds up to 10000") << 9999.5 << "10000";
        QTest::newRow("negative keeps its sign") << -56780.0 << "-6万";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void formatAmount()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(MainWindow::formatAmount(amount), text);
    }

    void indexChangeColor_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("color");
        QTest::newRow("up on every skin") << 2 << 1.5 << "#f23645";
        QTest::newRow("down light") << 0 << -0.8 << "#008000";
        QTest::newRow("down gray") << 2 << -0.8 << "#00e600";
        QTest::newRow("flat light") << 0 << 0.0 << "#404040";
        QTest::newRow("flat dark") << 1 << 0.0000005 << "#101010";
        QTest::newRow("flat gray") << 2 << -0.0000005 << "#D4D4D4";
    }
    void indexChangeColor()
    {
        QFETCH(int, skin);
        QFETCH(double, change);
        QFETCH(QString, color);
        applySkinColors(skin);
        QCOMPARE(MainWindow::indexChangeColor(change), color);
    }

    void entriesShowQuotes()
    {
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        applySkinColors(0);
        setIndex(QStringLiteral("SH999999"), 3050.126f, 0.0f, 412345678901.0f);
        setIndex(QStringLiteral("SZ399001"), 9800.5f, 1.5f, 56780.0f);
        setIndex(QStringLiteral("SH000688"), 0.0f, 0.0f, 0.0f); // no quote yet
        // A missing record: taken out of the table for the test and put back.
        std::unordered_map<QString, Stock>::node_type missing;
        {
            QWriteLocker lock(&stockTableLock);
            missing = indexMap.extract(QStringLiteral("SZ399006"));
        }
        w.updateIndexBar();

        const IndexEntry sh = indexEntry(w, QStringLiteral("SH999999"));
        QCOMPARE(sh.price->text(), QStringLiteral("3050.13"));
        QCOMPARE(sh.pct->text(), QStringLiteral("0.00%"));
        QCOMPARE(sh.amount->text(), QStringLiteral("4123亿"));
        QVERIFY(sh.price->styleSheet().startsWith(QStringLiteral("color: #404040;")));
        QVERIFY(sh.price->styleSheet().contains(QStringLiteral("font-weight: 700;")));
        QCOMPARE(sh.pct->styleSheet(), QStringLiteral("color: #404040;"));
        QCOMPARE(sh.name->styleSheet(), QStringLiteral("color: #404040;"));

        const IndexEntry sz = indexEntry(w, QStringLiteral("SZ399001"));
        QCOMPARE(sz.pct->text(), QStringLiteral("+1.50%"));
        QCOMPARE(sz.pct->styleSheet(), QStringLiteral("color: #f23645;"));
        QCOMPARE(sz.amount->text(), QStringLiteral("6万"));
        QCOMPARE(sz.amount->styleSheet(), QStringLiteral("color: #404040;"));

        const IndexEntry cy = indexEntry(w, QStringLiteral("SZ399006"));
        QCOMPARE(cy.price->text(), QStringLiteral("--"));
        QCOMPARE(cy.pct->text(), QStringLiteral("--"));
        QCOMPARE(cy.amount->text(), QStringLiteral("--"));
        const IndexEntry kc = indexEntry(w, QStringLiteral("SH000688"));
        QCOMPARE(kc.price->text(), QStringLiteral("--"));
        QCOMPARE(kc.pct->text(), QStringLiteral("--"));

        // The gray skin: a fall in its own green.
        applySkinColors(2);
        setIndex(QStringLiteral("SZ399001"), 9800.5f, -0.8f, 56780.0f);
        w.updateIndexBar();
        QCOMPARE(sz.pct->text(), QStringLiteral("-0.80%"));
        QCOMPARE(sz.pct->styleSheet(), QStringLiteral("color: #00e600;"));
        QCOMPARE(sz.name->styleSheet(), QStringLiteral("color: #D4D4D4;"));

        QWriteLocker lock(&stockTableLock);
        indexMap.insert(std::move(missing));
    }

    // The first end-to-end use of the hub: a quote frame from the stream
    // reaches the status bar.
    void quoteFrameUpdatesTheEntry()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        QVERIFY(h.quotes.waitForClient());
        const IndexEntry sh = indexEntry(h.window(), QStringLiteral("SH999999"));
        QCOMPARE(sh.price->text(), QStringLiteral("--"));
        h.quotes.sendFrame(FakeQuoteServer::indexRecord(60001, 150, 12345600, 3050.5f));
        QVERIFY(QTest::qWaitFor([&] { return sh.price->text() == QStringLiteral("3050.50"); }, 10000));
        QCOMPARE(sh.pct->text(), QStringLiteral("+1.50%"));
        QCOMPARE(sh.pct->styleSheet(), QStringLiteral("color: #f23645;"));
    }

    // A cut stream must not leave the last prices looking live: the status
    // bar says so at once, and the stream comes back by itself.
    void cutQuoteStreamIsShownAndComesBack()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        QVERIFY(h.quotes.waitForClient());
        QStatusBar *bar = h.window().statusBar();
        QTRY_VERIFY(bar->currentMessage().isEmpty());
        h.quotes.dropClient();
        QTRY_COMPARE(bar->currentMessage(), QStringLiteral("行情服务器已断开"));
        // The first retry comes after a second.
        QTRY_COMPARE_WITH_TIMEOUT(h.quotes.connectionCount(), 2, 10000);
        QTRY_VERIFY(bar->currentMessage().isEmpty());
        const IndexEntry sh = indexEntry(h.window(), QStringLiteral("SH999999"));
        h.quotes.sendFrame(FakeQuoteServer::indexRecord(60001, 150, 12345600, 3050.5f));
        QVERIFY(QTest::qWaitFor([&] { return sh.price->text() == QStringLiteral("3050.50"); }, 10000));
    }

    // A stream that spoke while the market trades and then stays connected
    // and sends nothing must not leave frozen prices looking live either.
    // The silence runs on the pinned monotonic clock.
    void stalledQuoteStreamIsShownAndComesBack()
    {
        LoginHarness h;
        Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0))); // a Monday, the market trades
        const qint64 m0 = 1000000;
        Clock::pinMonotonic(m0);
        QVERIFY(h.build());
        QVERIFY(h.login());
        QVERIFY(h.quotes.waitForClient());
        MarketInfo *stream = h.window().quoteStream();
        QMetaObject::invokeMethod(stream, [stream] {
            stream->setStallTimeout(600);
            stream->setReconnectDelays(100, 800);
            stream->setRefreshInterval(0); // every frame reaches the index bar
        }, Qt::BlockingQueuedConnection);
        QStatusBar *bar = h.window().statusBar();
        QSignalSpy messages(bar, &QStatusBar::messageChanged);
        const IndexEntry sh = indexEntry(h.window(), QStringLiteral("SH999999"));
        h.quotes.sendFrame(FakeQuoteServer::indexRecord(60001, 150, 12345600, 3050.5f));
        QVERIFY(QTest::qWaitFor([&] { return sh.price->text() == QStringLiteral("3050.50"); }, 10000));
        QVERIFY(bar->currentMessage().isEmpty());

        // The server goes quiet and keeps the connection, for the time-out.
        Clock::pinMonotonic(m0 + 600);
        QVERIFY(QTest::qWaitFor([&] { return h.quotes.connectionCount() == 2; }, 10000));
        QVERIFY(messages.contains({QStringLiteral("行情服务器已断开")}));
        // Frames on the new link come through.
        QVERIFY(QTest::qWaitFor([&] {
            h.quotes.sendFrame(FakeQuoteServer::indexRecord(60001, 200, 12345600, 3060.0f));
            return sh.price->text() == QStringLiteral("3060.00");
        }, 10000));
        QTRY_VERIFY(bar->currentMessage().isEmpty());
        QCOMPARE(h.quotes.connectionCount(), 2);
    }
};

// What a refresh redraws, the moved-stock label and the pages' requests.
class MarketHubTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    MarketPage *market = nullptr;
    HistroyPage *training = nullptr;

private slots:
    void init()
    {
        // In the session: before the opening or at a weekend the window
        // starts the stored day again, and the hand-filled changes go.
        Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0), QTimeZone("Asia/Shanghai")));
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        market = h->window().findChild<MarketPage *>();
        training = h->window().findChild<HistroyPage *>();
        DataFile::setTellInfoDirPath(TestSupport::programDir() + QStringLiteral("/tell"));
    }
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
        DataFile::setTellInfoDirPath(QString());
        conceptStockList.clear();
        industryStockList.clear();
        currentTrade = Trade();
    }

    void pricechange()
    {
        MainWindow &w = h->window();
        w.pricechange(1);
        QLabel *moved = nullptr;
        for (QLabel *l : w.statusBar()->findChildren<QLabel *>(QStringLiteral("downstate"))) {
            if (l->text() == QStringLiteral("浦发银行↑"))
                moved = l;
        }
        QVERIFY(moved);
        QCOMPARE(moved->styleSheet(), QStringLiteral("color: red;"));
        w.pricechange(9);
        QCOMPARE(moved->text(), QStringLiteral("跌停股份↓"));
        QCOMPARE(moved->styleSheet(), QStringLiteral("color: darkgreen;"));
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("000001")).inc = 0;
        }
        w.pricechange(2);
        QCOMPARE(moved->text(), QStringLiteral("平安银行"));
        QCOMPARE(moved->styleSheet(), QStringLiteral("color: black;"));
        // Ids out of the table, a gap and a skipped ST row change nothing.
        for (int id : {-1, 5, 10, 100000})
            w.pricechange(id);
        QCOMPARE(moved->text(), QStringLiteral("平安银行"));
    }

    // On a tab other than 市场 a quote refresh still updates the index
    // entries, redraws an open sentiment dialog and asks for the recount.
    void refreshOnAnotherTab()
    {
        MainWindow &w = h->window();
        w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"))->setCurrentIndex(1); // 交易
        auto *dialog = new TopStatePage(market);
        market->sentimentDialog = dialog;
        const auto setInc = [](const char *code, float inc) {
            QWriteLocker lock(&stockTableLock);
            const float old = stockMap.at(QString::fromLatin1(code)).inc;
            stockMap.at(QString::fromLatin1(code)).inc = inc;
            return old;
        };
        const float oldInc1 = setInc("000001", 1.f);
        const float oldInc8 = setInc("600008", 1.f);
        emit market->popwincreate();
        emit market->popwincreate(); // announced twice: rebuilt, wired once
        QCOMPARE(TestSupport::connectionCount(dialog, &TopStatePage::unchecked), 1);
        const int fallers = dialog->rankingModel->rowCount();
        dialog->show();
        setIndex(QStringLiteral("SH999999"), 3100.0f, 0.5f, 0);
        QSignalSpy commands(&w, &MainWindow::command);
        setInc("000001", -8.5f);
        w.showtable(0);
        QCOMPARE(indexEntry(w, QStringLiteral("SH999999")).price->text(), QStringLiteral("3100.00"));
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.first().first().toInt(), 2);
        QCOMPARE(dialog->rankingModel->rowCount(), fallers + 1); // refreshed
        dialog->hide();
        setInc("600008", -9.f);
        w.showtable(0);
        QCOMPARE(dialog->rankingModel->rowCount(), fallers + 1); // hidden: not refreshed
        w.showtable(7); // unknown: nothing
        QCOMPARE(commands.size(), 2);
        setInc("000001", oldInc1);
        setInc("600008", oldInc8);

        // The dialog's stock choice reaches the concept lists.
        emit dialog->getconcept_industry(QStringLiteral("600000"));
        QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
    }

    // 市场 opens one sentiment window; its close button unticks the box and
    // deletes it.
    void marketBoxOpensOneWindow()
    {
        if (market->sentimentDialog)
            market->sentimentDialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSignalSpy created(market, &MarketPage::popwincreate);
        market->marketBox->setChecked(true);
        QPointer<TopStatePage> first = market->sentimentDialog;
        QVERIFY(first);
        // A second tick (as a repeated state change) raises the same window.
        emit market->marketBox->stateChanged(Qt::Checked);
        emit market->marketBox->stateChanged(Qt::Checked);
        QCOMPARE(market->findChildren<TopStatePage *>().size(), 1);
        QCOMPARE(created.size(), 1);
        first->close();
        QVERIFY(!market->marketBox->isChecked());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first && !market->sentimentDialog);
    }

    void limitupListQuotes()
    {
        const QString storedDay = currentDataDate.value();
        currentDataDate = QStringLiteral("2024-01-04");
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(QStringLiteral("600000"));
            s.inc = 9.95f;
            s.inc5 = 20.0f;
            s.atLimitUp = true;
            s.quoteDay = QDate(2024, 1, 5); // the day after the stored day
        }
        LimitupRow known;
        known.code = QStringLiteral("600000");
        known.inc = 20.0f;
        LimitupRow unknown;
        unknown.code = QStringLiteral("699999");
        unknown.inc = 3.0f;
        unknown.price = 7.0f;

        std::vector<LimitupRow> yesterday{known, unknown};
        applyYesterdayQuotes(yesterday);
        QCOMPARE(yesterday[0].inc, 9.95f);
        QVERIFY(yesterday[0].atLimitUp);
        QCOMPARE(yesterday[1].inc, 3.0f);

        // The week's change is the stock's five days ending on its quote's
        // day: inc5 ends the day before it, so the day's change is
        // compounded in. (This row used to compound the row's own change
        // whatever day inc5 ended: twice after the day's update.)
        std::vector<LimitupRow> week{known, unknown};
        applyWeekQuotes(week);
        QCOMPARE(week[0].inc, 20.0f); // the week's own change stays
        QCOMPARE(week[0].price, 9.95f);
        QVERIFY(qAbs(week[0].amountbuy1 - 31.94f) < 0.001f);
        QVERIFY(week[0].atLimitUp);
        QCOMPARE(week[1].price, 7.0f);
        QCOMPARE(week[1].amountbuy1, 0.0f);
        // Quoted on the stored day itself, inc5 holds the day already.
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("600000")).quoteDay = QDate(2024, 1, 4);
        }
        applyWeekQuotes(week);
        QCOMPARE(week[0].amountbuy1, 20.0f);
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("600000")).quoteDay = QDate();
        }
        currentDataDate = storedDay;
    }

    void conceptAndIndustryLists()
    {
        MainWindow &w = h->window();
        w.getconcept_industry(QStringLiteral("600000"));
        QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
        QCOMPARE(market->conceptLabel->text(), QStringLiteral("金融"));
        QCOMPARE(market->industryLabel->text(), QStringLiteral("银行"));
        QVERIFY(codesOf(conceptStockList).contains(QStringLiteral("000001")));
        QVERIFY(codesOf(industryStockList).contains(QStringLiteral("000001")));
        QVERIFY(!codesOf(industryStockList).contains(QStringLiteral("300750")));

        w.getindustrylinks(QStringLiteral("300750"));
        QCOMPARE(market->industryLabel->text(), QStringLiteral("电池"));
        QVERIFY(codesOf(industryStockList).contains(QStringLiteral("002009")));
        QVERIFY(!codesOf(industryStockList).contains(QStringLiteral("600000")));

        // A code the table lacks lists nothing (not every stock).
        w.getconceptlinks(QStringLiteral("699999"));
        QVERIFY(conceptStockList.empty());
        QCOMPARE(market->conceptLabel->text(), QString());
        QCOMPARE(w.linkedCode(), QStringLiteral("699999"));
        w.getindustrylinks(QStringLiteral("699999"));
        QVERIFY(industryStockList.empty());

        w.hotconceptlinks(QStringLiteral("锂电池"));
        QCOMPARE(market->conceptLabel->text(), QStringLiteral("锂电池"));
        QVERIFY(codesOf(conceptStockList).contains(QStringLiteral("300011")));
        QCOMPARE(w.linkedCode(), QStringLiteral("699999")); // unchanged by the hot links
    }

    // The training room's limit-up date steps through the stored days; past
    // either end it warns and returns to the latest day.
    void limitupDateSteps()
    {
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        latestLimitupDate = QStringLiteral("2024-01-04");
        MainWindow &w = h->window();
        training->limitupDateText = QStringLiteral("2024-01-04");
        emit training->showhistrylimitup(2);
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-04"));

        emit training->showhistrylimitup(0);
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-03"));
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("20240103"));
        QVERIFY(h->prompts.calls().isEmpty());

        emit training->showhistrylimitup(0); // before the first day
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(h->prompts.calls().last().text, QStringLiteral("已经是最新数据了！"));
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-04"));

        emit training->showhistrylimitup(1); // past the last day
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).size(), 2);
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-04"));

        emit training->showhistrylimitup(5);
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("0"));
        emit training->showhistryfeature(QStringLiteral("2024-01-02"));
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("20240102"));
        latestLimitupDate.clear();
    }

    // Past either end the table shows the latest day again, the day the
    // next step goes from.
    void limitupTableFollowsTheReturnToTheLatestDay_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("past the last day") << QList<int>{0, 1, 1};
        QTest::newRow("before the first day") << QList<int>{0, 0};
    }
    void limitupTableFollowsTheReturnToTheLatestDay()
    {
        QFETCH(QList<int>, steps);
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        latestLimitupDate = QStringLiteral("2024-01-04");
        MainWindow &w = h->window();
        training->limitupDateText = latestLimitupDate;
        emit training->showhistrylimitup(2);
        for (int kind : steps)
            emit training->showhistrylimitup(kind);
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-04"));
        QCOMPARE(int(hisLimitupRows.size()), 1);
        QCOMPARE(hisLimitupRows.front().code, QStringLiteral("000001"));
        QCOMPARE(training->hisLimitupModel->rowCount(), 1);
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("20240104"));
        // The next step back goes from the day shown.
        emit training->showhistrylimitup(0);
        QCOMPARE(w.historyLimitupDate(), QStringLiteral("2024-01-03"));
        QCOMPARE(hisLimitupRows.front().code, QStringLiteral("600000"));
        latestLimitupDate.clear();
    }

    // A step to a day whose rows cannot be read says so, and the table keeps
    // the day and the rows it showed (it moved to the day and showed it
    // empty, beside the words).
    void aStepToAnUnreadableDayIsTold_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("control: readable day") << false;
        QTest::newRow("unreadable day") << true;
    }
    void aStepToAnUnreadableDayIsTold()
    {
        QFETCH(bool, unreadable);
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        if (unreadable) {
            // The day's rows fail part-way (an integer overflow), the dates
            // around it still read.
            QVERIFY(StockDbFixture::exec(h->dbPath, "alter table limitups rename to limitupsStored"));
            QVERIFY(StockDbFixture::exec(h->dbPath,
                                         "create view limitups as select *, case when limitupdate = '2024-01-03' "
                                         "then abs(-9223372036854775807 - 1) else 0 end as broken from limitupsStored"));
        }
        latestLimitupDate = QStringLiteral("2024-01-04");
        MainWindow &w = h->window();
        training->limitupDateText = latestLimitupDate;
        emit training->showhistrylimitup(2);
        const int shownRows = training->hisLimitupModel->rowCount();
        emit training->showhistrylimitup(0);
        QCOMPARE(w.historyLimitupDate(), QString(unreadable ? "2024-01-04" : "2024-01-03"));
        const QList<ScriptedPrompts::Call> told = h->prompts.calls(ScriptedPrompts::MessageCall);
        if (unreadable) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().text, QStringLiteral("2024-01-03 的涨停数据未能读出（数据库被占用或文件无法读取），"
                                                       "仍显示原来的内容，请稍后重试。"));
            QCOMPARE(training->limitupDateText, QStringLiteral("2024-01-04"));
            QCOMPARE(training->hisLimitupModel->rowCount(), shownRows);
        } else {
            QVERIFY(told.isEmpty());
            QCOMPARE(training->hisLimitupModel->rowCount(), 1);
        }
        latestLimitupDate.clear();
    }

    // The room's own date is the day its table shows after the window's
    // steps, and after entering the room.
    void roomDateFollowsTheTable_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("control: past the last day") << QList<int>{1} << "2024-01-04";
        QTest::newRow("one day back") << QList<int>{0} << "2024-01-03";
        QTest::newRow("back and forth") << QList<int>{0, 0, 1} << "2024-01-03";
        QTest::newRow("back, then into the room") << QList<int>{0, -1} << "2024-01-04";
    }
    void roomDateFollowsTheTable()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QString, shown);
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('300750', '宁德时代', '2024-01-02', '首板', '电池'), "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        latestLimitupDate = QStringLiteral("2024-01-04");
        MainWindow &w = h->window();
        training->limitupDateText = latestLimitupDate;
        emit training->showhistrylimitup(2);
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
        int room = -1;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("Velora室"))
                room = i;
        }
        QVERIFY(room >= 0);
        for (int kind : steps) {
            if (kind >= 0) {
                emit training->showhistrylimitup(kind);
                continue;
            }
            tabs->setCurrentIndex(room == 0 ? 1 : 0);
            tabs->setCurrentIndex(room);
        }
        QCOMPARE(w.historyLimitupDate(), shown);
        QCOMPARE(training->limitupDateText, shown);
        QCOMPARE(training->hisLimitupModel->rowCount(), 1);
        QCOMPARE(hisLimitupRows.front().limitupdate, shown);
        latestLimitupDate.clear();
    }

    // The ladder's date: at the first or last stored day it stays put.
    void ladderDateSteps()
    {
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        ModelViewModel *ladder = market->modelTab;
        ladder->shownDate = QStringLiteral("2024-01-03");
        emit ladder->showhistrymodel(0);
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-03"));
        QCOMPARE(h->prompts.calls().size(), 1);
        QCOMPARE(h->prompts.calls().last().text, QStringLiteral("已经是最新数据了！"));

        emit ladder->showhistrymodel(1); // to the data date (2024-01-04): the latest
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-04"));
        QCOMPARE(ladder->ladderDateEdit->date(), QDate(2024, 1, 4));
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("20240104"));

        emit ladder->showhistrymodel(1);
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-04"));
        QCOMPARE(h->prompts.calls().size(), 2);

        emit ladder->showhistrymodel(0);
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-03"));
        emit ladder->showhistrymodel(2);
        QCOMPARE(ladder->shownDate, currentDataDate.value());
        QCOMPARE(readTellInfo(TestSupport::programDir() + "/tell"), QStringLiteral("0"));

        // The market-file download asks first; Cancel does nothing.
        emit ladder->showhistrymodel(3);
        QCOMPARE(h->prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(h->prompts.calls().last().title, QStringLiteral("注意"));
    }

    // 上一日 / 下一日 of the training room and the ladder while another
    // program holds the stock database's lock: the read failure is named,
    // not "已经是最新数据了！", and the day shown stays. A file that reads
    // (control) steps back a day.
    void dateStepsWithADatabaseThatCannotBeRead_data()
    {
        QTest::addColumn<bool>("ladder");
        QTest::addColumn<bool>("locked");
        QTest::newRow("training room, locked") << false << true;
        QTest::newRow("training room, free (control)") << false << false;
        QTest::newRow("ladder, locked") << true << true;
        QTest::newRow("ladder, free (control)") << true << false;
    }
    void dateStepsWithADatabaseThatCannotBeRead()
    {
        QFETCH(bool, ladder);
        QFETCH(bool, locked);
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code, name, limitupdate, boards, resons) values "
                                                "('600000', '浦发银行', '2024-01-03', '首板', '银行'), "
                                                "('000001', '平安银行', '2024-01-04', '首板', '银行')"));
        latestLimitupDate = QStringLiteral("2024-01-04");
        MainWindow &w = h->window();
        ModelViewModel *model = market->modelTab;
        training->limitupDateText = latestLimitupDate;
        emit training->showhistrylimitup(2);
        model->shownDate = latestLimitupDate;
        {
            std::unique_ptr<DatabaseLock> held;
            if (locked) {
                held = std::make_unique<DatabaseLock>(h->dbPath, StockSqlMng::database());
                QVERIFY(held->locked);
            }
            if (ladder)
                emit model->showhistrymodel(0);
            else
                emit training->showhistrylimitup(0);
        }
        const QString shown = ladder ? model->shownDate : w.historyLimitupDate();
        QCOMPARE(shown, QString(locked ? "2024-01-04" : "2024-01-03"));
        QStringList texts;
        for (const auto &call : h->prompts.calls(ScriptedPrompts::MessageCall))
            texts << call.text;
        QCOMPARE(texts, locked ? QStringList{"股票数据库读取失败，请稍后重试！"} : QStringList());
        latestLimitupDate.clear();
    }

    // 更新行情 stores the list's quotes only when the whole list arrived,
    // in the quote's own column; the stored day's close and low stay that
    // day's (the row used to see the list's low written over the stored
    // day's, which the scanner reads as the day before's low).
    void quotesAreStoredOnlyFromAWholeList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<float>("quote2");
        const QByteArray record = realListRecord(2, 2.45f, 2.31f, 2.40f);
        QTest::newRow("failed download") << 500 << record << 0.f;
        QTest::newRow("cut download") << 200 << record + QByteArray(10, '\0') << 0.f;
        QTest::newRow("whole list") << 200 << record << 2.45f;
    }
    void quotesAreStoredOnlyFromAWholeList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(float, quote2);
        QVERIFY(StockSqlMng::addQuoteColumns(StockSqlMng::database()));
        QVERIFY(StockDbFixture::exec(h->dbPath, "update stockinfo set low = 9.5 where id = 1"));
        QVERIFY(StockDbFixture::exec(h->dbPath, "update stockinfo set low = 2.2 where id = 2"));
        h->api.setRoute(QStringLiteral("api/getfile=newreallist"), status, body);
        h->prompts.queueConfirm(true);
        emit market->modelTab->showhistrymodel(3);
        QVERIFY(!h->api.requestsTo("api/getfile=newreallist").isEmpty());
        QCOMPARE(storedValue(h->dbPath, 2, "quoteprice"), quote2);
        QCOMPARE(storedValue(h->dbPath, 2), 2.2f);
        QCOMPARE(storedValue(h->dbPath, 2, "price"), 2.35f);
        QCOMPARE(storedValue(h->dbPath, 1), 9.5f);
    }

    // The window closed while 更新行情 asks: the yes that comes back
    // downloads nothing.
    void quotesDownloadNothingAfterACloseInTheirQuestion_data()
    {
        QTest::addColumn<bool>("closes");
        QTest::newRow("closed in the question") << true;
        QTest::newRow("answered yes (control)") << false;
    }
    void quotesDownloadNothingAfterACloseInTheirQuestion()
    {
        QFETCH(bool, closes);
        h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, realListRecord(2, 2.45f, 2.31f, 2.40f));
        SteppingPrompts prompts;
        prompts.queueConfirm(true);
        if (closes)
            prompts.meanwhile = [this] { h->window().close(); };
        emit market->modelTab->showhistrymodel(3);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        // The download is a request the call waits for: it has arrived, or
        // it never went.
        QCOMPARE(h->api.requestsTo("api/getfile=newreallist").size(), closes ? 0 : 1);
    }

    void tacticsList()
    {
        tacticNames = QStringList{"一", "二", "三", "四", "五", "六"};
        emit h->window().findChild<ConfigPage *>()->updatetactics();
        QComboBox *box = training->tacticBox;
        QCOMPARE(box->count(), 7);
        QCOMPARE(box->itemText(0), QStringLiteral("仅按特征"));
        QCOMPARE(box->itemText(6), QStringLiteral("六"));
        QVERIFY(!box->itemData(1).isValid());

        h->window().showmsg(QStringLiteral("完成"));
        QCOMPARE(h->prompts.calls().last().title, QStringLiteral("提示"));
        QCOMPARE(h->prompts.calls().last().text, QStringLiteral("完成"));
    }
};

KELVANE_TEST(IndexBarTest)
KELVANE_TEST(MarketHubTest)
#include "tst_hub.moc"
