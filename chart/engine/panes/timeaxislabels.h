#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>

// The time axis's rules as plain functions: what a bar's time key reads as,
// which texts each period uses, how far apart ticks go and which bars get a
// label candidate.

// The calendar reading of a time key: yyyymmdd for day and longer periods
// (ids 5-9, and any unknown id), the packed date and minutes of minute bars
// for ids 0-4. Invalid for a key <= 0 or a date or time that does not exist.
// The result is in UTC only so that Qt looks up no time zone; it is a reading,
// not an instant.
QDateTime timeAxisDateTime(qint64 key, int periodId);

struct TimeAxisFormats
{
    QString tick;        // minor labels
    QString crosshair;   // the crosshair box
    QString widthSample; // sizes the tick spacing
};
TimeAxisFormats timeAxisFormats(int periodId);

// Bars between ticks: the fewest that keep minGap pixels at a spacing of
// `spacing` pixels per bar, rounded up to 1, 2 or 5 times a power of ten,
// within 1 .. MaxTimeAxisStep for any input (NaN and infinities included).
constexpr int MaxTimeAxisStep = 1000000000;
int timeAxisStep(double minGap, double spacing);

struct TimeAxisCandidate
{
    int index;
    QString text;
    bool major; // a date change, placed first
};

// The label candidates of the bars start..start+count-1, majors first, then by
// bar index. Minute periods label every step-th bar, a new day as "MM-dd";
// the day period labels each month change ("yyyy-MM" for the first and at a
// new year); longer periods label every step-th bar.
QVector<TimeAxisCandidate> timeAxisCandidates(int periodId, int start, int count, int step,
                                              const std::function<qint64(int)> &keyAt);
