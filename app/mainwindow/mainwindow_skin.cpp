#include "mainwindow.h"

#include "custompage.h"
#include "detachedpagewindow.h"
#include "globals.h"
#include "histroypage.h"
#include "marketpage.h"
#include "skinstyle.h"
#include "topbar.h"
#include "tradepage.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

void MainWindow::changeskin(const QString &path)
{
    QString sheet;
    if (!readStyleSheet(path, &sheet))
        return;
    applySkinSheet(sheet);
    // Icons tinted for the old skin sit in the cache.
    QPixmapCache::clear();

    restyleTopBar();
    restylePages();
    emit command(2);
    restyleMarketPage();

    if (tradeSettings)
        tradeSettings->setValue(QStringLiteral("Setup/skin"), QString::number(skinIndex));

    if (QWidget *central = centralWidget()) {
        zeroGroupBoxTableMargins(central);
        tightenGroupBoxSpacing(central);
    }
    restyleStatusBar();
    // Polishing after the new sheet reaches every child settles the status
    // bar's sizes once more on the next turn.
    QTimer::singleShot(0, this, [this] { restyleStatusBar(); });
    refreshSkinLinks();
}

void MainWindow::restyleStatusBar()
{
    if (auto *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
        applyStatusBarPalette(bar);
    applyIndexBarStyle(this);
    refreshIndexBar();
    if (auto *indexBar = findChild<QWidget *>(QStringLiteral("indexBar"))) {
        indexBar->style()->unpolish(indexBar);
        indexBar->style()->polish(indexBar);
        indexBar->update();
    }
}

// The top bar re-tints its icons (dark icons unless the skin is light),
// then is re-polished and repainted.
void MainWindow::restyleTopBar()
{
    for (TopBar *bar : findChildren<TopBar *>()) {
        bar->applyIconTheme(skinIndex != 0);
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
        bar->update();
    }
}

// The training room, the navigation page, the trading page, then every
// detached page window still open, in this order.
void MainWindow::restylePages()
{
    // Hidden and detached pages too: each is seen again later as it is now.
    if (trainingPage)
        trainingPage->applyStoneRoomTheme();
    if (navPage)
        navPage->applyTheme();
    if (tradePage)
        tradePage->applyTheme();
    for (const QPointer<DetachedPageWindow> &window : detachedWindows) {
        if (window)
            window->applySkin();
    }
}

// The market page's labels and its custom hot-concept buttons.
void MainWindow::restyleMarketPage()
{
    if (!marketPage)
        return;
    marketPage->applyLabelStyles();
    marketPage->reloadCustomHots();
}

// The index entries' quotes in the new colours, fitted to the bar's width.
void MainWindow::refreshIndexBar()
{
    updateIndexBar();
}

// The help link and, with two or more announcements, the announcement link,
// in indexAccentColor of the status bar.
void MainWindow::refreshSkinLinks()
{
    for (QLabel *label : {helpLinkLabel, announcementLinkLabel}) {
        const QVariant path = label ? label->property("skinLinkPath") : QVariant();
        if (path.isValid())
            label->setText(tokenLink(path.toString(), label->property("skinLinkText").toString()));
    }
}

// The label keeps what it links to, so that a skin switch can draw the link
// again in the new skin's colour.
void MainWindow::setSkinLink(QLabel *label, const QString &path, const QString &text)
{
    label->setProperty("skinLinkPath", path);
    label->setProperty("skinLinkText", text);
    label->setText(tokenLink(path, text));
}
