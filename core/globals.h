#pragma once

// Program-wide values. They exist before main, start at zero, false, null or
// empty (colours invalid), and live until the process ends. They are set on
// the GUI thread at start-up (by the login window and the main window's
// settings loader) and read everywhere; values that worker threads also touch
// say so and name their guard (an atomic, a lock, or the queued signal that
// hands the value over). A value that says nothing is the GUI thread's.
//
// Some values carry the name this code base gave them first; the comment
// names the other spelling where one is in use elsewhere.

#include "chartcmd.h"
#include "trade.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class QSettings;

// A value that one thread writes while another reads it: every read copies
// it and every write replaces it under the value's own lock, so a reader
// never sees a text half freed by a writer.
template<typename T>
class LockedValue
{
public:
    LockedValue() = default;
    LockedValue(const LockedValue &) = delete;
    LockedValue &operator=(const LockedValue &) = delete;

    T value() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stored;
    }
    operator T() const { return value(); }
    void set(const T &v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        stored = v;
    }
    LockedValue &operator=(const T &v)
    {
        set(v);
        return *this;
    }
    void clear() { set(T()); }
    bool isEmpty() const { return value().isEmpty(); }

private:
    // A pthread mutex, which thread checkers see (QMutex's futex they do not).
    mutable std::mutex mutex;
    T stored {};
};

// The application's folder; every path under <appdir>/data starts with it.
// Empty until the start-up sets it: code that runs earlier builds no path
// from it.
extern QString appDirPath;

// ---------------------------------------------------------------------------
// Settings

// The two settings files, config_trade.ini and config_chart.ini (UTF-8).
// Null until openSettings() runs; never deleted while the program runs.
//
// Guard: both objects belong to the GUI thread (the thread that called
// openSettings). A QSettings object is not thread-safe, and these two also
// write themselves back from that thread's event loop, so no lock around a
// call from another thread could make sharing them safe. Code on a worker
// thread uses threadTradeSettings() and threadChartSettings() instead: an
// object of its own thread on the same file. Objects on one file share one
// in-memory copy in the process, so a value written on any thread is read
// on every other at once; a worker calls sync() after a write it must not
// lose if the program is killed.
extern QSettings *tradeSettings;
extern QSettings *chartSettings;
// Opens (or reopens) both settings files in dir. Both are tied to the
// calling thread (see the guard above).
void openSettings(const QString &dir);
// Closes both settings files, writing what is pending.
void closeSettings();
// The settings object to use on the calling thread: tradeSettings or
// chartSettings on the thread that opened them, on any other thread one that
// belongs to that thread (made on first use, deleted when the thread ends).
// Null before openSettings().
QSettings *threadTradeSettings();
QSettings *threadChartSettings();
// Writes what is pending in s to its file now and answers whether the file
// took it; on failure *error (when not null) names the file. QSettings keeps
// the first error it ever met, so the answer comes from a fresh object on the
// same file: it shares s's pending values, writes them and reports this write
// alone. A workflow that says it saved something asks this first.
bool syncSettings(QSettings *s, QString *error = nullptr);

// <appdir>/data, and a file or folder below it.
QString dataDirPath();
QString dataFilePath(const QString &name);

// Mirrors of the keys of config_trade.ini read once at start-up
// (readStartupSettings in startupsettings.h gives each key and default); the
// features that own a key later change key and mirror together.
// Setup/lasttime (also named lastDataDate): date of the local data,
// "yyyy-MM-dd". Set by the data update on the GUI thread, read by the
// web-API client's requests and the scanner's exports: locked.
extern LockedValue<QString> currentDataDate;
extern int thirdProgramEnabled;     // Setup/thirdprograme: 1 = the 网际风 interface is on
// Setup/openkc (also named starBoardEnabled): 1 lets STAR-market stocks into
// lists. Written by the settings page, read by the scanner: atomic.
extern std::atomic<int> starMarketEnabled;
extern int tipSoundEnabled;         // Setup/tipsound: 1 = a sound with each incoming chat line
extern QString shownPopupId;        // Setup/popmsg: id of the last announcement pop-up shown
extern QString linkServerIp;        // Setup/linksrvip: address of the LAN link server
extern bool tdxMarkSyncEnabled;     // Setup/tdxmark: the tag update writes 通达信's mark file
// Path/thirdPath1, 通达信's folder with a trailing "/". Picked on the
// settings page, read by the scanner when it writes blocks and signals:
// locked.
extern LockedValue<QString> tdxDirPath;
// Path/thirdPath2, the 网际风 folder. Picked on the settings page, read by
// the 网际风 thread each time the channel starts: locked.
extern LockedValue<QString> quoteDriverDirPath;
extern int limitIncPercent;         // Custom/limitinc (also named modelIncUpperBound, modelIncUpper)
extern int downIncPercent;          // Custom/downinc (also named modelIncLowerBound, modelIncLower)
extern int ladderMinBoards;         // Custom/boardmax
extern bool web2ChartEnabled;       // Custom/web2chart: plug-in window 2 shows the navigation chart
extern bool lanLinkEnabled;         // no key: the LAN link is switched on
extern int plugStyle;               // Custom/plugstyle: navigation page layout 1, 2 or 3 (the page reads it)
// The trading assistant's model export. Custom/writetothird equals
// tdxBlockExportValue: the export writes 通达信 blocks. Set at start-up only,
// before the scanner thread starts; the scanner's export reads it.
extern bool tdxBlockExportEnabled;
// Set by the settings page when it changes the source of plug-in window 1,
// 2 or 3; the navigation page clears one after it loaded the new source.
extern bool customWeb1Changed;
extern bool customWeb2Changed;
extern bool customWeb3Changed;
extern QStringList tacticNames;     // Custom/tacticname split at ",": the six custom tactic names
extern int fontSizeMode;            // Setup/fontsize: 0 normal, 1 larger, 2 largest, 3 smaller
// Setup/chartUseWjfRealtime. Written on the GUI thread, read by the quote
// and 网际风 threads: atomic.
extern std::atomic<bool> wjfRealtimeEnabled;
// The user closed the progress window of a running workflow (its Close
// button); cleared when a progress window opens. Read by the scanner: atomic.
extern std::atomic<bool> progressClosedByUser;

// ---------------------------------------------------------------------------
// UI scale and skin

// The UI scale: logical DPI / 96, times the font-size factor, times the
// user's factor clamped to 0.5..1.5. 0 until the start-up computes it.
// Published as the application property "uiScale"; the table models read
// this copy directly.
extern double uiScaleFactor;
double computeUiScale(double logicalDpi, int fontSizeChoice, double userScale);
// Stores the scale here and as the application properties "uiScale" (1.0
// when the scale is not above 0) and "chartTextScaleFactor" (clamped to
// 0.5..1.5).
void publishUiScale(double uiScale, double chartTextFactor);

// Skin: 0 light, 1 dark, 2 gray. Setup/skin, default 1 (startupsettings.h).
extern int skinIndex;

// The colours of the current skin that table models, delegates and pages
// read at paint time. Rewritten as a whole by the skin colour setters.
// GUI thread.
struct SkinColorTable
{
    QColor codeColor;            // code and name text
    QColor fallColor;            // negative change
    QColor riseColor;            // positive change
    QColor secondHighlightColor; // second highlight (strong openings, sealed limit-ups)
    QColor highlightColor;       // highlight (at the limit, big seals)
    QColor markColor;            // background of marked rows
    QColor cellMarkColor;        // marks the table delegates draw
    QColor neutralTextColor;     // zero change and plain text
    QString accentText;          // accent colour in page style sheets
    QString labelText;           // label text colour in page style sheets
};
extern SkinColorTable skinColorTable;
void applyLightSkinColors();
void applyDarkSkinColors();
void applyGraySkinColors();
// Sets skinIndex and applies that skin's colour set; a skin outside 0..2
// applies none (the table keeps what it had).
void applySkinColors(int skin);

// ---------------------------------------------------------------------------
// Login and shared lists

// The login's user and password. Set by the login window and the login
// reply on the GUI thread, read by the web-API client wherever it runs:
// locked. The password is never logged or written to a file.
extern LockedValue<QString> loginUserName;
extern LockedValue<QString> loginPassword;

// Market clock: set by the one-second clock of the main window. marketIsOpen
// is also read by the quote thread: atomic.
extern std::atomic<bool> marketIsOpen;
extern std::atomic<qint32> marketMinutes; // trading minutes since 09:30, 0..240; read by the 网际风 parser

// The market server host from the model list ("klinesrv"). Written when a
// model list arrives, read by the quote and bar threads each time they
// (re)connect: locked.
extern LockedValue<QString> marketServerHost;

// Market list state.
extern int limitupBoardMode;    // (also named limitupListMode, weeklyBoardShown) 0 limit-up lists, 1 weekly ranking
extern QString conceptLinkCode; // stock whose concepts and industries are listed
extern QString focusReason;     // compared by the limit-up models; never assigned
extern QString tacticCode;      // tactic stock selected in the tactic pools

// The stock the user works on in the trading assistant. GUI thread.
extern Trade currentTrade;

// The chart command the tactic pools last addressed to the training room
// (also named historyChartCmd), and the training room's view that chart
// commands go to (also named historyMainViewId): the training room keeps it
// on its focused view, the tactic pools only read it. GUI thread.
extern ChartCmd pendingChartCmd;
extern QString chartCmdWindowId;
// 1 while a chart command from a click in the tactic pools is being handled;
// every send on the local link sets it back to 0. GUI thread.
extern int chartCmdFromPool;

// Tactic-pool selection and the stock waiting to be added (owned by the
// tactic pools; the training room reads them and sets them when it opens a
// tactic-search result). The pending add is tacticPoolItem with
// tacticPoolTable, tacticCode, tacticName, tacticDate and tacticNote. GUI
// thread. tacticPoolItem clears itself when its node is deleted.
class CustomTreeWidgetItem;
extern CustomTreeWidgetItem *tacticPoolItem; // the current pool, target of adds; null for none
extern QString tacticPoolTable;              // its table, "Folder<Id>"
extern QString tacticPoolName;               // path of the target pool of the last add
extern QString tacticName;                   // name of the pending stock
extern QString tacticDate;                   // day of the pending stock, "yyyy-MM-dd"
extern QString tacticItemText;               // display text of the last clicked stock leaf
extern int tacticRowId;                      // row id of the last clicked stock leaf
// Only "the last click in the tactic-pool tree was on a stock leaf" (the
// tree and the training room's tactic search set it): a note editor that
// shows anything else keeps a flag of its own, or its focus-out would store
// that text into the current pool.
extern bool tacticIsStock;
extern QString tacticStartDay;               // start and end day of the clicked leaf;
extern QString tacticEndDay;                 // the pending day during an add
extern QString tacticNote;                   // note of the pending stock; the note updateStockPlan saves

// Trade lines a one-minute chart recorded at its crosshair, "b|yyyy-MM-dd
// HH:mm|price|10000" or "s|...", oldest first, waiting for the tactic pools
// to paste them into a stock's trades. Emptied by the chart's clear entry and
// by the paste; never saved. GUI thread.
extern QStringList chartTradeClipboard;

// Held by the key wizard while it copies the stock list; no other code
// takes it.
extern QMutex stockEntriesMutex;

// Period button label to period name of chart commands: "M1" → "MIN1" …
// "年" → "YEAR". A label not in the table gives an empty name (value()).
extern const QHash<QString, QString> periodNameMap;

// Settings keys and names shared by several pages.
extern const QString navCommonDrawToolsKey;       // chartSettings: the navigation page's common drawing tools
extern const QString stoneRoomCommonDrawToolsKey; // chartSettings: the training room's
extern const QString marketCommonDrawToolsKey;    // chartSettings: the four-chart market window's
extern const QString defaultWatchlistPoolName;    // the default watchlist pool
extern const QString watchlistBlockPrefix;        // prefix of the 通达信 block names of watchlist pools
