#include "framefixture.h"

#include "chartview.h"
#include "configpage.h"
#include "embeddednavchartpanel.h"
#include "globalfavoritepanel.h"
#include "marketchartwindow.h"
#include "marketpage.h"
#include "topbar.h"
#include "tradepage.h"
#include "watchpoolfiles.h"
#include "windowsystem.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

namespace {

// A key typed where the keyboard focus is (the window itself when nothing
// in it has the focus).
void typeKey(QWidget *window, Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, key);
}

bool activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The user at work on a page: a widget of it has the keyboard focus.
KeyRecorder *focusedRecorderOn(QWidget *page)
{
    auto *recorder = new KeyRecorder(page);
    page->layout()->addWidget(recorder);
    recorder->show();
    recorder->setFocus();
    return recorder;
}

// The active watchlist pool, emptied (the program folder is the class's).
QString emptyActivePool(MainWindow &w)
{
    w.favoritePanel()->ensureLoaded();
    const QString block = w.favoritePanel()->activeBlockName();
    return savePoolFile(block, {}) ? block : QString();
}

} // namespace

// A key reaches only a control the user chose: a page or window that is
// shown, switched to or put back gives none of its switches the focus, and a
// key passed on by another window acts on what that window shows.
class FocusTargetTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { tradeSettings->remove(QStringLiteral("Setup/openkc")); }

    // 设置: the list takes no focus, so choosing a page used to hand the
    // focus to its first control.
    void settingsPageChosenGetsNoControlFocused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("clickStar");
        QTest::newRow("市场 chosen, then Space") << int(ConfigPage::MarketRow) << int(Qt::Key_Space) << false;
        QTest::newRow("样式 chosen, then Right") << int(ConfigPage::StyleRow) << int(Qt::Key_Right) << false;
        QTest::newRow("control: Space on the page it opens on") << int(ConfigPage::LinkRow) << int(Qt::Key_Space)
                                                                  << false;
        QTest::newRow("control: a click on 科创板") << int(ConfigPage::MarketRow) << 0 << true;
    }
    void settingsPageChosenGetsNoControlFocused()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(bool, clickStar);
        FrameFixture f;
        MainWindow &w = f.buildShown();
        auto *page = w.findChild<ConfigPage *>();
        auto *dialog = w.findChild<QDialog *>(QStringLiteral("settingsDialog"));
        QVERIFY(page && dialog);
        const int star = starMarketEnabled;
        const int skin = skinIndex;
        w.findChild<TopBar *>()->settingsButton()->click();
        QVERIFY(activate(dialog));
        page->navList->setCurrentRow(row);
        if (key)
            typeKey(dialog, Qt::Key(key));
        if (clickStar) {
            auto *starCheck = page->findChild<QCheckBox *>(QStringLiteral("starBoardCheck"));
            QTest::mouseClick(starCheck, Qt::LeftButton, Qt::NoModifier, QPoint(5, starCheck->height() / 2));
            QCOMPARE(int(starMarketEnabled), 1 - star);
            QCOMPARE(tradeSettings->value(QStringLiteral("Setup/openkc")).toString(), QString::number(1 - star));
        } else {
            QCOMPARE(int(starMarketEnabled), star);
            QVERIFY(!tradeSettings->contains(QStringLiteral("Setup/openkc")));
        }
        QCOMPARE(skinIndex, skin);
        dialog->reject();
    }

    // The settings page's values are written as they change: with the
    // pointer over 单池最大加载 or 透明度 but the focus elsewhere, a wheel
    // turn changes nothing; put there by a click, the wheel steps them.
    void settingsValuesTakeTheWheelOnlyWithTheFocus_data()
    {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("focused");
        QTest::newRow("单池最大加载, not focused") << "poolLimitSpin" << "Setup/FavoritePoolMaxLoadCount" << false;
        QTest::newRow("透明度, not focused") << "watermarkOpacity" << "Setup/StockWatermarkOpacity" << false;
        QTest::newRow("control: 单池最大加载 clicked into") << "poolLimitSpin" << "Setup/FavoritePoolMaxLoadCount" << true;
    }
    void settingsValuesTakeTheWheelOnlyWithTheFocus()
    {
        QFETCH(QString, spin);
        QFETCH(QString, key);
        QFETCH(bool, focused);
        tradeSettings->remove(key);
        ConfigPage page;
        page.show();
        QVERIFY(activate(&page));
        page.navList->setCurrentRow(spin == QLatin1String("poolLimitSpin") ? ConfigPage::MarketRow : ConfigPage::StyleRow);
        QSpinBox *box = spin == QLatin1String("poolLimitSpin") ? page.findChild<QSpinBox *>(spin)
                                                               : page.watermarkOpacitySpin;
        QVERIFY(box && box->isVisible());
        const int before = box->value();
        if (focused)
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
        WindowSystem::turnWheel(box, 120);
        QCOMPARE(box->value() != before, focused);
        QCOMPARE(tradeSettings->contains(key), focused);
        tradeSettings->remove(key);
    }

    // The trading page made current by a program road (not a click on its
    // button) used to get its first control, 允许实盘, focused.
    void tradePageMadeCurrentArmsNothing_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("made current, then Space") << false;
        QTest::newRow("control: a click on 允许实盘") << true;
    }
    void tradePageMadeCurrentArmsNothing()
    {
        QFETCH(bool, click);
        FrameFixture f;
        MainWindow &w = f.buildShown();
        auto *trade = qobject_cast<TradePage *>(w.pageForKey("trade"));
        QVERIFY(trade);
        const bool armed = trade->realTradeOn;
        focusedRecorderOn(w.pageForKey("market"));
        f.tabs()->setCurrentWidget(trade);
        if (click) {
            QTest::mouseClick(trade->realTradeBox, Qt::LeftButton, Qt::NoModifier,
                              QPoint(5, trade->realTradeBox->height() / 2));
        } else {
            typeKey(&w, Qt::Key_Space);
        }
        QCOMPARE(trade->realTradeOn, click ? !armed : armed);
        QCOMPARE(trade->realTradeBox->isChecked(), trade->realTradeOn);
    }

    // Insert typed over the 多周期 window adds that window's stock, whatever
    // the market page's chart shows; over an index it adds nothing.
    void insertOverTheMarketChartWindowTakesItsStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("market");
        QTest::addColumn<QStringList>("pool");
        QTest::newRow("the window on 浦发银行") << "600000" << "浦发银行" << QString() << QStringList{"600000"};
        QTest::newRow("control: the window on 科创50") << "000688" << "科创50" << "上海指数" << QStringList();
    }
    void insertOverTheMarketChartWindowTakesItsStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, market);
        QFETCH(QStringList, pool);
        FrameFixture f(true);
        MainWindow &w = f.buildShown();
        const QString block = emptyActivePool(w);
        QVERIFY(!block.isEmpty());
        auto *page = qobject_cast<MarketPage *>(w.pageForKey("market"));
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        page->multiPeriodBox->setChecked(true);
        MarketChartWindow *charts = page->chartWindow();
        QVERIFY(charts && charts->isVisible());
        charts->setStock(code, name, market);
        QCOMPARE(charts->currentCode(), code);
        // Typed over the window's chart while the window system still has
        // the main window active (the window kept on top, a window manager
        // that passes keys on without activating): the key is the window's
        // all the same.
        ChartView *chart = charts->focusedView();
        QVERIFY(chart);
        QVERIFY(activate(&w));
        QTest::keyClick(chart, Qt::Key_Insert);
        QCOMPARE(loadPoolFile(block, 0), pool);
        charts->close();
    }

    // Over the concept page (Ctrl+X) the market page shows no chart: Insert
    // adds none of the hidden chart's stock and reaches the focused widget.
    void insertOverTheConceptPageAddsNothing_data()
    {
        QTest::addColumn<bool>("conceptPage");
        QTest::newRow("the concept page shown") << true;
        QTest::newRow("control: the chart shown") << false;
    }
    void insertOverTheConceptPageAddsNothing()
    {
        QFETCH(bool, conceptPage);
        FrameFixture f(true);
        MainWindow &w = f.buildShown();
        const QString block = emptyActivePool(w);
        QVERIFY(!block.isEmpty());
        auto *page = qobject_cast<MarketPage *>(w.pageForKey("market"));
        page->showStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        KeyRecorder *recorder = focusedRecorderOn(page);
        if (conceptPage) {
            QTest::keyClick(recorder, Qt::Key_X, Qt::ControlModifier);
            QVERIFY(!page->embeddedChartPanel()->isVisible());
            recorder->setFocus();
        }
        QTest::keyClick(recorder, Qt::Key_Insert);
        QCOMPARE(loadPoolFile(block, 0), conceptPage ? QStringList() : QStringList{"600000"});
        QCOMPARE(recorder->keys, conceptPage ? QStringList{"Ins"} : QStringList());
    }

    // The training room put back from its window, or made current while
    // the user worked on another page, comes with the focus on the page,
    // not on its 历史重演/实时模式 button: a Space switches nothing (live
    // mode would drop the replay).
    void roomMadeCurrentGetsNoControlFocused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("workedOnMarket");
        QTest::newRow("its window closed by ×") << "button" << true;
        QTest::newRow("its window closed by the window manager") << "system" << true;
        QTest::newRow("the top bar's button after work on the market page") << "topbar" << true;
        QTest::newRow("control: the top bar's button, nothing focused") << "topbar" << false;
    }
    void roomMadeCurrentGetsNoControlFocused()
    {
        QFETCH(QString, how);
        QFETCH(bool, workedOnMarket);
        FrameFixture f;
        MainWindow &w = f.buildShown();
        QWidget *room = w.pageForKey("stone");
        auto *mode = room->findChild<QToolButton *>(QStringLiteral("stoneRoomModeButton"));
        QVERIFY(mode && !mode->isChecked());
        if (workedOnMarket) {
            focusedRecorderOn(w.pageForKey("market"));
        }
        if (how == QLatin1String("topbar")) {
            w.findChild<TopBar *>()->tabButton("stone")->click();
        } else {
            w.detachPage("stone");
            DetachedPageWindow *window = w.detachedWindow("stone");
            QVERIFY(activate(window));
            if (how == QLatin1String("button"))
                emit window->titleBar()->closeClicked();
            else
                WindowSystem::closeWindow(window);
            QVERIFY(!w.isPageDetached("stone"));
        }
        QCOMPARE(f.currentKey(), QStringLiteral("stone"));
        QVERIFY(activate(&w));
        typeKey(&w, Qt::Key_Space);
        QVERIFY(!mode->isChecked());
        QVERIFY(!mode->hasFocus());
    }

    // With KELVANE_SHOTS naming a folder: the settings dialog on each of its
    // pages, and the trading page with 交易配置 and the training room as the
    // top bar shows them, at 1280x800 and 1920x1080, for a person (or cmp)
    // to compare: 77-<size>-<what>.png.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS names no folder");
        FrameFixture f(true);
        MainWindow &w = f.buildShown();
        TopBar *bar = w.findChild<TopBar *>();
        auto *page = w.findChild<ConfigPage *>();
        auto *dialog = w.findChild<QDialog *>(QStringLiteral("settingsDialog"));
        const auto save = [&](QWidget *widget, const QString &name) {
            // Pending layouts first: grab() paints what the layout gives.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(widget->grab().save(QDir(dir).filePath(QStringLiteral("77-%1.png").arg(name))));
        };
        for (const QSize &size : {QSize(1280, 800), QSize(1920, 1080)}) {
            w.resize(size);
            const QString tag = QStringLiteral("%1x%2-").arg(size.width()).arg(size.height());
            for (const char *key : {"trade", "stone"}) {
                bar->tabButton(QLatin1String(key))->click();
                save(&w, tag + QLatin1String(key));
            }
            bar->tabButton(QStringLiteral("market"))->click();
            bar->settingsButton()->click();
            QVERIFY(activate(dialog));
            for (int row = 0; row < page->navList->count(); ++row) {
                if (page->navList->item(row)->isHidden())
                    continue;
                page->navList->setCurrentRow(row);
                save(dialog, tag + QStringLiteral("settings%1").arg(row));
            }
            page->navList->setCurrentRow(0);
            dialog->reject();
        }
    }
};
KELVANE_TEST(FocusTargetTest)

#include "focustests.moc"
