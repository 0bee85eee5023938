/*
 * Hands a chosen stock to the chart code, through shared variables and through signals.
 */
#include "favorites.h"

#include "globals.h"

Favorites::Favorites(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tacticPoolTree"));
}

void Favorites::showStockInTrainingRoom(const QString &code, const QString &name, const QString &date,
                                        const QString &viewId)
{
    tacticCode = code;
    emit showenergy(date);
    ChartCmd cmd;
    cmd.command = QStringLiteral("SHOW_HISTORY");
    cmd.code = code;
    // The chart shows the bare name: the text after the last blank.
    cmd.name = name.split(QLatin1Char(' ')).constLast();
    cmd.date = date;
    // The shared variables are set before tellChart, whose receiver runs at once and may read
    // them. linknet stays last, since handling it can clear chartCmdFromPool.
    pendingChartCmd = cmd;
    chartCmdWindowId = viewId;
    chartCmdFromPool = 1;
    emit tellChart(viewId, cmd);
    emit linknet(code, 0);
}
