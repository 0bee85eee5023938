#pragma once

// The training room (page key "stone", title "Velora室"): a linked pair of
// chart views ("history_main" above, "history_sub" below) that replay one
// stock's history bar by bar, the energy and limit-up panels beside them and
// the secrets panel with the tactic pools, the case search, the followed
// pools and the notes editor. The main window builds one and calls the entry
// points below; it may move the page into a detached window and back.
//
// The page drives its two views through PairView (pairview.h), so the rules
// of the pair (histroypage_pair.cpp) and of replay stepping
// (histroypage_replay.cpp) can be checked against views that record; in
// realtime mode the page feeds the views' bars itself
// (histroypage_realtime.cpp). View modes, header, theme, saved state, panels,
// search, notes and follows each have a file of their own beside these.
//
// GUI thread only.

#include "chartcmd.h"
#include "chartoverlays.h"
#include "chartpagestate.h"
#include "daybucketbars.h"
#include "energystore.h"
#include "favstore.h"
#include "klinegatewayclient.h"
#include "klinedata.h"
#include "period.h"
#include "tacticsearch.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class ChartService;
class ChartView;
class ChartWjfRealtimeClient;
class ColoredTableView;
class CompareReferenceOverlay;
class CustomTreeWidgetItem;
class EnergyList;
class FloatingToolBar;
class Favorites;
class FollowPools;
class HisLimitupModel;
class KlineGatewayClient;
class PairView;
class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QActionGroup;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QShortcut;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class StockSqlMng;
class TextEditWithIM;
struct LimitupRow;
struct StockPlanWrite;

class HistroyPage : public QWidget
{
    Q_OBJECT
    friend class TrainingPageTest;
    friend class ChartPairTest;
    friend class ReplayTest;
    friend class RealPairTest;
    friend class RealtimeFeedTest;
    friend class ToolBarTest;
    friend class ViewModeTest;
    friend class EnergyPanelTest;
    friend class NotesEditorTest;
    friend class TextFitTest;
    friend class FollowTabTest;
    friend class ReplayMomentTest;
    friend class RoomRefreshTest;
    friend class TacticEditsTest;
    friend class LimitupNotePasteTest;
    friend class TacticSearchBoundTest;
    friend class ReplayStepTest;
    friend class ReplaySequence;
    friend class HeaderAfterRealtimeTest;
    friend class RealtimeOffMidLoadTest;
    friend class StepsPastTheHistoryTest;

public:
    // What the page reaches outside itself through, for tests. Each empty
    // member takes the program's own.
    struct Seams
    {
        // Makes the view of an id inside its host; the default makes a
        // chart view through the page's ChartService.
        std::function<PairView *(HistroyPage *page, const QString &viewId, QWidget *host)> makeView;
        // Asks the 网际风 hub for bars (requestChartData); false when
        // nothing went out.
        std::function<bool(const QString &code, const QString &period, bool forceReload, const QString &consumer,
                           int count)>
            requestChartData;
    };
    static constexpr int defaultLoadMoreTimeoutMs = 8000;

    explicit HistroyPage(QWidget *parent = nullptr, Seams seams = Seams());
    ~HistroyPage() override;

    // How long a load-more may stay unanswered before another may go.
    void setLoadMoreTimeout(int ms) { loadMoreTimeoutMs = ms; }
    // A load-more answer of the 网际风 hub arrived for the view with this
    // many source bars: the request is over, and an answer short of what
    // was asked means there is no older history to ask for.
    void finishLoadMore(const QString &viewId, int received);

    // The K-line gateway address: the chart pages' rule (the market
    // server's host, else Server/gateway; Server/gatewayport).
    static QString kLineGatewayUrl();

    // --- What the main window calls --------------------------------------------
    void applyStoneRoomTheme();
    void requestChartReload(bool reload);
    QString currentCode() const;
    QString currentName() const;
    // The page is visible and its 寻迹 tab is selected and shown.
    bool isTraceTabActive() const;
    void openStock(const QString &code, const QString &name, const QString &market);
    void reloadEnergyList();
    void refreshHisLimitupTable();
    void switchRealtimeSource();
    void setDetachButtonVisible(bool visible);
    void setFavoritePanelChecked(bool checked);

    // Read by the main window.
    QComboBox *tacticBox = nullptr;             // 策略: "仅按特征" and tacticNames
    EnergyList *energyModel = nullptr;          // the energy table's model
    HisLimitupModel *hisLimitupModel = nullptr; // the limit-up history table's model
    QPushButton *limitupRefillButton = nullptr; // "更新涨停"; the main window runs the update
    QString limitupDateText;                    // the limit-up day shown (set by the panels)
    Favorites *favorites = nullptr;             // the tactic-pool tree, page 0 of the secrets tabs

    // The two views of the pair; null before they exist or when gone.
    PairView *pairView(const QString &viewId) const;
    ChartService *chartServiceObject() const { return chartService; }
    KlineGatewayClient *gatewayClient() const { return gateway; }

signals:
    void showhistrylimitup(int kind);
    void telltdx(const QString &code);
    void showhistryfeature(const QString &date);
    void detachWindowRequested();
    void requestIntradayStockKline(const QString &code);
    void requestIntradayIndexKline(const QString &code);
    void requestFavoritePanel(bool visible);
    void addToFavoritePoolRequested(const QString &code, const QString &name);

public slots:
    void showlimitup(const QString &date);
    void showenergy(const QString &date);
    void showcontent(const QString &note);
    void syncReplayResultsFromExternal(const QString &code, const QString &name = QString());
    void showReplaySearchFromExternal(const QString &code, const QString &name = QString());
    void onFocusedChartChanged(const QString &viewId);
    void requestIndexTest(const QString &code, const QString &name);
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market);
    void onIntradayM1Buffered(const QString &code, bool isIndex, const QString &latestDateKey,
                              const QByteArray &payload);
    void hideDrawToolBarForContextChange();
    // A chart command of the tactic pools (Favorites::tellChart).
    void handleChartCommand(const QString &windowId, const ChartCmd &cmd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // --- Construction (histroypage.cpp) -------------------------------------------
    void setupUi();
    QWidget *buildBanner();
    QWidget *buildChartArea();
    QWidget *buildEnergyPanel();
    QWidget *buildSecretsPanel();
    ColoredTableView *buildPanelTable(const QString &objectName, QAbstractItemModel *model,
                                      const QVector<int> &widths);
    void fillTacticCombo();
    void openTacticStore();
    void buildStoneRoomToolBar();
    void setupConnections();

    // --- Panels and events (histroypage_panels.cpp) ---------------------------------
    void restorePanelCollapse();
    // A toggle clicked (or Ctrl+X): the panel collapsed, its flag stored,
    // or shown, the user's choice winning over the room's fit.
    void collapsePanel(QWidget *panel, bool collapsed);
    QString collapseKeyOf(const QWidget *panel) const;
    // Which side panels the room shows, kept on every change of its width
    // and every toggle. Invariants, after every fit:
    // - a panel in collapsedPanels is hidden and not in clickedPanels;
    // - a panel in clickedPanels shows while the room holds it beside the
    //   chart's least width, the latest click first;
    // - any other panel shows only while the chart keeps its usual room,
    //   the energy panel before the secrets;
    // - each toggle is checked exactly while its panel is hidden, so it
    //   offers to show what is not on screen.
    void fitSidePanels();
    void cycleSidePanels();
    void selectLeftTab(int id);
    void openSentimentPage();
    // The compare reference line follows a left-button drag over a chart.
    void filterCompareLine(QObject *watched, QEvent *event);

    // --- The chart pair (histroypage_pair.cpp) ---------------------------------------
    void createChartArea();
    // The view the user last focused, of those shown: in single mode the
    // main view, whichever was clicked before.
    PairView *focusedPairView() const;
    PairView *mainView() const { return pairView(mainViewId()); }
    PairView *subView() const { return pairView(subViewId()); }
    static QString mainViewId();
    static QString subViewId();
    void reloadChartPair();
    void loadViewIfNeeded(const QString &viewId, bool force);
    void onPeriodActionTriggered(QAction *action);
    void onMainPeriodChanged(const QString &viewId, Period period);
    void onSubPeriodChanged(const QString &viewId, Period period);
    void mirrorPeriodToOther(const QString &viewId, Period period);
    void onFutureMinutesAppended(const QString &viewId, const QString &symbol, const KLineList &minutes);
    void requestLoadMore(const QString &viewId);
    void syncSubViewOnShow();
    void showFirstLimitupRow(bool refill);
    void onMainLatestDailyChanged(const QString &viewId, const QString &symbol, const QString &name, double close,
                                  double chg, double pct);
    void rememberHeaderCode(const QString &code, const QString &name);
    void refreshTradeMarks(PairView *view, bool alsoSub);
    // The view's date for a period switch: its last shown bar while it is
    // anchored, else empty (the latest bars).
    QString replayDateOf(const QString &viewId) const;
    void switchKeepingDate(const QStringList &viewIds, int periodId);
    bool copyMainAnchorToSub();
    // 股票比对's lower chart as the pair is shown or entered: the main
    // view's stock when it has none, the main view's period, at no later a
    // moment than the replay's; loaded again when any of that changed it.
    void placeCompareSub();
    // The lower chart without a stock takes the upper one's (with its trade
    // marks when marks).
    void giveSubTheMainStock(bool marks);

    // --- Replay (histroypage_replay.cpp) ---------------------------------------------
    PairView *targetView() const;
    void showStockAtDate(const QString &code, const QString &name, const QString &date);
    void showStockAtDateWith(const QString &code, const QString &name, const QString &date,
                             const std::function<void(PairView *)> &afterSymbol);
    void applyAnchorRule(PairView *view, bool backward);
    bool followNeedsJump(PairView *follower, const QString &date);
    void subFollowsMain(bool refreshMarks);
    void stepMainWithSub(int n);
    bool standsAfter(const PairView *view, const QString &date) const;
    void bringBackTo(PairView *view, const QString &date);
    void stepReplay(int n);
    void compareStep(int n, const QString &preferredViewId);
    // 股票比对: the other stock at the moment the driver stands at now.
    void compareFollow(PairView *driver, PairView *follower);
    void jumpToLatest();
    void compareJumpToLatest();
    void backToLatestUnanchored(PairView *view);
    // Shows the row's stock at its day; a row the user picked (picked) is
    // also told to 通达信 and the order box (telltdx).
    void showHisLimitupRow(const QModelIndex &index, bool picked = true);
    void onFollowTreeItemClicked(QTreeWidgetItem *item);
    QString individualStockDate(PairView *target) const;
    static bool isAcceptedCode(const QString &code);

    // --- Realtime mode and its feeds (histroypage_realtime.cpp) -------------------------
    void setRealtimeMode(bool on);
    void applyRealtimeModeToViews();
    void unsubscribeGateway();
    void requestGatewayHistory();
    void requestWjfHistory();
    // Reloads the view from 网际风 after a period change; with a period id
    // of 0..9 it switches the view to it first.
    void reloadViewForPeriod(const QString &viewId);
    void reloadViewForPeriod(const QString &viewId, int periodId);
    void requestIntradayUpdate();
    // The views the page feeds: the main view, and the sub view outside
    // single mode (each when present).
    QStringList feedViewIds() const;
    ChartView *chartViewOf(const QString &viewId) const;
    // 盘中更新's minute rows of the day yyyymmdd as one-minute bars; empty
    // for a payload that is not a non-empty JSON array or a bad day.
    static KLineList intradayPayloadBars(const QString &dateKey, const QByteArray &payload);
    void onGatewayHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars);
    void onGatewayDelta(const QString &key, const KlineGatewayClient::WsBar &bar);
    void onGatewayConnectionChanged(bool connected);
    void onWjfChartHistory(const QString &codeWithMarket, const QString &period, bool isIndex, const KLineList &bars);
    void onChartQuoteUpdated(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                             double high, double low, double close, double cumulativeVolume,
                             double cumulativeAmount);

    // --- Tool bar (histroypage_toolbar.cpp) ---------------------------------------------
public:
    // The tool bar's icon colours: unchecked, hover, checked.
    struct ToolBarTint
    {
        QColor normal;
        QColor hover;
        QColor checked;
    };

private:
    void tintToolBarIcons(const ToolBarTint &tint);
    void onDrawActionTriggered(bool checked);
    void applyDrawTool(int toolId);
    // The focused chart view, else the one named by the focus id; null when
    // neither exists.
    ChartView *focusedChartView() const;
    void loadCommonDrawTools();
    void saveCommonDrawTools();
    void rebuildCommonDrawToolActions();
    void showToolBarContextMenu(QWidget *bar, const QPoint &pos);
    void onChanFlagToggled(int which, bool checked);
    void runChanStyleDialog();
    void onViewModeActionTriggered(QAction *action);
    void restoreViewMode();
    void alignCompareViews();
    // The fourteen fixed tool-bar actions, in bar order.
    QList<QAction *> fixedToolActions() const;

    QToolBar *toolBar = nullptr;
    QAction *favoriteAction = nullptr;
    QAction *drawAction = nullptr;
    QAction *chanAction = nullptr;
    QAction *labaAction = nullptr;
    QAction *roadAction = nullptr;
    QAction *fastBackAction = nullptr;
    QAction *stepBackAction = nullptr;
    QAction *stepForwardAction = nullptr;
    QAction *fastForwardAction = nullptr;
    QAction *latestAction = nullptr;
    QAction *stepLabelAction = nullptr;
    QLabel *stepLabel = nullptr;
    QLineEdit *stepEdit = nullptr;
    int refreshMinutes = 1;
    QActionGroup *viewModeGroup = nullptr;
    QAction *singleModeAction = nullptr;
    QAction *multiModeAction = nullptr;
    QAction *compareModeAction = nullptr;
    QAction *alignAction = nullptr;
    QToolButton *detachButton = nullptr;
    QList<int> commonDrawTools;
    QList<QAction *> commonDrawToolActions;
    QPointer<FloatingToolBar> drawToolBar;

    // --- View modes, header, theme and saved state (histroypage_viewmodes.cpp,
    // histroypage_header.cpp, histroypage_theme.cpp, histroypage_state.cpp) -----------------
    void setViewMode(int mode, bool save);
    void checkCompareRealtimeConflict();
    void postOverlayRetry();
    // The chart step of opening a tactic-search result: the record's stock at
    // its date in the view(s) the mode asks for.
    void loadTacticResultIntoCharts(const QString &code, const QString &name, const QString &date);
    // The header's date: the last bar of the main view (or of the focused
    // one when the main view shows another stock) as yyyy年MM月dd日.
    QString headerDateText(const QString &code) const;
    // A header value label read back as a number (0 when it is none).
    static double headerNumber(const QLabel *label);
    struct StoredChartState
    {
        QString code;
        QString name;
        int periodId = 5;
        bool hasPeriodId = false;
        int visibleCount = 420;
    };
    static StoredChartState readChartState(const QString &viewId);
    void saveChartState(const QString &viewId);
    void restoreChartSplitSizes(int mode);

    double compareRatio = 0.5;
    bool compareRatioInitialised = false;
    bool overlayRetryPending = false;
    int overlayRetries = 0;
    QPointer<CompareReferenceOverlay> compareOverlayMain;
    QPointer<CompareReferenceOverlay> compareOverlaySub;
    bool stateSaved = false; // saved once per quit

    // --- View modes, header, theme, saved state, panels, search, notes, follows ----------
    void updateModeButton();
    void applyStepEdit();
    void saveChartSplitSizes(int viewMode);
    void saveStoneRoomState();
    void restoreChartState();
    void refreshToolBarButtons();
    void updateReplayControls();
    void highlightPeriodAction(int periodId);
    void refreshChanAction();
    bool showFollowedNote(const QString &note);
    void updateCompareOverlays();
    void setCompareRatio(double ratio);
    void updateStockHeader(const QString &symbol, const QString &name, double close, double chg, double pct);
    void openStrategySquare();
    void onEnergyRowChanged(const QModelIndex &current);
    void scrollHisLimitupToRow(int row);
    void scrollEnergyToRow(int row);
    void editLimitupNote(const QModelIndex &index);
    void loadFollowCache();

    // --- Tactic search and trade markers (histroypage_search.cpp) ------------------------
    friend class TacticSearchTest;
    // Result rows listed at most: each is a laid-out note preview, and a
    // keyword matching a pool of thousands held the room for seconds.
    static constexpr int MaxTacticResults = 200;
    void searchTactics(const QString &keyword, const QString &code, const QString &name);
    void searchFromReplayBox();
    // *error: why the search could not be read (empty when it was).
    QVector<TacticRecord> findTacticRecords(const QString &keyword, const QString &code, const QString &name,
                                            QString *error = nullptr) const;
    void showTacticResults(const QString &keyword);
    void showTacticPlaceholder(const QString &text);
    void relayoutTacticResults();
    void onReplayItemPressed(QListWidgetItem *item);
    void openTacticResult(TacticRecord record);
    void showTacticCaseOnCharts(const TacticRecord &record);
    void connectTacticSearch();
    void queryLimitupsByFeature();
    void queryLimitupsByName();
    void queryLimitupsByReason();
    void queryLimitupsByText(const QString &emptyWarning,
                             const std::function<bool(StockSqlMng &, const QString &)> &search);
    // A search of the limit-up store that could not read it: said, and the
    // rows shown stay.
    void warnLimitupSearchFailed();
    void refreshTradeMarkers(PairView *view);
    QVector<TradeMark> readFollowTradeMarks(const QString &trades);
    QString lastTacticSearch;
    QVector<TacticRecord> tacticResults;
    // How many the last search found (tacticResults holds the first ones).
    int tacticResultsFound = 0;

    // --- Members ------------------------------------------------------------------------
    Seams seams;
    int loadMoreTimeoutMs = defaultLoadMoreTimeoutMs;
    QHash<QString, int> loadMoreAsked;      // bars the pending load-more of a view asked for
    QHash<QString, int> loadMoreGeneration; // which load-more a time-out belongs to
    QHash<QString, QString> exhaustedHistory; // view -> symbol|period with no older bars

    QWidget *banner = nullptr;
    // The banner's row, and the line under it the tool bar moves to while
    // the row is too narrow for it: no tool goes behind an overflow button.
    // The banner's two lines: the tool bar stands on the second while the
    // first cannot hold it whole.
    QBoxLayout *bannerRow = nullptr;
    QBoxLayout *bannerSecondLine = nullptr;
    QToolButton *modeButton = nullptr;
    QToolBar *periodBar = nullptr;
    QActionGroup *periodGroup = nullptr;
    QList<QAction *> periodActions; // M1 .. 年, index = period id

    QFrame *chartArea = nullptr;
    QWidget *stockHeader = nullptr;
    QVector<QLabel *> headerLabels; // L1 .. L6
    QToolButton *energyToggle = nullptr;
    QToolButton *secretsToggle = nullptr;
    QSplitter *chartSplitter = nullptr;
    QPointer<QWidget> mainHost;
    QPointer<QWidget> subHost;
    QWidget *mainContainer = nullptr;
    QWidget *subContainer = nullptr;

    QFrame *energyPanel = nullptr;
    QLineEdit *energySearchEdit = nullptr;
    QPushButton *featureSearchButton = nullptr; // 查战法
    QPushButton *nameSearchButton = nullptr;    // 查股票
    QPushButton *reasonSearchButton = nullptr;  // 查涨停
    QPushButton *previousYearButton = nullptr;
    QPushButton *nextYearButton = nullptr;
    QPushButton *previousDayButton = nullptr;
    QPushButton *nextDayButton = nullptr;
    QPushButton *sentimentButton = nullptr;     // 情绪周期
    QPushButton *energyRebuildButton = nullptr; // 更新能量
    ColoredTableView *hisLimitupTable = nullptr;
    ColoredTableView *energyTable = nullptr;
    QSpinBox *hotDaysSpin = nullptr;
    QSpinBox *hotStartSpin = nullptr;

    QFrame *secretsPanel = nullptr;
    // The row of the chart area and the two side panels.
    QWidget *sidePanelsRow = nullptr;
    // Panels the user collapsed; panels the user showed, the latest last.
    QList<QWidget *> collapsedPanels;
    QList<QWidget *> clickedPanels;
    QButtonGroup *leftTabGroup = nullptr;
    QStackedWidget *leftTabStack = nullptr;
    QLineEdit *replaySearchEdit = nullptr;
    QListWidget *replayList = nullptr;
    QPushButton *syncFollowButton = nullptr; // 同步关注
    QTreeWidget *followTree = nullptr;
    QMenu *followMenu = nullptr;
    QNetworkAccessManager *followNetwork = nullptr;
    TextEditWithIM *tacticsEditor = nullptr;
    QPushButton *fontColorButton = nullptr;  // A
    QPushButton *backgroundButton = nullptr; // 背
    QPushButton *boldButton = nullptr;       // 粗
    QSpinBox *fontSizeSpin = nullptr;

    QShortcut *panelShortcut = nullptr;
    KlineGatewayClient *gateway = nullptr;
    ChartWjfRealtimeClient *wjfClient = nullptr;

    // The chart pair's bookkeeping, read and written by every chart feature.
    ChartService *chartService = nullptr;
    QHash<QString, QPointer<PairView>> pairViews;
    QHash<QString, int> periodIndexByView;
    QHash<QString, QString> anchorDates;
    QSet<QString> loadedViews;
    QHash<QString, ChartPageState> chartStates;
    QHash<QString, QString> gatewaySubscriptions;
    // The gateway's days of each key, folded for week to year views.
    GatewayDayBars gatewayDays;
    QHash<QString, QString> wjfBufferKeys;
    // The key each view holds for the 网际风 bar of its last bucket, so a
    // quote reaches that bar (week to year bars change key as days pass).
    ShownBucketKeys wjfShownKeys;
    int viewMode = 0; // 0 single, 1 multi-period, 2 compare
    bool realtimeMode = false;
    bool periodSyncGuard = false;
    bool minuteSyncGuard = false;
    bool reloadArmed = false;
    bool reloadQueued = false;
    bool headerCodePending = false;
    QString pendingHeaderCode;
    bool dragReferenceLine = false;
    bool limitupTableLoading = false;
    bool limitupReadWarningPending = false; // a failed limit-up day read still to be told

    // Limit-up and energy panels: the energy rows by year, the year shown
    // and the year the year buttons move to (a year without rows is warned
    // about and not shown), the dates last shown, the page's own store.
    void connectEnergyPanel();
    void showPreviousEnergyYear();
    void showNextEnergyYear();
    void stepEnergyYear(int delta);
    void setEnergyHotDays(int days);          // stored as StoneRoom/EnergyHotDays
    void setEnergyHotStartOffset(int offset); // stored as StoneRoom/EnergyHotStartOffset
    // False (said once, back in the event loop) when the day could not be
    // read: the table keeps its rows.
    bool loadLimitupDay(const QString &date);
    // A header click on the limit-up table: the program-wide direction flips
    // and the rows shown are sorted by that column.
    void sortHisLimitupRows(int column);
    // Every action on the limit-up table takes its row from the rows the
    // table shows (the model's copy), never from hisLimitupRows by number:
    // the main window rewrites that list without always refreshing the
    // table. nullptr for an index of no row shown.
    const LimitupRow *shownLimitupRow(const QModelIndex &index) const;
    // Shows rows changed from the table's own (sorted, a note stored), and
    // makes them the list again.
    void showLimitupRows(std::vector<LimitupRow> rows);
    void scrollTableToRow(QAbstractItemView *table, int row);
    std::map<int, std::vector<EnergyRow>> energyRowsByYear;
    int energyYear = 0;
    int energyNavYear = 0;
    QString shownLimitupDate;
    QString selectedEnergyDate;
    StockSqlMng *limitupStore = nullptr;

    // Followed pools (研习库): the tree's logic and its cache.
    FollowPools *followPools = nullptr;

    // Whose note the notes editor shows; only a local one is ever saved.
    enum class NoteSource { None, LocalStock, LocalPool, Followed };
    NoteSource noteSource = NoteSource::None;

    // Notes editor (histroypage_notes.cpp): loading, formatting, saving.
    // The note's owner is kept from the moment it is shown, so leaving the
    // editor writes back only to that local stock or pool, even after
    // another one was picked.
    //
    // A changed stock note is always in one place at least: the store, the
    // editor (modified, its owner noteTable/noteRowId) or keptStockNotes;
    // or the user was told it could not be kept. The row the editor shows
    // is never in keptStockNotes. A save that fails leaves the editor
    // modified and says so; the next leave, switch or close tries again.
    void connectNotesEditor();
    // False when a note shown while the old one was being kept (its
    // message box runs the event loop) took its place.
    bool loadNote(QString note, NoteSource source);
    // Leaving the editor: false when a changed local note was not stored.
    bool saveShownNote();
    // Before another note replaces the shown one.
    void keepShownNote();
    // At the close: canAsk false writes without a message box (the page is
    // going).
    void saveNotesAtClose(bool canAsk = true);
    StockPlanWrite storeShownStockNote();
    bool storeShownPoolNote();
    // Tries the kept notes again; those that can never be stored are
    // dropped and named in the message.
    void retryKeptStockNotes();
    void warnNoteNotSaved(const QString &text);
    CustomTreeWidgetItem *shownNotePool() const;
    // The edit-stock dialog gave a row another stock or day: the note read
    // with it, shown or kept, follows its row.
    void followEditedRow(const QString &table, int rowId, const RowStock &was, const RowStock &now);
    void showFontColorMenu();
    void showBackgroundColorMenu();
    void chooseFontColor(const QString &choice);       // "default", "more" or a colour name
    void chooseBackgroundColor(const QString &choice); // "none", "more" or a colour name
    void applyForegroundColor(const QColor &color);
    void applyBackgroundColor(const QColor &color);
    void updateColorButtons();
    void toggleBold();
    void applyPointSize(int size);
    void followCursorFormat();
    QMenu *makeColorMenu(const QString &first, const QString &firstKey, const QStringList &colors);
    static QStringList fontColorChoices(int skin);
    static QStringList backgroundColorChoices(int skin);
    bool foregroundFollowsSkin = true;
    QString noteTable;                // the stock's pool table while a local stock's note is shown
    int noteRowId = -1;               // and its row
    RowStock noteStock;               // and the stock the row held when the note was read
    quint64 notePoolSerial = 0;       // the pool while a local pool's note is shown (its node's serial)
    // The stock's note could not be read when it was shown: the editor
    // holds the error text, and nothing typed on it is ever stored. Taken
    // when the note is shown, as a later read of the same row would clear
    // the store's own mark before the switch saves the old text.
    bool shownNoteUnread = false;
    // The editor's text when its save last failed and the user was told,
    // so a switch right after a failed leave does not tell again.
    QString noteFailedHtml;
    QString noteLabel; // the stock's text while its note is shown, for messages
    quint64 noteLoads = 0; // notes shown so far
    // Stock notes that could not be stored when the editor moved on, by
    // pool table and row; shown again in place of the stored note.
    struct KeptNote
    {
        QString html;
        QString label;
        RowStock stock; // the row's stock when the note was read
    };
    QMap<QPair<QString, int>, KeptNote> keptStockNotes;
};
