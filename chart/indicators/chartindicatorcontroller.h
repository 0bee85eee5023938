#pragma once

#include "chantheorysettings.h"
#include "chartoverlays.h"
#include "indicatorconfig.h"
#include "klinedata.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class KChartWidget;
class SubChartWidget;

// The indicator side of one chart view: its main-chart indicators and
// sub-chart panes, kept per view id in indicators.db, and the inputs the
// indicator computations need besides the bars. Each chart view makes exactly
// one, as its child.
//
// Nothing is saved or recomputed implicitly: whoever changes the
// configuration calls rebuildMainIndicators() and saveCurrentConfig().
//
// GUI thread only.
class ChartIndicatorController : public QObject
{
    Q_OBJECT
public:
    // chart is not owned and may be null.
    ChartIndicatorController(const QString &viewId, KChartWidget *chart, QObject *parent = nullptr);
    ~ChartIndicatorController() override;

    // The configuration being edited; the dialogs read and change it here.
    IndicatorViewConfig &config() { return cfg; }
    const IndicatorViewConfig &config() const { return cfg; }

    QString viewId() const { return m_viewId; }
    // An empty id changes nothing.
    void setViewId(const QString &viewId);

    // --- Configuration -------------------------------------------------------
    // The stored configuration of the view id (the default when none), with
    // an entry for every shown pane; emits requestEnsureSubcharts(subCount).
    // Unsaved edits are dropped.
    void reloadConfig();
    // Saves the configuration under the view id; false, with the reason in
    // *error, when it was not saved. Refused while the last reload could not
    // read the store: what is shown then is the default, and saving it would
    // write over the stored configuration nobody has seen.
    bool saveCurrentConfig(QString *error = nullptr);
    // Whether the last reload read the store (the configuration is the
    // stored one, or the default because none is stored).
    bool configRead() const { return storedRead; }
    // After a reload that could not read the store, reloads once more;
    // true when the configuration is now the stored one (also when it was
    // all along). Call it before a change, not after: a reload drops it.
    bool readAgainIfUnread();
    void setMainInstances(const QVector<IndicatorInstance> &instances);
    // The index is bounded to 1..4; subCount is left alone.
    void setSubIndicator(int subIndex, const IndicatorInstance &indicator);
    // Bounded to 0..4. A new count fills panes without an entry with "vol" and
    // emits requestEnsureSubcharts; entries above it are kept for later.
    void setSubCount(int count);
    // The panes below subIndex move up one place with their indicators; emits
    // requestEnsureSubcharts with the lowered count.
    void removeSubIndicator(int subIndex);

    // --- Inputs for the computations; each only stores -----------------------
    void setSubCharts(const QList<SubChartWidget *> &subCharts);
    void setShareCounts(const QList<double> &shareCounts);
    void setPeriodId(int periodId);
    int periodId() const { return m_periodId; }
    // The stock the chart's bars are of (the limit-up marks go by its board).
    void setStock(const QString &code, const QString &name, bool index);
    void setChanApiResult(const QJsonObject &result);
    // Does not rebuild; the caller does.
    void clearChanApiResult();
    bool hasChanApiResult() const { return chanHasResult; }
    void setChanTheoryFlags(bool fractals, bool bis, bool segments, bool biHubs, bool segmentHubs);
    void setChanTheoryStyle(const QColor &fractalTopTextColor, const QColor &fractalBottomTextColor,
                            const QColor &biColor, int biWidth, int biPenStyle, const QColor &segmentUpColor,
                            const QColor &segmentDownColor, int segmentWidth, int segmentPenStyle,
                            const QColor &biHubColor, const QColor &segmentHubColor);

    // --- Computations ----------------------------------------------------------
    // Recomputes every main-chart overlay from the chart's shown bars, hands
    // the four lists to the chart (replacing what it held) and passes each
    // pane its indicator. Without a chart only the panes are updated.
    void rebuildMainIndicators();

    // Appends the overlays of a Chan analysis result to the rebuild's lists.
    static void buildChanApiOverlays(const QJsonObject &result, const KLineList &bars, const QColor &baseColor,
                                     bool showFractals, bool showBis, bool showSegments, bool showBiHubs,
                                     bool showSegmentHubs, const QColor &fractalTopTextColor,
                                     const QColor &fractalBottomTextColor, const QColor &biColor, int biWidth,
                                     int biPenStyle, const QColor &segmentUpColor, const QColor &segmentDownColor,
                                     int segmentWidth, int segmentPenStyle, const QColor &biHubColor,
                                     const QColor &segmentHubColor, QVector<OverlayLine> &lines,
                                     QVector<OverlayBand> &bands, QVector<OverlayLabel> &labels);

    // --- The store (indicatorstore.h) ------------------------------------------
    // The stored configuration of id, normalised; the default (one "vol" pane)
    // when there is none, it cannot be read, or id is empty. *read is false
    // only when the store could not be read (a missing or damaged row reads).
    static IndicatorViewConfig loadConfig(const QString &id, bool *read = nullptr);
    // Replaces the row of config.viewId with a normalised copy; the caller's
    // value is not changed. False, with the reason in *error, when nothing was
    // written (empty id, store unavailable, failed write); a failed write
    // leaves the old row.
    static bool saveConfig(const IndicatorViewConfig &config, QString *error = nullptr);

signals:
    // Asks the view to show exactly count panes.
    void requestEnsureSubcharts(int count);

private:
    // Gives every pane 1..last without a type id the default indicator.
    void fillSubEntries(int last);

    QString m_viewId;
    QPointer<KChartWidget> mainChart;
    QVector<QPointer<SubChartWidget>> subCharts;
    QVector<double> shareCounts;
    IndicatorViewConfig cfg;
    bool storedRead = true; // false while the last reload could not read the store
    int m_periodId = 5; // day
    QString stockCode;
    QString stockName;
    bool stockIsIndex = false;
    QJsonObject chanResult;
    bool chanHasResult = false;
    ChanTheoryFlags chanFlags;
    ChanTheoryStyle chanStyle;
};
