#pragma once

#include <QDateTime>

// The one clock the program asks for the time. Tests pin it.
namespace Clock {

QDateTime now();
// Pins now() to t; an invalid t unpins it.
void pin(const QDateTime &t);
bool isPinned();

// Milliseconds on a monotonic clock, for ages and time-outs: a step of the
// wall clock (NTP, the user) must not make an order young or old. Only
// differences mean anything.
qint64 monotonicMs();
// Pins monotonicMs() to ms; a negative ms unpins it.
void pinMonotonic(qint64 ms);

} // namespace Clock
