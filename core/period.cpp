/*
 * Maps period ids to their three spellings and back, and to the bar server's codes. The tables are
 * indexed by Period value, so their order must follow the enum.
 */
#include "period.h"

namespace {
const char *const toolbarNames[PeriodCount] = {"M1", "M5", "M15", "M30", "M60",
                                               "日", "周", "月", "季", "年"};
const char *const commandNames[PeriodCount] = {"MIN1", "MIN5", "MIN15", "MIN30", "MIN60",
                                               "DAY", "WEEK", "MONTH", "QUARTER", "YEAR"};
const char *const gatewayNames[PeriodCount] = {"1m", "5m", "15m", "30m", "60m",
                                               "1d", "1w", "1mon", "1q", "1y"};

QString nameAt(const char *const *table, int id)
{
    // The id must be checked before it indexes the table, as -1 from periodFromName may arrive
    // here.
    return isValidPeriod(id) ? QString::fromUtf8(table[id]) : QString();
}
} // namespace

QString periodToolbarName(int id) { return nameAt(toolbarNames, id); }
QString periodCommandName(int id) { return nameAt(commandNames, id); }
QString periodGatewayName(int id) { return nameAt(gatewayNames, id); }

int periodFromName(const QString &name)
{
    // Matching is case-sensitive: "1m" gives 0, "1M" gives -1.
    for (int i = 0; i < PeriodCount; ++i) {
        if (name == QString::fromUtf8(toolbarNames[i]) || name == QLatin1String(commandNames[i])
            || name == QLatin1String(gatewayNames[i]))
            return i;
    }
    return -1;
}

int serverPeriodCode(int periodId)
{
    if (periodId == PeriodM1)
        return 9;
    // Five minutes (id 1) becomes 0, sixty (id 4) becomes 3.
    if (periodId >= PeriodM5 && periodId <= PeriodM60)
        return periodId - 1;
    // Ids out of range end here too.
    return 4;
}
