// Every page of the logged-in main window at the window's default size and
// at full HD: no label, button, tab or header title is cut, and no two
// widgets of a row lie over each other.

#include "testmain.h"

#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "breadth.h"
#include "chartview.h"
#include "daybars.h"
#include "globals.h"
#include "histroypage.h"
#include "infobarwidget.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "skinsheet.h"
#include "marketpage.h"
#include "modelviewmodel.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "textfit.h"
#include "tradepage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QLabel>
#include <QMutexLocker>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Lets every posted layout request and resize run until nothing is left.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The shown window maximises itself on the next turn; the size is set after.
// The window's own default size and a full HD screen.
void bothSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("default 1280x800") << QSize(1280, 800);
    QTest::newRow("full HD") << QSize(1920, 1080);
}

// Both sizes in each skin; each walk goes with the side pop-up closed and
// open, as a user opens and closes it.
void sizesInEverySkin()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("skin");
    const char *const skins[] = {"light", "dark", "gray"};
    for (const QSize &size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (int skin : {0, 1, 2})
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(skins[skin])))
                << size << skin;
    }
}

// 恒生电子 with its concept and industry peers and the concepts it links
// to: the relation lists fill and the link buttons come up.
bool addLinkedStocks(const QString &dbPath)
{
    const struct
    {
        int id;
        const char *code;
        const char *name;
        float inc;
    } peers[] = {{101, "600570", "恒生电子", 10.01f}, {102, "300674", "宇信科技", 6.12f},
                 {103, "300348", "长亮科技", -2.35f}, {104, "300872", "天阳科技", 19.98f},
                 {105, "000555", "神州信息", 3.33f},  {106, "002987", "京北方", -0.51f},
                 {107, "603003", "融信电子", 9.99f}, {108, "300465", "高伟达", 1.07f},
                 {109, "000948", "南天信息", 4.44f},  {110, "300339", "润和软件", -5.55f}};
    QVector<StockDbFixture::Row> rows;
    for (const auto &p : peers) {
        StockDbFixture::Row r;
        r.id = p.id;
        r.code = QString::fromLatin1(p.code);
        r.name = QString::fromUtf8(p.name);
        r.price = r.preclose = 20.f;
        r.inc = p.inc;
        r.openinc = p.inc / 2;
        r.industry = QStringLiteral("IT服务");
        r.nvt2arrs = QStringLiteral("金融科技");
        r.description = QStringLiteral("金融软件与网络服务");
        rows << r;
    }
    rows[0].nvt3arrs = QStringLiteral("华为概念+信创+数字货币+跨境支付+区块链+云计算+人工智能+网络安全");
    return StockDbFixture::addRows(dbPath, rows);
}

void sizeWindow(MainWindow &w, const QSize &size)
{
    settle();
    w.setWindowState(Qt::WindowNoState);
    w.resize(size);
    settle();
}

// The rows a person reads on the page shown now: the status bar always,
// and the named rows of the page.
QStringList faultsOf(MainWindow &w, const QString &page, const QList<QWidget *> &rows)
{
    settle();
    QStringList faults;
    QList<QWidget *> roots = rows;
    roots << w.statusBar();
    for (QWidget *root : qAsConst(roots)) {
        if (!root)
            continue;
        faults += TextFit::cutTexts(root);
        faults += TextFit::overlaps(root);
    }
    // Every choice box, date box and placeholder of the page, not only the
    // rows; every tool of its tool bars within reach.
    faults += TextFit::cutEntries(w.centralWidget());
    faults += TextFit::hiddenTools(w.centralWidget());
    faults += TextFit::hiddenPagesShown(&w);
    // Every group frame of the page whole where it stands: none slides
    // under a neighbour or past its page's edge.
    faults += TextFit::cutFrames(w.centralWidget());
    // Every chart's information strip ends with its market value whole.
    faults += TextFit::cutStrips(w.centralWidget());
    // A widget checked as part of a row and of the page is told once.
    faults.removeDuplicates();
    for (QString &f : faults)
        f.prepend(page + QStringLiteral(": "));
    return faults;
}

// The room's chart, energy and secrets parts side by side. fitRule: no
// panel toggle was clicked, so only the room's own rule hid panels.
QStringList roomCrowded(QWidget *room, const QString &page, bool fitRule = true)
{
    QStringList faults;
    auto *energy = room->findChild<QWidget *>(QStringLiteral("stoneRoomEnergyPanel"));
    auto *secrets = room->findChild<QWidget *>(QStringLiteral("stoneRoomSecretsPanel"));
    QWidget *parts = energy->parentWidget();
    for (QWidget *frame : {energy, secrets}) {
        for (QWidget *other : parts->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other != frame && other->isVisible() && frame->isVisible()
                && other->geometry().intersects(frame->geometry()))
                faults << page + QStringLiteral(": the room's parts overlap");
        }
    }
    // Short of room the secrets give way before the energy panel: the
    // energy panel is never the one hidden while the secrets stay.
    if (fitRule && secrets->isVisible() && !energy->isVisible())
        faults << page + QStringLiteral(": the energy panel is hidden while the secrets panel stays");
    // The energy panel's hot list shows its columns side by side, the last
    // one beside the scroll bar, not under it.
    for (QString f : TextFit::columnsOutOfView(energy->findChild<QTableView *>(QStringLiteral("tableView_limituphots"))))
        faults << f.prepend(page + QStringLiteral(": "));
    return faults;
}

QList<QWidget *> roomRows(QWidget *room)
{
    QList<QWidget *> rows;
    for (const char *name : {"stoneRoomBanner", "stoneRoomStockHeader", "stoneRoomEnergyPanel", "stoneRoomSecretsPanel"})
        rows << room->findChild<QWidget *>(QLatin1String(name));
    return rows;
}

// The trade page's tool row and its settings column.
QList<QWidget *> tradeRows(QWidget *trade)
{
    QList<QWidget *> rows;
    for (const char *name : {"tradeTopBar", "tradeSettingsGroup"})
        rows << trade->findChild<QWidget *>(QLatin1String(name));
    return rows;
}

// The side pop-up's tag clicked, as a user opens and closes the pop-up.
void clickTag(MainWindow &w)
{
    ActiveFavoriteSideDockTag *tag = w.favoriteSideDockTag();
    QTest::mouseClick(tag, Qt::LeftButton, {}, QPoint(tag->width() / 2, tag->height() / 2));
    settle();
}

// The relation groups of 热点联动 as the page shows them: every text and
// cell of both readable, each group whole, nothing over either.
QStringList relationFaults(MainWindow &w, MarketPage *market, const QString &state)
{
    const QList<QWidget *> groups{market->conceptTable->parentWidget(), market->industryTable->parentWidget()};
    QStringList faults = faultsOf(w, state, groups);
    QStringList more;
    for (QTableView *table : {market->conceptTable, market->industryTable}) {
        more += TextFit::cutCells(table);
        more += TextFit::strayOver(table->parentWidget(), &w);
    }
    for (QString &f : more)
        f.prepend(state + QStringLiteral(": "));
    return faults + more;
}

// Every tab of the window, and every right tab of the market page, as they
// stand now; the room with a stock in its header last.
void walkPages(MainWindow &w, const QString &state, QStringList &faults, QStringList &crowded)
{
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
    auto *market = w.findChild<MarketPage *>();
    auto *room = w.findChild<HistroyPage *>();
    QWidget *bottomBar = market->clockLabel->parentWidget();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        const QString page = state + QLatin1Char(' ') + tabs->tabText(i);
        if (tabs->currentWidget() == market) {
            for (int r = 0; r < market->rightTabWidget->count(); ++r) {
                market->rightTabWidget->setCurrentIndex(r);
                // The embedded chart's period buttons and the bottom bar.
                QList<QWidget *> rows{market->findChild<QWidget *>(QStringLiteral("stoneRoomPeriodRow")), bottomBar};
                LimitUpPage *limitUp = market->limitUpPage;
                if (market->rightTabWidget->currentWidget() == market->fightPage)
                    rows << market->fightPage->findChild<QWidget *>(QStringLiteral("fightLowerBar"));
                if (market->rightTabWidget->currentWidget() == limitUp) {
                    limitUp->yesterdayRadio->click();
                    rows << limitUp->findChild<QWidget *>(QStringLiteral("limitUpTopBar"))
                         << limitUp->limitupView->horizontalHeader() << limitUp->strengthView->horizontalHeader();
                }
                const QString tab = page + QLatin1Char('/') + market->rightTabWidget->tabText(r);
                if (market->rightTabWidget->currentWidget() == market->modelTab) {
                    // Three digits: a model seldom selects a thousand stocks in a day.
                    for (QLabel *count : market->modelTab->countLabels)
                        count->setText(QStringLiteral("上次选出：888个"));
                    for (const char *name : {"ladderSlotHead1", "ladderSlotHead2", "ladderSlotHead3",
                                             "ladderSlotHead4", "ladderConfig", "ladderTypeRow"})
                        rows << market->modelTab->findChild<QWidget *>(QLatin1String(name));
                    // The sentiment list shows all its columns side by side.
                    for (QString f : TextFit::columnsOutOfView(market->modelTab->toplistView))
                        faults << f.prepend(tab + QStringLiteral(": "));
                }
                if (rows.contains(nullptr))
                    faults << tab + QStringLiteral(": a named row is missing");
                faults += faultsOf(w, tab, rows);
            }
        } else {
            QList<QWidget *> rows = tabs->currentWidget() == room ? roomRows(room) : QList<QWidget *>();
            if (qobject_cast<TradePage *>(tabs->currentWidget()))
                rows = tradeRows(tabs->currentWidget());
            if (rows.contains(nullptr))
                faults << page + QStringLiteral(": a named row is missing");
            faults += faultsOf(w, page, rows);
            if (tabs->currentWidget() == room)
                crowded += roomCrowded(room, page);
        }
    }

    // The room with a stock in its header.
    tabs->setCurrentWidget(room);
    auto *header = room->findChild<QWidget *>(QStringLiteral("stoneRoomStockHeader"));
    const QList<QLabel *> labels = header->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    const char *const texts[] = {"600570", "恒生电子", "38.52", "-1.23", "(-3.09%)", "2026年12月15日"};
    for (int i = 0; i < 6 && i < labels.size(); ++i)
        labels.at(i)->setText(QString::fromUtf8(texts[i]));
    // Its charts show it, with its industry and concept on their strips.
    for (ChartView *view : room->findChildren<ChartView *>()) {
        if (view->infoBarWidget() && view->infoBarWidget()->segments().isEmpty()) {
            view->setSymbol(QStringLiteral("600570"), QStringLiteral("恒生电子"));
            view->showBarsNow(QStringLiteral("600570"), 5, TestSupport::risingDayBars(120));
        }
    }
    const QString withStock = state + QStringLiteral(" Velora室 with a stock");
    faults += faultsOf(w, withStock, roomRows(room) << w.favoriteSidePopup());
    crowded += roomCrowded(room, withStock);
}

} // namespace

class TextFitTest : public QObject
{
    Q_OBJECT
private slots:
    void everyPageReadsWhole_data() { sizesInEverySkin(); }

    // Every page with the side pop-up closed and open, then the steps
    // between states: the pop-up closed and opened again over the room, a
    // stock chosen on the limit-up tab and followed into 热点联动 after its
    // link buttons arrive, and the room's panel toggles clicked while the
    // pop-up takes its width.
    void everyPageReadsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(int, skin);
        LoginHarness road;
        QVERIFY(addLinkedStocks(road.dbPath));
        // Each row starts as a first run: no panel collapsed by an earlier click.
        tradeSettings->remove(QStringLiteral("StoneRoom"));
        tradeSettings->sync();
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        applySkinColors(skin);
        w.changeskin(skinStyleSheetPath(skin));
        sizeWindow(w, size);
        QCOMPARE(w.size(), size);

        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
        QVERIFY(tabs);
        auto *market = w.findChild<MarketPage *>();
        auto *room = w.findChild<HistroyPage *>();
        QVERIFY(market && room);
        const QString shots = qEnvironmentVariable("KELVANE_SHOTS");
        const char *const skinNames[] = {"light", "dark", "gray"};
        const auto shoot = [&](const char *state) {
            if (!shots.isEmpty())
                w.grab().save(QDir(shots).filePath(QStringLiteral("%1x%2-%3-%4.png")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(QLatin1String(skinNames[skin]), QLatin1String(state))));
        };
        QStringList faults;
        QStringList crowded;

        // A day's board with a long reason, as the refill leaves it.
        LimitupRow row;
        row.code = QStringLiteral("600570");
        row.name = QStringLiteral("恒生电子");
        row.inc = 10.0f;
        row.boards = QStringLiteral("首板");
        dayLimitupRows = {row};
        // The notice and the market clock as a trading day shows them.
        market->newsLabel->setText(QStringLiteral("系统维护：今晚22:00暂停服务"));
        market->clockLabel->setText(QStringLiteral("市场已运行240分钟"));
        for (bool popup : {false, true}) {
            if (popup) {
                clickTag(w);
                QTRY_VERIFY(w.favoriteSidePopup()->isVisible());
            }
            walkPages(w, popup ? QStringLiteral("side pop-up open") : QStringLiteral("side pop-up closed"),
                      faults, crowded);
        }

        // The room's rows follow the pop-up closed and opened again, at once.
        tabs->setCurrentWidget(room);
        for (bool open : {false, true}) {
            clickTag(w);
            QTRY_COMPARE(w.favoriteSidePopup()->isVisible(), open);
            const QString state = open ? QStringLiteral("Velora室, pop-up opened again")
                                       : QStringLiteral("Velora室, pop-up closed");
            faults += faultsOf(w, state, roomRows(room));
            crowded += roomCrowded(room, state);
        }
        shoot("room-reopened");

        // Each panel toggle clicked with the pop-up open: a click shows the
        // panel the room had hidden, or collapses the one it showed (then a
        // second click shows it again), whatever the room's fit would do.
        const struct
        {
            QToolButton *toggle;
            QWidget *panel;
            const char *name;
        } toggles[] = {{room->energyToggle, room->energyPanel, "energy"},
                       {room->secretsToggle, room->secretsPanel, "secrets"}};
        for (const auto &t : toggles) {
            const QString state = QStringLiteral("Velora室, %1 toggle clicked").arg(QLatin1String(t.name));
            for (int click = 0; click < 2 && !(click == 1 && t.panel->isVisible()); ++click) {
                if (!t.toggle->isVisible()) {
                    faults << state + QStringLiteral(": its toggle is not on screen");
                    break;
                }
                const bool shownBefore = t.panel->isVisible();
                QTest::mouseClick(t.toggle, Qt::LeftButton);
                settle();
                if (t.panel->isVisible() == shownBefore)
                    faults << state + QStringLiteral(": the click left the panel as it was");
                faults += faultsOf(w, state, roomRows(room));
                crowded += roomCrowded(room, state, false);
            }
            // Shown by a click, a panel stays through the pop-up's next turn.
            if (t.panel->isVisible()) {
                shoot(qPrintable(QStringLiteral("room-%1-clicked").arg(QLatin1String(t.name))));
                clickTag(w);
                clickTag(w);
                QTRY_VERIFY(w.favoriteSidePopup()->isVisible());
                settle();
                if (!t.panel->isVisible())
                    faults << state + QStringLiteral(": the panel the click showed went with the pop-up's next turn");
                faults += faultsOf(w, state + QStringLiteral(", pop-up closed and opened"), roomRows(room));
                crowded += roomCrowded(room, state, false);
            }
        }

        // 涨停 → 今日 → 更新, a stock chosen, 热点联动 with its link buttons.
        tabs->setCurrentWidget(market);
        LimitUpPage *limitUp = market->limitUpPage;
        market->rightTabWidget->setCurrentWidget(limitUp);
        {
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows = {row};
        }
        QTest::mouseClick(limitUp->todayRadio, Qt::LeftButton);
        QTest::mouseClick(limitUp->updateButton, Qt::LeftButton);
        limitUp->refreshLimitupBoard();
        settle();
        QVERIFY(limitUp->boardModel->rowCount() > 0);
        limitUp->limitupView->setCurrentIndex(limitUp->boardModel->index(0, 0));
        QTRY_VERIFY(!market->conceptLinkHost->findChildren<QAbstractButton *>().isEmpty());
        QTest::mouseClick(market->conceptTabButton, Qt::LeftButton);
        QCOMPARE(market->currentLeftPage(), 1);
        faults += relationFaults(w, market, QStringLiteral("热点联动, link buttons shown"));
        shoot("market-links");
        // A row chosen in either list refills the other and the buttons.
        for (QTableView *table : {market->conceptTable, market->industryTable}) {
            QVERIFY(table->model()->rowCount() > 1);
            table->setCurrentIndex(table->model()->index(1, 0));
            settle();
            const QString state = QStringLiteral("热点联动, a row of %1 chosen").arg(table->objectName());
            faults += relationFaults(w, market, state);
        }
        shoot("market-rows");

        w.setActiveFavoriteSideExpanded(false);
        tradeSettings->remove(QStringLiteral("StoneRoom"));
        tradeSettings->sync();
        dayLimitupRows.clear();
        {
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows.clear();
        }
        applySkinColors(1);
        for (const QString &f : faults + crowded)
            qWarning().noquote() << f;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 cut or overlapping (listed above)").arg(faults.size())));
        QVERIFY2(crowded.isEmpty(), qPrintable(QStringLiteral("%1 in the room's parts (listed above)").arg(crowded.size())));
    }

    // A click on a hot concept turns the market page's left side to the
    // relation lists: what shows over them is theirs, not a widget of
    // another page left visible behind the page in front.
    void hotConceptClickShowsOnlyTheLists_data() { bothSizes(); }

    void hotConceptClickShowsOnlyTheLists()
    {
        QFETCH(QSize, size);
        LoginHarness road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        sizeWindow(w, size);
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market);
        {
            QMutexLocker lock(&breadthMutex);
            hotIndustryList = QStringList{QStringLiteral("电池"), QStringLiteral("光伏")};
            hotConceptList = QStringList{QStringLiteral("锂电池"), QStringLiteral("绿色电力"), QStringLiteral("券商")};
        }
        market->updatemarket();
        settle();
        QAbstractButton *green = nullptr;
        for (QAbstractButton *b : qAsConst(market->hotConceptButtons)) {
            if (b->text() == QStringLiteral("绿色电力"))
                green = b;
        }
        QVERIFY(green && green->isVisible());
        QTest::mouseClick(green, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(market->currentLeftPage(), 1);
        QCOMPARE(market->conceptLabel->text(), QStringLiteral("绿色电力"));
        // With KELVANE_SHOTS naming a folder: the window as the click left it.
        const QString shots = qEnvironmentVariable("KELVANE_SHOTS");
        if (!shots.isEmpty())
            w.grab().save(QDir(shots).filePath(QStringLiteral("76-%1x%2-hotconcept.png").arg(size.width()).arg(size.height())));

        QWidget *group = market->conceptLabel->parentWidget();
        QStringList faults = TextFit::hiddenPagesShown(&w) + TextFit::strayOver(group, &w);
        {
            QMutexLocker lock(&breadthMutex);
            hotIndustryList.clear();
            hotConceptList.clear();
        }
        for (const QString &f : qAsConst(faults))
            qWarning().noquote() << f;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stray widgets (listed above)").arg(faults.size())));
    }

    // The status bar's date line holds both dates whole in every skin's font.
    void statusDateReadsWhole()
    {
        LoginHarness road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        sizeWindow(w, QSize(1280, 800));
        QLabel *date = nullptr;
        for (QLabel *label : w.statusBar()->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral("当前数据")))
                date = label;
        }
        QVERIFY(date);
        const QString text = QStringLiteral(" 当前数据：2026-12-15 最新数据：2026-12-15");
        date->setText(text);
        for (int skin : {0, 1, 2}) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            settle();
            QVERIFY2(date->fontMetrics().horizontalAdvance(text) <= date->contentsRect().width(),
                     qPrintable(QStringLiteral("skin %1: %2 > %3")
                                    .arg(skin)
                                    .arg(date->fontMetrics().horizontalAdvance(text))
                                    .arg(date->contentsRect().width())));
        }
        applySkinColors(1);
    }
};

KELVANE_TEST(TextFitTest)
#include "tst_textfit.moc"
