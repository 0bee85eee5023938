// Page switching, the application key filter and the key wizard, and the
// pages that live in windows of their own.
//
// The four pages sit in a tab widget whose own tab bar is hidden; the top
// bar's page buttons stand in for it. Each page carries its key in the
// property "topbarKey": "market", "trade", "stone", "nav".

#include "mainwindow.h"

#include "custompage.h"
#include "detachedpagewindow.h"
#include "focusguard.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "marketchartwindow.h"
#include "marketpage.h"
#include "sizerules.h"
#include "stocksqlmng.h"
#include "topbar.h"
#include "tradepage.h"

#include "keywizard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString keyMarket = QStringLiteral("market");
const QString keyTrade = QStringLiteral("trade");
const QString keyStone = QStringLiteral("stone");
const QString keyNav = QStringLiteral("nav");

const QString tabTextStone = QStringLiteral("Velora室");
const QString tabTextNav = QStringLiteral("导航");

bool isWizardKey(int key)
{
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Period;
}

// Typing, not a shortcut: with Ctrl, Alt or Meta a letter is a page's
// shortcut (Ctrl+X on the navigation page goes on to the page); Shift and
// the keypad still type.
bool isTyping(Qt::KeyboardModifiers mods)
{
    return !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isWizardText(const QString &text)
{
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.');
}

} // namespace

// ---------------------------------------------------------------------------
// Tabs

QString MainWindow::tabKeyAt(int index) const
{
    QWidget *page = tabWidget ? tabWidget->widget(index) : nullptr;
    if (!page)
        return QString();
    const QString key = page->property("topbarKey").toString();
    return key.isEmpty() ? tabWidget->tabText(index) : key;
}

void MainWindow::rebuildTabIndexMap()
{
    tabIndexByKey.clear();
    if (!tabWidget)
        return;
    for (int i = 0; i < tabWidget->count(); ++i) {
        const QString key = tabKeyAt(i);
        if (!key.isEmpty())
            tabIndexByKey.insert(key, i);
    }
}

QWidget *MainWindow::pageForKey(const QString &key) const
{
    if (key == keyStone)
        return trainingPage;
    if (key == keyNav)
        return navPage;
    if (key == keyMarket)
        return marketPage;
    if (key == keyTrade)
        return tradePage;
    return nullptr;
}

int MainWindow::tabInsertIndexForKey(const QString &key) const
{
    QStringList keys;
    for (int i = 0; tabWidget && i < tabWidget->count(); ++i)
        keys << tabKeyAt(i);
    return SizeRules::tabInsertIndex(keys, key);
}

void MainWindow::syncTopBarTabs()
{
    if (!topBar)
        return;
    rebuildTabIndexMap();
    for (const QString &key : SizeRules::canonicalPageKeys()) {
        const bool present = tabIndexByKey.contains(key);
        topBar->setTabButtonVisible(key, present);
        topBar->setTabButtonEnabled(key, present);
    }
    const QString current = tabWidget ? tabKeyAt(tabWidget->currentIndex()) : QString();
    if (tabIndexByKey.contains(current)) {
        topBar->setCurrentTabKey(current);
        return;
    }
    for (const QString &key : SizeRules::canonicalPageKeys()) {
        if (tabIndexByKey.contains(key)) {
            tabWidget->setCurrentIndex(tabIndexByKey.value(key));
            topBar->setCurrentTabKey(key);
            return;
        }
    }
}

void MainWindow::setTradeTabVisible(bool visible)
{
    if (!visible || !tradePage || !tabWidget)
        return;
    // A page of the tab stack shows only as the current tab: shown here it
    // would lie, unsized, under the page in front and show through it.
    if (tabWidget->indexOf(tradePage) >= 0)
        return;
    tradePage->show();
    if (!isPageDetached(keyTrade)) {
        tabWidget->insertTab(tabInsertIndexForKey(keyTrade), tradePage, QStringLiteral("交易"));
        syncTopBarTabs();
    }
}

void MainWindow::onTopBarTabKeyChanged(const QString &key)
{
    rebuildTabIndexMap();
    const auto it = tabIndexByKey.constFind(key);
    if (it != tabIndexByKey.constEnd() && tabWidget->currentIndex() != it.value())
        tabWidget->setCurrentIndex(it.value());
}

void MainWindow::onMainTabChanged(int index)
{
    currentTabIndex = index;
    if (topBar)
        topBar->setCurrentTabKey(tabKeyAt(index));
    const QString text = tabWidget ? tabWidget->tabText(index) : QString();
    // The training room's drawing tool bar never stays open over another page.
    if (text != tabTextStone && trainingPage)
        trainingPage->hideDrawToolBarForContextChange();
    if (text == tabTextStone) {
        if (trainingPage && loggedIn)
            trainingPage->requestChartReload(true);
        hisLimitupDate = latestLimitupDate;
        // Entering the room asks for no day: a missing store is named at login.
        if (stockSqlMng && trainingPage && trainingPage->hisLimitupModel)
            showHisLimitupDay(hisLimitupDate, false);
        if (trainingPage)
            trainingPage->reloadEnergyList();
    } else if (text == tabTextNav) {
        if (tradeSettings)
            web2ChartEnabled = tradeSettings->value(QStringLiteral("Custom/web2chart"), web2ChartEnabled).toBool();
        if (navPage) {
            if (navPluginsPending) {
                navPluginsPending = false;
                navPage->rebuildPlugins();
            } else {
                navPage->reloadPlugins();
            }
            // With the chart in window 2 the plug-ins need one more reload
            // once the page has its size; once per run.
            if (web2ChartEnabled && !navSecondReloadDone) {
                navSecondReloadDone = true;
                QTimer::singleShot(0, navPage, [this] { navPage->reloadPlugins(); });
            }
        }
    }
}

void MainWindow::showStockOnCurrentPage(const QString &code, const QString &name, const QString &market)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty() || !tabWidget)
        return;
    // The index entries name their index ("SH000688"): the order box keeps
    // its stock.
    setCurrentTradeStockOf(trimmed);
    linknet(trimmed, 0);
    QWidget *page = tabWidget->currentWidget();
    if (trainingPage && page == trainingPage)
        trainingPage->openStock(trimmed, name, market);
    else if (navPage && page == navPage)
        navPage->showStock(trimmed, name, market);
    else if (marketPage && page == marketPage)
        marketPage->showStock(trimmed, name, market);
}

// ---------------------------------------------------------------------------
// Keys

QWidget *MainWindow::pageOfKeyWindow(const QWidget *window) const
{
    if (window == this)
        return tabWidget ? tabWidget->currentWidget() : nullptr;
    if (const auto *detached = qobject_cast<const DetachedPageWindow *>(window))
        return detached->page();
    if (marketPage && window && window == marketPage->chartWindow())
        return marketPage;
    return nullptr;
}

bool MainWindow::routeKeyPress(QObject *watched, QKeyEvent *event)
{
    KeyWizard *wizard = keyWizard;
    const bool guarded = keyInputGuarded(wizard);
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The widget the key is typed into; a window's own event comes before
    // its focus widget's.
    QWidget *target = qobject_cast<QWidget *>(watched);
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QWidget *const keyWindow = target ? target->window() : nullptr;
    // The page the user types over: a key a detached window passes on acts
    // on that window's page, never on the main window's tab.
    QWidget *current = pageOfKeyWindow(keyWindow);

    if (key == Qt::Key_Insert && mods == Qt::NoModifier && !guarded) {
        QString code;
        QString name;
        MarketChartWindow *chartWindow = marketPage ? marketPage->chartWindow() : nullptr;
        if (chartWindow && keyWindow == chartWindow) {
            // Typed over the 多周期 window: its own stock, whatever the
            // market page's panel shows.
            code = chartWindow->currentCode();
            name = chartWindow->currentName();
        } else if (trainingPage && current == trainingPage) {
            code = trainingPage->currentCode();
            name = trainingPage->currentName();
        } else if (navPage && current == navPage) {
            code = navPage->currentCode();
            name = navPage->currentName();
        } else if (marketPage && current == marketPage) {
            code = marketPage->currentCode();
            name = marketPage->currentName();
        }
        if (!code.trimmed().isEmpty()) {
            addCodeToActiveFavoritePool(code.trimmed(), name.trimmed());
            return true;
        }
    }
    if (!guarded && key == Qt::Key_X && mods == Qt::ControlModifier) {
        if (marketPage && current == marketPage) {
            marketPage->toggleEmbeddedChart();
            return true;
        }
    }
    if (!guarded && key == Qt::Key_Z && mods == Qt::ControlModifier) {
        setGlobalFavoritePanelVisible(!globalFavoriteVisible);
        return true;
    }
    if (!guarded && key == Qt::Key_D && mods == Qt::AltModifier) {
        toggleChartDrive();
        return true;
    }
    if (key == Qt::Key_Escape && wizard && wizard->isVisible()) {
        wizard->hide();
        return true;
    }
    if (isWizardKey(key) && isTyping(mods) && isWizardText(event->text()) && !guarded) {
        // Only keys typed into this window: a key a detached window passed
        // on (Shift+A there) must not open this window's wizard.
        if (keyWindow && keyWindow != this)
            return false;
        if (trainingPage && current == trainingPage)
            return openKeyWizard(event->text(), 1);
        if (navPage && current == navPage)
            return openKeyWizard(event->text(), 2);
    }
    return false;
}

bool MainWindow::openKeyWizard(const QString &text, int target)
{
    if (!keyWizard || text.isEmpty())
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != keyWizard)
        return false;
    KeyWizard *wizard = keyWizard;
    keyWizardTarget = target;
    wizard->reloadStockEntries();
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
    const QPoint anchor = mapToGlobal(rect().bottomRight());
    wizard->move(SizeRules::insideBottomRight(anchor, wizard->size(), 10));
    wizard->lineEdit()->setFocus(Qt::OtherFocusReason);
    wizard->lineEdit()->setText(text);
    wizard->lineEdit()->end(false);
    return true;
}

// ---------------------------------------------------------------------------
// Detached pages

bool MainWindow::isPageDetached(const QString &key) const
{
    const auto it = detachedWindows.constFind(key);
    return it != detachedWindows.constEnd() && !it.value().isNull();
}

DetachedPageWindow *MainWindow::detachedWindow(const QString &key) const
{
    return detachedWindows.value(key);
}

QString MainWindow::detachedWindowTitle(const QString &key)
{
    if (key == keyStone)
        return QStringLiteral("Velora·Lumora-Velora室");
    if (key == keyNav)
        return QStringLiteral("Velora·Lumora-导航");
    return QStringLiteral("Velora·Lumora");
}

void MainWindow::detachPage(const QString &key)
{
    QWidget *page = pageForKey(key);
    if (!tabWidget || isPageDetached(key) || !page)
        return;
    if (key == keyNav && navPage)
        navPage->setDetachActionVisible(false);
    else if (key == keyStone && trainingPage)
        trainingPage->setDetachButtonVisible(false);

    // Prepared as on entering the page.
    if (key == keyNav && navPage) {
        if (tradeSettings)
            web2ChartEnabled = tradeSettings->value(QStringLiteral("Custom/web2chart"), web2ChartEnabled).toBool();
        if (navPluginsPending) {
            navPluginsPending = false;
            navPage->rebuildPlugins();
        } else {
            navPage->reloadPlugins();
        }
    } else if (key == keyStone && trainingPage) {
        if (loggedIn)
            trainingPage->requestChartReload(true);
        hisLimitupDate = latestLimitupDate;
        if (stockSqlMng && trainingPage->hisLimitupModel)
            showHisLimitupDay(hisLimitupDate, false);
        trainingPage->reloadEnergyList();
    }

    const int index = tabWidget->indexOf(page);
    if (index < 0)
        return;
    if (index == tabWidget->currentIndex()) {
        for (const QString &other : SizeRules::canonicalPageKeys()) {
            if (other == key)
                continue;
            const auto it = tabIndexByKey.constFind(other);
            if (it != tabIndexByKey.constEnd() && it.value() >= 0) {
                tabWidget->setCurrentIndex(it.value());
                break;
            }
        }
    }
    tabWidget->removeTab(tabWidget->indexOf(page));

    auto *window = new DetachedPageWindow(key, detachedWindowTitle(key));
    detachedWindows.insert(key, window);
    connect(window, &DetachedPageWindow::restoreRequested, this, &MainWindow::reattachPage);
    connect(window, &QObject::destroyed, this, [this, key, window] {
        // A newer window of the same key keeps its entry.
        const auto it = detachedWindows.find(key);
        if (it != detachedWindows.end() && (it.value().isNull() || it.value() == window))
            detachedWindows.erase(it);
    });
    window->setPage(page);
    window->show();
    window->raise();
    window->activateWindow();

    if (key == keyNav && navPage) {
        QTimer::singleShot(0, navPage, [this] { navPage->reloadPlugins(); });
    } else if (key == keyStone && trainingPage) {
        QTimer::singleShot(0, trainingPage, [this] {
            if (loggedIn)
                trainingPage->requestChartReload(true);
        });
    }
    syncTopBarTabs();
}

void MainWindow::reattachPage(const QString &key)
{
    DetachedPageWindow *window = detachedWindows.value(key);
    QWidget *page = pageForKey(key);
    if (!window || !page || !tabWidget || tabWidget->indexOf(page) >= 0)
        return;
    QWidget *widget = window->takePage();
    if (!widget)
        widget = page;
    const QString text = key == keyStone ? tabTextStone : key == keyNav ? tabTextNav : QStringLiteral("页面");
    const int at = tabInsertIndexForKey(key);
    tabWidget->insertTab(at, widget, text);
    widget->setProperty("topbarKey", key);
    tabWidget->setCurrentWidget(widget);
    // The window comes back to the front with the focus on the page, not on
    // its first control (the room's 历史重演/实时模式 under a Space).
    FocusGuard::restOn(widget);
    if (key == keyNav && navPage)
        navPage->setDetachActionVisible(true);
    else if (key == keyStone && trainingPage)
        trainingPage->setDetachButtonVisible(true);
    syncTopBarTabs();
    detachedWindows.remove(key);
    // After its close handling has finished.
    window->deleteLater();
}

void MainWindow::closeDetachedWindows()
{
    // Each gives its page back through restoreRequested.
    const auto windows = detachedWindows.values();
    for (const QPointer<DetachedPageWindow> &window : windows) {
        if (window)
            window->close();
    }
}

void MainWindow::buildKeyWizard()
{
    keyWizard = new KeyWizard(this);
    keyWizard->setObjectName(QStringLiteral("keyWizard"));
    keyWizard->hide();
    // Its choice and the pages' key input are wired with the window
    // (connectWindowAndPages).
}
