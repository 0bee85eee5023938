#pragma once

// Values the navigation page shares with the settings page, and the address
// test of the plug-in sources. They belong with the program-wide values and
// the table helpers; kept here until those carry them.

#include <QString>

// Custom/plugstyle: the navigation page's layout style (1, 2 or 3).
extern int plugStyle;
// Set by the settings page when it changes the source of plug-in window 1,
// 2 or 3; the navigation page clears one after it loaded the new source.
extern bool customWeb1Changed;
extern bool customWeb2Changed;
extern bool customWeb3Changed;

// True when text, trimmed, is not empty and starts with "http://" or
// "https://" in any letter case.
bool isHttpUrl(const QString &text);
