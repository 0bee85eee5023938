#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

class KChartWidget;

// One line of the crosshair box: a label (may be empty), its value and the
// value's colour.
struct CrosshairInfoLine
{
    QString label;
    QString value;
    QColor color;
};

// The floating box over a candlestick chart that shows the values of the bar
// under the crosshair. It must be a child of its chart (the chart view passes
// the chart as both chart and parent): positions are in the chart's
// coordinates and the box stays inside the chart's plot area.
//
// The box shows on the first crosshair change with a bar, follows the
// crosshair and hides when it goes. Its place is an offset from the plot's
// top-left corner; the owner restores it with setDockOffset and stores what
// dockOffsetChanged reports after a user drag.
//
// GUI thread only.
class CrosshairInfoWidget : public QWidget
{
    Q_OBJECT
public:
    // chart is not owned and may be null (the box then stays hidden).
    explicit CrosshairInfoWidget(KChartWidget *chart, QWidget *parent = nullptr);

    // Marks the offset as set; a visible box moves there at once.
    void setDockOffset(const QPoint &offset);
    QPoint dockOffset() const { return offset; }
    bool hasDockOffset() const { return offsetSet; }

    // 0 or less: the stock's float shares are not known.
    void setFloatShares(double shares);
    // An index on a minute period (volume not shown) / on day and longer.
    void setIndexIntradayMode(bool on);
    void setIndexDailyMode(bool on);
    // 0 dark, 1 light, 2 gray; an invalid background keeps the stored one.
    void setThemeMode(int theme, const QColor &background);

    int barIndex() const { return index; }

    // The lines painted for the crosshair bar, in order; empty when there is
    // none to show.
    QVector<CrosshairInfoLine> valueLines() const;
    // The box's fill as it shows over the chart: what its text must read on.
    QColor boxGround() const;

public slots:
    // pos.x() is the bar index; a negative index or mouseX hides the box.
    void onCrosshairChanged(QPointF pos, int mouseX);

signals:
    // Only at the end of a user drag that moved the offset (or set it first).
    void dockOffsetChanged(QPoint offset);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont valueFont() const;
    bool useLightInk() const;
    QColor boxFill() const;
    QColor inkOnBox(const QColor &colour) const;
    QPoint plotOrigin() const;
    void clampIntoPlot();
    void reposition();
    void updateBoxSize();

    KChartWidget *chart;
    int index = -1;
    int lastMouseX = -1; // kept for the owner's sake; not drawn
    double floatShares = 0;
    bool indexIntraday = false;
    bool indexDaily = false;
    bool offsetSet = false;
    QPoint offset;
    bool dragging = false;
    QPoint pressGlobalPos;
    QPoint pressBoxPos;
    int theme = 0;
    QColor background = Qt::black;
};
