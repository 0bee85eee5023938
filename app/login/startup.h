#pragma once

// The start-up steps of the application shell, in the order they run.
//
// 1. openProgramSettings: the first thing the login window's constructor
//    does (until the login window exists, the main window's constructor).
// 2. readStartupSettings (core/startupsettings.h) and applyServerEndpoints:
//    the main window's constructor, before anything is built.
// 3. applyStartupSkin: right after, before the pages are built.
// Before all of them, main installs Qt's own Chinese texts
// (installQtTranslation).

#include <QStringList>

class QTranslator;

// Sets appDirPath to the program's folder, opens config_trade.ini and
// config_chart.ini in the working directory (writing both full paths to the
// debug output), cleans config_trade.ini and computes the UI scale.
void openProgramSettings();

// Hands serverEndpoints (core/serverendpoints.h) to the links that keep
// their address program-wide: the web-API base of netcomm. Whoever builds a
// link takes its port and host from serverEndpoints.
void applyServerEndpoints();

// Applies skinIndex: its colour set and its style sheet on the application.
// A skin outside 0..2 applies no colour set and no sheet. A sheet that
// cannot be read leaves the application without one ("Failed to load QSS
// file:" in the debug output). Returns whether a sheet was set.
bool applyStartupSkin();

// Qt's own texts in Chinese (standard buttons read 确定/取消): loads
// "qtbase_zh_CN.qm" from the first of dirs where it loads and installs it on
// the application. Without dirs: the "translations" folder beside the program,
// then Qt's translations folder. When no folder has a file that loads, the
// program goes on in Qt's English with a line in the debug output.
// Returns the installed translator (owned by the application) or null.
QTranslator *installQtTranslation(const QStringList &dirs = QStringList());
