#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class KChartWidget;

// What one paint of the time axis draws, worked out before any pixel is
// touched.
struct TimeAxisFrame
{
    bool empty = true; // only the background
    int left = 0;      // plot edges in axis pixels
    int rightEdge = 0;
    int plotRight = 0;
    double spacing = 0; // pixels per bar
    int step = 1;       // bars between tick candidates
    int minGap = 0;
    int baseline = 0;

    struct Label
    {
        int index;
        QString text;
        bool major;
        int x;     // the bar's centre
        int textX; // where the text starts
    };
    QVector<Label> labels; // in drawing order

    bool crosshair = false;
    int lineX = -1;
    QRect box;
    QString boxText;
    QPoint textPos;
};

// The strip under a chart view's indicator panes that labels the bars in view
// of its chart with dates or times and shows the crosshair bar's time. It
// keeps no bars: it asks the chart for x pixels and time keys on every paint.
//
// GUI thread only.
class TimeAxisWidget : public QWidget
{
    Q_OBJECT
public:
    // chart is not owned and may be null.
    explicit TimeAxisWidget(KChartWidget *chart, QWidget *parent = nullptr);

    // Each repaints only on a change.
    void setPeriodId(int periodId);
    void setThemeMode(int theme);
    // A colour with alpha below 255 makes the strip translucent.
    void setBackgroundColor(const QColor &color);
    // Off: the slots right of the last shown bar stay unnamed (a replay's
    // history ends there); on (the default), they name the times to come. A
    // chart with a replay limit names none past it either way.
    void setNamesTimesToCome(bool on);

    int periodId() const { return period; }
    // The frame the next paint draws.
    TimeAxisFrame frame() const;

public slots:
    void onViewChanged(int startIndex, int visibleCount);
    void onCrosshairChanged(QPointF pos, int mouseX);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont axisFont() const;

    KChartWidget *chart;
    int period = 5;
    int startIndex = 0;
    int visibleCount = 0;
    int crosshairIndex = -1;
    int crosshairX = -1;
    int themeMode = 0;
    QColor background = Qt::black;
    bool namesTimesToCome = true;
};
