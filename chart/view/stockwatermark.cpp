/*
 * Reads the watermark settings from tradeSettings on each call and clamps the numbers, so a bad
 * stored value cannot leave the allowed ranges.
 */
#include "stockwatermark.h"

#include "globals.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>

StockWatermarkStyle loadWatermarkStyle()
{
    StockWatermarkStyle style;
    if (!tradeSettings)
        return style;
    const auto number = [](const QString &key, int fallback) {
        // toInt gives 0 for text that is no number.
        return tradeSettings->value(key, fallback).toInt();
    };
    style.showName = tradeSettings->value(QStringLiteral("Setup/StockWatermarkShowName"), true).toBool();
    style.showCode = tradeSettings->value(QStringLiteral("Setup/StockWatermarkShowCode"), true).toBool();
    style.nameSize = std::clamp(number(QStringLiteral("Setup/StockWatermarkNameSize"), 0), 0, 160);
    style.codeSize = std::clamp(number(QStringLiteral("Setup/StockWatermarkCodeSize"), 0), 0, 120);
    // The fallback 22 is for a missing key only: stored text such as "abc" becomes 0 and is
    // clamped to 4.
    style.opacity = std::clamp(number(QStringLiteral("Setup/StockWatermarkOpacity"), 22), 4, 80);
    return style;
}
