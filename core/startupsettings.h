#pragma once

// The start-up steps on the two settings files, in the order the login
// window and the main window run them, and the keys written back at close.
// GUI thread; all work on tradeSettings (globals.h) and do nothing before
// openSettings().

#include <QString>

// Removes from config_trade.ini the chart data that lives in
// config_chart.ini now: the groups Chart, StoneRoom and ChartShow with
// everything below them, and Custom/nav_main_code, Custom/nav_main_name,
// Custom/nav_main_periodId, Custom/nav_main_visibleCount; then syncs. The
// training room's own keys in StoneRoom stay (trainingRoomTradeKeys). Runs
// at every start, before anything else reads a key.
void cleanTradeSettings();
// The StoneRoom keys that belong to config_trade.ini.
extern const char *const trainingRoomTradeKeys[4];

// The UI scale for a screen of the given logical DPI (0: no screen), from
// Setup/fontsize (also stored in fontSizeMode) and Setup/scalefactor
// (double, default 1.0; text that is no number reads as 0). userFactor
// receives the clamped user factor.
double readUiScaleSettings(double logicalDpi, double *userFactor = nullptr);
// The start-up's UI scale: readUiScaleSettings for the primary screen,
// published (uiScaleFactor, "uiScale", "chartTextScaleFactor").
void setupUiScale();

// The start-up values that live in the main window rather than in
// program-wide mirrors.
struct StartupValues
{
    bool tdxChartDriveEnabled = false; // Setup/tdxChartDriveEnabledStartup
    QString installedVersionText;      // Setup/ver
};

// Reads the start-up table of config_trade.ini into the mirrors of
// globals.h, in this order, with these defaults: Setup/lasttime "",
// Setup/skin 1, Setup/thirdprograme 0, Setup/chartUseWjfRealtime false,
// Setup/openkc 0, Setup/tipsound 1, Setup/popmsg "", Setup/linksrvip "",
// Setup/tdxChartDriveEnabledStartup false, Setup/tdxmark false,
// Path/thirdPath1 "", Path/thirdPath2 "", Setup/ver "", Custom/limitinc 0,
// Custom/downinc 0, Custom/boardmax 0, Custom/web2chart false; and sets
// lanLinkEnabled false. A value that does not convert reads as the settings
// object converts it (0 for text where a number is expected). Also reads
// the Server/* keys into serverEndpoints (serverendpoints.h).
StartupValues readStartupSettings();

// The value of Custom/writetothird that switches the model export's 通达信
// blocks on (tdxBlockExportEnabled); no control writes the key.
constexpr int tdxBlockExportValue = 66;

// Writes the keys kept in mirrors while the program runs, whether or not
// they changed: Setup/lasttime, Path/thirdPath1, Path/thirdPath2,
// Custom/limitinc and Custom/downinc (decimal texts) and Custom/fixedAmount
// (the trading page's field, unchanged); then syncs. Called at close after
// the worker threads have stopped.
void writeCloseTimeSettings(const QString &fixedAmountText);
