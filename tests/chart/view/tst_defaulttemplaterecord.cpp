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
#include "scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;
using ViewFixtures::PressInDialog;

// What the user set up under the default template lives in that template's
// own indicator record. When the template's files are gone at the next start
// (the templates folder deleted, its index lost) that record is still what
// the user last saw, and the view shows it. Before, the view fell back to
// its own older record and forgot the default, so the setup was lost for
// good although indicators.db still held it.

namespace {

QStringList mainTypes(const ChartView *view)
{
    QStringList out;
    for (const IndicatorInstance &i : view->indicatorControllerObject()->config().main)
        out << i.typeId;
    return out;
}

QString defaultId(const QString &viewId)
{
    return chartSettings->value(defaultTemplateIdKey(viewId)).toString();
}


} // namespace

class DefaultTemplateRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(StoreFixtures::resetIndicatorsAndTemplates()); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void theSetupUnderTheDefaultComesBack_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("the templates folder deleted") << "folder";
        QTest::newRow("the index deleted, the file there") << "index";
        QTest::newRow("nothing deleted (control)") << "";
    }
    void theSetupUnderTheDefaultComesBack()
    {
        QFETCH(QString, gone);
        const QString viewId = QStringLiteral("setup_view");
        const QStringList shown{QStringLiteral("boll"), QStringLiteral("pk_line")};
        QString templateId;
        {
            // The view's own setup, then a template of it, then PK线 added
            // under the template through 主图指标设置.
            HostedView h(viewId);
            ChartView *v = h.view;
            ChartIndicatorController *ctl = v->indicatorControllerObject();
            ctl->setMainInstances({ViewFixtures::indicatorOf(QStringLiteral("boll"))});
            QVERIFY(ctl->saveCurrentConfig());
            ScriptedPrompts prompts;
            prompts.queueText(QStringLiteral("A"));
            v->createTemplate();
            templateId = v->currentTemplateId();
            QVERIFY(!templateId.isEmpty());
            PressInDialog press(QStringLiteral("PK线"));
            emit v->chartWidget()->indicatorSettingsClicked();
            QCOMPARE(mainTypes(v), shown);
            QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).isEmpty());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (gone == QLatin1String("folder"))
            QVERIFY(QDir(templatesDirPath()).removeRecursively());
        else if (gone == QLatin1String("index"))
            QVERIFY(QFile::remove(templateIndexPath()));

        ScriptedPrompts prompts;
        HostedView next(viewId);
        QCOMPARE(mainTypes(next.view), shown);
        QCOMPARE(defaultId(viewId), templateId);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).isEmpty());
        // Later changes are kept where the start reads them.
        QCOMPARE(next.view->indicatorControllerObject()->viewId(), next.view->templateConfigId(templateId));
    }

    // The templates folder is gone and indicators.db cannot be read at that
    // start (another program holds its lock): whether the default has a
    // record is unknown, so it is not forgotten, and the next start that
    // reads the store shows the setup. Before, the default was dropped.
    void aDefaultIsNotForgottenWhileItsRecordCannotBeRead()
    {
        const QString viewId = QStringLiteral("locked_setup_view");
        const QString templateId = QStringLiteral("20240506_093000_0000000a");
        IndicatorViewConfig underTemplate;
        underTemplate.viewId = QStringLiteral("locked_setup_view/Templates/") + templateId;
        underTemplate.main = {ViewFixtures::indicatorOf(QStringLiteral("pk_line"))};
        QVERIFY(ChartIndicatorController::saveConfig(underTemplate));
        chartSettings->setValue(defaultTemplateIdKey(viewId), templateId);
        {
            ScriptedPrompts prompts;
            DatabaseLock lock(dataFilePath(QStringLiteral("indicators.db")),
                              QSqlDatabase::database(indicatorConnectionName()));
            QVERIFY(lock.locked);
            for (int i = 0; i < 3; ++i) // the view's own record, then the template's, read and looked up
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
            HostedView h(viewId);
            QCOMPARE(defaultId(viewId), templateId);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HostedView next(viewId);
        QCOMPARE(mainTypes(next.view), QStringList{QStringLiteral("pk_line")});
    }
};

KELVANE_TEST(DefaultTemplateRecordTest)

#include "tst_defaulttemplaterecord.moc"
