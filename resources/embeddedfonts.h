#pragma once

#include <QString>
#include <QStringList>

// The JetBrains Mono fonts compiled into the program (":/fonts/"), so chart
// text measures the same on every machine.

// The resource paths of the four font files, Regular first.
QStringList embeddedFontFiles();

// Registers the four fonts with the application's font database (once; later
// calls return the same result) and returns the family of the first one
// loaded, empty when none could be loaded. Needs a QGuiApplication.
QString loadEmbeddedFonts();
