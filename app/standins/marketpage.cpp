/*
 * Lays out the market page as a header row over a splitter, with a stacked left side and a tabbed
 * right side, and passes traffic between the shell and the embedded chart panel. The panel's
 * signals leave as the page's own signals, and calls such as showStock go straight down to the
 * panel. Which left page is current decides whether the panel is active and whether some calls
 * reach it. The market check box and the sentiment window follow each other, with signals blocked
 * on the way back.
 */
#include "marketpage.h"

#include "desktopservices.h"
#include "embeddednavchartpanel.h"
#include "standinlabel.h"

#include "strengthlist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

MarketPage::MarketPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    dateEdit = new QDateEdit(this);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setObjectName(QStringLiteral("marketDateEdit"));
    clockLabel = new QLabel(this);
    clockLabel->setObjectName(QStringLiteral("marketClockLabel"));
    newsLabel = new QLabel(this);
    newsLabel->setObjectName(QStringLiteral("marketNewsLabel"));
    // Rich text makes anchors clickable. QLabel does not open them itself unless openExternalLinks
    // is set, so a click arrives as linkActivated.
    newsLabel->setTextFormat(Qt::RichText);
    // Only web addresses leave the program (DesktopServices checks).
    connect(newsLabel, &QLabel::linkActivated, this, [](const QString &link) { DesktopServices::openUrl(QUrl(link)); });
    header->addWidget(dateEdit);
    header->addWidget(clockLabel);
    header->addStretch(1);
    header->addWidget(newsLabel);
    layout->addLayout(header);

    auto *split = new QSplitter(Qt::Horizontal, this);
    leftStack = new QStackedWidget(split);
    // Must stay the first page added: toggleEmbeddedChart goes back to it as widget(0).
    leftStack->addWidget(makeStandInLabel(QStringLiteral("市场"), leftStack));
    rightTabWidget = new QTabWidget(split);
    rightTabWidget->setObjectName(QStringLiteral("rightTabWidget"));
    // The window keeps the sizes it had before the tabs were real: a small
    // window squeezes them instead of pushing the panels below aside.
    rightTabWidget->setMinimumSize(1, 1);
    fightPage = new FightPage(rightTabWidget);
    limitUpPage = new LimitUpPage(rightTabWidget);
    modelTab = new ModelViewModel(rightTabWidget);
    rightTabWidget->addTab(fightPage, tr("Kelvane"));
    rightTabWidget->addTab(limitUpPage, tr("涨停"));
    rightTabWidget->addTab(modelTab, tr("梯队"));
    // Both widgets are already children of the splitter; adding them in this order fixes which one
    // is left and which is right.
    split->addWidget(leftStack);
    split->addWidget(rightTabWidget);
    layout->addWidget(split, 1);
    embeddedPanel = new EmbeddedNavChartPanel(QStringLiteral("Market/embedded_nav"), leftStack);
    embeddedPanel->setObjectName(QStringLiteral("marketLeftEmbeddedChartPage"));
    leftStack->addWidget(embeddedPanel);
    leftStack->setCurrentWidget(embeddedPanel);
    // Connected after the first setCurrentWidget, so setActive is called from here only on later
    // page changes.
    connect(leftStack, &QStackedWidget::currentChanged, this,
            [this] { embeddedPanel->setActive(leftStack->currentWidget() == embeddedPanel); });
    // The panel's requests are passed on as signals of the page, so the shell can connect to the
    // page alone.
    connect(embeddedPanel, &EmbeddedNavChartPanel::keyWizardInput, this,
            [this](const QString &text) { emit embeddedChartKeyInput(text); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::requestFavoritePanel, this,
            [this](bool show) { emit requestFavoritePanel(show); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::addToFavoritePoolRequested, this,
            [this](const QString &code, const QString &name) { emit addToFavoritePoolRequested(code, name); });
    connect(embeddedPanel, &EmbeddedNavChartPanel::rightPanelCollapsedChanged, this,
            &MarketPage::setRightAreaCollapsed);

    // Built so the shell can reach them; not shown until the page is real.
    updateButton = new QPushButton(QStringLiteral("更新数据"), this);
    modelUpdateButton = new QPushButton(QStringLiteral("更新模型"), this);
    wjfToggle = new QPushButton(QStringLiteral("网际风"), this);
    wjfToggle->setCheckable(true);
    lanLinkBox = new QCheckBox(QStringLiteral("联动"), this);
    conceptLabel = new QLabel(this);
    industryLabel = new QLabel(this);
    descriptionBox = new QTextEdit(this);
    // Children without a layout would be drawn over the page's top left corner once it is shown,
    // hence the hiding. The casts give the braced list one element type.
    for (QWidget *w : {static_cast<QWidget *>(updateButton), static_cast<QWidget *>(modelUpdateButton),
                       static_cast<QWidget *>(wjfToggle), static_cast<QWidget *>(lanLinkBox),
                       static_cast<QWidget *>(conceptLabel), static_cast<QWidget *>(industryLabel),
                       static_cast<QWidget *>(descriptionBox)})
        w->hide();
    marketBox = new QCheckBox(QStringLiteral("市场"), this);
    // The header holds date 0, clock 1, stretch 2 and news 3, so index 2 puts the box right after
    // the clock and before the stretch.
    header->insertWidget(2, marketBox);
    connect(marketBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            openSentimentDialog();
        else if (sentimentDialog)
            sentimentDialog->close();
    });
    linkButtonGrid = new QGridLayout;
    layout->addLayout(linkButtonGrid);
    // Comes last because applyTheme uses clockLabel and embeddedPanel without a null check.
    applyTheme();
}

void MarketPage::applyTheme()
{
    // An empty style sheet drops the label's own colours, so it takes the inherited look again.
    clockLabel->setStyleSheet(QString());
    embeddedPanel->applyTheme();
}

// The titles went through tr(), so a caller that compares this text depends on the language in
// use.
QString MarketPage::currentRightTabText() const
{
    return rightTabWidget->tabText(rightTabWidget->currentIndex());
}

QWidget *MarketPage::currentRightTab() const
{
    return rightTabWidget->currentWidget();
}

void MarketPage::clearMarketLists()
{
    // The list is emptied before the board reloads, so that the board shows it empty.
    clearStrengthList();
    limitUpPage->reloadStrengthBoard();
    fightPage->ClearKelvaneView();
}

void MarketPage::openSentimentDialog()
{
    bool created = false;
    TopStatePage::openOrRaise(sentimentDialog, this, &created);
    // Emitted for a new window only, so a listener that wires the dialog on this signal does not
    // wire a raised one twice.
    if (created)
        emit popwincreate();
}

void MarketPage::unchecked()
{
    // Without the blocker the untick would emit toggled, and the constructor's handler would close
    // the dialog a second time.
    const QSignalBlocker block(marketBox);
    marketBox->setChecked(false);
}

// While the label page is current the call is dropped and not remembered for later.
void MarketPage::applyRealtimeSource()
{
    if (leftStack->currentWidget() == embeddedPanel)
        embeddedPanel->applyRealtimeSource();
}

QString MarketPage::currentCode() const
{
    return embeddedPanel->currentCode();
}

QString MarketPage::currentName() const
{
    return embeddedPanel->currentName();
}

void MarketPage::setFavoritePanelChecked(bool checked)
{
    embeddedPanel->setFavoritePanelChecked(checked);
}

// Sets the stock even while the chart is hidden, unlike showStockInChart, which then does nothing.
void MarketPage::showStock(const QString &code, const QString &name, const QString &market)
{
    embeddedPanel->setStock(code, name, market);
}

void MarketPage::showStockInChart(const QString &code, const QString &name, const QString &market)
{
    if (leftStack->currentWidget() == embeddedPanel)
        embeddedPanel->setStock(code, name, market);
}

// Swaps the panel and page 0. The change fires currentChanged, which switches the panel's active
// state along with it.
void MarketPage::toggleEmbeddedChart()
{
    if (embeddedPanel)
        leftStack->setCurrentWidget(leftStack->currentWidget() == embeddedPanel ? leftStack->widget(0) : embeddedPanel);
}

void MarketPage::onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                                const QString &market)
{
    embeddedPanel->onKeyWizardSearch(type, code, name, market);
}
