// The realtime source switch: the check that 网际风 can be used, the busy
// dialog until its channel is ready, and the pages re-applying the source.

#include "mainwindow.h"

#include "custompage.h"
#include "globals.h"
#include "histroypage.h"
#include "marketpage.h"
#include "processprobe.h"
#include "prompts.h"
#include "realstockdata.h"
#include "stockdll.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QtDebug>

namespace {

const QString quoteProgramName()
{
    return QStringLiteral("网际风.exe");
}

constexpr int defaultWjfWaitMs = 30000;

} // namespace

// Returns an empty string when the source can be used, otherwise the text to show the user. The
// tests go from cheap to costly: the setting, the driver file on disk, then the list of running
// programs. The first that fails decides the message.
QString MainWindow::checkQuoteProgram() const
{
    if (thirdProgramEnabled != 1)
        return QStringLiteral("行情接口未启动");
    if (!QFileInfo(StockDllLibrary::pathIn(quoteDriverDirPath.value())).isFile())
        return QStringLiteral("行情接口启动失败");
    const QString wanted = quoteProgramName().trimmed().toLower();
    const QStringList running = ProcessProbe::instance().runningExecutableNames();
    for (const QString &name : running) {
        // Whole names are compared without regard to case or outer blanks: "网际风.EXE" matches,
        // "网际风2.exe" does not.
        if (name.trimmed().toLower() == wanted)
            return QString();
    }
    return QStringLiteral("请先启动第三方行情程序");
}

void MainWindow::showQuoteProgramProgress()
{
    if (!wjfProgressDialog) {
        wjfProgressDialog = new QProgressDialog(this);
        wjfProgressDialog->setObjectName(QStringLiteral("wjfProgressDialog"));
        wjfProgressDialog->setLabelText(QStringLiteral("正在连接第三方行情服务器..."));
        wjfProgressDialog->setWindowTitle(QStringLiteral("请稍候"));
        wjfProgressDialog->setCancelButton(nullptr);
        wjfProgressDialog->setMinimumDuration(0);
        // With auto close and auto reset off, the dialog stays until hideQuoteProgramProgress is
        // called, so each end of the wait has to call it. The range 0 to 0 set below shows a busy
        // bar without a percentage.
        wjfProgressDialog->setAutoClose(false);
        wjfProgressDialog->setAutoReset(false);
        wjfProgressDialog->setWindowModality(Qt::ApplicationModal);
        wjfProgressDialog->setWindowFlags(wjfProgressDialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
        wjfProgressDialog->setRange(0, 0);
    }
    wjfProgressDialog->show();
    wjfProgressDialog->raise();
    wjfProgressDialog->activateWindow();
}

void MainWindow::hideQuoteProgramProgress()
{
    if (wjfProgressDialog)
        wjfProgressDialog->hide();
}

// The callers set wjfRealtimeEnabled before calling this, so the pages switch to the source that
// now holds.
void MainWindow::reapplyRealtimeSource()
{
    marketPage->applyRealtimeSource();
    navPage->applyRealtimeSource();
    trainingPage->switchRealtimeSource();
}

// Creates the timer on first use, and changes its interval only for a positive value. After a call
// with 5000, the call with 0 in setWjfRealtime keeps 5000 and does not go back to 30000.
void MainWindow::setWjfWaitTimeout(int ms)
{
    if (!wjfWaitTimer) {
        wjfWaitTimer = new QTimer(this);
        wjfWaitTimer->setSingleShot(true);
        wjfWaitTimer->setInterval(defaultWjfWaitMs);
        connect(wjfWaitTimer, &QTimer::timeout, this,
                [this] { onWjfConnectionFailed(QStringLiteral("连接第三方行情服务器超时，已改用默认行情")); });
    }
    if (ms > 0)
        wjfWaitTimer->setInterval(ms);
}

void MainWindow::setWjfRealtime(bool on)
{
    wjfRealtimeEnabled = on;
    if (tradeSettings)
        tradeSettings->setValue(QStringLiteral("Setup/chartUseWjfRealtime"), on);
    setWjfWaitTimeout(0);
    if (on) {
        // Set before askdata goes out, because onWjfConnectionReady ignores an answer that nobody
        // is waiting for.
        waitingForWjf = true;
        // The dialog has no Cancel: the wait ends by itself at the latest here.
        wjfWaitTimer->start();
        if (isVisible()) {
            showQuoteProgramProgress();
        } else {
            // At login the window is shown right after this.
            QTimer::singleShot(0, this, [this] {
                // The wait may have ended before this runs; a dialog shown then would have nothing
                // left to hide it.
                if (waitingForWjf)
                    showQuoteProgramProgress();
            });
        }
        emit marketServerDisconnectRequested();
        emit askdata(QString(), 1);
        // The pages are not switched yet: onWjfConnectionReady does that once the channel is up.
        return;
    }
    waitingForWjf = false;
    wjfWaitTimer->stop();
    hideQuoteProgramProgress();
    requestQuoteStream();
    emit askdata(QString(), 2);
    reapplyRealtimeSource();
}

void MainWindow::requestQuoteStream()
{
    // After a logout the switch must not bring the stream back.
    if (loginCompleted && !loggedInElsewhere && !closing && !shutDown)
        emit marketServerConnectRequested();
}

void MainWindow::onWjfConnectionReady()
{
    // Drops an answer that comes too late. After a timeout both flags are false, so a channel that
    // reports ready afterwards does not switch the pages.
    if (!wjfRealtimeEnabled || !waitingForWjf)
        return;
    waitingForWjf = false;
    wjfWaitTimer->stop();
    hideQuoteProgramProgress();
    clearChartDataRequests();
    reapplyRealtimeSource();
}

void MainWindow::onWjfConnectionFailed(const QString &reason)
{
    if (!wjfRealtimeEnabled || !waitingForWjf)
        return;
    qDebug().noquote() << "网际风 channel not started:" << reason;
    waitingForWjf = false;
    wjfWaitTimer->stop();
    hideQuoteProgramProgress();
    // As after a failed check: the quote stream again, the stored key as it
    // was (the next login checks again and says why).
    wjfRealtimeEnabled = false;
    emit askdata(QString(), 2); // a channel that starts late stops again
    requestQuoteStream();
    {
        // An unblocked uncheck would run setWjfRealtime(false) and overwrite the stored key with
        // false.
        const QSignalBlocker block(marketPage->wjfToggle);
        marketPage->wjfToggle->setChecked(false);
    }
    reapplyRealtimeSource();
    Prompts::instance().warning(this, QStringLiteral("提示"), reason);
}

void MainWindow::onRealtimeSourceToggled(bool on)
{
    if (on) {
        const QString message = checkQuoteProgram();
        if (!message.isEmpty()) {
            {
                const QSignalBlocker block(marketPage->wjfToggle);
                marketPage->wjfToggle->setChecked(false);
            }
            wjfRealtimeEnabled = false; // the stored key stays as it was
            requestQuoteStream();
            reapplyRealtimeSource();
            Prompts::instance().warning(this, QStringLiteral("提示"), message);
            return;
        }
    }
    // Switching off needs no check and comes straight here; switching on arrives only after the
    // check has passed.
    setWjfRealtime(on);
}

void MainWindow::checkQuoteProgramAtLogin()
{
    if (thirdProgramEnabled != 1 || !wjfRealtimeEnabled)
        return;
    const QString message = checkQuoteProgram();
    // Holds to the end of the function, so neither setChecked below triggers
    // onRealtimeSourceToggled. The source is started directly, and an unblocked check mark would
    // start it a second time.
    const QSignalBlocker block(marketPage->wjfToggle);
    if (message.isEmpty()) {
        setWjfRealtime(true);
        marketPage->wjfToggle->setChecked(true);
        return;
    }
    wjfRealtimeEnabled = false;
    requestQuoteStream();
    reapplyRealtimeSource();
    marketPage->wjfToggle->setChecked(false);
    Prompts::instance().warning(&loginWindow, QStringLiteral("提示"), message);
}
