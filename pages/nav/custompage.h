#pragma once

// The navigation page ("导航"): up to three plug-in windows side by side in
// splitters, each an embedded web view showing a web address or a local
// HTML file from the settings (Custom/customweb1..3). While Custom/web2chart
// is on, window 2 is the page's own candlestick chart, the view "nav_main"
// under the chart tool bar and stock header. Custom/plugstyle picks the
// layout (1: windows 1 and 2 stacked beside 3; 2: windows 1 and 2; 3: all
// three in a row); the splitter ratios the user drags are saved 300 ms after
// the last drag.
//
// The page makes no plug-in window when built: the main window calls
// rebuildPlugins the first time the page is shown and reloadPlugins later.
// Codes found in the pages become the chart's stock (chart on) and go to
// 通达信 (telltdx); keys typed in the pages go to the key wizard.
//
// GUI thread only.

#include "webview2wrapper.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <limits>

class ChartPageFeed;
class ChartPageToolBar;
class ChartService;
class ChartStockHeader;
#include "chartview.h"
class QAction;
class QActionGroup;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;

// Registers the page's own icons (the detach icon, which the training room's
// tool bar shows too). Safe to call any number of times.
void initNavIcons();

class CustomPage : public QWidget
{
    Q_OBJECT
public:
    static const QString chartViewId;  // "nav_main"

    explicit CustomPage(QWidget *parent = nullptr);
    ~CustomPage() override;

    void rebuildPlugins();
    void reloadPlugins();
    void applyPluginLayout();
    void applySplitterRatios();
    void applyTheme();
    // The chart's data source again (the 网际风 switch flipped).
    void applyRealtimeSource();
    void setFavoritePanelChecked(bool checked);
    void setDetachActionVisible(bool visible);
    // The chart's stock; empty while the page shows no chart (图表 off).
    QString currentCode() const;
    QString currentName() const;

    // The chart's stock; an empty code takes the saved one (999999 上证指数
    // when none was saved).
    void setStock(const QString &code, const QString &name, const QString &market);
    void showStock(const QString &code, const QString &name, const QString &market);
    void selectPeriod(int periodId);
    void syncPeriodAction();
    void saveNavState();
    void refreshHeader();

    // Parts for the main window and tests.
    WebView2Wrapper *pluginWindow(int index) const;
    QSplitter *horizontalSplitter() const { return hSplitter; }
    QSplitter *verticalSplitter() const { return vSplitter; }
    QWidget *chartHostWidget() const { return chartHost; }
    ChartView *chartView() const { return view; }
    QToolBar *toolBar() const;
    ChartPageToolBar *chartToolBar() const { return toolRow; }
    ChartPageFeed *feed() const { return chartFeed; }
    QList<QLabel *> headerLabels() const;
    QAction *periodAction(int periodId) const;
    int layoutStyleInForce() const { return placedStyle; }

signals:
    // A code for 通达信. market is the exchange of the stock of the table
    // the user picked (the key wizard's choice of a stock); it is empty
    // for what names no stock the user picked: digits from a web page's
    // address or text. An index carries its own market.
    void telltdx(QString code, QString market);
    void navKeyInput(QString text);
    void detachWindowRequested();
    void requestFavoritePanel(bool visible);
    void addToFavoritePoolRequested(QString code, QString name);

public slots:
    void onStockReceived(const QString &code, const QString &reason);
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market);
    void onPluginLinkClicked(ViewId id, const QString &url);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildUi();
    void buildToolBar();
    void buildHeader();
    WebView2Wrapper *makePluginWindow(ViewId id);
    void connectPageSignals();
    void connectWindow2(WebView2Wrapper *window);
    void readSources();
    // What each window may fetch and post to, from the three sources.
    void updateFetchSources();
    void updateFocusPolicies();
    void ensureChart();
    void setUpView();
    bool loadSource(WebView2Wrapper *window, const QString &source, bool silent);
    void onSplitterMoved(QSplitter *splitter);
    void onRatioSaveTimer();
    void onPageCode(const QString &code);
    // The view's cursor bar: its close, its change against the bar before,
    // its day and whether the view shows minutes.
    void onLatestDailyChanged(const QString &symbol, const QString &name, double close, double change = 0,
                              double percent = 0, const QString &date = QString(), bool minute = false);
    // Keeps the spacer and 独立窗口 at the end of the tool bar.
    void keepDetachLast();
    void setChartMode(bool chartOn);
    void runChartCommand(const QString &command);

    // Plug-in windows 1, 2 and 3 (ids 0, 1, 2); window 2 stays null while
    // the chart is on until it is first needed.
    QPointer<WebView2Wrapper> web1;
    QPointer<WebView2Wrapper> web2;
    QPointer<WebView2Wrapper> web3;
    ChartService *chartService = nullptr;
    QWidget *chartHost = nullptr;
    QWidget *chartArea = nullptr;
    QPointer<ChartView> view;
    // The page's gateway client and core feed state live in the feed.
    ChartPageFeed *chartFeed = nullptr;
    // The chart pages' tool bar row and stock header.
    ChartPageToolBar *toolRow = nullptr;
    ChartStockHeader *header = nullptr;
    QAction *spacerAction = nullptr;
    QAction *detachAction = nullptr;
    QTimer *ratioSaveTimer = nullptr;
    QString source1;
    QString source2;
    QString source3;
    QString ratioH2;
    QString ratioV2;
    QString ratioH3;
    QSplitter *hSplitter = nullptr;
    QSplitter *vSplitter = nullptr;
    QList<int> hSizes;
    QList<int> h3Sizes;
    QList<int> vSizes;
    int placedStyle = 3;
    bool placedChart = false;
    // The chart was switched off since the feed last asked for its bars: the
    // view still shows the stock, but nothing feeds it.
    bool feedStopped = false;
    QString pendingRatioValue;
    QString pendingRatioKey;
    bool pageSignalsConnected = false;
    bool viewSignalsConnected = false;
    struct LatestDaily
    {
        QString symbol;
        QString name;
        double close = 0;
        bool known = false;
        double change = 0;
        double percent = 0;
        QString date;
        bool minute = false;
        double tradedClose = std::numeric_limits<double>::quiet_NaN(); // NaN: close is one
    } latestDaily;
};
