// The view's two indicator dialogs. Each runs modally with the view's
// controller and stores, rebuilds and saves what the user changes itself; the
// view only hands it the controller and removes a pane when asked.

#include "chartview.h"

#include "kchartwidget_menu.h"
#include "mainindicatorsdialog.h"
#include "subindicatorsdialog.h"

void ChartView::openMainIndicatorDialog()
{
    if (!indicatorController)
        return;
    showUnreadIndicatorSetup();
    // No parent, as a window of its own; the result says nothing the view needs.
    MainIndicatorsDialog dialog(indicatorController);
    ChartMenus::runDialog(&dialog);
}

void ChartView::openSubIndicatorDialog(int paneIndex)
{
    if (!indicatorController)
        return;
    showUnreadIndicatorSetup();
    SubIndicatorsDialog dialog(indicatorController, paneIndex);
    connect(&dialog, &SubIndicatorsDialog::requestRemoveSubchart, this, &ChartView::removeSubChartAt);
    ChartMenus::runDialog(&dialog);
}
