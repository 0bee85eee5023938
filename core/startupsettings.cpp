/*
 * Carries the user's saved choices from the settings object into the program-wide mirrors at start
 * and writes a few of them back at close. cleanTradeSettings has to run first, so that later reads
 * no longer meet the old chart groups; the scale and the key table follow. The functions share the
 * tradeSettings pointer and check it for null before use, so an unopened file leaves defaults or
 * earlier values in place.
 */
#include "startupsettings.h"

#include "globals.h"
#include "serverendpoints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

// A key the training room adds to StoneRoom must be listed here, or cleanTradeSettings deletes it
// at the next start.
const char *const trainingRoomTradeKeys[4] = {"collapseEnergyPanel", "collapseSecretsPanel", "EnergyHotDays",
                                              "EnergyHotStartOffset"};

namespace {

bool isTrainingRoomTradeKey(const QString &key)
{
    for (const char *k : trainingRoomTradeKeys) {
        if (key == QLatin1String(k))
            return true;
    }
    return false;
}

} // namespace

void cleanTradeSettings()
{
    QSettings *s = tradeSettings;
    // chartSettings is not used below, but without it nothing is removed.
    if (!s || !chartSettings)
        return;
    for (const char *group : {"Chart", "StoneRoom", "ChartShow"}) {
        const bool stoneRoom = qstrcmp(group, "StoneRoom") == 0;
        s->beginGroup(QLatin1String(group));
        for (const QString &child : s->childGroups())
            s->remove(child);
        // The training room keeps its panel and hot-spot choices in this
        // file under the same group: wiping them would reset them at every
        // start.
        for (const QString &key : s->childKeys()) {
            if (!(stoneRoom && isTrainingRoomTradeKey(key)))
                s->remove(key);
        }
        // Groups nest: without this the next one would become Chart/StoneRoom, and the full Custom
        // paths below would miss their keys.
        s->endGroup();
    }
    for (const char *key : {"Custom/nav_main_code", "Custom/nav_main_name", "Custom/nav_main_periodId",
                            "Custom/nav_main_visibleCount"})
        s->remove(QLatin1String(key));
    s->sync();
}

double readUiScaleSettings(double logicalDpi, double *userFactor)
{
    // With no settings object these defaults still go through the steps below, so fontSizeMode
    // becomes 0.
    int sizeMode = 0;
    double user = 1.0;
    if (QSettings *s = tradeSettings) {
        sizeMode = s->value(QStringLiteral("Setup/fontsize"), 0).toInt();
        user = s->value(QStringLiteral("Setup/scalefactor"), 1.0).toDouble();
    }
    // "nan" or "inf" in the file read as such would pass the clamp.
    if (!std::isfinite(user))
        user = 1.0;
    fontSizeMode = sizeMode;
    // Only the caller's copy is held to 0.5 to 1.5: a 2.0 in the file comes back as 1.5, while
    // computeUiScale is handed the 2.0 itself.
    if (userFactor)
        *userFactor = std::clamp(user, 0.5, 1.5);
    return computeUiScale(logicalDpi, sizeMode, user);
}

void setupUiScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    double user = 1.0;
    const double scale = readUiScaleSettings(screen ? screen->logicalDotsPerInch() : 0.0, &user);
    publishUiScale(scale, user);
}

StartupValues readStartupSettings()
{
    StartupValues values;
    // Cleared ahead of the null check, so it is false even without settings; the other mirrors
    // then keep what they held.
    lanLinkEnabled = false;
    QSettings *s = tradeSettings;
    if (!s)
        return values;
    const auto text = [s](const char *key) { return s->value(QLatin1String(key)).toString(); };
    // The fallback serves only an absent key: Setup/skin holding "abc" reads as 0, not 1.
    const auto number = [s](const char *key, int fallback = 0) {
        return s->value(QLatin1String(key), fallback).toInt();
    };
    // Text counts as true unless it is empty, "0" or "false", so "no" switches a flag on.
    const auto flag = [s](const char *key) { return s->value(QLatin1String(key), false).toBool(); };

    currentDataDate = text("Setup/lasttime");
    skinIndex = number("Setup/skin", 1);
    thirdProgramEnabled = number("Setup/thirdprograme");
    wjfRealtimeEnabled = flag("Setup/chartUseWjfRealtime");
    starMarketEnabled = number("Setup/openkc");
    tipSoundEnabled = number("Setup/tipsound", 1);
    shownPopupId = text("Setup/popmsg");
    linkServerIp = text("Setup/linksrvip");
    values.tdxChartDriveEnabled = flag("Setup/tdxChartDriveEnabledStartup");
    tdxMarkSyncEnabled = flag("Setup/tdxmark");
    tdxDirPath = text("Path/thirdPath1");
    quoteDriverDirPath = text("Path/thirdPath2");
    values.installedVersionText = text("Setup/ver");
    limitIncPercent = number("Custom/limitinc");
    downIncPercent = number("Custom/downinc");
    ladderMinBoards = number("Custom/boardmax");
    web2ChartEnabled = flag("Custom/web2chart");
    tdxBlockExportEnabled = number("Custom/writetothird") == tdxBlockExportValue;

    // Replaces the whole struct, so an absent or refused key goes back to its built-in default,
    // whatever was there before.
    serverEndpoints = readServerEndpoints(*s);
    return values;
}

void writeCloseTimeSettings(const QString &fixedAmountText)
{
    QSettings *s = tradeSettings;
    if (!s)
        return;
    s->setValue(QStringLiteral("Setup/lasttime"), currentDataDate.value());
    s->setValue(QStringLiteral("Path/thirdPath1"), tdxDirPath.value());
    s->setValue(QStringLiteral("Path/thirdPath2"), quoteDriverDirPath.value());
    s->setValue(QStringLiteral("Custom/limitinc"), QString::number(limitIncPercent));
    s->setValue(QStringLiteral("Custom/downinc"), QString::number(downIncPercent));
    s->setValue(QStringLiteral("Custom/fixedAmount"), fixedAmountText);
    // The settings objects are never deleted, so nothing else writes them
    // out at the end.
    s->sync();
}
