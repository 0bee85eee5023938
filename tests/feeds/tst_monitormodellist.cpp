/*
 * Feeds hand-built JSON model lists to Monitor::parseModelList() and checks the global model list
 * and upgrade values it fills. No server is involved: a test builds a document with model() and
 * upgrade(), parses it and reads the globals. Because those globals are shared by all the tests,
 * init() first sets them to marker values, which lets a test tell a value that was cleared from
 * one that was never touched.
 */
#include "testmain.h"

#include "globals.h"
#include "modellist.h"
#include "monitor.h"
#include "webapistate.h"
#include "webapitestsupport.h"

#include <QTest>

namespace {

// The three members common to the model entries; leftcout and winpos are added by the test that
// needs them.
QJsonObject model(const QString &name, const QString &file, int role)
{
    return QJsonObject{{"name", name}, {"file", file}, {"role", role}};
}

// The version is a whole number in tenths, so 15 is shown as "1.5" and 100 as "10.0". popmsg and
// announce are texts whose parts are separated by "|".
QJsonObject upgrade(int version, const QString &popmsg, const QString &announce, const QString &host)
{
    return QJsonObject{{"modeldate", "2024-01-05"},  {"updateinfo", "https://up.example/info"},
                       {"updateurl", "https://up.example/pkg"}, {"newversion", version},
                       {"repairevent", "2024-01-02"}, {"announce", announce},
                       {"popmsg", popmsg},            {"klinesrv", host}};
}

void resetUpgradeValues()
{
    // "unset" is a text no reply here contains. An empty marker would not do, since empty is
    // itself an expected result of several rows.
    modelList.clear();
    modelDate = upgradeInfoUrl = upgradePackageUrl = upgradeVersionText = repairEventDate =
        QStringLiteral("unset");
    announcementLines = QStringList{"unset"};
    popupEnabled = true;
    popupId = popupUrl = QStringLiteral("unset");
    marketServerHost = QStringLiteral("unset");
}

} // namespace

class MonitorModelListTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row too, so a row never sees what the one before it
    // parsed.
    void init() { resetUpgradeValues(); }

    void groupsInMemberOrder()
    {
        QJsonObject extra = model("E", "e.dat", 3);
        extra.insert(QStringLiteral("leftcout"), 4);
        extra.insert(QStringLiteral("winpos"), 2);
        QJsonObject other = model("O", "o.dat", 9);
        other.insert(QStringLiteral("leftcout"), 1);
        other.insert(QStringLiteral("winpos"), 5);
        QJsonObject ladderWithExtras = model("A2", "a2.dat", 7);
        ladderWithExtras.insert(QStringLiteral("leftcout"), 8); // read for window 5 only
        // The members are listed out of order on purpose: QJsonObject keeps its keys sorted, so
        // the groups are expected in key order, whatever the order here.
        const QJsonObject reply{
            {"win2", QJsonArray{model("B", "b.dat", 2)}},
            {"win1", QJsonArray{model("A", "a.dat", 1), ladderWithExtras}},
            {"extmodel", QJsonArray{extra}},
            {"hotlist", QJsonArray{other}},
            {"upgrade", QJsonArray{upgrade(15, "1|p1|https://pop/1", "a", "10.0.0.4"),
                                   upgrade(100, "0|p7|https://pop/7", "a|b||c", "10.0.0.5")}},
            {"win3", QJsonArray{}},
            {"win4", QJsonArray{model("D", "d.dat", 4)}},
        };
        Monitor m;
        QVERIFY(m.parseModelList(QJsonDocument(reply)));

        QVector<int> windows;
        for (const ModelGroup &g : modelList)
            windows << g.window;
        // extmodel, hotlist, upgrade, win1 … win4
        QCOMPARE(windows, (QVector<int>{5, 5, 6, 1, 2, 3, 4}));

        // Index 0 is extmodel, the first key in sorted order; hotlist is 1, upgrade 2, and win1 to
        // win4 are 3 to 6.
        const ModelEntry &e = modelList.at(0).entries.at(0);
        QCOMPARE(e.name, QStringLiteral("E"));
        QCOMPARE(e.file, QStringLiteral("e.dat"));
        QCOMPARE(e.role, 3);
        QCOMPARE(e.leftcout, 4);
        QCOMPARE(e.winpos, 2);
        QCOMPARE(e.key, 0);
        QCOMPARE(modelList.at(1).entries.at(0).winpos, 5); // an unknown member is window 5

        const ModelGroup &win1 = modelList.at(3);
        QCOMPARE(int(win1.entries.size()), 2);
        QCOMPARE(win1.entries.at(1).name, QStringLiteral("A2"));
        QCOMPARE(win1.entries.at(1).role, 7);
        // The reply said 8, but in a window 1 group the member is ignored and the field stays 0.
        QCOMPARE(win1.entries.at(1).leftcout, 0);
        QCOMPARE(win1.entries.at(1).key, 0);
        // An empty array still makes a group, so win3 keeps its place in the list with no entries.
        QVERIFY(modelList.at(5).entries.empty());

        // Two upgrade elements: two entries, the second's values.
        const ModelGroup &up = modelList.at(2);
        QCOMPARE(int(up.entries.size()), 2);
        // An upgrade element is also stored as a model entry: the info address becomes the name,
        // the package address the file and the version number the role.
        QCOMPARE(up.entries.at(1).name, QStringLiteral("https://up.example/info"));
        QCOMPARE(up.entries.at(1).file, QStringLiteral("https://up.example/pkg"));
        QCOMPARE(up.entries.at(1).role, 100);
        QCOMPARE(upgradeVersionText, QStringLiteral("10.0"));
        QCOMPARE(modelDate, QStringLiteral("2024-01-05"));
        QCOMPARE(upgradeInfoUrl, QStringLiteral("https://up.example/info"));
        QCOMPARE(upgradePackageUrl, QStringLiteral("https://up.example/pkg"));
        QCOMPARE(repairEventDate, QStringLiteral("2024-01-02"));
        // The empty part between the two bars is kept as a blank line, so "a|b||c" gives four
        // lines.
        QCOMPARE(announcementLines, (QStringList{"a", "b", "", "c"}));
        // The flag "0" turns the pop-up off, yet its id and address are still taken over.
        QCOMPARE(popupEnabled, false);
        QCOMPARE(popupId, QStringLiteral("p7"));
        QCOMPARE(popupUrl, QStringLiteral("https://pop/7"));
        QCOMPARE(marketServerHost.value(), QStringLiteral("10.0.0.5"));
    }

    void upgradeValues_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::newRow("1.5, pop-up on") << upgrade(15, "1|p1|https://pop/1", "one", "h") << "1.5"
                                        << QStringList{"one"} << true << "p1" << "https://pop/1";
        // A missing number counts as 0 and gives "0.0", and a missing announcement gives one empty
        // line, not an empty list. The flag "2" shows that the pop-up is not tied to "1".
        QTest::newRow("missing version") << QJsonObject{{"popmsg", "2|p2|u"}} << "0.0" << QStringList{""}
                                         << true << "p2" << "u";
        // popmsg must have exactly three parts. With two, four or none the pop-up is switched off
        // and the id and address are emptied, so the marker values from init() must not remain.
        QTest::newRow("two parts") << upgrade(15, "1|p1", "", "h") << "1.5" << QStringList{""} << false
                                   << "" << "";
        QTest::newRow("four parts") << upgrade(15, "1|p|u|x", "", "h") << "1.5" << QStringList{""}
                                    << false << "" << "";
        QTest::newRow("empty popmsg") << upgrade(15, "", "", "h") << "1.5" << QStringList{""} << false
                                      << "" << "";
    }
    void upgradeValues()
    {
        QFETCH(QJsonObject, element);
        QFETCH(QString, version);
        QFETCH(QStringList, lines);
        QFETCH(bool, popup);
        QFETCH(QString, id);
        QFETCH(QString, url);
        Monitor m;
        // A reply holding nothing but an upgrade element is accepted.
        QVERIFY(m.parseModelList(QJsonDocument(QJsonObject{{"upgrade", QJsonArray{element}}})));
        QCOMPARE(upgradeVersionText, version);
        QCOMPARE(announcementLines, lines);
        QCOMPARE(popupEnabled, popup);
        QCOMPARE(popupId, id);
        QCOMPARE(popupUrl, url);
    }

    // The model date becomes the data date shown and kept, the repair date
    // the start of a request: each is a day or nothing.
    void upgradeDatesAreDays_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a day") << "2024-01-05" << "2024-01-05";
        // Blanks around the day are trimmed before it is checked.
        QTest::newRow("a day with blanks") << " 2024-01-05 " << "2024-01-05";
        // The whole text must be a day; a valid beginning does not save the rest.
        QTest::newRow("markup after a day") << "2024-01-05<img src=\"//host/share/a.png\">" << "";
        // The form is right but February 2024 ends on the 29th, so the calendar is checked as well
        // as the pattern.
        QTest::newRow("no such day") << "2024-02-30" << "";
        QTest::newRow("another form") << "20240105" << "";
    }
    void upgradeDatesAreDays()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QJsonObject element = upgrade(15, "", "", "h");
        // insert() replaces the dates that upgrade() put in, and both members get the same text
        // because both follow the same rule.
        element.insert("modeldate", given);
        element.insert("repairevent", given);
        Monitor m;
        QVERIFY(m.parseModelList(QJsonDocument(QJsonObject{{"upgrade", QJsonArray{element}}})));
        QCOMPARE(modelDate, kept);
        QCOMPARE(repairEventDate, kept);
    }

    // The market server host becomes the address of three links: a text
    // that names no host leaves the known one.
    void marketServerHostIsAHost_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("an address") << "10.0.0.5" << "10.0.0.5";
        QTest::newRow("a name") << "quote.example.net" << "quote.example.net";
        // An empty text is taken over and clears the host, whereas the refused texts below leave
        // "unset" standing.
        QTest::newRow("none") << "" << "";
        QTest::newRow("a path and a query") << "evil.example.com/x?y=" << "unset";
        QTest::newRow("markup") << "<img src=\"//host/share/a.png\">" << "unset";
        // The address alone would pass, as the first row shows; the added port makes the whole
        // text be refused and is not cut off.
        QTest::newRow("a port") << "10.0.0.5:80" << "unset";
    }
    void marketServerHostIsAHost()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        Monitor m;
        QVERIFY(m.parseModelList(QJsonDocument(QJsonObject{{"upgrade", QJsonArray{upgrade(15, "", "", given)}}})));
        QCOMPARE(marketServerHost.value(), kept);
    }

    void replyWithoutUpgradeKeepsTheValues()
    {
        Monitor m;
        // The list is replaced by this reply's single group, while the upgrade values change only
        // when an upgrade member is present.
        QVERIFY(m.parseModelList(QJsonDocument(QJsonObject{{"win1", QJsonArray{model("A", "a", 1)}}})));
        QCOMPARE(int(modelList.size()), 1);
        QCOMPARE(upgradeVersionText, QStringLiteral("unset"));
        QCOMPARE(marketServerHost.value(), QStringLiteral("unset"));
        QCOMPARE(popupEnabled, true);

        // An array reply lists no models: the list stays.
        QVERIFY(!m.parseModelList(QJsonDocument(QJsonArray{1, 2})));
        // Still the group from the first reply: a refused document must not empty the list before
        // it is found unusable.
        QCOMPARE(int(modelList.size()), 1);
    }
};
KELVANE_TEST(MonitorModelListTest)

#include "tst_monitormodellist.moc"
