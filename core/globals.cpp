/*
 * Defines the program-wide values and the functions that keep groups of them in step. openSettings
 * creates the two shared settings objects and then records their paths and owning thread.
 * settingsForThisThread reads that record to hand the owner the shared objects and any other
 * thread cached objects of its own. closeSettings withdraws the record before it deletes the
 * shared objects. The remaining functions build data paths, compute and publish the UI scale, and
 * replace the skin colours as a set.
 */
#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>
#include <QThreadStorage>

#include <algorithm>
#include <cmath>
#include <memory>

QString appDirPath;
QSettings *tradeSettings = nullptr;
QSettings *chartSettings = nullptr;

LockedValue<QString> currentDataDate;
int thirdProgramEnabled = 0;
std::atomic<int> starMarketEnabled{0};
int tipSoundEnabled = 0;
QString shownPopupId;
QString linkServerIp;
bool tdxMarkSyncEnabled = false;
std::atomic<bool> progressClosedByUser{false};
LockedValue<QString> tdxDirPath;
LockedValue<QString> quoteDriverDirPath;
int limitIncPercent = 0;
int downIncPercent = 0;
int ladderMinBoards = 0;
bool web2ChartEnabled = false;
bool lanLinkEnabled = false;
int plugStyle = 0;
bool tdxBlockExportEnabled = false;
bool customWeb1Changed = false;
bool customWeb2Changed = false;
bool customWeb3Changed = false;
QStringList tacticNames;
int fontSizeMode = 0;
std::atomic<bool> wjfRealtimeEnabled{false};

double uiScaleFactor = 0.0;

int skinIndex = 0;
SkinColorTable skinColorTable;

LockedValue<QString> loginUserName;
LockedValue<QString> loginPassword;

std::atomic<bool> marketIsOpen{false};
std::atomic<qint32> marketMinutes{0};

LockedValue<QString> marketServerHost;

int limitupBoardMode = 0;
QString conceptLinkCode;
QString focusReason;
QString tacticCode;

Trade currentTrade;
ChartCmd pendingChartCmd;
QString chartCmdWindowId;
int chartCmdFromPool = 0;

// Tactic-pool selection (see globals.h).
CustomTreeWidgetItem *tacticPoolItem = nullptr;
QString tacticPoolTable;
QString tacticPoolName;
QString tacticName;
QString tacticDate;
QString tacticItemText;
int tacticRowId = 0;
bool tacticIsStock = false;
QString tacticStartDay;
QString tacticEndDay;
QString tacticNote;
QStringList chartTradeClipboard;

QMutex stockEntriesMutex;

// Filled during static initialisation, so a static initialiser in another source file must not
// read it: the order between files is not fixed.
const QHash<QString, QString> periodNameMap = {
    {QStringLiteral("M1"), QStringLiteral("MIN1")},    {QStringLiteral("M5"), QStringLiteral("MIN5")},
    {QStringLiteral("M15"), QStringLiteral("MIN15")},  {QStringLiteral("M30"), QStringLiteral("MIN30")},
    {QStringLiteral("M60"), QStringLiteral("MIN60")},  {QStringLiteral("日"), QStringLiteral("DAY")},
    {QStringLiteral("周"), QStringLiteral("WEEK")},    {QStringLiteral("月"), QStringLiteral("MONTH")},
    {QStringLiteral("季"), QStringLiteral("QUARTER")}, {QStringLiteral("年"), QStringLiteral("YEAR")},
};

const QString navCommonDrawToolsKey = QStringLiteral("Custom/NavCommonDrawTools");
const QString stoneRoomCommonDrawToolsKey = QStringLiteral("StoneRoom/CommonDrawTools");
const QString marketCommonDrawToolsKey = QStringLiteral("chat/market_common_draw_tools");
const QString defaultWatchlistPoolName = QStringLiteral("自选池");
const QString watchlistBlockPrefix = QStringLiteral("qrfav_");

namespace {

// The values index the two-element arrays below, so a further file needs a longer array there.
enum SettingsFile { TradeFile = 0, ChartFile = 1 };

// What a worker needs to open its own objects: the two paths and the
// thread that owns the shared objects. Written by openSettings and
// closeSettings, read by threadTradeSettings/threadChartSettings.
struct SharedSettingsInfo
{
    QMutex mutex;
    QString paths[2];
    // Only compared with the current thread, never dereferenced; null while the settings are
    // closed.
    QThread *owner = nullptr;
};

SharedSettingsInfo &sharedInfo()
{
    // A local static is built on the first call, whichever thread makes it, so it does not depend
    // on the order of static initialisation.
    static SharedSettingsInfo info;
    return info;
}

struct ThreadSettings
{
    // The path each object was opened on, kept to notice a reopening in another folder.
    QString paths[2];
    std::unique_ptr<QSettings> objects[2];
};

QThreadStorage<ThreadSettings *> &threadSettingsStorage()
{
    // QThreadStorage owns the pointer given to setLocalData and deletes it when its thread ends,
    // which closes that thread's QSettings objects.
    static QThreadStorage<ThreadSettings *> storage;
    return storage;
}

QSettings *openIni(const QString &path)
{
    auto *s = new QSettings(path, QSettings::IniFormat);
    // Set before any value is read, so that text beyond ASCII is decoded and written as UTF-8.
    s->setIniCodec("UTF-8");
    return s;
}

QSettings *settingsForThisThread(SettingsFile which)
{
    SharedSettingsInfo &info = sharedInfo();
    QString path;
    {
        QMutexLocker lock(&info.mutex);
        // An empty path is the mark of closed settings.
        if (info.paths[which].isEmpty())
            return nullptr;
        if (info.owner == QThread::currentThread())
            return which == TradeFile ? tradeSettings : chartSettings;
        // Copied so that the lock is not held while a file is opened below.
        path = info.paths[which];
    }
    QThreadStorage<ThreadSettings *> &storage = threadSettingsStorage();
    if (!storage.hasLocalData())
        storage.setLocalData(new ThreadSettings);
    ThreadSettings *local = storage.localData();
    // After a reopening in another folder the paths differ and the old object is deleted here. A
    // worker should therefore ask for the pointer each time rather than keep it across calls.
    if (!local->objects[which] || local->paths[which] != path) {
        local->objects[which].reset(openIni(path));
        local->paths[which] = path;
    }
    return local->objects[which].get();
}

} // namespace

void openSettings(const QString &dir)
{
    // Reopening would otherwise leak the old objects.
    closeSettings();
    const QString tradePath = QDir(dir).absoluteFilePath(QStringLiteral("config_trade.ini"));
    const QString chartPath = QDir(dir).absoluteFilePath(QStringLiteral("config_chart.ini"));
    tradeSettings = openIni(tradePath);
    chartSettings = openIni(chartPath);
    SharedSettingsInfo &info = sharedInfo();
    QMutexLocker lock(&info.mutex);
    // Recorded last, when both shared objects exist; until then threadTradeSettings and
    // threadChartSettings answer null.
    info.paths[TradeFile] = tradePath;
    info.paths[ChartFile] = chartPath;
    info.owner = QThread::currentThread();
}

void closeSettings()
{
    {
        // The braces release the lock before the deletes, which may write files. Objects that
        // workers already hold are not touched.
        SharedSettingsInfo &info = sharedInfo();
        QMutexLocker lock(&info.mutex);
        info.paths[TradeFile].clear();
        info.paths[ChartFile].clear();
        info.owner = nullptr;
    }
    // The destructor writes what is pending; deleting null does nothing, so closing before the
    // first opening is fine.
    delete tradeSettings;
    delete chartSettings;
    tradeSettings = nullptr;
    chartSettings = nullptr;
}

QSettings *threadTradeSettings()
{
    return settingsForThisThread(TradeFile);
}

QSettings *threadChartSettings()
{
    return settingsForThisThread(ChartFile);
}

bool syncSettings(QSettings *s, QString *error)
{
    // A null s counts as a failure and leaves *error as it was.
    if (!s)
        return false;
    s->sync();
    // The probe takes the format and codec of s, so it writes the text as s would.
    QSettings probe(s->fileName(), s->format());
    probe.setIniCodec(s->iniCodec());
    probe.sync();
    if (probe.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QCoreApplication::translate("Settings", "无法写入设置文件 %1").arg(QDir::toNativeSeparators(s->fileName()));
    return false;
}

QString dataDirPath()
{
    // While appDirPath is empty the result is relative to the working directory.
    return QDir(appDirPath).filePath(QStringLiteral("data"));
}

QString dataFilePath(const QString &name)
{
    // QDir::filePath returns an absolute name unchanged.
    return QDir(dataDirPath()).filePath(name);
}

double computeUiScale(double logicalDpi, int fontSizeChoice, double userScale)
{
    // A value that is not finite counts as unset: it would pass the clamp.
    double scale = logicalDpi > 0 && std::isfinite(logicalDpi) ? logicalDpi / 96.0 : 1.0;
    if (!std::isfinite(userScale))
        userScale = 1.0;
    // For example, 144 dpi with choice 1 and a user factor of 2.0 gives 1.5 * 1.1 * 1.5 = 2.475;
    // only the user factor is clamped.
    switch (fontSizeChoice) {
    case 1: scale *= 1.1; break;
    case 2: scale *= 1.2; break;
    case 3: scale *= 0.95; break;
    default: break;
    }
    return scale * std::clamp(userScale, 0.5, 1.5);
}

void publishUiScale(double uiScale, double chartTextFactor)
{
    if (!std::isfinite(uiScale))
        uiScale = 1.0;
    if (!std::isfinite(chartTextFactor))
        chartTextFactor = 1.0;
    // Keeps a scale of 0 as 0, while the property below shows 1.0 for it.
    uiScaleFactor = uiScale;
    // Without an application object only uiScaleFactor is set.
    if (auto *app = QCoreApplication::instance()) {
        app->setProperty("uiScale", uiScale > 0 ? uiScale : 1.0);
        app->setProperty("chartTextScaleFactor", std::clamp(chartTextFactor, 0.5, 1.5));
    }
}

void applyLightSkinColors()
{
    // The values go by position in the field order of SkinColorTable; a field added in the middle
    // there must be added at the same place in all three sets.
    skinColorTable = {
        QColor(72, 61, 139),   QColor(Qt::darkGreen), QColor(Qt::red),       QColor(150, 0, 150),
        QColor(255, 0, 255),   QColor(62, 166, 255),  QColor(Qt::yellow),    QColor(80, 80, 80),
        QStringLiteral("#483d8b"), QStringLiteral("black"),
    };
}

void applyDarkSkinColors()
{
    skinColorTable = {
        QColor(0, 168, 255),   QColor(0, 230, 0),     QColor(255, 60, 60),   QColor(255, 0, 255),
        QColor(255, 0, 255),   QColor(Qt::yellow),    QColor(Qt::yellow),    QColor(230, 230, 230),
        QStringLiteral("#00a2fa"), QStringLiteral("white"),
    };
}

void applyGraySkinColors()
{
    // Differs from the dark set only in the background of marked rows, the neutral text and the
    // label text.
    skinColorTable = {
        QColor(0, 168, 255),   QColor(0, 230, 0),     QColor(255, 60, 60),   QColor(255, 0, 255),
        QColor(255, 0, 255),   QColor(62, 166, 255),  QColor(Qt::yellow),    QColor(212, 212, 212),
        QStringLiteral("#00a2fa"), QStringLiteral("#D4D4D4"),
    };
}

void applySkinColors(int skin)
{
    // Stored whatever the number: 7 leaves skinIndex at 7 over the previous colours.
    skinIndex = skin;
    switch (skin) {
    case 0: applyLightSkinColors(); break;
    case 1: applyDarkSkinColors(); break;
    case 2: applyGraySkinColors(); break;
    default: break;
    }
}
