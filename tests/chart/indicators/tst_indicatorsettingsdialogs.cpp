/*
 * Tests fourteen indicator settings dialogs through what they show and what they build: initial
 * values, loading and rebuilding an IndicatorInstance, clamping of bad input, and colour picking.
 * The dialogs are reached through a name-keyed table of type-erased functions, so one test body
 * can serve them all and the data rows carry only a name, an input and an expectation. In the
 * table-driven value tests a fresh dialog is made, optionally loaded, then asked to build an
 * instance that is compared with the row. Behaviour particular to one dialog, such as the
 * transparency switch of the structure band, is tested on the concrete class instead. Colour
 * pickers are answered from a queue in ScriptedPrompts, which has to exist before a swatch is
 * clicked.
 */
#include "testmain.h"

#include "bollsettingsdialog.h"
#include "chantheorysettingsdialog.h"
#include "dialogfixtures.h"
#include "doubletracklinesettingsdialog.h"
#include "indicatorconfig.h"
#include "limitupcolormarksettingsdialog.h"
#include "macdsettingsdialog.h"
#include "mainforcecontrolsettingsdialog.h"
#include "masettingsdialog.h"
#include "pklinesettingsdialog.h"
#include "quorratarrowlinesettingsdialog.h"
#include "rsisettingsdialog.h"
#include "scriptedprompts.h"
#include "tarrowstructurebandsettingsdialog.h"
#include "tarrowtopbottomsettingsdialog.h"
#include "vegaschannelsettingsdialog.h"
#include "wavelinesettingsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

using namespace DialogFixtures;

// QTest keeps column values by meta type, so this lets IndicatorInstance be used in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(IndicatorInstance)

namespace {

// One settings dialog class, driven without knowing its type.
struct Member
{
    // Returns a new dialog without a parent, so the caller owns it; the tests put it into a
    // unique_ptr at once.
    std::function<QDialog *()> make;
    // The dialog passed here and to build must come from make of the same Member, because the
    // downcast inside is a static_cast and is not checked.
    std::function<void(QDialog *, const IndicatorInstance &)> load;
    // The string is the id for the built instance, which is independent of the id that was loaded.
    std::function<IndicatorInstance(const QDialog *, const QString &)> build;
};

// Wraps a concrete dialog class in the three functions. T needs a default constructor,
// setInstance() and a const instance(id); a class lacking one of them fails to compile where it is
// listed in members().
template <class T> Member member()
{
    return {[] { return new T; },
            [](QDialog *d, const IndicatorInstance &i) { static_cast<T *>(d)->setInstance(i); },
            [](const QDialog *d, const QString &id) { return static_cast<const T *>(d)->instance(id); }};
}

// Maps the names used in the data rows to their dialog functions. The map is built on the first
// call and shared afterwards. A new dialog needs an entry here plus rows in the data functions,
// since nothing iterates over this map to find entries without rows.
const QMap<QString, Member> &members()
{
    static const QMap<QString, Member> all = {
        {"Boll", member<BollSettingsDialog>()},
        {"ChanTheory", member<ChanTheorySettingsDialog>()},
        {"DoubleTrackLine", member<DoubleTrackLineSettingsDialog>()},
        {"LimitUpColorMark", member<LimitUpColorMarkSettingsDialog>()},
        {"TarrowStructureBand", member<TarrowStructureBandSettingsDialog>()},
        {"TarrowTopBottom", member<TarrowTopBottomSettingsDialog>()},
        {"MainForceControl", member<MainForceControlSettingsDialog>()},
        {"MA", member<MASettingsDialog>()},
        {"MACD", member<MACDSettingsDialog>()},
        {"PkLine", member<PkLineSettingsDialog>()},
        {"VegasChannel", member<VegasChannelSettingsDialog>()},
        {"WaveLine", member<WaveLineSettingsDialog>()},
        {"QuorraTarrowLine", member<QuorraTarrowLineSettingsDialog>()},
        {"RSI", member<RSISettingsDialog>()},
    };
    return all;
}

// Builds an instance for inputs and expectations alike. The defaults (invalid colour, width 1, pen
// style 1) let a row name only the fields that matter to it, and enabled is left at the value a
// new IndicatorInstance has. The fixed id differs from the ids the tests pass when building, so a
// dialog that returned the loaded id would be noticed.
IndicatorInstance inst(const QString &type, const QJsonObject &params, const QColor &color = QColor(), int width = 1,
                       int penStyle = 1)
{
    IndicatorInstance i;
    i.instanceId = QStringLiteral("id-1");
    i.typeId = type;
    i.params = params;
    i.color = color;
    i.width = width;
    i.penStyle = penStyle;
    return i;
}

// Expected upper band colour for a given middle colour. The factor 120 raises the HSV value by a
// fifth; cyan is already at full value, so Qt lowers the saturation instead and the result is
// #33ffff.
QString lighter(const QColor &c)
{
    return c.lighter(120).name();
}

// Expected lower band colour: the HSV value is divided by 1.2. The factor must stay equal to the
// one the Bollinger dialog uses, or the derived band rows fail.
QString darker(const QColor &c)
{
    return c.darker(120).name();
}

// Loads input into a fresh dialog of the member and builds it back.
IndicatorInstance roundTrip(const QString &name, const IndicatorInstance &input)
{
    // operator[] on a const QMap returns a copy, and binding it to a const reference keeps that
    // copy alive to the end of the function. An unknown name gives a Member with empty functions,
    // and calling one throws std::bad_function_call, so a misspelt row name shows up at make().
    const Member &m = members()[name];
    std::unique_ptr<QDialog> d(m.make());
    m.load(d.get(), input);
    return m.build(d.get(), QStringLiteral("id-2"));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: the data slot fills the
// table first, then the test slot runs once per row and reads its columns with QFETCH. The slots
// without a data partner run once. Column names in addColumn and QFETCH must match exactly, as
// must their types.
class TestIndicatorSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Pins the rows table's initial values, keys and the fixed fields.
    void constructionValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<IndicatorInstance>("expected");
        // Default middle colour of the Bollinger dialog; the two outer band expectations are
        // derived from it and not spelled out.
        const QColor cyan(Qt::cyan);
        QTest::newRow("boll") << "Boll" << "布林线设置"
                              << inst("boll",
                                      {{"period", 20}, {"k", 2.0}, {"midColor", "#00ffff"},
                                       {"upColor", lighter(cyan)}, {"lowColor", darker(cyan)}},
                                      cyan);
        // Pen style 2 is the value this dialog writes, not the helper's default of 1; the round
        // trip shows that a loaded style does not replace it.
        QTest::newRow("chan") << "ChanTheory" << "缠论主图设置"
                              << inst("chan_theory",
                                      {{"showBi", true}, {"showSeg", true}, {"showBiCenter", true},
                                       {"showSegCenter", true}, {"showBiCenterAxis", true}, {"showLevelText", true}},
                                      Qt::white, 1, 2);
        QTest::newRow("double track")
            << "DoubleTrackLine" << "双轨线设置"
            << inst("double_track_line",
                    {{"redColor", "#ff0000"}, {"redPenStyle", "Solid"}, {"yellowColor", "#ffff00"},
                     {"yellowPenStyle", "Solid"}},
                    Qt::white, 1, 3);
        QTest::newRow("limit up") << "LimitUpColorMark" << "涨停色标设置"
                                  << inst("limit_up_color_mark", {}, Qt::yellow);
        // No colour is given, so the expected instance has an invalid QColor: this dialog keeps
        // its colours in params only.
        QTest::newRow("structure band")
            << "TarrowStructureBand" << "多空双色带设置"
            << inst("tarrow_structure_band",
                    {{"bandTransparencyEnabled", false}, {"risingBandColor", "#d947f8"},
                     {"fallingBandColor", "#18c0f1"}});
        QTest::newRow("tarrow top bottom")
            << "TarrowTopBottom" << "Tarrow顶底颜色设置"
            << inst("tarrow_topbottom",
                    {{"topCandleColor", "#ffff00"}, {"bottomCandleColor", "#0000ff"}, {"sellTextColor", "#00ff00"},
                     {"buyTextColor", "#ffffff"}},
                    Qt::white, 3);
        // The colour appears twice because the dialog writes mainColor both as a parameter and as
        // the instance's own colour.
        QTest::newRow("main force") << "MainForceControl" << "主力控盘设置"
                                    << inst("main_force_control", {{"mainColor", "#0099ff"}}, QColor("#0099ff"));
        QTest::newRow("ma") << "MA" << "均线设置" << inst("ma", {{"period", 20}, {"maType", "sma"}}, cyan);
        QTest::newRow("macd") << "MACD" << "MACD设置"
                              << inst("macd",
                                      {{"fast", 12}, {"slow", 26}, {"signal", 9}, {"fastColor", "#ffff00"},
                                       {"slowColor", "#ff0000"}},
                                      cyan);
        QTest::newRow("pk") << "PkLine" << "PK线设置" << inst("pk_line", {}, Qt::white);
        QTest::newRow("vegas") << "VegasChannel" << "维加斯通道设置"
                               << inst("vegas_channel",
                                       {{"e12Color", "#ffffff"}, {"e25Color", "#00ff00"},
                                        {"longBandColor", "#0a2864"}, {"coreBandColor", "#6e1e78"}},
                                       Qt::white, 2);
        QTest::newRow("wave") << "WaveLine" << "波浪线设置"
                              << inst("wave_line", {{"N", 10}, {"topColor", "#ff0000"}, {"bottomColor", "#00ff00"}},
                                      Qt::red);
        QTest::newRow("quorra tarrow") << "QuorraTarrowLine" << "Quorra岛Tarrow线设置"
                                       << inst("quorra_tarrow_line", {}, Qt::white, 2);
        QTest::newRow("rsi") << "RSI" << "RSI设置"
                             << inst("rsi", {{"period", 14}, {"high", 70}, {"low", 30}}, cyan);
    }

    void constructionValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(IndicatorInstance, expected);
        const Member &m = members()[name];
        std::unique_ptr<QDialog> d(m.make());
        QCOMPARE(d->windowTitle(), title);
        // QFont::family() gives the requested family, so this holds even on a machine where the
        // font is not installed.
        QCOMPARE(d->font().family(), QStringLiteral("Microsoft YaHei"));
        // QFETCH makes a local copy, so the id can be changed here to the one passed to build; the
        // rows themselves keep the helper's id.
        expected.instanceId = QStringLiteral("new-id");
        QCOMPARE(describe(m.build(d.get(), QStringLiteral("new-id"))), describe(expected));
    }

    // Every key a member writes it reads back; a disabled instance comes back
    // enabled, keys the member does not know are dropped, and the fields a
    // member fixes are written fixed.
    void loadBuildRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<IndicatorInstance>("input");
        QTest::addColumn<IndicatorInstance>("expected");
        // Takes input and expected output side by side, which makes the fields that differ between
        // them stand out: those are the ones the dialog does not take from the input.
        const auto row = [](const char *tag, const QString &name, const IndicatorInstance &in,
                            const IndicatorInstance &out) { QTest::newRow(tag) << name << in << out; };
        // Reused for row after row. inst() stores its own copy of the object, so assigning new
        // keys does not alter rows already added.
        QJsonObject p;

        p = {{"period", 30}, {"k", 2.5}, {"midColor", "#112233"}, {"upColor", "#445566"}, {"lowColor", "#778899"}};
        // The instance colour equals midColor on purpose, since midColor decides both when it is
        // present.
        row("boll", "Boll", inst("boll", p, QColor("#112233"), 3, 2), inst("boll", p, QColor("#112233"), 3, 2));
        p = {{"showBi", false}, {"showSeg", true}, {"showBiCenter", false}, {"showSegCenter", true},
             {"showBiCenterAxis", false}, {"showLevelText", false}};
        // Only the flags survive. Colour, width and pen style go in as red, 4 and 1 and come out
        // as white, 1 and 2.
        row("chan", "ChanTheory", inst("chan_theory", p, Qt::red, 4, 1), inst("chan_theory", p, Qt::white, 1, 2));
        p = {{"redColor", "#aa0000"}, {"redPenStyle", "DashDot"}, {"yellowColor", "#bbbb00"},
             {"yellowPenStyle", "Dot"}};
        row("double track", "DoubleTrackLine", inst("double_track_line", p, Qt::blue, 5, 4),
            inst("double_track_line", p, Qt::white, 1, 3));
        // The colour is kept, while width 4 and pen style 2 return to 1 and 1.
        row("limit up", "LimitUpColorMark", inst("limit_up_color_mark", {}, QColor("#123456"), 4, 2),
            inst("limit_up_color_mark", {}, QColor("#123456")));
        p = {{"bandTransparencyEnabled", false}, {"risingBandColor", "#102030"}, {"fallingBandColor", "#405060"}};
        // The loaded red is dropped and the built colour is invalid again. Opaque band colours
        // with the flag off are used here so that the values come back unchanged; the translucent
        // cases have their own test.
        row("structure band", "TarrowStructureBand", inst("tarrow_structure_band", p, Qt::red, 3, 3),
            inst("tarrow_structure_band", p));
        p = {{"topCandleColor", "#010101"}, {"bottomCandleColor", "#020202"}, {"sellTextColor", "#030303"},
             {"buyTextColor", "#040404"}};
        row("tarrow top bottom", "TarrowTopBottom", inst("tarrow_topbottom", p, Qt::red, 1, 2),
            inst("tarrow_topbottom", p, Qt::white, 3));
        p = {{"mainColor", "#abcdef"}};
        // The instance colour follows mainColor, so the loaded red gives way to #abcdef, whereas
        // width 4 and pen style 5 are kept.
        row("main force", "MainForceControl", inst("main_force_control", p, Qt::red, 4, 5),
            inst("main_force_control", p, QColor("#abcdef"), 4, 5));
        p = {{"period", 60}, {"maType", "wma"}};
        row("ma", "MA", inst("ma", p, QColor("#fedcba"), 2, 3), inst("ma", p, QColor("#fedcba"), 2, 3));
        p = {{"fast", 5}, {"slow", 35}, {"signal", 5}, {"fastColor", "#010203"}, {"slowColor", "#040506"}};
        // The loaded red is not kept: the instance colour comes back cyan although both line
        // colours, the width and the pen style are taken over.
        row("macd", "MACD", inst("macd", p, Qt::red, 2, 4), inst("macd", p, Qt::cyan, 2, 4));
        row("pk", "PkLine", inst("pk_line", {}, Qt::green, 3, 3), inst("pk_line", {}, Qt::green));
        p = {{"e12Color", "#111111"}, {"e25Color", "#222222"}, {"longBandColor", "#333333"},
             {"coreBandColor", "#444444"}};
        // The instance colour is taken from e12Color, here #111111, and not from the loaded red.
        row("vegas", "VegasChannel", inst("vegas_channel", p, Qt::red, 4, 2),
            inst("vegas_channel", p, QColor("#111111"), 4, 2));
        p = {{"N", 30}, {"topColor", "#aa00aa"}, {"bottomColor", "#00aaaa"}};
        // The instance colour is taken from topColor, as the Vegas dialog takes it from e12Color.
        row("wave", "WaveLine", inst("wave_line", p, Qt::red, 2, 2), inst("wave_line", p, QColor("#aa00aa"), 2, 2));
        // Colour and width are kept, but pen style 3 comes back as 1.
        row("quorra tarrow", "QuorraTarrowLine", inst("quorra_tarrow_line", {}, QColor("#808080"), 5, 3),
            inst("quorra_tarrow_line", {}, QColor("#808080"), 5, 1));
        p = {{"period", 6}, {"high", 80}, {"low", 20}};
        row("rsi", "RSI", inst("rsi", p, Qt::magenta, 2, 5), inst("rsi", p, Qt::magenta, 2, 5));
    }

    // Applies the disabled flag and the unknown key to the input of every row, so the table need
    // not repeat them. The expected instance gets neither, which is what makes the comparison fail
    // if a dialog passes one of them through.
    void loadBuildRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(IndicatorInstance, input);
        QFETCH(IndicatorInstance, expected);
        input.enabled = false;
        input.params.insert(QStringLiteral("legacyKey"), 7);
        expected.instanceId = QStringLiteral("id-2");
        QCOMPARE(describe(roundTrip(name, input)), describe(expected));
    }

    // Out-of-range and missing values: what the built instance holds for the
    // given keys ("color", "width" and "penStyle" name the instance fields).
    void clampsAndFallbacks_data()
    {
        // The expected object lists only the keys a row is about; other fields of the built
        // instance are not compared. That is why the inputs can leave out most parameters and rely
        // on the dialog's defaults.
        QTest::addColumn<QString>("name");
        QTest::addColumn<IndicatorInstance>("input");
        QTest::addColumn<QJsonObject>("expected");
        const QColor blue(QStringLiteral("#336699"));
        const QColor rust(QStringLiteral("#884400"));

        // Both limits in one row: k 25 is cut to 10.0 and period 0 is raised to 1.
        QTest::newRow("boll k and period above and below range")
            << "Boll" << inst("boll", {{"k", 25}, {"period", 0}}) << QJsonObject{{"k", 10.0}, {"period", 1}};
        QTest::newRow("boll k below 0.1") << "Boll" << inst("boll", {{"k", 0.01}}) << QJsonObject{{"k", 0.1}};
        // With no colour keys the instance colour acts as the middle colour, and the outer bands
        // are computed from it.
        QTest::newRow("boll colour without keys derives the bands")
            << "Boll" << inst("boll", {}, blue)
            << QJsonObject{{"midColor", blue.name()}, {"upColor", lighter(blue)}, {"lowColor", darker(blue)},
                           {"color", blue.name()}};
        // The derivation starts from midColor once it is present: the bands are shades of #884400,
        // and the loaded #336699 leaves no trace.
        QTest::newRow("boll midColor overrides the colour")
            << "Boll" << inst("boll", {{"midColor", rust.name()}}, blue)
            << QJsonObject{{"midColor", rust.name()}, {"upColor", lighter(rust)}, {"lowColor", darker(rust)},
                           {"color", rust.name()}};
        // JSON text is not converted to a number, so "30" gives the default 20 and not 30.
        QTest::newRow("boll period as text")
            << "Boll" << inst("boll", {{"period", "30"}}) << QJsonObject{{"period", 20}};
        // Pen styles outside the selectable 1 to 5 load as 1, the solid line, and are not clamped
        // to the nearest one: 9 in the next row also gives 1, not 5.
        QTest::newRow("pen style 0") << "Boll" << inst("boll", {}, QColor(), 1, 0) << QJsonObject{{"penStyle", 1}};
        QTest::newRow("pen style 9") << "MA" << inst("ma", {}, QColor(), 1, 9) << QJsonObject{{"penStyle", 1}};
        QTest::newRow("width 0 and 15 on a plain spin")
            << "RSI" << inst("rsi", {}, QColor(), 15) << QJsonObject{{"width", 10}};
        // Matching ignores case, and the built value is always written in lower case here, so the
        // stored text may differ from the loaded text.
        QTest::newRow("ma type in upper case") << "MA" << inst("ma", {{"maType", "EMA"}})
                                               << QJsonObject{{"maType", "ema"}};
        QTest::newRow("ma type unknown") << "MA" << inst("ma", {{"maType", "hull"}})
                                         << QJsonObject{{"maType", "sma"}};
        QTest::newRow("ma type empty") << "MA" << inst("ma", {{"maType", ""}}) << QJsonObject{{"maType", "sma"}};
        QTest::newRow("ma period with a fraction reads the default, as the chart does")
            << "MA" << inst("ma", {{"period", 25.5}}) << QJsonObject{{"period", 20}};
        // Style names are matched with case, unlike the moving average type: "dash" is unknown and
        // becomes Solid, while "DashDotDot" is recognised.
        QTest::newRow("double track style names are exact")
            << "DoubleTrackLine" << inst("double_track_line", {{"redPenStyle", "dash"}, {"yellowPenStyle", "DashDotDot"}})
            << QJsonObject{{"redPenStyle", "Solid"}, {"yellowPenStyle", "DashDotDot"}};
        // Width 0 gives this dialog's default of 2 instead of the lower limit; the wave and Quorra
        // dialogs below give 1 for the same input. Width 15 is cut to 10 in all three.
        QTest::newRow("vegas width 0") << "VegasChannel" << inst("vegas_channel", {}, QColor(), 0)
                                       << QJsonObject{{"width", 2}};
        QTest::newRow("vegas width 15") << "VegasChannel" << inst("vegas_channel", {}, QColor(), 15)
                                        << QJsonObject{{"width", 10}};
        QTest::newRow("wave width 0") << "WaveLine" << inst("wave_line", {}, QColor(), 0) << QJsonObject{{"width", 1}};
        QTest::newRow("wave width 15") << "WaveLine" << inst("wave_line", {}, QColor(), 15)
                                       << QJsonObject{{"width", 10}};
        QTest::newRow("quorra width 0") << "QuorraTarrowLine" << inst("quorra_tarrow_line", {}, QColor(), 0)
                                        << QJsonObject{{"width", 1}};
        QTest::newRow("quorra width 15") << "QuorraTarrowLine" << inst("quorra_tarrow_line", {}, QColor(), 15)
                                         << QJsonObject{{"width", 10}};
        QTest::newRow("wave N above 250") << "WaveLine" << inst("wave_line", {{"N", 400}}) << QJsonObject{{"N", 250}};
        // A missing topColor is taken from the instance colour, so older style input with only a
        // colour still shows it.
        QTest::newRow("wave top falls back to the colour")
            << "WaveLine" << inst("wave_line", {}, Qt::blue) << QJsonObject{{"topColor", "#0000ff"}};
        // The levels are held to 0 to 100 one by one. The next row shows that they are not held in
        // order relative to each other: low 90 with high 20 stays as loaded.
        QTest::newRow("rsi levels clamp") << "RSI" << inst("rsi", {{"low", -5}, {"high", 150}})
                                          << QJsonObject{{"low", 0}, {"high", 100}};
        QTest::newRow("rsi low above high is kept")
            << "RSI" << inst("rsi", {{"low", 90}, {"high", 20}}) << QJsonObject{{"low", 90}, {"high", 20}};
        QTest::newRow("macd fast above slow is kept")
            << "MACD" << inst("macd", {{"fast", 30}, {"slow", 10}}) << QJsonObject{{"fast", 30}, {"slow", 10}};
        // The instance colour is no fallback in this dialog: red is ignored and the default
        // #0099ff is used for both values, in contrast to the wave dialog.
        QTest::newRow("main force reads mainColor only")
            << "MainForceControl" << inst("main_force_control", {}, Qt::red)
            << QJsonObject{{"mainColor", "#0099ff"}, {"color", "#0099ff"}};
        // A number and an unparsable text both count as missing, so the defaults of the two keys
        // appear.
        QTest::newRow("colour keys that are no colour")
            << "TarrowTopBottom" << inst("tarrow_topbottom", {{"topCandleColor", 5}, {"buyTextColor", "nonsense"}})
            << QJsonObject{{"topCandleColor", "#ffff00"}, {"buyTextColor", "#ffffff"}};
        // Names known to QColor are accepted but are written back as hex, so "orange" becomes
        // #ffa500.
        QTest::newRow("colour names are colours")
            << "DoubleTrackLine" << inst("double_track_line", {{"redColor", "orange"}})
            << QJsonObject{{"redColor", "#ffa500"}};
    }

    // Looks up each expected key in the built instance. A parameter the dialog did not write reads
    // as an undefined QJsonValue, which differs from the expected value and fails the row.
    // QVERIFY2 returns at the first mismatch, so the message names one key and describes the whole
    // instance.
    void clampsAndFallbacks()
    {
        QFETCH(QString, name);
        QFETCH(IndicatorInstance, input);
        QFETCH(QJsonObject, expected);
        const IndicatorInstance built = roundTrip(name, input);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            QJsonValue actual;
            // These three names stand for instance fields and so are never looked up in params; a
            // parameter with one of these names could not be tested through this table.
            if (it.key() == QLatin1String("color"))
                actual = built.color.name();
            else if (it.key() == QLatin1String("width"))
                actual = built.width;
            else if (it.key() == QLatin1String("penStyle"))
                actual = built.penStyle;
            else
                actual = built.params.value(it.key());
            QVERIFY2(actual == it.value(), qPrintable(it.key() + QStringLiteral(": ") + describe(built)));
        }
    }

    void penStyleComboShowsTheStyle()
    {
        MASettingsDialog d;
        auto *combo = field<QComboBox>(&d, QStringLiteral("线型"));
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The order matters as well as the texts, because the pen style is the item's position
        // plus one.
        QCOMPARE(items, (QStringList{"实线", "虚线", "点线", "点划线", "点点划线"}));

        // Style 4 selects the fourth item, and 0, which matches no item, falls back to the first.
        d.setInstance(inst("ma", {}, QColor(), 1, 4));
        QCOMPARE(combo->currentText(), QStringLiteral("点划线"));
        d.setInstance(inst("ma", {}, QColor(), 1, 0));
        QCOMPARE(combo->currentText(), QStringLiteral("实线"));
        // The other direction: index 2, the third item, is written as pen style 3.
        combo->setCurrentIndex(2);
        QCOMPARE(d.instance("x").penStyle, 3);

        auto *type = field<QComboBox>(&d, QStringLiteral("类型"));
        d.setInstance(inst("ma", {{"maType", "EMA"}}));
        QCOMPARE(type->currentText(), QStringLiteral("EMA"));

        // Shows on screen what the exact name matching does: "dash" selects solid, "Dash" selects
        // dashed.
        DoubleTrackLineSettingsDialog track;
        track.setInstance(inst("double_track_line", {{"redPenStyle", "dash"}, {"yellowPenStyle", "Dash"}}));
        QCOMPARE(field<QComboBox>(&track, QStringLiteral("红线线型"))->currentText(), QStringLiteral("实线"));
        QCOMPARE(field<QComboBox>(&track, QStringLiteral("黄线线型"))->currentText(), QStringLiteral("虚线"));
    }

    // Each swatch opens the picker under its own title; a chosen colour is
    // painted, a cancelled picker changes nothing.
    void swatchesPickUnderTheirTitles_data()
    {
        // Titles stand in the order in which swatches() returns the buttons, since the calls are
        // later compared as an ordered list. An empty list states that the dialog has no swatch,
        // and a repeated title stands for two buttons with the same one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("boll") << "Boll" << QStringList{"选择中轨颜色", "选择上轨颜色", "选择下轨颜色"};
        QTest::newRow("chan") << "ChanTheory" << QStringList{};
        QTest::newRow("double track") << "DoubleTrackLine" << QStringList{"选择红线颜色", "选择黄线颜色"};
        QTest::newRow("limit up") << "LimitUpColorMark" << QStringList{"选择颜色"};
        QTest::newRow("structure band") << "TarrowStructureBand" << QStringList{"选择上升带颜色", "选择下降带颜色"};
        QTest::newRow("tarrow top bottom")
            << "TarrowTopBottom" << QStringList{"选择顶部K线颜色", "选择底部K线颜色", "选择卖字颜色", "选择买字颜色"};
        QTest::newRow("main force") << "MainForceControl" << QStringList{"选择颜色"};
        QTest::newRow("ma") << "MA" << QStringList{"选择颜色"};
        QTest::newRow("macd") << "MACD" << QStringList{"选择颜色", "选择颜色"};
        QTest::newRow("pk") << "PkLine" << QStringList{"选择颜色"};
        QTest::newRow("vegas") << "VegasChannel"
                               << QStringList{"选择E12颜色", "选择E25颜色", "选择长隧道带色", "选择核心隧道带色"};
        QTest::newRow("wave") << "WaveLine" << QStringList{"选择顶点线颜色", "选择底点线颜色"};
        QTest::newRow("quorra tarrow") << "QuorraTarrowLine" << QStringList{"选择颜色"};
        QTest::newRow("rsi") << "RSI" << QStringList{"选择颜色"};
    }

    // Clicks every swatch twice, first with no answer queued and then with one, and checks the
    // title of every prompt at the end.
    void swatchesPickUnderTheirTitles()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, titles);
        const Member &m = members()[name];
        std::unique_ptr<QDialog> d(m.make());
        const QList<QPushButton *> buttons = swatches(d.get());
        // Comes before the clicks so that a wrong number of swatches is reported as such and not
        // as a difference in titles.
        QCOMPARE(buttons.size(), titles.size());

        ScriptedPrompts prompts;
        for (int i = 0; i < buttons.size(); ++i) {
            QVERIFY(buttons[i]->text().isEmpty());
            const QString before = buttons[i]->styleSheet();
            QVERIFY(before.startsWith(QStringLiteral("background-color:#")));
            buttons[i]->click(); // nothing queued: cancelled
            QCOMPARE(buttons[i]->styleSheet(), before);
            // The red part changes with the index, giving #0a141e, #0b141e and so on, so the
            // colour expected on one button differs from those of the others.
            const QColor chosen(10 + i, 20, 30);
            prompts.queueColor(chosen);
            buttons[i]->click();
            QCOMPARE(buttons[i]->styleSheet(), QStringLiteral("background-color:%1;").arg(chosen.name()));
        }
        QStringList asked;
        for (const ScriptedPrompts::Call &call : prompts.calls())
            asked << call.title;
        // Both the cancelled and the answered click open a prompt, so every title is expected
        // twice in a row: three Bollinger swatches make six calls.
        QStringList twice;
        for (const QString &t : titles)
            twice << t << t;
        QCOMPARE(asked, twice);
    }

    // Outer bands are derived from the middle colour while loading, not while picking. Here
    // upColor is stored and lowColor is missing, so the lower band is computed from #336699 and
    // must stay that way after the middle colour is changed to #aa5500.
    void bollNewMiddleColourKeepsTheOuterBands()
    {
        BollSettingsDialog d;
        d.setInstance(inst("boll", {{"upColor", "#010101"}}, QColor("#336699")));
        ScriptedPrompts prompts;
        prompts.queueColor(QColor("#aa5500"));
        field<QPushButton>(&d, QStringLiteral("中轨颜色"))->click();
        // value(0) gives a default Call when no prompt was recorded, so a missing prompt fails the
        // comparison instead of reading past the list.
        QCOMPARE(prompts.calls().value(0).initial, QStringLiteral("#336699"));
        const IndicatorInstance built = d.instance("x");
        QCOMPARE(built.params.value("midColor").toString(), QStringLiteral("#aa5500"));
        QCOMPARE(built.color, QColor("#aa5500"));
        QCOMPARE(built.params.value("upColor").toString(), QStringLiteral("#010101"));
        QCOMPARE(built.params.value("lowColor").toString(), darker(QColor("#336699")));
    }

    // One translucent colour is enough to load the switch as checked, even against a stored flag
    // of false. While the switch is on, colours are written as #aarrggbb, and an opaque one gets
    // alpha 70, which is 46 in hex.
    void structureBandLoadsTranslucentColoursAsTransparent()
    {
        TarrowStructureBandSettingsDialog d;
        // Rising colour at alpha 128, falling stored opaque, flag false.
        d.setInstance(inst("tarrow_structure_band", {{"bandTransparencyEnabled", false},
                                                     {"risingBandColor", "#80112233"},
                                                     {"fallingBandColor", "#445566"}}));
        QCheckBox *box = checkBox(&d, QStringLiteral("允许结构带透明"));
        QVERIFY(box);
        QVERIFY(box->isChecked());
        IndicatorInstance built = d.instance("x");
        QCOMPARE(built.params.value("bandTransparencyEnabled").toBool(), true);
        QCOMPARE(built.params.value("risingBandColor").toString(), QStringLiteral("#80112233"));
        QCOMPARE(built.params.value("fallingBandColor").toString(), QStringLiteral("#46445566")); // alpha 70
        QVERIFY(!built.color.isValid());

        // Off writes opaque #rrggbb; on again brings the translucent colours back.
        box->setChecked(false);
        // The colours are read again after each switch because instance() returns a separate
        // result: the earlier one does not follow the checkbox.
        built = d.instance("x");
        QCOMPARE(built.params.value("bandTransparencyEnabled").toBool(), false);
        QCOMPARE(built.params.value("risingBandColor").toString(), QStringLiteral("#112233"));
        QCOMPARE(built.params.value("fallingBandColor").toString(), QStringLiteral("#445566"));
        box->setChecked(true);
        built = d.instance("x");
        QCOMPARE(built.params.value("risingBandColor").toString(), QStringLiteral("#80112233"));
        QCOMPARE(built.params.value("fallingBandColor").toString(), QStringLiteral("#46445566"));

        // The flag alone, with opaque colours, also loads checked.
        TarrowStructureBandSettingsDialog flagged;
        flagged.setInstance(inst("tarrow_structure_band", {{"bandTransparencyEnabled", true}}));
        QVERIFY(checkBox(&flagged, QStringLiteral("允许结构带透明"))->isChecked());
        // No band colour was loaded, so this is the default #d947f8 with the alpha of 70 put in
        // front.
        QCOMPARE(flagged.instance("x").params.value("risingBandColor").toString(), QStringLiteral("#46d947f8"));
    }

    // The same swatch opens a different picker depending on the checkbox. The steps build on one
    // dialog and one prompt log, so the calls are counted by kind: the alpha count of 1 later on
    // is not disturbed by the plain call made first.
    void structureBandPickerFollowsTheSwitch()
    {
        TarrowStructureBandSettingsDialog d;
        QCheckBox *box = checkBox(&d, QStringLiteral("允许结构带透明"));
        QPushButton *rising = field<QPushButton>(&d, QStringLiteral("上升带"));
        ScriptedPrompts prompts;

        // Off: the plain picker, and a translucent answer is made opaque.
        prompts.queueColor(QColor(1, 2, 3, 100));
        rising->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).size(), 1);
        QCOMPARE(d.instance("x").params.value("risingBandColor").toString(), QStringLiteral("#010203"));

        // On: the picker with alpha; the answer keeps its alpha and is
        // remembered across switching off and on.
        box->setChecked(true);
        // Alpha 100 is 64 in hex, hence the expected #64040506. A chosen alpha is kept and not
        // replaced by 70, which is used for opaque colours only.
        prompts.queueColor(QColor(4, 5, 6, 100));
        rising->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::AlphaColorCall).size(), 1);
        QCOMPARE(prompts.calls(ScriptedPrompts::AlphaColorCall).first().title, QStringLiteral("选择上升带颜色"));
        QCOMPARE(d.instance("x").params.value("risingBandColor").toString(), QStringLiteral("#64040506"));
        // Switching off and on at once would lose the alpha if only the opaque form were stored;
        // the comparison below would then see 46 in place of 64.
        box->setChecked(false);
        box->setChecked(true);
        QCOMPARE(d.instance("x").params.value("risingBandColor").toString(), QStringLiteral("#64040506"));
    }
};

// The .moc include after this is required because a class with Q_OBJECT is defined in a source
// file: its meta-object code, which Qt Test uses to find the slots, has to be compiled together
// with it.
KELVANE_TEST(TestIndicatorSettingsDialogs)
#include "tst_indicatorsettingsdialogs.moc"
