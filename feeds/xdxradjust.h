#pragma once

// Ex-rights events and the forward and backward price adjustment of bars.
//
// The events come from table XDXR_DATA, the share-count changes from table
// SHARE_EVENT of the stock database <appdir>/data/nvtinfo.sq (the program
// folder first, then the current folder). Each reading thread uses a
// connection of its own ("rights_read_conn_<thread id>",
// "share_read_conn_<thread id>"), kept open for later calls on that thread.
//
// A symbol is a code as the caller has it: six digits, or with "SH"/"SZ" in
// front. Both readers read every form a stock's rows are stored under: the
// six digits (the program's own writer) and the code with its own market's
// prefix ("600000" and "SH600000", "000001" and "SZ000001"), asked by either.
// Each day comes from one form only, the six digits first; a prefix that is
// not the code's own market ("SH000001", an index) is read as it stands.
//
// Adjustment, per ex-rights day (amounts per 10 shares, summed over the day's
// events):
//   offset = (rationPrice × rationRatio − cashDividend) / 10
//   ratio  = 1 + (bonusRatio + rationRatio) / 10
// forward  p' = (p + offset) / ratio for every event after the bar's day, up
//          to the last bar's day, oldest event first;
// backward p' = p × ratio − offset for every event on or before the bar's
//          day, newest event first.
// The adjustment functions are pure and may run on any thread.

#include "klinedata.h"
#include "xdxrevent.h"

#include <QString>
#include <QVector>

// One adjustment step derived from an event.
struct AdjustFactor
{
    int date = 0;       // yyyymmdd
    double offset = 0;  // yuan per share
    double ratio = 1;
};

// One change of a stock's share count.
struct ShareEvent
{
    QString date;       // "yyyy-MM-dd" (the stored text when it is not eight digits)
    double shares = 0;  // count after the change, above 0
};

// The stock's events in ascending date order; rows with nothing but a rights
// price are dropped. Empty on any failure, with a debug line.
QVector<XdxrEvent> loadEventsFromDB(const QString &symbol);

// Bumped whenever the stored ex-rights events change, so that a holder of
// events read earlier knows to read them again. Any thread.
int rightsDataGeneration();
void noteRightsDataChanged();

// How many times loadEventsFromDB asked the database since start-up.
int exRightsEventReads();

// The stock's share counts in ascending date order. A result read whole
// (also an empty one, and the empty answer without a database file) is kept
// until the stored ex-rights data change (rightsDataGeneration): the
// database is asked once per symbol text meanwhile. A read that failed
// gives no counts and is not kept. The cache has its own lock, so any
// thread may call it.
QVector<ShareEvent> loadShareEventsFromDB(const QString &symbol);

// yyyymmdd of "yyyy-MM-dd"; a text without '-' is read whole as a number;
// a text shorter than ten characters (or not a number) gives 0.
int parseDateKey(const QString &date);

// The factors of the events with a usable date, sorted by date, one per
// day: the events of one day make one step (their offsets and their new
// shares per share added up), so their stored order does not matter.
QVector<AdjustFactor> buildAdjustFactors(const QVector<XdxrEvent> &events);

// Adjusted copies of bars (ascending); only high, low, open and close change.
KLineList adjustBarsForward(const KLineList &bars, const QVector<XdxrEvent> &events);
KLineList adjustBarsBackward(const KLineList &bars, const QVector<XdxrEvent> &events);

// Adjusted copies of week (6), month (7), quarter (8) or year (9) bars folded
// from day bars: each is the fold of its days adjusted, so an event inside
// its span moves only the days before it. days (ascending) are the day bars
// the folded bars were made of, as far as the caller has them; a folded bar
// whose days are not all there (its figures differ from the fold of the days
// given) is adjusted whole, which is the same thing when no event falls
// inside its span. The forward copy reaches to the last folded bar's day.
KLineList adjustFoldedBarsForward(const KLineList &folded, const KLineList &days, int periodId,
                                  const QVector<XdxrEvent> &events);
KLineList adjustFoldedBarsBackward(const KLineList &folded, const KLineList &days, int periodId,
                                   const QVector<XdxrEvent> &events);
