/*
 * Drives chart views through their indicator templates: capturing a view's state, applying a
 * stored template, and creating, overwriting, renaming and deleting templates from the bar. State
 * runs from a configuration built here to JSON, into a template file and an index entry, then
 * through a ChartView, and is checked in the controller, the splitters and chartSettings. The
 * first test class covers applying and the splitter sizes, the second the bar, its menu, restarts
 * and store failures. Tests share the settings, the indicator store and the clock, so each has to
 * set the time and open the store before it builds a view. A restart is played by building another
 * HostedView with the same view id.
 */
#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "chartview.h"
#include "clock.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "timeaxiswidget.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "subchartwidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QWindow>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;
using ViewFixtures::ChooseEntry;
using ViewFixtures::PressInDialog;

namespace {

// Local time on purpose: new template ids are expected to start with this time as the user's clock
// shows it, while the creation and update times in the index are compared in UTC.
const QDateTime T1(QDate(2024, 5, 6), QTime(9, 30, 0), Qt::LocalTime);
// Both ids carry T1's date and time and differ only in the part after the last underscore, so
// neither the time nor the prefix can tell them apart.
const QString IdA = QStringLiteral("20240506_093000_0000000a");
const QString IdB = QStringLiteral("20240506_093000_0000000b");

// A configuration with one main indicator and one pane per sub type.
IndicatorViewConfig config(const QString &mainType, const QStringList &subTypes)
{
    // The view id is not set here, so the same configuration can go into a template of whichever
    // view a test uses. With no sub types the result has subCount 0; callers that pass {} take
    // only its main list.
    IndicatorViewConfig c;
    IndicatorInstance main;
    main.instanceId = makeInstanceId(mainType);
    main.typeId = mainType;
    c.main = {main};
    c.subCount = subTypes.size();
    // Panes are numbered from 1, and the map key and the entry's own number must agree. For
    // {"macd", "rsi"} the loop stores macd as entry 1 under key 1 and rsi as entry 2 under key 2.
    for (int i = 0; i < subTypes.size(); ++i) {
        IndicatorInstance sub;
        sub.instanceId = makeInstanceId(subTypes[i]);
        sub.typeId = subTypes[i];
        c.subs.insert(i + 1, SubIndicatorEntry{i + 1, sub});
    }
    return c;
}

// Gives sizes the form they have in a captured state, so that a splitter's sizes can be compared
// with the JSON number by number, order included.
QJsonArray array(const QList<int> &sizes)
{
    QJsonArray out;
    for (int v : sizes)
        out.append(v);
    return out;
}

// Builds the two-part state a template file carries. Without the second argument the splitters
// object is empty, which stands for a template that says nothing about sizes.
QJsonObject state(const IndicatorViewConfig &cfg, const QJsonObject &splitters = QJsonObject())
{
    return QJsonObject{{QStringLiteral("indicatorView"), indicatorConfigToJson(cfg)},
                       {QStringLiteral("splitters"), splitters}};
}

// Writes the template file and lists it first in the view's bar.
void putTemplate(const QString &viewId, const QString &id, const QString &name, const QJsonObject &st)
{
    // QVERIFY in a helper returns from the helper only: the test is marked as failed, but the
    // caller runs on. The file is written before the index entry, so a failed write leaves no
    // entry pointing to a missing file.
    QVERIFY(writeTemplateFile(viewId, id, name, st, T1.toUTC(), T1.toUTC(), nullptr));
    QVERIFY(upsertTemplateInIndex(viewId, ChartTemplateMeta{id, name, T1.toUTC(), T1.toUTC()}, nullptr));
}

// The type of the first main indicator, or an empty string when there is none. Tests give each
// template a different type, such as ma for A and boll for B, so this one string tells whose
// configuration the view is using.
QString mainType(ChartView *v)
{
    const IndicatorViewConfig &c = v->indicatorControllerObject()->config();
    return c.main.isEmpty() ? QString() : c.main.first().typeId;
}

// The whole list in its order, for tests where a second indicator is added and the first alone
// would not show it.
QStringList mainTypes(ChartView *v)
{
    QStringList out;
    for (const IndicatorInstance &i : v->indicatorControllerObject()->config().main)
        out.append(i.typeId);
    return out;
}

// A missing key gives an empty list, the same as a stored empty one. Where absence itself matters
// the tests ask chartSettings->contains() instead.
QList<int> storedSizes(const QString &key)
{
    QList<int> out;
    const QVariantList items = chartSettings->value(key).toList();
    for (const QVariant &item : items)
        out.append(item.toInt());
    return out;
}

// The sizes of a laid-out view with height moved from the chart to the panes.
QList<int> movedSizes(QSplitter *splitter, int pixels)
{
    // Sections 1 and 2 are the chart and the panes, so the splitter must have at least three
    // sections. The sum stays the same, which keeps QSplitter from having to spread a surplus or a
    // shortage over the sections: {20, 400, 100, 30} moved by 80 becomes {20, 320, 180, 30}.
    QList<int> s = splitter->sizes();
    s[1] -= pixels;
    s[2] += pixels;
    return s;
}

// Allows each section 2 pixels of rounding by the layout, but not a different number of sections.
// {300, 100} is near {302, 98} and not near {303, 97}; the tests move sizes by 80 pixels or more
// where they use this, so a move cannot pass for rounding.
bool near(const QList<int> &a, const QList<int> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (qAbs(a[i] - b[i]) > 2)
            return false;
    }
    return true;
}

// Waits until the window is exposed, because the splitters have real heights only after the layout
// has run. Tests that read or compare sizes must call this first.
void showHost(HostedView &h)
{
    h.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
}

// Finds the button by its template id and not by its text, since a rename changes the text. The
// result is null when the bar has no such button, and after a bar rebuild an earlier result may
// point to a button that is about to be deleted, so ask again.
QAbstractButton *buttonOf(ChartView *v, const QString &templateId)
{
    const QList<QAbstractButton *> buttons = v->templateButtonGroupObject()->buttons();
    for (QAbstractButton *b : buttons) {
        if (b->property("templateId").toString() == templateId)
            return b;
    }
    return nullptr;
}

// Follows the order of the button group, which the tests compare with the order of the index: the
// template written last comes first.
QStringList buttonTexts(ChartView *v)
{
    QStringList out;
    const QList<QAbstractButton *> buttons = v->templateButtonGroupObject()->buttons();
    for (QAbstractButton *b : buttons)
        out.append(b->text());
    return out;
}

// Empty when no default is stored. The tests use this to see both which template is the default
// and that a default has been forgotten.
QString defaultId(const QString &viewId)
{
    return chartSettings->value(defaultTemplateIdKey(viewId)).toString();
}

using ViewFixtures::messages;

// A missing or unreadable file gives an empty array, so a comparison of before and after also
// notices a file that appears or vanishes in between.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// A right click the way a user makes it, through the window.
void rightClick(QAbstractButton *button)
{
    // The guard leaves the helper before the null button or the missing native window below would
    // be used. The view must therefore have been shown before a right click.
    QVERIFY(button && button->isVisible());
    QWidget *top = button->window();
    // The event goes to the native window and Qt finds the widget under the point, so a button
    // that is covered or misplaced would not get it. The point 2, 2 inside the button is
    // translated to the window's coordinates for that.
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, button->mapTo(top, QPoint(2, 2)));
}

using StoreFixtures::resetTemplateStores;

} // namespace

// Calls applyTemplate() directly, without going through the bar's buttons. Its second argument
// decides whether the template also becomes the view's default: true stores the id under the
// default key, false leaves that key as it was.
class TemplateApplyTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::pin(T1);
        openIndicatorStore();
    }
    // Qt Test runs this after a failed test function as well, so a test that broke off halfway
    // does not hand its time or its templates to the next one.
    void cleanup()
    {
        Clock::pin(QDateTime());
        resetTemplateStores();
    }

    void captureTakesTheConfigurationAndBothSplitters()
    {
        HostedView h(QStringLiteral("cap_view"));
        ChartView *v = h.view;
        showHost(h);
        // Changes the live configuration only, without saving it. The capture has to read what the
        // controller holds now, not the record in the store.
        v->indicatorControllerObject()->config().main = config(QStringLiteral("boll"), {}).main;
        const QJsonObject st = v->captureTemplateState();
        const IndicatorViewConfig cfg = indicatorConfigFromJson(st.value(QStringLiteral("indicatorView")).toObject());
        // The configuration assigned above brought no view id, so the id in the captured state has
        // to come from the view itself.
        QCOMPARE(cfg.viewId, QStringLiteral("cap_view"));
        QCOMPARE(cfg.main.first().typeId, QStringLiteral("boll"));
        const QJsonObject splitters = st.value(QStringLiteral("splitters")).toObject();
        QCOMPARE(splitters.value(QStringLiteral("mainSizes")).toArray(), array(v->mainSplitterWidget()->sizes()));
        QCOMPARE(splitters.value(QStringLiteral("subSizes")).toArray(), array(v->subSplitterWidget()->sizes()));
    }

    void aTemplateAppliedBeforeUsesItsStoredConfiguration()
    {
        HostedView h(QStringLiteral("again_view"));
        ChartView *v = h.view;
        putTemplate(QStringLiteral("again_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("macd")})));
        putTemplate(QStringLiteral("again_view"), IdB, QStringLiteral("B"),
                    state(config(QStringLiteral("boll"), {QStringLiteral("rsi")})));

        // The first apply finds no record for the template and takes the configuration from the
        // file. It also writes a record under the template's own id, which the
        // hasIndicatorConfig() check below relies on.
        QVERIFY(v->applyTemplate(IdA, true));
        QCOMPARE(v->currentTemplateId(), IdA);
        QCOMPARE(v->indicatorControllerObject()->viewId(), v->templateConfigId(IdA));
        QCOMPARE(v->templateConfigId(IdA), QStringLiteral("again_view/Templates/") + IdA);
        QCOMPARE(v->templateConfigId(QString()), QStringLiteral("again_view"));
        QCOMPARE(mainType(v), QStringLiteral("ma"));
        QVERIFY(hasIndicatorConfig(v->templateConfigId(IdA)));
        QCOMPARE(defaultId(QStringLiteral("again_view")), IdA);

        // A change made under A is kept under A's id.
        v->indicatorControllerObject()->config().main = config(QStringLiteral("wave_line"), {}).main;
        // Saving goes to the controller's current id, which is again_view/Templates/ followed by
        // A's id, and not to the plain view id. From here on A's record says wave_line while A's
        // file still says ma.
        QVERIFY(v->indicatorControllerObject()->saveCurrentConfig());
        QVERIFY(v->applyTemplate(IdB, false));
        QCOMPARE(mainType(v), QStringLiteral("boll"));
        // B is current but was applied with false, so the default remains A: current and default
        // are two separate things.
        QCOMPARE(defaultId(QStringLiteral("again_view")), IdA);
        QVERIFY(v->applyTemplate(IdA, false));
        // Only the record can supply this value, since the file would have brought back ma. Later
        // applies must therefore prefer the record, or the user's changes under a template would
        // be lost on each switch.
        QCOMPARE(mainType(v), QStringLiteral("wave_line"));
        // The view's own record is untouched by templates.
        QVERIFY(!hasIndicatorConfig(QStringLiteral("again_view")));
    }

    void unreadableOrEmptyTemplatesChangeNothing()
    {
        HostedView h(QStringLiteral("bad_view"));
        ChartView *v = h.view;
        ScriptedPrompts prompts;
        const QString before = mainType(v);
        // Nothing has been written for this id, so the missing file is reported to the user. The
        // messages are compared as title and text joined by a bar.
        QVERIFY(!v->applyTemplate(IdA, true));
        QCOMPARE(messages(prompts), QStringList{QStringLiteral("模板加载失败|模板文件不存在")});

        QVERIFY(
            writeTemplateFile(QStringLiteral("bad_view"), IdB, QStringLiteral("B"), QJsonObject(), T1, T1, nullptr));
        // This file exists and can be read, but its state is empty. The apply fails without a
        // message, so the number of prompts stays at the 1 left by the missing file above.
        QVERIFY(!v->applyTemplate(IdB, true));
        QCOMPARE(prompts.calls().size(), 1); // silent
        QVERIFY(v->currentTemplateId().isEmpty());
        QCOMPARE(mainType(v), before);
        // Both attempts asked to become the default. The key may be written only after a
        // successful apply, otherwise the next start would try a template that cannot be shown.
        QVERIFY(!chartSettings->contains(defaultTemplateIdKey(QStringLiteral("bad_view"))));
    }

    void theOlderFileFormIsRead()
    {
        HostedView h(QStringLiteral("old_view"));
        ChartView *v = h.view;
        const IndicatorViewConfig cfg = config(QStringLiteral("boll"), {QStringLiteral("macd"), QStringLiteral("rsi")});
        // In this form the fields lie directly in the state, without an indicatorView object, and
        // each indicator is JSON text inside a JSON string, so it has to be parsed a second time.
        // The pane numbers are the keys of subs, written as text.
        const QJsonObject old{
            {QStringLiteral("subCount"), 3},
            {QStringLiteral("mainJson"),
             QString::fromUtf8(QJsonDocument(indicatorInstancesToJson(cfg.main)).toJson(QJsonDocument::Compact))},
            {QStringLiteral("subs"),
             QJsonObject{
                 {QStringLiteral("1"),
                  QString::fromUtf8(QJsonDocument(subIndicatorToJson(cfg.subs[1])).toJson(QJsonDocument::Compact))},
                 // Pane 2 as written for pane 1: its number is what counts.
                 {QStringLiteral("2"),
                  QString::fromUtf8(QJsonDocument(subIndicatorToJson(SubIndicatorEntry{1, cfg.subs[2].indicator}))
                                        .toJson(QJsonDocument::Compact))},
                 {QStringLiteral("3"), QStringLiteral("not json")}}}};
        putTemplate(QStringLiteral("old_view"), IdA, QStringLiteral("old"), old);
        QVERIFY(v->applyTemplate(IdA, false));
        const IndicatorViewConfig &now = v->indicatorControllerObject()->config();
        QCOMPARE(mainType(v), QStringLiteral("boll"));
        // Pane 3 has text that does not parse, yet it still counts: the stored count decides how
        // many panes are built, and one bad entry does not drop the panes whose entries can be
        // read.
        QCOMPARE(now.subCount, 3);
        QCOMPARE(now.subs.value(1).indicator.typeId, QStringLiteral("macd"));
        QCOMPARE(now.subs.value(2).indicator.typeId, QStringLiteral("rsi"));
        // The entry under key 2 was written with the number 1. Had that inner number been used,
        // rsi would have landed on pane 1 and replaced macd.
        QCOMPARE(now.subs.value(2).subIndex, 2);
        QCOMPARE(v->subChartWidgets().size(), 3);
    }

    void aHiddenViewTakesTheIndicatorsNowAndTheSizesOnShow()
    {
        // The sizes a laid-out view of this size can take.
        QList<int> wanted;
        {
            // The view under test is still hidden and has no usable sizes, so a second view of the
            // same host size is shown just to find sizes that fit. It is destroyed at the end of
            // the block and uses another id, so its settings do not mix with those tested below.
            HostedView probe(QStringLiteral("probe_view"));
            showHost(probe);
            wanted = movedSizes(probe.view->mainSplitterWidget(), 120);
        }
        HostedView h(QStringLiteral("hidden_view"));
        ChartView *v = h.view;
        putTemplate(QStringLiteral("hidden_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("boll"), {QStringLiteral("vol")}),
                          QJsonObject{{QStringLiteral("mainSizes"), array(wanted)}}));
        QVERIFY(v->applyTemplate(IdA, false));
        // The indicators do not wait for the window; only the sizes do. The missing settings key
        // below shows that the sizes have not been recorded as applied either.
        QCOMPARE(mainType(v), QStringLiteral("boll"));
        const QString mainKey = templateMainSplitterSizesKey(QStringLiteral("hidden_view"), IdA);
        QVERIFY(!chartSettings->contains(mainKey));

        showHost(h);
        QVERIFY(near(v->mainSplitterWidget()->sizes(), wanted));
        // The stored sizes are exactly those from the file, while the splitter may differ by the
        // layout's rounding. Storing the asked-for sizes keeps that rounding from adding up over
        // repeated starts.
        QCOMPARE(storedSizes(mainKey), wanted);
        // No "subSizes" in the file: the pane splitter keeps its sizes.
        QVERIFY(!chartSettings->contains(templateSubSplitterSizesKey(QStringLiteral("hidden_view"), IdA)));
    }

    void storedTemplateSizesWinOverTheFileAndMisfitsAreIgnored()
    {
        HostedView h(QStringLiteral("stored_view"));
        ChartView *v = h.view;
        showHost(h);
        // Both lists are taken from the same layout and lie 100 pixels apart in two sections, far
        // more than near() allows, so the check below can tell which of them was used.
        const QList<int> fromFile = movedSizes(v->mainSplitterWidget(), 100);
        const QList<int> stored = movedSizes(v->mainSplitterWidget(), 200);
        putTemplate(QStringLiteral("stored_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")}),
                          QJsonObject{{QStringLiteral("mainSizes"), array(fromFile)},
                                      {QStringLiteral("subSizes"), QJsonArray{10, 20}}}));
        const QString mainKey = templateMainSplitterSizesKey(QStringLiteral("stored_view"), IdA);
        // Planted before the apply, as if the user had sized the view under this template earlier.
        // The file's 100 pixel move must then lose to this 200 pixel move.
        chartSettings->setValue(mainKey, QVariantList{stored[0], stored[1], stored[2], stored[3]});
        QVERIFY(v->applyTemplate(IdA, false));
        QVERIFY(near(v->mainSplitterWidget()->sizes(), stored));
        // Two sizes for one pane fit nothing: neither set nor remembered.
        QVERIFY(!chartSettings->contains(templateSubSplitterSizesKey(QStringLiteral("stored_view"), IdA)));
    }

    void threePanesGetTheirThreeSizesAfterTheReload()
    {
        HostedView h(QStringLiteral("three_view"));
        ChartView *v = h.view;
        showHost(h);
        // Three sizes do not fit the one pane there is at the start. The apply must build the new
        // panes first and set their sizes afterwards, or the sizes would be dropped as a misfit.
        QCOMPARE(v->subChartWidgets().size(), 1);
        putTemplate(
            QStringLiteral("three_view"), IdA, QStringLiteral("A"),
            state(config(QStringLiteral("ma"), {QStringLiteral("vol"), QStringLiteral("macd"), QStringLiteral("rsi")}),
                  QJsonObject{{QStringLiteral("subSizes"), QJsonArray{50, 100, 150}}}));
        QVERIFY(v->applyTemplate(IdA, false));
        QCOMPARE(v->subChartWidgets().size(), 3);
        QCOMPARE(storedSizes(templateSubSplitterSizesKey(QStringLiteral("three_view"), IdA)),
                 (QList<int>{50, 100, 150}));
        // The 300 pixels asked for are fitted to the splitter's real height, so the exact values
        // depend on the window. Only their order, smallest to largest, is certain.
        const QList<int> sizes = v->subSplitterWidget()->sizes();
        QVERIFY2(sizes[0] < sizes[1] && sizes[1] < sizes[2], qPrintable(QString::number(sizes[0])));
    }

    void aDragSavesOnce200msAfterTheLastMoveOrAtOnceOnHide()
    {
        HostedView h(QStringLiteral("drag_view"));
        ChartView *v = h.view;
        QSplitter *main = v->mainSplitterWidget();
        const QString mainKey = splitterMainSizesKey(QStringLiteral("drag_view"));

        // Hidden: a move saves nothing.
        emit main->splitterMoved(100, 1);
        // Waits longer than the 200 ms save delay, so a save that was merely late would show up
        // here.
        QTest::qWait(300);
        QVERIFY(!chartSettings->contains(mainKey));

        showHost(h);
        putTemplate(QStringLiteral("drag_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
        QVERIFY(v->applyTemplate(IdA, false));
        const QList<int> moved = movedSizes(main, 80);
        // QSplitter::setSizes() does not emit splitterMoved, so the test sends the signal itself
        // to stand for the user's drag.
        main->setSizes(moved);
        QElapsedTimer sinceMove;
        emit main->splitterMoved(100, 1);
        // The clock starts after the signal, so it shows slightly less than the time that has
        // really passed, and Qt's timers may fire a little early. The limit of 180 for a 200 ms
        // delay allows for both.
        sinceMove.start();
        QVERIFY(!chartSettings->contains(mainKey));
        QTRY_VERIFY(chartSettings->contains(mainKey));
        QVERIFY(sinceMove.elapsed() >= 180);
        QCOMPARE(storedSizes(mainKey), main->sizes());
        // One signal from the main splitter saves both splitters, so the panes' key is filled as
        // well although no pane was moved.
        QCOMPARE(storedSizes(splitterSubSizesKey(QStringLiteral("drag_view"))), v->subSplitterWidget()->sizes());
        // Under a template its own keys get the sizes too.
        QCOMPARE(storedSizes(templateMainSplitterSizesKey(QStringLiteral("drag_view"), IdA)), main->sizes());

        // Hidden within the 200 ms: saved at once.
        main->setSizes(movedSizes(main, 40));
        // Read back from the splitter, because it may have adjusted the sizes it was given, and
        // the comparison after hiding is an exact one.
        const QList<int> last = main->sizes();
        emit v->subSplitterWidget()->splitterMoved(10, 1);
        // Shows that the save is still pending. Without this check the one after hide() would also
        // pass if the sizes had been saved directly on the move.
        QVERIFY(storedSizes(mainKey) != last);
        h.host->hide();
        QCOMPARE(storedSizes(mainKey), last);

        // The next view of that id starts from them.
        HostedView again(QStringLiteral("drag_view"));
        showHost(again);
        QVERIFY(near(again.view->mainSplitterWidget()->sizes(), last));
    }

    void aViewNotLaidOutWritesNothing()
    {
        HostedView h(QStringLiteral("zero_view"));
        ChartView *v = h.view;
        // Planted after the view was built, so the view has not taken them over. The odd small
        // values are easy to recognise and cannot come from a real layout of this view.
        chartSettings->setValue(splitterMainSizesKey(QStringLiteral("zero_view")), QVariantList{1, 2, 3, 4});
        chartSettings->setValue(splitterSubSizesKey(QStringLiteral("zero_view")), QVariantList{5});
        // No section has a height: the view is not laid out.
        v->infoBarWidget()->hide();
        v->chartWidget()->hide();
        v->subSplitterWidget()->hide();
        v->timeAxisWidget()->hide();
        // Makes the splitter recalculate at once instead of on a later event, so that the sum
        // below sees the hidden sections.
        v->mainSplitterWidget()->refresh();
        int total = 0;
        for (int s : v->mainSplitterWidget()->sizes())
            total += s;
        // Checks the precondition and not the result: if a section still had a height, saving
        // would be allowed and the rest of the test would say nothing. Saving zeros would wipe out
        // the user's sizes for the next start.
        QCOMPARE(total, 0);
        v->saveSplitterSizes();
        QCOMPARE(storedSizes(splitterMainSizesKey(QStringLiteral("zero_view"))), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(storedSizes(splitterSubSizesKey(QStringLiteral("zero_view"))), (QList<int>{5}));
    }
};
KELVANE_TEST(TemplateApplyTest)

class TemplateBarTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::pin(T1);
        openIndicatorStore();
    }
    // Also runs after each data row. Rows of one test therefore can use the same view id, and a
    // template made in one row does not show up as a duplicate name in the next.
    void cleanup()
    {
        Clock::pin(QDateTime());
        resetTemplateStores();
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: stored under the trimmed name
        // Twenty Chinese characters take 60 bytes in UTF-8, so this row passes only if the limit
        // counts characters and not bytes.
        QTest::newRow("20 characters") << QString(20, QChar(0x6a21)) << QString();
        QTest::newRow("21 characters") << QString(21, QLatin1Char('a')) << QStringLiteral("模板名称最多 20 个字符");
        // Typed are 23 characters, of which 20 remain without the outer spaces. The trimming has
        // to come before the length check, or this name would be refused.
        QTest::newRow("20 after trimming")
            << QStringLiteral("  ") + QString(20, QLatin1Char('b')) + QStringLiteral(" ") << QString();
        // Trimmed to nothing, and then refused as an empty name rather than as one with illegal
        // characters.
        QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("模板名称不能为空");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("模板名称包含非法字符");
        QTest::newRow("quote") << QStringLiteral("a\"b") << QStringLiteral("模板名称包含非法字符");
        QTest::newRow("pipe") << QStringLiteral("a|b") << QStringLiteral("模板名称包含非法字符");
    }

    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        HostedView h(QStringLiteral("name_view"));
        ChartView *v = h.view;
        ScriptedPrompts prompts;
        // The answer must be queued before createTemplate(), which asks for the name and has
        // finished its work when it returns.
        prompts.queueText(typed);
        v->createTemplate();
        const QVector<ChartTemplateMeta> metas = listTemplates(QStringLiteral("name_view"), nullptr);
        if (refusal.isEmpty()) {
            // The list is read back from the store and not from the bar, so the name checked is
            // the one that would be found after a restart.
            QCOMPARE(metas.size(), 1);
            QCOMPARE(metas.first().name, typed.trimmed());
            QVERIFY(messages(prompts).isEmpty());
        } else {
            QVERIFY(metas.isEmpty());
            QCOMPARE(messages(prompts), QStringList{QStringLiteral("新建失败|") + refusal});
        }
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).first().title, QStringLiteral("新建模板"));
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).first().text, QStringLiteral("模板名称"));
    }

    void theFirstTemplateShowsTheBarWithItsButtonOn()
    {
        HostedView h(QStringLiteral("first_view"));
        ChartView *v = h.view;
        showHost(h);
        QVERIFY(v->templateButtonGroupObject()->buttons().isEmpty());
        ScriptedPrompts prompts;
        // Cancelling must end before anything is written. Not even an index file may appear, which
        // the check of templateIndexPath() shows.
        prompts.queueTextCancel();
        v->createTemplate();
        QVERIFY(listTemplates(QStringLiteral("first_view"), nullptr).isEmpty());
        QVERIFY(!QFile::exists(templateIndexPath()));

        // Only the live configuration is changed. That boll is in the template afterwards shows
        // that a new template takes what the view has at that moment, saved or not.
        v->indicatorControllerObject()->config().main = config(QStringLiteral("boll"), {}).main;
        prompts.queueText(QStringLiteral("趋势"));
        v->createTemplate();
        const QVector<ChartTemplateMeta> metas = listTemplates(QStringLiteral("first_view"), nullptr);
        QCOMPARE(metas.size(), 1);
        const QString id = metas.first().templateId;
        QVERIFY(isValidTemplateId(id));
        // With the clock pinned to T1 the id must start with 20240506_093000_, the local time. The
        // rest of it is not predictable here and is checked only by isValidTemplateId().
        QVERIFY(id.startsWith(T1.toString(QStringLiteral("yyyyMMdd_HHmmss_"))));
        QCOMPARE(buttonTexts(v), QStringList{QStringLiteral("趋势")});
        QAbstractButton *button = buttonOf(v, id);
        QVERIFY(button && button->isChecked() && button->isVisible());
        QCOMPARE(defaultId(QStringLiteral("first_view")), id);
        // Applied: it is current and has its own indicator record now.
        QCOMPARE(v->currentTemplateId(), id);
        QVERIFY(hasIndicatorConfig(v->templateConfigId(id)));
        QCOMPARE(mainType(v), QStringLiteral("boll"));

        // A new view of that id applies it again.
        HostedView again(QStringLiteral("first_view"));
        // Nobody calls applyTemplate() on this view. It finds the default id in the settings while
        // it is built and applies that template by itself, without being shown.
        QCOMPARE(again.view->currentTemplateId(), id);
        QVERIFY(buttonOf(again.view, id)->isChecked());
    }

    void overwritingKeepsIdAndCreationAndTakesTheNewState()
    {
        HostedView h(QStringLiteral("over_view"));
        ChartView *v = h.view;
        showHost(h);
        ChartIndicatorController *ctl = v->indicatorControllerObject();
        ScriptedPrompts prompts;
        ctl->config().main = config(QStringLiteral("ma"), {}).main;
        prompts.queueText(QStringLiteral("A"));
        v->createTemplate();
        const QString idA = listTemplates(QStringLiteral("over_view"), nullptr).first().templateId;
        // Moving the clock gives B another time than A. Together with the later move to 120
        // seconds it lets the test tell a kept creation time from a renewed one.
        Clock::pin(T1.addSecs(60));
        ctl->config().main = config(QStringLiteral("boll"), {}).main;
        prompts.queueText(QStringLiteral("B"));
        v->createTemplate();
        QCOMPARE(buttonTexts(v), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        const QString idB = v->currentTemplateId();

        // A state the overwrite is to keep: other indicators and sizes.
        ctl->config().main = config(QStringLiteral("wave_line"), {}).main;
        const QList<int> newSizes = movedSizes(v->mainSplitterWidget(), 90);
        v->mainSplitterWidget()->setSizes(newSizes);

        // No: nothing changes.
        const QByteArray indexBefore = fileBytes(templateIndexPath());
        // The index and the file are compared byte for byte, so a rewrite that changed just the
        // update time would be noticed after the refused overwrite too.
        const QByteArray fileBefore = fileBytes(templateFilePath(QStringLiteral("over_view"), idA));
        prompts.queueText(QStringLiteral("A"));
        prompts.queueConfirm(false);
        v->createTemplate();
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).last().title, QStringLiteral("同名模板"));
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).last().text, QStringLiteral("已存在同名模板，是否覆盖？"));
        QCOMPARE(fileBytes(templateIndexPath()), indexBefore);
        QCOMPARE(fileBytes(templateFilePath(QStringLiteral("over_view"), idA)), fileBefore);
        QCOMPARE(v->currentTemplateId(), idB);

        // Yes: same id and creation time, first in the bar, and the new state.
        Clock::pin(T1.addSecs(120));
        // The spaces are trimmed before names are compared, so this collides with A and leads to
        // the question instead of making a third template.
        prompts.queueText(QStringLiteral(" A "));
        prompts.queueConfirm(true);
        v->createTemplate();
        const QVector<ChartTemplateMeta> metas = listTemplates(QStringLiteral("over_view"), nullptr);
        QCOMPARE(metas.size(), 2);
        QCOMPARE(metas.first().templateId, idA);
        // The creation time stays at 9:30:00 while the update time moves to 9:32:00. The overwrite
        // keeps the entry and refreshes it instead of deleting and adding one.
        QCOMPARE(metas.first().createdAt, T1.toUTC());
        QCOMPARE(metas.first().updatedAt, T1.addSecs(120).toUTC());
        QCOMPARE(buttonTexts(v), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(buttonOf(v, idA)->isChecked());

        // Away to B and back to A by its button: A brings the new state.
        buttonOf(v, idB)->click();
        QCOMPARE(mainType(v), QStringLiteral("boll"));
        buttonOf(v, idA)->click();
        QCOMPARE(v->currentTemplateId(), idA);
        QCOMPARE(defaultId(QStringLiteral("over_view")), idA);
        // A already had a record with ma from its creation, and a record wins over the file. The
        // overwrite must replace the record and the stored sizes along with the file, or this
        // click would bring ma back.
        QCOMPARE(mainType(v), QStringLiteral("wave_line"));
        QVERIFY(near(v->mainSplitterWidget()->sizes(), newSizes));
        QVERIFY(messages(prompts).isEmpty());
    }

    void renaming()
    {
        HostedView h(QStringLiteral("ren_view"));
        ChartView *v = h.view;
        putTemplate(QStringLiteral("ren_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
        putTemplate(QStringLiteral("ren_view"), IdB, QStringLiteral("B"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
        // The templates were written directly to the store, past the view, so its bar has to be
        // told to read the index again.
        v->rebuildTemplateBar();
        ScriptedPrompts prompts;

        // Its present name again: nothing, not even a message.
        const QByteArray indexBefore = fileBytes(templateIndexPath());
        // Trimmed, this is the name the template already has. It must be recognised as unchanged
        // before the check for duplicates, which would otherwise find the template itself.
        prompts.queueText(QStringLiteral(" A"));
        v->renameTemplate(IdA);
        QVERIFY(messages(prompts).isEmpty());
        QCOMPARE(fileBytes(templateIndexPath()), indexBefore);

        prompts.queueText(QStringLiteral("B"));
        v->renameTemplate(IdA);
        QCOMPARE(messages(prompts), QStringList{QStringLiteral("重新命名失败|已存在同名模板")});

        Clock::pin(T1.addSecs(30));
        prompts.queueText(QStringLiteral("短线"));
        v->renameTemplate(IdA);
        QCOMPARE(messages(prompts).last(), QStringLiteral("重新命名成功|已更新模板名称"));
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).last().title, QStringLiteral("重新命名"));
        const QVector<ChartTemplateMeta> metas = listTemplates(QStringLiteral("ren_view"), nullptr);
        // B was written last and stood first. The rename puts A in front, just as creating and
        // overwriting do.
        QCOMPARE(metas.first().templateId, IdA);
        QCOMPARE(metas.first().name, QStringLiteral("短线"));
        QCOMPARE(metas.first().createdAt, T1.toUTC());
        QCOMPARE(metas.first().updatedAt, T1.addSecs(30).toUTC());
        QCOMPARE(buttonTexts(v), (QStringList{QStringLiteral("短线"), QStringLiteral("B")}));
        QJsonObject file;
        // The name is kept in two places, the index and the file, and both must change. The state
        // in the file has to survive that, or the renamed template could no longer be applied.
        QVERIFY(readTemplateFile(QStringLiteral("ren_view"), IdA, &file, nullptr));
        QCOMPARE(file.value(QStringLiteral("name")).toString(), QStringLiteral("短线"));
        QVERIFY(!file.value(QStringLiteral("state")).toObject().isEmpty());

        // An unlisted id and a file without state.
        v->renameTemplate(QStringLiteral("20240506_093000_00000fff"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("重新命名失败|未找到模板元数据"));
        QVERIFY(
            writeTemplateFile(QStringLiteral("ren_view"), IdB, QStringLiteral("B"), QJsonObject(), T1, T1, nullptr));
        prompts.queueText(QStringLiteral("C"));
        v->renameTemplate(IdB);
        QCOMPARE(messages(prompts).last(), QStringLiteral("重新命名失败|模板文件格式损坏"));
        // The file is unusable, so the rename stops and the index keeps the old name. Changing
        // only the index would leave the two places with different names.
        QCOMPARE(listTemplates(QStringLiteral("ren_view"), nullptr).last().name, QStringLiteral("B"));
    }

    void deletingTheDefaultClearsIt()
    {
        {
            HostedView h(QStringLiteral("del_view"));
            ChartView *v = h.view;
            putTemplate(QStringLiteral("del_view"), IdA, QStringLiteral("A"),
                        state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
            putTemplate(QStringLiteral("del_view"), IdB, QStringLiteral("B"),
                        state(config(QStringLiteral("boll"), {QStringLiteral("vol")})));
            v->rebuildTemplateBar();
            // Makes B both current and default, so that its deletion below touches the default key
            // while the view is still using the template.
            QVERIFY(v->applyTemplate(IdB, true));
            ScriptedPrompts prompts;
            prompts.queueConfirm(false);
            v->deleteTemplate(IdB, QStringLiteral("B"));
            QCOMPARE(prompts.calls().first().text, QStringLiteral("确定删除模板“B”吗？此操作不可恢复。"));
            QVERIFY(QFile::exists(templateFilePath(QStringLiteral("del_view"), IdB)));

            prompts.queueConfirm(true);
            // After the refused question the same call is made again, now with a yes. This time
            // the file, the button and the default key must all go.
            v->deleteTemplate(IdB, QStringLiteral("B"));
            QVERIFY(!QFile::exists(templateFilePath(QStringLiteral("del_view"), IdB)));
            QCOMPARE(buttonTexts(v), QStringList{QStringLiteral("A")});
            QVERIFY(defaultId(QStringLiteral("del_view")).isEmpty());
            // The current template stays; its record and sizes are left.
            QCOMPARE(v->currentTemplateId(), IdB);
            QVERIFY(hasIndicatorConfig(v->templateConfigId(IdB)));

            // The last one: the bar goes.
            prompts.queueConfirm(true);
            v->deleteTemplate(IdA, QStringLiteral("A"));
            QVERIFY(v->templateButtonGroupObject()->buttons().isEmpty());
            QCOMPARE(listTemplates(QStringLiteral("del_view"), nullptr).size(), 0);
            QVERIFY(messages(prompts).isEmpty());
        }
        // A new view under the same id starts without a template, because the default was cleared
        // with the deletion, although B's indicator record still exists.
        HostedView next(QStringLiteral("del_view"));
        QVERIFY(next.view->currentTemplateId().isEmpty());
    }

    // The user clicks a template, deletes it from its menu and adds PK线 in
    // 主图指标设置: the next start shows what the view showed and saved.
    void whatTheViewSavedComesBackAfterARestart_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("the current template deleted") << true;
        QTest::newRow("the template kept (control)") << false;
    }
    void whatTheViewSavedComesBackAfterARestart()
    {
        QFETCH(bool, deleted);
        const QString viewId = QStringLiteral("gone_view");
        // Ma comes from the template and PK线 from the dialog later on. Finding both after the
        // restart proves that the change was saved, not just the template's content.
        const QStringList saved{IndicatorType::Ma, IndicatorType::PkLine};
        QList<int> shownSizes;
        {
            HostedView h(viewId);
            ChartView *v = h.view;
            showHost(h);
            // Sizes unlike those of a fresh layout, so that the comparison after the restart
            // cannot succeed by chance with default heights.
            const QList<int> templateSizes = movedSizes(v->mainSplitterWidget(), 80);
            putTemplate(viewId, IdA, QStringLiteral("A"),
                        state(config(IndicatorType::Ma, {QStringLiteral("vol")}),
                              QJsonObject{{QStringLiteral("mainSizes"), array(templateSizes)}}));
            v->rebuildTemplateBar();
            // A click on the button applies the template and makes it the default as well, which
            // is why the control row comes back with the template current.
            buttonOf(v, IdA)->click();
            QCOMPARE(mainTypes(v), QStringList{IndicatorType::Ma});
            shownSizes = v->mainSplitterWidget()->sizes();
            QVERIFY(near(shownSizes, templateSizes));
            ScriptedPrompts prompts;
            if (deleted) {
                // Must exist before the click that opens the menu, as must the queued yes for the
                // question that follows. The same goes for the dialog helper set up further down.
                ChooseEntry choose(QStringLiteral("删除模板"));
                prompts.queueConfirm(true);
                rightClick(buttonOf(v, IdA));
                QVERIFY(listTemplates(viewId, nullptr).isEmpty());
                // The view keeps its state; the deleted template stays current.
                QCOMPARE(mainTypes(v), QStringList{IndicatorType::Ma});
                QCOMPARE(v->currentTemplateId(), IdA);
            }
            PressInDialog press(QStringLiteral("PK线"));
            emit v->chartWidget()->indicatorSettingsClicked();
            QCOMPARE(mainTypes(v), saved);
            QVERIFY(messages(prompts).isEmpty());
        }
        HostedView next(viewId);
        showHost(next);
        // With the template deleted no id is left to start from, so the indicators and sizes have
        // to come from the view's own records. What is saved while a deleted template is still
        // current must therefore reach those records.
        QCOMPARE(next.view->currentTemplateId(), deleted ? QString() : IdA);
        QCOMPARE(mainTypes(next.view), saved);
        QVERIFY(near(next.view->mainSplitterWidget()->sizes(), shownSizes));
    }

    // What the user set up under the default template is kept in its own
    // records: it comes back at the next start when the template's file is
    // gone or the index cannot be read, and the default is not forgotten.
    void theDefaultTemplatesRecordsComeBackWithoutItsFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("file deleted") << "file";
        QTest::newRow("index damaged") << "index";
        QTest::newRow("both intact (control)") << "";
    }
    void theDefaultTemplatesRecordsComeBackWithoutItsFiles()
    {
        QFETCH(QString, damage);
        const QString viewId = QStringLiteral("lost_view");
        {
            HostedView h(viewId);
            putTemplate(viewId, IdA, QStringLiteral("A"), state(config(IndicatorType::Ma, {QStringLiteral("vol")})));
            QVERIFY(h.view->applyTemplate(IdA, true));
            // The record now says boll and the file ma, so the type shown after the restart tells
            // which of the two was read.
            h.view->indicatorControllerObject()->config().main = config(QStringLiteral("boll"), {}).main;
            QVERIFY(h.view->indicatorControllerObject()->saveCurrentConfig());
        }
        if (damage == QLatin1String("file")) {
            QVERIFY(QFile::remove(templateFilePath(viewId, IdA)));
        } else if (damage == QLatin1String("index")) {
            QFile index(templateIndexPath());
            // Truncates the index and leaves JSON that breaks off in the middle of a list. It
            // cannot be parsed, which is different from an index that can be read and does not
            // list the template.
            QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
            index.write("{\"views\": {\"lost_view\": [");
        }
        ScriptedPrompts prompts;
        HostedView next(viewId);
        QCOMPARE(next.view->currentTemplateId(), IdA);
        QCOMPARE(mainType(next.view), QStringLiteral("boll"));
        // No message in any of the rows: the record is enough to show the template, so the user
        // need not hear about the damaged files.
        QVERIFY(messages(prompts).isEmpty());
        QCOMPARE(defaultId(viewId), IdA);
    }

    // The default template's file is gone and nothing was recorded under it:
    // the view says so and shows the indicators it has, not a default set.
    void aDefaultTemplateWithNothingLeftLeavesTheView_data()
    {
        QTest::addColumn<bool>("fileGone");
        QTest::newRow("file gone, no record") << true;
        QTest::newRow("file there (control)") << false;
    }
    void aDefaultTemplateWithNothingLeftLeavesTheView()
    {
        QFETCH(bool, fileGone);
        const QString viewId = QStringLiteral("bare_view");
        {
            HostedView h(viewId);
            h.view->indicatorControllerObject()->config().main = config(QStringLiteral("boll"), {}).main;
            // No template is current yet, so this goes to the view's own record. That record is
            // what the view has to fall back on.
            QVERIFY(h.view->indicatorControllerObject()->saveCurrentConfig());
        }
        putTemplate(viewId, IdA, QStringLiteral("A"), state(config(IndicatorType::Ma, {QStringLiteral("vol")})));
        // Writes the default key directly instead of applying the template, because an apply would
        // create the record that must be absent here.
        chartSettings->setValue(defaultTemplateIdKey(viewId), IdA);
        if (fileGone)
            QVERIFY(QFile::remove(templateFilePath(viewId, IdA)));
        ScriptedPrompts prompts;
        HostedView next(viewId);
        QCOMPARE(next.view->currentTemplateId(), fileGone ? QString() : IdA);
        QCOMPARE(mainTypes(next.view), QStringList{fileGone ? QStringLiteral("boll") : IndicatorType::Ma});
        // The controller must go back to the plain view id as well. If it kept the template's id,
        // later changes would be saved under a template that is not in use.
        QCOMPARE(next.view->indicatorControllerObject()->viewId(),
                 fileGone ? viewId : next.view->templateConfigId(IdA));
        QCOMPARE(messages(prompts),
                 fileGone ? QStringList{QStringLiteral("模板加载失败|模板文件不存在")} : QStringList());
        // Matters for the row with the missing file: the failed apply must not leave a record
        // behind, since the next start would take that for the user's own settings.
        QVERIFY(!hasIndicatorConfig(next.view->templateConfigId(IdA)) || !fileGone);
        // The default is kept although the file is gone, because the index still lists the
        // template. It is forgotten only when neither is there, as theDefaultRule() shows.
        QCOMPARE(defaultId(viewId), IdA);
    }

    void theDefaultRule_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("keyKept");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("listed: applied") << true << true << true << true << false;
        QTest::newRow("file but unlisted: left alone") << false << true << false << true << false;
        // The only row that clears the key: with no entry and no file, nothing is left that the id
        // could refer to.
        QTest::newRow("neither: forgotten") << false << false << false << false << false;
        // A file that is there but cannot be read now is not gone.
        QTest::newRow("unreadable file, unlisted: kept") << false << true << false << true << true;
    }

    void theDefaultRule()
    {
        QFETCH(bool, listed);
        QFETCH(bool, fileExists);
        QFETCH(bool, applied);
        QFETCH(bool, keyKept);
        QFETCH(bool, damaged);
        const QString viewId = QStringLiteral("def_view");
        // putTemplate() writes both the file and the index entry, while the other branch writes
        // the file alone. A row with neither leaves only the id in the settings.
        if (listed)
            putTemplate(viewId, IdA, QStringLiteral("A"),
                        state(config(QStringLiteral("boll"), {QStringLiteral("vol")})));
        else if (fileExists)
            QVERIFY(writeTemplateFile(viewId, IdA, QStringLiteral("A"),
                                      state(config(QStringLiteral("boll"), {QStringLiteral("vol")})), T1, T1, nullptr));
        // Overwrites the file written above with JSON that breaks off. It relies on that file's
        // directory being there, so damaged rows must also set fileExists.
        if (damaged) {
            QFile file(templateFilePath(viewId, IdA));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"state\": ");
        }
        chartSettings->setValue(defaultTemplateIdKey(viewId), IdA);
        HostedView h(viewId);
        QCOMPARE(h.view->currentTemplateId(), applied ? IdA : QString());
        // Compares two truth values: boll must be shown when the template was applied, and must
        // not be shown when it was not.
        QCOMPARE(mainType(h.view) == QStringLiteral("boll"), applied);
        QCOMPARE(defaultId(viewId), keyKept ? IdA : QString());
        QCOMPARE(h.view->templateButtonGroupObject()->buttons().size(), listed ? 1 : 0);
    }

    // The default template is applied at every start: a width in its file
    // past what the dialogs offer is drawn as their widest, on the chart and
    // in the panes (a line 100000 pixels wide made each redraw of a
    // zoomed-out chart take seconds). A width within the range stays.
    void aDefaultTemplatesWidthsAreDrawnWithinTheDialogsRange_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("drawn");
        QTest::newRow("100000") << 100000 << 10;
        QTest::newRow("control: 10") << 10 << 10;
    }
    void aDefaultTemplatesWidthsAreDrawnWithinTheDialogsRange()
    {
        QFETCH(int, stored);
        QFETCH(int, drawn);
        const QString viewId = QStringLiteral("wide_view");
        IndicatorViewConfig cfg = config(QStringLiteral("ma"), {QStringLiteral("macd")});
        cfg.main[0].width = stored;
        // Pane 1 is the only pane, and its entry was made by config(). The main indicator and the
        // pane get the same width because each is checked in its own place: the controller's
        // configuration and the pane widget.
        cfg.subs[1].indicator.width = stored;
        putTemplate(viewId, IdA, QStringLiteral("A"), state(cfg));
        chartSettings->setValue(defaultTemplateIdKey(viewId), IdA);
        HostedView h(viewId, QSize(900, 600));
        QCOMPARE(h.view->currentTemplateId(), IdA);
        const IndicatorViewConfig &shown = h.view->indicatorControllerObject()->config();
        QCOMPARE(shown.main.size(), 1);
        QCOMPARE(shown.main[0].width, drawn);
        QCOMPARE(h.view->subChartWidgets().size(), 1);
        QCOMPARE(h.view->subChartWidgets().first()->lineWidth(), drawn);
    }

    void theButtonMenuRenamesAndDeletesItsOwnButton()
    {
        HostedView h(QStringLiteral("menu_view"));
        ChartView *v = h.view;
        showHost(h);
        putTemplate(QStringLiteral("menu_view"), IdA, QStringLiteral("A"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
        chartSettings->setValue(defaultTemplateIdKey(QStringLiteral("menu_view")), IdA);
        v->rebuildTemplateBar();
        ScriptedPrompts prompts;

        // A QPointer turns null when its object is destroyed, which lets the test see that the old
        // button really goes away.
        QPointer<QAbstractButton> button = buttonOf(v, IdA);
        {
            ChooseEntry choose(QStringLiteral("重新命名"));
            prompts.queueText(QStringLiteral("A2"));
            rightClick(button);
        }
        QCOMPARE(buttonTexts(v), QStringList{QStringLiteral("A2")});
        // The rename rebuilds the bar while the old button's menu is still being handled, so the
        // button is deleted later through a posted event. No event loop runs here to deliver that,
        // so the test does it by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!button);

        // The rebuilt bar has a new button for the same template, and the cleared pointer must be
        // filled again before the next click.
        button = buttonOf(v, IdA);
        {
            ChooseEntry choose(QStringLiteral("删除模板"));
            prompts.queueConfirm(true);
            rightClick(button);
        }
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).last().text,
                 QStringLiteral("确定删除模板“A2”吗？此操作不可恢复。"));
        QVERIFY(v->templateButtonGroupObject()->buttons().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!button);

        // Closing the menu does nothing.
        putTemplate(QStringLiteral("menu_view"), IdB, QStringLiteral("B"),
                    state(config(QStringLiteral("ma"), {QStringLiteral("vol")})));
        v->rebuildTemplateBar();
        // Neither a text prompt nor a question may follow a closed menu, so the total number of
        // calls is compared instead of one kind.
        const int before = prompts.calls().size();
        {
            ChooseEntry nothing{QString()};
            rightClick(buttonOf(v, IdB));
        }
        QCOMPARE(prompts.calls().size(), before);
    }

    void failuresOfTheStoreAreShown()
    {
        HostedView h(QStringLiteral("fail_view"));
        ChartView *v = h.view;
        ScriptedPrompts prompts;
        // A damaged index: the file is written, the list is not.
        QVERIFY(QDir().mkpath(templatesDirPath()));
        {
            QFile index(templateIndexPath());
            QVERIFY(index.open(QIODevice::WriteOnly));
            // Valid JSON, but a list where an object is expected. The store has to check the form
            // as well and not only whether the text parses.
            index.write("[1,2]");
        }
        prompts.queueText(QStringLiteral("A"));
        v->createTemplate();
        QCOMPARE(messages(prompts), QStringList{QStringLiteral("新建失败|模板索引格式损坏")});
        // A template missing from the index must not become the default or get a button, even
        // though its file was written.
        QVERIFY(defaultId(QStringLiteral("fail_view")).isEmpty());
        QVERIFY(v->templateButtonGroupObject()->buttons().isEmpty());
    }

    // A template's indicator record wins over its file: when the store
    // refuses it, the view says so and keeps what it shows, for a new
    // template (its first apply) and for an overwrite alike.
    void aRefusedIndicatorRecordIsShown()
    {
        HostedView h(QStringLiteral("rec_view"));
        ChartView *v = h.view;
        ChartIndicatorController *ctl = v->indicatorControllerObject();
        ScriptedPrompts prompts;
        ctl->config().main = config(QStringLiteral("ma"), {}).main;
        prompts.queueText(QStringLiteral("A"));
        v->createTemplate();
        const QString idA = v->currentTemplateId();
        QVERIFY(!idA.isEmpty());
        QVERIFY(messages(prompts).isEmpty());

        RawDb raw(QStringLiteral("indicators.db"));
        // A separate connection adds a trigger that makes SQLite abort each insert into the table.
        // Reads still work, so only the saving of a template's record fails.
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON INDICATOR_CFG "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        ctl->config().main = config(QStringLiteral("boll"), {}).main;
        prompts.queueText(QStringLiteral("A"));
        prompts.queueConfirm(true);
        v->createTemplate();
        ctl->config().main = config(QStringLiteral("wave_line"), {}).main;
        // Unlike the overwrite of A, this name is new. Its file and index entry can be written,
        // and the refusal comes with the first apply, which explains the two different titles
        // expected below.
        prompts.queueText(QStringLiteral("B"));
        v->createTemplate();
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER no_insert")));
        const QString failed = QStringLiteral("新建失败|无法保存模板的指标配置");
        QCOMPARE(messages(prompts), (QStringList{failed, QStringLiteral("模板加载失败|无法保存模板的指标配置")}));
        QCOMPARE(v->currentTemplateId(), idA);
        // The indicators set last in the live configuration stay on screen, and the controller
        // still saves under A's id. A half-finished switch would show one template and save to
        // another.
        QCOMPARE(mainType(v), QStringLiteral("wave_line"));
        QCOMPARE(ctl->viewId(), v->templateConfigId(idA));
        QVERIFY(!v->templateButtonGroupObject()->checkedButton() ||
                v->templateButtonGroupObject()->checkedButton()->property("templateId").toString() == idA);
    }

    // The store cannot be asked whether the template has a record: the view
    // says so and keeps what it shows, and the record the user saved under
    // the template is not replaced by the template's file.
    void aRecordThatCannotBeLookedUpIsNotSeededOver_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("lookup fails") << true;
        QTest::newRow("lookup answers (control)") << false;
    }
    void aRecordThatCannotBeLookedUpIsNotSeededOver()
    {
        QFETCH(bool, failing);
        const QString viewId = QStringLiteral("seed_view");
        HostedView h(viewId);
        ChartView *v = h.view;
        ChartIndicatorController *ctl = v->indicatorControllerObject();
        putTemplate(viewId, IdA, QStringLiteral("A"), state(config(IndicatorType::Ma, {QStringLiteral("vol")})));
        putTemplate(viewId, IdB, QStringLiteral("B"),
                    state(config(QStringLiteral("wave_line"), {QStringLiteral("vol")})));
        QVERIFY(v->applyTemplate(IdA, true));
        ctl->config().main = config(QStringLiteral("boll"), {}).main;
        QVERIFY(ctl->saveCurrentConfig());
        // Leaves B current and default, with A's record at boll and A's file at Ma. Applying A now
        // must either bring boll or change nothing.
        QVERIFY(v->applyTemplate(IdB, true));

        RawDb raw(QStringLiteral("indicators.db"));
        if (failing) {
            // Every read of the table fails; writes still land.
            QVERIFY(raw.exec(QStringLiteral("ALTER TABLE INDICATOR_CFG RENAME TO cfg_rows")));
            // abs() of the smallest 64-bit integer has no result, and SQLite reports an overflow
            // error. A view under the table's old name with this condition makes lookups fail with
            // an error, which differs from finding no row.
            QVERIFY(raw.exec(QStringLiteral("CREATE VIEW INDICATOR_CFG AS SELECT ID, DATA, UPDATED_AT FROM cfg_rows "
                                            "WHERE abs(-9223372036854775808) > 0")));
            // Passes inserts on to the real table. If the view wrongly took the failed lookup for
            // a missing record, its write would succeed and replace boll, and the check below
            // would see it.
            QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER cfg_write INSTEAD OF INSERT ON INDICATOR_CFG BEGIN "
                                            "INSERT OR REPLACE INTO cfg_rows "
                                            "VALUES (NEW.ID, NEW.DATA, NEW.UPDATED_AT); END")));
        }
        ScriptedPrompts prompts;
        // The result is kept and checked later, so that the real table is put back before a
        // failing check can leave the function.
        const bool applied = v->applyTemplate(IdA, true);
        if (failing) {
            // Dropping the view also drops the trigger attached to it, which frees the name for
            // the real table.
            QVERIFY(raw.exec(QStringLiteral("DROP VIEW INDICATOR_CFG")));
            QVERIFY(raw.exec(QStringLiteral("ALTER TABLE cfg_rows RENAME TO INDICATOR_CFG")));
        }
        // Loads the record from the store by its id. The view's own controller is still on B in
        // the failing row and could not show what became of A's record.
        const IndicatorViewConfig kept = ChartIndicatorController::loadConfig(v->templateConfigId(IdA));
        QCOMPARE(kept.main.value(0).typeId, QStringLiteral("boll"));
        QCOMPARE(applied, !failing);
        const QStringList said{QStringLiteral("模板加载失败|无法读取模板的指标配置")};
        QCOMPARE(messages(prompts), failing ? said : QStringList());
        QCOMPARE(v->currentTemplateId(), failing ? IdB : IdA);
        QCOMPARE(mainType(v), failing ? QStringLiteral("wave_line") : QStringLiteral("boll"));
        QCOMPARE(defaultId(viewId), failing ? IdB : IdA);
    }
};
KELVANE_TEST(TemplateBarTest)

#include "tst_charttemplates.moc"
