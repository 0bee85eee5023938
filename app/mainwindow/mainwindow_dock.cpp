// The watchlist docks: the panel of all pools below the page tabs (bottom
// splitter), the side pop-up of the active pool at the left edge (side
// splitter) and the dock tag that opens it. Sizes and visibility are kept in
// the settings and restored once the window has its size.

#include "mainwindow.h"

#include "custompage.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "histroypage.h"
#include "marketpage.h"
#include "prompts.h"
#include "sizerules.h"
#include "stocktable.h"

#include <QEvent>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include <functional>
#include <utility>

#include <algorithm>

namespace {

const QString keyGlobalVisible = QStringLiteral("MainWindow/GlobalFavoriteVisible");
const QString keyGlobalHeight = QStringLiteral("MainWindow/GlobalFavoriteHeight");
const QString keyGlobalRatio = QStringLiteral("MainWindow/GlobalFavoriteRatio");
const QString keySideVisible = QStringLiteral("MainWindow/ActiveFavoriteSideVisible");
const QString keySideWidth = QStringLiteral("MainWindow/ActiveFavoriteSideWidth");
const QString keySideRatio = QStringLiteral("MainWindow/ActiveFavoriteSideRatio");
const QString keySideBlock = QStringLiteral("MainWindow/ActiveFavoriteSideBlockName");
const QString keySideDisplay = QStringLiteral("MainWindow/ActiveFavoriteSideDisplayName");

QVariant storedValue(const QString &key, const QVariant &fallback)
{
    return tradeSettings ? tradeSettings->value(key, fallback) : fallback;
}

// Runs a function after each resize of the widget it watches.
class ResizeHook : public QObject
{
public:
    ResizeHook(QObject *parent, std::function<void()> onResize)
        : QObject(parent)
        , onResize(std::move(onResize))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            onResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize;
};

// The window gets its size before its children are laid out: a splitter
// that is not shown yet still has a stale size, and a stored height applied
// to it would be cut. The pending restores wait for the splitter's own
// resize (and run once it has settled) as well as for the window's.
void watchSplitterResize(MainWindow *window, QSplitter *splitter)
{
    splitter->installEventFilter(new ResizeHook(splitter, [window] {
        QTimer::singleShot(0, window, [window] {
            window->applyPendingGlobalFavoriteRestore();
            window->applyPendingActiveFavoriteSideRestore();
        });
    }));
}

// Runs a function after each resize, move or show of the widget it watches.
class PlaceHook : public QObject
{
public:
    PlaceHook(QObject *parent, std::function<void()> onPlace)
        : QObject(parent)
        , onPlace(std::move(onPlace))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)
            onPlace();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPlace;
};

} // namespace

// ---------------------------------------------------------------------------
// Building

void MainWindow::buildGlobalFavoritePanel()
{
    if (!bottomSplitter || globalFavoritePanel)
        return;
    globalFavoritePanel = new GlobalFavoritePanel(bottomSplitter);
    globalFavoritePanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bottomSplitter->addWidget(globalFavoritePanel);
    bottomSplitter->setStretchFactor(0, 1);
    bottomSplitter->setStretchFactor(1, 0);
    bottomSplitter->setCollapsible(0, false);
    bottomSplitter->setCollapsible(1, true);
    connectBottomFavoritePanel();
    watchSplitterResize(this, bottomSplitter);
    // Loaded now, open or closed: the realtime scan reads the pools' marks,
    // and Insert, 加自选 and the side pop-up act on the active pool from the
    // start, not from the first opening of the panel.
    globalFavoritePanel->ensureLoaded();
    restoreGlobalFavoriteState();
}

void MainWindow::buildActiveFavoriteSide()
{
    if (!sideHost || activeFavoriteSidePopup)
        return;
    activeFavoriteSidePopup = new ActiveFavoriteSidePopup(sideHost);
    activeFavoriteSidePopup->hide();
    activeFavoriteSideDockTag = new ActiveFavoriteSideDockTag(centralWidget());
    activeFavoriteSideDockTag->show();
    layoutActiveFavoriteSide();
    connectFavoriteSidePopup();
    if (sideSplitter)
        watchSplitterResize(this, sideSplitter);
    // The window gets its size before the host and the market page's left
    // tabs are laid out: the tag follows them as they settle, so it stands
    // in its place from the first show.
    const auto follow = [this](QWidget *watched) {
        watched->installEventFilter(new PlaceHook(watched, [this] { layoutActiveFavoriteSide(); }));
    };
    follow(sideHost);
    if (marketPage && marketPage->leftTabStrip())
        follow(marketPage->leftTabStrip());
    if (globalFavoritePanel) {
        activeFavoriteSideDockTag->setPoolName(globalFavoritePanel->activeDisplayName());
        layoutActiveFavoriteSide();
    }
    restoreActiveFavoriteSideState();
}

// ---------------------------------------------------------------------------
// Sizes

void MainWindow::applyGlobalFavoriteSizes(bool visible)
{
    if (!bottomSplitter)
        return;
    const int total = SizeRules::bottomSplitterTotal(bottomSplitter->height(), height());
    const int panel = SizeRules::globalFavoritePanelHeight(total, visible, globalFavoriteHeight, globalFavoriteRatio);
    bottomSplitter->setSizes({std::max(0, total - panel), panel});
}

void MainWindow::applyActiveFavoriteSideSizes(bool expanded)
{
    if (!sideSplitter || !activeFavoriteSideDockTag)
        return;
    const int total = SizeRules::sideSplitterTotal(sideSplitter->width(), width());
    const int side = SizeRules::activeFavoriteSideWidth(
        total, expanded, activeFavoriteSidePopup != nullptr, activeFavoriteSideWidth, activeFavoriteSideRatio,
        activeFavoriteSideDockTag->preferredWidth(),
        activeFavoriteSidePopup ? activeFavoriteSidePopup->preferredWidth() : 0, uiScaleFactor);
    if (side > 0 && !activeFavoriteSideRestoring)
        activeFavoriteSideWidth = side;
    sideSplitter->setSizes({side, std::max(0, total - side)});
}

// ---------------------------------------------------------------------------
// Opening and closing

void MainWindow::setGlobalFavoritePanelVisible(bool visible)
{
    globalFavoriteVisible = visible;
    applyGlobalFavoriteSizes(visible);
    // The panel loads its pools when it is first opened.
    if (visible && globalFavoritePanel)
        globalFavoritePanel->ensureLoaded();
    setPagesFavoritePanelChecked(visible);
    layoutActiveFavoriteSide();
    if (!globalFavoriteRestoring)
        saveGlobalFavoriteState();
}

void MainWindow::setActiveFavoriteSideExpanded(bool expanded)
{
    activeFavoriteSideExpanded = expanded;
    if (!activeFavoriteSidePopup || !sideSplitter)
        return;
    if (expanded) {
        QString block = globalFavoritePanel ? globalFavoritePanel->activeBlockName() : QString();
        QString display = globalFavoritePanel ? globalFavoritePanel->activeDisplayName() : QString();
        if (block.isEmpty()) {
            block = activeFavoriteSideBlockName;
            display = activeFavoriteSideDisplayName;
        }
        if (!block.isEmpty())
            activeFavoriteSidePopup->setPool(block, display);
        else
            activeFavoriteSidePopup->clearPool();
        activeFavoriteSideBlockName = block;
        activeFavoriteSideDisplayName = display;
        applyActiveFavoriteSideSizes(true);
        layoutActiveFavoriteSide();
        activeFavoriteSidePopup->show();
        activeFavoriteSidePopup->raise();
    } else {
        applyActiveFavoriteSideSizes(false);
        activeFavoriteSidePopup->hide();
    }
    if (activeFavoriteSideDockTag)
        activeFavoriteSideDockTag->setExpanded(expanded);
    // Saved at close only.
    layoutActiveFavoriteSide();
}

void MainWindow::layoutActiveFavoriteSide()
{
    QWidget *central = centralWidget();
    if (!sideHost || (!activeFavoriteSidePopup && !activeFavoriteSideDockTag) || !central)
        return;
    const int w = std::max(0, sideHost->width());
    const int h = std::max(0, sideHost->height());
    if (activeFavoriteSidePopup)
        activeFavoriteSidePopup->setGeometry(0, 0, w, h);
    if (!activeFavoriteSideDockTag)
        return;
    const QPoint origin = sideHost->mapTo(central, QPoint(0, 0));
    const int handle = activeFavoriteSideExpanded && sideSplitter ? std::max(2, sideSplitter->handleWidth() + 1) : 0;
    bool hasCentre = false;
    int centreY = 0;
    // Lined up with the market page's left tabs when it has them.
    if (marketPage) {
        if (QWidget *strip = marketPage->leftTabStrip()) {
            hasCentre = true;
            centreY = strip->mapTo(central, QPoint(0, strip->height() / 2)).y();
        }
    }
    const QRect r = SizeRules::dockTagRect(QRect(origin, QSize(w, h)), activeFavoriteSideDockTag->preferredWidth(),
                                           activeFavoriteSideDockTag->preferredHeight(), handle, hasCentre, centreY);
    activeFavoriteSideDockTag->setGeometry(r);
    activeFavoriteSideDockTag->setExpanded(activeFavoriteSideExpanded);
    activeFavoriteSideDockTag->show();
    activeFavoriteSideDockTag->raise();
}

void MainWindow::setPagesFavoritePanelChecked(bool checked)
{
    if (trainingPage)
        trainingPage->setFavoritePanelChecked(checked);
    if (navPage)
        navPage->setFavoritePanelChecked(checked);
    if (marketPage)
        marketPage->setFavoritePanelChecked(checked);
}

// ---------------------------------------------------------------------------
// Restoring and saving

void MainWindow::restoreGlobalFavoriteState()
{
    if (!bottomSplitter)
        return;
    globalFavoriteRestoring = true;
    globalFavoriteVisible = storedValue(keyGlobalVisible, false).toBool();
    globalFavoriteHeight = storedValue(keyGlobalHeight, 0).toInt();
    globalFavoriteRatio = storedValue(keyGlobalRatio, 0.0).toDouble();
    // Closed waits for the size as well: the loaded panel only has its
    // minimum height once laid out, and a section set to 0 before that is
    // given that minimum at the first show.
    globalFavoriteRestorePending = true;
    applyGlobalFavoriteSizes(globalFavoriteVisible);
    setPagesFavoritePanelChecked(globalFavoriteVisible);
}

void MainWindow::restoreActiveFavoriteSideState()
{
    activeFavoriteSideRestoring = true;
    activeFavoriteSideExpanded = storedValue(keySideVisible, false).toBool();
    activeFavoriteSideWidth = storedValue(keySideWidth, 0).toInt();
    activeFavoriteSideRatio = storedValue(keySideRatio, 0.0).toDouble();
    activeFavoriteSideBlockName = storedValue(keySideBlock, QString()).toString();
    activeFavoriteSideDisplayName = storedValue(keySideDisplay, QString()).toString();
    activeFavoriteSidePoolRestored = false;
    activeFavoriteSideRestorePending = activeFavoriteSideExpanded;
    setActiveFavoriteSideExpanded(activeFavoriteSideExpanded);
    if (!activeFavoriteSideRestorePending)
        activeFavoriteSideRestoring = false;
}

void MainWindow::applyPendingGlobalFavoriteRestore()
{
    if (!globalFavoriteRestorePending || !isVisible() || !bottomSplitter || bottomSplitter->height() <= 0
        || !bottomSplitter->isVisible())
        return;
    applyGlobalFavoriteSizes(globalFavoriteVisible);
    if (globalFavoritePanel && globalFavoriteVisible)
        globalFavoritePanel->ensureLoaded();
    layoutActiveFavoriteSide();
    globalFavoriteRestorePending = false;
    globalFavoriteRestoring = false;
}

void MainWindow::applyPendingActiveFavoriteSideRestore()
{
    if (!activeFavoriteSideRestorePending || !activeFavoriteSideExpanded || !isVisible() || !sideSplitter
        || sideSplitter->width() <= 0 || !sideSplitter->isVisible())
        return;
    applyActiveFavoriteSideSizes(true);
    if (activeFavoriteSidePopup) {
        if (!activeFavoriteSideBlockName.isEmpty()) {
            activeFavoriteSidePopup->setPool(activeFavoriteSideBlockName, activeFavoriteSideDisplayName);
            activeFavoriteSidePoolRestored = true;
        } else if (globalFavoritePanel && !globalFavoritePanel->activeBlockName().isEmpty()) {
            activeFavoriteSidePopup->setPool(globalFavoritePanel->activeBlockName(),
                                             globalFavoritePanel->activeDisplayName());
        }
    }
    layoutActiveFavoriteSide();
    activeFavoriteSideRestorePending = false;
    activeFavoriteSideRestoring = false;
}

void MainWindow::saveGlobalFavoriteState()
{
    if (!tradeSettings || !bottomSplitter || globalFavoriteRestoring)
        return;
    const QList<int> sizes = bottomSplitter->sizes();
    if (sizes.size() == 2 && sizes.at(1) > 0) {
        globalFavoriteHeight = sizes.at(1);
        const int sum = sizes.at(0) + sizes.at(1);
        if (sum > 0)
            globalFavoriteRatio = double(sizes.at(1)) / sum;
    }
    tradeSettings->setValue(keyGlobalVisible, globalFavoriteVisible);
    tradeSettings->setValue(keyGlobalHeight, globalFavoriteHeight);
    tradeSettings->setValue(keyGlobalRatio, globalFavoriteRatio);
    tradeSettings->sync();
}

void MainWindow::saveActiveFavoriteSideState()
{
    if (!tradeSettings || activeFavoriteSideRestoring)
        return;
    if (sideSplitter && activeFavoriteSideExpanded) {
        const QList<int> sizes = sideSplitter->sizes();
        if (sizes.size() == 2 && sizes.at(0) > 0) {
            activeFavoriteSideWidth = sizes.at(0);
            const int sum = sizes.at(0) + sizes.at(1);
            if (sum > 0)
                activeFavoriteSideRatio = double(sizes.at(0)) / sum;
        }
    }
    tradeSettings->setValue(keySideVisible, activeFavoriteSideExpanded);
    tradeSettings->setValue(keySideWidth, activeFavoriteSideWidth);
    tradeSettings->setValue(keySideRatio, activeFavoriteSideRatio);
    tradeSettings->setValue(keySideBlock, activeFavoriteSideBlockName);
    tradeSettings->setValue(keySideDisplay, activeFavoriteSideDisplayName);
    tradeSettings->sync();
}

// ---------------------------------------------------------------------------
// Insert and the panels' signals

void MainWindow::addCodeToActiveFavoritePool(const QString &code, const QString &name)
{
    if (!globalFavoritePanel)
        return;
    const QString trimmed = code.trimmed();
    if (trimmed.size() != 6)
        return;
    if (globalFavoritePanel->activeBlockName().isEmpty()) {
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("当前没有激活的自选池"));
        return;
    }
    // A pool keeps stocks; an index is refused as the pool refuses 999999.
    // The chart views tell an index by its name: 科创50 carries 000688, the
    // digits of 国城矿业, so the digits alone would name the stock.
    if (isIndexName(name)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("无效的股票代码：%1").arg(trimmed));
        return;
    }
    if (globalFavoritePanel->addCodeToActivePool(trimmed) && activeFavoriteSidePopup)
        activeFavoriteSidePopup->reloadRows();
}

void MainWindow::onBottomSplitterMoved()
{
    const QList<int> sizes = bottomSplitter->sizes();
    if (sizes.size() != 2)
        return;
    if (globalFavoriteRestoring) {
        layoutActiveFavoriteSide();
        return;
    }
    const int panel = sizes.at(1);
    if (panel > 0) {
        globalFavoriteHeight = panel;
        const int sum = sizes.at(0) + panel;
        if (sum > 0)
            globalFavoriteRatio = double(panel) / sum;
    }
    // Dragged down to nothing counts as closed, and up again as opened.
    const bool open = panel > 0;
    if (open != globalFavoriteVisible) {
        globalFavoriteVisible = open;
        setPagesFavoritePanelChecked(open);
    }
    layoutActiveFavoriteSide();
    saveGlobalFavoriteState();
}

void MainWindow::onSideSplitterMoved()
{
    const QList<int> sizes = sideSplitter->sizes();
    if (sizes.size() != 2)
        return;
    if (!activeFavoriteSideRestoring && activeFavoriteSideExpanded && sizes.at(0) > 0)
        activeFavoriteSideWidth = sizes.at(0);
    layoutActiveFavoriteSide();
}

void MainWindow::onFavoritePanelClosed()
{
    globalFavoriteVisible = false;
    applyGlobalFavoriteSizes(false);
    setPagesFavoritePanelChecked(false);
    layoutActiveFavoriteSide();
    if (!globalFavoriteRestoring)
        saveGlobalFavoriteState();
}

void MainWindow::onSidePopupClosed()
{
    activeFavoriteSideExpanded = false;
    if (activeFavoriteSidePopup && sideSplitter) {
        applyActiveFavoriteSideSizes(false);
        activeFavoriteSidePopup->hide();
        if (activeFavoriteSideDockTag) {
            activeFavoriteSideDockTag->setExpanded(false);
            activeFavoriteSideDockTag->show();
            activeFavoriteSideDockTag->raise();
        }
        layoutActiveFavoriteSide();
    }
}

void MainWindow::onActivePoolChanged(const QString &blockName, const QString &displayName)
{
    if (!activeFavoriteSidePopup)
        return;
    // A pool restored from the settings is never replaced by the empty pool
    // the panel reports while it loads.
    if (activeFavoriteSidePoolRestored && blockName.isEmpty())
        return;
    activeFavoriteSideBlockName = blockName;
    activeFavoriteSideDisplayName = displayName;
    if (activeFavoriteSideExpanded && activeFavoriteSidePopup->isVisible()) {
        if (!blockName.isEmpty())
            activeFavoriteSidePopup->setPool(blockName, displayName);
        else
            activeFavoriteSidePopup->clearPool();
    }
    if (activeFavoriteSideDockTag)
        activeFavoriteSideDockTag->setPoolName(displayName);
    layoutActiveFavoriteSide();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    applyPendingGlobalFavoriteRestore();
    applyPendingActiveFavoriteSideRestore();
    layoutActiveFavoriteSide();
    fitIndexEntries();
}
