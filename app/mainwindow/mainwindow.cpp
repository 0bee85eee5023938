#include "mainwindow.h"

#include "clock.h"
#include "configpage.h"
#include "desktopservices.h"
#include "detachedpagewindow.h"
#include "focusguard.h"
#include "custompage.h"
#include "datafile.h"
#include "globals.h"
#include "histroypage.h"
#include "marketclock.h"
#include "marketday.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "monitor.h"
#include "programfolderlock.h"
#include "prompts.h"
#include "realstockdata.h"
#include "serverendpoints.h"
#include "skinstyle.h"
#include "startup.h"
#include "startupsettings.h"
#include "startuptrace.h"
#include "rowfit.h"
#include "stocksqlmng.h"
#include "threaddriver.h"
#include "threadread.h"
#include "topbar.h"
#include "tradepage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>

QString latestLimitupDate;
bool newDataNoticeShown = false;
bool navPluginsPending = false;

namespace {

struct IndexEntryInfo
{
    const char *shortName;
    const char *code;
    const char *fullName;
};

const IndexEntryInfo indexEntryInfos[] = {
    {"上证", "SH999999", "上证指数"},
    {"深成", "SZ399001", "深圳成指"},
    {"创业", "SZ399006", "创业板指"},
    {"科创", "SH000688", "科创50"},
};

int scaled(int n)
{
    return int(n * uiScaleFactor);
}

} // namespace

MainWindow::MainWindow(QWidget *parent, LoginWindow::Startup startup)
    : QMainWindow(parent)
    , loginWindow(nullptr, startup)
{
    // loginWindow, built before this body, ran openProgramSettings.
    startupMark("login window + settings");
    const StartupValues values = readStartupSettings();
    tdxChartDriveEnabled = values.tdxChartDriveEnabled;
    installedVersionText = values.installedVersionText;
    applyServerEndpoints();
    // An unreadable sheet is reported and the window goes on without one.
    applyStartupSkin();
    startupMark("style sheet");
    // Before anything of the folder is read or written (the settings read
    // so far write nothing; the box wears the skin): a second copy on it
    // would write its own older picture back over the first one's work.
    folderLock = std::make_unique<ProgramFolderLock>(appDirPath);
    if (!folderLock->acquired()) {
        startRefused = true;
        Prompts::instance().warning(nullptr, QStringLiteral("提示"), folderLock->refusalText());
        return;
    }
    // What the user waits for comes first; the rest is built behind it.
    showLoginWindowNow();
    startupMark("login window shown");
    registerQueuedTypes();

    buildMainUi();
    createWorkers();
    startupMark("workers");

    monitorTimer = new QTimer(this);
    monitorTimer->setObjectName(QStringLiteral("monitorTimer"));
    delayTimer = new QTimer(this);
    delayTimer->setObjectName(QStringLiteral("delayTimer"));
    clickTimer = new QTimer(this);
    clickTimer->setObjectName(QStringLiteral("clickTimer"));
    dayRefillTimer = new QTimer(this);
    dayRefillTimer->setObjectName(QStringLiteral("dayRefillTimer"));

    // The progress window and the data-update wiring (mainwindow_update.cpp).
    setupDataUpdates();

    resetMarketClock();
    // A new process holds no day's own list yet.
    marketDayListedSecs = 0;
    newDataNoticeShown = false;
    navPluginsPending = true;
    monitorTickCount = 0;

    buildIndexBar();
    statusBar()->addWidget(indexBar, 1);
    connectWorkers();
    buildStatusLabels();
    loggedIn = false;
    closing = false;
    applyStatusBarPalette(statusBar());
    applyIndexBarStyle(this);
    fitIndexEntries();

    dataDateLabel->setText(QStringLiteral("当前数据：") + currentDataDate.value());
    if (stockDbAvailable)
        latestLimitupDate = stockSqlMng->latestDate(0);
    newestDataDate = currentDataDate.value();
    const QDate shownDate = QDate::fromString(currentDataDate.value(), QStringLiteral("yyyy-MM-dd"));
    if (shownDate.isValid())
        marketPage->dateEdit->setDate(shownDate);

    for (QThread *thread : {webApiThread, dbThread, quoteDriverThread, scannerThread})
        startThread(thread);

    // The market clock ticks on whole seconds: the first tick waits for the
    // next one.
    delayTimer->setSingleShot(true);
    delayTimer->start(msToNextWholeSecond(Clock::now().toMSecsSinceEpoch()));
    monitorTimer->start(60000);

    setupNetworkAndLogin();
    startupMark("links");

    driverThread = new QThread(this);
    driverThread->setObjectName(QStringLiteral("driverThread"));
    threadDriver = new ThreadDriver;
    threadDriver->moveToThread(driverThread);
    startThread(driverThread);

    connectPageSignals();
    // Keys of every widget pass the window's filter (mainwindow_keys.cpp).
    qApp->installEventFilter(this);

    // Without the database file nothing is loaded (and nothing is created);
    // without a whole table neither are the lists read against it (the
    // start-up requests then say the file cannot be read).
    // The buy-point lists standing now are those of the last clearing's
    // day: tactics.txt is read back only when it holds that day's.
    {
        QMutexLocker lock(&fightListsMutex);
        fightListsDay = auctionClearingDay(Clock::now());
    }
    if (stockDbAvailable && stockSqlMng->loadStocks()) {
        stockSqlMng->getnewamount();
        // Before the day's opening the stored day is the day before's: the
        // day starts from it, as a run across midnight starts it.
        if (beforeMarketOpening(Clock::now()))
            startQuoteDays(marketDayStartOf(Clock::now()));
        DataFile::readTactics();
    }
    startupMark("stock table");
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed still ends its threads first.
    stopWorkerThreads();
    deleteWorkers();
    // Detached windows have no parent; a page still inside one goes with it.
    const auto windows = detachedWindows.values();
    detachedWindows.clear();
    for (const QPointer<DetachedPageWindow> &window : windows)
        delete window.data();
}

// ---------------------------------------------------------------------------
// Window and pages

void MainWindow::buildMainUi()
{
    setWindowTitle(QStringLiteral("Quorra岛"));
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(1280, 800);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralContainer"));
    // Set now: the dock tag floats over it and lays itself out against it.
    setCentralWidget(central);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    topBar = new TopBar(central);
    centralLayout->addWidget(topBar);
    auto *divider = new QFrame(central);
    divider->setObjectName(QStringLiteral("topBarDivider"));
    divider->setFixedHeight(1);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    centralLayout->addWidget(divider);

    sideSplitter = new QSplitter(Qt::Horizontal, central);
    sideSplitter->setObjectName(QStringLiteral("activeFavoriteSideSplitter"));
    sideSplitter->setProperty("xActiveFavoriteSideSplitter", true);
    sideSplitter->setOpaqueResize(false);
    sideSplitter->setChildrenCollapsible(true);
    sideSplitter->setHandleWidth(1);
    sideHost = new QWidget(sideSplitter);
    sideHost->setObjectName(QStringLiteral("activeFavoriteSideHost"));
    sideHost->setProperty("xActiveFavoriteSideHost", true);
    sideHost->setAttribute(Qt::WA_StyledBackground);
    sideHost->setMinimumWidth(0);
    sideHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *rightHost = new QWidget(sideSplitter);
    rightHost->setMinimumWidth(0);
    rightHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto *rightLayout = new QVBoxLayout(rightHost);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    sideSplitter->addWidget(sideHost);
    sideSplitter->addWidget(rightHost);
    sideSplitter->setStretchFactor(0, 0);
    sideSplitter->setStretchFactor(1, 1);
    sideSplitter->setCollapsible(0, true);
    sideSplitter->setCollapsible(1, true);
    // The side pop-up of the watchlist comes later: the host starts closed.
    sideSplitter->setSizes({0, 1});
    centralLayout->addWidget(sideSplitter, 1);

    bottomSplitter = new QSplitter(Qt::Vertical, rightHost);
    bottomSplitter->setObjectName(QStringLiteral("globalBottomSplitter"));
    bottomSplitter->setProperty("xGlobalBottomSplitter", true);
    bottomSplitter->setOpaqueResize(false);
    bottomSplitter->setChildrenCollapsible(true);
    bottomSplitter->setHandleWidth(1);
    bottomSplitter->setMinimumWidth(0);
    bottomSplitter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    rightLayout->addWidget(bottomSplitter);

    tabWidget = new QTabWidget(bottomSplitter);
    tabWidget->setObjectName(QStringLiteral("mainTabWidget"));
    tabWidget->tabBar()->hide();
    tabWidget->setDocumentMode(true);
    // A page made current (by a button, a detach or a put back) gets no
    // control focused: a Space there would press what the user never chose.
    FocusGuard::keepFocusOffNewPages(tabWidget);
    bottomSplitter->addWidget(tabWidget);
    startupMark("window frame");

    marketPage = new MarketPage(this);
    marketPage->setProperty("topbarKey", QStringLiteral("market"));
    tabWidget->addTab(marketPage, QStringLiteral("市场"));
    startupMark("market page");
    tradePage = new TradePage(this);
    tradePage->setProperty("topbarKey", QStringLiteral("trade"));
    tabWidget->addTab(tradePage, QStringLiteral("交易"));
    startupMark("trade page");
    trainingPage = new HistroyPage(this);
    trainingPage->setProperty("topbarKey", QStringLiteral("stone"));
    tabWidget->addTab(trainingPage, QStringLiteral("Velora室"));
    startupMark("training page");
    navPage = new CustomPage(this);
    navPage->setProperty("topbarKey", QStringLiteral("nav"));
    tabWidget->addTab(navPage, QStringLiteral("导航"));
    startupMark("nav page");

    // Each connects its rows before it restores its state.
    buildGlobalFavoritePanel();
    buildActiveFavoriteSide();
    startupMark("side panels");

    buildSettingsDialog();
    startupMark("settings dialog");

    // The key wizard (hidden).
    buildKeyWizard();
    startupMark("key wizard");

    currentTabIndex = tabWidget->currentIndex();
    connectWindowAndPages();

    topBar->applyIconTheme(skinIndex != 0);
    topBar->style()->unpolish(topBar);
    topBar->style()->polish(topBar);
    topBar->update();
    syncTopBarTabs();

    zeroGroupBoxTableMargins(central);
    tightenGroupBoxSpacing(central);
    startupMark("main UI rest");
}

void MainWindow::buildSettingsDialog()
{
    settingsDialog = new QDialog(this);
    settingsDialog->setObjectName(QStringLiteral("settingsDialog"));
    settingsDialog->setWindowTitle(QStringLiteral("设置"));
    settingsDialog->setWindowModality(Qt::ApplicationModal);
    settingsDialog->setSizeGripEnabled(false);
    settingsDialog->setFixedSize(scaled(650), scaled(600));
    QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("windows"));
    if (style)
        style->setParent(settingsDialog); // the dialog owns its style
    auto *layout = new QVBoxLayout(settingsDialog);
    configPage = new ConfigPage(settingsDialog);
    layout->addWidget(configPage);
    // The chat is reached from the market page, not from the dialog.
    configPage->setNavRowVisible(false);
    settingsDialog->setStyleSheet(QString());
    if (style)
        settingsDialog->setStyle(style);
    for (QWidget *w : settingsDialog->findChildren<QWidget *>()) {
        if (style)
            w->setStyle(style);
        w->setStyleSheet(QString());
    }
    connectConfigPage();
}

void MainWindow::showSettingsDialog()
{
    configPage->setNavRowVisible(loggedIn);
    settingsDialog->show();
    settingsDialog->raise();
    settingsDialog->activateWindow();
    updateChatDisplayOn();
}

void MainWindow::showMaximizedAndActivate()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, [this] { checkMaximized(); });
}

void MainWindow::exitApplication()
{
    close();
}

// ---------------------------------------------------------------------------
// Status bar

void MainWindow::buildIndexBar()
{
    indexBar = new QWidget(this);
    indexBar->setObjectName(QStringLiteral("indexBar"));
    auto *layout = new QHBoxLayout(indexBar);
    layout->setContentsMargins(6, 0, 10, 0);
    layout->setSpacing(std::max(1, scaled(8)));
    for (const IndexEntryInfo &info : indexEntryInfos) {
        auto *entry = new QWidget(indexBar);
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(std::max(1, scaled(4)));
        auto *name = new QLabel(QString::fromUtf8(info.shortName), entry);
        name->setObjectName(QStringLiteral("statusIndexName"));
        auto *button = new QPushButton(QStringLiteral("--"), entry);
        button->setObjectName(QStringLiteral("indexBtn"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefault(false);
        button->setAutoDefault(false);
        button->setProperty("indexCode", QString::fromLatin1(info.code));
        button->setProperty("indexName", QString::fromUtf8(info.fullName));
        auto *pct = new QLabel(QStringLiteral("--"), entry);
        pct->setObjectName(QStringLiteral("statusIndexPct"));
        auto *amount = new QLabel(QStringLiteral("--"), entry);
        amount->setObjectName(QStringLiteral("statusIndexAmount"));
        row->addWidget(name);
        row->addWidget(button);
        row->addWidget(pct);
        row->addWidget(amount);
        layout->addWidget(entry);
        indexEntries << entry;
        // Showing the index on the current page comes with the page
        // switching (showStockOnCurrentPage).
    }
    layout->addStretch(1);
    // The entries that do not fit are hidden (fitIndexEntries): the bar itself
    // may get narrower than all four, so the labels right of it keep their room.
    indexBar->setMinimumWidth(1);
    // The bar's width is known only once the status bar lays it out.
    indexBar->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == indexBar && event->type() == QEvent::Resize)
        fitIndexEntries();
    if (event->type() == QEvent::KeyPress && routeKeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildStatusLabels()
{
    announcementLinkLabel = new QLabel(this);
    announcementLinkLabel->setFixedWidth(260);
    dataDateLabel = new QLabel(this);
    // Dates a server gave: text, never markup that could name a file.
    dataDateLabel->setTextFormat(Qt::PlainText);
    priceChangeLabel = new QLabel(this);
    // A stock's name as the data gives it: text, never markup.
    priceChangeLabel->setTextFormat(Qt::PlainText);
    // Sized from the longest text each holds, in the font the skin gives it.
    const auto holding = [](QLabel *label, const QString &longest) {
        RowFit::fixedWidthFromText(label, [label, longest] {
            const int frame = label->width() - label->contentsRect().width() + 2 * label->margin();
            return label->fontMetrics().horizontalAdvance(longest) + frame + 2;
        });
    };
    holding(dataDateLabel, QStringLiteral(" 当前数据：0000-00-00 最新数据：0000-00-00"));
    holding(priceChangeLabel, QStringLiteral("*ST某某某某↑"));
    connectionLabel = new QLabel(QStringLiteral("未登录 "), this);
    helpLinkLabel = new QLabel(this);
    for (QLabel *label : {announcementLinkLabel, dataDateLabel, priceChangeLabel, connectionLabel})
        label->setObjectName(QStringLiteral("downstate"));
    for (QLabel *label : {announcementLinkLabel, helpLinkLabel}) {
        label->setTextFormat(Qt::RichText);
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [](const QString &link) {
            // Only web addresses leave the program.
            DesktopServices::openUrl(QUrl(link));
        });
    }
    for (QLabel *label : {announcementLinkLabel, dataDateLabel, priceChangeLabel, connectionLabel, helpLinkLabel})
        statusBar()->addPermanentWidget(label);
}

void MainWindow::fitIndexEntries()
{
    if (!indexBar || indexBar->width() <= 0)
        return;
    const QMargins margins = indexBar->layout()->contentsMargins();
    const int room = indexBar->width() - margins.left() - margins.right();
    int used = 0;
    for (QWidget *entry : indexEntries) {
        entry->show();
        const int width = entry->sizeHint().width();
        if (used + width > room)
            entry->hide();
        else
            used += width;
    }
}

QThread *MainWindow::workerThread(const QString &name) const
{
    for (QThread *thread : {webApiThread, dbThread, quoteDriverThread, scannerThread, quoteStreamThread, driverThread}) {
        if (thread && thread->objectName() == name)
            return thread;
    }
    return nullptr;
}
