/*
 * Drives a hosted chart view through its real signals while a SQLite trigger makes inserts into
 * the indicator table fail. Three small helpers flatten the panes on screen, the stored record and
 * the recorded messages into string lists, so that a whole state is compared in one step. The
 * table-driven tests pair each refused row with a control where the store accepts the write. A
 * seeded random test then mixes gestures, refusals and restarts, and compares screen, controller
 * and store after every step.
 */
#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "chartview.h"
#include "globals.h"
#include "indicatorstore.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "subchartwidget.h"

#include <QAction>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;
using ViewFixtures::PressInDialog;

// A pane added or removed is part of the view's indicator configuration:
// when indicators.db refuses it (a full disk, a locked file) the view says so
// and shows again what a restart shows, on every road that adds or removes
// a pane. Before, the pane stayed changed on screen without a word and was
// back as before at the next start. Deleting the current template hands its
// indicators to the view's own record; a refused hand-over deletes nothing.

namespace {

// Each pane is written with the number it holds itself, not its place in the list, so a pane that
// closes up without being renumbered shows as "3:rsi" where "2:rsi" is expected.
QStringList shownTypes(const ChartView *view)
{
    QStringList out;
    for (const SubChartWidget *pane : view->subChartWidgets())
        out << QString::number(pane->subIndex()) + QLatin1Char(':') + pane->indicatorId();
    return out;
}

// Loads the record afresh by view id instead of asking a live controller, so a change held only in
// memory doesn't appear here. Slots count from 1, and a slot missing from the record yields a
// default entry rather than an error.
QStringList storedTypes(const QString &viewId)
{
    const IndicatorViewConfig cfg = ChartIndicatorController::loadConfig(viewId);
    QStringList out;
    for (int i = 1; i <= cfg.subCount; ++i)
        out << QString::number(i) + QLatin1Char(':') + cfg.subs.value(i).indicator.typeId;
    return out;
}

// Keeps the title and the first line of each message, as "title|first line". Detail after a line
// break is cut off, so a test that cares about it has to read the full text.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + QLatin1Char('|') + c.text.section(QLatin1Char('\n'), 0, 0);
    return out;
}



} // namespace

class RefusedPaneChangeTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row. IF EXISTS lets the drop succeed when there is no trigger, and it
    // comes before the reset so that nothing done there can meet a refusing table.
    void init()
    {
        // A row that failed while the store refused leaves its trigger.
        RawDb(QStringLiteral("indicators.db")).exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        QVERIFY(StoreFixtures::resetIndicatorsAndTemplates());
    }
    // Objects released with deleteLater wait for the event loop, which a test body doesn't return
    // to. Flushing them here keeps a row's widgets from living on into the next row.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void aRefusedPaneChangeIsTakenBack_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("after");
        const QStringList three{"1:vol", "2:macd", "3:rsi"};
        const QStringList added{"1:vol", "2:macd", "3:rsi", "4:vol"};
        const QStringList lastGone{"1:vol", "2:macd"};
        // Removing pane 2 of three moves rsi up from slot 3 to slot 2; the entry has to follow its
        // new number on screen and in the store alike.
        const QStringList secondGone{"1:vol", "2:rsi"};
        QTest::newRow("添加副图, refused") << "add" << true << three;
        QTest::newRow("添加副图 (control)") << "add" << false << added;
        QTest::newRow("删除副图, refused") << "remove last" << true << three;
        QTest::newRow("删除副图 (control)") << "remove last" << false << lastGone;
        QTest::newRow("the pane's 移除, refused") << "pane menu" << true << three;
        QTest::newRow("the pane's 移除 (control)") << "pane menu" << false << secondGone;
        QTest::newRow("移除 in the pane dialog, refused") << "pane dialog" << true << three;
        QTest::newRow("移除 in the pane dialog (control)") << "pane dialog" << false << secondGone;
    }
    void aRefusedPaneChangeIsTakenBack()
    {
        QFETCH(QString, road);
        QFETCH(bool, refused);
        QFETCH(QStringList, after);
        const QString viewId = QStringLiteral("pane_view");
        HostedView h(viewId);
        ChartView *v = h.view;
        ChartIndicatorController *ctl = v->indicatorControllerObject();
        // Slots 2 and 3 are filled before the count is raised to 3. Slot 1 is left as the view
        // made it, which the comparison below expects to be "vol".
        ctl->setSubIndicator(2, ViewFixtures::indicatorOf(QStringLiteral("macd")));
        ctl->setSubIndicator(3, ViewFixtures::indicatorOf(QStringLiteral("rsi")));
        ctl->setSubCount(3);
        ctl->rebuildMainIndicators();
        // Saved while the store still accepts writes: this record is the state a refused change
        // has to fall back to.
        QVERIFY(ctl->saveCurrentConfig());
        const QStringList three{"1:vol", "2:macd", "3:rsi"};
        QCOMPARE(shownTypes(v), three);

        ScriptedPrompts prompts;
        {
            RawDb raw(QStringLiteral("indicators.db"));
            if (refused) {
                // RAISE(ABORT) fails the insert with the text "disk full". Only inserts are hit,
                // so the view can still read its old record back while the trigger stands.
                QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
                // This is a check as well as a filter: QtTest fails the row if no warning matching
                // the pattern arrives.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
            }
            if (road == QLatin1String("add")) {
                emit v->chartWidget()->requestAddSubchart();
            } else if (road == QLatin1String("remove last")) {
                emit v->chartWidget()->requestRemoveSubchart();
            } else if (road == QLatin1String("pane menu")) {
                // Set up before the emit, because a menu run modally would hold the emit until an
                // entry is chosen. The list counts from 0 and the signal from 1, so at(1) and 2
                // mean the same pane.
                ViewFixtures::ChooseEntry pick(QStringLiteral("移除"));
                emit v->subChartWidgets().at(1)->indicatorContextMenuRequested(2, QPoint(10, 10));
            } else {
                PressInDialog press(QStringLiteral("移除"));
                emit v->subChartWidgets().at(1)->indicatorSettingsClicked(2);
            }
            if (refused)
                QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER refuse")));
        }
        // Removed panes may still be waiting for their deferred deletion; it is carried out before
        // the state is compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Screen, stored record and controller are checked separately, since each could keep the
        // change after the other two went back.
        QCOMPARE(shownTypes(v), after);
        QCOMPARE(storedTypes(viewId), after);
        QCOMPARE(ctl->config().subCount, after.size());
        if (refused) {
            // Comparing the whole list also rules out a second message for the same refusal.
            QCOMPARE(messages(prompts), QStringList{QStringLiteral("提示|指标设置未能保存，图上仍是原来的指标。")});
            QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).first().text.contains(QLatin1String("disk full")));
        } else {
            QVERIFY(messages(prompts).isEmpty());
        }
    }

    void deletingTheCurrentTemplateKeepsItsIndicators_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the view's record refused") << true;
        QTest::newRow("the view's record written (control)") << false;
    }
    void deletingTheCurrentTemplateKeepsItsIndicators()
    {
        QFETCH(bool, refused);
        const QString viewId = QStringLiteral("tpl_pane_view");
        QString templateId;
        {
            // The inner scope destroys this view before the second one is built on the same id,
            // which is what makes that one a restart.
            HostedView h(viewId);
            ChartView *v = h.view;
            ChartIndicatorController *ctl = v->indicatorControllerObject();
            ctl->setMainInstances({ViewFixtures::indicatorOf(QStringLiteral("ma"))});
            ScriptedPrompts prompts;
            // The answer is queued first because createTemplate asks for the name during the call.
            prompts.queueText(QStringLiteral("A"));
            v->createTemplate();
            templateId = v->currentTemplateId();
            QVERIFY(!templateId.isEmpty());

            // The trigger is set only once the template exists, so the refusal hits the deletion
            // and not the creation.
            RawDb raw(QStringLiteral("indicators.db"));
            if (refused) {
                QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
            }
            prompts.queueConfirm(true);
            v->deleteTemplate(templateId, QStringLiteral("A"));
            if (refused) {
                QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER refuse")));
                QCOMPARE(messages(prompts), QStringList{QStringLiteral("删除失败|无法保存视图的指标配置，模板未删除")});
                QVERIFY(QFileInfo::exists(templateFilePath(viewId, templateId)));
                QCOMPARE(listTemplates(viewId, nullptr).size(), 1);
                // Changes made afterwards still go to the template's record.
                QCOMPARE(ctl->viewId(), v->templateConfigId(templateId));
            } else {
                QVERIFY(messages(prompts).isEmpty());
                QVERIFY(!QFileInfo::exists(templateFilePath(viewId, templateId)));
                QVERIFY(listTemplates(viewId, nullptr).isEmpty());
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next start shows the indicators the user last saw.
        HostedView again(viewId);
        // Both rows expect the same result by different ways: after a refusal the template is
        // still there to supply "ma", in the control the view's own record has to.
        const QVector<IndicatorInstance> main = again.view->indicatorControllerObject()->config().main;
        QCOMPARE(main.size(), 1);
        QCOMPARE(main.first().typeId, QStringLiteral("ma"));
    }

    // Seeded sequences of pane gestures and restarts, the store refusing now
    // and then. Invariants after every event: the panes shown are the
    // controller's count and entries, and what is stored is what is shown
    // (no pane stored as one "vol" pane). A failure prints seed and events.
    void paneSequencesKeepScreenAndStoreTogether_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {3u, 7u, 11u, 19u, 42u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void paneSequencesKeepScreenAndStoreTogether()
    {
        QFETCH(quint32, seed);
        const QString viewId = QStringLiteral("seq_view");
        // A fixed seed repeats the same sequence on each run. Adding, removing or reordering a
        // draw in the loop changes what every seed plays.
        QRandomGenerator random(seed);
        auto h = std::make_unique<HostedView>(viewId);
        ScriptedPrompts prompts;
        RawDb raw(QStringLiteral("indicators.db"));
        bool refusing = false;
        QStringList events;
        const QStringList labels{"成交量", "神秘资金", "跟庄筹码", "空头回补", "TDW顶底"};
        for (int step = 0; step < 40; ++step) {
            ChartView *v = h->view;
            const int panes = v->subChartWidgets().size();
            // Pane numbers start at 1: with three panes the draw gives 0 to 2 and the pane is 1 to
            // 3. With none, nothing is drawn and 1 serves only for the event log.
            const int pane = panes > 0 ? 1 + int(random.bounded(panes)) : 1;
            switch (random.bounded(6)) {
            case 0:
                // The flag flips first and then selects the statement, so the trigger exists
                // exactly while it is true and is neither created twice nor dropped when absent.
                refusing = !refusing;
                QVERIFY(raw.exec(refusing ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                          : QStringLiteral("DROP TRIGGER refuse")));
                events << (refusing ? "store refuses" : "store writes");
                break;
            case 1:
                emit v->chartWidget()->requestAddSubchart();
                events << "添加副图";
                break;
            case 2:
                emit v->chartWidget()->requestRemoveSubchart();
                events << "删除副图";
                break;
            case 3:
                if (panes > 0) {
                    ViewFixtures::ChooseEntry pick(QStringLiteral("移除"));
                    emit v->subChartWidgets().at(pane - 1)->indicatorContextMenuRequested(pane, QPoint(5, 5));
                }
                events << QStringLiteral("移除 %1").arg(pane);
                break;
            case 4: {
                // Drawn even when there is no pane to click.
                const QString label = labels.at(int(random.bounded(labels.size())));
                if (panes > 0) {
                    PressInDialog press(label);
                    emit v->subChartWidgets().at(pane - 1)->indicatorSettingsClicked(pane);
                }
                events << QStringLiteral("%1 on %2").arg(label).arg(pane);
                break;
            }
            default:
                // The old view must be gone before the new one loads. Assigning the new pointer
                // directly would build the second view while the first was still alive.
                h.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                h = std::make_unique<HostedView>(viewId);
                events << "restart";
                break;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Kept in a named variable because constData() points into it and has to stay valid
            // through the checks below.
            const QByteArray where = QStringLiteral("seed %1, event %2: %3")
                                         .arg(seed)
                                         .arg(step)
                                         .arg(events.join(QStringLiteral(", ")))
                                         .toUtf8();
            // Fetched again from the holder: after a restart the pointer taken at the top of the
            // step refers to a destroyed view.
            const ChartView *now = h->view;
            const IndicatorViewConfig &cfg = now->indicatorControllerObject()->config();
            QStringList held;
            for (int i = 1; i <= cfg.subCount; ++i)
                held << QString::number(i) + QLatin1Char(':') + cfg.subs.value(i).indicator.typeId;
            const QStringList shown = shownTypes(now);
            QVERIFY2(shown == held, where.constData());
            QVERIFY2(storedTypes(viewId) == (shown.isEmpty() ? QStringList{"1:vol"} : shown), where.constData());
        }
        // A sequence can end with the store still refusing. A failed check returns before this
        // point, and then the drop in init() clears the trigger.
        if (refusing)
            QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER refuse")));
    }
};

KELVANE_TEST(RefusedPaneChangeTest)

#include "tst_refusedpanechange.moc"
