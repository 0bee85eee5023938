// Chart templates, the saved splitter sizes and the indicator dialogs. They
// come later; the view calls these hooks already.

#include "chartview.h"

void ChartView::rebuildTemplateBar() {}

void ChartView::applyTemplateSplitterSizes(const QString &, const QJsonObject &) {}

void ChartView::saveSplitterSizes() {}

void ChartView::openNewTemplateDialog() {}
