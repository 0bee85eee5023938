/*
 * Checks how indicator configurations are read from JSON, repaired and written back. Reading and
 * normalising are separate steps: the readers fill in defaults for missing or wrongly typed values
 * but leave the pane count and the pane entries as found, and normaliseIndicatorConfig then bounds
 * the count and fills the shown panes. The tests therefore often look at a value twice, once after
 * each step. Qt Test calls a slot whose name ends in _data first and runs its partner once per
 * row. No state is shared between the tests, so they can run in any order.
 */
#include "testmain.h"

#include "indicatorconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

namespace {

// JSON written with ' in place of ".
QJsonObject parse(const char *json)
{
    // The replacement hits each apostrophe, so a test text cannot hold one inside a value.
    // Malformed text gives a null document and thus an empty object, which means a typo in a test
    // shows up as defaults and not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

IndicatorInstance readInstance(const char *json)
{
    return indicatorInstanceFromJson(parse(json));
}

// Accepts only the bare lower-case form, without the braces that QUuid::toString() adds by
// default. The pattern alone would let the all-zero id through, hence the second check.
bool isUuidText(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch() && !QUuid(text).isNull();
}

} // namespace

// The configuration records, instance ids, pen-style names, normalising and
// the JSON form.
class IndicatorConfigTest : public QObject
{
    Q_OBJECT
private slots:
    void typeIdsAndInstanceIds()
    {
        // Size, first and last entry are pinned here, while the pane types below are compared in
        // full, order included. roundTripKeepsEverything picks pane types by position and relies
        // on "vol" being first.
        QCOMPARE(mainIndicatorTypeIds().size(), 13);
        QCOMPARE(mainIndicatorTypeIds().first(), QStringLiteral("ma"));
        QCOMPARE(mainIndicatorTypeIds().last(), QStringLiteral("limit_up_color_mark"));
        QCOMPARE(subIndicatorTypeIds(),
                 (QStringList{"vol", "rsi", "macd", "main_force_control", "mystery_fund", "chip_follow",
                              "short_covering", "tdw_top_bottom"}));

        const QString id = makeInstanceId(QStringLiteral("vol"));
        QVERIFY(id.startsWith(QLatin1String("vol-")));
        // mid(4) skips the four characters of "vol-".
        QVERIFY2(isUuidText(id.mid(4)), qPrintable(id));
        // An empty type id gives the bare UUID, with no dash in front.
        QVERIFY(isUuidText(makeInstanceId(QString())));
        QVERIFY(makeInstanceId(QStringLiteral("vol")) != makeInstanceId(QStringLiteral("vol")));

        const IndicatorInstance def = defaultSubIndicator();
        QCOMPARE(def.typeId, QStringLiteral("vol"));
        QVERIFY(def.instanceId.startsWith(QLatin1String("vol-")));
        QVERIFY(def.enabled);
        QVERIFY(def.params.isEmpty());
        QCOMPARE(def.color, QColor(Qt::cyan));
        QCOMPARE(def.width, 1);
        QCOMPARE(def.penStyle, 1);
    }

    // The numbers are those of Qt::PenStyle, from SolidLine = 1 to DashDotDotLine = 5. Names must
    // match exactly, and an unknown one falls back to 1.
    void penStyleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("style");
        QTest::newRow("Solid") << "Solid" << 1;
        QTest::newRow("Dash") << "Dash" << 2;
        QTest::newRow("Dot") << "Dot" << 3;
        QTest::newRow("DashDot") << "DashDot" << 4;
        QTest::newRow("DashDotDot") << "DashDotDot" << 5;
        QTest::newRow("lower case is unknown") << "solid" << 1;
        QTest::newRow("a longer word is unknown") << "DashDotDotDot" << 1;
        QTest::newRow("empty") << "" << 1;
    }
    void penStyleNames()
    {
        QFETCH(QString, name);
        QFETCH(int, style);
        QCOMPARE(penStyleFromName(name), style);
        // The way back to the name holds only for known names. "solid" reads as 1, whose name is
        // "Solid", so that row skips this check.
        if (name == penStyleName(style))
            QCOMPARE(penStyleName(penStyleFromName(name)), name);
        // Numbers on either side of 1 to 5 are named "Solid" too, so a name is written whatever
        // the field holds.
        QCOMPARE(penStyleName(0), QStringLiteral("Solid"));
        QCOMPARE(penStyleName(7), QStringLiteral("Solid"));
    }

    void emptyObjectNormalisesToOneVolPane()
    {
        // Reading alone creates no pane: the count defaults to 1 while the map stays empty. Only
        // the normalising below adds the entry for pane 1.
        IndicatorViewConfig c = indicatorConfigFromJson(QJsonObject());
        QVERIFY(c.viewId.isEmpty());
        QCOMPARE(c.subCount, 1);
        QVERIFY(c.main.isEmpty());
        QVERIFY(c.subs.isEmpty());
        normaliseIndicatorConfig(c);
        QCOMPARE(c.subs.keys(), QList<int>{1});
        QCOMPARE(c.subs[1].subIndex, 1);
        QCOMPARE(c.subs[1].indicator.typeId, QStringLiteral("vol"));
        QCOMPARE(c.subs[1].indicator.color, QColor(Qt::cyan));
    }

    // "read" is the count straight from the JSON, "normalised" the count after bounding it to 1 to
    // 4. A whole number outside that range passes the reader unchanged: 7 stays 7 first and
    // becomes 4 later.
    void subCount_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("normalised");
        QTest::newRow("7 is cut to 4") << QByteArray("{'subCount':7}") << 7 << 4;
        QTest::newRow("0 becomes 1") << QByteArray("{'subCount':0}") << 0 << 1;
        QTest::newRow("-2 becomes 1") << QByteArray("{'subCount':-2}") << -2 << 1;
        // A fraction is neither rounded nor cut to 2; like the text in the next row it counts as
        // missing and gives the default 1.
        QTest::newRow("2.5 is no count") << QByteArray("{'subCount':2.5}") << 1 << 1;
        QTest::newRow("a text is no count") << QByteArray("{'subCount':'3'}") << 1 << 1;
        QTest::newRow("3 stays") << QByteArray("{'subCount':3}") << 3 << 3;
    }
    void subCount()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, read);
        QFETCH(int, normalised);
        IndicatorViewConfig c = indicatorConfigFromJson(parse(json.constData()));
        QCOMPARE(c.subCount, read);
        normaliseIndicatorConfig(c);
        QCOMPARE(c.subCount, normalised);
        // The JSON has no "subs", so each entry found here was added by normalising. For a count
        // of 7 that makes four "vol" panes with keys and sub indexes 1 to 4.
        QCOMPARE(c.subs.size(), normalised);
        for (int i = 1; i <= normalised; ++i) {
            QCOMPARE(c.subs.value(i).subIndex, i);
            QCOMPARE(c.subs.value(i).indicator.typeId, QStringLiteral("vol"));
        }
    }

    void instanceDefaults()
    {
        IndicatorInstance v = readInstance("{'typeId':'macd'}");
        QVERIFY(v.instanceId.startsWith(QLatin1String("macd-")));
        // mid(5) skips "macd-". The id is generated because the JSON has none; the "ma-1" case
        // below shows that a stored id is kept.
        QVERIFY(isUuidText(v.instanceId.mid(5)));
        QVERIFY(v.enabled);
        QCOMPARE(v.color, QColor(Qt::cyan));
        QCOMPARE(v.width, 1);
        QCOMPARE(v.penStyle, 1);

        v = readInstance("{}");
        QVERIFY(v.typeId.isEmpty());
        QVERIFY(isUuidText(v.instanceId));

        v = readInstance("{'instanceId':'ma-1','typeId':'ma','enabled':false,'params':{'period':5}}");
        QCOMPARE(v.instanceId, QStringLiteral("ma-1"));
        QVERIFY(!v.enabled);
        QCOMPARE(v.params.value("period").toInt(), 5);
        // Wrong JSON types take the defaults.
        v = readInstance("{'enabled':'no','params':[1],'style':'red'}");
        // The text 'no' is not a JSON boolean, so it does not switch the instance off.
        QVERIFY(v.enabled);
        QVERIFY(v.params.isEmpty());
        QCOMPARE(v.color, QColor(Qt::cyan));
    }

    // Each row gives only the style object; what it leaves out must read as cyan, width 1 and
    // solid. Widths are held within 1 to 10.
    void style_data()
    {
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("penStyle");
        QTest::newRow("width 0 reads 1") << QByteArray("{'width':0}") << QColor(Qt::cyan) << 1 << 1;
        QTest::newRow("width -3 reads 1") << QByteArray("{'width':-3}") << QColor(Qt::cyan) << 1 << 1;
        // Past what the dialogs offer a width reads as their widest.
        QTest::newRow("width 10 stays") << QByteArray("{'width':10}") << QColor(Qt::cyan) << 10 << 1;
        QTest::newRow("width 25 reads 10") << QByteArray("{'width':25}") << QColor(Qt::cyan) << 10 << 1;
        QTest::newRow("width 100000 reads 10") << QByteArray("{'width':100000}") << QColor(Qt::cyan) << 10 << 1;
        // 2147483647 is the largest 32-bit int, so it still reads as a whole number and has to be
        // brought down by the upper bound.
        QTest::newRow("largest width reads 10") << QByteArray("{'width':2147483647}") << QColor(Qt::cyan) << 10
                                                << 1;
        // Not a whole number, so it takes the default 1 instead of being rounded to 2 or 3.
        QTest::newRow("width 2.5 reads 1") << QByteArray("{'width':2.5}") << QColor(Qt::cyan) << 1 << 1;
        QTest::newRow("pen style in lower case reads solid")
            << QByteArray("{'penStyle':'dash'}") << QColor(Qt::cyan) << 1 << 1;
        QTest::newRow("DashDot") << QByteArray("{'penStyle':'DashDot'}") << QColor(Qt::cyan) << 1 << 4;
        // Qt reads eight digits as #AARRGGBB, alpha first: 0x80 is 128, followed by full red.
        QTest::newRow("alpha kept") << QByteArray("{'color':'#80ff0000'}") << QColor(255, 0, 0, 128) << 1
                                    << 1;
        QTest::newRow("named colour") << QByteArray("{'color':'red'}") << QColor(Qt::red) << 1 << 1;
        QTest::newRow("short form") << QByteArray("{'color':'#0f0'}") << QColor(Qt::green) << 1 << 1;
        QTest::newRow("stored black stays black") << QByteArray("{'color':'#000000'}") << QColor(Qt::black)
                                                  << 1 << 1;
        // An empty text and an unparsable one are different cases: the first yields an invalid
        // colour, the second falls back to cyan as a missing colour does. styleIsWritten depends
        // on the first.
        QTest::newRow("empty colour reads invalid") << QByteArray("{'color':''}") << QColor() << 1 << 1;
        QTest::newRow("unparsable colour reads cyan")
            << QByteArray("{'color':'notacolour'}") << QColor(Qt::cyan) << 1 << 1;
        QTest::newRow("no colour reads cyan") << QByteArray("{}") << QColor(Qt::cyan) << 1 << 1;
    }
    void style()
    {
        QFETCH(QByteArray, style);
        QFETCH(QColor, color);
        QFETCH(int, width);
        QFETCH(int, penStyle);
        const IndicatorInstance v =
            indicatorInstanceFromJson(QJsonObject{{"typeId", "ma"}, {"style", parse(style.constData())}});
        // Validity is compared on its own because the rgba() of an invalid colour looks like
        // black, which the "stored black" row must be told apart from.
        QCOMPARE(v.color.isValid(), color.isValid());
        if (color.isValid())
            QCOMPARE(v.color.rgba(), color.rgba());
        QCOMPARE(v.width, width);
        QCOMPARE(v.penStyle, penStyle);
    }

    void styleIsWritten()
    {
        IndicatorInstance v;
        v.typeId = QStringLiteral("ma");
        v.color = QColor(255, 0, 0, 128);
        v.penStyle = 7;
        QJsonObject style = indicatorInstanceToJson(v).value("style").toObject();
        QCOMPARE(style.value("color").toString(), QStringLiteral("#ff0000")); // alpha dropped
        QCOMPARE(style.value("penStyle").toString(), QStringLiteral("Solid"));
        // The number 7 is not kept: it is written as "Solid" and so comes back as 1.
        QCOMPARE(indicatorInstanceFromJson(indicatorInstanceToJson(v)).penStyle, 1);

        // An invalid colour survives a round trip, so the type's own default
        // keeps applying after a restart.
        v.color = QColor();
        style = indicatorInstanceToJson(v).value("style").toObject();
        QCOMPARE(style.value("color").toString(), QString());
        QVERIFY(!indicatorInstanceFromJson(indicatorInstanceToJson(v)).color.isValid());
    }

    // The text keys of "subs" are turned into pane numbers. 'x' is no number and lands at 0, while
    // "02" and "2" both mean 2, so the later one replaces the earlier and five keys leave four
    // entries.
    void subsKeys()
    {
        const IndicatorViewConfig c = indicatorConfigFromJson(parse("{'subCount':2,'subs':{"
                                                                    "'x':{'subIndex':1,'indicator':{'typeId':'rsi'}},"
                                                                    "'02':{'subIndex':2,'indicator':{'typeId':'macd'}},"
                                                                    "'2':{'subIndex':2,'indicator':{'typeId':'mystery_fund'}},"
                                                                    "'3':{'subIndex':1,'indicator':{'typeId':'chip_follow'}},"
                                                                    "'1':{'indicator':{'typeId':'vol'}}}}"));
        QCOMPARE(c.subs.keys(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(c.subs[0].indicator.typeId, QStringLiteral("rsi"));
        QCOMPARE(c.subs[2].indicator.typeId, QStringLiteral("mystery_fund")); // "2" is read after "02"
        QCOMPARE(c.subs[3].subIndex, 1); // the key decides where it lands
        QCOMPARE(c.subs[1].subIndex, 1); // missing "subIndex" reads 1

        // Normalising rewrites the sub index of a shown pane only.
        IndicatorViewConfig n = c;
        // With a count of 2, pane 3 is not shown, so its sub index stays at the stored 1. Raising
        // the count to 3 and normalising again sets it to 3 and leaves its indicator alone.
        normaliseIndicatorConfig(n);
        QCOMPARE(n.subs[3].subIndex, 1);
        n.subCount = 3;
        normaliseIndicatorConfig(n);
        QCOMPARE(n.subs[3].subIndex, 3);
        QCOMPARE(n.subs[3].indicator.typeId, QStringLiteral("chip_follow"));
        QCOMPARE(n.subs[0].indicator.typeId, QStringLiteral("rsi")); // never shown, still kept
    }

    // Two main instances and three panes go through the JSON and back. The second instance copies
    // the first and differs in id, type, enabled state and its invalid colour, so both kinds of
    // colour are covered.
    void roundTripKeepsEverything()
    {
        IndicatorViewConfig c;
        c.viewId = QStringLiteral("nav_main");
        c.subCount = 2;
        IndicatorInstance ma;
        ma.instanceId = QStringLiteral("ma-a");
        ma.typeId = QStringLiteral("ma");
        ma.params = QJsonObject{{"period", 20}, {"maType", "ema"}};
        ma.color = QColor(QStringLiteral("#ffb020"));
        ma.width = 3;
        ma.penStyle = 3;
        IndicatorInstance boll = ma;
        boll.instanceId = QStringLiteral("boll-b");
        boll.typeId = QStringLiteral("boll");
        boll.enabled = false;
        boll.color = QColor();
        c.main = {ma, boll};
        for (int i = 1; i <= 3; ++i) {
            IndicatorInstance sub = defaultSubIndicator();
            // Positions 1 to 3 give "rsi", "macd" and "main_force_control". Leaving out "vol"
            // matters: an entry lost and replaced by the default pane would otherwise go
            // unnoticed.
            sub.typeId = subIndicatorTypeIds().at(i);
            c.subs.insert(i, SubIndicatorEntry{i, sub});
        }

        const QJsonObject json = indicatorConfigToJson(c);
        // QJsonObject returns its keys sorted, so the expected lists are alphabetical. These names
        // are the stored form; renaming one would make the reader miss it in configurations
        // already saved.
        QCOMPARE(QStringList(json.keys()), (QStringList{"main", "subCount", "subs", "viewId"}));
        QCOMPARE(QStringList(json.value("main").toObject().value("instances").toArray().at(0).toObject().keys()),
                 (QStringList{"enabled", "instanceId", "params", "style", "typeId"}));
        QCOMPARE(QStringList(json.value("subs").toObject().keys()), (QStringList{"1", "2", "3"}));

        // The result is compared without normalising, so nothing lost on the way can be filled in
        // again before the checks.
        const IndicatorViewConfig back = indicatorConfigFromJson(json);
        QCOMPARE(back.viewId, c.viewId);
        QCOMPARE(back.subCount, 2);
        QCOMPARE(back.main.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back.main[i].instanceId, c.main[i].instanceId);
            QCOMPARE(back.main[i].typeId, c.main[i].typeId);
            QCOMPARE(back.main[i].enabled, c.main[i].enabled);
            QCOMPARE(back.main[i].params, c.main[i].params);
            // Full equality works here because "#ffb020" is opaque and two invalid colours compare
            // equal. A colour with alpha would not match, since the writer drops it.
            QCOMPARE(back.main[i].color, c.main[i].color);
            QCOMPARE(back.main[i].width, c.main[i].width);
            QCOMPARE(back.main[i].penStyle, c.main[i].penStyle);
        }
        // The entry beyond subCount is kept.
        QCOMPARE(back.subs.keys(), (QList<int>{1, 2, 3}));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(back.subs[i].subIndex, i);
            QCOMPARE(back.subs[i].indicator.typeId, c.subs[i].indicator.typeId);
            QCOMPARE(back.subs[i].indicator.instanceId, c.subs[i].indicator.instanceId);
        }
    }

    // An element that is not an object keeps its place in the list, with an empty type and a
    // generated id, so the positions of the others do not shift.
    void instanceLists()
    {
        const QJsonObject json = parse("{'instances':[{'typeId':'ma'},5,{'typeId':'boll'}]}");
        const QVector<IndicatorInstance> list = indicatorInstancesFromJson(json);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].typeId, QStringLiteral("ma"));
        QVERIFY(list[1].typeId.isEmpty()); // a non-object reads as {}
        QVERIFY(!list[1].instanceId.isEmpty());
        QCOMPARE(list[2].typeId, QStringLiteral("boll"));
        QCOMPARE(indicatorInstancesToJson(list).value("instances").toArray().size(), 3);
        // An "instances" value that is not an array gives an empty list. The same goes for "main"
        // in the next check: it must be an object holding "instances", and a bare array is not
        // taken as the list.
        QVERIFY(indicatorInstancesFromJson(parse("{'instances':{}}")).isEmpty());
        QVERIFY(indicatorConfigFromJson(parse("{'main':[{'typeId':'ma'}]}")).main.isEmpty());
    }
};

// The moc include has to follow the class: Q_OBJECT is used in a .cpp file here, so the generated
// code needs the full class definition above it.
KELVANE_TEST(IndicatorConfigTest)
#include "tst_indicatorconfig.moc"
