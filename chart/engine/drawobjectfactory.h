#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

class DrawObject;
class KChartWidget;

// Making drawing objects by kind, and reading a saved one back.

// A default object of a DrawType; null for 0 and unknown ids.
std::unique_ptr<DrawObject> createDrawObject(int type);
// A default object of a JSON "type" text ("trend" .. "doubleline"); null when
// the text names no kind.
std::unique_ptr<DrawObject> createDrawObject(const QString &typeName);
// The JSON "type" text of a DrawType; empty for unknown ids.
QString drawTypeName(int type);
// The object a saved JSON object describes, read with the chart (which may be
// null; see DrawObject::fromJson). Null when its "type" names no kind.
std::unique_ptr<DrawObject> drawObjectFromJson(const QJsonObject &json, const KChartWidget *chart);

// The drawing type a tool-bar tool id selects: tools 1-3 give types 1-3,
// 4 rectangle, 5 callback line, 6 rebound line, 7 three-point target,
// 8 two-wave callback, 9 channel, 10 level ladder, 11 text; any other tool
// (100 clear, 12 Chan analysis) gives 0, no drawing mode.
int drawTypeForTool(int toolId);
