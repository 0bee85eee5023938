#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "databaselock.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "chartview.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "kchartwidget.h"
#include "period.h"
#include "scriptedprompts.h"
#include "subchartwidget.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using ViewFixtures::HostedView;
using ViewFixtures::PressInDialog;

// indicators.db could not be read when the view started (another program
// held its lock for a moment): the view shows no indicators and refuses to
// store a change over the setup it could not read. Once the store reads
// again, the next gesture on the indicators reads the setup first and works
// on it. Before, the view stayed on the empty setup for the whole session:
// the user's lines never came back, every change was refused, and a
// template made meanwhile held the empty setup.

namespace {

QStringList types(const QVector<IndicatorInstance> &instances)
{
    QStringList out;
    for (const IndicatorInstance &i : instances)
        out << i.typeId;
    return out;
}

QStringList shownMain(const ChartView *v)
{
    return types(v->indicatorControllerObject()->config().main);
}

QStringList storedMain(const QString &id)
{
    return types(ChartIndicatorController::loadConfig(id).main);
}

} // namespace

class IndicatorSetupReadAgainTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(StoreFixtures::resetIndicatorsAndTemplates()); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void theNextGestureReadsTheSetupFirst_data()
    {
        QTest::addColumn<bool>("lockedAtStart");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("panes");
        const QStringList maAndPk{QStringLiteral("ma"), QStringLiteral("pk_line")};
        const QStringList ma{QStringLiteral("ma")};
        QTest::newRow("locked at the start: 主图指标设置, PK线") << true << "main dialog" << maAndPk << 2;
        QTest::newRow("locked at the start: 添加副图") << true << "add pane" << ma << 3;
        // The panes read are not the ones the user meant to remove from:
        // they are shown, and nothing is removed.
        QTest::newRow("locked at the start: 删除副图") << true << "remove pane" << ma << 2;
        QTest::newRow("locked at the start: 副图指标设置, 成交量") << true << "sub dialog" << ma << 2;
        QTest::newRow("locked at the start: 新建模板") << true << "template" << ma << 2;
        QTest::newRow("read at the start: 主图指标设置, PK线 (control)") << false << "main dialog" << maAndPk << 2;
        QTest::newRow("read at the start: 添加副图 (control)") << false << "add pane" << ma << 3;
    }
    void theNextGestureReadsTheSetupFirst()
    {
        QFETCH(bool, lockedAtStart);
        QFETCH(QString, gesture);
        QFETCH(QStringList, shown);
        QFETCH(int, panes);
        const QString viewId = QStringLiteral("unread_view");
        IndicatorViewConfig stored;
        stored.viewId = viewId;
        stored.main = {ViewFixtures::indicatorOf(QStringLiteral("ma"))};
        stored.subCount = 2;
        stored.subs.insert(2, SubIndicatorEntry{2, ViewFixtures::indicatorOf(QStringLiteral("macd"))});
        QVERIFY(ChartIndicatorController::saveConfig(stored));

        std::unique_ptr<HostedView> h;
        {
            std::unique_ptr<DatabaseLock> lock;
            if (lockedAtStart) {
                lock.reset(new DatabaseLock(dataFilePath(QStringLiteral("indicators.db")),
                                            QSqlDatabase::database(indicatorConnectionName())));
                QVERIFY(lock->locked);
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
            }
            h.reset(new HostedView(viewId));
            QCOMPARE(shownMain(h->view), lockedAtStart ? QStringList() : QStringList{QStringLiteral("ma")});
        }
        ChartView *v = h->view;
        ChartIndicatorController *ctl = v->indicatorControllerObject();

        ScriptedPrompts prompts;
        if (gesture == QLatin1String("main dialog")) {
            PressInDialog press(QStringLiteral("PK线"));
            emit v->chartWidget()->indicatorSettingsClicked();
        } else if (gesture == QLatin1String("add pane")) {
            emit v->chartWidget()->requestAddSubchart();
        } else if (gesture == QLatin1String("remove pane")) {
            emit v->chartWidget()->requestRemoveSubchart();
        } else if (gesture == QLatin1String("sub dialog")) {
            // The pane clicked is the first: its settings open, and 成交量 is chosen.
            PressInDialog press(QStringLiteral("成交量"));
            emit v->subChartWidgets().at(0)->indicatorSettingsClicked(1);
        } else {
            prompts.queueText(QStringLiteral("A"));
            v->createTemplate();
            QVERIFY(!v->currentTemplateId().isEmpty());
        }
        QCOMPARE(ViewFixtures::messages(prompts).join(QLatin1Char('\n')), QString());
        QCOMPARE(shownMain(v).join(QLatin1Char(',')), shown.join(QLatin1Char(',')));
        QCOMPARE(v->subChartWidgets().size(), panes);
        QCOMPARE(ctl->config().subCount, panes);
        QCOMPARE(ctl->config().subs.value(2).indicator.typeId, QStringLiteral("macd"));
        // What is shown is what the next start shows.
        QCOMPARE(storedMain(ctl->viewId()), shown);
        QCOMPARE(ChartIndicatorController::loadConfig(ctl->viewId()).subCount, panes);
    }

    // Under a default template whose record the locked store could not
    // give at the start: the next gesture applies the template, and the
    // change goes where the next start reads it. Read again as the view's
    // own record, the change went there, and the next start showed the
    // template's record without it.
    void theDefaultTemplateIsAppliedWhenItsRecordReadsAgain()
    {
        const QString viewId = QStringLiteral("unread_default_view");
        const QString templateId = QStringLiteral("20240506_093000_0000000b");
        IndicatorViewConfig own;
        own.viewId = viewId;
        own.main = {ViewFixtures::indicatorOf(QStringLiteral("ma"))};
        QVERIFY(ChartIndicatorController::saveConfig(own));
        IndicatorViewConfig underTemplate;
        underTemplate.viewId = viewId + QStringLiteral("/Templates/") + templateId;
        underTemplate.main = {ViewFixtures::indicatorOf(QStringLiteral("boll"))};
        QVERIFY(ChartIndicatorController::saveConfig(underTemplate));
        chartSettings->setValue(defaultTemplateIdKey(viewId), templateId);
        const QStringList afterAdding{QStringLiteral("boll"), QStringLiteral("pk_line")};
        {
            std::unique_ptr<HostedView> h;
            {
                ScriptedPrompts prompts; // the default's record cannot be read: said
                DatabaseLock lock(dataFilePath(QStringLiteral("indicators.db")),
                                  QSqlDatabase::database(indicatorConnectionName()));
                QVERIFY(lock.locked);
                for (int i = 0; i < 2; ++i) // the view's own record read, the template's looked up
                    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
                h.reset(new HostedView(viewId));
                QCOMPARE(shownMain(h->view), QStringList());
            }
            ScriptedPrompts prompts;
            PressInDialog press(QStringLiteral("PK线"));
            emit h->view->chartWidget()->indicatorSettingsClicked();
            QCOMPARE(ViewFixtures::messages(prompts).join(QLatin1Char('\n')), QString());
            QCOMPARE(shownMain(h->view).join(QLatin1Char(',')), afterAdding.join(QLatin1Char(',')));
            QCOMPARE(h->view->currentTemplateId(), templateId);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HostedView next(viewId);
        QCOMPARE(shownMain(next.view).join(QLatin1Char(',')), afterAdding.join(QLatin1Char(',')));
    }

    // With the bars, on its own: the lines come back once the store reads,
    // without a word while it does not.
    void theBarsReadTheSetupAgain_data()
    {
        QTest::addColumn<bool>("stillLocked");
        QTest::newRow("the lock gone") << false;
        QTest::newRow("still locked (control)") << true;
    }
    void theBarsReadTheSetupAgain()
    {
        QFETCH(bool, stillLocked);
        const QString viewId = QStringLiteral("bars_read_view");
        IndicatorViewConfig stored;
        stored.viewId = viewId;
        stored.main = {ViewFixtures::indicatorOf(QStringLiteral("ma"))};
        QVERIFY(ChartIndicatorController::saveConfig(stored));
        ChartView::setIndicatorSetupRetryMs(0);
        ScriptedPrompts prompts;
        std::unique_ptr<HostedView> h;
        std::unique_ptr<DatabaseLock> lock(new DatabaseLock(dataFilePath(QStringLiteral("indicators.db")),
                                                            QSqlDatabase::database(indicatorConnectionName())));
        QVERIFY(lock->locked);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
        h.reset(new HostedView(viewId));
        if (!stillLocked)
            lock.reset();
        h->view->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(30));
        lock.reset();
        ChartView::setIndicatorSetupRetryMs(10000);
        QCOMPARE(shownMain(h->view), stillLocked ? QStringList() : QStringList{QStringLiteral("ma")});
        QCOMPARE(h->view->chartWidget()->waveLineList().isEmpty(), stillLocked);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).isEmpty());
    }

    // Still locked: the change is refused and said, and nothing is written
    // over the setup that could not be read.
    void aStoreStillLockedRefusesAndKeepsTheSetup()
    {
        const QString viewId = QStringLiteral("still_locked_view");
        IndicatorViewConfig stored;
        stored.viewId = viewId;
        stored.main = {ViewFixtures::indicatorOf(QStringLiteral("ma"))};
        QVERIFY(ChartIndicatorController::saveConfig(stored));
        {
            DatabaseLock lock(dataFilePath(QStringLiteral("indicators.db")),
                              QSqlDatabase::database(indicatorConnectionName()));
            QVERIFY(lock.locked);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
            HostedView h(viewId);
            ScriptedPrompts prompts;
            PressInDialog press(QStringLiteral("PK线"));
            emit h.view->chartWidget()->indicatorSettingsClicked();
            QCOMPARE(shownMain(h.view), QStringList());
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
            QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).first().text.contains(QStringLiteral("未能读出")));
        }
        QCOMPARE(storedMain(viewId), QStringList{QStringLiteral("ma")});
    }
};

KELVANE_TEST(IndicatorSetupReadAgainTest)

#include "tst_indicatorsetupreadagain.moc"
