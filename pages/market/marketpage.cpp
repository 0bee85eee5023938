/*
 * Builds the market page and routes what the user picks on it. The left strip switches between an
 * embedded chart and two relation tables, the right side holds three tabs, and below lie the hot
 * topics and a bar of switches. A stock made current in one relation table asks for the links of
 * the other kind, puts its description in the text box and goes to the chart and to the outside
 * through signals. The answers arrive in shared stock lists, which the refresh methods then hand
 * to the table models. Construction order matters: tables and the text box are made first because
 * later builders place them, and signals are connected once the parts exist.
 */
#include "marketpage.h"

#include "conindumodel.h"
#include "customhotsdialog.h"
#include "kchartwidget_menu.h"
#include "prompts.h"
#include "desktopservices.h"
#include "embeddednavchartpanel.h"
#include "focusguard.h"
#include "globals.h"
#include "marketdelegates.h"
#include "marketlists.h"
#include "markettables.h"
#include "marketstate.h"
#include "roomhelpers.h"
#include "rowfit.h"
#include "smoothradiobutton.h"
#include "strengthlist.h"
#include "tablestyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// The three texts name the tabs in the order the constructor adds them; currentRightTabText relies
// on that same order.
const QString MarketPage::fightTabText = QStringLiteral("Kelvane");
const QString MarketPage::limitUpTabText = QStringLiteral("涨停");
const QString MarketPage::ladderTabText = QStringLiteral("梯队");

namespace {

// Scales design pixels and drops the fraction, so S(38) at a scale of 1.25 is 47, not 47.5.
int S(double n)
{
    return int(n * uiScaleFactor);
}
// The lower bound is in real pixels and is not scaled: S(38, 32) at a scale of 0.5 would be 19 and
// becomes 32.
int S(double n, int least)
{
    return std::max(least, S(n));
}

// One pixel thick whatever the UI scale. The other direction stays open, and the caller bounds it
// with a fixed length or a size policy.
QFrame *divider(QWidget *parent, bool vertical)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("stoneRoomPanelDivider"));
    if (vertical) {
        frame->setFixedWidth(1);
    } else {
        frame->setFixedHeight(1);
    }
    return frame;
}

QLabel *classLabel(const QString &text, const char *styleClass, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Style-sheet rules can select on this property. It is set before the label is first shown, so
    // no re-polish is needed for them to apply.
    label->setProperty("class", QString::fromLatin1(styleClass));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// The builders depend on one another: buildTables and descriptionBox come before buildLeftStrip
// and buildHotFrame, which put those widgets into their layouts. connectParts follows after the
// strip, the tabs and the bottom bar exist, because it dereferences their members without checks.
MarketPage::MarketPage(QWidget *parent)
    : QWidget(parent)
{
    pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 2);

    buildTables();
    descriptionBox = new QTextEdit(this);
    descriptionBox->setObjectName(QStringLiteral("textEdit_hottext"));
    // Shows plain text and takes it: a paste never brings markup whose
    // pictures would be read from disk or a share.
    descriptionBox->setAcceptRichText(false);

    rightTabWidget = new QTabWidget(this);
    rightTabWidget->setObjectName(QStringLiteral("rightTabWidget"));
    // The tabs keep the room their lists and boxes need (the side pop-up
    // narrows the page): the chart beside them gives way, not their texts.
    fightPage = new FightPage(this);
    limitUpPage = new LimitUpPage(this);
    modelTab = new ModelViewModel(this);
    rightTabWidget->addTab(fightPage, fightTabText);
    rightTabWidget->addTab(limitUpPage, limitUpTabText);
    rightTabWidget->addTab(modelTab, ladderTabText);

    QWidget *bottomBar = buildBottomBar();
    QWidget *strip = buildLeftStrip();

    mainSplitter = new QSplitter(Qt::Horizontal, this);
    mainSplitter->setObjectName(QStringLiteral("marketMainSplitter"));
    mainSplitter->setChildrenCollapsible(false);
    mainSplitter->setHandleWidth(1);
    // A small window squeezes the lists instead of pushing the panels below aside.
    mainSplitter->setMinimumSize(1, 1);
    mainSplitter->addWidget(strip);
    mainSplitter->addWidget(rightTabWidget);

    auto *hotRow = new QWidget(this);
    auto *hotRowLayout = new QHBoxLayout(hotRow);
    hotRowLayout->setContentsMargins(S(4, 4), 0, 0, 0);
    hotRowLayout->setSpacing(0);
    hotRowLayout->addWidget(buildHotFrame());

    // The splitter alone has a stretch factor, so extra height goes to the chart and the lists
    // while the two rows below keep the height they ask for.
    pageLayout->addWidget(mainSplitter, 1);
    pageLayout->addWidget(hotRow);
    pageLayout->addWidget(bottomBar);

    // The data date the shell keeps here; the ladder tab shows its own day.
    dateEdit = new QDateEdit(this);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setObjectName(QStringLiteral("marketDateEdit"));
    dateEdit->hide();

    applyTheme();
    applyRightTabStyle();
    applySplitterStyle();
    // Adding the first tab made it current before connectParts listens to currentChanged, so the
    // matching number is set by hand here.
    rightTabIndex = 0;
    showLeftPage(0);
    connectParts();
    // Without a settings store there are no saved names, and the row of custom topics stays as it
    // was built. With one, an empty list goes through showCustomHots too, which hides the row.
    if (tradeSettings)
        showCustomHots(CustomHotsDialog::namesOfHotsValue(tradeSettings->value(QStringLiteral("Custom/hots")).toString()));
    restoreSplitterState();
    // The lists' bounds, days and sources are kept settings: a wheel turn
    // scrolling past them changes none. A tab or the left page switched
    // focuses none of its controls (a table's first row, a bound).
    FocusGuard::wheelNeedsFocusBelow(this);
    FocusGuard::keepFocusOffNewPages(leftStack);
    FocusGuard::keepFocusOffNewPages(rightTabWidget);
    firstUpdate = true;
}

// Makes both relation tables in one loop, kind 3 for concepts and kind 4 for industries, so they
// share widths, behaviour and delegate. They start as children of the page; buildRelationGroup
// moves them into their groups later.
void MarketPage::buildTables()
{
    const int widths[] = {28, 96, 85, 52, 70, 58};
    for (int kind : {3, 4}) {
        auto *table = new QTableView(this);
        // These names do more than label the widgets: MarketTableDelegate compares its parent's
        // object name with them to decide whether to draw the name marker.
        table->setObjectName(kind == 3 ? QStringLiteral("marketReasonListView") : QStringLiteral("marketIndustryListView"));
        applyStockTableStyle(table, 14);
        table->setAlternatingRowColors(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setFocusPolicy(Qt::StrongFocus);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        // A plain child laid over the table, not part of its layout, so nothing moves it by
        // itself. It starts hidden, lets mouse events through to what lies below, and eventFilter
        // calls layoutHeaderRightFill when the table or its header changes.
        auto *fill = new QWidget(table);
        fill->setObjectName(QStringLiteral("stoneRoomHeaderRightFill"));
        fill->setAttribute(Qt::WA_TransparentForMouseEvents);
        fill->hide();
        // Both the table and its header are watched, since either can change size or appear
        // without the other sending an event.
        table->installEventFilter(this);
        table->horizontalHeader()->installEventFilter(this);
        auto *model = new ConInduModel(this);
        model->setKind(kind);
        table->setModel(model);
        // The table has to be the parent, not just the owner: the delegate reads the object name
        // from it and marks nothing without a parent.
        table->setItemDelegate(new MarketTableDelegate(table));
        table->setMaximumWidth(S(420));
        table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The linked stock's row is drawn bold and larger than the others:
        // each column holds its widest text in the largest face it takes.
        const struct
        {
            const char *text;
            MarketTableModel::FontSize size;
        } widest[] = {{"科", MarketTableModel::Big},          {"", MarketTableModel::Big},
                      {"-10.00%", MarketTableModel::Big},     {"999.9亿", MarketTableModel::Medium},
                      {"", MarketTableModel::Medium},          {"-10.00%", MarketTableModel::Medium}};
        // Item views keep the focus-frame margin plus one pixel free on both sides of a text.
        // Leaving it out of the sum below would cut the widest text short with an ellipsis.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        for (int column = 0; column < 6; ++column) {
            QFont face = table->font();
            // QFont accepts pixel sizes above zero, hence the lower bound for very small scales.
            face.setPixelSize(std::max(1, MarketTableModel::scaledPixelSize(widest[column].size)));
            face.setBold(true);
            const int need = QFontMetrics(face).horizontalAdvance(QString::fromUtf8(widest[column].text)) + 2 * margin;
            // The design width is a floor and the measured text may raise it: with a design width
            // of 85 at scale 1, a bold "-10.00%" needing 92 pixels makes the column 92. Columns 1
            // and 4 have an empty sample, so their need is just the margins and the design widths
            // 96 and 70 decide.
            table->setColumnWidth(column, std::max(int(widths[column] * uiScaleFactor), need));
        }
        if (kind == 3) {
            conceptTable = table;
            conceptModel = model;
        } else {
            industryTable = table;
            industryModel = model;
        }
    }
}

// Builds one of the two relation groups: a title, the big red name, a line and the table. It needs
// the tables from buildTables, and it stores the name label in conceptLabel or industryLabel
// depending on the flag.
QWidget *MarketPage::buildRelationGroup(bool concept)
{
    auto *group = new QWidget(this);
    group->setProperty("xGroupFrame", QStringLiteral("1"));
    group->setMaximumWidth(S(420));
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    QLabel *title = classLabel(concept ? QStringLiteral("关联概念") : QStringLiteral("关联行业"), "groupReason", group);
    title->setContentsMargins(3, 3, 0, 0);
    layout->addWidget(title);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(3, 0, 0, 0);
    // The bundled fonts carry the name: no family of the system's.
    auto *name = new QLabel(group);
    // The concept or industry as the data gives it: text, never markup.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold;"));
    nameRow->addWidget(name);
    // The concept side shares its name row with a host for link buttons, which takes the remaining
    // width through its stretch of 1. The industry side has the name alone.
    if (concept) {
        conceptLabel = name;
        conceptLinkHost = new QWidget(group);
        nameRow->addWidget(conceptLinkHost, 1);
    } else {
        industryLabel = name;
    }
    layout->addLayout(nameRow);
    layout->addWidget(divider(group, false));
    QTableView *table = concept ? conceptTable : industryTable;
    table->setParent(group);
    layout->addWidget(table);
    return group;
}

// Assembles the hot topics row from left to right: the title, the description box, the industries
// with the breadth label under them, and the concepts with the custom topics under them. Widgets
// are first made as children of the page; adding them to a layout moves them under the widget that
// owns it.
QWidget *MarketPage::buildHotFrame()
{
    customHotsHost = new QWidget(this);
    customHotsHost->setObjectName(QStringLiteral("widget_hots"));
    hotConceptHost = new QWidget(this);
    hotConceptHost->setObjectName(QStringLiteral("widget_reasonHots"));
    buildHotConceptButtons(hotConceptHost);

    hotIndustryHost = new QWidget(this);
    hotIndustryHost->setMaximumWidth(S(500));
    hotIndustryHost->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    buildHotIndustryButtons(hotIndustryHost);
    breadthLabel = new QLabel(this);
    breadthLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *industryColumn = new QWidget(this);
    auto *industryColumnLayout = new QVBoxLayout(industryColumn);
    industryColumnLayout->setContentsMargins(5, 8, 5, 0);
    industryColumnLayout->setSpacing(2);
    industryColumnLayout->addWidget(hotIndustryHost);
    industryColumnLayout->addWidget(breadthLabel, 0, Qt::AlignTop);

    // Wraps a content widget with its vertical title and a divider line. The content has the
    // stretch, so title and line keep their size, while the size policy passed in decides whether
    // the whole group may grow: Maximum holds the industries to their size hint, Preferred lets
    // the concepts take spare width.
    auto hotGroup = [this](QLabel *title, QWidget *content, QSizePolicy::Policy horizontal) {
        auto *group = new QWidget(this);
        group->setSizePolicy(horizontal, QSizePolicy::Preferred);
        auto *layout = new QHBoxLayout(group);
        layout->setContentsMargins(3, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(title, 0, Qt::AlignLeft);
        layout->addSpacing(S(4, 4));
        QFrame *line = divider(group, true);
        // A fixed length overrides the free height divider() leaves. The floor acts at small
        // scales: at 0.5 the line would be 26 pixels and is held at 36.
        line->setFixedHeight(S(52, 36));
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(line, 0, Qt::AlignVCenter);
        layout->addWidget(content, 1);
        return group;
    };
    industryTitle = classLabel(QStringLiteral("行\n业"), "customHotTitle", this);
    QWidget *industryGroup = hotGroup(industryTitle, industryColumn, QSizePolicy::Maximum);

    auto *conceptColumn = new QWidget(this);
    auto *conceptColumnLayout = new QVBoxLayout(conceptColumn);
    conceptColumnLayout->setContentsMargins(0, 0, 0, 0);
    conceptColumnLayout->setSpacing(S(4, 4));
    auto *reasonRow = new QWidget(conceptColumn);
    auto *reasonRowLayout = new QHBoxLayout(reasonRow);
    reasonRowLayout->setContentsMargins(0, S(4, 4), 0, 0);
    reasonRowLayout->setSpacing(S(4, 4));
    reasonRowLayout->addWidget(hotConceptHost, 1);
    conceptColumnLayout->addWidget(reasonRow);
    conceptColumnLayout->addWidget(customHotsHost, 1);
    conceptTitle = classLabel(QStringLiteral("概\n念"), "customHotTitle", this);
    QWidget *conceptGroup = hotGroup(conceptTitle, conceptColumn, QSizePolicy::Preferred);

    auto *frame = new QWidget(this);
    frame->setProperty("xGroupFrame", QStringLiteral("1"));
    // This cap has no lower bound, unlike the divider inside the groups, so it shrinks with the
    // scale: 80 pixels at 1 and 40 at 0.5.
    frame->setMaximumHeight(S(80));
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(3, 3, 0, 3);
    frameLayout->setSpacing(2);
    frameLayout->addWidget(classLabel(QStringLiteral("热\n点"), "groupTitle", frame), 0, Qt::AlignLeft);
    QFrame *line = divider(frame, true);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    frameLayout->addWidget(line);
    auto *content = new QWidget(frame);
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(S(6, 6));
    contentLayout->addWidget(descriptionBox);
    contentLayout->addWidget(industryGroup);
    contentLayout->addWidget(conceptGroup);
    frameLayout->addWidget(content, 1);
    return frame;
}

// Builds the board filter, the switches, the buttons, the notice and the market state. Starting
// values come from the global settings; apart from the notice's link, the controls get their
// handlers later in connectParts or elsewhere.
QWidget *MarketPage::buildBottomBar()
{
    auto *bar = new QWidget(this);
    mainBoardRadio = new SmoothRadioButton(QStringLiteral("主板"), bar);
    chiNextRadio = new SmoothRadioButton(QStringLiteral("创业板"), bar);
    allBoardsRadio = new SmoothRadioButton(QStringLiteral("全部"), bar);
    boardGroup = new QButtonGroup(this);
    boardGroup->setExclusive(true);
    for (SmoothRadioButton *radio : {mainBoardRadio, chiNextRadio, allBoardsRadio})
        boardGroup->addButton(radio);
    // setChecked does not emit clicked, the signal connectParts uses for the boards. The filter is
    // therefore set beside it, with 2 for all boards as in the handler of that button; the two
    // lines must change together.
    allBoardsRadio->setChecked(true);
    marketBoardFilter = 2;

    wjfToggle = new QCheckBox(QStringLiteral("连接行情"), bar);
    lanLinkBox = new QCheckBox(QStringLiteral("联动"), bar);
    marketBox = new QCheckBox(QStringLiteral("市场"), bar);
    multiPeriodBox = new QCheckBox(QStringLiteral("多周期"), bar);
    for (QCheckBox *box : {wjfToggle, lanLinkBox, marketBox, multiPeriodBox})
        box->setProperty("xSurfaceCheck", true);
    // The switch can be used when thirdProgramEnabled is exactly 1. Its check mark follows the
    // realtime flag independently, so a disabled box may still be checked.
    wjfToggle->setEnabled(thirdProgramEnabled == 1);
    wjfToggle->setChecked(wjfRealtimeEnabled.load());
    lanLinkBox->setChecked(lanLinkEnabled);

    updateButton = new QPushButton(QStringLiteral("更新数据"), bar);
    updateButton->setObjectName(QStringLiteral("redbutton"));
    updateButton->setToolTip(QStringLiteral("同步最近行情和涨停榜数据！行情数据为昨收盘数据，实时数据需开启第三方行情服务，"
                                            "涨停榜属性数据在盘后18:30点更新。"));
    modelUpdateButton = new QPushButton(QStringLiteral("更新模型"), bar);
    modelUpdateButton->setObjectName(QStringLiteral("primaryButton"));
    modelUpdateButton->setToolTip(QStringLiteral("保存梯队等历史数据，为确保数据尽可能正确，请在18:30之后更新。"));
    customConceptButton = new QPushButton(QStringLiteral("自定义概念"), bar);
    customConceptButton->setObjectName(QStringLiteral("redbutton"));

    newsLabel = new QLabel(QStringLiteral("公告栏"), bar);
    newsLabel->setTextFormat(Qt::RichText);
    newsLabel->setFixedWidth(S(240));
    newsLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    newsLabel->setWordWrap(false);
    // Only web addresses leave the program (DesktopServices checks).
    connect(newsLabel, &QLabel::linkActivated, this, [](const QString &link) { DesktopServices::openUrl(QUrl(link)); });
    clockLabel = new QLabel(QStringLiteral("市场状态"), bar);
    clockLabel->setObjectName(QStringLiteral("marketClockLabel"));

    // The notice and the market state on the first line; the boards, the
    // switches and the buttons follow them while they fit, else go to a
    // second line, right aligned, so nothing is squeezed over its neighbour.
    const QList<QBoxLayout *> lines = RowFit::lineStack(bar, 2);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    QBoxLayout *first = lines.at(0);
    QBoxLayout *second = lines.at(1);
    second->setAlignment(Qt::AlignRight);
    first->addWidget(newsLabel);
    first->addStretch(1);
    first->addWidget(clockLabel);
    const QList<QList<QWidget *>> groups{{mainBoardRadio, chiNextRadio, allBoardsRadio},
                                         {wjfToggle, lanLinkBox, marketBox, multiPeriodBox},
                                         {updateButton, modelUpdateButton, customConceptButton}};
    // Every group starts on the first line, behind the stretch that pushes it to the right.
    // wrapGroups receives the same group lists, so a group moves to the other line as a unit and
    // its buttons are not torn apart.
    for (const QList<QWidget *> &group : groups) {
        for (QWidget *w : group)
            first->addWidget(w);
    }
    RowFit::wrapGroups(bar, lines, groups);
    return bar;
}

// Builds the narrow bar of two vertical tab buttons and the stack of pages beside it. buildTables
// must have run, because the concept page takes the two tables in.
QWidget *MarketPage::buildLeftStrip()
{
    leftStrip = new QWidget(this);
    leftStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The widest the strip may be on the concept page: at scale 1 it is 44 + 2 * 420 = 884. That
    // holds both groups at their maximum of 420, the tab bar of 38 and the gap of 4 between the
    // groups. showLeftPage applies or lifts this limit.
    conceptStripWidth = S(44, 40) + 2 * S(420);
    leftStrip->setMaximumWidth(conceptStripWidth);
    auto *stripLayout = new QHBoxLayout(leftStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);

    leftTabBar = new QWidget(leftStrip);
    leftTabBar->setObjectName(QStringLiteral("marketLeftTabBar"));
    leftTabBar->setFixedWidth(S(38, 32));
    leftTabBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *barLayout = new QVBoxLayout(leftTabBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // The buttons are checkable but belong to no exclusive group; showLeftPage sets both check
    // marks, so it is the place that keeps exactly one of them on.
    auto tabButton = [this](const QString &text) {
        auto *button = new QToolButton(leftTabBar);
        button->setText(text);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    chartTabButton = tabButton(QStringLiteral("图\n表"));
    conceptTabButton = tabButton(QStringLiteral("热\n点\n联\n动"));
    barLayout->addWidget(chartTabButton, 1);
    barLayout->addWidget(conceptTabButton, 1);

    leftStack = new QStackedWidget(leftStrip);
    leftStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    leftStack->setStyleSheet(QStringLiteral("QStackedWidget{border-top-left-radius:0px;border-bottom-left-radius:0px;}"
                                            "QStackedWidget > QWidget{border-top-left-radius:0px;"
                                            "border-bottom-left-radius:0px;}"));
    embeddedPanel = new EmbeddedNavChartPanel(QStringLiteral("Market/embedded_nav"), leftStack);
    embeddedPanel->setObjectName(QStringLiteral("marketLeftEmbeddedChartPage"));
    embeddedPanel->setStyleSheet(QStringLiteral(
        "QWidget#marketLeftEmbeddedChartPage{border-top-left-radius:0px;border-bottom-left-radius:0px;}"));
    // The order of the two addWidget calls fixes the page numbers: 0 is the chart and 1 the
    // relation tables. showLeftPage, toggleEmbeddedChart and the callers that pass 1 depend on it.
    leftStack->addWidget(embeddedPanel);

    conceptPage = new QWidget(leftStack);
    conceptPage->setObjectName(QStringLiteral("marketLeftConceptPage"));
    conceptPage->setStyleSheet(
        QStringLiteral("QWidget#marketLeftConceptPage{border-top-left-radius:0px;border-bottom-left-radius:0px;}"));
    auto *conceptLayout = new QHBoxLayout(conceptPage);
    conceptLayout->setContentsMargins(0, S(4, 4), 0, 0);
    conceptLayout->setSpacing(S(4, 4));
    conceptLayout->addWidget(buildRelationGroup(true), 1);
    conceptLayout->addWidget(buildRelationGroup(false), 1);
    leftStack->addWidget(conceptPage);

    stripLayout->addWidget(leftTabBar);
    stripLayout->addWidget(leftStack, 1);
    return leftStrip;
}

// Wires the finished parts together; it is called once, from the constructor, because a second
// call would run the handlers twice. Choices from the three right-hand tabs end in showStock, and
// requests of the embedded chart are passed on as signals of this page.
void MarketPage::connectParts()
{
    connect(rightTabWidget, &QTabWidget::currentChanged, this, &MarketPage::onRightTabChanged);
    connect(chartTabButton, &QToolButton::clicked, this, [this] { showLeftPage(0); });
    connect(conceptTabButton, &QToolButton::clicked, this, [this] { showLeftPage(1); });

    connect(multiPeriodBox, &QCheckBox::toggled, this, &MarketPage::setChartWindowOpen);
    connect(marketBox, &QCheckBox::stateChanged, this, &MarketPage::toggleSentimentPopup);
    // The clicked signal comes from the user, not from setChecked, so code can set a radio button
    // without running the filter. The numbers are 0 for the main board, 1 for ChiNext and 2 for
    // all.
    connect(mainBoardRadio, &QAbstractButton::clicked, this, [this] { setBoardFilter(0); });
    connect(chiNextRadio, &QAbstractButton::clicked, this, [this] { setBoardFilter(1); });
    connect(allBoardsRadio, &QAbstractButton::clicked, this, [this] { setBoardFilter(2); });
    // The main window sends these codes over the local link itself.
    const auto showCode = [this](const QString &code) { showStock(code, QString(), QString()); };
    connect(fightPage, &FightPage::telltdx, this, showCode);
    connect(limitUpPage, &LimitUpPage::telltdx, this, showCode);
    connect(modelTab, &ModelViewModel::telltdx, this, showCode);
    connect(customConceptButton, &QAbstractButton::clicked, this, &MarketPage::editCustomHots);
    connect(embeddedPanel, &EmbeddedNavChartPanel::keyWizardInput, this,
            [this](const QString &text) { emit embeddedChartKeyInput(text); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::requestFavoritePanel, this,
            [this](bool show) { emit requestFavoritePanel(show); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::addToFavoritePoolRequested, this,
            [this](const QString &code, const QString &name) { emit addToFavoritePoolRequested(code, name); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::rightPanelCollapsedChanged, this,
            &MarketPage::onRightPanelCollapsedChanged);
    connect(mainSplitter, &QSplitter::splitterMoved, this, &MarketPage::saveSplitterState);

    watchStockTable(conceptTable, conceptModel);
    watchStockTable(industryTable, industryModel);
    // The selection models must already be the final ones: setModel gives a view a new selection
    // model, and connections to the old one would stay silent. buildTables has set the models by
    // now.
    setRowSignalsConnected(true);
    connect(conceptTable, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { showListContextMenu(conceptTable, pos); });
    connect(industryTable, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &pos) { showListContextMenu(industryTable, pos); });
}

// Switches the row handlers of both tables through stored connection handles. Calls have to
// alternate: passing true twice would connect the handlers twice and lose the first handles, so a
// later false could no longer remove them.
void MarketPage::setRowSignalsConnected(bool connected)
{
    if (!connected) {
        disconnect(conceptRowConnection);
        disconnect(industryRowConnection);
        return;
    }
    conceptRowConnection = connect(conceptTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                   &MarketPage::onConceptLinkRowChanged);
    industryRowConnection = connect(industryTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                    &MarketPage::onIndustryLinkRowChanged);
}

bool MarketPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The null checks cover events that arrive before buildTables has stored both tables, as the
    // filter is installed earlier than that. An event of one table lays out the fill of both, and
    // the event itself is passed on rather than swallowed.
    if ((type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest) && conceptTable
        && industryTable
        && (watched == conceptTable || watched == industryTable || watched == conceptTable->horizontalHeader()
            || watched == industryTable->horizontalHeader())) {
        layoutHeaderRightFill(conceptTable);
        layoutHeaderRightFill(industryTable);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Left pages

void MarketPage::showLeftPage(int index)
{
    if (!leftStack)
        return;
    // An index other than 1 counts as the chart, so an unexpected number still leads to a valid
    // page.
    const bool concept = index == 1;
    leftStack->setCurrentIndex(concept ? 1 : 0);
    if (embeddedPanel) {
        // Read before setActive changes it; the branch below needs to know whether the chart was
        // already running.
        const bool wasActive = embeddedPanel->isActive();
        embeddedPanel->setActive(!concept);
        if (!concept) {
            // Coming to the chart page, the remembered stock is loaded if the chart does not show
            // it yet. If nothing has to be loaded, a chart that was inactive gets its realtime
            // source applied again, and one already active is left alone, so clicking the chart
            // tab twice does not reload it.
            if (!pendingCode.isEmpty() && !embeddedPanel->showsStock(pendingCode, pendingName, pendingMarket))
                embeddedPanel->setStock(pendingCode, pendingName, pendingMarket);
            else if (!wasActive)
                embeddedPanel->applyRealtimeSource();
        }
    }
    if (leftStrip)
        leftStrip->setMaximumWidth(concept ? conceptStripWidth : QWIDGETSIZE_MAX);
    for (QToolButton *button : {chartTabButton, conceptTabButton}) {
        if (!button)
            continue;
        const QSignalBlocker block(button);
        // A click on a checkable button flips it by itself, so clicking the tab already shown
        // would uncheck it. Setting both states from the page repairs that, with signals blocked
        // so the correction does not look like a further change.
        button->setChecked((button == conceptTabButton) == concept);
    }
    applyLeftTabStyle();
}

int MarketPage::currentLeftPage() const
{
    // Answers 0, the chart page, as long as there is no stack.
    return leftStack ? leftStack->currentIndex() : 0;
}

void MarketPage::toggleEmbeddedChart()
{
    if (leftStack)
        showLeftPage(leftStack->currentIndex() == 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Relation tables

// The stock of the row as the table shows it: a reload of the stock table
// drops the stocks that left it from the tables, not from the lists.
void MarketPage::onConceptLinkRowChanged(const QModelIndex &current)
{
    chooseStock(stockAtViewRow(conceptModel, current), true);
}

void MarketPage::onIndustryLinkRowChanged(const QModelIndex &current)
{
    chooseStock(stockAtViewRow(industryModel, current), false);
}

void MarketPage::chooseStock(Stock *stock, bool fromConceptTable)
{
    // A row without a stock, such as the invalid index when the current row is cleared, ends here:
    // nothing is requested and the description stays.
    if (!stock)
        return;
    // Copies: the answer to the request below refills the lists.
    const QString code = stock->code;
    const QString description = stock->description;
    // The request goes crosswise: a pick in the concept table asks for industry links, and one in
    // the industry table asks for concept links. With directly connected receivers the lists may
    // be refilled before emit returns, so stock must not be used from here on, just the copies.
    if (fromConceptTable)
        emit getindustrylinks(code);
    else
        emit getconceptlinks(code);
    descriptionBox->setPlainText(description);
    showStock(code, QString(), QString());
    emit telltdx(code);
}

void MarketPage::refreshConceptLinks()
{
    // Hands over the refilled concept list and repaints both tables. The row handlers stay
    // connected and no current row is restored here; refreshLists is the method that does both
    // with care.
    conceptModel->setRows(conceptStockList);
    conceptTable->viewport()->update();
    industryTable->viewport()->update();
}

void MarketPage::refreshIndustryLinks()
{
    industryModel->setRows(industryStockList);
    conceptTable->viewport()->update();
    industryTable->viewport()->update();
}

void MarketPage::refreshLists()
{
    // The same stocks stay current, wherever the refill put their rows.
    const Stock *concept = stockAtViewRow(conceptModel, conceptTable->currentIndex());
    const Stock *industry = stockAtViewRow(industryModel, industryTable->currentIndex());
    conceptModel->setRows(conceptStockList);
    industryModel->setRows(industryStockList);
    // Setting the current index below would otherwise run chooseStock, which requests links and
    // sends the code outside; the answer refills the lists, and a plain refresh would start the
    // cycle again.
    setRowSignalsConnected(false);
    const int conceptRow = viewRowOfStock(conceptModel, concept);
    const int industryRow = viewRowOfStock(industryModel, industry);
    // A negative row means the stock is no longer shown; the invalid index then leaves the table
    // without a current row instead of jumping to a neighbour.
    conceptTable->setCurrentIndex(conceptRow >= 0 ? conceptModel->index(conceptRow, 0) : QModelIndex());
    industryTable->setCurrentIndex(industryRow >= 0 ? industryModel->index(industryRow, 0) : QModelIndex());
    setRowSignalsConnected(true);
}

void MarketPage::clearMarketLists()
{
    // The data is emptied first and the views are set from it afterwards, so a view is not
    // refilled from old entries. The limit-up board and the fight page hold views of their own and
    // are told separately.
    conceptStockList.clear();
    industryStockList.clear();
    clearStrengthList();
    conceptModel->setRows(conceptStockList);
    industryModel->setRows(industryStockList);
    limitUpPage->reloadStrengthBoard();
    fightPage->ClearKelvaneView();
}

void MarketPage::showListContextMenu(QTableView *table, const QPoint &pos)
{
    if (!table || !table->model())
        return;
    const QModelIndex index = table->indexAt(pos);
    if (!index.isValid())
        return;
    // Making the row current runs its row handler as a left click does, so a right click on
    // another row also requests links and shows that stock. It happens before the menu opens.
    table->selectRow(index.row());
    table->setCurrentIndex(index);
    // The stock is taken now: the list may be refilled while the menu is open.
    QString code, name;
    if (!favoriteOfRow(table, index.row(), code, name))
        return;
    QMenu menu(this);
    QAction *add = menu.addAction(QStringLiteral("添加到自选"));
    // exec waits for the user and returns null when the menu is dismissed, which differs from add,
    // so nothing is sent then.
    if (menu.exec(table->viewport()->mapToGlobal(pos)) == add)
        emit addToFavoritePoolRequested(code, name);
}

QString MarketPage::nameWithoutBoardCount(const QString &text)
{
    // Cuts a trailing whole number that a blank separates from the name: "AB CD 3" becomes "AB
    // CD", while "AB CD" and "AB3" stay whole. Trimming first means a blank found cannot be at
    // position 0, so a result of 0 or less stands for no blank.
    const QString name = text.trimmed();
    const int blank = name.lastIndexOf(QLatin1Char(' '));
    if (blank <= 0)
        return name;
    bool number = false;
    name.mid(blank + 1).toInt(&number, 10);
    return number ? name.left(blank).trimmed() : name;
}

bool MarketPage::favoriteOfRow(const QTableView *table, int row, QString &code, QString &name)
{
    if (!table || !table->model())
        return false;
    // Column 1 carries both parts: the stock code as its tool tip and the name as its text. The
    // blank that the delegate puts before a marked name is added while drawing and does not appear
    // here. The outputs are written even when the result is false, so callers must test it before
    // using them.
    const QModelIndex cell = table->model()->index(row, 1);
    code = cell.data(Qt::ToolTipRole).toString().trimmed();
    name = nameWithoutBoardCount(cell.data(Qt::DisplayRole).toString());
    return !code.isEmpty() && !name.isEmpty();
}

void MarketPage::addRowToFavorites(QTableView *table, int row)
{
    // Does the same as the menu entry but without asking; a row lacking a code or a name is passed
    // over silently.
    QString code, name;
    if (favoriteOfRow(table, row, code, name))
        emit addToFavoritePoolRequested(code, name);
}

// ---------------------------------------------------------------------------
// Link and hot buttons

void MarketPage::rebuildLinkButtons(const QString &items, QWidget **host)
{
    // Takes the address of the member that holds the host, so a host not built yet is passed over.
    // What follows replaces the buttons in that host with one for each part of the text.
    if (!host || !*host)
        return;
    QWidget *target = *host;
    if (QLayout *old = target->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // A click on such a button emits hotconceptlinks, and a receiver may rebuild this
                // row before the click has finished. Deleting the button at once would pull it
                // from under its own handler; hiding it and deleting it later avoids that.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // A widget holds one layout at a time, so the old one must be gone before the new grid can
        // be installed.
        delete old;
    }
    if (items.isEmpty())
        return;
    // "A+B" gives two buttons. An empty part is kept and gives a button without text, so the count
    // of buttons follows the count of separators.
    const QStringList parts = items.split(QLatin1Char('+'), Qt::KeepEmptyParts);
    const QString style = linkButtonStyle();
    QList<QWidget *> buttons;
    for (const QString &part : parts) {
        auto *button = new QPushButton(part, target);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(style);
        // A skin switch restyles the buttons it finds by this mark.
        button->setProperty("xSkinLink", true);
        buttons << button;
        // The captured pointer stays valid, because the connection ends with the button that sends
        // it. The page is switched before the request, so the tables are already in view when the
        // answer fills them.
        connect(button, &QPushButton::clicked, this, [this, button] {
            showLeftPage(1);
            emit hotconceptlinks(button->text());
        });
    }
    // Seven to a row, fewer while the group is narrower: the buttons never
    // widen their group past its share of the page.
    RowFit::gridWrap(target, buttons, 7, S(4, 4), 0);
    // Brings back a host that showCustomHots hid when its list was empty.
    target->show();
}

void MarketPage::buildHotIndustryButtons(QWidget *host)
{
    // Earlier buttons are dropped, but the new grid needs a host without a layout, as a widget
    // refuses a second one. The five buttons start without text and do nothing until they are
    // given one.
    for (QAbstractButton *button : qAsConst(hotIndustryButtons))
        button->deleteLater();
    hotIndustryButtons.clear();
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString style = QStringLiteral("background-color: transparent; color:%1; border: 1px; font-weight: bold;"
                                         "font-size: %2px;")
                              .arg(skinColorTable.accentText, QString::number(14 * uiScaleFactor));
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(host);
        button->setStyleSheet(style);
        button->setCursor(Qt::PointingHandCursor);
        grid->addWidget(button, 0, i);
        hotIndustryButtons.append(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // The handler looks the button up by position and reads its text at the click, so a
            // changed industry name needs no new connection. The check covers a list that has
            // become shorter meanwhile.
            if (i >= hotIndustryButtons.size())
                return;
            const QString text = hotIndustryButtons.at(i)->text();
            if (text.isEmpty())
                return;
            showLeftPage(1);
            emit hotindustrylinks(text);
        });
    }
}

void MarketPage::buildHotConceptButtons(QWidget *host)
{
    // Works like the industry row, with seven places and the same need for a host without a
    // layout. These buttons differ in starting hidden, so unused places take no room in the grid.
    for (QAbstractButton *button : qAsConst(hotConceptButtons))
        button->deleteLater();
    hotConceptButtons.clear();
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(S(6, 6));
    grid->setVerticalSpacing(S(2, 2));
    const QString style =
        QStringLiteral("background-color: transparent; color:%1; border: 0px; text-align:center;").arg(hotTitleColor().name());
    for (int i = 0; i < 7; ++i) {
        auto *button = new QPushButton(host);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->hide();
        button->setStyleSheet(style);
        grid->addWidget(button, 0, i);
        hotConceptButtons.append(button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (i >= hotConceptButtons.size())
                return;
            // Trimmed before the test, so a text of blanks alone counts as empty and sends no
            // request.
            const QString text = hotConceptButtons.at(i)->text().trimmed();
            if (text.isEmpty())
                return;
            showLeftPage(1);
            emit hotconceptlinks(text);
        });
    }
}

// ---------------------------------------------------------------------------
// Right tabs, charts and the sentiment window

QString MarketPage::currentRightTabText() const
{
    // Returns the fixed words rather than the label on the tab bar, so callers can compare them
    // with the constants. The numbers follow the addTab order in the constructor; with no current
    // tab the index is -1 and the result is empty.
    switch (rightTabWidget->currentIndex()) {
    case 0: return fightTabText;
    case 1: return limitUpTabText;
    case 2: return ladderTabText;
    default: return QString();
    }
}

QWidget *MarketPage::currentRightTab() const
{
    return rightTabWidget->currentWidget();
}

// ---------------------------------------------------------------------------
// Custom hot concepts

void MarketPage::showCustomHots(const QString &names)
{
    // Shows exactly the names given. An empty text removes the old buttons and hides the host,
    // whereas reloadCustomHots leaves the row alone in that case.
    if (!names.isEmpty()) {
        rebuildLinkButtons(names, &customHotsHost);
        return;
    }
    rebuildLinkButtons(QString(), &customHotsHost);
    customHotsHost->hide();
}

void MarketPage::reloadCustomHots()
{
    // A missing settings store reads as an empty value and so changes nothing on the page.
    const QString value = tradeSettings ? tradeSettings->value(QStringLiteral("Custom/hots")).toString().trimmed() : QString();
    const QString names = CustomHotsDialog::namesOfHotsValue(value);
    // Nothing to show keeps the buttons built before.
    if (!names.isEmpty())
        rebuildLinkButtons(names, &customHotsHost);
}

void MarketPage::editCustomHots()
{
    CustomHotsDialog dialog(CustomHotsDialog::loadEntries(), this);
    // Leaving the dialog without accepting keeps both the stored list and the buttons as they
    // were.
    if (ChartMenus::runDialog(&dialog) != QDialog::Accepted)
        return;
    QString shown, error;
    // Besides its result, save hands back the names to show and, for the warning below, the reason
    // of a failure.
    const bool saved = CustomHotsDialog::save(dialog.entries(), &shown, &error);
    // The names are this run's either way; only a saved list comes back.
    showCustomHots(shown);
    if (!saved) {
        Prompts::instance().warning(this, tr("保存失败"), tr("自定义概念未能保存：%1").arg(error));
        return;
    }
    Prompts::instance().information(this, tr("提示"), tr("自定义概念更新完成！"));
}
