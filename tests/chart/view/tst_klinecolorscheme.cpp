/*
 * Drives the candle colour code through the two settings it works from: a JSON array of schemes
 * and the id of the active one. A test writes them, calls loadActiveColorScheme() or
 * ensureDefaultColorScheme(), and then checks both the colours returned and what stands in the
 * settings afterwards, because a load also repairs what it finds. The last test follows the
 * colours further, into the pixels that a live chart view and its panes paint. init() empties the
 * settings group and the view registry each time, so every test and every data row starts with no
 * stored list.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "debugcapture.h"
#include "globals.h"
#include "kchartwidget.h"
#include "klinecolorscheme.h"
#include "subchartwidget.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

using ViewFixtures::HostedView;

namespace {

// All three keys lie in the group that init() removes, so a damaged copy left by one row cannot be
// taken for the next one's.
const QString ListKey = QStringLiteral("Chart/KLineColorSchemes/SchemesJson");
const QString ActiveKey = QStringLiteral("Chart/KLineColorSchemes/ActiveId");
const QString DamagedKey = QStringLiteral("Chart/KLineColorSchemes/SchemesJsonDamaged");

QJsonArray storedList()
{
    // A missing value and text that does not parse both come out as an empty array here, so tests
    // compare the size or the ids before they rely on an element.
    return QJsonDocument::fromJson(chartSettings->value(ListKey).toByteArray()).array();
}

QStringList storedIds()
{
    QStringList ids;
    // Ids keep the stored order, and an element that is no object still takes its place as an
    // empty string. [1,"blue",{"id":"blue"}] gives "", "", "blue".
    const QJsonArray list = storedList();
    for (const QJsonValue &v : list)
        ids << v.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

QByteArray schemeJson(const char *id, const char *name, const char *up, const char *down, bool fill = false,
                      const char *fillColor = nullptr)
{
    QJsonObject o{{"id", id}, {"name", QString::fromUtf8(name)}, {"upColor", up}, {"downColor", down},
                  {"upFill", fill}};
    // Without a fill colour the key is left out altogether, which is how a row tests a scheme that
    // has none.
    if (fillColor)
        o.insert(QStringLiteral("upFillColor"), fillColor);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray listOf(std::initializer_list<QByteArray> items)
{
    // The items are pasted in as they are, unparsed. While only the bracket is there the size is
    // 1, so the first item gets no comma, and an empty list gives "[]".
    QByteArray out = "[";
    for (const QByteArray &item : items)
        out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

// Pixels of exactly this colour in the image.
int pixelsOf(const QImage &image, const QColor &color)
{
    const QRgb wanted = color.rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Each scan line is read as 32-bit pixels, so the image has to be in a 32-bit format; any
        // other depth would be misread.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The alpha byte is forced to 0xff because a format without alpha leaves it undefined,
        // while color.rgb() always has it set. Only red, green and blue decide. Blended edge
        // pixels do not count.
        for (int x = 0; x < image.width(); ++x)
            n += (line[x] | 0xff000000u) == wanted;
    }
    return n;
}

} // namespace

// Lets the loads() table carry a whole scheme as a column. It has to stand outside the unnamed
// namespace and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(KLineColorScheme)

class KLineColorSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        chartSettings->remove(QStringLiteral("Chart/KLineColorSchemes"));
        // Views register across tests; a leftover entry would upset the registry size checked at
        // the end of applyToAllRepaintsChartAndPanes().
        chartViewRegistry.clear();
    }

    void noStoredListGetsTheBuiltInScheme()
    {
        // The load is what creates the list: nothing is stored before it, and the checks below
        // find the scheme written.
        const KLineColorScheme s = loadActiveColorScheme();
        QCOMPARE(s.upColor, QColor(Qt::red));
        QCOMPARE(s.downColor, QColor(0, 255, 255));
        QVERIFY(!s.upFill);
        QCOMPARE(s.upFillColor, QColor(Qt::red));

        // Written to the file exactly as the settings page reads it.
        QSettings file(programDirFile(), QSettings::IniFormat);
        const QJsonArray list = QJsonDocument::fromJson(file.value(ListKey).toByteArray()).array();
        QCOMPARE(list.size(), 1);
        const QJsonObject builtIn = list.at(0).toObject();
        QCOMPARE(builtIn.value("id").toString(), QStringLiteral("default"));
        QCOMPARE(builtIn.value("name").toString(), QStringLiteral("默认"));
        QCOMPARE(builtIn.value("upColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(builtIn.value("downColor").toString(), QStringLiteral("#00ffff"));
        // The default of true makes a missing key fail: only a stored false passes.
        QCOMPARE(builtIn.value("upFill").toBool(true), false);
        QCOMPARE(builtIn.value("upFillColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(file.value(ActiveKey).toString(), QStringLiteral("default"));
        QCOMPARE(activeColorSchemeId(), QStringLiteral("default"));
    }

    // What a load gives and what the file holds after it, for stored lists
    // and active ids the settings page (or a damaged file) may leave.
    void loads_data()
    {
        // A QVariant, because the settings may hold the list as bytes or as text, and both kinds
        // have a row.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("active");
        QTest::addColumn<KLineColorScheme>("expected");
        QTest::addColumn<QStringList>("idsAfter");
        QTest::addColumn<QString>("activeAfter");

        // Has no fill colour, so the load is expected to fill with the up colour, 0,0,255.
        const QByteArray blue = schemeJson("blue", "蓝", "#0000ff", "#ffff00");
        // Its colours differ from the built-in red and cyan, so a row can tell a stored default
        // that was kept from one made anew.
        const QByteArray ownDefault = schemeJson("default", "默认", "#ff00ff", "#00ff00", true, "#123456");
        KLineColorScheme blueColors{QColor(0, 0, 255), QColor(255, 255, 0), false, QColor(0, 0, 255)};
        KLineColorScheme ownColors{QColor(255, 0, 255), QColor(0, 255, 0), true, QColor(0x12, 0x34, 0x56)};

        QTest::newRow("list without default keeps its elements, built-in first")
            << QVariant(listOf({blue})) << "blue" << blueColors << QStringList{"default", "blue"} << "blue";
        // The active id "gone" matches neither element: the colours come from the stored default,
        // magenta and green, and the id is written back as "default".
        QTest::newRow("active id of a deleted scheme falls back to default and is rewritten")
            << QVariant(listOf({ownDefault, blue})) << "gone" << ownColors << QStringList{"default", "blue"}
            << "default";
        // A default that is already in the list stays where it is, here second; only a missing one
        // is put in front.
        QTest::newRow("empty active id means default")
            << QVariant(listOf({blue, ownDefault})) << "" << ownColors << QStringList{"blue", "default"}
            << "default";
        QTest::newRow("green filled up candles without a fill colour")
            << QVariant(listOf({ownDefault, schemeJson("g", "绿", "#00ff00", "#0000ff", true)})) << "g"
            << KLineColorScheme{QColor(0, 255, 0), QColor(0, 0, 255), true, QColor(0, 255, 0)}
            << QStringList{"default", "g"} << "g";
        // Only the unreadable colour is replaced, by the built-in 0,255,255; the scheme's own
        // green stays, and also serves as the fill.
        QTest::newRow("down colour naming no colour")
            << QVariant(listOf({ownDefault, schemeJson("x", "x", "#00ff00", "notacolour")})) << "x"
            << KLineColorScheme{QColor(0, 255, 0), QColor(0, 255, 255), false, QColor(0, 255, 0)}
            << QStringList{"default", "x"} << "x";
        QTest::newRow("list stored as text is read as UTF-8")
            << QVariant(QString::fromUtf8(listOf({ownDefault, blue}))) << "blue" << blueColors
            << QStringList{"default", "blue"} << "blue";
        // The number and the string are passed over in the search for the active scheme but stay
        // in the list. With the default put in front there are four elements, the two in the
        // middle without an id.
        QTest::newRow("elements that are no objects are skipped")
            << QVariant(QByteArray("[1,\"blue\",") + blue + "]") << "blue" << blueColors
            << QStringList{"default", "", "", "blue"} << "blue";
    }

    void loads()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, active);
        QFETCH(KLineColorScheme, expected);
        QFETCH(QStringList, idsAfter);
        QFETCH(QString, activeAfter);
        chartSettings->setValue(ListKey, stored);
        chartSettings->setValue(ActiveKey, active);

        const KLineColorScheme s = loadActiveColorScheme();
        QCOMPARE(s.upColor, expected.upColor);
        QCOMPARE(s.downColor, expected.downColor);
        QCOMPARE(s.upFill, expected.upFill);
        QCOMPARE(s.upFillColor, expected.upFillColor);
        // Read after the load, so this is the list as repaired and not as the row stored it.
        QCOMPARE(storedIds(), idsAfter);
        QCOMPARE(chartSettings->value(ActiveKey).toString(), activeAfter);
    }

    void renamedDefaultGetsItsNameBackAndKeepsItsColours()
    {
        // The default stands second here, so the check at index 1 also shows that the repair is
        // made in place.
        chartSettings->setValue(ListKey, listOf({schemeJson("blue", "蓝", "#0000ff", "#ffff00"),
                                                 schemeJson("default", "Default?", "#ff00ff", "#00ff00")}));
        chartSettings->setValue(ActiveKey, QStringLiteral("blue"));
        ensureDefaultColorScheme();
        const QJsonArray list = storedList();
        QCOMPARE(list.size(), 2);
        const QJsonObject repaired = list.at(1).toObject();
        QCOMPARE(repaired.value("name").toString(), QStringLiteral("默认"));
        QCOMPARE(repaired.value("upColor").toString(), QStringLiteral("#ff00ff"));
        QCOMPARE(repaired.value("downColor").toString(), QStringLiteral("#00ff00"));
        QCOMPARE(list.at(0).toObject().value("name").toString(), QStringLiteral("蓝"));
    }

    void corruptListIsKeptBeforeTheRepair_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Two ways to be unusable: text that does not parse, and sound JSON of the wrong shape.
        // The object in the second row has an id, yet nothing of it is taken over into the new
        // list.
        QTest::newRow("not JSON") << QByteArray("[{\"id\":\"blue\",");
        QTest::newRow("an object, not an array") << QByteArray("{\"id\":\"blue\"}");
    }

    void corruptListIsKeptBeforeTheRepair()
    {
        QFETCH(QByteArray, stored);
        chartSettings->setValue(ListKey, stored);
        chartSettings->setValue(ActiveKey, QStringLiteral("blue"));
        // Has to exist before the load, whose message it is to catch.
        DebugCapture log;
        const KLineColorScheme s = loadActiveColorScheme();
        QCOMPARE(s.upColor, QColor(Qt::red));
        QCOMPARE(storedIds(), QStringList{"default"});
        QCOMPARE(chartSettings->value(ActiveKey).toString(), QStringLiteral("default"));
        // The copy is byte for byte what was stored, so the user's text can still be recovered.
        QCOMPARE(chartSettings->value(DamagedKey).toByteArray(), stored);
        QVERIFY(log.contains(QStringLiteral("SchemesJsonDamaged")));

        // The repaired list is sound: a later load copies nothing again.
        chartSettings->remove(DamagedKey);
        // With the copy removed first, the key could only come back if this load took the repaired
        // list for a damaged one.
        loadActiveColorScheme();
        QVERIFY(!chartSettings->contains(DamagedKey));
    }

    void withoutSettingsEverythingIsBuiltInAndNothingWritten()
    {
        // The pointer is null just for these three calls, and their results are kept in locals. A
        // failing QCOMPARE leaves the function at once, so the pointer is put back before the
        // first one; otherwise the following tests would run without settings.
        QSettings *saved = chartSettings;
        chartSettings = nullptr;
        const KLineColorScheme s = loadActiveColorScheme();
        const QString id = activeColorSchemeId();
        const QByteArray text = readSchemesJson();
        chartSettings = saved;
        QCOMPARE(s.downColor, QColor(0, 255, 255));
        QCOMPARE(id, QStringLiteral("default"));
        QVERIFY(text.isEmpty());
        QVERIFY(!chartSettings->contains(ListKey));
    }

    void chineseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("默认") << QStringLiteral("默认") << true;
        QTest::newRow("latin") << QStringLiteral("default") << false;
        QTest::newRow("empty") << QString() << false;
        // U+3400 is the first ideograph of Extension A, below the main block that starts at
        // U+4E00.
        QTest::newRow("extension A ideograph") << QString(QChar(0x3400)) << true;
        QTest::newRow("kana is no ideograph") << QStringLiteral("カ") << false;
        // The six UTF-8 bytes become six characters, all below U+0100, so none is an ideograph.
        QTest::newRow("mojibake of 默认 read as Latin-1")
            << QString::fromLatin1(QStringLiteral("默认").toUtf8()) << false;
    }

    void chineseText()
    {
        QFETCH(QString, text);
        QFETCH(bool, chinese);
        QCOMPARE(containsChinese(text), chinese);
    }

    // The settings page saved a scheme: the chart and every pane of every
    // live view paint it; dead registry entries go.
    void applyToAllRepaintsChartAndPanes()
    {
        HostedView first(QStringLiteral("scheme_a"), QSize(700, 500));
        // On the heap, so that it can be destroyed in the middle of the test while the first view
        // lives on.
        auto second = std::make_unique<HostedView>(QStringLiteral("scheme_b"), QSize(700, 500));
        ChartView *v = first.view;
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        emit v->chartWidget()->requestAddSubchart();
        v->showBarsNow(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(120));
        first.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.host.get()));
        QCOMPARE(v->subChartWidgets().size(), 2);

        const QColor up(0, 255, 0);
        const QColor down(0, 0, 255);
        // grab() paints the widget during the call, so no paint event has to be waited for.
        const auto count = [&](QWidget *w, const QColor &c) { return pixelsOf(w->grab().toImage(), c); };
        // No pure green before the change, so what is counted later comes from the new scheme.
        QCOMPARE(count(v->chartWidget(), up), 0);

        chartSettings->setValue(ListKey, listOf({schemeJson("default", "默认", "#ff0000", "#00ffff"),
                                                 schemeJson("gb", "绿蓝", "#00ff00", "#0000ff", true)}));
        chartSettings->setValue(ActiveKey, QStringLiteral("gb"));
        second.reset();
        chartViewRegistry.append(QPointer<ChartView>()); // left by an earlier pass
        ChartView::applyColorSchemeToAll();

        QVERIFY(count(v->chartWidget(), up) > 50);
        QVERIFY(count(v->chartWidget(), down) > 50);
        // Up and down pixels are added together, since a pane need not show much of each.
        for (SubChartWidget *pane : v->subChartWidgets()) {
            const QImage image = pane->grab().toImage();
            QVERIFY2(pixelsOf(image, up) + pixelsOf(image, down) > 50, qPrintable(QString::number(pane->subIndex())));
        }
        // Neither the destroyed view nor the null pointer is left, only the view still alive.
        QCOMPARE(chartViewRegistry.size(), 1);
        QCOMPARE(chartViewRegistry.first().data(), v);
    }

private:
    static QString programDirFile() { return TestSupport::programDir() + QStringLiteral("/config_chart.ini"); }
};

KELVANE_TEST(KLineColorSchemeTest)
#include "tst_klinecolorscheme.moc"
