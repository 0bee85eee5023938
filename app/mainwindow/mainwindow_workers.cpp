// The main window's workers, threads and links: the stock database, the six
// worker threads, the account and local links and the start-up requests.

#include "mainwindow.h"

#include "configpage.h"
#include "globals.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "monitor.h"
#include "netcomm.h"
#include "prompts.h"
#include "realstockdata.h"
#include "serverendpoints.h"
#include "startuptrace.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "threaddriver.h"
#include "threadread.h"
#include "webapistate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QtDebug>

namespace {

QThread *makeThread(QObject *parent, const char *name)
{
    auto *thread = new QThread(parent);
    thread->setObjectName(QLatin1String(name));
    return thread;
}

QString missingDatabaseText()
{
    return QStringLiteral("找不到股票数据库 data/nvtinfo.sq");
}

QString unreadableDatabaseText()
{
    return QStringLiteral("股票数据库无法读取 data/nvtinfo.sq");
}

} // namespace

void MainWindow::openStockDatabase()
{
    // Opening a missing SQLite file would create an empty one that later
    // starts pass for a real database: report it and load nothing.
    const QString path = dataFilePath(QStringLiteral("nvtinfo.sq"));
    if (!QFileInfo(path).isFile()) {
        qDebug().noquote() << "Error: Failed to connect database. No database file at" << path;
        loginWindow.loginmsg(missingDatabaseText(), 0);
        return;
    }
    // The GUI thread's connection. The database thread opens its own on its
    // first statement (StockSqlMng::database), so no connection is shared
    // between threads.
    stockSqlMng->openDatabase();
    stockDbAvailable = stockDb.isOpen();
}

void MainWindow::createWorkers()
{
    // The 网际风 worker: the library is loaded and asked on its own thread.
    quoteDriverThread = makeThread(this, "quoteDriverThread");
    realStockWorker = new RealStockData;
    realStockDataWorker = realStockWorker;
    realStockWorker->moveToThread(quoteDriverThread);

    dbThread = makeThread(this, "dbThread");
    stockSqlMng = new StockSqlMng;
    stockSqlMng->moveToThread(dbThread);
    openStockDatabase();
    saveStockTableOnClose = true;

    scannerThread = makeThread(this, "scannerThread");
    threadRead = new ThreadRead;
    threadRead->moveToThread(scannerThread);

    webApiThread = makeThread(this, "webApiThread");
    monitor = new Monitor;
    monitor->moveToThread(webApiThread);
    // What was asked while the GUI thread waited in a request runs after it.
    connect(monitor, &Monitor::requestsEnded, this, &MainWindow::onWebRequestsEnded);
}

void MainWindow::startThread(QThread *thread)
{
    thread->start(QThread::InheritPriority);
    threadEvents << QStringLiteral("start ") + thread->objectName();
}

void MainWindow::setupNetworkAndLogin()
{
    accountLink = new netcomm(this);
    accountLink->setPort(serverEndpoints.accountPort);

    quoteStreamThread = makeThread(this, "quoteStreamThread");
    marketInfo = new MarketInfo;
    marketInfo->setPort(serverEndpoints.quotePort);
    marketInfo->moveToThread(quoteStreamThread);
    localLink = new TcpClientSocket(this);
    connectLinksAndLogin();
    startThread(quoteStreamThread);

    chatTimer = new QTimer(this);
    chatTimer->setSingleShot(true);
    // A server that never answers a chat header must not stop the heartbeat.
    connect(chatTimer, &QTimer::timeout, this, [this] { chatSending = false; });
    loginReplyTimer = new QTimer(this);
    loginReplyTimer->setSingleShot(true);
    connect(loginReplyTimer, &QTimer::timeout, this, &MainWindow::onLoginReplyTimeout);

    emit loginmsg(QStringLiteral("更新模型数据..."), 0);
    accountHost = accountLink->serverAddress();

    // The model list and the start-up update wait for the web API: they run
    // from the event loop, so the window is whole and a close can reach it.
    QTimer::singleShot(0, this, &MainWindow::runStartupRequests);
}

namespace {

// Tells whether a widget was painted.
class PaintSeen : public QObject
{
public:
    explicit PaintSeen(QWidget *widget)
    {
        widget->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

void MainWindow::showLoginWindowNow()
{
    loginWindow.loadRememberedLogin();
    // Building the pages, the workers and the stock table takes a while: the
    // login window is on the screen meanwhile, not after. Nothing of the main
    // window exists yet that the events handled here could reach; what the
    // user types waits for the event loop.
    PaintSeen seen(&loginWindow);
    loginWindow.show();
    QElapsedTimer waited;
    waited.start();
    while (!seen.painted && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!seen.painted)
            QThread::msleep(1);
    }
}

void MainWindow::runStartupRequests()
{
    if (shutDown)
        return;
    startupMark("event loop to start-up requests");
    // A click kept meanwhile (登录 while the list loads) runs once the whole
    // run is over, the start-up update included, never inside it.
    const auto ended = qScopeGuard([this] { resumeDeferredActions(); });
    startupRunning = true;
    monitor->getdatas(webKindModelList); // direct, synchronous
    startupRunning = false;
    startupMark("model list request");
    // Closed while the request waited: the close runs now, nothing more.
    if (closeRequested || shutDown) {
        shutDownNow();
        return;
    }
    const QString date = modelDate.trimmed();
    if (!date.isEmpty())
        newestDataDate = date;
    loginWindow.setHelpLink(LoginWindow::helpPageUrl());
    loginWindow.setUpdating(true);
    if (startStartupUpdate())
        return;
    loginWindow.setUpdating(false);
    loginWindow.setSkipUpdateVisible(false);
    emit loginmsg(!stockDbAvailable       ? missingDatabaseText()
                  : !stockTableIsWhole() ? unreadableDatabaseText()
                                         : QStringLiteral("准备就绪"),
                  0);
}

bool MainWindow::startStartupUpdate()
{
    return autoUpdateOnStartup();
}
