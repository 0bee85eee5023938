#pragma once

// The short row of drawing tools a chart page shows beside its periods: the
// default choice, the cleaning of a stored choice, the catalogue by id and
// the dialog in which the user picks them. Each page keeps its own list
// under its own key of chartSettings (a list of decimal ids):
//   navigation page            "Custom/NavCommonDrawTools"
//   embedded chart panel       "Market/embedded_nav/commonDrawTools"
//   training room              "StoneRoom/CommonDrawTools"
//   four-chart market window   "chat/market_common_draw_tools"
// GUI thread.

#include "drawingtoolcatalog.h"

#include <QHash>
#include <QList>
#include <QString>

class ChartView;
class QSettings;
class QWidget;

// 1, 2, 4, 11: segment, horizontal line, rectangle, text.
QList<int> defaultCommonDrawTools();
// The ids the catalogue knows, each once, in the order they came.
QList<int> sanitizeCommonDrawTools(const QList<int> &ids);
// The catalogue by tool id, built afresh (a later entry of an id wins).
QHash<int, DrawingToolInfo> drawToolIndex();

// A page's list from its key: the texts that are numbers, cleaned. A key
// that does not exist gives the default list, which is written back at
// once; a key that holds nothing usable gives an empty list.
QList<int> loadCommonDrawTools(QSettings *settings, const QString &key);
// Writes the ids as decimal texts and syncs; a write the file refuses is
// said in a warning over parent, and false comes back.
bool saveCommonDrawTools(QSettings *settings, const QString &key, const QList<int> &ids,
                         QWidget *parent = nullptr);

// Runs the modal "配置常用绘图工具" dialog over tools. True only when the user
// accepted and the cleaned choice differs from tools, which then holds it.
bool runCommonDrawToolDialog(QWidget *parent, QList<int> &tools);

// The clear tool (100): asks "清理绘图" (Yes / No, No the default) and on Yes
// wipes the view's drawings. False for a null view or No, and when the view
// went or loaded other drawings while the question was open.
bool confirmClearDrawings(QWidget *parent, ChartView *view);
