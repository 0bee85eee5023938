#include "marketpage.h"

#include "desktopservices.h"
#include "standinlabel.h"

#include <QCheckBox>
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
}

bool LimitUpPage::todaySelected() const
{
    return todayButton && todayButton->isChecked();
}

void clearStrengthList() {}

void rebuildStrengthList() {}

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
}

void MarketPage::showStock(const QString &code, const QString &name, const QString &market)
{
    Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
}

void MarketPage::showStockInChart(const QString &code, const QString &name, const QString &market)
{
    Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
}

void MarketPage::toggleEmbeddedChart()
{
    if (embeddedPanel)
        leftStack->setCurrentWidget(leftStack->currentWidget() == embeddedPanel ? leftStack->widget(0) : embeddedPanel);
}

void MarketPage::setEmbeddedChartPanel(QWidget *panel)
{
    if (!panel || embeddedPanel)
        return;
    embeddedPanel = panel;
    panel->setObjectName(QStringLiteral("marketLeftEmbeddedChartPage"));
    leftStack->addWidget(panel);
}

void MarketPage::onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                                const QString &market)
{
    Q_UNUSED(type) Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
}
