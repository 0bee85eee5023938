#pragma once

// Program-wide values. They are set on the GUI thread at start-up (by the
// login window and the main window's settings loader) and read everywhere;
// values that worker threads also touch say so and name their guard.

#include <QColor>
#include <QString>

#include <atomic>

class QSettings;

// The application's folder; every path under <appdir>/data starts with it.
extern QString appDirPath;

// The two settings files, config_trade.ini and config_chart.ini (UTF-8).
// Null until openSettings() runs.
extern QSettings *tradeSettings;
extern QSettings *chartSettings;
// Opens (or reopens) both settings files in dir.
void openSettings(const QString &dir);
// Closes both settings files, writing what is pending.
void closeSettings();

// <appdir>/data, and a file or folder below it.
QString dataDirPath();
QString dataFilePath(const QString &name);

// Mirrors of settings read at start-up.
extern int starMarketEnabled;       // Setup/openkc: 1 lets STAR-market stocks into lists
extern QString tdxDirPath;          // Path/thirdPath1, with a trailing "/"
extern QString quoteDriverDirPath;  // Path/thirdPath2, the 网际风 folder
extern int limitIncPercent;         // Custom/limitinc
extern int downIncPercent;          // Custom/downinc
extern int ladderMinBoards;         // Custom/boardmax
// Setup/chartUseWjfRealtime. Written on the GUI thread, read by the quote
// and 网际风 threads: atomic.
extern std::atomic<bool> wjfRealtimeEnabled;

// The UI scale: logical DPI / 96, times the font-size factor, times the
// user's factor clamped to 0.5..1.5. Published as the application property
// "uiScale"; the table models read this copy directly.
extern double uiScaleFactor;
double computeUiScale(double logicalDpi, int fontSizeChoice, double userScale);
// Stores the scale here and as the application properties "uiScale" and
// "chartTextScaleFactor" (the latter clamped to 0.5..1.5).
void publishUiScale(double uiScale, double chartTextFactor);

// Skin: 0 light, 1 dark (default), 2 gray, and the colour slots it sets.
extern int skinIndex;
extern QColor accentColor;
extern QColor downColor;
extern QColor upColor;
extern QColor strongColor;
extern QColor limitColor;
extern QColor highlightColor;
extern QColor textColor;
// Sets skinIndex and the colour slots for a skin; unknown skins act as dark.
void applySkinColors(int skin);

// The date of the data shown, "yyyy-MM-dd".
extern QString currentDataDate;
extern QString loginUserName;
extern QString loginPassword;

// Market clock: set by the one-second clock of the main window. marketIsOpen
// is also read by the quote thread: atomic.
extern std::atomic<bool> marketIsOpen;
extern qint32 marketMinutes; // trading minutes since 09:30, 0..240

// The market server host from the model list ("klinesrv"). Written on the GUI
// thread before it asks the links to connect; the links read it when asked.
extern QString marketServerHost;

// Market list state.
extern int limitupBoardMode;    // 0 limit-up lists, 1 weekly ranking
extern QString conceptLinkCode; // stock whose concepts and industries are listed
extern QString focusReason;     // compared by the limit-up models; never assigned
extern QString tacticCode;      // tactic stock selected in the tactic pools
