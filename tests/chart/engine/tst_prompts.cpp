#include "testmain.h"

#include "prompts.h"
#include "scriptedprompts.h"

#include <QElapsedTimer>
#include <QWidget>
#include <QRegularExpression>
#include <QTest>

// The prompts seam: scripted answers for tests, and the Qt dialogs, which
// never block without a screen.
class PromptsTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedAnswersInOrderAndRecordsCalls()
    {
        ScriptedPrompts scripted;
        QCOMPARE(&Prompts::instance(), static_cast<Prompts *>(&scripted));
        scripted.queueConfirm(true);
        scripted.queueConfirm(false);
        scripted.queueText(QStringLiteral("新文本"));
        scripted.queueTextCancel();
        scripted.queueColor(QColor(1, 2, 3));
        scripted.queuePath(QStringLiteral("/tmp/a.blk"));
        QCOMPARE(scripted.unansweredCount(), 6);

        Prompts &p = Prompts::instance();
        QVERIFY(p.confirm(nullptr, "提示", "删除？"));
        QVERIFY(!p.confirm(nullptr, "提示", "再删？"));
        QString text = "old";
        QVERIFY(p.getText(nullptr, "文本", "内容", &text));
        QCOMPARE(text, QStringLiteral("新文本"));
        QVERIFY(!p.getText(nullptr, "文本", "内容", &text));
        QCOMPARE(text, QStringLiteral("新文本")); // a cancel leaves it
        QCOMPARE(p.getColor(nullptr, Qt::red, "颜色"), QColor(1, 2, 3));
        QCOMPARE(p.getSaveFileName(nullptr, "导出", "/tmp", "*.blk"), QStringLiteral("/tmp/a.blk"));
        p.warning(nullptr, "注意", "已锁定");
        QCOMPARE(scripted.unansweredCount(), 0);

        // Empty queues answer no / cancel.
        QVERIFY(!p.confirm(nullptr, "提示", "x"));
        QVERIFY(!p.getText(nullptr, "t", "l", &text));
        QVERIFY(!p.getColor(nullptr, Qt::red, "c").isValid());
        QVERIFY(p.getOpenFileName(nullptr, "o", "", "").isEmpty());
        QVERIFY(p.getExistingDirectory(nullptr, "d", "").isEmpty());

        const QList<ScriptedPrompts::Call> calls = scripted.calls();
        QCOMPARE(calls.size(), 12);
        QCOMPARE(calls.at(0).kind, ScriptedPrompts::ConfirmCall);
        QCOMPARE(calls.at(0).title, QStringLiteral("提示"));
        QCOMPARE(calls.at(0).text, QStringLiteral("删除？"));
        QCOMPARE(calls.at(2).initial, QStringLiteral("old"));
        QCOMPARE(calls.at(2).text, QStringLiteral("内容"));
        QCOMPARE(calls.at(4).initial, QStringLiteral("#ff0000"));
        QCOMPARE(calls.at(5).kind, ScriptedPrompts::SaveFileCall);
        QCOMPARE(calls.at(5).text, QStringLiteral("*.blk"));
        QCOMPARE(calls.at(5).initial, QStringLiteral("/tmp"));
        const QList<ScriptedPrompts::Call> messages = scripted.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).messageKind, Prompts::Warning);
        QCOMPARE(messages.at(0).text, QStringLiteral("已锁定"));
    }

    void scriptedPromptsNestAndRestore()
    {
        Prompts *before = &Prompts::instance();
        {
            ScriptedPrompts outer;
            {
                ScriptedPrompts inner;
                QCOMPARE(&Prompts::instance(), static_cast<Prompts *>(&inner));
                Prompts::instance().information(nullptr, "完成", "ok");
                QCOMPARE(inner.calls().size(), 1);
                QCOMPARE(outer.calls().size(), 0);
            }
            QCOMPARE(&Prompts::instance(), static_cast<Prompts *>(&outer));
        }
        QCOMPARE(&Prompts::instance(), before);
    }

    void dialogsDoNotBlockWithoutAScreen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QWidget parent;
        Prompts &p = Prompts::instance();
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prompt without a screen.*"));
        QVERIFY(!p.confirm(&parent, "提示", "确定？"));
        QString text = "keep";
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prompt without a screen.*"));
        QVERIFY(!p.getText(&parent, "文本", "内容", &text));
        QCOMPARE(text, QStringLiteral("keep"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prompt without a screen.*"));
        QVERIFY(!p.getColor(&parent, Qt::red, "颜色").isValid());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prompt without a screen.*"));
        p.critical(&parent, "错误", "失败");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Prompt without a screen.*"));
        QVERIFY(p.getOpenFileName(&parent, "打开", "", "").isEmpty());
        QVERIFY(timer.elapsed() < 2000);
    }
};
KELVANE_TEST(PromptsTest)

#include "tst_prompts.moc"
