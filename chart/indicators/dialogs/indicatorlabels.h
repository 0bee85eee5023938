#pragma once

#include "indicatorconfig.h"

#include <QString>

// How the indicator dialogs name a configured indicator in their lists.

// "SMA(20)", "BOLL(20,2.00)" or the type's fixed label; a null text for a type
// id that is no main-chart type.
QString mainIndicatorLabel(const IndicatorInstance &instance);

// The sub-chart type's label; any other type id is shown as itself.
QString subIndicatorLabel(const QString &typeId);
