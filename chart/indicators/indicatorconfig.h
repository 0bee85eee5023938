#pragma once

#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// What one chart view shows: its main-chart indicators and the indicator of
// each sub-chart pane, with the JSON form kept in indicators.db and in chart
// templates. Plain values; the codec functions keep no state.

// Indicator type ids, compared exactly. Other texts are carried through.
namespace IndicatorType {
// Main chart, in the order the rebuild tries them.
inline const QString Ma = QStringLiteral("ma");
inline const QString Boll = QStringLiteral("boll");
inline const QString TarrowTopBottom = QStringLiteral("tarrow_topbottom");
inline const QString TarrowStructureBand = QStringLiteral("tarrow_structure_band");
inline const QString ChanTheory = QStringLiteral("chan_theory");
inline const QString MagicNineTurn = QStringLiteral("magic_nine_turn");
inline const QString WaveLine = QStringLiteral("wave_line");
inline const QString VegasChannel = QStringLiteral("vegas_channel");
inline const QString QuorraIslandWave = QStringLiteral("quorra_island_wave");
inline const QString QuorraTarrowLine = QStringLiteral("quorra_tarrow_line");
inline const QString PkLine = QStringLiteral("pk_line");
inline const QString DoubleTrackLine = QStringLiteral("double_track_line");
inline const QString LimitUpColorMark = QStringLiteral("limit_up_color_mark");
// Sub charts; "vol" is the default pane.
inline const QString Vol = QStringLiteral("vol");
inline const QString Rsi = QStringLiteral("rsi");
inline const QString Macd = QStringLiteral("macd");
inline const QString MainForceControl = QStringLiteral("main_force_control");
inline const QString MysteryFund = QStringLiteral("mystery_fund");
inline const QString ChipFollow = QStringLiteral("chip_follow");
inline const QString ShortCovering = QStringLiteral("short_covering");
inline const QString TdwTopBottom = QStringLiteral("tdw_top_bottom");
} // namespace IndicatorType

// The 13 main-chart and the 8 sub-chart type ids, in the order above.
QStringList mainIndicatorTypeIds();
QStringList subIndicatorTypeIds();

// The line widths the settings dialogs offer, in pixels. A stored width
// past them would make every redraw of a zoomed-out chart take seconds.
constexpr int kMinIndicatorWidth = 1;
constexpr int kMaxIndicatorWidth = 10;

// The main-chart indicators one view may have. Each is recomputed on every
// load and step of the chart: a stored list of thousands (a template file
// anyone may edit) held the chart for seconds. A list read back is cut to
// the first kMaxMainIndicators; the dialog adds no more.
constexpr int kMaxMainIndicators = 32;

// One configured indicator.
struct IndicatorInstance
{
    QString instanceId; // unique inside its configuration; see makeInstanceId
    QString typeId;
    bool enabled = true;  // only enabled main-chart instances are drawn
    QJsonObject params;   // type-specific settings
    QColor color;         // invalid: the type's own default
    int width = 1;        // pixels, kMinIndicatorWidth..kMaxIndicatorWidth
    int penStyle = 1;     // Qt pen style number, 1 solid .. 5 dash-dot-dot
};

// The indicator of one sub-chart pane.
struct SubIndicatorEntry
{
    int subIndex = 1; // the pane's position, 1..4 from the top
    IndicatorInstance indicator;
};

struct IndicatorViewConfig
{
    QString viewId; // a chart view id or a template configuration id
    QVector<IndicatorInstance> main;
    int subCount = 1; // 1..4 after normalising; the controller may set 0
    // Keyed by sub index. Entries above subCount are kept (and stored) but
    // not shown, so raising the count brings them back.
    QMap<int, SubIndicatorEntry> subs;
};

// The type id, "-" and a new UUID without braces; the bare UUID when the type
// id is empty.
QString makeInstanceId(const QString &typeId);

// A "vol" pane in cyan, width 1, solid, with a new instance id.
IndicatorInstance defaultSubIndicator();

// 1 "Solid", 2 "Dash", 3 "Dot", 4 "DashDot", 5 "DashDotDot". Names compare
// exactly; any other name reads 1, any other number writes "Solid".
int penStyleFromName(const QString &name);
QString penStyleName(int penStyle);

// subCount becomes 1..4 and panes 1..subCount each get an entry with their
// own sub index and a type id ("vol" where there was none). Other entries,
// the main list and the view id are left alone.
void normaliseIndicatorConfig(IndicatorViewConfig &config);

// JSON codec. Readers never fail: a missing or mistyped member takes its
// default, a style value out of the dialogs' range their nearest end, a main
// list past kMaxMainIndicators its first ones. Every member is always
// written.
QJsonObject indicatorStyleToJson(const IndicatorInstance &instance);
void indicatorStyleFromJson(const QJsonObject &style, IndicatorInstance &into);
QJsonObject indicatorInstanceToJson(const IndicatorInstance &instance);
IndicatorInstance indicatorInstanceFromJson(const QJsonObject &object);
QJsonObject indicatorInstancesToJson(const QVector<IndicatorInstance> &instances);
QVector<IndicatorInstance> indicatorInstancesFromJson(const QJsonObject &object);
// How many instances the object lists, before any cut.
int listedIndicatorInstances(const QJsonObject &object);
QJsonObject subIndicatorToJson(const SubIndicatorEntry &entry);
SubIndicatorEntry subIndicatorFromJson(const QJsonObject &object);
QJsonObject indicatorConfigToJson(const IndicatorViewConfig &config);
IndicatorViewConfig indicatorConfigFromJson(const QJsonObject &object);
