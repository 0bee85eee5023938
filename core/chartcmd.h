#pragma once

#include <QMetaType>
#include <QString>

// A chart command from the tactic pools to the training room's charts,
// passed by value (Favorites::tellChart) and handled at once on the GUI
// thread. The tactic pools send "SHOW_HISTORY" and "REFRESH_TRADES" with an
// empty period and spare text and a step count of 0.
struct ChartCmd
{
    QString code;    // six-character stock code
    QString name;    // stock name as the chart shows it
    QString date;    // day to show, "yyyy-MM-dd"
    QString period;  // "MIN1" … "YEAR"; empty or unknown keeps the chart's period
    QString spare;   // unused
    QString command; // "SHOW_HISTORY", "REFRESH_TRADES", "STEP_NEXT" or "STEP_PREV"
    int stepCount = 0; // bars to step; 0 or less counts as 1

    // The bars a step command moves.
    int steps() const { return stepCount > 0 ? stepCount : 1; }
};

Q_DECLARE_METATYPE(ChartCmd)
