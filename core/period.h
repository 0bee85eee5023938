#pragma once

#include <QString>

// Chart period ids. Week to year bars are aggregated from day bars.
enum Period : int {
    PeriodM1 = 0,
    PeriodM5 = 1,
    PeriodM15 = 2,
    PeriodM30 = 3,
    PeriodM60 = 4,
    PeriodDay = 5,
    PeriodWeek = 6,
    PeriodMonth = 7,
    PeriodQuarter = 8,
    PeriodYear = 9,
};

constexpr int PeriodCount = 10;

inline bool isValidPeriod(int id) { return id >= PeriodM1 && id <= PeriodYear; }
inline bool isMinutePeriod(int id) { return id >= PeriodM1 && id <= PeriodM60; }
// Week, month, quarter and year are built from day bars.
inline bool isAggregatedPeriod(int id) { return id >= PeriodWeek && id <= PeriodYear; }

// The three spellings: tool bars ("M1".."年"), chart commands ("MIN1".."YEAR")
// and the K-line gateway ("1m".."1y"). Unknown ids give an empty text.
QString periodToolbarName(int id);
QString periodCommandName(int id);
QString periodGatewayName(int id);

// The id of a spelling in any of the three forms; -1 when unknown.
int periodFromName(const QString &name);

// Bar server period code: 9 one minute, 0..3 five to sixty minutes, 4 day and longer.
int serverPeriodCode(int periodId);
