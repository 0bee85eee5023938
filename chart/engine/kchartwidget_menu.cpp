#include "kchartwidget.h"

#include <QContextMenuEvent>

void KChartWidget::contextMenuEvent(QContextMenuEvent *event) { QWidget::contextMenuEvent(event); }
