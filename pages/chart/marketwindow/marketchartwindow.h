#pragma once

// The four-chart market window ("多周期"): one stock in up to four chart
// views, "market_main", "market_2", "market_3" and "market_4", each in a
// period of its own, in a one-, two- or four-view layout, in a frameless
// window of its own with the program's title strip (pin, minimise,
// maximise, close), the chart-page tool bar and a one-line stock header.
//
// The market page opens it: it passes its top-level window as parent, sets
// delete-on-close, connects addToFavoritePoolRequested and destroyed, and
// hands it a stock with setStock. The window feeds its views from the K-line
// gateway (its own client) or from the 网际风 channel, by wjfRealtimeEnabled;
// applyRealtimeSource switches when that changes. Typing a code while the
// window is active opens its key wizard.
//
// Settings (config_chart.ini, under "chat/"): market_layout_mode (1, 2 or
// 4), the splitter ratios and states market_split_h2, _h4, _v4_left,
// _v4_right (each with "_state"), market_main_code and market_main_name,
// <viewId>_periodId, <viewId>_visibleCount and market_common_draw_tools.
// Written on layout, period and stock changes, splitter drags, close and
// program quit.
//
// GUI thread only; the 网际风 answers and quotes arrive queued from its
// worker thread.

#include "chartpagestate.h"
#include "chartstockheader.h"
#include "daybucketbars.h"
#include "gatewayviews.h"
#include "klinedata.h"
#include "klinegatewayclient.h"
#include "period.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>

class ChartPageToolBar;
class ChartService;
class ChartView;
class ChartWjfRealtimeClient;
class FloatingToolBar;
class KeyWizard;
class QAction;
class QActionGroup;
class QLabel;
class QPushButton;
class QSizeGrip;
class QSplitter;
class QToolBar;
class QVBoxLayout;
class TopBar;

// A splitter's sizes as shares of their sum with four decimals, joined by
// ","; empty when fewer than count sizes, count <= 0 or a sum of 0 (sizes
// below 1 count as 0).
QString formatSplitterRatios(const QList<int> &sizes, int count);
// Sizes of total from such a text: each max(1, trunc(total × share)), the
// last one taking what is left; fallback when the text does not hold count
// numbers or total <= 0. Shares are not range-checked.
QList<int> parseSplitterRatios(const QString &text, int total, int count, const QList<int> &fallback);
// The sizes of a two-part splitter length long from its saved ratio text:
// the total is max(minimum, length); a text that does not hold two numbers
// gives trunc(total × firstShare) and trunc(total × (1 − firstShare)).
QList<int> restoredSplitterSizes(const QString &ratioText, int length, int minimum, double firstShare);
// "chat/<viewId>_<item>".
QString viewSettingsKey(const QString &viewId, const QString &item);

class MarketChartWindow : public QMainWindow
{
    Q_OBJECT
public:
    static const QString mainViewId; // "market_main"
    // The four view ids in host order: main, 2, 3, 4.
    static const QStringList viewIds;

    explicit MarketChartWindow(QWidget *parent = nullptr);
    ~MarketChartWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- Stock, periods and codes ---------------------------------------------------
    // Shows code in every view (each keeps its period), stores it and shows
    // the window. A code that is not six digits after an optional SH/SZ is
    // ignored; market containing "指数" reads the code as an index.
    void setStock(const QString &code, const QString &name, const QString &market);
    // The focused view's code and name, trimmed; empty without views.
    QString currentCode() const;
    QString currentName() const;
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market);
    // The focused view's period (0-9), its bars asked again, saved.
    void setFocusedPeriod(int periodId);
    ChartView *focusedView() const;
    // Whether the layout shows the view of viewId.
    bool isViewActive(const QString &viewId) const;

    // --- Feed -----------------------------------------------------------------------
    // Feeds the views of viewId (empty: all) from the source the switch
    // selects, asking their history again.
    void applyRealtimeSource(const QString &viewId = QString());

    // --- Frame ----------------------------------------------------------------------
    void applyTheme();
    void placeSizeGrip();
    void updatePinIcon();
    void toggleMaximized();
    void setPinnedOnTop(bool checked);

    // --- Layout ---------------------------------------------------------------------
    void applyLayoutMode(int mode, bool persist);
    void restoreSplitterSizes(int mode);
    void saveSplitterSizes();
    void saveWindowState();

    // --- Tool bar ---------------------------------------------------------------------
    void syncChanAction();
    void showPeriodBarMenu(const QPoint &pos);
    void onChanSwitchToggled(int index, bool checked);
    void onTarrowLineToggled(bool on);
    void openKeyWizard(const QString &text);
    void onDrawActionToggled(bool on);
    void onDrawToolSelected(int toolId);
    void onFloatingToolBarClosed();
    void loadCommonDrawTools();
    void saveCommonDrawTools();
    void rebuildCommonToolActions();

    // --- Header -------------------------------------------------------------------------
    void applyStockHeaderStyle();
    void refreshStockHeader();

    // --- Reading back (the market page and tests) -------------------------------------
    int layoutModeValue() const { return layoutMode; }
    QString focusedId() const { return focusedViewId; }
    ChartView *viewOf(const QString &viewId) const;
    // The live views, main, 2, 3, 4.
    QList<ChartView *> allViews() const { return liveViews(); }
    ChartService *service() const { return chartService; }
    KlineGatewayClient *gatewayClient() const { return gateway; }
    TopBar *titleBar() const { return topBar; }
    QPushButton *pin() const { return pinButton; }
    QSizeGrip *grip() const { return sizeGrip; }
    KeyWizard *wizard() const { return keyWizard; }
    QWidget *content() const { return contentWidget; }
    QWidget *viewHost(int index) const { return index >= 0 && index < 4 ? viewHosts[index] : nullptr; }
    QSplitter *outer() const { return outerSplitter; }
    QSplitter *leftColumn() const { return leftSplitter; }
    QSplitter *rightColumn() const { return rightSplitter; }
    ChartPageToolBar *periodToolBar() const { return toolBarRow; }
    QToolBar *periodBarWidget() const { return periodBar; }
    const QList<QAction *> &periodActionList() const { return periodActions; }
    QAction *intraday() const { return intradayAction; }
    QAction *singleLayout() const { return singleLayoutAction; }
    QAction *dualLayout() const { return dualLayoutAction; }
    QAction *quadLayout() const { return quadLayoutAction; }
    QAction *draw() const { return drawAction; }
    QAction *chan() const { return chanAction; }
    QAction *tarrowLine() const { return tarrowLineAction; }
    QAction *roadLine() const { return roadLineAction; }
    QAction *commonToolsEndAction() const { return commonToolsEnd; }
    FloatingToolBar *drawingPalette() const;
    QWidget *stockHeaderWidget() const { return stockHeader; }
    ChartStockHeader *stockHeaderStrip() const { return stockHeader; }
    const QHash<QString, ViewQuote> &quotes() const { return viewQuotes; }
    QColor background() const { return backgroundColor; }
    bool isDragging() const { return dragging; }
    bool isFirstLoadPending() const { return pendingFirstLoad; }
    // Feed bookkeeping.
    const GatewayViews::Table &gatewayKeys() const { return gatewaySubscriptions.table(); }
    const QHash<QString, QVector<QPointer<ChartView>>> &wjfKeys() const { return wjfWaiters; }
    const QHash<QString, QString> &wjfKeyOfViews() const { return wjfKeyOfView; }
    const QHash<QString, ChartPageState> &states() const { return historyStates; }

signals:
    void addToFavoritePoolRequested(QString code, QString name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Construction (marketchartwindow.cpp, _views.cpp, _toolbar.cpp).
    void buildFrame();
    void buildUi();
    void buildToolBar(QVBoxLayout *layout);
    void buildStockHeader(QVBoxLayout *layout);
    void buildChartArea(QVBoxLayout *layout);
    void createViews();
    void connectSignals();
    void connectFeed();
    bool titleStripHit(const QMouseEvent *event) const;
    int pinIconSide() const;
    void applyToolBarTheme();

    // Views (marketchartwindow_views.cpp).
    void onViewFocused(const QString &viewId, bool in);
    void onLatestDailyChanged(const QString &viewId, const QString &symbol, const QString &name, double close,
                              double chg, double pct);
    void onLayoutActionTriggered(QAction *action);
    void onPeriodActionTriggered(QAction *action);
    void onViewPeriodChanged(const QString &viewId, Period period);
    void syncPeriodActions();
    QList<ChartView *> liveViews() const;
    QList<ChartView *> activeViews() const;

    // Feed (marketchartwindow_feed.cpp).
    void requestGatewayHistory(const QString &viewId);
    void requestWjfHistory(const QString &viewId);
    void unsubscribeGateway(const QString &viewId);
    void dropWjfBinding(const QString &viewId);
    void onGatewayHistoryReady(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars);
    void onGatewayKlineDelta(const QString &key, const KlineGatewayClient::WsBar &bar);
    void onGatewayConnectionChanged(bool connected);
    void onGatewayError(const QString &message);
    void onWjfHistoryReady(const QString &codeWithMarket, const QString &sourcePeriod, bool isIndex,
                           const KLineList &bars);
    void onWjfLoadMore(const QString &viewId);
    void onWjfQuoteUpdated(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                           double high, double low, double close, double cumulativeVolume,
                           double cumulativeAmount);

    TopBar *topBar = nullptr;
    QPushButton *pinButton = nullptr;
    QSizeGrip *sizeGrip = nullptr;
    KeyWizard *keyWizard = nullptr;
    QWidget *contentWidget = nullptr;
    QWidget *viewHosts[4] = {};
    QWidget *spareHolder = nullptr; // hidden parent of what a layout does not show
    QSplitter *outerSplitter = nullptr;
    QSplitter *leftSplitter = nullptr;
    QSplitter *rightSplitter = nullptr;
    ChartPageToolBar *toolBarRow = nullptr;
    QToolBar *periodBar = nullptr;
    QActionGroup *periodGroup = nullptr;
    QList<QAction *> periodActions;
    QAction *intradayAction = nullptr;
    QAction *singleLayoutAction = nullptr;
    QAction *dualLayoutAction = nullptr;
    QAction *quadLayoutAction = nullptr;
    QAction *drawAction = nullptr;
    QAction *chanAction = nullptr;
    QAction *tarrowLineAction = nullptr;
    QAction *roadLineAction = nullptr;
    QAction *commonToolsEnd = nullptr;
    QActionGroup *layoutGroup = nullptr;
    ChartStockHeader *stockHeader = nullptr;
    QLabel *codeLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *priceLabel = nullptr;
    QLabel *changeLabel = nullptr;
    QLabel *percentLabel = nullptr;
    ChartService *chartService = nullptr;
    QPointer<ChartView> mainView;
    QPointer<ChartView> view2;
    QPointer<ChartView> view3;
    QPointer<ChartView> view4;
    QHash<QString, QPointer<ChartView>> views;
    // Views by gateway key; views waiting for each 网际风 key; each view's
    // 网际风 key; each 网际风-fed view's bars and totals.
    GatewayViews gatewaySubscriptions{nullptr};
    QHash<QString, QVector<QPointer<ChartView>>> wjfWaiters;
    QHash<QString, QString> wjfKeyOfView;
    QHash<QString, ChartPageState> historyStates;
    ShownBucketKeys wjfShownKeys;
    QString focusedViewId;
    KlineGatewayClient *gateway = nullptr;
    ChartWjfRealtimeClient *wjfClient = nullptr;
    int layoutMode = 1;
    bool applyingLayout = false;
    QHash<QString, ViewQuote> viewQuotes;
    QColor backgroundColor;
    bool applyingTheme = false;
    bool pressPending = false;
    bool dragging = false;
    QPoint dragOffset;
    QPoint pressPos;
    QPoint pressGlobalPos;
    double pressXRatio = 0.5;
    int pressY = 0;
    bool wasMaximizedAtPress = false;
    bool suppressRealtimeApply = false;
    bool pendingFirstLoad = false;
};
