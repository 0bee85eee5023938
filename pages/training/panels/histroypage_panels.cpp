// The room's side panels, its tabs, the sentiment page and its events.

#include "histroypage.h"

#include "coloredtableview.h"
#include "desktopservices.h"
#include "globals.h"
#include "pairview.h"
#include "prompts.h"
#include "roomhelpers.h"
#include "texteditwithim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

bool HistroyPage::isTraceTabActive() const
{
    if (!isVisible() || !leftTabGroup || !leftTabStack)
        return false;
    const QAbstractButton *trace = leftTabGroup->button(1);
    return trace && trace->isChecked() && leftTabStack->currentIndex() == 1;
}

void HistroyPage::selectLeftTab(int id)
{
    leftTabStack->setCurrentIndex(id == 1 || id == 2 ? id : 0);
}

void HistroyPage::collapsePanel(QWidget *panel, const QString &key, bool collapsed)
{
    panel->setVisible(!collapsed);
    if (tradeSettings)
        tradeSettings->setValue(key, collapsed);
    layout()->invalidate();
    updateGeometry();
}

void HistroyPage::restorePanelCollapse()
{
    if (!tradeSettings)
        return;
    const struct
    {
        QToolButton *toggle;
        QWidget *panel;
        const char *key;
    } panels[] = {{energyToggle, energyPanel, "StoneRoom/collapseEnergyPanel"},
                  {secretsToggle, secretsPanel, "StoneRoom/collapseSecretsPanel"}};
    for (const auto &p : panels) {
        const bool collapsed = tradeSettings->value(QLatin1String(p.key), false).toBool();
        const QSignalBlocker quiet(p.toggle);
        p.toggle->setChecked(collapsed);
        p.panel->setVisible(!collapsed);
    }
    layout()->invalidate();
    updateGeometry();
}

void HistroyPage::cycleSidePanels()
{
    if (!isVisible() || window() != QApplication::activeWindow())
        return;
    const bool energyCollapsed = energyToggle->isChecked();
    const bool secretsCollapsed = secretsToggle->isChecked();
    // Both shown -> energy collapsed -> both collapsed -> secrets collapsed -> both shown.
    if (!energyCollapsed && !secretsCollapsed)
        energyToggle->setChecked(true);
    else if (energyCollapsed && !secretsCollapsed)
        secretsToggle->setChecked(true);
    else if (energyCollapsed)
        energyToggle->setChecked(false);
    else
        secretsToggle->setChecked(false);
}

void HistroyPage::openSentimentPage()
{
    const QString path = appDirPath + QStringLiteral("/data/sentiment/index.html");
    if (QFileInfo(path).isFile()) {
        DesktopServices::openExternalUrl(QUrl::fromLocalFile(path));
        return;
    }
    Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("文件不存在：\n%1").arg(path));
}

bool HistroyPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool tableOrHeader = (hisLimitupTable && (watched == hisLimitupTable
                                                    || watched == hisLimitupTable->horizontalHeader()))
                               || (energyTable && (watched == energyTable || watched == energyTable->horizontalHeader()));
    if (tableOrHeader && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest)) {
        layoutHeaderRightFill(hisLimitupTable);
        layoutHeaderRightFill(energyTable);
    }

    filterCompareLine(watched, event);

    // Leaving the notes editor writes a changed local note back; the editor
    // itself still sees the focus leave.
    if (tacticsEditor && watched == tacticsEditor && type == QEvent::FocusOut)
        saveShownNote();
    return QWidget::eventFilter(watched, event);
}

void HistroyPage::filterCompareLine(QObject *watched, QEvent *event)
{
    if (viewMode != 2) {
        dragReferenceLine = false;
        return;
    }
    const QEvent::Type type = event->type();
    const bool host = watched == mainHost.data() || watched == subHost.data();
    bool chart = false;
    for (const QPointer<PairView> &view : qAsConst(pairViews)) {
        if (view && watched == view->widget())
            chart = true;
    }
    if (host && type == QEvent::Resize)
        updateCompareOverlays();
    if (!host && !chart)
        return;
    auto *widget = qobject_cast<QWidget *>(watched);
    const auto setRatioAt = [this, widget](const QMouseEvent *mouse) {
        if (widget && widget->width() > 1)
            setCompareRatio(double(mouse->pos().x()) / (widget->width() - 1));
    };
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragReferenceLine = true;
            setRatioAt(mouse);
        }
    } else if (type == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (dragReferenceLine && (mouse->buttons() & Qt::LeftButton))
            setRatioAt(mouse);
    } else if (type == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            dragReferenceLine = false;
    }
}

void HistroyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshToolBarButtons();
    onFocusedChartChanged(chartCmdWindowId.isEmpty() ? mainViewId() : chartCmdWindowId);
    if (!reloadArmed)
        return;
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            reloadChartPair();
    });
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && realtimeMode)
            switchRealtimeSource();
    });
    QTimer::singleShot(0, this, [this] { syncSubViewOnShow(); });
}

void HistroyPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutTacticResults();
}
