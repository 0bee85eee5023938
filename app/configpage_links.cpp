#include "configpage.h"

#include <QBoxLayout>
#include <QGridLayout>

// The 联动 and 导航 pages, the maintenance buttons and the tactic names.

void ConfigPage::buildLinkPage(QVBoxLayout *page)
{
    page->addStretch();
}

void ConfigPage::buildNavPage(QVBoxLayout *page)
{
    page->addStretch();
}

void ConfigPage::buildMaintenanceRows(QGridLayout *marketGrid)
{
    Q_UNUSED(marketGrid)
}

void ConfigPage::buildTacticGroup(QVBoxLayout *page)
{
    Q_UNUSED(page)
}

void ConfigPage::fillLinkValues()
{
}

void ConfigPage::connectButtons()
{
}
