#pragma once

// The rules of the China A-share trading clock as plain functions: the main
// window's one-second clock applies them, the quote stream asks whether the
// market trades. A moment is judged by the market's time (Shanghai's, see
// clock.h), whatever zone the QDateTime given is in.

#include <QDateTime>

// Whether t lies in the trading hours: Monday to Friday, 9:15:00 to
// 11:30:59 and 13:00:00 to 15:00:59 (the call auction and the closing
// minute included).
bool marketHoursOpen(const QDateTime &t);

// The continuous trading session t lies in: 1 the morning, 9:30:00 to
// 11:29:59; 2 the afternoon, 13:00:00 to 14:59:59; 0 outside them (the call
// auction, the lunch break, the closing minute, the night, Saturday and
// Sunday). Holidays are not known here.
int continuousSession(const QDateTime &t);

// The opening (9:30:00 or 13:00:00 of t's market day, in the market's zone)
// of the continuous session t lies in; invalid outside them.
QDateTime continuousSessionOpening(const QDateTime &t);

// The trading minute after a tick at hour:minute:second that lies in the
// trading hours, from the previous value: 0 at 9:29:59, then minutes since
// 9:30 (the lunch break skipped, so 13:00 continues at 120 and 15:00 gives
// 240); before 9:30 the previous value stands (999 in the call auction).
int nextTradingMinute(int hour, int minute, int second, int previous);

// Whether t lies before its market day's opening: all of Saturday and
// Sunday, and a weekday before 9:15:00. What the market gives then (a
// realtime list, the stream's changes) is the last session's, the day
// before's.
bool beforeMarketOpening(const QDateTime &t);

// The weekday whose clearing of the day before's buy-point lists (9:26:16)
// is the last at or before t: the day the lists standing at t belong to.
// Before Monday's clearing they are Friday's, after it Monday's.
QDate auctionClearingDay(const QDateTime &t);

// Milliseconds from msSinceEpoch to the next whole second: 1 to 1000.
int msToNextWholeSecond(qint64 msSinceEpoch);
