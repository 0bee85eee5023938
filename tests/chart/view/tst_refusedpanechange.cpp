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
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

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

QStringList shownTypes(const ChartView *view)
{
    QStringList out;
    for (const SubChartWidget *pane : view->subChartWidgets())
        out << QString::number(pane->subIndex()) + QLatin1Char(':') + pane->indicatorId();
    return out;
}

QStringList storedTypes(const QString &viewId)
{
    const IndicatorViewConfig cfg = ChartIndicatorController::loadConfig(viewId);
    QStringList out;
    for (int i = 1; i <= cfg.subCount; ++i)
        out << QString::number(i) + QLatin1Char(':') + cfg.subs.value(i).indicator.typeId;
    return out;
}

QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + QLatin1Char('|') + c.text.section(QLatin1Char('\n'), 0, 0);
    return out;
}

IndicatorInstance instanceOf(const QString &typeId)
{
    IndicatorInstance i;
    i.typeId = typeId;
    i.instanceId = makeInstanceId(typeId);
    return i;
}

// Picks the entry of that text in every menu the view runs.
struct PickInMenu
{
    explicit PickInMenu(const QString &text)
    {
        previous = ChartMenus::setMenuRunner([text](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions()) {
                if (a->text() == text)
                    return a;
            }
            return nullptr;
        });
    }
    ~PickInMenu() { ChartMenus::setMenuRunner(previous); }
    PickInMenu(const PickInMenu &) = delete;
    PickInMenu &operator=(const PickInMenu &) = delete;
    ChartMenus::MenuRunner previous;
};

} // namespace

class RefusedPaneChangeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each row starts from no stored configuration and no template.
        QVERIFY(openIndicatorStore());
        QVERIFY(RawDb(QStringLiteral("indicators.db")).exec(QStringLiteral("DELETE FROM INDICATOR_CFG")));
        QDir(templatesDirPath()).removeRecursively();
        chartSettings->remove(QStringLiteral("Chart"));
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void aRefusedPaneChangeIsTakenBack_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("after");
        const QStringList three{"1:vol", "2:macd", "3:rsi"};
        const QStringList added{"1:vol", "2:macd", "3:rsi", "4:vol"};
        const QStringList lastGone{"1:vol", "2:macd"};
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
        ctl->setSubIndicator(2, instanceOf(QStringLiteral("macd")));
        ctl->setSubIndicator(3, instanceOf(QStringLiteral("rsi")));
        ctl->setSubCount(3);
        ctl->rebuildMainIndicators();
        QVERIFY(ctl->saveCurrentConfig());
        const QStringList three{"1:vol", "2:macd", "3:rsi"};
        QCOMPARE(shownTypes(v), three);

        ScriptedPrompts prompts;
        {
            RawDb raw(QStringLiteral("indicators.db"));
            if (refused) {
                QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .* failed")));
            }
            if (road == QLatin1String("add")) {
                emit v->chartWidget()->requestAddSubchart();
            } else if (road == QLatin1String("remove last")) {
                emit v->chartWidget()->requestRemoveSubchart();
            } else if (road == QLatin1String("pane menu")) {
                PickInMenu pick(QStringLiteral("移除"));
                emit v->subChartWidgets().at(1)->indicatorContextMenuRequested(2, QPoint(10, 10));
            } else {
                PressInDialog press(QStringLiteral("移除"));
                emit v->subChartWidgets().at(1)->indicatorSettingsClicked(2);
            }
            if (refused)
                QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER refuse")));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(shownTypes(v), after);
        QCOMPARE(storedTypes(viewId), after);
        QCOMPARE(ctl->config().subCount, after.size());
        if (refused) {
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
            HostedView h(viewId);
            ChartView *v = h.view;
            ChartIndicatorController *ctl = v->indicatorControllerObject();
            ctl->setMainInstances({instanceOf(QStringLiteral("ma"))});
            ScriptedPrompts prompts;
            prompts.queueText(QStringLiteral("A"));
            v->createTemplate();
            templateId = v->currentTemplateId();
            QVERIFY(!templateId.isEmpty());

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
        const QVector<IndicatorInstance> main = again.view->indicatorControllerObject()->config().main;
        QCOMPARE(main.size(), 1);
        QCOMPARE(main.first().typeId, QStringLiteral("ma"));
    }
};

KELVANE_TEST(RefusedPaneChangeTest)

#include "tst_refusedpanechange.moc"
