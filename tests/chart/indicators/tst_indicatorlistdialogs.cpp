/*
 * Presses the buttons, list items and menu entries of the main-chart and subchart indicator
 * dialogs, and checks the controller's memory, the configuration read back from the store and the
 * list shown against each other. A View ties one chart and one controller to a view id and saves a
 * known start; a dialog built on that controller then changes it. Settings dialogs, messages and
 * menus are answered by script objects, which must exist and hold their answers before the click
 * that needs them, because the checks follow straight after the click. Some tests also make the
 * store refuse inserts for a while, to see that memory, chart and list fall back together.
 */
#include "testmain.h"

#include "chartindicatorcontroller.h"
#include "dialogfixtures.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "kchartwidget.h"
#include "macdsettingsdialog.h"
#include "mainindicatorsdialog.h"
#include "masettingsdialog.h"
#include "overlayfixtures.h"
#include "rsisettingsdialog.h"
#include "scriptedprompts.h"
#include "subindicatorsdialog.h"
#include "tarrowtopbottomsettingsdialog.h"

#include <QComboBox>
#include <QJsonObject>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace DialogFixtures;

namespace {

// Gives the instance a newly made id, so two calls with one type stand for two separate entries;
// keep the returned object to compare ids later. Without a colour argument the colour stays an
// invalid QColor, which is different from black.
IndicatorInstance inst(const QString &type, const QJsonObject &params = {}, const QColor &color = QColor())
{
    IndicatorInstance i;
    i.instanceId = makeInstanceId(type);
    i.typeId = type;
    i.params = params;
    i.color = color;
    return i;
}

// Keeps the order of the list, so comparing two results checks the place of each entry as well as
// its presence.
QStringList ids(const QVector<IndicatorInstance> &list)
{
    QStringList out;
    for (const IndicatorInstance &i : list)
        out << i.instanceId;
    return out;
}

// For entries a dialog created itself: their ids are generated and cannot be written into the
// expected value, their types can.
QStringList types(const QVector<IndicatorInstance> &list)
{
    QStringList out;
    for (const IndicatorInstance &i : list)
        out << i.typeId;
    return out;
}

// A dialog without a list widget gives an empty result instead of a crash, since the loop tests
// the pointer before asking for the count.
QStringList itemTexts(QWidget *dialog)
{
    QStringList out;
    auto *list = dialog->findChild<QListWidget *>();
    for (int i = 0; list && i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The dialog must have a list widget; a row past the end gives a null item, so compare itemTexts
// first when the row count is in doubt.
QListWidgetItem *item(QWidget *dialog, int row)
{
    return dialog->findChild<QListWidget *>()->item(row);
}

// Makes the row current in code, without mouse events, so the dialog need not be shown or laid
// out.
void select(QWidget *dialog, int row)
{
    auto *list = dialog->findChild<QListWidget *>();
    list->setCurrentRow(row);
}

// Emits the list's own signal instead of sending mouse events. The row is made current first, so a
// handler that reads the current row and one that reads the signal's item see the same entry.
void doubleClick(QWidget *dialog, int row)
{
    auto *list = dialog->findChild<QListWidget *>();
    list->setCurrentRow(row);
    emit list->itemDoubleClicked(list->item(row));
}

// Every write to indicators.db is refused while one lives, as by a full disk.
struct RefusedWrites
{
    // The store is opened first because the trigger is created through its named connection. Reads
    // still work while the trigger stands, so stored() can be called in the meantime.
    RefusedWrites()
    {
        QVERIFY(openIndicatorStore());
        // ABORT undoes the failing INSERT alone and leaves an open transaction open; rolling back
        // earlier statements of the same save is up to the saving code. The text 'disk full' comes
        // back as the database error, which a test looks for in the warning.
        QVERIFY(QSqlQuery(QSqlDatabase::database(indicatorConnectionName()))
                    .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    }
    // The trigger is part of the database's schema, not of this object, and would refuse the
    // inserts of later tests too if it were not dropped here.
    ~RefusedWrites()
    {
        QSqlQuery(QSqlDatabase::database(indicatorConnectionName())).exec(QStringLiteral("DROP TRIGGER refuse"));
    }
};

// Gives "title:first line" for each message box. Text after the first line break, such as the
// database error, is cut off, so expected values need not contain it.
QStringList warnings(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Call &call : prompts.calls(ScriptedPrompts::MessageCall))
        out << call.title + QLatin1Char(':') + call.text.section(QLatin1Char('\n'), 0, 0);
    return out;
}

// A controller of its own view id on an offscreen chart, its configuration
// saved to indicators.db in the program folder.
struct View
{
    // The default id is test function, slash, data row, as in "typesWithoutDialogAddOnce/pk line";
    // without a row the part after the slash is empty. Rows thus do not share a stored
    // configuration, but two views in one row would, unless an id is passed.
    explicit View(const QVector<IndicatorInstance> &main = {}, const QString &id = QString())
        : viewId(id.isEmpty() ? QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/')
                                      + QString::fromLatin1(QTest::currentDataTag())
                              : id),
          controller(viewId, &chart)
    {
        controller.reloadConfig();
        controller.setMainInstances(main);
        // Saved before a dialog exists, so a later stored() shows this list when the dialog saved
        // nothing, and a cancelled change can be told from a kept one.
        controller.saveCurrentConfig();
    }
    // Loads by view id instead of asking this view's controller, so a change that was made in
    // memory but not saved shows up as a difference.
    IndicatorViewConfig stored() const { return ChartIndicatorController::loadConfig(viewId); }
    // A reference to the live list: it changes with the next click. Copy it where the earlier
    // state is needed for a comparison.
    const QVector<IndicatorInstance> &main() const { return controller.config().main; }

    // The order of these members matters. They are initialised from top to bottom and the
    // controller takes the id and the chart's address, so both must come before it; on destruction
    // the controller goes first, while the chart still exists.
    QString viewId;
    KChartWidget chart;
    ChartIndicatorController controller;
};

} // namespace

// The main chart holds a list of instances. Moving averages may be added repeatedly, while types
// such as the Vegas channel or the PK line are held once; an edit keeps the id and the place in
// the list.
class TestMainIndicatorsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Labels are made from the parameters: a blank maType reads as SMA, and k 2.5 is shown with
    // two decimals. The unknown type has no row, so rows and list positions part ways: the
    // nine-turn entry is row 4 but index 5. Removal therefore has to go by the id held in the
    // item.
    void listsByLabelAndRemovesByInstanceId()
    {
        const IndicatorInstance sma = inst("ma", {{"maType", "sma"}, {"period", 20}});
        const IndicatorInstance ema = inst("ma", {{"maType", "ema"}, {"period", 10}});
        const IndicatorInstance blank = inst("ma", {{"maType", ""}, {"period", 5}});
        const IndicatorInstance boll = inst("boll", {{"period", 26}, {"k", 2.5}});
        const IndicatorInstance unknown = inst("ichimoku");
        const IndicatorInstance nine = inst("magic_nine_turn");
        View view({sma, ema, blank, boll, unknown, nine});
        MainIndicatorsDialog dialog(&view.controller);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("主图指标设置"));
        // A type this build does not know has no item, so it can be neither edited nor removed here.
        QCOMPARE(itemTexts(&dialog), (QStringList{"SMA(20)", "EMA(10)", "SMA(5)", "BOLL(26,2.50)", "神奇九转"}));
        // Each item carries its instance id under Qt::UserRole and its type under the next role.
        QCOMPARE(item(&dialog, 1)->data(Qt::UserRole).toString(), ema.instanceId);
        QCOMPARE(item(&dialog, 1)->data(Qt::UserRole + 1).toString(), QStringLiteral("ma"));

        // Nothing selected: nothing removed.
        button(&dialog, "移除")->click();
        QCOMPARE(view.main().size(), 6);

        select(&dialog, 1);
        button(&dialog, "移除")->click();
        // Row 1 was the EMA. The entry without a row must survive the removal, so five of the six
        // ids remain, in their old order.
        const QStringList left{sma.instanceId, blank.instanceId, boll.instanceId, unknown.instanceId, nine.instanceId};
        QCOMPARE(ids(view.main()), left);
        QCOMPARE(ids(view.stored().main), left); // saved at once
        QCOMPARE(itemTexts(&dialog), (QStringList{"SMA(20)", "SMA(5)", "BOLL(26,2.50)", "神奇九转"}));
    }

    void repeatableTypesAddOnOkOnly()
    {
        View view;
        MainIndicatorsDialog dialog(&view.controller);
        DialogScript script;
        // Queues one answer for the next dialog that opens: the function fills in the fields, then
        // the dialog is accepted. A dialog that opens with nothing queued is cancelled, which the
        // Bollinger step below relies on.
        script.acceptAs<MASettingsDialog>([](MASettingsDialog *d) {
            field<QSpinBox>(d, "周期")->setValue(10);
            // Index 1 is the EMA entry, as the label EMA(10) confirms after the dialog closes.
            field<QComboBox>(d, "类型")->setCurrentIndex(1);
        });
        button(&dialog, "添加均线")->click();
        QCOMPARE(script.titles, QStringList{"均线设置"});
        QCOMPARE(types(view.main()), QStringList{"ma"});
        QVERIFY(view.main()[0].instanceId.startsWith("ma-"));
        QCOMPARE(view.main()[0].params.value("period").toInt(), 10);
        QCOMPARE(itemTexts(&dialog), QStringList{"EMA(10)"});

        // Settings cancelled: nothing added, nothing saved.
        button(&dialog, "添加布林线")->click();
        QCOMPARE(script.titles, (QStringList{"均线设置", "布林线设置"}));
        QCOMPARE(types(view.stored().main), QStringList{"ma"});

        // A second one of a repeatable type is added beside the first.
        script.accept();
        // The queued answer changes no field, so this average is added with the values the
        // settings dialog starts with.
        button(&dialog, "添加均线")->click();
        QCOMPARE(types(view.main()), (QStringList{"ma", "ma"}));

        // Cancel on the dialog itself undoes nothing.
        dialog.reject();
        QCOMPARE(types(view.stored().main), (QStringList{"ma", "ma"}));
    }

    // A view holds at most kMaxMainIndicators main-chart indicators (each is
    // recomputed on every load and step): a full list takes no more, and
    // says so before any settings dialog opens.
    void aFullListTakesNoMore_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("after");
        // The casts give each cell the int type its column was declared with; QTest does not
        // convert between the two.
        QTest::newRow("均线 on a full list") << int(kMaxMainIndicators) << "添加均线" << int(kMaxMainIndicators);
        QTest::newRow("神奇九转 on a full list") << int(kMaxMainIndicators) << "神奇九转" << int(kMaxMainIndicators);
        QTest::newRow("control: 均线 on a list one short")
            << int(kMaxMainIndicators) - 1 << "添加均线" << int(kMaxMainIndicators);
    }
    // With room for N, the full rows start at N and stay at N, and the control starts at N - 1 and
    // ends at N. The count is checked in memory and in the store.
    void aFullListTakesNoMore()
    {
        QFETCH(int, before);
        QFETCH(QString, press);
        QFETCH(int, after);
        QVector<IndicatorInstance> main;
        for (int i = 0; i < before; ++i)
            main << inst("ma", {{"period", 5 + i}});
        View view(main);
        MainIndicatorsDialog dialog(&view.controller);
        ScriptedPrompts prompts;
        DialogScript script;
        // Queued for the full rows too: if a settings dialog did open there, it would be accepted
        // and the entry added, so the test could not pass merely because a dialog was cancelled.
        script.accept();
        button(&dialog, press)->click();
        QCOMPARE(view.main().size(), after);
        QCOMPARE(view.stored().main.size(), after);
        // Equal counts mark the full-list rows. An empty title list proves that the refusal came
        // before any settings dialog opened.
        if (after == before) {
            QCOMPARE(script.titles, QStringList());
            QCOMPARE(warnings(prompts), QStringList{QStringLiteral("主图指标设置:主图指标最多 %1 个，请先删除不用的指标。")
                                                        .arg(kMaxMainIndicators)});
        } else {
            QCOMPARE(warnings(prompts), QStringList());
        }
    }

    // For a type held once, the button opens the settings of the entry already there, or does
    // nothing when it is the Vegas channel; neither path may lengthen the list.
    void singleTypesEditTheConfiguredOne()
    {
        const IndicatorInstance ma = inst("ma");
        const IndicatorInstance tarrow = inst("tarrow_topbottom", {{"topCandleColor", "#123456"}});
        const IndicatorInstance vegas = inst("vegas_channel");
        View view({ma, tarrow, vegas});
        MainIndicatorsDialog dialog(&view.controller);
        DialogScript script;
        ScriptedPrompts prompts;

        // Loaded with the configured values; OK keeps the id and the place.
        QString loadedTop;
        // The colour has to be queued before the button is pressed, because the colour is asked
        // for while the scripted settings dialog is still open.
        prompts.queueColor(QColor("#654321"));
        script.acceptAs<TarrowTopBottomSettingsDialog>([&](TarrowTopBottomSettingsDialog *d) {
            // instance() builds an instance from the dialog's present fields; "x" is a throwaway
            // id, and just the parameters are read.
            loadedTop = d->instance("x").params.value("topCandleColor").toString();
            field<QPushButton>(d, "底部K线")->click();
        });
        button(&dialog, "Tarrow顶底")->click();
        QCOMPARE(loadedTop, QStringLiteral("#123456"));
        QCOMPARE(ids(view.main()), (QStringList{ma.instanceId, tarrow.instanceId, vegas.instanceId}));
        // Changing the bottom colour must leave the top colour at its loaded value, so both are
        // read back from the store.
        QCOMPARE(view.stored().main[1].params.value("bottomCandleColor").toString(), QStringLiteral("#654321"));
        QCOMPARE(view.stored().main[1].params.value("topCandleColor").toString(), QStringLiteral("#123456"));

        // One Vegas channel already: nothing opens, nothing is added.
        script.titles.clear();
        button(&dialog, "维加斯通道")->click();
        QVERIFY(script.titles.isEmpty());
        QCOMPARE(view.main().size(), 3);

        // The Chan overlay has no button; its slot adds, then edits.
        script.accept();
        // The slot is found by its name at run time. Renaming it still compiles, but invokeMethod
        // then returns false and QVERIFY reports it.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "addChanTheory"));
        QCOMPARE(script.titles, QStringList{"缠论主图设置"});
        QCOMPARE(types(view.main()).last(), QStringLiteral("chan_theory"));
        const QString chanId = view.main().last().instanceId;
        script.accept();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "addChanTheory"));
        QCOMPARE(view.main().size(), 4);
        QCOMPARE(view.main().last().instanceId, chanId);
    }

    // The word "invalid" stands for a colour that was not set. QColor::name() would give #000000
    // for it, which could not be told from black.
    void typesWithoutDialogAddOnce_data()
    {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("color");
        QTest::newRow("pk line") << "PK线" << "pk_line" << "#ffffff";
        QTest::newRow("magic nine") << "神奇九转" << "magic_nine_turn" << "invalid";
        QTest::newRow("island wave") << "Quorra岛数字" << "quorra_island_wave" << "invalid";
        QTest::newRow("double track") << "双轨线" << "double_track_line" << "invalid";
    }

    // Two clicks on the same button must leave one entry, with no parameters and switched on, and
    // without opening a settings dialog.
    void typesWithoutDialogAddOnce()
    {
        QFETCH(QString, buttonText);
        QFETCH(QString, type);
        QFETCH(QString, color);
        View view;
        MainIndicatorsDialog dialog(&view.controller);
        DialogScript script;
        button(&dialog, buttonText)->click();
        button(&dialog, buttonText)->click();
        QVERIFY(script.titles.isEmpty());
        const QVector<IndicatorInstance> stored = view.stored().main;
        QCOMPARE(types(stored), QStringList{type});
        QVERIFY(stored[0].params.isEmpty());
        QVERIFY(stored[0].enabled);
        QCOMPARE(view.main()[0].color.isValid() ? view.main()[0].color.name() : QStringLiteral("invalid"), color);
        QCOMPARE(itemTexts(&dialog), QStringList{buttonText});
    }

    // The three types all have rows here, so row numbers and list positions agree and the same
    // index serves for both.
    void doubleClickEditsInPlace()
    {
        const IndicatorInstance nine = inst("magic_nine_turn");
        const IndicatorInstance ma = inst("ma", {{"period", 30}});
        const IndicatorInstance wave = inst("wave_line");
        View view({nine, ma, wave});
        MainIndicatorsDialog dialog(&view.controller);
        DialogScript script;

        doubleClick(&dialog, 0); // the nine-turn marks have nothing to set
        QVERIFY(script.titles.isEmpty());

        int loadedPeriod = 0;
        // The period is read before it is overwritten, which shows that the dialog was loaded with
        // the entry's 30 and not with a default.
        script.acceptAs<MASettingsDialog>([&](MASettingsDialog *d) {
            loadedPeriod = field<QSpinBox>(d, "周期")->value();
            field<QSpinBox>(d, "周期")->setValue(60);
        });
        doubleClick(&dialog, 1);
        QCOMPARE(loadedPeriod, 30);
        QCOMPARE(ids(view.main()), (QStringList{nine.instanceId, ma.instanceId, wave.instanceId}));
        QCOMPARE(view.stored().main[1].params.value("period").toInt(), 60);
        QCOMPARE(itemTexts(&dialog)[1], QStringLiteral("SMA(60)"));

        // Cancelled: nothing changes.
        doubleClick(&dialog, 2);
        // The title proves that the wave line dialog did open; with no answer queued it was
        // cancelled, so the empty parameters below are a result of the cancel.
        QCOMPARE(script.titles.last(), QStringLiteral("波浪线设置"));
        QCOMPARE(view.stored().main[2].params, QJsonObject());
    }

    // Added without a colour, the double track line's middle line is white
    // once the configuration comes back from indicators.db.
    void doubleTrackLineDrawsWhiteAfterReload()
    {
        View view;
        // Overlay lines are computed from bars, so the chart needs some before the rebuild.
        view.chart.setBars(OverlayFixtures::barsOfCloses({10, 11, 12, 11, 10, 11, 12, 13}));
        {
            MainIndicatorsDialog dialog(&view.controller);
            button(&dialog, "双轨线")->click();
        }
        // Reloading replaces the configuration in memory with the stored one, and the rebuild then
        // draws from it. Without the reload the colour would be checked on the instance the dialog
        // had just made.
        view.controller.reloadConfig();
        view.controller.rebuildMainIndicators();
        // Starts out invalid, so if no line id ends in /DMA the comparison with white fails
        // instead of passing unnoticed.
        QColor middle;
        for (const OverlayLine &line : view.chart.waveLineList()) {
            if (line.id.endsWith("/DMA"))
                middle = line.color;
        }
        QCOMPARE(middle, QColor(Qt::white));
    }

    // A change the store refused is taken back and said; memory, chart and
    // list stay what a restart shows. Then, with the store writing again,
    // the same gestures land.
    void refusedSaveTakesTheChangeBack()
    {
        const IndicatorInstance sma = inst("ma", {{"maType", "sma"}, {"period", 20}});
        View view({sma});
        MainIndicatorsDialog dialog(&view.controller);
        // Takes the part of each line id before the first dash, so "ma-..." becomes "ma" and the
        // chart can be compared without knowing generated ids.
        const auto chartIds = [&view] {
            QStringList out;
            for (const OverlayLine &line : view.chart.waveLineList())
                out << line.id.section(QLatin1Char('-'), 0, 0);
            return out;
        };
        // Draws the starting list first; otherwise the chart checks after a refused click would
        // have no baseline.
        view.controller.rebuildMainIndicators();
        QCOMPARE(chartIds(), QStringList{"ma"});
        {
            ScriptedPrompts prompts;
            // Lives just as long as this block. At its closing brace the trigger is dropped, which
            // the successful PK line click further down depends on.
            RefusedWrites refused;
            // One call covers one message and must come before it, hence the repeat ahead of the
            // second click. If the warning is not logged, the test fails.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
            button(&dialog, "PK线")->click();
            QCOMPARE(ids(view.main()), QStringList{sma.instanceId});
            QCOMPARE(itemTexts(&dialog), QStringList{"SMA(20)"});
            QCOMPARE(chartIds(), QStringList{"ma"});

            select(&dialog, 0);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
            button(&dialog, "移除")->click();
            QCOMPARE(ids(view.main()), QStringList{sma.instanceId});
            QCOMPARE(itemTexts(&dialog), QStringList{"SMA(20)"});
            const QString said = QStringLiteral("主图指标设置:指标设置未能保存，图上仍是原来的指标。");
            QCOMPARE(warnings(prompts), (QStringList{said, said}));
            // The database error follows the first line of the message, which warnings() cuts off,
            // so it is looked for in the full text.
            QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).first().text.contains("disk full"));
        }
        QCOMPARE(ids(view.stored().main), QStringList{sma.instanceId});

        // A new recorder, so an empty call list means that the successful save showed no message.
        ScriptedPrompts prompts;
        button(&dialog, "PK线")->click();
        QCOMPARE(view.main().size(), 2);
        QCOMPARE(view.stored().main.size(), 2);
        QVERIFY(prompts.calls().isEmpty());
    }

    void withoutControllerNothingActs()
    {
        MainIndicatorsDialog dialog(nullptr);
        DialogScript script;
        // OK and Cancel are skipped because they would close the dialog; the other buttons must
        // cope with a null controller and leave the list empty.
        for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
            if (b->text() != QLatin1String("OK") && b->text() != QLatin1String("Cancel"))
                b->click();
        }
        QVERIFY(script.titles.isEmpty());
        QVERIFY(itemTexts(&dialog).isEmpty());
    }
};

// A pane holds one indicator, so a choice replaces it under a new id, where the main-chart dialog
// adds to a list or edits in place.
class TestSubIndicatorsDialog : public QObject
{
    Q_OBJECT

private:
    // Four panes: vol, rsi, macd and a type this build does not know.
    static void fourPanes(View &view)
    {
        // Panes are numbered from 1. Pane 1 keeps the volume indicator it starts with, and the
        // save makes memory and store agree before a dialog is built.
        view.controller.setSubCount(4);
        view.controller.setSubIndicator(2, inst("rsi", {{"period", 6}}));
        view.controller.setSubIndicator(3, inst("macd", {{"fast", 5}}));
        view.controller.setSubIndicator(4, inst("kdj"));
        view.controller.saveCurrentConfig();
    }

private slots:
    // The index is limited to 1 to 4: 0 works on pane 1 and 7 on pane 4.
    void worksOnTheBoundedPane_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("label");
        QTest::newRow("0 is pane 1") << 0 << 1 << "成交量";
        QTest::newRow("3") << 3 << 3 << "MACD";
        QTest::newRow("unknown type shown as itself") << 4 << 4 << "kdj";
        QTest::newRow("7 is pane 4") << 7 << 4 << "kdj";
    }

    void worksOnTheBoundedPane()
    {
        QFETCH(int, index);
        QFETCH(int, pane);
        QFETCH(QString, label);
        View view;
        fourPanes(view);
        // A copy, because the click changes the live configuration. For index 7 the loop then
        // expects mystery_fund in pane 4 and the earlier types in panes 1 to 3.
        const IndicatorViewConfig before = view.controller.config();
        SubIndicatorsDialog dialog(&view.controller, index);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("副图指标设置"));
        QCOMPARE(itemTexts(&dialog), QStringList{label});

        button(&dialog, "神秘资金")->click();
        const IndicatorViewConfig stored = view.stored();
        for (int k = 1; k <= 4; ++k) {
            const QString type = stored.subs.value(k).indicator.typeId;
            QCOMPARE(type, k == pane ? QStringLiteral("mystery_fund") : before.subs.value(k).indicator.typeId);
        }
        QCOMPARE(itemTexts(&dialog), QStringList{"神秘资金"});
    }

    void typesWithoutDialogStoreAFreshInstance_data()
    {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("color");
        QTest::newRow("volume") << "成交量" << "vol" << "#00ffff";
        QTest::newRow("mystery fund") << "神秘资金" << "mystery_fund" << "#f5c542";
        QTest::newRow("chip follow") << "跟庄筹码" << "chip_follow" << "#ffff00";
        QTest::newRow("short covering") << "空头回补" << "short_covering" << "#33cfdd";
        QTest::newRow("tdw") << "TDW顶底" << "tdw_top_bottom" << "#a8a8a8";
    }

    void typesWithoutDialogStoreAFreshInstance()
    {
        QFETCH(QString, buttonText);
        QFETCH(QString, type);
        QFETCH(QString, color);
        View view;
        SubIndicatorsDialog dialog(&view.controller, 1);
        DialogScript script;
        QStringList seen;
        for (int i = 0; i < 2; ++i) {
            button(&dialog, buttonText)->click();
            const IndicatorInstance stored = view.stored().subs.value(1).indicator;
            QCOMPARE(stored.typeId, type);
            QCOMPARE(stored.color.name(), color);
            QVERIFY(stored.params.isEmpty());
            seen << stored.instanceId;
        }
        QVERIFY(seen[0] != seen[1]); // the same type again is a new instance
        QVERIFY(script.titles.isEmpty());
    }

    // A settings dialog takes over the pane's values when the pane already holds that type; for
    // another type it starts from its own defaults.
    void typesWithDialogLoadOnlyTheirOwnType()
    {
        View view;
        fourPanes(view);
        const QString oldId = view.controller.config().subs.value(3).indicator.instanceId;
        SubIndicatorsDialog dialog(&view.controller, 3);
        DialogScript script;

        // RSI on a MACD pane starts from its construction values; cancelled, nothing changes.
        int rsiPeriod = 0;
        // Unlike acceptAs, this function returns the dialog's result itself, so it can read the
        // fields and still cancel.
        script.then([&](QDialog *d) {
            rsiPeriod = qobject_cast<RSISettingsDialog *>(d)->instance("x").params.value("period").toInt();
            return int(QDialog::Rejected);
        });
        button(&dialog, "RSI")->click();
        // 14 is the dialog's own starting value. Pane 2 has an RSI with period 6, so a 6 here
        // would mean that values had leaked from another pane.
        QCOMPARE(rsiPeriod, 14);
        QCOMPARE(view.stored().subs.value(3).indicator.instanceId, oldId);

        // MACD on a MACD pane loads its values; OK stores them under a new id.
        int macdFast = 0;
        script.acceptAs<MACDSettingsDialog>(
            [&](MACDSettingsDialog *d) { macdFast = d->instance("x").params.value("fast").toInt(); });
        button(&dialog, "MACD")->click();
        QCOMPARE(macdFast, 5);
        const IndicatorInstance stored = view.stored().subs.value(3).indicator;
        QCOMPARE(stored.typeId, QStringLiteral("macd"));
        QCOMPARE(stored.params.value("fast").toInt(), 5);
        // The values are carried over but the instance is new, so code that kept the old id would
        // no longer find it.
        QVERIFY(stored.instanceId != oldId);
        QVERIFY(stored.instanceId.startsWith("macd-"));
        QCOMPARE(script.titles, (QStringList{"RSI设置", "MACD设置"}));
    }

    // A menu is written as its entries joined by commas, with "(off)" after a disabled one. Types
    // without settings disable the settings entry and ignore the double-click, so their list of
    // titles is empty.
    void contextMenuAndDoubleClick_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("opened"); // by "设置", then by a double-click
        QTest::newRow("vol") << 1 << "设置 (off), 移除" << QStringList{};
        QTest::newRow("rsi") << 2 << "设置, 移除" << QStringList{"RSI设置", "RSI设置"};
        QTest::newRow("macd") << 3 << "设置, 移除" << QStringList{"MACD设置", "MACD设置"};
        QTest::newRow("unknown") << 4 << "设置 (off), 移除" << QStringList{};
    }

    void contextMenuAndDoubleClick()
    {
        QFETCH(int, pane);
        QFETCH(QString, menu);
        QFETCH(QStringList, opened);
        View view;
        fourPanes(view);
        const QString oldId = view.controller.config().subs.value(pane).indicator.instanceId;
        SubIndicatorsDialog dialog(&view.controller, pane);
        DialogScript script;
        {
            // Picks the settings entry when the menu opens. The block ends the menu script before
            // the double-click, which has to open the settings without a menu.
            MenuScript menus(QStringLiteral("设置"));
            auto *list = dialog.findChild<QListWidget *>();
            emit list->customContextMenuRequested(QPoint(5, 5));
            QCOMPARE(menus.entries, QStringList{menu});
        }
        doubleClick(&dialog, 0);
        QCOMPARE(script.titles, opened);
        QCOMPARE(view.controller.config().subs.value(pane).indicator.instanceId, oldId); // all cancelled
    }

    void removeEmitsTheIndexAndRejects()
    {
        View view;
        fourPanes(view);
        for (const bool byMenu : {false, true}) {
            // Index 9 is limited to 4, and the signal must carry the limited number, not the one
            // passed in.
            SubIndicatorsDialog dialog(&view.controller, 9);
            QSignalSpy removal(&dialog, &SubIndicatorsDialog::requestRemoveSubchart);
            // A new QDialog already has the result Rejected. Setting Accepted first makes the
            // later check prove that removal really rejected the dialog.
            dialog.setResult(QDialog::Accepted);
            if (byMenu) {
                MenuScript menus(QStringLiteral("移除"));
                emit dialog.findChild<QListWidget *>()->customContextMenuRequested(QPoint(1, 1));
            } else {
                button(&dialog, "移除")->click();
            }
            QCOMPARE(removal.size(), 1);
            QCOMPARE(removal.first().first().toInt(), 4);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        QCOMPARE(view.controller.config().subCount, 4); // the view does the removing
    }

    // With one pane in use, a choice for pane 3 is saved under key 3 and must not raise the count.
    void paneAboveTheCountIsStillStored()
    {
        View view;
        QCOMPARE(view.controller.config().subCount, 1);
        SubIndicatorsDialog dialog(&view.controller, 3);
        button(&dialog, "跟庄筹码")->click();
        const IndicatorViewConfig stored = view.stored();
        QCOMPARE(stored.subCount, 1);
        QCOMPARE(stored.subs.value(3).indicator.typeId, QStringLiteral("chip_follow"));
    }

    // A pane choice the store refused is taken back and said: the pane and
    // the stored configuration keep their indicator, also on a pane that had
    // no entry yet.
    void refusedChoiceTakesThePaneBack()
    {
        View view;
        fourPanes(view);
        view.controller.setSubCount(2); // pane 3 keeps its entry, pane 4 none after this
        // Lowering the count leaves the entries in place, so pane 4's is taken out of the live
        // configuration by hand and then saved. The loop below thus covers a pane with an entry,
        // 2, and one without, 4.
        view.controller.config().subs.remove(4);
        QVERIFY(view.controller.saveCurrentConfig());
        const IndicatorViewConfig before = view.controller.config();
        for (const int pane : {2, 4}) {
            SubIndicatorsDialog dialog(&view.controller, pane);
            // Taken before the click, so the list is compared with what it showed itself and no
            // label for an empty pane is assumed.
            const QStringList shown = itemTexts(&dialog);
            ScriptedPrompts prompts;
            {
                RefusedWrites refused;
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
                button(&dialog, "神秘资金")->click();
            }
            QCOMPARE(warnings(prompts), QStringList{"副图指标设置:指标设置未能保存，图上仍是原来的指标。"});
            QCOMPARE(itemTexts(&dialog), shown);
            // The keys are compared because value() gives a default instance for a missing key: an
            // entry left behind for pane 4 might otherwise go unnoticed.
            QCOMPARE(view.controller.config().subs.keys(), before.subs.keys());
            QCOMPARE(view.controller.config().subs.value(pane).indicator.instanceId,
                     before.subs.value(pane).indicator.instanceId);
            QCOMPARE(view.stored().subs.value(pane).indicator.typeId, before.subs.value(pane).indicator.typeId);
        }

        // Control: the store writes again.
        SubIndicatorsDialog dialog(&view.controller, 2);
        ScriptedPrompts prompts;
        button(&dialog, "神秘资金")->click();
        QVERIFY(prompts.calls().isEmpty());
        QCOMPARE(view.stored().subs.value(2).indicator.typeId, QStringLiteral("mystery_fund"));
    }

    // Removal just sends the pane number to whoever listens, so it works without a controller,
    // while the type buttons have nothing to write to.
    void withoutControllerOnlyRemovalActs()
    {
        SubIndicatorsDialog dialog(nullptr, 2);
        DialogScript script;
        QSignalSpy removal(&dialog, &SubIndicatorsDialog::requestRemoveSubchart);
        QVERIFY(itemTexts(&dialog).isEmpty());
        for (const char *text : {"成交量", "RSI", "MACD", "主力控盘", "神秘资金"})
            button(&dialog, text)->click();
        QVERIFY(script.titles.isEmpty());
        {
            // Given no text, the script records the entries and chooses none; the single removal
            // signal counted below confirms it.
            MenuScript menus;
            emit dialog.findChild<QListWidget *>()->customContextMenuRequested(QPoint(1, 1));
            QCOMPARE(menus.entries, QStringList{"设置 (off), 移除"});
        }
        button(&dialog, "移除")->click();
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal.first().first().toInt(), 2);
    }
};

// Both classes use Q_OBJECT inside a .cpp, so the generated moc code has to be included after
// their definitions.
KELVANE_TEST(TestMainIndicatorsDialog)
KELVANE_TEST(TestSubIndicatorsDialog)
#include "tst_indicatorlistdialogs.moc"
