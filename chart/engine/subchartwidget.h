#pragma once

#include "klinedata.h"

#include <QColor>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

// One indicator pane under the candle chart of a chart view (volume, RSI,
// MACD and the others), numbered 1..4 from the top. It follows the chart's
// window and shares its crosshair; the chart view creates, feeds and wires it.
//
// For now only the interface the chart view calls is here: the pane paints
// its background, keeps its position and reports a right-press; the
// indicator computation and drawing come later.
//
// GUI thread only.
class SubChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SubChartWidget(QWidget *parent = nullptr);
    ~SubChartWidget() override;

    void setBars(const QVector<ChartShow::KLineData> &bars);
    void setFloatSharesSeries(const QVector<double> &shares);
    // An empty type id stands for "vol".
    void setIndicator(const QString &typeId, const QJsonObject &params, const QColor &color, int lineWidth,
                      int penStyle);
    void setCandleColors(const QColor &up, const QColor &down, int upFilled, const QColor &upFill);
    void setThemeMode(int theme);
    void setBackgroundColor(const QColor &color);
    void setIndexIntradayMode(bool on);
    // Bounded to 1..4; no repaint.
    void setSubIndex(int index);
    int subIndex() const { return paneIndex; }
    void setCrosshairPos(int x, int y);
    void setCrosshairX(int x);
    void setCrosshairY(int y);

public slots:
    void onCrosshairChanged(QPointF pos, int mouseX);
    void onViewChanged(int start, int count);
    void onViewStateChanged(int start, int count, int displaySize);
    void hideSubchartCrosshair();

signals:
    void crosshairYChanged(int y, SubChartWidget *sender);
    void subchartMouseMove(int idx, int x);
    void indicatorSettingsClicked(int subIndex);
    void indicatorContextMenuRequested(int subIndex, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int paneIndex = 1;
    QColor background = Qt::black;
};
