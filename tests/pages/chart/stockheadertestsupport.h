#pragma once

// The header tables name the number colour as "neutral", "fall" (the
// skin's) or a colour text.

#include "globals.h"

#include <QColor>
#include <QString>

inline QColor headerNumberColor(const QString &name)
{
    if (name == QLatin1String("neutral"))
        return skinColorTable.neutralTextColor;
    if (name == QLatin1String("fall"))
        return skinColorTable.fallColor;
    return QColor(name);
}
