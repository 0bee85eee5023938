#include "mainwindow.h"

#include "chartview.h"
#include "configpage.h"
#include "marketpage.h"

#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

void MainWindow::connectConfigPage()
{
    connect(configPage, &ConfigPage::changeskin, this, &MainWindow::changeskin);
    connect(configPage, &ConfigPage::klineColorSchemeApplied, this, &MainWindow::applyKlineColorScheme);
    connect(configPage->navList, &QListWidget::currentRowChanged, this, &MainWindow::updateChatDisplayOn);
    connect(configPage, &ConfigPage::thirdPartyProgramChanged, this, [this](bool enabled) {
        QPushButton *toggle = marketPage ? marketPage->wjfToggle : nullptr;
        if (!toggle)
            return;
        toggle->setEnabled(enabled);
        if (enabled || !toggle->isChecked())
            return;
        {
            const QSignalBlocker block(toggle);
            toggle->setChecked(false);
        }
        // The 网际风 source was live: without this the quote stream stayed
        // stopped and the charts kept no source at all.
        setWjfRealtime(false);
    });
    // loadreson, clearstock, updatepinyin and rebuildEnergyRequested are
    // served by the data-update workflows (setupDataUpdates).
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
