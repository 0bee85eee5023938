#pragma once

#include "chantheorysettings.h"
#include "chartoverlays.h"
#include "historydates.h"
#include "klinecolorscheme.h"
#include "klinedata.h"
#include "period.h"
#include "stockwatermarkstyle.h"
#include "xdxrevent.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <limits>

class ChartIndicatorController;
class CrosshairInfoWidget;
class DrawingStore;
class GraphicCache;
class InfoBarWidget;
struct IndicatorViewConfig;
class KChartWidget;
class MarketDataCenter;
class QButtonGroup;
class QFrame;
class QNetworkAccessManager;
class QNetworkReply;
class QSplitter;
class QTimer;
class QToolButton;
class SubChartWidget;
class TimeAxisWidget;

// One complete chart as the pages show it: the candle chart with its
// information bar and floating crosshair box, up to four indicator panes, the
// time axis and the template strip, plus the per-view indicator controller,
// drawing store and graphic cache. A page asks its ChartService for one under
// a view id; every per-view store is keyed by that id.
//
// The view is a child of the page's host widget and lives as long as it;
// the service and the program-wide chartViewRegistry hold only guarded
// references.
//
// GUI thread only.
class ChartView : public QWidget
{
    Q_OBJECT
    friend class ChartViewIntakeTest;
    friend class ChartViewLoadingTest;
    friend class ChartViewNavigationTest;

public:
    // Made by ChartService::createView with the host as parent.
    explicit ChartView(const QString &viewId, QWidget *parent = nullptr);
    ~ChartView() override;

    // --- Stock, period and modes (the setters request no bars) ----------------
    // Code: its digits only, 1..5 of them padded to six; a code without digits
    // is taken as it is. A new instrument (other digits, or an index where a
    // stock was, by its name) drops the bars of the old one.
    void setSymbol(const QString &code, const QString &name);
    // The same period again changes nothing; a new one drops the bars of the old.
    void setPeriod(int periodId);
    void switchPeriod(int periodId);
    // 0 dark, 1 light, 2 gray, with the chart background.
    void setTheme(int theme, const QColor &background);
    // Every pane, now and added later, keeps room for its title and two
    // scale labels (SubChartWidget::setHoldsLabels): for views sharing a
    // small window.
    void setPanesHoldLabels(bool on);
    void setRealtimeRequestMode(bool on);
    void setRealtimeFollow(bool on);
    void setUseWjfRealtime(bool on);
    void setMinVisibleCount(int n);
    void setInitialVisibleCount(int n);
    // Shows the last n bars (at most all); returns the count shown, 0 for
    // n <= 0 (nothing changes then) or an empty chart.
    int setVisibleCount(int n);
    void setShowPeriodLabel(bool on);
    // The 腊八线 band lines and their context-menu entry.
    void setLabaLineEnabled(bool on);
    void setWatermarkEnabled(bool on);
    void setTradeRecords(const QVector<TradeMark> &marks);
    void applyCandleColors(const KLineColorScheme &scheme);
    // The settings page changed the active colour scheme / the watermark
    // settings: every live view takes them; dead registry entries go.
    static void applyColorSchemeToAll();
    static void applyWatermarkToAll();
    // Tool ids of the pages' drawing tool bars: 1..11 the drawing kinds,
    // 12 ends drawing and asks for a Chan analysis when the Chan switch is on,
    // anything else (100 "clear") ends drawing.
    void setDrawTool(int toolId);
    // Points the bar broker at the bar server (the main window after login).
    static void setMarketServer(const QString &host, int port);
    // How long after a failed read of the indicator setup the bars try it
    // again (10 s; tests shorten it). A locked store makes each try wait.
    static void setIndicatorSetupRetryMs(qint64 ms);

    // --- Reading back ---------------------------------------------------------
    QString viewId() const { return m_viewId; }
    QString code() const { return m_code; }
    QString name() const { return m_name; }
    int periodId() const { return m_periodId; }
    bool isIndexView() const { return isIndex; }
    // The chart's visible count and shown bar count; 0 without a chart.
    int visibleCount() const;
    int barCount() const;
    // The market code of an index view's name ("沪深300" -> "SH399300"); empty
    // for a stock.
    QString indexSymbol() const;
    // Live and the last bar in view (true without bars); false in history or replay.
    bool isShowingLatest() const;
    // The user zoomed out (wheel or Down) within the last 150 ms.
    bool isZoomingOut() const { return wheelActive && wheelZoomOut; }
    int rememberedCount() const { return rememberedVisibleCount; }
    const ChanTheoryFlags &chanTheoryFlags() const { return chanFlags; }
    const ChanTheoryStyle &chanTheoryStyle() const { return chanStyle; }
    int theme() const { return themeMode; }
    QColor chartBackground() const { return backgroundColor; }

    // The parts, for the pages and tests; null when gone.
    KChartWidget *chartWidget() const { return chart; }
    InfoBarWidget *infoBarWidget() const { return infoBar; }
    TimeAxisWidget *timeAxisWidget() const { return timeAxis; }
    CrosshairInfoWidget *crosshairInfoWidget() const { return crosshairBox; }
    const QVector<SubChartWidget *> &subChartWidgets() const { return subCharts; }
    QSplitter *mainSplitterWidget() const { return mainSplitter; }
    QSplitter *subSplitterWidget() const { return subSplitter; }
    QWidget *templateBarWidget() const { return templateBar; }
    ChartIndicatorController *indicatorControllerObject() const { return indicatorController; }

    // --- Indicator panes (1..4 from the top) ------------------------------------
    // A new pane with that index, appended and fed; null without the splitter.
    SubChartWidget *addSubChart(int index);
    // Removes the pane (index bounded to the panes) and tells the controller.
    void removeSubChartAt(int index);
    // Takes the pane out and renumbers the rest at once; the pane itself is
    // deleted later, since it may be removed from its own menu.
    void destroySubChart(int index);

    // The loaded bars of the chart's adjust type.
    const KLineList &barsForAdjustType() const;
    // Those of them up to the replay cursor: what the candles show, and what
    // every pane, overlay and analysis of the view is made of.
    KLineList cutBars() const;

    // --- Bars in (chartview_intake.cpp) -------------------------------------------
    // Every bar vector reaches the chart through these. The view keeps one
    // vector sorted by time key with one bar per key, its ex-rights adjusted
    // copies, the float shares of each bar and the trade markers on it, and
    // keeps the user's place while bars change under it.
    //
    // The central intake: shows bars of code and period, with the adjusted
    // copies, drawings, place, crosshair and target date.
    void applyBars(const QString &code, int periodId, const KLineList &bars);
    // History from a page, merged by time key into what the view has. For
    // day and longer periods, when the last dates of both are equal the
    // incoming bars are dropped; intraday they are always merged.
    void mergeBars(const KLineList &bars);
    // A history load from a page for the current code and period.
    void setHistoryBars(const KLineList &bars);
    // One realtime bar from a page: replaces the bar of its key or is added.
    // A replay cursor stays where it is.
    void upsertBar(const ChartShow::KLineData &bar);
    // The day bars a page folds the week to year bars it pushes from (those
    // pushed next included), for their adjusted copies; pages of other
    // periods give none. Kept until the code or period changes.
    void setPushedDayBars(const KLineList &days);
    // Older bars from a page after wjfLoadMoreRequested; ignored unless that
    // request is still pending.
    void prependHistoryBars(const KLineList &bars);
    // Completion of a load-more: adds the bars of keys not yet loaded (for
    // week to year views, to the day bars, unless folded: a page's bars,
    // folded already) and keeps the user's place.
    void mergeOlderBars(const QString &code, int periodId, const KLineList &bars, bool folded = false);
    // Shows bars at once, without the wait, the place keeping or a target date.
    void showBarsNow(const QString &code, int periodId, const KLineList &bars);
    // Minute bars after the loaded history (replies of request 1000 and the
    // live minutes), merged in the view's period.
    void appendFutureMinutes(const QString &symbol, const KLineList &minutes);
    // Sets the volume of the last bar to the volume of the index record of
    // indexCode ("SH999999", any case); unknown codes change nothing.
    static void patchIndexVolume(const QString &indexCode, KLineList &bars);
    // One float-share count per loaded bar.
    const QVector<double> &floatShareCounts() const { return shareCounts; }

    // --- Loading (chartview_loading.cpp) ------------------------------------------
    // Request numbers: the period id for the main load, DailySideRequest for
    // the day bars a week to year view keeps beside it, FutureMinutesRequest
    // for the minutes after the history end.
    static constexpr int DailySideRequest = 5;
    static constexpr int FutureMinutesRequest = 1000;

    // Asks the bar broker for the bars ending at anchor (yyyymmdd; 0 the
    // latest). One request per period and anchor is in flight.
    void requestBars(int anchor);
    // Older history for the left edge: extra bars more in view, visibleCount
    // in view now. Never changes the view's mode.
    void requestOlderBars(int extra, int visibleCount);
    // Gives up a pending load-more whose answer will not come: the next
    // scroll to the left edge asks again.
    void cancelLoadMore();
    // Bars the view asked for are on their way: a load, the day bars beside
    // it, older bars for the left edge, the minutes after its history, or
    // the page's live bars a realtime reload waits for.
    bool awaitsBars() const;
    // Starts the realtime wait (a reload in realtime mode following the page's
    // live bars, not from 网际风) or clears it; reloads call it before
    // requestBars.
    void restartRealtimeWait();
    // The page's own history load ended without bars.
    void finishHistoryLoad();
    // Today's minutes of a training-room chart, shown once the day bars are in.
    void showProvisionalBars(const KLineList &bars);
    // The realtime settle time (350 ms) and the provisional wait (1800 ms);
    // shortened in tests.
    void setRealtimeWaitTimes(int settleMs, int provisionalMs);
    // The settle time or the provisional wait is still running.
    bool realtimeTimersRunning() const;

    // --- Drawings and the graphic cache (chartview_stores.cpp) -------------------
    // Wipes the drawings of the shown stock and period, on the chart and in
    // the store, and the cached Chan analyses of every adjust type.
    void clearDrawings();
    // Nominal length of the view's period in seconds; 0 for an unknown period.
    int periodSeconds() const;
    static int periodSeconds(int periodId);

    // --- Chan switches, style and analysis (chartview_chan.cpp) --------------------
    // Keeps the six switches (saved too when save), then applyChanFlags. A
    // save the settings file refuses is said in a warning over this view.
    void setChanTheoryFlags(const ChanTheoryFlags &flags, bool save);
    // Keeps the style (saved too when save) and redraws with it; a refused
    // save is said as for the switches.
    void setChanTheoryStyle(const ChanTheoryStyle &style, bool save);
    // The master switch. With broadcast (Tab) the stored switches change in
    // `enabled` only and every other live view follows; each view whose
    // switch changed emits chanGlobalEnabledChanged once. A refused save is
    // said once, after every view has followed.
    void setChanGlobalEnabled(bool enabled, bool broadcast);
    // Hands the controller the five show switches, each and-ed with the
    // master switch, and redraws.
    void applyChanFlags();
    // Posts the shown bars (of the chart's adjust type, up to the cursor) to
    // the analysis service; a valid answer is stored in the graphic cache
    // and drawn while the view still shows what was sent. Refusals and
    // failures are boxes.
    void requestChanAnalysis();
    // Puts the newest stored analysis of the shown stock, period and adjust
    // type into the controller, whatever bars it was made from as long as
    // none lies after the cursor; false when there is none such.
    bool loadCachedChanResult();
    QJsonObject buildChanRequestBody() const;
    // The reply time-out, 15 s without a byte moving; shortened in tests. 0 or less restores it.
    void setChanRequestTimeout(int ms);

    // --- Templates and splitter sizes (chartview_templates.cpp) --------------------
    // The indicator configuration and splitter sizes a template stores.
    QJsonObject captureTemplateState();
    // Applies a stored template; persistAsDefault makes it the one the view
    // applies when next built. False (nothing changed) when it cannot be read.
    bool applyTemplate(const QString &templateId, bool persistAsDefault);
    void applyTemplateSplitterSizes(const QString &templateId, const QJsonObject &splitters);
    void saveSplitterSizes();
    // The id the indicator configuration is stored under while that template
    // is current; the view id alone for an empty template id.
    QString templateConfigId(const QString &templateId) const;
    // The template last applied; empty before any.
    QString currentTemplateId() const { return currentTemplate; }

    // --- Template bar and dialogs (chartview_templatebar.cpp) -----------------------
    void rebuildTemplateBar();
    void createTemplate();
    void renameTemplate(const QString &templateId);
    void deleteTemplate(const QString &templateId, const QString &name);
    QButtonGroup *templateButtonGroupObject() const { return templateButtonGroup; }

    // --- History at a date and replay (chartview_navigation.cpp) -----------------
    // The replay cursor is the chart's replay limit: the chart shows the
    // loaded bars up to it.
    //
    // In a replay the view's data is the bars up to the cursor. The adjusted
    // copies (events up to the cursor's day), the indicators, the panes, the
    // Chan request and the cached analysis drawn, the time axis, the info
    // bar and the crosshair's shares are all made of that cut, and made
    // again whenever the cursor moves (followCursor). A place handed to
    // another view is the cursor's moment (cursorTime), not only its day.
    //
    // Loads history ending at a date, "yyyyMMdd" or "yyyy-MM-dd", and puts
    // the cursor on its last bar. A time after the date ("yyyy-MM-dd HH:mm")
    // puts it on the last bar complete at that minute: a minute bar up to
    // it, a day or longer bar only of days over by then. A bad date or no
    // code is answered by a box. In realtime request mode it is backToLatest.
    void jumpToDate(const QString &dateText);
    // Leaves history and replay and loads the latest bars (unless the
    // 网际风 feed pushes them).
    void backToLatest();
    // Moves the cursor by n bars (n < 0 back). Past the last loaded bar of a
    // history the minutes after it are asked for, at most 20 at a time.
    void stepBars(int n);
    // A forward step of n bars would have to ask for bars now.
    bool needsFutureBars(int n) const;
    // Puts the cursor on the last loaded bar of a date (or of a moment, as
    // jumpToDate takes it), keeping the width; false when no loaded bar has
    // that date.
    bool scrollToDate(const QString &dateText);
    // "yyyy-MM-dd" of the cursor bar (the last shown); of the last loaded
    // bar without a chart; empty without bars.
    QString lastBarDate() const;
    // The moment the shown data is complete at, as jumpToDate takes it:
    // "yyyy-MM-dd", and " HH:mm" after it for a minute bar before the close
    // or a bar folded from the first minutes of its time (a day of 09:31 ..
    // 09:40 is at 09:40). While a load at a moment is on its way, that
    // moment: the view goes there, whatever it shows meanwhile.
    QString cursorTime() const;
    // Emits latestDailyChanged when the cursor bar or its change differs
    // from what was last emitted. Its close and change are of the prices the
    // chart shows (adjusted under 前复权 and 后复权).
    void updateLatestDaily();
    // The traded (unadjusted) close of the bar latestDailyChanged last
    // reported; NaN before the first.
    double latestTradedClose() const { return latestDailyTraded; }
    // The training room's intraday minutes that follow the shown history.
    void appendMinuteBars(const KLineList &minutes);

    // --- Trade records (chartview_navigation.cpp) ----------------------------------
    // Records a trade at the crosshair of a one-minute chart as a line of
    // chartTradeClipboard; every refusal is a box.
    void addTradeRecordAtCrosshair(bool isBuy);
    // Drops the trade marks the training room gave and the chart's markers.
    void clearTradeRecords();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void focused(QString viewId, bool in);
    void periodChanged(QString viewId, Period period);
    void realtimeVisualUpdated(QString viewId);
    void futureMinutesAppended(QString viewId, QString symbol, QVector<ChartShow::KLineData> minutes);
    void latestDailyChanged(QString viewId, QString symbol, QString name, double close, double chg, double pct);
    void addToFavoritePoolRequested(QString code, QString name);
    void wjfLoadMoreRequested(QString viewId);
    void chanGlobalEnabledChanged(bool enabled);

protected:
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Construction pieces (chartview.cpp).
    void buildTemplateBar(double scale);
    void wireChart();
    void wirePane(SubChartWidget *pane);
    void unwirePane(SubChartWidget *pane);
    void restoreSplitterSizes();
    void restartSplitterSaveTimer();
    void startWheelTimer(bool zoomOut);
    bool isChartOrPane(const QObject *object) const;
    QList<SubChartWidget *> paneList() const;

    // Handlers (chartview.cpp).
    void onChartCrosshairChanged(QPointF pos, int mouseX);
    void onChartViewChanged(int start, int count);
    void onPaneCrosshairYChanged(int y, SubChartWidget *sender);
    void onPaneMouseMove(int index, int x);
    void onPaneContextMenu(int paneIndex, QPoint globalPos);
    void onChartRequestAddSubchart();
    void onEnsureSubcharts(int count);
    // Saves the indicator configuration after a pane was added or removed.
    // When the store refuses it, the panes, their indicators and sizes are
    // put back as before (what a restart shows) and the user is told.
    bool keepPaneChange(const IndicatorViewConfig &before, const QList<int> &sizesBefore);
    // Reads the indicator setup again when the store could not be read
    // before; true when that read now put the stored setup on screen.
    bool showUnreadIndicatorSetup();
    // The same with the bars, at most every indicatorSetupRetryMs and
    // without a word: a default template is applied only once its record
    // reads.
    void retryUnreadIndicatorSetup();
    void onChartAddToFavoritePool();
    void onChartClearTradeRecords();
    void onDrawingsUpdated();
    void showInfoForNoCrosshair();
    void applyIndexModes(bool daily);
    // The code the view's drawings and cached analyses are stored under: the
    // stock's code, or for an index its market code ("SH999999"), since the
    // digits alone name a stock too.
    QString storeCode() const;
    QString drawingSymbol() const;
    // With the bars of the view's stock and period on the chart: their
    // drawings, when the key changed.
    void loadDrawingsOfShownBars();
    // Reads the drawings of the shown key again when they could not be read;
    // lines drawn meanwhile are added to them and saved. False while the
    // file still cannot be read.
    bool readUnreadDrawings();
    // Puts the stored drawings on the chart; those it cannot show (not an
    // object, a kind it does not know) are kept aside and saved with the rest.
    void showStoredDrawings(const QJsonArray &stored);
    QJsonArray drawingsToSave() const;

    // Bar intake (chartview_intake.cpp).
    void rebuildTradeMarkers();
    // panesToo: the panes get the counts at once (not when an intake hands
    // them bars and counts together right after).
    void rebuildShareCounts(bool panesToo = true);
    // rawBars adjusted for code: events, share counts and the two copies.
    void applyAdjustment(const QString &code, int periodId);
    // forwardBars and backwardBars from rawBars and the events held; week to
    // year bars as the folds of their adjusted days.
    void adjustShownBars(int periodId);
    // The day bars the week to year bars shown are folded from, as far as
    // the view has them.
    KLineList daysOfShownFolds() const;
    // The adjusted week to year bars again, now that their days came, handed
    // to the chart and the panes when they changed.
    void refreshAdjustedFolds();
    // Shows a merged vector of a page push as the live bars; ends the wait.
    void showMergedBars(const KLineList &bars);
    void feedPanes();
    // The chart shows other prices (the adjustment changed): the marks, the
    // main indicators, the panes and the latest daily values follow them.
    void rederiveFromShownBars();
    // Minute bars in the view's period (day bars for day and longer).
    KLineList minutesInPeriod(const KLineList &minutes) const;

    // Loading and the realtime wait (chartview_loading.cpp).
    void connectMarketData();
    void onBarsReady(const QString &consumer, qulonglong token, const QString &symbol, int requestNum,
                     int count, const KLineList &bars);
    void onMarketBarsFailed(const QString &consumer, qulonglong token, const QString &message);
    void checkLoadMore(int start, int count);
    // The wait is on and holds broker answers and page pushes back.
    bool realtimeWaitActive() const;
    // A broker answer during the wait: held, merged or shown (true), or not
    // waited for (false).
    bool holdForRealtime(const KLineList &bars);
    // The held broker history alone, as the settle time-out shows it.
    void showBufferedHistory();
    // Ends the wait when the live mode goes off (setRealtimeRequestMode).
    void endRealtimeWait();
    void finishProvisionalBars();
    void onWaitTimeout();
    void onSettleTimeout();
    void cancelProvisionalWait();

    // History navigation and trade records (chartview_navigation.cpp).
    void resetLatestDaily();
    // The moment the shown bars are complete at (the cursor bar's, partial
    // folds by their last minute); invalid without shown bars.
    ReplayMoment shownMoment() const;
    // A new load (another stock, period or date, or the latest bars) makes
    // the minutes asked after the history end, older bars for the left
    // edge and the provisional minutes moot: each goes whole, its token,
    // its flag and its wait.
    void dropMootRequests();
    // The minutes asked after the history end go, their token and flag.
    void dropFutureRequest();
    // The bars of minutes the view folds in: which of them hold only the
    // start of their time (partialBars).
    void notePartialFolds(const KLineList &minutes, const KLineList &folded);
    // The user stepped this live view back: the page's bars only grow past
    // its cursor, which stays.
    bool keepsStepBack() const;
    // The cut: how many loaded bars the cursor shows, and its bar's time key
    // (0 without bars).
    int cutSize() const;
    qint64 cursorKey() const;
    // The ex-rights events the cut has reached: none after the cursor's day.
    QVector<XdxrEvent> eventsInForce() const;
    // The cursor's day as yyyymmdd; 0 when it has none.
    int cursorDayKey() const;
    // Makes what the view derives from its bars again when the cut moved
    // since it was last made (or the events it reaches changed).
    void followCursor();
    // A failed main request of the current period: date messages and fallback.
    void onBarsFailed(const QString &consumer, quint64 token, const QString &message);
    // A forward step of n bars, with hidden loaded bars beyond the cursor
    // before it, runs past the loaded history and has to ask for the
    // minutes after it. Needs the chart.
    bool futureStepWanted(int n, int hidden) const;
    void clearTradeClipboard();

    // The menu of a template button (chartview_templatebar.cpp).
    void showTemplateMenu(const QString &templateId, const QString &name);
    // The current template is being deleted: what the view shows goes to its
    // own records, which the next start reads, and later saves follow it
    // there (chartview_templates.cpp). False, with the reason in *error, when
    // the store refused it; the view then stays on the template's records.
    bool keepIndicatorsOfDeletedTemplate(const QString &templateId, QString *error);
    // Indicator dialogs (chartview_templates.cpp).
    void openMainIndicatorDialog();
    void openSubIndicatorDialog(int paneIndex);

    // Chan analysis (chartview_chan.cpp).
    // What a request was sent for, handed to its reply.
    struct ChanRequestState
    {
        QString code;
        int periodId = 0;
        int adjustType = 0;
        QString windowHash;
        QJsonObject meta;
        qint64 dataVersion = 0;
    };
    // The chart's adjust type as the analysis keys it: 1 forward, 2
    // backward, 0 anything else.
    int chanAdjustType() const;
    // The ex-rights events on or before day (every one for day 0) as one
    // text: what adjusted prices up to that day stand on.
    QString rightsText(int day) const;
    // Whether an analysis asked with meta was priced on the adjusted prices
    // the chart shows now; one stored without the events it stood on is
    // taken as it is.
    bool chanAnswerFitsPrices(const QJsonObject &meta) const;
    void showChanMessage(const QString &text);
    void onChanAnalysisReply(QNetworkReply *reply, QNetworkAccessManager *manager, QTimer *timer,
                             const ChanRequestState &state);

    // Look and small actions (chartview_look.cpp).
    void applySplitterStyle();
    void applyTemplateBarTheme();
    KLineColorScheme activeColorScheme() const;
    StockWatermarkStyle watermarkStyle() const;
    void updateInfoBarExtra(int barIndex);
    // The concept's colour on the information bar: the skin's accent.
    static QColor conceptInk();
    void setCrosshairShareIndex(int barIndex);
    void hideCrosshairIfOutside();
    void saveLastDrawStyle(const QColor &color, int lineWidth, int penStyle);
    void saveCrosshairDockOffset(const QPoint &offset);
    void addCurrentToBackupPool();

    // Identity and stock.
    QString m_viewId;
    QString m_code;
    QString m_name;
    bool isIndex = false;
    bool panesHoldLabels = false;
    int m_periodId = PeriodDay;

    // Bar broker (guarded: tests start it afresh).
    bool marketDataConnected = false;
    QPointer<MarketDataCenter> marketData;
    QString consumerId;
    quint64 lastToken = 0;
    QHash<int, quint64> pendingTokens;
    QHash<int, int> requestedAnchors;

    // Navigation.
    int historyAnchor = 0;
    QString targetDate;
    int targetMinute = -1; // of targetDate; -1 the whole day
    bool targetAsLimit = false;
    bool showLatestOnApply = false;
    QString replayAnchorDate;
    bool replayAnchorActive = false;
    bool dateMessagePending = false;
    QString dateMessageDate;
    QString dateMessageSymbol;
    int subCrosshairY = -1;
    bool futureRequestPending = false;
    bool appendingRealtime = false;
    // Bars folded from the first minutes of their time, with the last minute
    // they hold (historydates.h); kept while the bars are, cleared by every
    // load that replaces them.
    PartialBars partialBars;
    bool foldingMinutes = false;

    // Modes.
    bool realtimeRequestMode = false;
    bool realtimeFollow = false;
    bool useWjfRealtime = false;

    // Window and load-more.
    int lastViewStart = -1;
    int lastViewCount = -1;
    bool loadMorePending = false;
    int loadMoreExtra = 0;
    quint64 loadMoreToken = 0;
    int loadMoreVisibleCount = 0;
    int lastLoadMoreKey = 0;
    bool historyExhausted = false;
    bool wheelActive = false;
    bool wheelZoomOut = false;
    int wheelGeneration = 0;
    bool skipNextViewChange = true;
    bool applyingBars = false;
    // The pages set 80 right after creation; the same here, since setSymbol
    // reads it before any page may have.
    int minVisibleCount = 80;

    // Look.
    QColor backgroundColor;
    int themeMode = 0;
    QColor upColor = Qt::red;
    QColor downColor = QColor(0, 255, 255);
    int upFill = 0;
    QColor upFillColor = Qt::red;

    // Widgets (children of the view; cleared when the chart goes).
    KChartWidget *chart = nullptr;
    QSplitter *mainSplitter = nullptr;
    QSplitter *subSplitter = nullptr;
    QVector<SubChartWidget *> subCharts;
    TimeAxisWidget *timeAxis = nullptr;
    InfoBarWidget *infoBar = nullptr;
    CrosshairInfoWidget *crosshairBox = nullptr;
    QFrame *topLine = nullptr;
    QFrame *bottomLine = nullptr;
    QWidget *templateBar = nullptr;
    QWidget *templateButtonHost = nullptr;
    QButtonGroup *templateButtonGroup = nullptr;
    QToolButton *newTemplateButton = nullptr;
    QToolButton *mainIndicatorButton = nullptr;

    // Per-view services.
    DrawingStore *drawingStore = nullptr; // owned
    GraphicCache *graphicCache = nullptr; // owned
    ChartIndicatorController *indicatorController = nullptr;
    QTimer *splitterSaveTimer = nullptr;
    ChanTheoryFlags chanFlags;
    ChanTheoryStyle chanStyle;
    int chanTimeoutMs = 15000;
    int rememberedVisibleCount = -1;
    QString currentTemplate;
    // The default template the start could not apply (its record could not
    // be read, say); applied before the next change of the indicators.
    QString defaultNotApplied;
    QString pendingTemplateId;
    QJsonObject pendingTemplateSplitters;

    // Loaded bars.
    KLineList rawBars;
    KLineList dailyBars;
    // The days a page's week to year bars are folded from (setPushedDayBars).
    KLineList pushedDays;
    KLineList forwardBars;
    KLineList backwardBars;
    QVector<XdxrEvent> exRightsEvents;
    // Whose events exRightsEvents holds, and from which state of the stored
    // data: read once per stock, not on every bar.
    QString exRightsCode;
    int exRightsGeneration = -1;
    QVector<double> shareCounts;
    QVector<TradeMark> tradeMarks;

    // Provisional bars.
    KLineList futureMinutes;
    bool skipNextMinuteBatch = false;
    bool awaitingProvisional = false;
    KLineList provisionalBase;
    KLineList provisionalMinutes;
    QTimer *waitTimer = nullptr;

    // Realtime wait.
    bool waitingForRealtime = false;
    bool applyingBuffered = false;
    bool realtimeApplied = false;
    bool bufferedRealtimeIsHistory = false;
    bool keepViewOnApply = false;
    KLineList bufferedHistory;
    KLineList bufferedRealtime;
    QTimer *settleTimer = nullptr;
    // The settle time ran out before the broker answered: its answer is
    // shown as soon as it comes.
    bool settleElapsed = false;

    bool dailyBandsOnNextApply = false;
    bool intradayBandOnNextApply = false;
    bool periodJustChanged = false;

    // Crosshair.
    int crosshairBarIndex = -1;
    double crosshairPrice = 0;
    bool crosshairValid = false;

    // The cut the panes, overlays and analysis were last made of, and how
    // many events the adjusted copies hold.
    qint64 derivedCutKey = -1;
    int derivedCutCount = -1;
    int adjustedEventCount = -1;
    bool followingCursor = false;

    bool suppressTradeMarkRebuild = false;
    int indicatorBarCount = -1;
    int tradeMarkBarCount = -1;
    int shareIndex = -1;
    double shownShares = 0;
    // The stock and period of the drawings the chart shows: they are saved
    // and cleared under this key only, since a new code or period is set at
    // once while the old bars and drawings stay until the new bars come.
    QString loadedDrawingsKey;
    QString loadedDrawingsCode;
    int loadedDrawingsPeriodId = -1;
    // The stored drawings of that key could not be read: nothing is saved
    // over them until they are (told once per key).
    QJsonArray unshownDrawings;
    bool drawingsUnread = false;
    bool drawingsUnreadTold = false;
    QElapsedTimer drawingsReadClock;
    QElapsedTimer indicatorSetupReadClock;
    static constexpr qint64 UnreadDrawingsRetryMs = 10000;

    // Latest-daily summary last emitted.
    QString latestDailyDate;
    double latestDailyClose = std::numeric_limits<double>::quiet_NaN();
    double latestDailyChg = std::numeric_limits<double>::quiet_NaN();
    double latestDailyPct = std::numeric_limits<double>::quiet_NaN();
    double latestDailyTraded = std::numeric_limits<double>::quiet_NaN();
    bool symbolChangePending = false;
};

// Every live chart view of the program, in construction order, whichever
// page owns it; a view removes itself (and every dead entry) when destroyed.
// Passes over it skip entries whose view is gone. GUI thread only.
extern QVector<QPointer<ChartView>> chartViewRegistry;

// A template's indicator record the indicator store refused.
inline const QString TemplateRecordFailedText = QStringLiteral("无法保存模板的指标配置");
// A template's indicator record the indicator store could not be asked for.
inline const QString TemplateRecordUnreadText = QStringLiteral("无法读取模板的指标配置");
