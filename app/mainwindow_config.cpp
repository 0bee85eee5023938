#include "mainwindow.h"

#include "chartview.h"
#include "configpage.h"

#include <QDialog>
#include <QGroupBox>
#include <QListWidget>

void MainWindow::connectConfigPage()
{
    connect(configPage, &ConfigPage::changeskin, this, &MainWindow::changeskin);
    connect(configPage, &ConfigPage::klineColorSchemeApplied, this, &MainWindow::applyKlineColorScheme);
    connect(configPage->navList, &QListWidget::currentRowChanged, this, &MainWindow::updateChatDisplayOn);
}

void MainWindow::applyKlineColorScheme(const QString &schemeId)
{
    // The views read the active scheme from the settings themselves.
    Q_UNUSED(schemeId)
    ChartView::applyColorSchemeToAll();
}

void MainWindow::updateChatDisplayOn()
{
    const bool shown = loggedIn && settingsDialog && settingsDialog->isVisible() && configPage
                       && configPage->currentRow() == ConfigPage::ChatRow;
    // The login hides the chat group; a logged-in user who opens the page
    // gets it back.
    if (shown && configPage->chatGroup)
        configPage->chatGroup->show();
    chatDisplayOn = shown;
}
