// The room's side panels, its tabs, the sentiment page and its events.

#include "histroypage.h"

#include "coloredtableview.h"
#include "desktopservices.h"
#include "globals.h"
#include "pairview.h"
#include "prompts.h"
#include "roomhelpers.h"
#include "scaledpx.h"
#include "texteditwithim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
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

QString HistroyPage::collapseKeyOf(const QWidget *panel) const
{
    return panel == energyPanel ? QStringLiteral("StoneRoom/collapseEnergyPanel")
                                : QStringLiteral("StoneRoom/collapseSecretsPanel");
}

void HistroyPage::collapsePanel(QWidget *panel, bool collapsed)
{
    collapsedPanels.removeAll(panel);
    clickedPanels.removeAll(panel);
    if (collapsed)
        collapsedPanels << panel;
    else
        clickedPanels << panel;
    if (tradeSettings)
        tradeSettings->setValue(collapseKeyOf(panel), collapsed);
    fitSidePanels();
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
    } panels[] = {{energyToggle, energyPanel}, {secretsToggle, secretsPanel}};
    for (const auto &p : panels) {
        const bool collapsed = tradeSettings->value(collapseKeyOf(p.panel), false).toBool();
        collapsedPanels.removeAll(p.panel);
        if (collapsed)
            collapsedPanels << p.panel;
        const QSignalBlocker quiet(p.toggle);
        p.toggle->setChecked(collapsed);
        p.panel->setVisible(!collapsed);
    }
    layout()->invalidate();
    updateGeometry();
}

void HistroyPage::fitSidePanels()
{
    if (!energyPanel || !secretsPanel || !energyToggle || !secretsToggle || !sidePanelsRow)
        return;
    const struct
    {
        QWidget *panel;
        QToolButton *toggle;
    } parts[] = {{energyPanel, energyToggle}, {secretsPanel, secretsToggle}};
    // Out of sight the room cannot be measured: only what the user
    // collapsed goes now, the rest when the room shows.
    if (sidePanelsRow->isVisible()) {
        auto *row = qobject_cast<QBoxLayout *>(sidePanelsRow->layout());
        const QMargins m = row->contentsMargins();
        const int width = sidePanelsRow->width() - m.left() - m.right();
        // The chart's room beside panels the room shows of itself, and the
        // least it keeps beside panels the user asked for (what its views
        // need, no text of theirs cut).
        int room = width - scaledPx(320);
        int roomByClick = width - (chartArea ? chartArea->minimumSizeHint().width() : scaledPx(320));
        QList<QWidget *> order;
        for (int i = clickedPanels.size() - 1; i >= 0; --i)
            order << clickedPanels.at(i);
        for (const auto &p : parts) {
            if (!order.contains(p.panel))
                order << p.panel;
        }
        // Once a panel left to the fit does not fit, the secrets do not
        // stay in its place.
        bool roomLeft = true;
        for (QWidget *panel : qAsConst(order)) {
            // The room shows a panel of itself only whole, its rows on one
            // line each; one the user asked for may wrap its rows.
            const int least = panel->minimumWidth() + row->spacing();
            const int whole = std::max(panel->minimumWidth(), panel->sizeHint().width()) + row->spacing();
            bool show = false;
            int need = least;
            if (collapsedPanels.contains(panel)) {
                show = false;
            } else if (clickedPanels.contains(panel)) {
                show = least <= roomByClick;
            } else {
                need = whole;
                show = roomLeft && whole <= room;
                roomLeft = show;
            }
            if (show) {
                room -= need;
                roomByClick -= need;
            }
            if (panel->isHidden() == show)
                panel->setVisible(show);
        }
    } else {
        for (QWidget *panel : qAsConst(collapsedPanels))
            panel->hide();
    }
    for (const auto &p : parts) {
        const QSignalBlocker quiet(p.toggle);
        p.toggle->setChecked(p.panel->isHidden());
    }
}

void HistroyPage::cycleSidePanels()
{
    if (!isVisible() || window() != QApplication::activeWindow())
        return;
    // By what the user collapsed: a toggle also reads checked while the room
    // has no place for its panel.
    const bool energyCollapsed = collapsedPanels.contains(energyPanel);
    const bool secretsCollapsed = collapsedPanels.contains(secretsPanel);
    // Both shown -> energy collapsed -> both collapsed -> secrets collapsed -> both shown.
    if (!energyCollapsed && !secretsCollapsed)
        collapsePanel(energyPanel, true);
    else if (energyCollapsed && !secretsCollapsed)
        collapsePanel(secretsPanel, true);
    else if (energyCollapsed)
        collapsePanel(energyPanel, false);
    else
        collapsePanel(secretsPanel, false);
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
    // itself still sees the focus leave. A menu over it is no leave: the
    // editor keeps the focus.
    if (tacticsEditor && watched == tacticsEditor && type == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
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
