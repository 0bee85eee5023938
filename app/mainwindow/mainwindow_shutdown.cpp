// Closing the main window ends the program: goodbye to the servers, the
// timers and every worker thread stopped in order, then the files kept at
// close written on the GUI thread alone.

#include "mainwindow.h"

#include "globals.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "monitor.h"
#include "orderbook.h"
#include "netcomm.h"
#include "realstockdata.h"
#include "savefile.h"
#include "startupsettings.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "threaddriver.h"
#include "threadread.h"
#include "tradepage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A start refused built nothing, and has nothing to write.
    if (startRefused) {
        QMainWindow::closeEvent(event);
        return;
    }
    if (startupRunning || webRequestWaiting()) {
        // The GUI thread is inside a web request (the start-up run waits for
        // its own): the close runs when the request returns, never from
        // within it, where a worker may wait for the lock the request holds
        // and the goodbye could not be sent. Hidden, not closed: a closed
        // last window would end the application's loops, that request's
        // among them (the close's own goodbye too), before the close is done.
        if (!shutDown)
            closeRequested = true;
        hideEveryWindow();
        // The request gives up rather than hold the close for as long as a
        // reply keeps trickling in.
        if (monitor && !shutDown)
            monitor->giveUpRequests();
        event->ignore();
        return;
    }
    if (!shutDown)
        shutDownNow();
    QMainWindow::closeEvent(event);
}

bool MainWindow::webRequestWaiting() const
{
    return monitor && monitor->insideRequest();
}

void MainWindow::hideEveryWindow()
{
    // The program is closing: no window of it (a detached page, the 多周期
    // window, a box of the waiting workflow) stays to be used meanwhile.
    // A box hidden so ends as if cancelled.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible())
            window->hide();
    }
}

bool MainWindow::workflowRunning() const
{
    // A workflow of the GUI thread is on the stack below: its request, its
    // boxes and its progress steps run local loops, and a kept action run
    // there would meet it half done (and be refused by it).
    return startupRunning || loginInProgress || modelUpdateRunning || breadthUpdateRunning || quotesUpdateRunning
           || cleanUpRunning || webRequestWaiting();
}

void MainWindow::resumeDeferredActions()
{
    // From the event loop: the caller that just ended its part goes on first.
    if (!deferredActions.empty())
        QTimer::singleShot(0, this, &MainWindow::runDeferredActions);
}

bool MainWindow::deferWhileRequestWaits(const QString &key, std::function<void()> action, bool sayOnStatusBar)
{
    if (!webRequestWaiting())
        return false;
    if (sayOnStatusBar)
        statusBar()->showMessage(QStringLiteral("正在等待数据请求结束，随后继续..."));
    for (const auto &kept : deferredActions) {
        if (kept.first == key)
            return true;
    }
    deferredActions.emplace_back(key, std::move(action));
    return true;
}

void MainWindow::onWebRequestsEnded()
{
    // Only once the GUI thread is out of every request: a request of another
    // thread that ends meanwhile changes nothing here.
    if (shutDown || webRequestWaiting())
        return;
    if (closeRequested) {
        // The start-up run checks for the close itself and ends with it.
        if (!startupRunning)
            shutDownNow();
        return;
    }
    resumeDeferredActions();
}

void MainWindow::dropDeferredAction(const QString &key)
{
    deferredActions.erase(std::remove_if(deferredActions.begin(), deferredActions.end(),
                                         [&key](const auto &kept) { return kept.first == key; }),
                          deferredActions.end());
}

void MainWindow::runDeferredActions()
{
    if (shutDown || closeRequested) {
        deferredActions.clear();
        return;
    }
    // Still inside another workflow (the start-up update that followed the
    // model list, say): the actions wait for its end, which resumes them.
    if (workflowRunning())
        return;
    // An action that finds another request waiting keeps itself again.
    auto actions = std::move(deferredActions);
    deferredActions.clear();
    for (auto &action : actions) {
        if (shutDown || closeRequested)
            return;
        action.second();
    }
}

void MainWindow::shutDownNow()
{
    if (shutDown || startRefused)
        return;
    // Set first: the offline call below runs the event loop, and nothing
    // that fires there may start anything new.
    shutDown = true;
    // A request of the client's thread (a periodic one, the names of the
    // stock-information refresh) that a reply keeps trickling into would
    // hold the goodbye, which waits for it: it gives up now.
    if (monitor)
        monitor->giveUpRequests();
    // A signal the scanner or the driver posts while the threads stop runs
    // after the queue was dropped: it must find nothing to book.
    tradePage->orderBook->stopBooking();
    // Each detached window gives its page back; the panel's state first.
    closeDetachedWindows();
    saveGlobalFavoriteState();
    saveActiveFavoriteSideState();
    saveSettingsOnClose(saveStockTableOnClose);
    emit shutDownFinished();
}

void MainWindow::saveSettingsOnClose(bool writeBack)
{
    if (monitor)
        monitor->resumeRequests(); // the close gave them up; its goodbye must go
    if (!accountHost.isEmpty() && monitor)
        monitor->getdatas(webKindSetOffline); // direct, synchronous
    if (loggedIn) {
        closing = true;
        accountLink->disconnectServer();
        emit marketServerDisconnectRequested();
        loggedIn = false;
    }
    monitorTimer->stop();
    delayTimer->stop();

    stopWorkerThreads();

    // From here on the GUI thread is alone.
    // Orders still queued never leave: their bookings are taken back now,
    // before the positions and the journal are written.
    tradePage->dropQueueAtClose();
    writeCloseTimeSettings(tradePage->fixedAmountEdit->text());
    if (tradeSettings && tradeSettings->status() != QSettings::NoError)
        qWarning().noquote() << "The settings could not be written to" << tradeSettings->fileName();
    marketPage->modelTab->saveSelectedModels();
    // Without the database file there is nothing to write back to; after a
    // load that failed, the table in memory is not the database's (empty,
    // or older than it) and must not overwrite it.
    const bool tableWhole = stockTableIsWhole();
    if (writeBack && stockDbAvailable) {
        if (!tableWhole)
            qWarning() << "The stock table did not load whole: it is not written back";
        else if (!stockSqlMng->saveStockInfo())
            qWarning() << "The stock table could not be written back to the stock database";
        if (!stockSqlMng->savePositionIncs())
            qWarning() << "The positions' changes could not be written back to the stock database";
    }
    journalClosed = true;
    appendTradeJournal();
    // The lists were read from tactics.txt against the stock table; without
    // a whole table they have lost stocks, and writing them would wipe the
    // file.
    if (stockDbAvailable && tableWhole && !DataFile::writeTactics())
        qWarning().noquote() << "The buy-point lists could not be written to" << dataFilePath(QStringLiteral("tactics.txt"));
}

void MainWindow::stopThread(QThread *&thread)
{
    if (!thread)
        return;
    const QString name = thread->objectName();
    thread->quit();
    if (!thread->wait(threadStopWarnMs)) {
        qWarning().noquote() << "The worker of" << name << "is still busy after" << threadStopWarnMs
                             << "ms; waiting for it";
        if (!thread->wait(threadStopLimitMs)) {
            // Deleting a running thread would abort the program, and waiting
            // on would never end the close: it is left, with its worker.
            qWarning().noquote() << "The worker of" << name << "did not stop within" << threadStopLimitMs
                                 << "ms more; it is left running";
            threadEvents << QStringLiteral("left ") + name;
            thread->setParent(nullptr);
            leftThreads << thread;
            thread = nullptr;
            return;
        }
    }
    threadEvents << QStringLiteral("stop ") + name;
    delete thread;
    thread = nullptr;
}

void MainWindow::stopWorkerThreads()
{
    stopThread(webApiThread);
    stopThread(quoteDriverThread);
    // Its worker is deleted when it finishes.
    if (quoteStreamThread) {
        stopThread(quoteStreamThread);
        marketInfo = nullptr;
    }
    stopThread(dbThread);
    stopThread(scannerThread);
    stopThread(driverThread);
}

void MainWindow::deleteWorkers()
{
    // A thread left running that has ended since is deleted now; one that
    // still runs keeps its worker.
    for (auto it = leftThreads.begin(); it != leftThreads.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = leftThreads.erase(it);
        } else {
            ++it;
        }
    }
    const auto release = [this](auto *&worker) {
        if (worker && !leftThreads.contains(worker->thread()))
            delete worker;
        worker = nullptr;
    };
    // Their threads have ended, so nothing runs in them any more.
    if (realStockDataWorker == realStockWorker)
        realStockDataWorker = nullptr;
    release(realStockWorker);
    release(monitor);
    release(stockSqlMng);
    release(threadRead);
    release(threadDriver);
}

void MainWindow::addTradeJournalLine(const QString &line)
{
    tradeJournal << line;
    // The close wrote the journal already: a signal refused after it would
    // otherwise never reach the file.
    if (journalClosed)
        appendTradeJournal();
}

bool MainWindow::appendTradeJournal()
{
    if (journalWritten >= tradeJournal.size())
        return true;
    const QStringList lines = tradeJournal.mid(journalWritten);
    // Appending in place could leave half a line after a crash or a full
    // disk: the old lines and the new ones go to a new file that replaces
    // the old one whole.
    const QString path = dataFilePath(QStringLiteral("tradelog.txt"));
    const auto failed = [&path, &lines](const QString &why) {
        // The lines are not lost: they go to the debug output instead.
        qWarning().noquote() << "The trade journal could not be written to" << path << "(" << why
                             << "); its lines follow";
        for (const QString &line : lines)
            qWarning().noquote() << line;
        return false;
    };
    QByteArray bytes;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly | QIODevice::Text))
            return failed(old.errorString());
        bytes = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return failed(old.errorString());
        old.close();
    }
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    QString error;
    if (!writeFileWhole(path, bytes, &error))
        return failed(error);
    journalWritten = tradeJournal.size();
    return true;
}
