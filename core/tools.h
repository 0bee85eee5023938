#pragma once

#include <QMetaType>

// First argument of the links' netinfo(tools, QString, int) signals: who
// reports. Every link reports as linkReport; receivers act only on it.
enum tools : int { linkReport = 0 };

Q_DECLARE_METATYPE(tools)
