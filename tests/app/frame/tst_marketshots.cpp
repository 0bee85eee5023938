/*
 * Fills the program's global stock data with twenty made-up stocks and shows the real market pages
 * on it, either to save pictures or to look for cut text. installShowcase replaces the shared
 * stock table and then fills the side lists from it; the tests build pages on a host widget, once
 * for each of the three skins, and refresh them from that data. Skin colours, style sheet and
 * stock table belong to the whole process, so each test ends by going back to skin 1 and an empty
 * table. The two picture tests skip when no output folder is set; the text check needs none.
 */
#include "testmain.h"
#include "skinuse.h"

#include "breadth.h"
#include "datafile.h"
#include "embeddedfonts.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "marketlists.h"
#include "marketpage.h"
#include "modelmodel.h"
#include "modelviewmodel.h"
#include "realpricemodel.h"
#include "skinsheet.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "textfit.h"
#include "topstatepage.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSettings>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char *const names[] = {"浦发银行", "平安银行", "宁德时代", "招商银行", "中信证券", "比亚迪",   "东方财富",
                             "隆基绿能", "贵州茅台", "中国平安", "紫金矿业", "万华化学", "海天味业", "恒瑞医药",
                             "立讯精密", "三一重工", "阳光电源", "迈瑞医疗", "中际旭创", "工业富联"};
const char *const industries[] = {"银行", "电池", "证券", "汽车", "光伏", "白酒", "保险", "有色"};
const char *const concepts[] = {"金融改革", "锂电池", "券商", "新能源车", "光伏", "消费", "人工智能", "黄金"};

// Builds the stocks from the loop index alone, with no random source, so two runs show the same
// data. The stock table has to be replaced before the lists are filled, because they take their
// entries from stockList.
void installShowcase()
{
    std::vector<Stock> stocks;
    for (int i = 0; i < 20; ++i) {
        Stock s;
        s.id = i + 1;
        // Every fifth stock from index 2 on gets a code starting with 30: index 2 gives 300752,
        // index 7 gives 300757. The others step by seven, so index 3 gives 600021. The market on
        // the next line is read off that prefix.
        s.code = QString::number(i % 5 == 2 ? 300750 + i : 600000 + i * 7).rightJustified(6, QLatin1Char('0'));
        s.market = s.code.startsWith(QLatin1String("30")) ? 1 : 0;
        s.name = QString::fromUtf8(names[i]);
        // Spreads the changes over falls and rises. Index 4 gives 148, so 14.8 - 4 = 10.8, past
        // the 9.9 limit of market 0. Index 2 gives 7.4 - 4 + 8 = 11.4, which stays under the 19.9
        // limit of market 1, so atLimitUp is false there.
        s.inc = float((i * 37) % 190) / 10.f - 4.f + (i % 5 == 2 ? 8.f : 0.f);
        s.openinc = float((i * 13) % 90) / 10.f - 2.f;
        s.inc5 = float((i * 29) % 300) / 10.f;
        s.price = s.currentPrice = 10.f + float(i);
        // The flags cycle with different divisors so that they meet in several combinations: stock
        // 1 has just openedAtLimit, stock 4 just atLimitUp, and stock 5 both.
        s.whitetype = i % 6;
        s.openedAtLimit = i % 4 == 1;
        s.atLimitUp = s.inc > (s.market ? 19.9f : 9.9f);
        s.industry = QString::fromUtf8(industries[i % 8]);
        s.nvt1arrs = s.nvt2arrs = QString::fromUtf8(concepts[i % 8]);
        s.num = i % 3 == 0 ? 2 : 0;
        s.strengthMinutes = i % 4 == 0 ? 999 : i * 3;
        s.fightmode = i == 3 ? QStringLiteral("强浪1回踩") : QString();
        s.minuteVolume = 1000 + i * 137;
        stocks.push_back(s);
    }
    replaceStockTable(stocks, 21);
    {
        // Each group of lists is filled under its own mutex in its own scope, so one lock is
        // released before the next is taken and no two of them are held together here.
        QMutexLocker lock(&strengthListMutex);
        strengthList.clear();
        for (int i = 0; i < 14; ++i)
            strengthList.push_back(stockList[size_t(i)]);
        stockList[2]->monitorMark = true;
    }
    {
        QMutexLocker lock(&fightListsMutex);
        fightTrendList = {stockList[1], stockList[4], stockList[6], stockList[9], stockList[12]};
        fightStrikeList = {stockList[3], stockList[8]};
        fightRemovedList = {stockList[5], stockList[11], stockList[15]};
        fightReversalList = {stockList[7], stockList[13], stockList[17]};
    }
    {
        QMutexLocker lock(&modelWindowStocksMutex);
        // Gives the four lists different lengths and partly shared stocks. List 0 takes every
        // second stock from 0 (ten), list 1 every third from 1 (seven), list 2 every fourth from 2
        // (five), and list 3 takes 3, 8, 13 and 18.
        for (size_t k = 0; k < 4; ++k) {
            modelWindowStocks[k].clear();
            for (size_t i = k; i < 20; i += 2 + k)
                modelWindowStocks[k].push_back(stockList[i]);
        }
    }
    dayLimitupRows.clear();
    limitupRows.clear();
    popularityRows.clear();
    for (int i = 0; i < 12; ++i) {
        const Stock *s = stockList[size_t(i)];
        LimitupRow r;
        r.code = s->code;
        r.name = s->name;
        r.inc = s->inc;
        r.boardCount = 1 + i % 6;
        // Row 0 and row 6 have a board count of 1 and get the first-board text; row 1 has a count
        // of 2 and reads 2天2板.
        r.boards = i % 6 == 0 ? QStringLiteral("首板") : QStringLiteral("%1天%2板").arg(i % 6 + 1).arg(i % 6 + 1);
        r.resons = r.reason2 = s->nvt1arrs;
        r.time = QStringLiteral("09:%1").arg(31 + i * 3);
        r.stockIndex = i;
        dayLimitupRows.push_back(r);
        // The row is stored by value, so the same object can be changed and stored again: the day
        // list keeps the 2天2板 form while this list shows 2 ↑ for the same stock.
        r.boards = QStringLiteral("%1 ↑").arg(r.boardCount);
        limitupRows.push_back(r);
        // First boards are left out here, which drops rows 0 and 6 and leaves ten of the twelve.
        if (r.boardCount > 1)
            popularityRows.push_back(r);
    }
}

} // namespace

// With KELVANE_SCREENSHOT_DIR set to a folder: the three market tabs and
// the sentiment window in each skin, as 48-…, 49-… and 50-….png.
class MarketShotsTest : public QObject
{
    Q_OBJECT
private slots:
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR not set");
        initSkinStyleSheets();
        const QString family = loadBundledFonts();
        Q_UNUSED(family)
        installShowcase();
        // Points the data folder below the test program and writes a block file there, before any
        // page is built. A line in that file is a leading 1 and then a six-digit code, so 1600021
        // names stock 3, the one that also gets openVolAlerted below.
        tdxDirPath = TestSupport::programDir() + QStringLiteral("/tdx/");
        QDir().mkpath(tdxDirPath.value() + QStringLiteral("T0002/blocknew"));
        QFile block(tdxDirPath.value() + QStringLiteral("T0002/blocknew/bbc.blk"));
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.write("1600000\n1600021\n1600049\n1600070\n");
        block.close();
        stockList[3]->openVolAlerted = true;

        const char *skinNames[] = {"light", "dark", "gray"};
        for (int skin : {0, 1, 2}) {
            QVERIFY(TestSupport::useSkin(skin));
            // Shows the widget and lets the event loop run for 60 ms so that layout and painting
            // are done before the grab. A failing QVERIFY in here returns from the lambda alone:
            // the failure is recorded, but the calling test goes on.
            const auto save = [&](QWidget *w, const char *name) {
                w->show();
                QTest::qWait(60);
                QVERIFY(w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, QLatin1String(name), skinNames[skin])));
            };
            // Each tab as the market page shows it: in a tab widget on the
            // window's background.
            QWidget host;
            host.setObjectName(QStringLiteral("centralContainer"));
            // The tab widget and its pages become children of host, which lives on the stack, so
            // they are all destroyed at the end of each skin's round and the next skin starts with
            // new pages.
            auto *tabs = new QTabWidget(&host);
            auto *layout = new QVBoxLayout(&host);
            layout->addWidget(tabs);
            auto *fight = new FightPage;
            auto *limitUp = new LimitUpPage;
            auto *ladder = new ModelViewModel;
            tabs->addTab(fight, QStringLiteral("Kelvane"));
            tabs->addTab(limitUp, QStringLiteral("涨停"));
            tabs->addTab(ladder, QStringLiteral("梯队"));

            host.resize(1180, 560);
            tabs->setCurrentWidget(limitUp);
            // The boards are refreshed before a current row is chosen, since index(1, 0) is
            // invalid while a model has no rows.
            limitUp->refreshLimitupBoard();
            limitUp->refreshStrengthBoard();
            limitUp->limitupView->setCurrentIndex(limitUp->boardModel->index(1, 0));
            limitUp->strengthView->setCurrentIndex(limitUp->strengthModel->index(2, 0));
            save(&host, "48-limitup");
            // The name markers close up: bar, halo (opened at the limit), pin.
            QTableView *view = limitUp->strengthView;
            // Works in host coordinates: starts just below the header of the strength table and
            // covers its first three columns, 150 pixels down. The cut-out is then enlarged three
            // times each way so that small marks can be seen.
            const QRect names(view->mapTo(&host, QPoint(0, view->horizontalHeader()->height())),
                              QSize(view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2), 150));
            QVERIFY(host.grab(names).scaled(names.size() * 3).save(
                QStringLiteral("%1/48-markers-%2.png").arg(dir, skinNames[skin])));

            host.resize(1120, 640);
            tabs->setCurrentWidget(fight);
            fight->refreshTables();
            fight->zbready(QStringLiteral("比亚迪"), 1);
            fight->upperLeftView->setCurrentIndex(fight->upperLeftModel->index(1, 0));
            fight->lowerLeftView->setCurrentIndex(fight->lowerLeftModel->index(0, 0));
            save(&host, "49-fight");

            host.resize(1270, 660);
            tabs->setCurrentWidget(ladder);
            // Adds an entry to each combo box first, and only then refreshes the counts and
            // tables.
            for (QComboBox *combo : ladder->modelCombos)
                combo->addItem(QStringLiteral("龙头首阴"));
            ladder->refreshCounts();
            ladder->refreshTables();
            ladder->modelTables[0]->setCurrentIndex(ladder->models[0]->index(1, 0));
            save(&host, "50-ladder");

            // This window has no parent, so nothing else destroys it; it is deleted by hand once
            // its picture is saved.
            auto *sentiment = new TopStatePage;
            sentiment->updatepopwin();
            sentiment->directionBox->setChecked(true);
            sentiment->allButton->click();
            save(sentiment, "50-sentiment");
            delete sentiment;
        }
        // The application object and the global tables outlive this test, so the sheet is dropped,
        // the colours return to skin 1 and the showcase stocks are removed.
        qApp->setStyleSheet(QString());
        applySkinColors(1);
        replaceStockTable({}, 0);
    }

    // The whole market page on its concept page, with the breadth line and
    // the custom hot concepts, as 55-market-<skin>.png.
    void marketPageShots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR not set");
        initSkinStyleSheets();
        loadBundledFonts();
        installShowcase();
        const char *skinNames[] = {"light", "dark", "gray"};
        for (int skin : {0, 1, 2}) {
            QVERIFY(TestSupport::useSkin(skin));
            QWidget host;
            host.setObjectName(QStringLiteral("centralContainer"));
            auto *layout = new QVBoxLayout(&host);
            // Written before the page is constructed, so the value is there however early the page
            // reads it. It is written again for each skin and removed after the last.
            tradeSettings->setValue(QStringLiteral("Custom/hots"), QStringLiteral("自定义热点属性：机器人+低空经济+算力"));
            auto *page = new MarketPage;
            layout->addWidget(page);
            page->applyLabelStyles();
            // The concept list takes stocks 0 to 9 and the industry list 8 to 19, so stocks 8 and
            // 9 stand in both. Both are set before refreshLists is called.
            conceptStockList.assign(stockList.begin(), stockList.begin() + 10);
            industryStockList.assign(stockList.begin() + 8, stockList.end());
            page->conceptLabel->setText(QStringLiteral("锂电池"));
            page->industryLabel->setText(QStringLiteral("电池"));
            page->rebuildLinkButtons(QStringLiteral("新能源车+储能+固态电池+钠离子电池"), &page->conceptLinkHost);
            page->refreshLists();
            page->descriptionBox->setPlainText(QStringLiteral("动力电池龙头，储能业务快速增长。"));
            // The scanner's count: breadth line and hot buttons.
            {
                // The rises and falls leave 5123 - 3210 - 1789 = 124 stocks unchanged. The lock
                // covers the assignments only and is released before updatemarket runs.
                QMutexLocker lock(&breadthMutex);
                breadthTotalCount = 5123;
                breadthUpCount = 3210;
                breadthDownCount = 1789;
                breadthLimitUpCount = 68;
                breadthLimitDownCount = 9;
                hotIndustryList = QStringList{"电池", "光伏", "证券", "汽车", "有色"};
                hotConceptList = QStringList{"锂电池", "人工智能", "券商", "光伏", "黄金", "消费", "新能源车"};
            }
            page->updatemarket();
            page->showLeftPage(1);
            page->conceptTable->setCurrentIndex(page->conceptTable->model()->index(2, 0));
            host.resize(1600, 860);
            host.show();
            QTest::qWait(80);
            QVERIFY(host.grab().save(QStringLiteral("%1/55-market-%2.png").arg(dir, skinNames[skin])));
        }
        // These lists were filled from stockList, so they are emptied before the table behind them
        // is replaced.
        conceptStockList.clear();
        industryStockList.clear();
        // Removes the whole Custom group from the settings, not only the hots key written above.
        tradeSettings->remove(QStringLiteral("Custom"));
        qApp->setStyleSheet(QString());
        applySkinColors(1);
        replaceStockTable({}, 0);
    }

    // The relation lists with the linked stock's row chosen (drawn bold and
    // larger) and seal amounts past 100亿: every cell in view reads whole,
    // in every skin.
    void relationListsReadWhole()
    {
        initSkinStyleSheets();
        loadBundledFonts();
        installShowcase();
        // Makes the first six stocks the widest case for the amount column: stock 0 has 105.3亿 and
        // stock 5 reaches 1548000, which is 154.8亿.
        for (size_t i = 0; i < 6; ++i) {
            Stock *s = stockList[i];
            s->atLimitUp = true;
            s->inc = 10.01f;
            s->amountbuy1 = 1053000.f + 99000.f * float(i); // 105.3亿 and up
        }
        conceptStockList.assign(stockList.begin(), stockList.begin() + 10);
        industryStockList.assign(stockList.begin(), stockList.begin() + 8);
        // The link code is a global that the loop overwrites; it is kept here and put back after
        // the last skin.
        const QString linkedBefore = conceptLinkCode;
        const char *skinNames[] = {"light", "dark", "gray"};
        QStringList faults;
        for (int skin : {0, 1, 2}) {
            QVERIFY(TestSupport::useSkin(skin));
            QWidget host;
            host.setObjectName(QStringLiteral("centralContainer"));
            auto *layout = new QVBoxLayout(&host);
            auto *page = new MarketPage;
            layout->addWidget(page);
            page->applyLabelStyles();
            // Tries the first and the last of the six large amounts as the linked stock. Both are
            // within the ten concept and the eight industry stocks, so the chosen row occurs in
            // both tables.
            for (size_t chosen : {size_t(0), size_t(5)}) {
                conceptLinkCode = stockList[chosen]->code;
                // The link code has to be set before this refresh, and the cells are measured only
                // after the window has been exposed at its final size.
                page->refreshLists();
                page->showLeftPage(1);
                host.resize(1280, 760);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                for (QTableView *table : {page->conceptTable, page->industryTable}) {
                    // Faults are gathered over all skins, choices and tables instead of stopping
                    // at the first, so one run lists every cut cell with its skin.
                    for (const QString &f : TextFit::cutCells(table))
                        faults << QStringLiteral("%1: %2").arg(QLatin1String(skinNames[skin]), f);
                }
            }
        }
        for (const QString &f : qAsConst(faults))
            qWarning().noquote() << f;
        conceptLinkCode = linkedBefore;
        conceptStockList.clear();
        industryStockList.clear();
        qApp->setStyleSheet(QString());
        applySkinColors(1);
        replaceStockTable({}, 0);
        // Checked last because a failing QVERIFY2 returns at once, and the globals above would
        // then keep the test's data.
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 cells cut (listed above)").arg(faults.size())));
    }
};

KELVANE_TEST(MarketShotsTest)
#include "tst_marketshots.moc"
