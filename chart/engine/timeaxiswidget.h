#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

class KChartWidget;

// The strip under a chart view's indicator panes that labels the bars in view
// of its chart with dates or times and shows the crosshair bar's time. It
// keeps no bars: it asks the chart on every paint.
//
// For now only the interface the chart view calls is here: the strip paints
// its background; the labels and the crosshair box come later.
//
// GUI thread only.
class TimeAxisWidget : public QWidget
{
    Q_OBJECT
public:
    // chart is not owned and may be null.
    explicit TimeAxisWidget(KChartWidget *chart, QWidget *parent = nullptr);

    void setPeriodId(int periodId);
    void setThemeMode(int theme);
    void setBackgroundColor(const QColor &color);

public slots:
    void onViewChanged(int startIndex, int visibleCount);
    void onCrosshairChanged(QPointF pos, int mouseX);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KChartWidget *chart;
    QColor background = Qt::black;
};
