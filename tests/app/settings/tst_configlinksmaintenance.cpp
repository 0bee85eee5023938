/*
 * Drives a ConfigPage's maintenance buttons and tactic-name edits and checks what comes out:
 * signals, prompts, stored settings and the global tacticNames. A test that clicks keeps a
 * ScriptedPrompts alive, queues an answer before the click that uses it, and afterwards reads the
 * recorded calls. tradeSettings and tacticNames outlive a single test, so init() empties both, and
 * a test that needs starting names sets them before it builds the page, which fills its edits from
 * them.
 */
#include "testmain.h"

#include "blockedsettings.h"

#include "configpage.h"
#include "globals.h"
#include "scriptedprompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// The 市场 page's maintenance buttons and the six tactic names.
class ConfigMaintenanceTest : public QObject
{
    Q_OBJECT

    static QPushButton *button(ConfigPage &page, const QString &text)
    {
        // Matches the visible caption exactly, so a reworded button is no longer found and the
        // result is nullptr.
        for (QPushButton *b : page.findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Types text key by key, as a person (or an input method) would.
    static void type(QWidget *target, const QString &text)
    {
        // One key event per character, carried in the event's text with no real key code, lets the
        // edit's validator refuse a single character: typing "a,b" leaves "ab". setText() would
        // skip that check.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

private slots:
    void init()
    {
        // Runs before every data row too, so a key found at the end of a row was written by that
        // row.
        tradeSettings->clear();
        tacticNames.clear();
    }

    void confirmedActions_data()
    {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Holds the SIGNAL() string, because the signal differs by row and QSignalSpy can take it
        // in that form.
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("执行") << "执行" << "清理退市股票" << "可在周末或月末清理一下\n点击OK开始清理！"
                            << QByteArray(SIGNAL(clearstock()));
        QTest::newRow("更新股票基础信息")
            << "更新股票基础信息" << "更新股票信息"
            << "即将执行以下任务：\n1. 更新股票名称与简码\n2. 从 2026-05-01 起重补权息与股本变化数据\n点击OK开始更新！"
            << QByteArray(SIGNAL(updatepinyin()));
        QTest::newRow("更新能量流转") << "更新能量流转" << "更新能量流转" << "即将更新能量流转数据\n点击OK开始更新！"
                                  << QByteArray(SIGNAL(rebuildEnergyRequested()));
    }
    void confirmedActions()
    {
        QFETCH(QString, buttonText);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QByteArray, signal);
        ConfigPage page;
        QSignalSpy emitted(&page, signal.constData());
        // Every other request of the page stays silent meanwhile.
        QSignalSpy reasons(&page, &ConfigPage::loadreson);
        QSignalSpy tactics(&page, &ConfigPage::updatetactics);
        ScriptedPrompts prompts;
        QPushButton *b = button(page, buttonText);
        QVERIFY(b);
        // The same button is clicked twice, once per answer, so the emission count going from 0 to
        // 1 depends on the answer alone.
        prompts.queueConfirm(false); // Cancel (Escape and the close button answer the same)
        b->click();
        QCOMPARE(emitted.size(), 0);
        prompts.queueConfirm(true);
        b->click();
        QCOMPARE(emitted.size(), 1);
        const auto confirms = prompts.calls(ScriptedPrompts::ConfirmCall);
        QCOMPARE(confirms.size(), 2);
        QCOMPARE(confirms.at(0).title, title);
        QCOMPARE(confirms.at(0).text, text);
        QVERIFY(reasons.isEmpty() && tactics.isEmpty());
        // These actions only ask and emit; they leave no key behind in tradeSettings.
        QVERIFY(tradeSettings->allKeys().isEmpty());
    }

    void reasonsFileIsSentOnlyWhenChosen()
    {
        ConfigPage page;
        QSignalSpy reasons(&page, &ConfigPage::loadreson);
        ScriptedPrompts prompts;
        // No path is queued, and the scripted file prompt then answers as cancelled.
        button(page, "更新概念")->click(); // cancelled
        QVERIFY(reasons.isEmpty());
        prompts.queuePath("/data/reasons.txt");
        button(page, "更新概念")->click();
        QCOMPARE(reasons.size(), 1);
        QCOMPARE(reasons.at(0).at(0).toString(), QStringLiteral("/data/reasons.txt"));
        const auto opens = prompts.calls(ScriptedPrompts::OpenFileCall);
        QCOMPARE(opens.at(0).title, QStringLiteral("选择文本文件"));
        // Index 0 is the cancelled call: prompts are recorded whatever their answer.
        QVERIFY(opens.at(0).initial.isEmpty());
        QCOMPARE(opens.at(0).text, QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    }

    void tacticNamesShowOnlyAFullList()
    {
        // Five names are one short of six, so all edits stay blank instead of the first five being
        // filled.
        tacticNames = QStringList{"a", "b", "c", "d", "e"};
        ConfigPage five;
        for (QLineEdit *edit : five.tacticNameEdits)
            QVERIFY(edit->text().isEmpty());
        // With seven names the first six are shown: edit 5 gets "f", and "g" is left over.
        tacticNames << "f" << "g";
        ConfigPage seven;
        QCOMPARE(seven.tacticNameEdits[0]->text(), QStringLiteral("a"));
        QCOMPARE(seven.tacticNameEdits[5]->text(), QStringLiteral("f"));
    }

    void savingStoresSixNamesAndAnnounces_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << ",,,,,";
        QTest::newRow("some") << QStringList{"突破", "", "回踩", "", "", "龙头"} << "突破,,回踩,,,龙头";
        // A comma would shift the later names when they are read back.
        QTest::newRow("comma refused") << QStringList{"a,b", "", "", "", "", "六"} << "ab,,,,,六";
        QTest::newRow("full-width comma kept") << QStringList{"a，b", "", "", "", "", ""} << "a，b,,,,,";
    }
    void savingStoresSixNamesAndAnnounces()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        // Starting from real names shows that an emptied edit overwrites its old name instead of
        // keeping it.
        tacticNames = QStringList{"战法1", "战法2", "战法3", "战法4", "战法5", "战法6"};
        ConfigPage page;
        QSignalSpy tactics(&page, &ConfigPage::updatetactics);
        ScriptedPrompts prompts;
        for (int i = 0; i < 6; ++i) {
            QLineEdit *edit = page.tacticNameEdits[size_t(i)];
            // The edit already shows its starting name, and typed characters would be added to it.
            edit->clear();
            type(edit, typed.at(i));
        }
        page.tacticSaveButton->click();
        QCOMPARE(tradeSettings->value("Custom/tacticname").toString(), stored);
        // split() keeps empty parts, so ",,,,," gives six empty names and each name stays at its
        // own index.
        QCOMPARE(tacticNames, stored.split(','));
        QCOMPARE(tactics.size(), 1);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).title, QStringLiteral("保存战法"));
        QCOMPARE(messages.at(0).text, QStringLiteral("战法名称已经更新！"));
    }

    // The training room and the next start keep the old names when the
    // file does not take the new ones, and no success is said.
    void refusedSaveKeepsTheNames()
    {
        TestSupport::BlockedSettings settings;
        const QStringList before{"一", "二", "三", "四", "五", "六"};
        tradeSettings->setValue("Custom/tacticname", before.join(','));
        // The old names have to be in the file before it is blocked, or there would be nothing to
        // compare with later.
        QVERIFY(syncSettings(tradeSettings));
        tacticNames = before;
        ConfigPage page;
        QSignalSpy tactics(&page, &ConfigPage::updatetactics);
        ScriptedPrompts prompts;
        page.tacticNameEdits[0]->setText("新");
        // Blocked only now, so that the save click is the first write to be refused.
        QVERIFY(settings.block());
        page.tacticSaveButton->click();
        QCOMPARE(tacticNames, before);
        QCOMPARE(tactics.size(), 0);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.at(0).text.startsWith(QStringLiteral("战法名称未能保存")), qPrintable(messages.at(0).text));
        // A later write that lands does not carry the refused names.
        settings.unblock();
        // QSettings keeps unsaved values in memory and writes them at the next sync. Finding the
        // old names afterwards shows that the refused ones were taken out of memory as well.
        QVERIFY(syncSettings(tradeSettings));
        QCOMPARE(settings.storedTrade("Custom/tacticname").toString(), before.join(','));
        // The first edit still holds the new name, so the same click now succeeds without
        // retyping.
        page.tacticSaveButton->click();
        QCOMPARE(tacticNames.first(), QStringLiteral("新"));
        QCOMPARE(tactics.size(), 1);
        QCOMPARE(settings.storedTrade("Custom/tacticname").toString(), QStringLiteral("新,二,三,四,五,六"));
    }

    void pastedCommaNeverReachesTheStore()
    {
        tacticNames = QStringList{"x", "x", "x", "x", "x", "x"};
        ConfigPage page;
        ScriptedPrompts prompts;
        // A validator does not filter setText(), so saving has to drop the comma itself: "c,d" is
        // stored as "cd" and the list still has six parts.
        page.tacticNameEdits[2]->setText("c,d"); // past the validator
        page.tacticSaveButton->click();
        QCOMPARE(tradeSettings->value("Custom/tacticname").toString(), QStringLiteral("x,x,cd,x,x,x"));
    }
};

KELVANE_TEST(ConfigMaintenanceTest)

#include "tst_configlinksmaintenance.moc"
