#pragma once

#include <QString>
#include <QStringList>

// The JetBrains Mono fonts compiled into the program (":/fonts/"), so chart
// text measures the same on every machine.

// The resource paths of the four font files: Regular, Medium, SemiBold, Bold.
QStringList embeddedFontFiles();

// Registers each file with the application's font database (all of them,
// also after a family was found) and returns the first family of the first
// file that registered and reports one; empty when none does. Files that
// cannot be registered are skipped. Needs a QGuiApplication.
QString loadFontFiles(const QStringList &files);

// loadFontFiles of the four bundled fonts, once; later calls return the same
// family. main gives it to the application font.
QString loadBundledFonts();
