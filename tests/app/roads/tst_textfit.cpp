// Every page of the logged-in main window at the window's default size and
// at full HD: no label, button, tab or header title is cut, and no two
// widgets of a row lie over each other.

#include "testmain.h"

#include "activefavoritesidepopup.h"
#include "breadth.h"
#include "globals.h"
#include "histroypage.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "skinsheet.h"
#include "marketpage.h"
#include "modelviewmodel.h"
#include "smoothradiobutton.h"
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
#include <QTabWidget>
#include <QTest>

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

// Both sizes, each with the side pop-up closed and open: the pop-up takes
// its width from every page.
void sizesWithPopup()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("popup");
    QTest::newRow("default 1280x800") << QSize(1280, 800) << false;
    QTest::newRow("default 1280x800, side pop-up open") << QSize(1280, 800) << true;
    QTest::newRow("full HD") << QSize(1920, 1080) << false;
    QTest::newRow("full HD, side pop-up open") << QSize(1920, 1080) << true;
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
    // A widget checked as part of a row and of the page is told once.
    faults.removeDuplicates();
    for (QString &f : faults)
        f.prepend(page + QStringLiteral(": "));
    return faults;
}

QStringList roomCrowded(QWidget *room, const QString &page)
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
    if (secrets->isVisible() && !energy->isVisible())
        faults << page + QStringLiteral(": the energy panel is hidden while the secrets panel stays");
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

} // namespace

class TextFitTest : public QObject
{
    Q_OBJECT
private slots:
    void everyPageReadsWhole_data() { sizesWithPopup(); }

    void everyPageReadsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, popup);
        LoginHarness road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        sizeWindow(w, size);
        QCOMPARE(w.size(), size);
        if (popup) {
            w.setActiveFavoriteSideExpanded(true);
            QTRY_VERIFY(w.favoriteSidePopup()->isVisible());
        }

        // A day's board with a long reason, as the refill leaves it.
        LimitupRow row;
        row.code = QStringLiteral("600570");
        row.name = QStringLiteral("恒生电子");
        row.inc = 10.0f;
        row.boards = QStringLiteral("首板");
        dayLimitupRows = {row};

        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
        QVERIFY(tabs);
        auto *market = w.findChild<MarketPage *>();
        auto *room = w.findChild<HistroyPage *>();
        QVERIFY(market && room);
        // The notice and the market clock as a trading day shows them.
        market->newsLabel->setText(QStringLiteral("系统维护：今晚22:00暂停服务"));
        market->clockLabel->setText(QStringLiteral("市场已运行240分钟"));
        QWidget *bottomBar = market->clockLabel->parentWidget();
        QStringList faults;
        // The room's chart, energy and secrets parts side by side.
        QStringList crowded;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            const QString page = tabs->tabText(i);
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
                                                 "ladderSlotHead4", "ladderConfig", "ladderTypeRow"}) {
                            auto *ladderRow = market->modelTab->findChild<QWidget *>(QLatin1String(name));
                            QVERIFY2(ladderRow, name);
                            rows << ladderRow;
                        }
                        // The sentiment list shows all its columns side by side.
                        for (QString f : TextFit::columnsOutOfView(market->modelTab->toplistView))
                            faults << f.prepend(tab + QStringLiteral(": "));
                    }
                    faults += faultsOf(w, tab, rows);
                }
            } else {
                QList<QWidget *> rows = tabs->currentWidget() == room ? roomRows(room) : QList<QWidget *>();
                if (qobject_cast<TradePage *>(tabs->currentWidget())) {
                    rows = tradeRows(tabs->currentWidget());
                    QVERIFY(!rows.contains(nullptr));
                }
                faults += faultsOf(w, page, rows);
                if (tabs->currentWidget() == room)
                    crowded += roomCrowded(room, page);
            }
        }

        // The room with a stock in its header.
        tabs->setCurrentWidget(room);
        auto *header = room->findChild<QWidget *>(QStringLiteral("stoneRoomStockHeader"));
        QVERIFY(header);
        const QList<QLabel *> labels = header->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 6);
        const char *const texts[] = {"600570", "恒生电子", "38.52", "-1.23", "(-3.09%)", "2026年12月15日"};
        for (int i = 0; i < 6; ++i)
            labels.at(i)->setText(QString::fromUtf8(texts[i]));
        const QString withStock = QStringLiteral("Velora室 with a stock");
        faults += faultsOf(w, withStock, roomRows(room) << w.favoriteSidePopup());
        crowded += roomCrowded(room, withStock);
        w.setActiveFavoriteSideExpanded(false);
        dayLimitupRows.clear();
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
