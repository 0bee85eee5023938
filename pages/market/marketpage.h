#pragma once

// The 市场 tab. Upper area: a splitter ("marketMainSplitter") with, on the
// left, a strip whose vertical tab bar ("marketLeftTabBar") switches between
// the embedded chart panel ("marketLeftEmbeddedChartPage", page 0) and the
// concept page ("marketLeftConceptPage", page 1: the stocks sharing the
// chosen stock's concept, "marketReasonListView", and its industry,
// "marketIndustryListView"); on the right the buy-point monitor, the
// limit-up page and the ladder tab. Below: the "热点" frame (description,
// five hot-industry buttons over the breadth line, seven hot-concept buttons,
// the custom hot concepts) and the bottom bar.
//
// The page holds no market data: it shows copies of conceptStockList and
// industryStockList, which the main window fills when the page asks
// (getconceptlinks, getindustrylinks, hotconceptlinks, hotindustrylinks).
// Choosing a row in one table asks for the other table's list, then sends
// the code over the local link (telltdx). A periodic refreshLists makes the
// same stocks current again silently, wherever their rows went.
//
// GUI thread only.

#include "fightpage.h"
#include "limituppage.h"
#include "modelviewmodel.h"
#include "topstatepage.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class ChartView;
class ConInduModel;
class EmbeddedNavChartPanel;
class MarketChartWindow;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QModelIndex;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class SmoothRadioButton;

class MarketPage : public QWidget
{
    Q_OBJECT
    friend class MarketHostingTest;
    friend class MarketSplitterTest;
    friend class TextFitTest;
public:
    // The right tabs' titles, in tab order; currentRightTabText returns one
    // of them.
    static const QString fightTabText;   // "Kelvane", the buy-point monitor
    static const QString limitUpTabText; // "涨停"
    static const QString ladderTabText;  // "梯队"

    explicit MarketPage(QWidget *parent = nullptr);
    ~MarketPage() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Radios, the state, notice and breadth labels and the two hot titles
    // for the skin; the market clock calls it after each change of the
    // state label.
    void applyTheme();
    // The page's full restyle after a skin switch: hot buttons, tab bars,
    // splitter, then the right-tab pages and the chart panel.
    void applyLabelStyles();
    // The custom hot concepts ("widget_hots") from Custom/hots again, in
    // the skin's colours; an empty list leaves the buttons as they are.
    void reloadCustomHots();
    // 自定义概念: the editor of the custom hot concepts (Custom/hots_all
    // and Custom/hots of tradeSettings).
    void editCustomHots();

    // The tables get fresh copies of their lists and their current rows
    // back, without a signal.
    void refreshLists();
    // One table gets a fresh copy of its list (the current row is lost).
    void refreshConceptLinks();
    void refreshIndustryLinks();
    // Empties both link lists and the strength list, and shows the right
    // tabs' lists empty.
    void clearMarketLists();
    // Replaces the buttons of *host by one per "+"-separated part of items
    // (empty parts kept), seven to a row; a click shows the concept page and
    // sends hotconceptlinks with the part. Empty items leave the host
    // without layout and buttons. Old buttons are deleted later, so a
    // button's own click may rebuild its host.
    void rebuildLinkButtons(const QString &items, QWidget **host);
    // After a data update: the update button reads "更新模型" in the skin's
    // accent (markUpdateButton with no colour).
    void showDataUpdated();
    // Marks the update button's text with a colour (empty: the skin's
    // accent) in a shade that reads in the skin, kept through each skin
    // switch until the button's style is set otherwise.
    void markUpdateButton(const QString &color);

    // Page 1 shows the concept page, any other the chart panel (activated,
    // showing the pending code).
    void showLeftPage(int index);
    int currentLeftPage() const;
    void toggleEmbeddedChart();

    // The title of the right tab shown (one of the constants above), and
    // the tab itself.
    QString currentRightTabText() const;
    QWidget *currentRightTab() const;
    // The stock of the chart the user types over (Insert): the 多周期
    // window's while it is the active window, or while it shows and the
    // panel does not; else the embedded chart's while it shows; empty over
    // the concept page.
    QString currentCode() const;
    QString currentName() const;
    // Re-applies the realtime source to the embedded chart while it shows
    // and to the 多周期 window.
    void applyRealtimeSource();
    // The code goes to the chart panel (loaded in the background while the
    // concept page shows) and, while 多周期 is ticked, to the window.
    void showStock(const QString &code, const QString &name, const QString &market);
    // A code from outside: to the 多周期 window while it is ticked, else
    // to the chart panel only while it shows.
    void showStockInChart(const QString &code, const QString &name, const QString &market);
    void setFavoritePanelChecked(bool checked);
    QWidget *leftTabStrip() const { return leftStrip; }
    EmbeddedNavChartPanel *embeddedChartPanel() const { return embeddedPanel; }

    // "添加到自选" of a table's context menu for one row: column 1's tool
    // tip is the code, its text the name without the board count a limit-up
    // stock carries ("浦发银行 3" → "浦发银行").
    void addRowToFavorites(QTableView *table, int row);
    // The name as it goes to a pool: trimmed, and a last blank-separated
    // part that is a whole number dropped.
    static QString nameWithoutBoardCount(const QString &text);

    // The 多周期 window; null while none is open.
    MarketChartWindow *chartWindow() const { return marketChartWindow; }

    // Members the main window reaches.
    FightPage *fightPage = nullptr;
    LimitUpPage *limitUpPage = nullptr;
    ModelViewModel *modelTab = nullptr;
    QCheckBox *wjfToggle = nullptr;          // "连接行情"
    QCheckBox *lanLinkBox = nullptr;         // "联动"
    QCheckBox *marketBox = nullptr;          // "市场": the sentiment window
    QCheckBox *multiPeriodBox = nullptr;     // "多周期"
    QPushButton *updateButton = nullptr;     // "更新数据"
    QPushButton *modelUpdateButton = nullptr; // "更新模型"
    QPushButton *customConceptButton = nullptr; // "自定义概念"
    QLabel *clockLabel = nullptr;            // "市场状态": the market state
    QLabel *newsLabel = nullptr;             // "公告栏": rich text, links open outside
    QLabel *breadthLabel = nullptr;
    QLabel *conceptLabel = nullptr;          // the listed concept
    QLabel *industryLabel = nullptr;         // the listed industry
    QTextEdit *descriptionBox = nullptr;     // "textEdit_hottext"
    QWidget *conceptLinkHost = nullptr;      // the listed stock's other concepts
    QWidget *hotIndustryHost = nullptr;
    QWidget *customHotsHost = nullptr;       // "widget_hots"
    QWidget *hotConceptHost = nullptr;       // "widget_reasonHots"
    QDateEdit *dateEdit = nullptr;           // the data date (not shown)
    QTabWidget *rightTabWidget = nullptr;
    QPointer<TopStatePage> sentimentDialog;  // one at a time, made on demand
    QList<QAbstractButton *> hotIndustryButtons;
    QList<QAbstractButton *> hotConceptButtons;
    QTableView *conceptTable = nullptr;      // "marketReasonListView"
    QTableView *industryTable = nullptr;     // "marketIndustryListView"

signals:
    void getindustrylinks(const QString &code);
    void getconceptlinks(const QString &code);
    void hotindustrylinks(const QString &text);
    void hotconceptlinks(const QString &text);
    void telltdx(const QString &code);
    void popwincreate();
    void embeddedChartKeyInput(const QString &text);
    void requestFavoritePanel(bool visible);
    void addToFavoritePoolRequested(const QString &code, const QString &name);

public slots:
    // The scanner counted the market: breadth line, hot buttons and, the
    // first time, the strength list.
    void updatemarket();
    // The sentiment window was closed by its own button: 市场 unticked
    // without a new toggle.
    void unchecked();
    void onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                        const QString &market);

private:
    struct LeftTabColors
    {
        QString checkedBackground, plainBackground, checkedText, plainText, hover;
    };

    void buildTables();
    QWidget *buildRelationGroup(bool concept);
    QWidget *buildHotFrame();
    QWidget *buildBottomBar();
    QWidget *buildLeftStrip();
    void connectParts();
    void buildHotIndustryButtons(QWidget *host);
    void buildHotConceptButtons(QWidget *host);
    void onConceptLinkRowChanged(const QModelIndex &current);
    void onIndustryLinkRowChanged(const QModelIndex &current);
    void chooseStock(Stock *stock, bool fromConceptTable);
    void showListContextMenu(QTableView *table, const QPoint &pos);
    // Code and name of a row as addRowToFavorites takes them; false when
    // the row names no stock.
    static bool favoriteOfRow(const QTableView *table, int row, QString &code, QString &name);
    void setRowSignalsConnected(bool connected);
    void onRightTabChanged(int index) { rightTabIndex = index; }

    // Hosting the charts (marketpage_hosting.cpp).
    void setBoardFilter(int filter);
    void updateHotConceptButtons(const QStringList &names);
    void showStockInPanel(const QString &code, const QString &name, const QString &market);
    void showStockInChartWindow(const QString &code, const QString &name, const QString &market);
    void setPending(const QString &code, const QString &name, const QString &market);
    void createChartWindow();
    void setChartWindowOpen(bool open);
    void toggleSentimentPopup(int state);
    bool panelShown() const;
    ChartView *chartUnderKeys() const;
    void restoreSplitterState();
    void saveSplitterState();
    void onRightPanelCollapsedChanged(bool collapsed);
    // The custom hot concepts' buttons from the names text ("+"-separated);
    // empty hides their row.
    void showCustomHots(const QString &names);

    // The hot titles' and hot-concept buttons' colour: the concept colour
    // lighter on the dark skins, darker on the light one.
    static QColor hotTitleColor();
    // The style sheet of a link button in the skin now in use.
    static QString linkButtonStyle();
    void applyLeftTabStyle();
    static void styleLeftTabButton(const LeftTabColors &colors, QToolButton *button, bool checked);
    void applyRightTabStyle();
    void applySplitterStyle();

    QButtonGroup *boardGroup = nullptr;
    SmoothRadioButton *mainBoardRadio = nullptr;
    SmoothRadioButton *chiNextRadio = nullptr;
    SmoothRadioButton *allBoardsRadio = nullptr;
    QLabel *industryTitle = nullptr; // "行\n业"
    QLabel *conceptTitle = nullptr;  // "概\n念"
    int rightTabIndex = 0;
    QVBoxLayout *pageLayout = nullptr;
    QWidget *leftStrip = nullptr;
    QWidget *leftTabBar = nullptr;
    QStackedWidget *leftStack = nullptr;
    EmbeddedNavChartPanel *embeddedPanel = nullptr;
    QSplitter *mainSplitter = nullptr;
    QWidget *conceptPage = nullptr;
    QToolButton *chartTabButton = nullptr;
    QToolButton *conceptTabButton = nullptr;
    ConInduModel *conceptModel = nullptr;
    ConInduModel *industryModel = nullptr;
    int conceptStripWidth = 0;
    // The stock last given to a chart host, as it was given: showLeftPage
    // hands it to the panel when the panel shows another instrument.
    QString pendingCode;
    QString pendingName;
    QString pendingMarket;
    QList<int> lastSplitSizes;
    bool firstUpdate = false;
    MarketChartWindow *marketChartWindow = nullptr;
    QMetaObject::Connection conceptRowConnection;
    QMetaObject::Connection industryRowConnection;
};
