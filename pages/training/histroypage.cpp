/*
 * Builds the training room page and wires it up: a banner on top, below it a row with the chart
 * area, the energy panel and the secrets panel. The constructor runs in a fixed order: setupUi
 * opens the tactic store and creates the widgets, the panel state is restored, the tool bar is
 * built, setupConnections joins the signals, the theme is applied, and last the live data sources
 * are connected. The build methods leave their widgets in page members, which setupConnections and
 * the later handlers use, so a widget has to be built before anything connects to it.
 */
#include "histroypage.h"

#include "chartpagefeed.h"
#include "chartpagestyle.h"
#include "chartservice.h"
#include "chartwjfrealtimeclient.h"
#include "coloredtableview.h"
#include "energylist.h"
#include "favorites.h"
#include "favstore.h"
#include "focusguard.h"
#include "followtreewidget.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "klinegatewayclient.h"
#include "pairview.h"
#include "realstockdata.h"
#include "roomhelpers.h"
#include "rowfit.h"
#include "scaledpx.h"
#include "smoothradiobutton.h"
#include "tablestyle.h"
#include "texteditwithim.h"
#include "userpick.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The room's recurring sizes at the current UI scale.
struct RoomSizes
{
    // A line of the program's font and the compact buttons' one-pixel
    // padding and border: 22 px suits only a small font.
    int buttonHeight = std::max(scaledPx(22), QFontMetrics(QApplication::font()).height() + 4);
    int buttonWidth = scaledPx(60);
    int headerHeight = scaledPx(30);
    int icon = scaledPx(16, 14);
    // The toggle is the icon plus 6 px, but not under 22: an icon of 14 gives 22, one of 20 gives
    // 26.
    int toggle = std::max(22, scaledPx(16, 14) + 6);
};

QFrame *divider(const QString &objectName)
{
    auto *line = new QFrame;
    line->setObjectName(objectName);
    line->setFixedHeight(1);
    return line;
}

QFrame *groupFrame()
{
    auto *frame = new QFrame;
    frame->setProperty("xGroupFrame", QStringLiteral("1"));
    return frame;
}

QLabel *groupTitle(const QString &text)
{
    auto *label = new QLabel(text);
    label->setProperty("class", QStringLiteral("groupTitle"));
    return label;
}

// In effect maximum caps only the width: setFixedHeight comes after it and replaces its height
// with the height argument. Text and limits are set before pushButtonHoldsText, which has to work
// from them.
QPushButton *button(const QString &text, const QString &objectName, const QSize &maximum, int height)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setMaximumSize(maximum);
    b->setFixedHeight(height);
    RowFit::pushButtonHoldsText(b);
    return b;
}

// The collapse toggle of a side panel; its icon colours follow the skin.
QToolButton *panelToggle(const QString &toolTip, const QColor &darkNormal)
{
    const RoomSizes sz;
    QColor normal = darkNormal;
    QColor active(QStringLiteral("#ffffff"));
    // darkNormal is kept only outside skins 0 and 2. Those two bring their own normal colour, and
    // skin 2 keeps the white active one. The skin is read once, as the toggle is made.
    if (skinIndex == 0) {
        normal = QColor(QStringLiteral("#404040"));
        active = QColor(QStringLiteral("#000000"));
    } else if (skinIndex == 2) {
        normal = QColor(QStringLiteral("#aaaaaa"));
    }
    auto *t = new QToolButton;
    t->setObjectName(QStringLiteral("stoneRoomPanelToggle"));
    t->setAutoRaise(true);
    t->setCursor(Qt::PointingHandCursor);
    t->setToolTip(toolTip);
    t->setCheckable(true);
    t->setChecked(false);
    t->setIconSize(QSize(sz.icon, sz.icon));
    t->setIcon(makePanelToggleIcon(QSize(sz.icon, sz.icon), normal, active));
    t->setFixedSize(sz.toggle, sz.toggle);
    return t;
}

// Keeps a panel's width cap from squeezing its rows: the panel is never
// narrower than its rows at their narrowest (wrapped), and its cap gives
// way to the width that holds each row on one line.
void followRowsPastCap(QWidget *panel, int cap)
{
    RowFit::refitOn(panel, [panel, cap] {
        // The frame's border lies outside the layout.
        const QMargins frame = panel->contentsMargins();
        const int edges = frame.left() + frame.right();
        // need is the narrowest the rows can get, whole the width they would like. With cap 640,
        // need 500 and whole 700 the panel may range from 500 to 700; with whole 600 the maximum
        // stays 640. A panel without a layout counts as 0 and keeps just the cap.
        const int need = panel->layout() ? panel->layout()->minimumSize().width() + edges : 0;
        const int whole = panel->layout() ? panel->layout()->sizeHint().width() + edges : 0;
        // Below what the rows need the panel would squeeze their texts; the
        // chart area gives way instead.
        if (panel->minimumWidth() != need)
            panel->setMinimumWidth(need);
        // A cap below the minimum would let the row lay the panel over its
        // neighbour.
        const int maximum = std::max({cap, need, whole});
        // Written only on a real change, since a new limit makes Qt lay out the parent again and
        // could bring this calculation back without end.
        if (panel->maximumWidth() != maximum)
            panel->setMaximumWidth(maximum);
    });
}

} // namespace

HistroyPage::HistroyPage(QWidget *parent, Seams pageSeams)
    : QWidget(parent)
    , seams(std::move(pageSeams))
{
    // A caller that passes no requestChartData gets the default one. It is filled in before
    // setupUi, which builds the charts through createChartArea, so later code can call the seam
    // without testing it.
    if (!seams.requestChartData)
        seams.requestChartData = &requestChartData;

    setupUi();
    // Panel state is restored before setupConnections: a toggle checked at this point does not
    // reach collapsePanel through its signal.
    restorePanelCollapse();
    buildStoneRoomToolBar();
    setupConnections();
    applyStoneRoomTheme();
    // Its spin and combo boxes store keys or restyle the notes: scrolling the
    // panels past them changes nothing. A side tab chosen focuses none of
    // its controls.
    FocusGuard::wheelNeedsFocusBelow(this);
    FocusGuard::keepFocusOffNewPages(leftTabStack);
    // The state is saved when the program quits and again in the destructor, so saveStoneRoomState
    // must bear being called twice.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &HistroyPage::saveStoneRoomState);

    gateway = new KlineGatewayClient(this);
    // Its first call registers the bar types of the queued signals.
    wjfClient = ChartWjfRealtimeClient::instance();
    gateway->setUrl(kLineGatewayUrl());
    // The gateway's handlers are connected before start(), so nothing it emits from then on, a
    // connection change or an error included, goes unheard.
    connect(gateway, &KlineGatewayClient::historyReady, this, &HistroyPage::onGatewayHistory);
    connect(gateway, &KlineGatewayClient::klineDelta, this, &HistroyPage::onGatewayDelta);
    connect(gateway, &KlineGatewayClient::connectionStateChanged, this, &HistroyPage::onGatewayConnectionChanged);
    connect(gateway, &KlineGatewayClient::gatewayError, this,
            [](const QString &message) { qDebug().noquote() << "[KlineGateway]" << message; });
    gateway->start();

    // realStockData may be null. The page is then built without this second source of history and
    // quotes, and the gateway's signals still arrive.
    if (realStockData) {
        connect(realStockData, &RealStockData::chartHistoryReady, this, &HistroyPage::onWjfChartHistory);
        connect(realStockData, &RealStockData::chartQuoteUpdated, this, &HistroyPage::onChartQuoteUpdated);
    }
}

HistroyPage::~HistroyPage()
{
    // Both saves stand in the destructor's body because the child widgets are still alive here;
    // the base class deletes them only afterwards.
    saveNotesAtClose(false);
    saveStoneRoomState();
}

QString HistroyPage::kLineGatewayUrl()
{
    return chartGatewayUrl();
}

void HistroyPage::setupUi()
{
    // Has to come first: buildSecretsPanel puts favorites into its tab stack, and openTacticStore
    // is what creates it.
    openTacticStore();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 2);
    page->setSpacing(0);
    page->addWidget(buildBanner());
    page->addWidget(divider(QStringLiteral("stoneRoomBannerDivider")));
    page->addSpacing(4);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(4);
    // The three build calls also fill members used further down and in setupConnections: the
    // panels for fitSidePanels, the two tables for the height caps.
    row->addWidget(buildChartArea());
    row->addWidget(buildEnergyPanel());
    row->addWidget(buildSecretsPanel());
    page->addWidget(content, 1);
    // A room too narrow for the chart and both panels whole hides the
    // secrets panel first, then the energy panel, while room is short; a
    // panel the user collapsed stays so, one hidden for room comes back,
    // and one the user showed by a click stays while the chart can give way.
    sidePanelsRow = content;
    RowFit::refitOn(content, [this] { fitSidePanels(); });

    panelShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+X")), this);
    // The room's own window only: from another window (the main window
    // beside the detached room) the key stays that window's.
    panelShortcut->setContext(Qt::WindowShortcut);

    capTableHeightByRows(hisLimitupTable, 2);
    capTableHeightByRows(energyTable, 2);
}

QWidget *HistroyPage::buildBanner()
{
    banner = new QWidget;
    banner->setObjectName(QStringLiteral("stoneRoomBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    // lineStack gives two lines: the first takes the mode button, the second stays empty here.
    // Both are kept in members so that the tool bar, built later, can be put on either.
    const QList<QBoxLayout *> lines = RowFit::lineStack(banner, 2);
    banner->layout()->setContentsMargins(6, 2, 6, 2);
    banner->layout()->setSpacing(2);
    bannerRow = lines.at(0);
    bannerSecondLine = lines.at(1);
    for (QBoxLayout *line : lines)
        line->setSpacing(6);
    // The wrapped tool bar starts the second line.
    bannerSecondLine->setAlignment(Qt::AlignLeft);
    modeButton = new QToolButton;
    modeButton->setObjectName(QStringLiteral("stoneRoomModeButton"));
    modeButton->setCheckable(true);
    modeButton->setChecked(false);
    modeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bannerRow->addWidget(modeButton, 0, Qt::AlignVCenter);
    updateModeButton();
    RowFit::heightHoldsText(modeButton);
    return banner;
}

QWidget *HistroyPage::buildChartArea()
{
    const RoomSizes sz;
    chartArea = groupFrame();
    chartArea->setMinimumWidth(0);
    chartArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(chartArea);
    column->setContentsMargins(1, 0, 1, 1);
    column->setSpacing(0);

    stockHeader = new QWidget;
    stockHeader->setObjectName(QStringLiteral("stoneRoomStockHeader"));
    stockHeader->setFixedHeight(sz.headerHeight);
    auto *header = new QHBoxLayout(stockHeader);
    header->setContentsMargins(10, 0, 6, 0);
    header->setSpacing(scaledPx(3) + 6);
    // The labels are addressed by index from here on: 0 to 4 stand left to right, 5 is
    // right-aligned beside the energy toggle. By the order in which they give way below, 1 is the
    // name, 2 the price, 3 the change, 4 the percentage and 5 the date.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel;
        // A stock's name as the data gives it: text, never markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment((i == 5 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom);
        headerLabels.append(label);
    }
    // When the chart area is narrow the name gives way first, then the
    // percentage, the change, the price and the date, so what stays is whole.
    headerLabels[1]->setContentsMargins(0, 0, 0, 3);
    // Bottom margins lift the small texts: the labels share one bottom edge, and without a margin
    // the 12 px change and percentage would sit lower than the 19 px price beside them.
    headerLabels[3]->setContentsMargins(0, 0, 0, 6);
    headerLabels[4]->setContentsMargins(0, 0, 0, 6);
    const bool light = skinIndex == 0;
    const QString text = skinColorTable.neutralTextColor.name();
    const QString accent = light ? text : QStringLiteral("#ffb20c");
    const int big = scaledPx(19);
    const int small = scaledPx(12);
    headerLabels[0]->setStyleSheet(
        QStringLiteral("color: %1;  font-size: %2px; font-weight: 900;").arg(accent).arg(big));
    headerLabels[5]->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: 900;").arg(accent).arg(big));
    headerLabels[1]->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 400;")
                                       .arg(light ? QStringLiteral("#404040") : QStringLiteral("#aaaaaa"))
                                       .arg(small));
    // Size and weight are kept in xBaseStyle without the colour. Code that recolours one of these
    // three labels can then put a new colour in front of the stored part instead of taking the
    // sheet apart.
    const auto baseStyle = [&](QLabel *label, int px, int weight) {
        const QString base = QStringLiteral("font-size: %1px; font-weight: %2;").arg(px).arg(weight);
        label->setProperty("xBaseStyle", base);
        label->setStyleSheet(QStringLiteral("color: %1; %2").arg(text, base));
    };
    baseStyle(headerLabels[2], big, 900);
    baseStyle(headerLabels[3], small, 700);
    baseStyle(headerLabels[4], small, 700);
    energyToggle = panelToggle(QStringLiteral("展开/收拢能量流转区域"), QColor(QStringLiteral("#aaaaaa")));
    for (int i = 0; i < 5; ++i)
        header->addWidget(headerLabels[i], 0, Qt::AlignBottom);
    header->addStretch();
    header->addWidget(headerLabels[5], 0, Qt::AlignBottom);
    header->addWidget(energyToggle, 0, Qt::AlignBottom);
    // The header gives way on its own: its labels do not hold the chart
    // area wide.
    stockHeader->setMinimumWidth(1);
    // The minimum of 1 above overrides the layout's own minimum, which a 0 would leave in force.
    // Label 0 is not in this list, so it is not asked to give way.
    RowFit::giveWayInOrder(stockHeader, {headerLabels[1], headerLabels[4], headerLabels[3], headerLabels[2], headerLabels[5]});
    updateStockHeader(QString(), QString(), 0, 0, 0);
    column->addWidget(stockHeader);
    column->addWidget(divider(QStringLiteral("stoneRoomPanelDivider")));

    chartSplitter = new QSplitter(Qt::Vertical);
    // The panes resize only when the mouse is released, so a drag lays the charts out once, and
    // splitterMoved, which saves the sizes, comes once per drag too.
    chartSplitter->setOpaqueResize(false);
    chartSplitter->setChildrenCollapsible(false);
    chartSplitter->setProperty("xStoneRoomSplitter", true);
    // With a width of 0 the bar takes no space; Qt then lets the grab area overlap the panes by a
    // few pixels, so the boundary can still be dragged.
    chartSplitter->setHandleWidth(0);
    // Makes one pane. The container goes out through the pointer and into the splitter; the
    // returned host is the inner widget for the chart. Hiding the container thus removes the host
    // together with its margin, and the host's minimum height of 120 units keeps a pane from being
    // dragged flat.
    const auto makeHost = [](QWidget **container) {
        *container = new QWidget;
        (*container)->setAttribute(Qt::WA_StyledBackground);
        (*container)->setMinimumWidth(0);
        (*container)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *layout = new QVBoxLayout(*container);
        layout->setContentsMargins(0, 0, 0, 1);
        layout->setSpacing(0);
        auto *host = new QWidget;
        host->setMinimumWidth(0);
        host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        host->setMinimumHeight(scaledPx(120));
        layout->addWidget(host);
        return host;
    };
    mainHost = makeHost(&mainContainer);
    subHost = makeHost(&subContainer);
    chartSplitter->addWidget(mainContainer);
    chartSplitter->addWidget(subContainer);
    subContainer->hide();
    column->addWidget(chartSplitter, 1);
    // createChartArea comes after both hosts exist; the second pane is already hidden by then,
    // which leaves the main one the full height.
    createChartArea();
    return chartArea;
}

// Shared by both tables of the energy panel. The model is set before the widths because a header
// without sections ignores a column width, and sectionsHoldTitles follows since it needs the
// sections with their titles. setModel also creates the selection model that setupConnections
// connects to, so another setModel later would leave those connections on the old one.
ColoredTableView *HistroyPage::buildPanelTable(const QString &objectName, QAbstractItemModel *model,
                                               const QVector<int> &widths)
{
    auto *table = new ColoredTableView(this);
    table->setObjectName(objectName);
    applyStockTableStyle(table, 14);
    table->setAlternatingRowColors(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::StrongFocus);
    // No layout places this child, and it starts hidden. The event filters on the table and on its
    // header let the page follow changes of both; mouse events pass through the child to whatever
    // lies below.
    auto *fill = new QWidget(table);
    fill->setObjectName(QStringLiteral("stoneRoomHeaderRightFill"));
    fill->setAttribute(Qt::WA_TransparentForMouseEvents);
    fill->setAttribute(Qt::WA_StyledBackground);
    fill->hide();
    table->installEventFilter(this);
    table->horizontalHeader()->installEventFilter(this);
    table->setModel(model);
    for (int c = 0; c < widths.size(); ++c)
        table->setColumnWidth(c, scaledPx(widths.at(c)));
    RowFit::sectionsHoldTitles(table->horizontalHeader());
    return table;
}

QWidget *HistroyPage::buildEnergyPanel()
{
    const RoomSizes sz;
    const QSize buttonMax(sz.buttonWidth, sz.buttonHeight);
    energyPanel = groupFrame();
    energyPanel->setObjectName(QStringLiteral("stoneRoomEnergyPanel"));
    // A first cap only: followRowsPastCap at the end of this method takes the same 640 units and
    // lets the panel grow past them when its rows need it.
    energyPanel->setMaximumWidth(scaledPx(640));
    auto *column = new QVBoxLayout(energyPanel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("stoneRoomEnergyHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // One line of the header's height while the panel holds it; a narrower
    // panel (the user's click shows it where the room is short) puts the
    // strategy choice and then the search on lines of their own.
    header->setMinimumHeight(sz.headerHeight);
    const QList<QBoxLayout *> headerLines = RowFit::lineStack(header, 3);
    header->layout()->setContentsMargins(0, 0, 0, 0);
    header->layout()->setSpacing(0);
    for (QBoxLayout *line : headerLines) {
        line->setContentsMargins(6, 0, 6, 0);
        line->setSpacing(6);
    }
    headerLines.at(1)->setAlignment(Qt::AlignRight);
    headerLines.at(2)->setAlignment(Qt::AlignRight);
    QBoxLayout *row = headerLines.first();
    row->addWidget(groupTitle(QStringLiteral("能量流转")), 0, Qt::AlignVCenter);
    row->addStretch();
    auto *modelLabel = new QLabel(QStringLiteral("策略："));
    modelLabel->setObjectName(QStringLiteral("modelLabel"));
    modelLabel->setMaximumWidth(scaledPx(100));
    row->addWidget(modelLabel, 0, Qt::AlignVCenter);
    tacticBox = new QComboBox;
    tacticBox->setFixedHeight(sz.buttonHeight);
    // The box is filled long before setupConnections runs, so the index changes made while filling
    // reach no handler of the page.
    fillTacticCombo();
    row->addWidget(tacticBox, 0, Qt::AlignVCenter);
    energySearchEdit = new QLineEdit;
    energySearchEdit->setObjectName(QStringLiteral("stoneRoomInput"));
    energySearchEdit->setFixedHeight(sz.buttonHeight);
    energySearchEdit->setPlaceholderText(QStringLiteral("特征/代码/名称/原因"));
    RowFit::lineEditHoldsPlaceholder(energySearchEdit, scaledPx(80));
    energySearchEdit->setToolTip(QStringLiteral("输入内容后，点击“查战法 / 查股票 / 查涨停”执行不同查询"));
    row->addWidget(energySearchEdit, 0, Qt::AlignVCenter);
    featureSearchButton = button(QStringLiteral("查战法"), QStringLiteral("primaryButton"), buttonMax, sz.buttonHeight);
    nameSearchButton = button(QStringLiteral("查股票"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    reasonSearchButton = button(QStringLiteral("查涨停"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    for (QPushButton *b : {featureSearchButton, nameSearchButton, reasonSearchButton})
        row->addWidget(b, 0, Qt::AlignVCenter);
    secretsToggle = panelToggle(QStringLiteral("展开/收拢Velora室秘笈区域"), QColor(QStringLiteral("#aaaaaa")));
    row->addWidget(secretsToggle, 0, Qt::AlignVCenter);
    // Each inner list moves as one: the label stays with its box, the search field with its three
    // buttons. The title and secretsToggle are in no group and so keep their place on the first
    // line.
    RowFit::wrapGroups(header, headerLines,
                       {{modelLabel, tacticBox},
                        {energySearchEdit, featureSearchButton, nameSearchButton, reasonSearchButton}});
    column->addWidget(header);

    hisLimitupModel = new HisLimitupModel(this);
    // Parented too, so the page frees it.
    energyModel = new EnergyList(this);
    column->addWidget(divider(QStringLiteral("stoneRoomPanelDivider")));
    hisLimitupTable = buildPanelTable(QStringLiteral("tableView_hislimitup"), hisLimitupModel, {50, 70, 70, 60, 80, 80, 50, 60, 70, 230});
    column->addWidget(hisLimitupTable);
    column->addWidget(divider(QStringLiteral("stoneRoomPanelDivider")));
    // Unscaled, the columns outside the three stretched ones take 80 + 42 + 42 + 82 + 3 * 28 =
    // 330, as long as no title needs more; in a view 600 wide each stretched column gets (600 -
    // 330) / 3 = 90. The 90s in this list count only until the resize mode is set, since the
    // header sizes a stretched section itself.
    energyTable = buildPanelTable(QStringLiteral("tableView_limituphots"), energyModel, {80, 42, 42, 82, 90, 28, 90, 28, 90, 28});
    // The three hot names share what the view leaves beside its scroll bar,
    // so the last board count stays in view however narrow the panel.
    for (int c : {4, 6, 8})
        energyTable->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    column->addWidget(energyTable);
    column->addSpacing(4);

    const QSize wideMax(scaledPx(80), sz.buttonHeight);
    previousYearButton = button(QStringLiteral("上一年"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    nextYearButton = button(QStringLiteral("下一年"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    previousDayButton = button(QStringLiteral("上一日"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    nextDayButton = button(QStringLiteral("下一日"), QStringLiteral("redbutton"), buttonMax, sz.buttonHeight);
    auto *statLabel = new QLabel(QStringLiteral("统计："));
    statLabel->setObjectName(QStringLiteral("modelLabel"));
    hotDaysSpin = new QSpinBox;
    hotDaysSpin->setObjectName(QStringLiteral("stoneRoomEnergyHotDaysSpinBox"));
    hotDaysSpin->setRange(1, 30);
    hotDaysSpin->setToolTip(QStringLiteral("统计几天内的主线，最大统计30天内的第一主线。"));
    hotStartSpin = new QSpinBox;
    hotStartSpin->setObjectName(QStringLiteral("stoneRoomEnergyHotStartSpinBox"));
    hotStartSpin->setRange(0, 29);
    hotStartSpin->setSingleStep(1);
    hotStartSpin->setToolTip(
        QStringLiteral("该值为统计历史主线的起点，如等于0，从最新一开始统计。等于5则统计5天前的第一主线。"));
    // Read before the change handlers exist: building the page writes neither key.
    hotDaysSpin->setValue(tradeSettings ? tradeSettings->value(QStringLiteral("StoneRoom/EnergyHotDays"), 5).toInt() : 5);
    // Without tradeSettings the defaults 5 and 0 apply. The ranges are already set, so a stored
    // value outside them is clamped: 45 days show as 30, an offset of -3 as 0. A text that is no
    // number counts as 0, which makes the days 1.
    hotStartSpin->setValue(
        tradeSettings ? tradeSettings->value(QStringLiteral("StoneRoom/EnergyHotStartOffset"), 0).toInt() : 0);
    for (QSpinBox *spin : {hotDaysSpin, hotStartSpin}) {
        spin->setSuffix(QStringLiteral("日"));
        spin->setMaximumSize(std::max(38, scaledPx(48)), sz.buttonHeight);
        spin->setFixedHeight(sz.buttonHeight);
        // The styled arrows leave too little of the cap for "30日".
        RowFit::refitOn(spin, [spin] {
            const int maximum = std::max(std::max(38, scaledPx(48)), spin->sizeHint().width());
            if (spin->maximumWidth() != maximum)
                spin->setMaximumWidth(maximum);
        });
    }
    // The model gets the numbers by hand, since no change handler exists yet, and gets them from
    // the boxes, so it sees the clamped ones. refreshHotMarks follows once both are set, so the
    // marks are not worked out from a half-updated pair.
    energyModel->setHotDays(hotDaysSpin->value());
    energyModel->setHotStartOffset(hotStartSpin->value());
    energyModel->refreshHotMarks();
    sentimentButton = button(QStringLiteral("情绪周期"), QStringLiteral("redbutton"), wideMax, sz.buttonHeight);
    limitupRefillButton = button(QStringLiteral("更新涨停"), QStringLiteral("redbutton"), wideMax, sz.buttonHeight);
    limitupRefillButton->setToolTip(QStringLiteral("补充历史涨停记录后，可再点【更新能量】生成完整能量流转列表。"));
    energyRebuildButton = button(QStringLiteral("更新能量"), QStringLiteral("redbutton"), wideMax, sz.buttonHeight);
    // A narrow panel puts these three on a line of their own.
    auto *bottomHost = new QWidget;
    const QList<QBoxLayout *> bottomLines = RowFit::lineStack(bottomHost, 2);
    bottomHost->layout()->setContentsMargins(0, 0, 0, 0);
    bottomHost->layout()->setSpacing(scaledPx(3));
    QBoxLayout *bottom = bottomLines.at(0);
    bottom->setContentsMargins(3, 3, 3, 3);
    bottom->setSpacing(scaledPx(6));
    for (QWidget *b : {previousYearButton, nextYearButton, previousDayButton, nextDayButton})
        bottom->addWidget(b);
    bottom->addSpacing(scaledPx(6, 2));
    bottom->addWidget(statLabel);
    bottom->addWidget(hotDaysSpin);
    bottom->addWidget(hotStartSpin);
    bottom->addStretch();
    QBoxLayout *bottomSecond = bottomLines.at(1);
    bottomSecond->setContentsMargins(3, 0, 3, 3);
    bottomSecond->setSpacing(scaledPx(6));
    bottomSecond->addStretch();
    // One list serves both for filling the first line and for wrapping, so a button added here
    // takes part in both and the order is written down once.
    const QList<QWidget *> updateGroup{sentimentButton, limitupRefillButton, energyRebuildButton};
    for (QWidget *b : updateGroup)
        bottom->addWidget(b);
    column->addWidget(bottomHost);
    RowFit::wrapGroups(bottomHost, {bottom, bottomSecond}, {updateGroup});
    followRowsPastCap(energyPanel, scaledPx(640));
    return energyPanel;
}

QWidget *HistroyPage::buildSecretsPanel()
{
    const RoomSizes sz;
    secretsPanel = groupFrame();
    secretsPanel->setObjectName(QStringLiteral("stoneRoomSecretsPanel"));
    secretsPanel->setMaximumWidth(scaledPx(320));
    auto *column = new QVBoxLayout(secretsPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *tabs = new QWidget;
    tabs->setFixedHeight(sz.headerHeight);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    row->addWidget(groupTitle(QStringLiteral("Velora室")), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    leftTabGroup = new QButtonGroup(this);
    const struct
    {
        const char *text;
        const char *toolTip;
    } tabTexts[] = {{"悟道场", "在历史中悟道，在训练中成长。"},
                    {"寻迹", "联动或检索悟道场中的历史关联案例"},
                    {"研习库", "关注只是手段，学习才是目的"}};
    // The ids follow the order in which leftTabStack gets its pages below: 0 the favorites, 1 the
    // search list, 2 the follow tree. idClicked hands the id to selectLeftTab, so a tab moved here
    // must have its page moved as well.
    for (int id = 0; id < 3; ++id) {
        auto *radio = new SmoothRadioButton(QString::fromUtf8(tabTexts[id].text));
        radio->setToolTip(QString::fromUtf8(tabTexts[id].toolTip));
        radio->setChecked(id == 0);
        leftTabGroup->addButton(radio, id);
        row->addWidget(radio, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    auto *explore = new QPushButton(QStringLiteral("探索研习库"));
    explore->setObjectName(QStringLiteral("stoneRoomExploreLink"));
    explore->setFlat(true);
    explore->setCursor(Qt::PointingHandCursor);
    // Its link colour comes with the skin (applyStoneRoomTheme).
    connect(explore, &QPushButton::clicked, this, &HistroyPage::openStrategySquare);
    row->addWidget(explore, 0, Qt::AlignVCenter);
    column->addWidget(tabs);
    column->addWidget(divider(QStringLiteral("stoneRoomPanelDivider")));

    leftTabStack = new QStackedWidget;
    leftTabStack->setContentsMargins(0, 0, 0, 0);
    // Its lists scroll: a low window shortens them rather than the window
    // growing past the screen (every page of the main window counts).
    leftTabStack->setMinimumHeight(scaledPx(40));
    // The stack becomes the parent and owner; openTacticStore made the tree without one.
    leftTabStack->addWidget(favorites);

    auto *trace = new QWidget;
    auto *traceLayout = new QVBoxLayout(trace);
    traceLayout->setContentsMargins(6, 6, 6, 6);
    traceLayout->setSpacing(6);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(6);
    replaySearchEdit = new QLineEdit;
    replaySearchEdit->setObjectName(QStringLiteral("stoneRoomInput"));
    replaySearchEdit->setPlaceholderText(QStringLiteral("输入股票名称或代码"));
    searchRow->addWidget(replaySearchEdit, 1);
    auto *query = new QPushButton(QStringLiteral("查询"));
    query->setObjectName(QStringLiteral("redbutton"));
    connect(query, &QPushButton::clicked, this, &HistroyPage::searchFromReplayBox);
    connect(replaySearchEdit, &QLineEdit::returnPressed, this, &HistroyPage::searchFromReplayBox);
    searchRow->addWidget(query);
    traceLayout->addLayout(searchRow);
    replayList = new QListWidget;
    replayList->setObjectName(QStringLiteral("stoneRoomReplayList"));
    replayList->setFrameShape(QFrame::NoFrame);
    replayList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    replayList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    replayList->setSpacing(6);
    replayList->setSelectionMode(QAbstractItemView::SingleSelection);
    replayList->setAlternatingRowColors(false);
    traceLayout->addWidget(replayList, 1);
    leftTabStack->addWidget(trace);
    showTacticPlaceholder(QStringLiteral("输入股票名称或代码后查询"));

    auto *follows = new QWidget;
    auto *followLayout = new QVBoxLayout(follows);
    followLayout->setContentsMargins(0, 0, 0, 0);
    followLayout->setSpacing(6);
    syncFollowButton = new QPushButton(QStringLiteral("同步关注"));
    syncFollowButton->setObjectName(QStringLiteral("redbutton"));
    followLayout->addWidget(syncFollowButton);
    // The tree stays empty here. loadFollowCache later hands it, with syncFollowButton, to
    // FollowPools, so both must exist before setupConnections.
    followTree = new FollowTreeWidget;
    followTree->setObjectName(QStringLiteral("followTree"));
    followTree->setColumnCount(1);
    followTree->setHeaderHidden(true);
    followTree->setFrameShape(QFrame::NoFrame);
    followTree->setLineWidth(0);
    followTree->setMidLineWidth(0);
    followTree->setRootIsDecorated(true);
    // FollowTreeWidget uses the indentation as the column width for its branch lines and
    // triangles. At 16 a triangle is 6 px in size, and the lower bound of 8 keeps a column wider
    // than that.
    followTree->setIndentation(std::max(8, scaledPx(16)));
    followTree->setAlternatingRowColors(false);
    followTree->setSelectionMode(QAbstractItemView::SingleSelection);
    followTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    followTree->setItemsExpandable(true);
    followTree->setExpandsOnDoubleClick(true);
    // With this policy the tree shows no menu by itself but emits customContextMenuRequested,
    // which the owner of the menu has to answer.
    followTree->setContextMenuPolicy(Qt::CustomContextMenu);
    const int followIcon = std::max(12, scaledPx(14));
    followTree->setIconSize(QSize(followIcon, followIcon));
    followLayout->addWidget(followTree, 1);
    leftTabStack->addWidget(follows);
    column->addWidget(leftTabStack, 1);
    column->addSpacing(4);

    auto *tacticsHeader = new QLabel(QStringLiteral("交易逻辑："));
    tacticsHeader->setObjectName(QStringLiteral("stoneRoomTacticsHeader"));
    tacticsHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tacticsHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tacticsHeader->setFixedHeight(sz.buttonHeight);
    column->addWidget(tacticsHeader);

    tacticsEditor = new TextEditWithIM;
    tacticsEditor->setObjectName(QStringLiteral("textEdit_tatics"));
    tacticsEditor->installEventFilter(this);
    tacticsEditor->setAcceptRichText(true);
    tacticsEditor->setMinimumHeight(scaledPx(150));
    tacticsEditor->setMaximumHeight(scaledPx(300));
    tacticsEditor->setMinimumWidth(scaledPx(230));
    QPalette palette = tacticsEditor->palette();
    palette.setColor(QPalette::Text, skinColorTable.neutralTextColor);
    tacticsEditor->setPalette(palette);
    // New text carries no foreground of its own, so it is drawn in the palette colour set just
    // above and can change with it; the transparent background likewise lets the editor's own show
    // through.
    QTextCharFormat charFormat = tacticsEditor->currentCharFormat();
    charFormat.clearForeground();
    charFormat.setBackground(Qt::transparent);
    tacticsEditor->setCurrentCharFormat(charFormat);
    // This sheet touches only HTML brought in later; text already in the document keeps its
    // format. The block format below is what sets the line height of the present, still empty
    // document: 150 means one and a half lines, and paragraphs split off by typing inherit it.
    tacticsEditor->document()->setDefaultStyleSheet(QStringLiteral("p, li { line-height: 120%; }"));
    QTextBlockFormat lineHeight;
    lineHeight.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(tacticsEditor->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lineHeight);
    column->addWidget(tacticsEditor);

    const int m = scaledPx(3);
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(m, 0, m, m);
    tools->setSpacing(scaledPx(6));
    const QSize toolSize(sz.buttonHeight + 8, sz.buttonHeight);
    QFont bold;
    bold.setBold(true);
    fontColorButton = new QPushButton(QStringLiteral("A"));
    backgroundButton = new QPushButton(QStringLiteral("背"));
    boldButton = new QPushButton(QStringLiteral("粗"));
    fontColorButton->setToolTip(QStringLiteral("设置选中文本（或后续输入）的字体颜色"));
    backgroundButton->setToolTip(QStringLiteral("设置选中文本（或后续输入）的底色高亮"));
    for (QPushButton *b : {fontColorButton, backgroundButton}) {
        b->setFont(bold);
        b->setFixedSize(toolSize);
    }
    boldButton->setMaximumSize(toolSize);
    for (QPushButton *b : {fontColorButton, backgroundButton, boldButton}) {
        b->setObjectName(QStringLiteral("redbutton"));
        RowFit::pushButtonHoldsText(b);
        tools->addWidget(b);
    }
    auto *sizeLabel = new QLabel(QStringLiteral("字体："));
    sizeLabel->setObjectName(QStringLiteral("modelLabel"));
    tools->addWidget(sizeLabel);
    fontSizeSpin = new QSpinBox;
    fontSizeSpin->setObjectName(QStringLiteral("stoneRoomTacticsFontSizeSpinBox"));
    fontSizeSpin->setRange(8, 48);
    fontSizeSpin->setValue(12);
    fontSizeSpin->setMaximumSize(scaledPx(50), sz.buttonHeight);
    // The skins pad the box for their arrows: a cap of 50 cuts "12". The
    // edit field is measured in the style now in use (the cached size hint
    // lags a style change).
    RowFit::refitOn(fontSizeSpin, [spin = fontSizeSpin] {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        // The 400 px width is only a measuring frame: what the style takes for border, padding and
        // arrows is 400 minus the edit field it returns. If the field is 370 and "48" plus 4
        // measures 18, then 30 + 18 = 48 stays under an unscaled cap of 50; a field of 360 gives
        // 58 and widens the cap.
        opt.rect = QRect(0, 0, 400, spin->height());
        opt.frame = spin->hasFrame();
        opt.buttonSymbols = spin->buttonSymbols();
        opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
                          | QStyle::SC_SpinBoxDown;
        const QRect field = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, spin);
        const int text = spin->fontMetrics().horizontalAdvance(QString::number(spin->maximum())) + 4;
        const int maximum = std::max(scaledPx(50), 400 - field.width() + text);
        if (spin->maximumWidth() != maximum)
            spin->setMaximumWidth(maximum);
    });
    tools->addWidget(fontSizeSpin);
    tools->addStretch();
    column->addLayout(tools);
    followRowsPastCap(secretsPanel, scaledPx(320));
    return secretsPanel;
}

void HistroyPage::openTacticStore()
{
    // The tree reads its pools' stocks while it is made; it closes the
    // store when it goes.
    // A missing store is made at the first saved case; say so, as a wrong
    // program folder looks just like a first run.
    const QString store = dataFilePath(QStringLiteral("fav.sqlite3"));
    if (!QFileInfo::exists(store))
        qWarning() << "tactic store not found, starting an empty one:" << store;
    openFavDatabase(store);
    favorites = new Favorites;
    favorites->setHeaderHidden(true);
    favorites->setColumnCount(1);
    // Stretch ties the only column to the width of the view, so the separate stretching of the
    // last section is not needed and is switched off.
    favorites->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    favorites->header()->setStretchLastSection(false);
}

void HistroyPage::setupConnections()
{
    connect(modeButton, &QToolButton::toggled, this, &HistroyPage::setRealtimeMode);
    // viewMode is read when the signal comes, not when it is connected, so the sizes go under the
    // view in use at that time.
    connect(chartSplitter, &QSplitter::splitterMoved, this, [this] { saveChartSplitSizes(viewMode); });
    // A checked toggle means a collapsed panel, and its state is passed straight on. A setChecked
    // that changes the state emits toggled as well, so code that moves a toggle moves the panel
    // with it.
    connect(energyToggle, &QToolButton::toggled, this, [this](bool checked) {
        collapsePanel(energyPanel, checked);
    });
    connect(secretsToggle, &QToolButton::toggled, this, [this](bool checked) {
        collapsePanel(secretsPanel, checked);
    });
    // idClicked comes from a click, not from setChecked; code that checks a radio button has to
    // change the page itself.
    connect(leftTabGroup, &QButtonGroup::idClicked, this, &HistroyPage::selectLeftTab);
    connect(panelShortcut, &QShortcut::activated, this, &HistroyPage::cycleSidePanels);
    connect(sentimentButton, &QPushButton::clicked, this, &HistroyPage::openSentimentPage);

    connect(favorites, &Favorites::showlimitup, this, &HistroyPage::showlimitup);
    connect(favorites, &Favorites::showenergy, this, &HistroyPage::showenergy);
    // These two names are matched as text at run time: after a rename this line still compiles and
    // only prints a warning, so showcontent has to be changed here by hand.
    connect(favorites, SIGNAL(showcontent(QString)), this, SLOT(showcontent(QString)));
    connect(favorites, &Favorites::tellChart, this, &HistroyPage::handleChartCommand);
    connect(favorites, &Favorites::stockRowEdited, this, &HistroyPage::followEditedRow);
    // A day loaded again, or the focus back without a click, picks no row:
    // the user's stock stays current by its code, quietly.
    UserPick::watch(
        hisLimitupTable,
        [this](int row) {
            // When no row is shown for the index the pointer is null, and the empty string then
            // stands for no stock.
            const LimitupRow *shown = shownLimitupRow(hisLimitupModel->index(row, 0));
            return shown ? shown->code : QString();
        },
        UserPick::ClickOnCurrent::PicksAgain);
    // The new index is invalid when the current row is cleared, so showHisLimitupRow, like
    // onEnergyRowChanged for the other table, has to accept an invalid one.
    connect(hisLimitupTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showHisLimitupRow(current); });
    connect(hisLimitupTable, &QTableView::doubleClicked, this, &HistroyPage::editLimitupNote);
    connect(energyTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onEnergyRowChanged(current); });
    connect(hisLimitupModel, &HisLimitupModel::hislimitScrollToRow, this, &HistroyPage::scrollHisLimitupToRow);
    connect(energyModel, &EnergyList::requestScrollToRow, this, &HistroyPage::scrollEnergyToRow);
    connectEnergyPanel();
    connectNotesEditor();
    connectTacticSearch();

    // Made before loadFollowCache, which hands it to a WebApiClient that does not own it; the page
    // does.
    followNetwork = new QNetworkAccessManager(this);
    loadFollowCache(); // the followed pools take the tree's presses, menu and sync button
}

void HistroyPage::fillTacticCombo()
{
    // A list view of its own gives the popup a font apart from the box's and lets the item padding
    // in the style sheet below take effect. setView hands it over to the box.
    auto *popup = new QListView(tacticBox);
    QFont font = popup->font();
    // int() cuts the fraction: a scale of 1.3 gives 15 px. The floor of 1 is there because
    // setPixelSize rejects 0 and below.
    font.setPixelSize(std::max(1, int(uiScaleFactor * 12)));
    font.setWeight(QFont::Normal);
    popup->setFont(font);
    tacticBox->setView(popup);
    tacticBox->setFixedHeight(RoomSizes().buttonHeight);
    tacticBox->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{padding:2px;}"));
    // The six names the settings page saves, in order; a blank or missing
    // one is "战法n".
    const QStringList stored = tradeSettings
        ? tradeSettings->value(QStringLiteral("Custom/tacticname")).toString().split(QLatin1Char(','))
        : QStringList();
    tacticNames.clear();
    for (int i = 0; i < 6; ++i) {
        // QStringList::value returns an empty string past the end, so a short list needs no test.
        // From "A, ,C" come A, 战法2, C, 战法4, 战法5 and 战法6; a seventh name would be left out.
        const QString name = stored.value(i).trimmed();
        tacticNames << (name.isEmpty() ? QStringLiteral("战法%1").arg(i + 1) : name);
    }
    tacticBox->clear();
    // This first entry shifts the rest: tacticNames.at(i) stands at box index i + 1, so index 0
    // means no named tactic and the first name is at 1.
    tacticBox->addItem(QStringLiteral("仅按特征"));
    tacticBox->addItems(tacticNames);
    // The names come from the settings: the box holds the longest whole.
    RowFit::comboBoxHoldsItems(tacticBox, int(uiScaleFactor * 100));
}
