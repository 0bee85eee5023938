#pragma once

#include <QDateTime>

// The one clock the program asks for the time. Tests pin it.
namespace Clock {

QDateTime now();
// Pins now() to t; an invalid t unpins it.
void pin(const QDateTime &t);
bool isPinned();

} // namespace Clock
