#pragma once

// The start-up steps of the application shell, in the order they run.
//
// 1. openProgramSettings: the first thing the login window's constructor
//    does (until the login window exists, the main window's constructor).
// 2. readStartupSettings (core/startupsettings.h) and applyServerEndpoints:
//    the main window's constructor, before anything is built.
// 3. applyStartupSkin: right after, before the pages are built.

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
