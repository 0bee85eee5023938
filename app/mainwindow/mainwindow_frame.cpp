// The main window has no system frame: the top bar stands in for the title
// bar (drag, restore by dragging, double-click maximise), and the one
// native message the program takes, the 通达信 drive, is unpacked here.

#include "mainwindow.h"

#include "globals.h"
#include "marketpage.h"
#include "sizerules.h"
#include "stockcode.h"
#include "stocktable.h"
#include "tdxtext.h"
#include "topbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QReadLocker>
#include <QScreen>
#include <QTextCodec>
#include <QWindow>

#include "prompts.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The drive message carries at most this many bytes.
constexpr int maxDriveBytes = 256;

bool isSixAsciiDigits(const QString &code)
{
    if (code.size() != 6)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Dragging by the top bar

bool MainWindow::isFreeTopBarSpot(const QPoint &pos) const
{
    if (!topBar)
        return false;
    const QPoint inBar = topBar->mapFrom(this, pos);
    if (!topBar->rect().contains(inBar))
        return false;
    for (QWidget *w = topBar->childAt(inBar); w && w != topBar; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton *>(w))
            return false;
    }
    return true;
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isFreeTopBarSpot(event->pos())) {
        frameDragPending = true;
        pressPos = event->pos();
        pressGlobalPos = event->globalPos();
        pressXRatio = SizeRules::pressXRatio(event->pos().x(), width());
        pressY = event->pos().y();
        pressWasMaximized = isMaximized();
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    if (frameDragPending) {
        if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        if (pressWasMaximized) {
            const QPoint g = event->globalPos();
            showNormal();
            if (topBar)
                topBar->setMaximizedState(false);
            move(SizeRules::restoreUnderCursor(g, width(), pressXRatio, pressY));
        }
        frameDragging = true;
        dragOffset = event->globalPos() - frameGeometry().topLeft();
        frameDragPending = false;
        event->accept();
        return;
    }
    if (frameDragging) {
        move(event->globalPos() - dragOffset);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    frameDragging = false;
    frameDragPending = false;
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isFreeTopBarSpot(event->pos())) {
        toggleMaximized();
        event->accept();
        return;
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------
// Maximise, the deferred check, stay on top

void MainWindow::toggleMaximized()
{
    if (isMaximized()) {
        showNormal();
        if (topBar)
            topBar->setMaximizedState(false);
    } else {
        showMaximizedAndActivate();
    }
}

void MainWindow::checkMaximized()
{
    if (!isVisible())
        return;
    if (!isMaximized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        show();
    }
    QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window manager may refuse the first maximise, and with none at all
    // (a bare X server) nobody applies it: the window keeps its normal size.
    // Cover the available area ourselves.
    const QRect available = screen->availableGeometry();
    if (!geometry().contains(available)) {
        setGeometry(available);
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    applyPendingGlobalFavoriteRestore();
    applyPendingActiveFavoriteSideRestore();
    if (topBar)
        topBar->setMaximizedState(isMaximized());
}

void MainWindow::setwindowsTop(bool on)
{
    const bool wasMaximized = isMaximized();
    // Changing the flags hides the window.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasMaximized)
        showMaximizedAndActivate();
    else
        show();
}

// ---------------------------------------------------------------------------
// The 通达信 drive

QString MainWindow::driveCodeOf(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxDriveBytes)
        return QString();
#ifdef Q_OS_WIN
    const QString text = QString::fromLocal8Bit(bytes).trimmed();
#else
    // 通达信 writes in the system's ANSI code page, GBK on a Chinese system.
    const QString text = gbkCodec()->toUnicode(bytes).trimmed();
#endif
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.isEmpty())
        return QString();
    const QString first = parts.first();
    const QString code = first.right(6);
    // Six ASCII digits only: "+12345" or "-12345" would pass a number check.
    if (!isSixAsciiDigits(code))
        return QString();
    if (StockCode::namesOtherExchange(first, first.size() - 6))
        return StockCode::exchangeNamedBeside(first, first.size() - 6) + code;
    return code;
}

bool MainWindow::handleDriveMessage(const QByteArray &bytes)
{
    const QString code = driveCodeOf(bytes);
    if (code.isEmpty())
        return false;
    // Our own code echoed back by 通达信 (that code only, within its
    // second), or the same stock again while everything the last drive set
    // still shows it: taken, nothing more. Any other code is the user's
    // pick in 通达信, even while a code of ours awaits its echo. Once another
    // road showed another stock, the same stock acts again.
    if (takeCodeEcho(code) || (code == lastDriveCode && driveStillShows(code)))
        return true;
    lastDriveCode = code;
    // An index with a stock's digits: no stock of the table is meant.
    if (!isSixAsciiDigits(code))
        return true;
    getconcept_industry(code);
    QString stockCode;
    QString concept;
    bool known = false;
    {
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(code);
        if (it != stockMap.end()) {
            known = true;
            stockCode = it->second.code;
            concept = it->second.nvt2arrs;
        }
    }
    if (!known)
        return true;
    if (tdxChartDriveEnabled && marketPage)
        marketPage->showStockInChart(code, QString(), QString());
    emit stockGenerated(stockCode, concept);
    return true;
}

bool MainWindow::driveStillShows(const QString &code) const
{
    // An index names no stock: nothing shows it.
    if (!isSixAsciiDigits(code))
        return true;
    if (linkedStockCode != code)
        return false;
    // The order box takes only a stock of the table.
    if (currentTrade.code != code && isTradeStock(StockCode::exchangeOf(code), code))
        return false;
    return !tdxChartDriveEnabled || !marketPage || marketPage->currentCode() == code;
}

void MainWindow::toggleChartDrive()
{
    tdxChartDriveEnabled = !tdxChartDriveEnabled;
    // Not written: the next start reads Setup/tdxChartDriveEnabledStartup.
    Prompts::instance().information(this, QStringLiteral("提示"),
                                    tdxChartDriveEnabled ? QStringLiteral("图表允许接受驱动")
                                                         : QStringLiteral("关闭驱动"));
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    // Only WM_COPYDATA is ours; everything else goes on as usual.
    auto *msg = static_cast<MSG *>(message);
    if (msg && msg->message == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(msg->lParam);
        if (!data || !data->lpData || data->cbData < 1 || data->cbData > DWORD(maxDriveBytes))
            return false;
        const QByteArray bytes(static_cast<const char *>(data->lpData), int(data->cbData));
        if (!handleDriveMessage(bytes))
            return false;
        if (result)
            *result = 1;
        return true;
    }
#endif
    return QMainWindow::nativeEvent(eventType, message, result);
}
