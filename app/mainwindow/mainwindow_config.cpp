#include "mainwindow.h"

#include "chartview.h"
#include "configpage.h"
#include "marketpage.h"

#include <QDebug>
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

void MainWindow::connectConfigPage()
{
    // The settings page's own: the chat display follows its current row.
    // The rest of its rows are made with the window's wiring.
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
