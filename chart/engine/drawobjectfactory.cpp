/*
 * Creates drawing objects from a type number, a type name or saved JSON, and maps toolbar tool
 * numbers to type numbers. The JSON path reads the name, finds its number in the kinds table, lets
 * the switch build the object and then has the object read its own keys. Names and numbers meet
 * only in that table, so a new kind needs an entry there as well as a case in the switch, and a
 * case in drawTypeForTool if a tool is to place it.
 */
#include "drawobjectfactory.h"

#include "callbacklineobj.h"
#include "channellineobj.h"
#include "doublelineobj.h"
#include "hlineobj.h"
#include "rectobj.h"
#include "reboundlineobj.h"
#include "textobj.h"
#include "threepointtargetobj.h"
#include "trendlineobj.h"
#include "twowavecallbackobj.h"
#include "vlineobj.h"

namespace {

struct Kind
{
    int type;
    const char *name;
};

// These names are looked up for the "type" value of saved drawings; after a rename, JSON stored
// under the old name no longer yields an object.
const Kind kinds[] = {
    {DrawTrendLine, "trend"},         {DrawHLine, "hline"},
    {DrawVLine, "vline"},             {DrawText, "text"},
    {DrawRect, "rect"},               {DrawCallbackLine, "callback"},
    {DrawThreePointTarget, "threepoint"}, {DrawTwoWaveCallback, "twowave"},
    {DrawReboundLine, "rebound"},     {DrawChannelLine, "channel"},
    {DrawDoubleLine, "doubleline"},
};

} // namespace

std::unique_ptr<DrawObject> createDrawObject(int type)
{
    switch (type) {
    case DrawTrendLine: return std::make_unique<TrendLineObj>();
    case DrawHLine: return std::make_unique<HLineObj>();
    case DrawVLine: return std::make_unique<VLineObj>();
    case DrawText: return std::make_unique<TextObj>();
    case DrawRect: return std::make_unique<RectObj>();
    case DrawCallbackLine: return std::make_unique<CallbackLineObj>();
    case DrawThreePointTarget: return std::make_unique<ThreePointTargetObj>();
    case DrawTwoWaveCallback: return std::make_unique<TwoWaveCallbackObj>();
    case DrawReboundLine: return std::make_unique<ReboundLineObj>();
    case DrawChannelLine: return std::make_unique<ChannelLineObj>();
    case DrawDoubleLine: return std::make_unique<DoubleLineObj>();
    // DrawNone ends here too, so callers must be ready for a null result.
    default: return nullptr;
    }
}

std::unique_ptr<DrawObject> createDrawObject(const QString &typeName)
{
    for (const Kind &k : kinds) {
        // The comparison is exact and case-sensitive: "Trend" doesn't match "trend".
        if (typeName == QLatin1String(k.name))
            return createDrawObject(k.type);
    }
    return nullptr;
}

QString drawTypeName(int type)
{
    for (const Kind &k : kinds) {
        if (k.type == type)
            return QString::fromLatin1(k.name);
    }
    return QString();
}

std::unique_ptr<DrawObject> drawObjectFromJson(const QJsonObject &json, const KChartWidget *chart)
{
    // A missing or non-text "type" becomes an empty string, which matches no name, so the result
    // is null and nothing else is read. Otherwise the caller owns the new object.
    std::unique_ptr<DrawObject> object = createDrawObject(json.value(QLatin1String("type")).toString());
    if (object)
        object->fromJson(json, chart);
    return object;
}

// Tool numbers agree with DrawType only for 1 to 3: tool 4 is DrawRect (5) and tool 11 is DrawText
// (4), so a tool number must not be used as a type directly.
int drawTypeForTool(int toolId)
{
    switch (toolId) {
    case 1: return DrawTrendLine;
    case 2: return DrawHLine;
    case 3: return DrawVLine;
    case 4: return DrawRect;
    case 5: return DrawCallbackLine;
    case 6: return DrawReboundLine;
    case 7: return DrawThreePointTarget;
    case 8: return DrawTwoWaveCallback;
    case 9: return DrawChannelLine;
    case 10: return DrawDoubleLine;
    case 11: return DrawText;
    default: return DrawNone;
    }
}
