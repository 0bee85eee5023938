#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class KChartWidget;
class SubChartWidget;

// The indicator side of one chart view: its main-chart indicators and
// sub-chart panes, kept per view id, and the inputs the indicator
// computations need besides the bars. Each chart view makes exactly one, as
// its child.
//
// For now only the interface the chart view calls is here, with empty
// bodies: the configuration, its store and the rebuild come later.
//
// GUI thread only.
class ChartIndicatorController : public QObject
{
    Q_OBJECT
public:
    // chart is not owned and may be null.
    ChartIndicatorController(const QString &viewId, KChartWidget *chart, QObject *parent = nullptr);
    ~ChartIndicatorController() override;

    void setViewId(const QString &viewId);

    // Configuration.
    void reloadConfig();
    void saveCurrentConfig();
    void setSubCount(int count);
    void removeSubIndicator(int subIndex);

    // Inputs for the computations; each only stores.
    void setSubCharts(const QList<SubChartWidget *> &subCharts);
    void setShareCounts(const QList<double> &shareCounts);
    void setPeriodId(int periodId);
    void setChanApiResult(const QJsonObject &result);
    void clearChanApiResult();
    void setChanTheoryFlags(bool fractals, bool bis, bool segments, bool biHubs, bool segmentHubs);
    void setChanTheoryStyle(const QColor &fractalTopTextColor, const QColor &fractalBottomTextColor,
                            const QColor &biColor, int biWidth, int biPenStyle, const QColor &segmentUpColor,
                            const QColor &segmentDownColor, int segmentWidth, int segmentPenStyle,
                            const QColor &biHubColor, const QColor &segmentHubColor);

    // Recomputes the main-chart overlays and hands each pane its indicator.
    void rebuildMainIndicators();

signals:
    // Asks the view to show exactly count panes.
    void requestEnsureSubcharts(int count);

private:
    QString viewId;
    KChartWidget *mainChart;
};
