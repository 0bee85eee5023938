#pragma once

// The style routines the skin switch and the main window share.

#include <QColor>
#include <QString>

class QMainWindow;
class QStatusBar;
class QWidget;

// Reads the style sheet at path (after resolveQssPath) as UTF-8 into text.
// On failure writes "Failed to load QSS file:" with the path and the file's
// error to the debug output and returns false.
bool readStyleSheet(const QString &path, QString *text);

// The link colour of a skin's palette: one that reads on the skin's pages
// ("#0000ff" light, "#3ea6ff" dark and gray). Rich-text links that name no
// colour of their own (the settings page's 关于 link) take it.
QColor skinLinkColor(int skin);

// Puts the skin (skinIndex) in force: its link colours in the application
// palette, then sheet as the application's style sheet.
void applySkinSheet(const QString &sheet);

// The dark skin's status bar is light: the application palette with Window
// and Button at "#f0f0f0" and the light skin's link colour, filled. Other
// skins leave the filling to the style sheet.
void applyStatusBarPalette(QStatusBar *bar);

// The colour of the index entries' changes and of the status-bar links:
// "#0000ff" light, "#ff4444" gray; with the dark skin the widget palette's
// Link colour ("#ff4444" without a widget).
QString indexAccentColor(const QWidget *widget);

// The style sheet of the status bar's index bar (the child "indexBar" of the
// window), in the skin's name colour, indexAccentColor and the status bar's
// point size. Does nothing without the index bar or the status bar.
void applyIndexBarStyle(QMainWindow *window);

// Every layout below widget that directly holds a group box gets the spacing
// trunc(3 × uiScaleFactor).
void tightenGroupBoxSpacing(QWidget *widget);

// Every group box below widget that holds a table view gets left and right
// layout margins of 0, so the table runs to the box's edges.
void zeroGroupBoxTableMargins(QWidget *widget);
