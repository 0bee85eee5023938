// TEMPORARY stand-ins for the drawing-storage members, so the menu and its
// tests link before the placement work lands. Drop this file when it does.

#include "drawobject.h"
#include "drawobjectfactory.h"
#include "kchartwidget.h"

void KChartWidget::setLastDrawStyle(const QColor &color, int width, int penStyle)
{
    const QColor c = color.isValid() ? color : QColor(Qt::white);
    const int w = width > 10 ? 10 : (width < 2 ? 1 : width);
    const bool changed = c != lastDrawColor || w != lastDrawWidth || penStyle != lastDrawPenStyle;
    lastDrawColor = c;
    lastDrawWidth = w;
    lastDrawPenStyle = penStyle;
    if (changed)
        emit lastDrawStyleChanged(c, w, Qt::PenStyle(penStyle));
}

QJsonArray KChartWidget::drawingsToJson() const
{
    QJsonArray array;
    for (const DrawObject *object : drawings)
        array.append(object->toJson());
    return array;
}

void KChartWidget::loadDrawings(const QJsonArray &array)
{
    dragObject = nullptr;
    dragHandle = 0;
    qDeleteAll(drawings);
    drawings.clear();
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        if (std::unique_ptr<DrawObject> object = drawObjectFromJson(value.toObject(), this))
            drawings.append(object.release());
    }
    update();
}
