/*
 * Runs the market chart window: its own title strip with pinning, dragging and maximizing, the
 * size grip, the skin colours and the start and end of its data feed. The constructor builds the
 * widgets, connects them, starts the gateway client and applies the theme, while the first stock
 * is loaded only when the window is first shown. A drag passes through the press, move and release
 * handlers by way of the pressPending and dragging flags. applyTheme recolours everything from the
 * skin index and runs again on style and palette changes. Closing gives up the subscriptions and
 * saves the window state.
 */
#include "marketchartwindow.h"

#include "chartpagefeed.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "chartview.h"
#include "chartwjfrealtimeclient.h"
#include "globals.h"
#include "keywizard.h"
#include "nativewindowstyle.h"
#include "realstockdata.h"
#include "topbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QStyle>

#include <algorithm>

namespace {

const char *const windowTitleText = "Velora-市场图表";

// The window colour of a skin: light white, gray #151515, any other black.
QColor windowBackground(int skin)
{
    return chartPageColors(skin).viewBackground;
}

void paintBackground(QWidget *w, const QColor &color)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, color);
    w->setPalette(p);
    // A child widget paints its palette's window colour by itself only with this flag set.
    w->setAutoFillBackground(true);
    w->update();
}

} // namespace

const QString MarketChartWindow::mainViewId = QStringLiteral("market_main");
const QStringList MarketChartWindow::viewIds = {QStringLiteral("market_main"), QStringLiteral("market_2"),
                                                QStringLiteral("market_3"), QStringLiteral("market_4")};

MarketChartWindow::MarketChartWindow(QWidget *parent)
    : QMainWindow(parent)
    , focusedViewId(mainViewId)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    // This promises Qt that paintEvent covers every pixel, so Qt does not erase the area first;
    // paintEvent keeps the promise by filling the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);

    // The frame comes first because it supplies the content widget and title strip, and the
    // signals are connected once the widgets exist.
    buildFrame();
    buildUi();
    connectSignals();

    gateway = new KlineGatewayClient(this);
    wjfClient = ChartWjfRealtimeClient::instance();
    gateway->setUrl(chartGatewayUrl());
    // Connected before the client starts, so nothing it reports from its start on is missed.
    connectFeed();
    gateway->start();

    applyTheme();

    if (qApp) {
        // The filter sees the events of every object in the application's thread, so the
        // destructor has to take it off again.
        qApp->installEventFilter(this);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &MarketChartWindow::saveWindowState);
    }
}

MarketChartWindow::~MarketChartWindow()
{
    // Removed while this object is still whole; an event arriving later would otherwise be
    // filtered by a half-destroyed window.
    if (qApp)
        qApp->removeEventFilter(this);
    // The children go after this part of the window: nothing they send on
    // their way out may reach it.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Frame

void MarketChartWindow::buildFrame()
{
    const SecondaryWindowFrame frame = buildSecondaryWindowFrame(this, QString::fromUtf8(windowTitleText),
                                                                 pinIconSide(), QStringLiteral("marketChartContent"));
    resize(900, 680);
    sizeGrip = frame.grip;
    topBar = frame.titleStrip;
    pinButton = frame.pin;
    contentWidget = frame.content;

    backgroundColor = windowBackground(skinIndex);
    setAttribute(Qt::WA_StyledBackground);
    paintBackground(this, backgroundColor);
    // One arg call fills both places marked %1 with the same colour name.
    setStyleSheet(QStringLiteral("QMainWindow{background:%1;}QWidget#centralContainer{background:%1;}")
                      .arg(backgroundColor.name()));
    paintBackground(frame.central, backgroundColor);
    paintBackground(contentWidget, backgroundColor);
    topBar->applyIconTheme(skinIndex != 0);
    updatePinIcon();
    if (pinButton)
        connect(pinButton, &QPushButton::toggled, this, &MarketChartWindow::setPinnedOnTop);
    placeSizeGrip();
}

int MarketChartWindow::pinIconSide() const
{
    // A scale below 1 counts as 1: 0.8 gives 14 px, 1.5 gives 21 px.
    return std::max(10, int(std::max(uiScaleFactor, 1.0) * 14));
}

void MarketChartWindow::updatePinIcon()
{
    if (!pinButton)
        return;
    const QSize size(pinIconSide(), pinIconSide());
    pinButton->setIcon(makePinIcon(size, skinIndex));
    pinButton->setIconSize(size);
}

void MarketChartWindow::setPinnedOnTop(bool checked)
{
    // All of this is read before the flag changes, because the hiding it causes would make a
    // visible window look hidden.
    const bool wasVisible = isVisible();
    const bool wasMaximized = isMaximized();
    const bool wasMinimized = isMinimized();
    const Qt::WindowStates state = windowState();
    // Changing the flags hides the window.
    setWindowFlag(Qt::WindowStaysOnTopHint, checked);
    setWindowState(state);
    if (wasVisible) {
        // Minimized is tested first: a window can be minimized and maximized at once, and pinning
        // it must not make it pop up.
        if (wasMinimized)
            showMinimized();
        else if (wasMaximized)
            showMaximized();
        else
            showNormal();
        raise();
        activateWindow();
    }
    if (topBar)
        topBar->setMaximizedState(isMaximized());
}

void MarketChartWindow::toggleMaximized()
{
    if (isMaximized()) {
        showNormal();
        if (topBar)
            topBar->setMaximizedState(false);
        return;
    }
    // Only the minimized bit is dropped and the maximized one added; other state bits stay. The
    // show call also brings up a window that was hidden.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    if (topBar)
        topBar->setMaximizedState(true);
}

void MarketChartWindow::placeSizeGrip()
{
    if (!sizeGrip)
        return;
    // A window that fills the screen is not resized by its corner.
    if (isMaximized() || isFullScreen()) {
        sizeGrip->hide();
        return;
    }
    // Scale 1.5 gives a grip of 24 px, and 0.5 would give 8, so it is held at 12.
    const int g = std::max(12, int(uiScaleFactor * 16));
    QWidget *central = centralWidget();
    const QSize area = central ? central->size() : size();
    sizeGrip->setFixedSize(g, g);
    // The position is the bottom right corner of the central widget: with an area of 900 by 680
    // and a 16 px grip it is 884, 664.
    sizeGrip->move(area.width() - g, area.height() - g);
    sizeGrip->show();
    sizeGrip->raise();
}

bool MarketChartWindow::titleStripHit(const QMouseEvent *event) const
{
    if (event->button() != Qt::LeftButton || !topBar || !topBar->geometry().contains(event->pos()))
        return false;
    QWidget *w = topBar->childAt(topBar->mapFrom(this, event->pos()));
    // Climbs from the innermost child under the pointer up to the strip. A button on the way
    // refuses the hit, so buttons keep their clicks; a label or the bare strip counts as a place
    // to drag.
    for (; w && w != topBar; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton *>(w))
            return false;
    }
    return true;
}

void MarketChartWindow::mousePressEvent(QMouseEvent *event)
{
    if (!titleStripHit(event)) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    // The press only records where it happened. Dragging starts in mouseMoveEvent after the
    // platform's drag distance, so a plain click neither moves nor restores the window.
    pressPending = true;
    pressPos = event->pos();
    pressGlobalPos = event->globalPos();
    // Kept as a share of the width because a maximized window shrinks when dragged: a press at
    // 1440 of 1920 is 0.75, and at a restored width of 900 the pointer sits 675 px from the left
    // edge.
    pressXRatio = width() > 0 ? double(event->pos().x()) / width() : 0.5;
    pressY = event->pos().y();
    wasMaximizedAtPress = isMaximized();
    event->accept();
}

void MarketChartWindow::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && pressPending) {
        if ((event->pos() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            if (wasMaximizedAtPress) {
                // Read before the window is restored, while it still describes the size to go back
                // to.
                const QRect normal = normalGeometry();
                showNormal();
                if (topBar)
                    topBar->setMaximizedState(false);
                const int restoredWidth = normal.isValid() ? normal.width() : width();
                move(event->globalPos().x() - int(restoredWidth * pressXRatio), event->globalPos().y() - pressY);
            }
            dragging = true;
            // Measured after the restore and move above, since an offset from the maximized frame
            // would make the window jump on the next move.
            dragOffset = event->globalPos() - frameGeometry().topLeft();
            pressPending = false;
        }
        event->accept();
        return;
    }
    if ((event->buttons() & Qt::LeftButton) && dragging) {
        move(event->globalPos() - dragOffset);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void MarketChartWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends both phases, whether or not the press ever became a drag.
    pressPending = false;
    dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

void MarketChartWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!titleStripHit(event)) {
        QMainWindow::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click arrives here and not in mousePressEvent, so no drag is
    // pending when the window changes size.
    toggleMaximized();
    event->accept();
}

void MarketChartWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The grip is placed by hand, so it has to follow every change of size.
    placeSizeGrip();
}

void MarketChartWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Loads once only. Later shows, such as the one after setPinnedOnTop changes the window flag,
    // keep the loaded chart.
    if (pendingFirstLoad) {
        pendingFirstLoad = false;
        // The lookup gives null for an id without a view, which then counts as an empty code.
        ChartView *main = views.value(mainViewId);
        const QString code = main ? main->code().trimmed() : QString();
        if (!code.isEmpty())
            setStock(code, main->name(), QString());
        else
            applyRealtimeSource(QString());
    }
    placeSizeGrip();
    // The window draws itself opaque; a layered native window would not.
    if (const WId id = winId())
        NativeWindowStyle::instance().clearLayeredIfSet(id);
}

void MarketChartWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    QPainter p(this);
    // Source mode replaces the pixels, alpha included, where the default mode would blend with
    // what was there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), backgroundColor);
}

void MarketChartWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // applyTheme itself sets palettes and style sheets, which sends these same events back
        // here; its applyingTheme flag stops the recursion.
        applyTheme();
        break;
    default:
        break;
    }
}

void MarketChartWindow::closeEvent(QCloseEvent *event)
{
    // Closing a widget only hides it unless it is set to delete itself, so the live data is given
    // up here and not left to the destructor.
    unsubscribeGateway(QString());
    saveWindowState();
    if (keyWizard)
        keyWizard->hide();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Theme

void MarketChartWindow::applyTheme()
{
    if (applyingTheme)
        return;
    // Every way out after this point must reset the flag, or the window would ignore all later
    // theme changes.
    applyingTheme = true;
    const ChartPageColors colors = marketChartWindowColors(skinIndex);
    backgroundColor = windowBackground(skinIndex);
    setAttribute(Qt::WA_StyledBackground);
    paintBackground(this, backgroundColor);
    setStyleSheet(QStringLiteral("QMainWindow{background:%1;}QWidget#centralContainer{background:%1;}")
                      .arg(backgroundColor.name()));
    // Found by its object name, the same one the style sheet above selects. If the lookup fails,
    // paintBackground ignores the null.
    paintBackground(findChild<QWidget *>(QStringLiteral("centralContainer")), backgroundColor);
    paintBackground(contentWidget, backgroundColor);
    for (QWidget *host : viewHosts)
        paintBackground(host, backgroundColor);

    if (topBar) {
        topBar->applyIconTheme(skinIndex != 0);
        setTopBarTitle(topBar, QString::fromUtf8(windowTitleText));
        // Unpolish and polish make the style work out the strip's look afresh; an update alone
        // would repaint it with the old one.
        topBar->style()->unpolish(topBar);
        topBar->style()->polish(topBar);
        topBar->update();
    }
    updatePinIcon();
    applyToolBarTheme();
    applyStockHeaderStyle();
    refreshStockHeader();

    const QString handle = QStringLiteral("QSplitter::handle{background:%1;}").arg(colors.separator.name());
    for (QSplitter *splitter : {outerSplitter, leftSplitter, rightSplitter}) {
        if (!splitter)
            continue;
        splitter->setStyleSheet(handle);
        splitter->update();
    }
    // The views take their theme and background from the same colour set as the splitter handles,
    // so they change together.
    for (ChartView *view : liveViews()) {
        view->setTheme(colors.viewTheme, colors.viewBackground);
        view->update();
    }
    update();
    applyingTheme = false;
}
