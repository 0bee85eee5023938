#include "marketpage.h"

#include "desktopservices.h"
#include "embeddednavchartpanel.h"
#include "standinlabel.h"

#include "limitupmodel.h"
#include "toplist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

LimitUpPage::LimitUpPage(QWidget *parent)
    : QWidget(parent)
{
    todayButton = new QPushButton(QStringLiteral("今日"), this);
    todayButton->setCheckable(true);
    todayButton->setChecked(true);
    todayButton->hide();
    yesterdayButton = new QPushButton(QStringLiteral("昨日"), this);
    weekButton = new QPushButton(QStringLiteral("周榜"), this);
    for (QPushButton *b : {yesterdayButton, weekButton}) {
        b->setCheckable(true);
        b->hide();
    }
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QPushButton *b : {todayButton, yesterdayButton, weekButton})
        group->addButton(b);
    boardModel = new LimitupModel(this);
}

bool LimitUpPage::todaySelected() const
{
    return todayButton && todayButton->isChecked();
}

bool LimitUpPage::yesterdaySelected() const
{
    return yesterdayButton && yesterdayButton->isChecked();
}

bool LimitUpPage::weekSelected() const
{
    return weekButton && weekButton->isChecked();
}

ModelViewModel::ModelViewModel(QWidget *parent)
    : QWidget(parent)
{
    ladderDateEdit = new QDateEdit(this);
    ladderDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    sourceBox = new QComboBox(this);
    sourceBox->addItems({QStringLiteral("数据库"), QStringLiteral("榜单文件")});
    toplistModel = new Toplist(this);
    ladderDateEdit->hide();
    sourceBox->hide();
}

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
    newsLabel->setTextFormat(Qt::RichText);
    // Only web addresses leave the program (DesktopServices checks).
    connect(newsLabel, &QLabel::linkActivated, this, [](const QString &link) { DesktopServices::openUrl(QUrl(link)); });
    header->addWidget(dateEdit);
    header->addWidget(clockLabel);
    header->addStretch(1);
    header->addWidget(newsLabel);
    layout->addLayout(header);

    leftStack = new QStackedWidget(this);
    leftStack->addWidget(makeStandInLabel(QStringLiteral("市场"), leftStack));
    layout->addWidget(leftStack, 1);
    embeddedPanel = new EmbeddedNavChartPanel(QStringLiteral("Market/embedded_nav"), leftStack);
    embeddedPanel->setObjectName(QStringLiteral("marketLeftEmbeddedChartPage"));
    leftStack->addWidget(embeddedPanel);
    leftStack->setCurrentWidget(embeddedPanel);
    connect(leftStack, &QStackedWidget::currentChanged, this,
            [this] { embeddedPanel->setActive(leftStack->currentWidget() == embeddedPanel); });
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
    fightPage = new FightPage(this);
    limitUpPage = new LimitUpPage(this);
    modelTab = new ModelViewModel(this);
    for (QWidget *w : {static_cast<QWidget *>(updateButton), static_cast<QWidget *>(modelUpdateButton),
                       static_cast<QWidget *>(wjfToggle), static_cast<QWidget *>(lanLinkBox),
                       static_cast<QWidget *>(conceptLabel), static_cast<QWidget *>(industryLabel),
                       static_cast<QWidget *>(descriptionBox), static_cast<QWidget *>(fightPage),
                       static_cast<QWidget *>(limitUpPage), static_cast<QWidget *>(modelTab)})
        w->hide();
    linkButtonGrid = new QGridLayout;
    layout->addLayout(linkButtonGrid);
    applyTheme();
}

void MarketPage::applyTheme()
{
    clockLabel->setStyleSheet(QString());
    embeddedPanel->applyTheme();
}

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

void MarketPage::showStock(const QString &code, const QString &name, const QString &market)
{
    embeddedPanel->setStock(code, name, market);
}

void MarketPage::showStockInChart(const QString &code, const QString &name, const QString &market)
{
    if (leftStack->currentWidget() == embeddedPanel)
        embeddedPanel->setStock(code, name, market);
}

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
