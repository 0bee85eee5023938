#pragma once

// The program's main window, the application shell. Its constructor builds,
// in one fixed order, everything the program runs on: the login window, the
// settings mirrors, the skin, the window with its top bar and four pages,
// the settings dialog, the stock database connection, six worker threads,
// three timers, the status bar and the links; then it loads the stock
// table. It shows the login window and stays hidden itself until a login
// succeeds. Closing it stops every thread in order and writes what is kept
// at close (mainwindow_shutdown.cpp).
//
// Threads (each a QThread child of the window, each worker without parent,
// moved to its thread): webApiThread Monitor, dbThread StockSqlMng,
// quoteDriverThread the 网际风 worker (realStockDataWorker), scannerThread
// ThreadRead, quoteStreamThread MarketInfo (deleted when its thread ends),
// driverThread ThreadDriver. Every slot of the window runs on the GUI
// thread; the workers are reached by queued signals, and Monitor and
// StockSqlMng also by direct calls from the GUI thread (their headers say
// how they serialise that). The workers are deleted by ~MainWindow, after
// their threads have ended.
//
// The market clock (mainwindow_clock.cpp) ticks once a second on whole
// seconds of Clock::now() and publishes the trading clock (tradingclock.h,
// marketMinutes and marketIsOpen in globals.h).

#include "datafile.h"
#include "loginwindow.h"
#include "positionrecord.h"
#include "webpopwindow.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class ActiveFavoriteSideDockTag;
class ActiveFavoriteSidePopup;
#include <vector>

class ConfigPage;
class EnergyRebuildThread;
class HttpDownLoad;
class ProgramFolderLock;
class ProgressWindow;
struct LimitupRow;
class CustomPage;
class DetachedPageWindow;
class GlobalFavoritePanel;
class QSplitter;
class HistroyPage;
class KeyWizard;
class MarketInfo;
class MarketPage;
class Monitor;
class QDialog;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QResizeEvent;
class QTabWidget;
class QThread;
class QTimer;
class RealStockData;
class StockSqlMng;
class TcpClientSocket;
class ThreadDriver;
class ThreadRead;
class TopBar;
class TradePage;
class netcomm;

// Program-wide shell state put into its start state by the main window.
extern QString latestLimitupDate;  // newest stored limit-up day (stock database)
extern bool newDataNoticeShown;    // the "有新数据" notice was shown
extern bool navPluginsPending;     // the navigation page builds its plug-ins when first shown
extern bool chatDisplayOn;         // received chat lines are shown (the chat page is open)

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Startup::Skip leaves the program folder, the settings files and the UI
    // scale as the caller set them (tests); Run takes them from the program.
    explicit MainWindow(QWidget *parent = nullptr, LoginWindow::Startup startup = LoginWindow::Startup::Run);
    ~MainWindow() override;

    // After a successful login: maximised, shown, raised and activated.
    void showMaximizedAndActivate();

    // Shows or hides the four index entries of the status bar so that they
    // fit the index bar, in order: an entry that does not fit is hidden, a
    // later, narrower one that fits stays shown. Nothing while the bar has
    // no width.
    void fitIndexEntries();

    // Puts the market clock into its start state: trading minute 999 (call
    // auction), trading second -999, second in quarter -1, market closed,
    // the 9:26 clearing pending.
    void resetMarketClock();

    // What a test or a later part of the shell reads.
    QThread *workerThread(const QString &name) const;
    // The quote stream; it lives on quoteStreamThread, call it there.
    MarketInfo *quoteStream() const { return marketInfo; }
    // "start <thread>" and "stop <thread>" in the order they happened.
    const QStringList &threadLog() const { return threadEvents; }
    // The day's clearing of the buy-point lists is owed on the clock's day
    // (a weekday whose lists are still another day's).
    bool isAuctionClearPending() const;
    // The day's own realtime list was asked for and has not come yet.
    bool dayListAwaited() const { return dayListAsked; }
    bool isMarketOpen() const { return marketOpen; }
    // The close has run (threads stopped, files written).
    bool isShutDown() const { return shutDown; }
    // The lines appended to tradelog.txt at close; a line that comes after
    // the close wrote them is appended at once.
    void addTradeJournalLine(const QString &line);
    // A worker still busy this long after its thread was asked to quit is
    // named in the debug output; one still busy after the limit on top is
    // left running (named again) and never waited on again.
    void setThreadStopWarnMs(int ms) { threadStopWarnMs = ms; }
    void setThreadStopLimitMs(int ms) { threadStopLimitMs = ms; }
    // Whether the stock database file was there and opened at start.
    bool hasStockDatabase() const { return stockDbAvailable; }
    // Another start holds the program folder (programfolderlock.h): this
    // one said so and built nothing; main ends it.
    bool isStartRefused() const { return startRefused; }

    // --- Login and account link (mainwindow_login.cpp) ---
    bool isLoggedIn() const { return loggedIn; }
    bool isReconnecting() const { return reconnecting; }
    // How long the account server may take to send its login reply (kind
    // 67) once it took the link; tests shorten it.
    void setLoginReplyTimeout(int ms) { loginReplyTimeoutMs = qMax(1, ms); }
    static constexpr int defaultLoginReplyTimeoutMs = 15000;
    bool isChatSending() const { return chatSending; }
    QString nickname() const { return chatNickname; }
    QString newestDate() const { return newestDataDate; }
    // The status bar's texts.
    QLabel *connectionStatus() const { return connectionLabel; }
    QLabel *dataDateStatus() const { return dataDateLabel; }
    QLabel *helpLink() const { return helpLinkLabel; }
    QLabel *announcementLink() const { return announcementLinkLabel; }
    WebPopWindow &popup() { return popupWindow; }
    // A link to the web site that logs the browser in with the login token
    // and then goes to path. It carries the token: never log it.
    static QString buildTokenLoginUrl(const QString &path);
    // The ex-rights start date: the day after the stored one ("yyyy-MM-dd")
    // when valid, else after the later of the two table dates, else January
    // 1 of today's year; a non-empty repair date wins over all.
    static QString adjustStartDateFor(const QString &stored, const QDate &xdxrMax, const QDate &shareMax,
                                      const QString &repair, const QDate &today);
    // True when latest names a version numerically newer than installed
    // (dotted numbers, "1.10" newer than "1.9"); false when latest is empty
    // or not a number.
    static bool isNewerVersion(const QString &latest, const QString &installed);
    // The installed version: Setup/ver when set, else the build's own.
    QString installedVersion() const;

    // --- Realtime source switch (mainwindow_wjf.cpp) ---
    // Empty when 网际风 can be used, else the reason to show.
    QString checkQuoteProgram() const;
    void setWjfRealtime(bool on);
    bool isWaitingForWjf() const { return waitingForWjf; }
    QProgressDialog *quoteProgramProgress() const { return wjfProgressDialog; }
    // How long the busy dialog waits for the channel (30 s; tests shorten it).
    void setWjfWaitTimeout(int ms);

    // --- Frame and the 通达信 drive (mainwindow_frame.cpp) ---
    // A drive message's bytes (what the outside charting program sent):
    // true when the message is taken. nativeEvent unpacks it on Windows.
    bool handleDriveMessage(const QByteArray &bytes);
    // The six-digit code of a drive message, or empty when it carries none.
    // A market prefix that is not the digits' exchange names another
    // instrument (SH000001 is 上证指数, not 平安银行): then the prefixed code,
    // which names no stock.
    static QString driveCodeOf(const QByteArray &bytes);
    // Alt+D: drive messages also show the stock in the market page's chart.
    void toggleChartDrive();
    bool isChartDriveEnabled() const { return tdxChartDriveEnabled; }
    QString lastDriveCodeText() const { return lastDriveCode; }
    void toggleMaximized();
    // After showMaximizedAndActivate: make sure the window is maximised and
    // covers the screen, then finish the pending watchlist restores.
    void checkMaximized();

    // --- Watchlist docks (mainwindow_dock.cpp) ---
    void setGlobalFavoritePanelVisible(bool visible);
    void setActiveFavoriteSideExpanded(bool expanded);
    // Adds a six-digit code to the active pool (Insert, the pages' 加自选).
    void addCodeToActiveFavoritePool(const QString &code, const QString &name);
    void applyPendingGlobalFavoriteRestore();
    void applyPendingActiveFavoriteSideRestore();
    void layoutActiveFavoriteSide();
    void saveGlobalFavoriteState();
    void saveActiveFavoriteSideState();
    GlobalFavoritePanel *favoritePanel() const { return globalFavoritePanel; }
    ActiveFavoriteSidePopup *favoriteSidePopup() const { return activeFavoriteSidePopup; }
    ActiveFavoriteSideDockTag *favoriteSideDockTag() const { return activeFavoriteSideDockTag; }
    bool isGlobalFavoriteVisible() const { return globalFavoriteVisible; }
    bool isActiveFavoriteSideExpanded() const { return activeFavoriteSideExpanded; }

    // --- Pages, keys and detached pages (mainwindow_keys.cpp) ---
    QWidget *pageForKey(const QString &key) const;
    int tabInsertIndexForKey(const QString &key) const;
    void syncTopBarTabs();
    void setTradeTabVisible(bool visible);
    void showStockOnCurrentPage(const QString &code, const QString &name, const QString &market);
    bool isPageDetached(const QString &key) const;
    DetachedPageWindow *detachedWindow(const QString &key) const;
    static QString detachedWindowTitle(const QString &key);
    // Opens the key wizard with text for page target (1 training room, 2
    // navigation, 3 embedded chart); false when it cannot open.
    bool openKeyWizard(const QString &text, int target);
    // The key wizard's page: 1 training room, 2 navigation, 3 embedded chart.
    int keyWizardPage() const { return keyWizardTarget; }
    // --- Trade signals, positions and the local link (mainwindow_trade.cpp);
    // market-table hub and status-bar index entries (mainwindow_hub.cpp) ---
    // Switches the local link flag and both link boxes (settings page,
    // market page) without either emitting.
    void setLanLinkEnabled(bool on);
    // The order box's stock, the one entry for it: currentTrade's code, the
    // stock's price in its fifth and sixth texts, then updatecode. Only a
    // stock of the table, named by its market and its six digits: 000688 is
    // 国城矿业 in Shenzhen and 科创50 in Shanghai. An index, a code the table
    // does not hold, or a market that is not the stock's leaves the box as
    // it was, and gives false.
    bool setCurrentTradeStock(const QString &market, const QString &code);
    // Whether market and code name a stock of the table (its price with two
    // decimals into price).
    static bool isTradeStock(const QString &market, const QString &code, QString *price = nullptr);
    // Set for a second after a code went to the link peer: that code, when
    // 通达信 echoes it back meanwhile, is not taken as a new choice (once);
    // any other code is.
    bool isCodeEchoGuarded() const { return codeEchoGuard; }
    const QStringList &tradeJournalLines() const { return tradeJournal; }
    TcpClientSocket *lanLink() const { return localLink; }
    QString linkedCode() const { return linkedStockCode; }
    QString historyLimitupDate() const { return hisLimitupDate; }
    // The link peer's port (5200); tests point it at their peer.
    void setLanLinkPort(quint16 port) { lanLinkPort = port; }
    // The position driver, on its own thread.
    ThreadDriver *positionDriver() const { return threadDriver; }
    ThreadRead *scanner() const { return threadRead; }
    void updateIndexBar();
    void fitIndexBar() { fitIndexEntries(); }
    // 亿 from 100,000,000, 万 from 10,000, else the whole number (halves up).
    static QString formatAmount(double amount);
    // The colour of an index change on the current skin.
    static QString indexChangeColor(double change);
signals:
    void playvoice(const QString &text); // "买入" or "卖出" and the name
    void updatecode();                   // currentTrade has a new code
    void updatepopwin();                 // the sentiment dialog redraws
public slots:
    // pos is the stock's place in stockList when the signal was raised and
    // code its code then: a reload in between may have moved it.
    void showtrades(const QString &tradeinfo, int pos, const QString &code);
    void custombuy(const QString &tradeinfo, int pos, const QString &code);
    void selltrade(int orderid);
    // A line for the trading page's log and the trade journal.
    void tradeLog(const QString &line);
    // True once the close has begun: the trade slots book nothing then, and
    // say so with line in the journal.
    bool refusedWhileClosing(const QString &line);
    // Writes the day's buy-point lists and marks at once, so that a run
    // ended without its close buys no candidate a second time.
    void keepDayMarks();
    void doaddpositions();
    void dodelpositions(int orderid);
    // The order dialog's edit; memory takes it only once the file did.
    void dosavepositions(const PositionRecord &edit);
    // True when the line left (the link is on and connected).
    bool linknet(const QString &text, int kind);
    // A line of the trading page: one the link drops is logged and
    // journalled as not sent (an order must not vanish unseen).
    void sendTradePageLine(const QString &text, int kind);
    void linktosrv(bool on);
    void checkclick();
    void showtable(int type);
    void pricechange(int id);
    void popwincreate();
    void showtoplist(int source);
    void showhistrymodel(int kind);
    void showhistrylimitup(int kind);
    void showhistryfeature(const QString &date);
    void updatetactics();
    void getconcept_industry(const QString &code);
    void getconceptlinks(const QString &code);
    void getindustrylinks(const QString &code);
    void hotconceptlinks(const QString &text);
    void hotindustrylinks(const QString &text);
    void showmsg(const QString &text);
private:
    void tradeMessage(const QString &text);
    // The order box's stock from a code as the pages and the drive carry
    // it: bare digits are the stock of their own market, a prefix or suffix
    // ("SH000688") names the market.
    bool setCurrentTradeStockOf(const QString &codeText);
    // A stock picked on a page: the order box's stock (when the code names
    // one of the table), then the code to the link.
    void pickStock(const QString &code);
    // The same with the market the page names; an empty market picks no
    // stock (an index, digits from a web page): the code only goes to the
    // link.
    void pickStock(const QString &market, const QString &code);
    // Loads a day into the training room's limit-up table and dates it. A
    // day that cannot be read leaves the table and its date as they were
    // (said when tellFailure); false then.
    bool showHisLimitupDay(const QString &date, bool tellFailure = true);
    // Reads the ladder's rows of a day into limitupRows from the source of
    // the 类型 box (0 the stock database, 1 the day's toplist file). A day
    // that cannot be read is said and leaves limitupRows as it was: false.
    bool readLadderDay(const QString &date, int source);
    // The words for a day whose list could not be read.
    static QString dayNotReadText(const QString &date, const QString &list);
    // The source the ladder's rows were read from (the 类型 box's index).
    int ladderRowsSource = 0;
    bool codeEchoGuard = false;
    // The codes sent to the link peer whose echo is still awaited (their
    // six digits), each until its second is over on the monotonic clock;
    // emptied when clickTimer ends the guard.
    QHash<QString, qint64> echoAwaited;
    // Whether code (a drive message's) is the echo of a code sent less than
    // a second ago; the echo is taken once.
    bool takeCodeEcho(const QString &code);
    QString linkedStockCode;
    QString hisLimitupDate; // the training room's limit-up date
    quint16 lanLinkPort = 5200;
public:
    // --- end of trade signals and the market-table hub ---

signals:
    // A stock taken from a drive message, with its second concept text.
    void stockGenerated(const QString &code, const QString &reason);

    // Commands to the scanner: 1 realtime scan, 2 recount and refresh.
    void command(int kind);
    // Commands to the position driver: 1 minute bars, 2 sell rules.
    void commanddrv(int kind);
    void askdata(const QString &request, int mode);
    void getdatas(int kind);
    void startThreadTable(int kind);
    // The market clock's day changed: the driver's own day state starts
    // again (queued to its thread, before the day's first command).
    void marketDayStarted();
    void loginmsg(const QString &text, int kind);
    void marketServerConnectRequested();
    void marketServerDisconnectRequested();
    // The close has stopped every thread and written what it keeps; main()
    // ends the event loop on it (queued, so a close before exec() counts).
    void shutDownFinished();
    // A chat line arrived (0): the trading assistant plays its sound.
    void sendsound(int kind);

public slots:
    // Switches to the skin whose style sheet is at path. The caller has set
    // skinIndex and applied its colour set. A sheet that cannot be read
    // changes nothing (not even Setup/skin).
    void changeskin(const QString &path);
    // Closes the main window, which ends the program.
    void exitApplication();

    // Market clock and timers.
    void delaymarket();
    void checkmarket();
    void monitortimer();
    void starttimer();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Login and account link.
    void showmain();
    void netready();
    void shownetinfo(tools type, const QString &info, int kinds);
    // The quote stream's state: a drop shows its text on the status bar
    // until the stream is back, so frozen prices never pass for live ones.
    void showQuoteStreamInfo(tools type, const QString &info, int kinds);
    void sendchats(const QString &text);

    // Settings page (mainwindow_config.cpp).
    void applyKlineColorScheme(const QString &schemeId);

    // Realtime source switch.
    void onWjfConnectionReady();
    // The channel could not start (or did not answer in time): back to the
    // quote stream, with the reason in a box.
    void onWjfConnectionFailed(const QString &reason);
    void onRealtimeSourceToggled(bool on);

    // Frame, pages and detached pages.
    void setwindowsTop(bool on);
    void onTopBarTabKeyChanged(const QString &key);
    void detachPage(const QString &key);
    void reattachPage(const QString &key);
    // Tests arm the local link's echo guard for a code directly.
    void guardCodeEcho(const QString &code);
    // --- Data-update workflows, stock-information refresh, clean-up,
    // upgrade hand-off, energy rebuild, limit-up reasons
    // (mainwindow_update*.cpp) ---
public:
    // The start-up update; false when none is needed.
    bool autoUpdateOnStartup();
    // True when a refill was started.
    bool startLimitupRefill(bool askFirst);
    // "yyyy-MM-dd" (or "yyyyMMdd") to a date; invalid otherwise.
    static QDate parseDayDate(const QString &text);
    // The popularity file's text: "code,boards,id" per row, joined by "|".
    static QString popularityText(const std::vector<LimitupRow> &rows);
    // 通达信 write-back: the 通达信 folder is set and exists.
    static bool tdxWriteBackEnabled();
    ProgressWindow *progress() const { return progressWindow; }
    bool isStockInfoRunning() const { return stockInfoRunning; }
    bool isEnergyRebuildRunning() const { return energyThread != nullptr; }
    bool willSaveStockTableOnClose() const { return saveStockTableOnClose; }
    // After the day's snapshot is stored: the stock table (and the limits
    // computed when it loads) and the lists that hold its records. False
    // when the load failed (the table keeps what it had). *listsWritten
    // (when given): the buy-point lists were written to tactics.txt first.
    bool reloadStockTable(bool *listsWritten = nullptr);
    // The data update that runs now, named as its button is; empty for none.
    // One runs at a time: they share the web client's requests from this
    // thread (a second one is refused while one waits), the downloaded
    // lists and the stock database's tables.
    QString runningDataUpdate() const;
public slots:
    void onSkipStartupAutoUpdateRequested();
    void checkgetdays();
    void updateModelData();
    void processbox(const QString &title);
    void setProgress(int percent, const QString &text);
    void processwin(int percent);
    void curprocess(int value, const QString &info);
    void startStockInfoRefreshWorkflow();
    void onPinyinUpdateFinished(int updated, int total, int skipped);
    void startAdjustDataRefreshTask();
    void finishStockInfoRefreshWorkflow();
    // Ends a running refresh whose step failed, with the reason.
    void abortStockInfoRefresh(const QString &text);
    void clearstock();
    void startUpgradeDownload();
    void onDownloadFinished(bool ok);
    void rebuildEnergyFlow();
    void pollEnergyRebuild();
    void finishEnergyRebuild();
    void loadreson(const QString &path);
private:
    void setupDataUpdates();
    // True, with the user told which, when a data update runs already.
    bool refuseWhileUpdating();
    void showAutoUpdateStep(const QString &text);
    bool autoUpdateCancelled() const { return !autoUpdateRunning || autoUpdateCancel || closeRequested; }
    bool storeLimitupDay(const QString &date);
    // The closing words for the days whose energy row was not stored.
    QString energyDaysMissingText() const;
    bool addNewStocks(QString *failure);
    // The words for the day's stocks the database has no row for.
    static QString missingStocksText(const QStringList &codes);
    // The words for a day stored whose table could not be read back.
    static QString reloadFailedText();
    // The words for buy-point lists the reload could not write first.
    static QString listsNotWrittenText();
    // The words for the day's model files (and 通达信 blocks) not written.
    static QString exportsNotWrittenText(const QStringList &files);
    // The day's labels into 通达信's mark and signal files; each file not
    // written is added to notWritten.
    void writeTdxLabels(QStringList &notWritten);
    void showUpdatedDataDate(const QString &date);
    ProgressWindow *progressWindow = nullptr;
    bool autoUpdateCancel = false;
    bool autoUpdateSkipped = false;
    bool dataUpdated = false;
    bool stockInfoRunning = false;
    // Set for the whole of each run (autoUpdateRunning ends at a skip while
    // the run still waits for its request).
    bool startupUpdateActive = false;
    bool modelUpdateRunning = false;
    bool breadthUpdateRunning = false;
    bool cleanUpRunning = false;
    bool quotesUpdateRunning = false;
    // Days of this refill (or start-up update) stored without their energy row.
    QStringList energyDaysMissing;
    int pinyinUpdated = 0, pinyinTotal = 0, pinyinSkipped = 0;
    int xdxrInserted = 0, xdxrUpdated = 0, shareInserted = 0, shareUpdated = 0;
    HttpDownLoad *upgradeDownload = nullptr;
    EnergyRebuildThread *energyThread = nullptr;
    QTimer *energyTimer = nullptr;
    // --- end of the data-update workflows ---

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    // Construction steps.
    void buildMainUi();
    void buildSettingsDialog();
    void connectConfigPage();
    // chatDisplayOn follows the 通信 page being shown to a logged-in user.
    void updateChatDisplayOn();
    void buildIndexBar();
    void buildStatusLabels();
    void openStockDatabase();
    void createWorkers();
    void startThread(QThread *thread);
    void setupNetworkAndLogin();
    void showLoginWindowNow();
    // The wiring (mainwindow_wiring.cpp), one function per group of
    // connections, each called once where its objects exist.
    static void registerQueuedTypes();
    void connectWorkers();
    // The watchlist panels' rows: the bottom panel's, then the side
    // pop-up's and its tag's, each made while its part is built.
    void connectBottomFavoritePanel();
    void connectFavoriteSidePopup();
    void showFavoriteStock(const QString &code, const QString &name, const QString &marketHint);
    void replayFavoriteStock(const QString &code, const QString &name);
    void connectWindowAndPages();
    void connectLinksAndLogin();
    void connectPageSignals();
    // The chart pages' gateway clients, made before the web API named the
    // market server, follow it once the login has it.
    void pointChartPagesAtMarketServer();
    // The network part of the start-up that waits for the web API (model
    // list, start-up data update): run from the event loop, never inside
    // the constructor.
    void runStartupRequests();
    // The start-up data update; false when none was started.
    bool startStartupUpdate();

    // Key wizard (mainwindow_keys.cpp).
    void buildKeyWizard();

    // Pages and tabs.
    void onMainTabChanged(int index);
    QString tabKeyAt(int index) const;
    void rebuildTabIndexMap();
    void showSettingsDialog();

    // Frame (mainwindow_frame.cpp), docks (mainwindow_dock.cpp), keys and
    // detached pages (mainwindow_keys.cpp).
    bool isFreeTopBarSpot(const QPoint &pos) const;
    // The order box, the linked lists and (with the chart drive) the chart
    // still show the code a drive set.
    bool driveStillShows(const QString &code) const;
    void buildGlobalFavoritePanel();
    void buildActiveFavoriteSide();
    void applyGlobalFavoriteSizes(bool visible);
    void applyActiveFavoriteSideSizes(bool expanded);
    void setPagesFavoritePanelChecked(bool checked);
    void restoreGlobalFavoriteState();
    void restoreActiveFavoriteSideState();
    void onBottomSplitterMoved();
    void onSideSplitterMoved();
    void onFavoritePanelClosed();
    void onSidePopupClosed();
    void onActivePoolChanged(const QString &blockName, const QString &displayName);
    // The application key filter's rules; true when the key is consumed.
    bool routeKeyPress(QObject *watched, QKeyEvent *event);
    // The page a key typed into that window acts on: the current tab of
    // this window, a detached window's page, the market page for its chart
    // window; null for any other window.
    QWidget *pageOfKeyWindow(const QWidget *window) const;
    void closeDetachedWindows();

    // Market clock.
    bool updateMarketClock();
    // The one place a new market day starts (the clock's first tick on
    // another calendar day of the market): what is of a day starts as the
    // program's start leaves it.
    void startMarketDay();
    // The buy-point monitor's and the strength board's day clearing.
    void clearAuctionLists(const QDateTime &now);
    // Every stock's and index's quote starts the market day that began at
    // dayStart (marketday.h), but for what the day's own list or a 网际风
    // record of the day gave already.
    void startQuoteDays(qint64 dayStart);
    // Once the running day's session has begun and the user is logged in,
    // the day's own realtime list is asked of the web API (queued to its
    // thread) until it came; dayListDone takes the answer.
    void askDayList();
    void dayListDone(bool read);
    void shiftMinutePrices();
    // A book that could not be read is read again (each tick of the clock).
    void readBookAgain();

    // Shutdown.
    // The close: saveSettingsOnClose, then shutDownFinished. Once only.
    void shutDownNow();
    // The GUI thread waits in a direct web request: a local event loop is
    // below the caller (mainwindow_shutdown.cpp).
    bool webRequestWaiting() const;
    // While the GUI thread waits in a web request, keeps action under key
    // (once per key) for the end of the wait, says so on the status bar
    // when asked to, and returns true. False, and nothing kept, otherwise.
    bool deferWhileRequestWaits(const QString &key, std::function<void()> action, bool sayOnStatusBar = true);
    // The wait ended: the close asked meanwhile runs, else the kept actions
    // run from the event loop.
    void onWebRequestsEnded();
    // A workflow of the GUI thread runs below (its request, boxes or steps):
    // kept actions wait for it.
    bool workflowRunning() const;
    // Kept actions get their turn from the event loop (a workflow ended).
    void resumeDeferredActions();
    void runDeferredActions();
    // A close deferred until a request returns: nothing of the program
    // stays on screen meanwhile.
    void hideEveryWindow();
    void dropDeferredAction(const QString &key);
    void saveSettingsOnClose(bool writeBack);
    void stopWorkerThreads();
    void stopThread(QThread *&thread);
    void deleteWorkers();
    bool appendTradeJournal();

    // Login and account link.
    void sendClientInfo();
    void markNewDataAvailable();
    // serverTime: the header time of the kind-67 packet.
    // link: the account link the reply came over (netcomm::link).
    void onLoginReply(quint32 serverTime, quint64 link);
    void onLoggedInElsewhere();
    void onLinkLost(const QString &info);
    void askToReconnect(const QString &info);
    void loginFailed(const QString &reason);
    void onLoginReplyTimeout();
    void appendChatLine(const QByteArray &body);
    void showLoginPopup();
    QString tokenLink(const QString &path, const QString &text) const;
    QString readAdjustStartDate() const;
    // The login-time data refresh (the data-update workflows).
    void refreshAfterLogin();

    // Realtime source switch.
    void showQuoteProgramProgress();
    void hideQuoteProgramProgress();
    void reapplyRealtimeSource();
    void checkQuoteProgramAtLogin();
    // Asks the quote stream to connect, only while the session lasts: from
    // the completed login until a logout (a login elsewhere, the close). A
    // dropped account link does not end the session.
    void requestQuoteStream();

    // The skin switch's steps on parts of the window; the issues that build
    // those parts fill them in (mainwindow_skin.cpp).
    void restyleTopBar();
    void restylePages();
    void restyleMarketPage();
    void restyleStatusBar();
    void refreshIndexBar();
    void refreshSkinLinks();
    void setSkinLink(QLabel *label, const QString &path, const QString &text);

    // Built first: its constructor opens the settings and sets the UI scale.
    // Held from the first thing the constructor does to the last member
    // destroyed: every write of the program is made while it is held.
    std::unique_ptr<ProgramFolderLock> folderLock;
    bool startRefused = false;
    LoginWindow loginWindow;
    WebPopWindow popupWindow;
    DataFile dataFile;

    TopBar *topBar = nullptr;
    QTabWidget *tabWidget = nullptr;
    MarketPage *marketPage = nullptr;
    TradePage *tradePage = nullptr;
    HistroyPage *trainingPage = nullptr;
    CustomPage *navPage = nullptr;
    QDialog *settingsDialog = nullptr;
    ConfigPage *configPage = nullptr;
    KeyWizard *keyWizard = nullptr; // built with the pages, hidden (mainwindow_keys.cpp)
    // Who opened it: 1 the training room, 2 the navigation page, 3 the market
    // page's embedded chart; its choice goes there.
    int keyWizardTarget = 0;
    QMap<QString, int> tabIndexByKey;
    int currentTabIndex = 0;

    // Frame and drive (mainwindow_frame.cpp).
    bool frameDragPending = false;
    bool frameDragging = false;
    QPoint dragOffset;
    QPoint pressPos;
    QPoint pressGlobalPos;
    double pressXRatio = 0.5;
    int pressY = 0;
    bool pressWasMaximized = false;
    QString lastDriveCode;

    // Watchlist docks (mainwindow_dock.cpp).
    QSplitter *sideSplitter = nullptr;
    QSplitter *bottomSplitter = nullptr;
    QWidget *sideHost = nullptr;
    GlobalFavoritePanel *globalFavoritePanel = nullptr;
    ActiveFavoriteSidePopup *activeFavoriteSidePopup = nullptr;
    ActiveFavoriteSideDockTag *activeFavoriteSideDockTag = nullptr;
    bool globalFavoriteVisible = false;
    bool activeFavoriteSideExpanded = false;
    int globalFavoriteHeight = 0;
    double globalFavoriteRatio = 0.0;
    int activeFavoriteSideWidth = 0;
    double activeFavoriteSideRatio = 0.0;
    bool globalFavoriteRestorePending = false;
    bool globalFavoriteRestoring = false;
    bool activeFavoriteSideRestorePending = false;
    bool activeFavoriteSideRestoring = false;
    bool activeFavoriteSidePoolRestored = false;
    QString activeFavoriteSideBlockName;
    QString activeFavoriteSideDisplayName;

    // Keys and detached pages (mainwindow_keys.cpp).
    bool navSecondReloadDone = false; // the one extra plug-in reload with 图表 on
    QMap<QString, QPointer<DetachedPageWindow>> detachedWindows;

    QThread *webApiThread = nullptr;
    QThread *dbThread = nullptr;
    QThread *quoteDriverThread = nullptr;
    QThread *scannerThread = nullptr;
    QThread *quoteStreamThread = nullptr;
    QThread *driverThread = nullptr;
    Monitor *monitor = nullptr;
    StockSqlMng *stockSqlMng = nullptr;
    RealStockData *realStockWorker = nullptr; // also realStockDataWorker
    ThreadRead *threadRead = nullptr;
    MarketInfo *marketInfo = nullptr;
    ThreadDriver *threadDriver = nullptr;
    netcomm *accountLink = nullptr;
    TcpClientSocket *localLink = nullptr;

    QTimer *monitorTimer = nullptr;
    QTimer *delayTimer = nullptr;
    QTimer *clickTimer = nullptr;
    QTimer *dayRefillTimer = nullptr;
    QLabel *progressLabel = nullptr;
    QProgressBar *progressBar = nullptr;

    QWidget *indexBar = nullptr;
    QList<QWidget *> indexEntries;
    QLabel *announcementLinkLabel = nullptr;
    QLabel *dataDateLabel = nullptr;
    QLabel *priceChangeLabel = nullptr;
    QLabel *connectionLabel = nullptr;
    QLabel *helpLinkLabel = nullptr;

    QString accountHost;
    QString newestDataDate;
    QString installedVersionText; // Setup/ver
    bool tdxChartDriveEnabled = false; // Setup/tdxChartDriveEnabledStartup
    bool loggedIn = false;
    bool closing = false;
    bool saveStockTableOnClose = false;
    bool chatSending = false;
    bool loginInProgress = false;
    qint64 lastLoginAttemptMs = -1; // Clock::monotonicMs(); -1 until the first attempt
    bool reconnecting = false;
    bool loginCompleted = false;   // the login reply has shown this window
    bool loggedInElsewhere = false; // the last kind 67 had a non-zero flag
    bool linkQuestionPending = false; // the reconnect question is on its way
    bool autoUpdateRunning = false; // the start-up data update runs
    QString chatNickname;
    QByteArray outgoingBody;       // written after the server's next kind 61
    QTimer *chatTimer = nullptr;   // gives up waiting for that kind 61
    // Runs from the link's connection until the login reply (kind 67): a
    // server that takes the link and never answers is given up.
    QTimer *loginReplyTimer = nullptr;
    int loginReplyTimeoutMs = defaultLoginReplyTimeoutMs;
    bool loginReplyGivenUp = false; // its drop is the login's failure, not a question
    bool waitingForWjf = false;
    QProgressDialog *wjfProgressDialog = nullptr;
    QTimer *wjfWaitTimer = nullptr; // ends a busy wait the channel never answers
    QStringList tradeJournal;
    QSet<qint32> refusedAtClose; // sales refused while closing, journalled once
    int journalWritten = 0;      // lines of tradeJournal already in tradelog.txt
    bool journalClosed = false;  // the close has written the journal

    // Market clock (mainwindow_clock.cpp).
    QDateTime marketNow;
    QString clockText;
    QDate clockDate; // the calendar day of the last tick
    bool marketOpen = false;
    // The day's own list: asked and not answered; when to ask again after a
    // failure (monotonic ms, -1 at once); the day whose failure was told.
    bool dayListAsked = false;
    qint64 dayListRetryMs = -1;
    qint64 dayListFailureTold = 0;
    static constexpr int dayListRetryWaitMs = 10000;
    int openTickCount = 0;
    int monitorTickCount = 0;
    int dayRefillCount = 0;
    // A limit-up refill runs (its timer ticks or a day is being fetched);
    // a second one is refused, since it would refill the list under it.
    bool limitupRefillRunning = false;

    // Life cycle.
    bool stockDbAvailable = false;
    bool shutDown = false;       // the close has begun (threads stopped or stopping)
    bool startupRunning = false; // runStartupRequests is inside a web request
    bool closeRequested = false; // a close came during a web request or the start-up run
    // Kept while a web request waits (deferWhileRequestWaits), in order.
    std::vector<std::pair<QString, std::function<void()>>> deferredActions;
    int threadStopWarnMs = 10000;
    int threadStopLimitMs = 30000;
    QList<QThread *> leftThreads; // still running after the limit; never deleted while they run
    QStringList threadEvents;
};
