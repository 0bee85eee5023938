/*
 * Builds the text that names a configured indicator in a list. Averages and bands get their
 * numbers from params, so two of the same type can be told apart, while the other types are looked
 * up by type id in tables built on first use.
 */
#include "indicatorlabels.h"

#include <QHash>
#include <QJsonObject>

QString mainIndicatorLabel(const IndicatorInstance &instance)
{
    using namespace IndicatorType;
    const QJsonObject &p = instance.params;
    // A missing, non-numeric or fractional period falls back to 20, so the label still reads
    // "SMA(20)".
    const QString period = QString::number(p.value(QStringLiteral("period")).toInt(20));
    if (instance.typeId == Ma) {
        QString kind = p.value(QStringLiteral("maType")).toString(QStringLiteral("sma")).toUpper();
        // The "sma" default covers only a missing or non-string value; a stored empty string gets
        // past it and is caught here.
        if (kind.isEmpty())
            kind = QStringLiteral("SMA");
        return kind + QLatin1Char('(') + period + QLatin1Char(')');
    }
    if (instance.typeId == Boll) {
        // Two fixed decimals: k = 2 gives "BOLL(20,2.00)".
        return QStringLiteral("BOLL(") + period + QLatin1Char(',')
               + QString::number(p.value(QStringLiteral("k")).toDouble(2.0), 'f', 2) + QLatin1Char(')');
    }
    static const QHash<QString, QString> fixed = {
        {TarrowTopBottom, QStringLiteral("Tarrow顶底")},
        {TarrowStructureBand, QStringLiteral("多空双色带")},
        {MagicNineTurn, QStringLiteral("神奇九转")},
        {ChanTheory, QStringLiteral("缠论主图")},
        {WaveLine, QStringLiteral("波浪线")},
        {VegasChannel, QStringLiteral("维加斯通道")},
        {QuorraIslandWave, QStringLiteral("Quorra岛数字")},
        {QuorraTarrowLine, QStringLiteral("Quorra岛Tarrow线")},
        {PkLine, QStringLiteral("PK线")},
        {DoubleTrackLine, QStringLiteral("双轨线")},
        {LimitUpColorMark, QStringLiteral("涨停色标")},
    };
    // An id outside the table yields a null string, which MainIndicatorsDialog::refreshList tests
    // to skip the entry.
    return fixed.value(instance.typeId);
}

QString subIndicatorLabel(const QString &typeId)
{
    using namespace IndicatorType;
    static const QHash<QString, QString> labels = {
        {Vol, QStringLiteral("成交量")},
        {Rsi, QStringLiteral("RSI")},
        {Macd, QStringLiteral("MACD")},
        {MainForceControl, QStringLiteral("主力控盘")},
        {MysteryFund, QStringLiteral("神秘资金")},
        {ChipFollow, QStringLiteral("跟庄筹码")},
        {ShortCovering, QStringLiteral("空头回补")},
        {TdwTopBottom, QStringLiteral("TDW顶底")},
    };
    return labels.value(typeId, typeId);
}
