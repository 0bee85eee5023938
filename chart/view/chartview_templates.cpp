// Chart templates, the saved splitter sizes and the indicator dialogs. The
// templates wait for the indicator configuration; the view calls these hooks
// already.

#include "chartview.h"

#include <QJsonObject>

QString ChartView::templateConfigId(const QString &templateId) const
{
    if (templateId.isEmpty())
        return m_viewId;
    return m_viewId + QStringLiteral("/Templates/") + templateId;
}

QJsonObject ChartView::captureTemplateState()
{
    return QJsonObject();
}

bool ChartView::applyTemplate(const QString &, bool)
{
    return false;
}

void ChartView::rebuildTemplateBar() {}

void ChartView::createTemplate() {}

void ChartView::renameTemplate(const QString &) {}

void ChartView::deleteTemplate(const QString &, const QString &) {}

void ChartView::showTemplateMenu(const QString &, const QString &) {}

void ChartView::applyTemplateSplitterSizes(const QString &, const QJsonObject &) {}

void ChartView::saveSplitterSizes() {}

void ChartView::openMainIndicatorDialog() {}

void ChartView::openSubIndicatorDialog(int) {}
