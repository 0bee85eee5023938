#pragma once

// The trading clock the main window's one-second market clock publishes for
// the scanner, the position driver and the quote readers (globals.h holds the
// two older ones: marketMinutes, also named tradingMinute, and marketIsOpen,
// also named marketOpenNow).
//
// Written only by the clock on the GUI thread, read on any thread: the
// numbers are atomics; the minute text is copied under its own lock.

#include <QString>

#include <atomic>

// The tick's trading minute × 60 plus its second (09:31:00 is 60); -999 in
// the call auction.
extern std::atomic<int> tradingSecond;
// The tick's second modulo 15; -1 until the first counted second.
extern std::atomic<int> secondInQuarter;
// Hour and minute of the last tick.
extern std::atomic<int> clockHour;
extern std::atomic<int> clockMinute;

// The minute before the last tick, "hh:mm" (empty before the first tick).
QString prevMinuteText();
void setPrevMinuteText(const QString &text);
