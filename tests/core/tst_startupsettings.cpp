/*
 * Tests what is read from the trade settings at startup and written back at close, the UI scale
 * derived from them, the server endpoints, the period names and the settings objects of worker
 * threads. The usual path is to fill the settings, call a reader such as readStartupSettings or
 * readServerEndpoints, and compare the globals or the returned struct with the expected values.
 * The shared tradeSettings object and the globals outlive a single test, so tests that depend on
 * the file's contents clear it first, and some put a changed global back at their end.
 */
#include "testmain.h"

#include "debugcapture.h"
#include "globals.h"
#include "period.h"
#include "serverendpoints.h"
#include "startupsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <initializer_list>
#include <memory>

namespace {

// A fresh config_trade.ini: the shared object rewritten from scratch.
void resetTradeFile(const QMap<QString, QVariant> &values = {})
{
    // Clearing first matters because tests share this object: a key left by an earlier one would
    // otherwise count as set. Called without values, this leaves a file with no keys, as on a
    // first start.
    tradeSettings->clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        tradeSettings->setValue(it.key(), it.value());
    // Writes the changes out now instead of leaving that to the event loop, so the file is up to
    // date before the code under test runs.
    tradeSettings->sync();
}

// Lists the keys through a second QSettings object on the same file, so the result does not depend
// on the tradeSettings object itself.
QStringList allTradeKeys()
{
    QSettings file(tradeSettings->fileName(), QSettings::IniFormat);
    QStringList keys = file.allKeys();
    // The sort is case-sensitive, so capitals come before small letters: "StoneRoom/EnergyHotDays"
    // stands before "StoneRoom/collapseEnergyPanel". A list compared with this one has to be
    // written in that order.
    keys.sort();
    return keys;
}

} // namespace

// Covers the trade settings from cleaning through reading to writing, and the UI scale. The tests
// check globals that the readers assign, so a new test should set up both the file and any global
// whose old value could hide a mistake.
class StartupSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanUpRemovesChartDataButKeepsTrainingRoomKeys()
    {
        // Keys with different fates share a group here. In StoneRoom the collapse and EnergyHot
        // keys stay while view1/code and mainViewPeriod go; in Custom the nav_main_ keys go while
        // limitinc and web2chart stay. Chart and ChartShow lose all their keys, so neither
        // dropping whole groups nor keeping them would pass.
        resetTradeFile({
            {"Chart/main/code", "600000"},
            {"Chart/main/deep/periodId", 5},
            {"Chart/visibleCount", 120},
            {"StoneRoom/view1/code", "000001"},
            {"StoneRoom/mainViewPeriod", 5},
            {"StoneRoom/collapseEnergyPanel", true},
            {"StoneRoom/collapseSecretsPanel", false},
            {"StoneRoom/EnergyHotDays", 7},
            {"StoneRoom/EnergyHotStartOffset", 2},
            {"ChartShow/a/b/c", 1},
            {"ChartShow/theme", 0},
            {"Custom/nav_main_code", "600000"},
            {"Custom/nav_main_name", "浦发银行"},
            {"Custom/nav_main_periodId", 5},
            {"Custom/nav_main_visibleCount", 90},
            {"Custom/limitinc", 7},
            {"Custom/web2chart", true},
            {"Setup/skin", 2},
        });
        cleanTradeSettings();
        QCOMPARE(allTradeKeys(), QStringList({"Custom/limitinc", "Custom/web2chart", "Setup/skin",
                                              "StoneRoom/EnergyHotDays", "StoneRoom/EnergyHotStartOffset",
                                              "StoneRoom/collapseEnergyPanel", "StoneRoom/collapseSecretsPanel"}));
        // The key list says nothing about contents, so one number and one flag are read back to
        // show that cleaning leaves the values of kept keys alone.
        QSettings file(tradeSettings->fileName(), QSettings::IniFormat);
        QCOMPARE(file.value("StoneRoom/EnergyHotDays").toInt(), 7);
        QCOMPARE(file.value("StoneRoom/collapseEnergyPanel").toBool(), true);
    }

    void firstStartGivesTheDefaults()
    {
        resetTradeFile();
        // Each global checked below first gets a value other than its default. If the reader
        // skipped an absent key instead of assigning the default, the "x", 9 or true would still
        // be there and the test would fail.
        shownPopupId = linkServerIp = QStringLiteral("x");
        currentDataDate = shownPopupId;
        tdxDirPath = shownPopupId;
        quoteDriverDirPath = shownPopupId;
        skinIndex = thirdProgramEnabled = starMarketEnabled = tipSoundEnabled = 9;
        limitIncPercent = downIncPercent = ladderMinBoards = 9;
        wjfRealtimeEnabled = tdxMarkSyncEnabled = web2ChartEnabled = lanLinkEnabled = tdxBlockExportEnabled = true;

        const StartupValues v = readStartupSettings();
        // The skin and the tip sound are the two settings here whose default is 1. The others
        // checked below come out empty, 0 or false.
        QCOMPARE(skinIndex, 1);
        QCOMPARE(tipSoundEnabled, 1);
        // A braced list in a range-for needs one element type, which is why value(), int() and
        // bool() bring variables of other types to QString, int and bool here and in the loops
        // below.
        for (const QString &text : {currentDataDate.value(), tdxDirPath.value(), quoteDriverDirPath.value(), shownPopupId, linkServerIp,
                                    v.installedVersionText})
            QVERIFY(text.isEmpty());
        for (int n : {thirdProgramEnabled, int(starMarketEnabled), limitIncPercent, downIncPercent, ladderMinBoards})
            QCOMPARE(n, 0);
        for (bool b : {bool(wjfRealtimeEnabled), tdxMarkSyncEnabled, web2ChartEnabled, lanLinkEnabled,
                       v.tdxChartDriveEnabled, tdxBlockExportEnabled})
            QVERIFY(!b);
        skinIndex = 1;
    }

    void startupTableReadsEveryKey()
    {
        // Skin and tipsound are stored as 0 because their default is 1: a key that was not read
        // would show up as a 1. For the same reason the other flags are stored as set.
        resetTradeFile({
            {"Setup/lasttime", "2024-01-05"},
            {"Setup/skin", 0},
            {"Setup/thirdprograme", 1},
            {"Setup/chartUseWjfRealtime", true},
            {"Setup/openkc", 1},
            {"Setup/tipsound", 0},
            {"Setup/popmsg", "42"},
            {"Setup/linksrvip", "192.168.1.9"},
            {"Setup/tdxChartDriveEnabledStartup", true},
            {"Setup/tdxmark", true},
            {"Path/thirdPath1", "D:/tdx/"},
            {"Path/thirdPath2", "D:/wjf/"},
            {"Setup/ver", "1.5"},
            {"Custom/limitinc", 7},
            {"Custom/downinc", "abc"}, // no number: 0
            {"Custom/boardmax", 3},
            {"Custom/web2chart", true},
            {"Custom/writetothird", tdxBlockExportValue},
        });
        const StartupValues v = readStartupSettings();
        QCOMPARE(currentDataDate.value(), QStringLiteral("2024-01-05"));
        QCOMPARE(skinIndex, 0);
        QCOMPARE(thirdProgramEnabled, 1);
        QVERIFY(wjfRealtimeEnabled);
        QCOMPARE(int(starMarketEnabled), 1);
        QCOMPARE(tipSoundEnabled, 0);
        QCOMPARE(shownPopupId, QStringLiteral("42"));
        QCOMPARE(linkServerIp, QStringLiteral("192.168.1.9"));
        QVERIFY(v.tdxChartDriveEnabled);
        QVERIFY(tdxMarkSyncEnabled);
        QCOMPARE(tdxDirPath.value(), QStringLiteral("D:/tdx/"));
        QCOMPARE(quoteDriverDirPath.value(), QStringLiteral("D:/wjf/"));
        QCOMPARE(v.installedVersionText, QStringLiteral("1.5"));
        QCOMPARE(limitIncPercent, 7);
        // The text "abc" does not convert to a number, so the setting becomes 0 rather than
        // keeping an earlier value.
        QCOMPARE(downIncPercent, 0);
        QCOMPARE(ladderMinBoards, 3);
        QVERIFY(web2ChartEnabled);
        // None of the keys in the table belongs to this flag, so it shows that a default still
        // applies when the other settings are present.
        QVERIFY(!lanLinkEnabled);
        QVERIFY(tdxBlockExportEnabled);
        // Any other number leaves the export off.
        tradeSettings->setValue(QStringLiteral("Custom/writetothird"), 1);
        // The first read left the flag true. Getting false from this second read shows that the
        // reader assigns the flag each time and does not merely switch it on.
        readStartupSettings();
        QVERIFY(!tdxBlockExportEnabled);
        // The table stored skin 0 and switched this flag on; both go back to their defaults so
        // that later tests do not start from these values.
        skinIndex = 1;
        wjfRealtimeEnabled = false;
    }

    void closeTimeKeysAreWrittenUnchanged()
    {
        // Nothing changed since the start: every key is written all the same.
        resetTradeFile({{"Setup/lasttime", "2024-01-05"}, {"Custom/limitinc", 7}});
        // The read has to come before the write, because it fills the globals from the file.
        // Custom/downinc is absent, so it is read as 0, and the write must then store it as "0".
        readStartupSettings();
        writeCloseTimeSettings(QStringLiteral("20000"));
        QSettings file(tradeSettings->fileName(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        QCOMPARE(file.value("Setup/lasttime").toString(), QStringLiteral("2024-01-05"));
        // Numbers are compared as text, so a value stored in another form, such as 7.0, would fail
        // even though it converts to the same number.
        QCOMPARE(file.value("Custom/limitinc").toString(), QStringLiteral("7"));
        QCOMPARE(file.value("Custom/downinc").toString(), QStringLiteral("0"));
        // An absent key also reads as an empty string. Only contains() can tell that the key was
        // written with an empty value.
        QVERIFY(file.contains("Path/thirdPath1"));
        QCOMPARE(file.value("Path/thirdPath2").toString(), QString());
        // This value comes from the argument of writeCloseTimeSettings, not from the file or from
        // what readStartupSettings read.
        QCOMPARE(file.value("Custom/fixedAmount").toString(), QStringLiteral("20000"));
    }

    void uiScale_data()
    {
        QTest::addColumn<double>("dpi");
        // The two settings are QVariant columns so that an invalid QVariant can mean that the key
        // is not written at all, which differs from writing 0 or an empty text.
        QTest::addColumn<QVariant>("fontSize");
        QTest::addColumn<QVariant>("userFactor");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("textFactor");
        // The expected scale is a product: 144 / 96 gives 1.5, font size 2 gives 1.2, and the user
        // factor 2.0 is cut to 1.5, so 1.5 * 1.2 * 1.5 = 2.7. The last column is the user factor
        // after clamping.
        QTest::newRow("144 dpi, largest, factor 2.0 clamped")
            << 144.0 << QVariant(2) << QVariant("2.0") << 2.7 << 1.5;
        QTest::newRow("factor 0.2 clamped up") << 96.0 << QVariant() << QVariant("0.2") << 0.5 << 0.5;
        // Text that is no number becomes 0 and is then raised to the lower bound of 0.5. It is not
        // treated as unset, unlike the nan and inf rows below, which fall back to 1.0.
        QTest::newRow("factor not a number reads 0") << 96.0 << QVariant() << QVariant("abc") << 0.5 << 0.5;
        // The font size numbers do not run from small to large: 1 gives 1.1, 2 gives 1.2 and 3
        // gives 0.95.
        QTest::newRow("smaller font") << 96.0 << QVariant(3) << QVariant() << 0.95 << 1.0;
        // A dpi of 0 counts as a factor of 1, as 96 does, so the scale cannot collapse to 0 when
        // no screen is known.
        QTest::newRow("no screen, no keys") << 0.0 << QVariant() << QVariant() << 1.0 << 1.0;
        // QSettings reads these as numbers that are not finite: unset.
        QTest::newRow("factor nan counts as unset") << 96.0 << QVariant(1) << QVariant("nan") << 1.1 << 1.0;
        QTest::newRow("factor inf counts as unset") << 96.0 << QVariant() << QVariant("inf") << 1.0 << 1.0;
        QTest::newRow("factor -inf counts as unset") << 96.0 << QVariant() << QVariant("-inf") << 1.0 << 1.0;
    }
    void uiScale()
    {
        QFETCH(double, dpi);
        QFETCH(QVariant, fontSize);
        QFETCH(QVariant, userFactor);
        QFETCH(double, scale);
        QFETCH(double, textFactor);
        resetTradeFile();
        if (fontSize.isValid())
            tradeSettings->setValue("Setup/fontsize", fontSize);
        if (userFactor.isValid())
            tradeSettings->setValue("Setup/scalefactor", userFactor);
        // Starts at 0, which no row expects, so a call that left the output untouched would fail.
        double user = 0;
        // The products are not exact in binary, hence the fuzzy comparison. It works because none
        // of the expected values is 0, where qFuzzyCompare is of no use.
        QVERIFY(qFuzzyCompare(readUiScaleSettings(dpi, &user), scale));
        QVERIFY(qFuzzyCompare(user, textFactor));
        // The same call also sets the global fontSizeMode. An invalid QVariant converts to 0, so a
        // missing key is expected to give mode 0.
        QCOMPARE(fontSizeMode, fontSize.toInt());
    }
    void setupPublishesTheScale()
    {
        resetTradeFile({{"Setup/scalefactor", 1.2}});
        setupUiScale();
        // setupUiScale takes no dpi, so the test does not fix the resulting scale. It asks only
        // for a positive number and then that the application property agrees with the global. The
        // text factor can be compared exactly, as 1.2 lies within the bounds of 0.5 and 1.5.
        QVERIFY(uiScaleFactor > 0);
        QCOMPARE(qApp->property("uiScale").toDouble(), uiScaleFactor);
        QCOMPARE(qApp->property("chartTextScaleFactor").toDouble(), 1.2);
        publishUiScale(0.0, 1.0);
        QCOMPARE(qApp->property("uiScale").toDouble(), 1.0); // never 0 for the windows
        // Every size is scaled from these: never NaN or infinite.
        publishUiScale(qQNaN(), qInf());
        QCOMPARE(uiScaleFactor, 1.0);
        QCOMPARE(qApp->property("uiScale").toDouble(), 1.0);
        QCOMPARE(qApp->property("chartTextScaleFactor").toDouble(), 1.0);
        // Puts the scale back to 1 for the tests that follow.
        publishUiScale(1.0, 1.0);
    }
};
KELVANE_TEST(StartupSettingsTest)

class ServerEndpointsTest : public QObject
{
    Q_OBJECT
private slots:
    void endpoints_data()
    {
        QTest::addColumn<QString>("key");
        // An empty value means that no line is written to the file, so the key is absent.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // the field afterwards; empty: the default
        // A refused value leaves the field at its default and must also be reported in a debug
        // message that names the key.
        QTest::addColumn<bool>("refused");
        QTest::newRow("absent keeps the default") << "Server/webapi" << "" << "" << false;
        // A bare host gains both the scheme and a closing slash. The web API base ends in a slash
        // in every accepted row, while the site base below loses the one it was given, so code
        // that appends paths must treat the two differently.
        QTest::newRow("web API host only means https")
            << "Server/webapi" << "api.mine.net" << "https://api.mine.net/" << false;
        QTest::newRow("web API https with port and path")
            << "Server/webapi" << "https://api.mine.net:8443/v2" << "https://api.mine.net:8443/v2/" << false;
        QTest::newRow("web API http to a LAN host refused")
            << "Server/webapi" << "http://192.168.1.20:8080/" << "" << true;
        QTest::newRow("web API http to a named host refused") << "Server/webapi" << "http://api.mine.net/" << ""
                                                              << true;
        QTest::newRow("web API http to loopback taken")
            << "Server/webapi" << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/" << false;
        QTest::newRow("web API http to localhost taken")
            << "Server/webapi" << "http://localhost:9000/api/" << "http://localhost:9000/api/" << false;
        QTest::newRow("web API other scheme refused") << "Server/webapi" << "ftp://api.mine.net/" << "" << true;
        QTest::newRow("site host only, no trailing slash")
            << "Server/site" << "www.mine.net/" << "https://www.mine.net" << false;
        QTest::newRow("site http to a LAN host refused") << "Server/site" << "http://10.0.0.8" << "" << true;
        QTest::newRow("gateway host") << "Server/gateway" << " kline.mine.net " << "kline.mine.net" << false;
        QTest::newRow("gateway address") << "Server/gateway" << "10.0.0.5" << "10.0.0.5" << false;
        QTest::newRow("gateway with a path refused") << "Server/gateway" << "kline.mine.net/ws" << "" << true;
        // The colons of an IPv6 address must not be mistaken for a port or a malformed host. In
        // the next row the brackets are accepted but dropped, so the stored host is the bare
        // address.
        QTest::newRow("gateway IPv6 address") << "Server/gateway" << "::" << "::" << false;
        QTest::newRow("gateway IPv6 address in brackets") << "Server/gateway" << "[2001:db8::5]" << "2001:db8::5" << false;
        QTest::newRow("upgrade host") << "Server/upgrade" << "up.mine.net" << "up.mine.net" << false;
        QTest::newRow("upgrade host with blanks refused") << "Server/upgrade" << "up mine" << "" << true;
        QTest::newRow("account port") << "Server/accountport" << "6000" << "6000" << false;
        QTest::newRow("quote port") << "Server/quoteport" << "6001" << "6001" << false;
        QTest::newRow("bar port") << "Server/barport" << "6002" << "6002" << false;
        QTest::newRow("gateway port") << "Server/gatewayport" << "6003" << "6003" << false;
        QTest::newRow("upgrade port") << "Server/upgradeport" << "443" << "443" << false;
        QTest::newRow("port 0 refused") << "Server/quoteport" << "0" << "" << true;
        QTest::newRow("port above 65535 refused") << "Server/barport" << "70000" << "" << true;
        // One range everywhere: the links dial 1 to 65534.
        QTest::newRow("port 65534") << "Server/barport" << "65534" << "65534" << false;
        QTest::newRow("port 65535 refused") << "Server/barport" << "65535" << "" << true;
        QTest::newRow("port 1") << "Server/gatewayport" << "1" << "1" << false;
        QTest::newRow("port not a number refused") << "Server/accountport" << "x" << "" << true;
        // A comma makes an INI value a list; it is read as written all the same.
        QTest::newRow("port with a thousands comma refused") << "Server/barport" << "6,000" << "" << true;
        QTest::newRow("two ports refused") << "Server/accountport" << "6000,6001" << "" << true;
        // QSettings decodes this text as a QRect, which does not convert to a string. The key is
        // present although its text would come out empty, so it must be reported and not passed
        // over as absent.
        QTest::newRow("port of another type refused") << "Server/quoteport" << "@Rect(1 2 3 4)" << "" << true;
        QTest::newRow("two gateway hosts refused") << "Server/gateway" << "a.mine.net,b.mine.net" << "" << true;
        // QSettings splits this value at the comma. With no blanks around it, joining the parts
        // with a comma restores what was written, so it can be accepted.
        QTest::newRow("web API path with a comma") << "Server/webapi" << "https://api.mine.net/a,b"
                                                   << "https://api.mine.net/a,b/" << false;
        // Read as a list, the blanks after the commas are gone: never taken
        // as something else than written.
        QTest::newRow("web API path with a blank after a comma refused")
            << "Server/webapi" << "https://api.example.org/a, b/" << "" << true;
        QTest::newRow("site with blanks around a comma refused") << "Server/site" << "https://www.mine.net/a ,b" << ""
                                                                 << true;
        QTest::newRow("upgrade hosts with a blank after the comma refused") << "Server/upgrade" << "a.mine.net, b" << ""
                                                                            << true;
        // Inside quotes QSettings keeps the comma and the blank in a single string, so this value
        // reaches the check without having been split, and is still refused.
        QTest::newRow("web API path with a blank after a comma, quoted: refused as it stands")
            << "Server/webapi" << "\"https://api.example.org/a, b/\"" << "" << true;
    }
    void endpoints()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        // Written by hand, as a user edits config_trade.ini.
        QTemporaryDir dir;
        // The file is written as raw text because QSettings::setValue would quote a value with a
        // comma, and the rows about lists would then test something else.
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config_trade.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "Server/webapi" becomes the section [Server] with the line webapi=value. Passing the
        // three strings in one arg() call also keeps a percent sign in a value from being taken
        // for a placeholder.
        if (!value.isEmpty())
            file.write(QStringLiteral("[%1]\n%2=%3\n").arg(key.section('/', 0, 0), key.section('/', 1), value).toUtf8());
        // Closing flushes the buffered text; the settings object created next has to find it in
        // the file.
        file.close();
        const QSettings settings(path, QSettings::IniFormat);
        // Has to exist before the read, since the messages about refused values appear during it.
        DebugCapture debug;
        const ServerEndpoints e = readServerEndpoints(settings);
        // A default-constructed struct supplies the defaults to compare with, so the test does not
        // repeat the real addresses and ports.
        const ServerEndpoints d;
        const QMap<QString, QPair<QString, QString>> fields = {
            {"Server/webapi", {e.webApiBase, d.webApiBase}},
            {"Server/site", {e.siteBase, d.siteBase}},
            {"Server/gateway", {e.gatewayHost, d.gatewayHost}},
            {"Server/upgrade", {e.upgradeHost, d.upgradeHost}},
            {"Server/accountport", {QString::number(e.accountPort), QString::number(d.accountPort)}},
            {"Server/quoteport", {QString::number(e.quotePort), QString::number(d.quotePort)}},
            {"Server/barport", {QString::number(e.barPort), QString::number(d.barPort)}},
            {"Server/gatewayport", {QString::number(e.gatewayPort), QString::number(d.gatewayPort)}},
            {"Server/upgradeport", {QString::number(e.upgradePort), QString::number(d.upgradePort)}},
        };
        // All nine fields are checked in every row, not only the one under test, so a value that
        // landed in a neighbouring field would fail.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            const QString want = it.key() == key && !expected.isEmpty() ? expected : it.value().second;
            QCOMPARE(it.value().first, want);
        }
        // The " =" ends the key name: without it, a message about Server/gatewayport would also
        // match Server/gateway. Accepted and absent values must produce no such message.
        QCOMPARE(debug.contains(key + " ="), refused);
    }
    // Plain http may carry the login only to this machine: a host is loopback
    // when it is the address the connection will dial, or localhost. A name
    // that merely looks like an address goes to a name lookup.
    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("dotted loopback") << "127.0.0.1" << true;
        // The last number of a short form fills the remaining bytes, so 127.1 is 127.0.0.1.
        QTest::newRow("short form of the same address") << "127.1" << true;
        // A leading zero marks an octal number and 8 is no octal digit, so this cannot be an
        // address even though it looks like one.
        QTest::newRow("leading zero: no address, a name") << "127.0.0.08" << false;
        // Octal 0177 is 64 + 56 + 7 = 127, which makes this 127.0.0.1.
        QTest::newRow("octal first part") << "0177.0.0.1" << true;
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv6 loopback in brackets") << "[::1]" << true;
        // A check that only compared the beginning of the text with 127. would wrongly accept this
        // name.
        QTest::newRow("name under a loopback prefix") << "127.0.0.1.example.net" << false;
        QTest::newRow("LAN address") << "192.168.1.20" << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(isLoopbackHost(host), loopback);

        // The same host in both web addresses the login goes through.
        const bool bare6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
        const QString inUrl = bare6 ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        for (const char *key : {"Server/webapi", "Server/site"}) {
            // Clearing in each pass leaves only the key under test, and the new DebugCapture in
            // each pass keeps a message about the first key out of the check for the second.
            tradeSettings->clear();
            tradeSettings->setValue(QLatin1String(key), QStringLiteral("http://%1/").arg(inUrl));
            DebugCapture debug;
            const ServerEndpoints e = readServerEndpoints(*tradeSettings);
            const QString taken = QLatin1String(key) == QLatin1String("Server/webapi") ? e.webApiBase : e.siteBase;
            const ServerEndpoints d;
            const QString kept = QLatin1String(key) == QLatin1String("Server/webapi") ? d.webApiBase : d.siteBase;
            // A refused address leaves the default in place, so differing from the default is the
            // sign that the address was taken. That must happen for loopback hosts and for no
            // others.
            QVERIFY2((taken != kept) == loopback, qPrintable(QLatin1String(key) + QLatin1String(" = ") + taken));
            QCOMPARE(debug.contains(QLatin1String(key) + QLatin1String(" =")), !loopback);
            // The accepted address must keep the plain http it was written with and not be turned
            // into https.
            if (loopback)
                QVERIFY2(taken.startsWith(QLatin1String("http://")), qPrintable(taken));
        }
    }
    void readOnceAtStartup()
    {
        tradeSettings->clear();
        tradeSettings->setValue("Server/webapi", "https://api.mine.net");
        // readStartupSettings also fills the global serverEndpoints, here from the webapi key,
        // with the closing slash added.
        readStartupSettings();
        QCOMPARE(serverEndpoints.webApiBase, QStringLiteral("https://api.mine.net/"));
        tradeSettings->clear();
        // Reading again with the key gone must bring the default back, so an address from an
        // earlier read does not linger.
        readStartupSettings();
        QCOMPARE(serverEndpoints.webApiBase, ServerEndpoints().webApiBase);
        skinIndex = 1;
    }
};
KELVANE_TEST(ServerEndpointsTest)

class SharedStateTest : public QObject
{
    Q_OBJECT
private slots:
    void periodNamesMatchThePeriodSpellings()
    {
        // The loop below looks up only the names of known ids, so an extra entry in the map would
        // go unnoticed without this count.
        QCOMPARE(periodNameMap.size(), PeriodCount);
        for (int id = 0; id < PeriodCount; ++id)
            QCOMPARE(periodNameMap.value(periodToolbarName(id)), periodCommandName(id));
        // Looking up an unknown name gives an empty string, which is how a caller can tell that no
        // period matches.
        QCOMPARE(periodNameMap.value(QStringLiteral("M2")), QString());
    }

    void workersUseSettingsOfTheirOwnThread()
    {
        // On the main thread the functions return the shared global objects themselves, not
        // separate ones for the same files.
        QCOMPARE(threadTradeSettings(), tradeSettings);
        QCOMPARE(threadChartSettings(), chartSettings);
        QSettings *workerTrade = nullptr;
        QSettings *workerTradeAgain = nullptr;
        QString workerFile;
        // The lambda writes to the locals above by reference, so the thread must have finished
        // before they go out of scope. The file name is copied inside it because the worker's
        // settings object may not outlive its thread; afterwards the pointers are only compared.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            workerTrade = threadTradeSettings();
            workerTradeAgain = threadTradeSettings();
            workerFile = workerTrade->fileName();
            // No sync() follows on either side. The reads after the thread ends rely on QSettings
            // objects for the same file within one process seeing each other's changes at once.
            workerTrade->setValue(QStringLiteral("Data/fromWorker"), 7);
            threadChartSettings()->setValue(QStringLiteral("Chart/fromWorker"), QStringLiteral("是"));
        }));
        worker->start();
        // Waiting makes it valid to read the captured variables here without a lock, and the limit
        // of 5 seconds turns a worker that hangs into a failed check.
        QVERIFY(worker->wait(5000));
        QVERIFY(workerTrade && workerTrade != tradeSettings);
        // A second call on the same thread must return the same object, so there is one per thread
        // and not one per call.
        QCOMPARE(workerTradeAgain, workerTrade);
        QCOMPARE(workerFile, tradeSettings->fileName());
        // Written on the worker, read here at once.
        QCOMPARE(tradeSettings->value(QStringLiteral("Data/fromWorker")).toInt(), 7);
        QCOMPARE(chartSettings->value(QStringLiteral("Chart/fromWorker")).toString(), QStringLiteral("是"));
    }
};
KELVANE_TEST(SharedStateTest)

#include "tst_startupsettings.moc"
