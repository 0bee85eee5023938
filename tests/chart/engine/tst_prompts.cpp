#include "testmain.h"

#include "fileusewatch.h"
#include "promptbox.h"
#include "prompts.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTemporaryDir>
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
        // Constructing the object is enough to install it; there is no separate registration step.
        QCOMPARE(&Prompts::instance(), static_cast<Prompts *>(&scripted));
        scripted.queueConfirm(true);
        scripted.queueConfirm(false);
        scripted.queueText(QStringLiteral("新文本"));
        scripted.queueTextCancel();
        scripted.queueColor(QColor(1, 2, 3));
        scripted.queuePath(QStringLiteral("/tmp/a.blk"));
        // A queued cancel counts as an answer: two confirms, one text, one cancel, one colour and
        // one path make six.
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
        // A message takes no answer from the queues, so the six questions above account for the
        // whole drop from 6 to 0. It is still recorded as a call.
        p.warning(nullptr, "注意", "已锁定");
        QCOMPARE(scripted.unansweredCount(), 0);

        // Empty queues answer no / cancel.
        QVERIFY(!p.confirm(nullptr, "提示", "x"));
        QVERIFY(!p.getText(nullptr, "t", "l", &text));
        QVERIFY(!p.getColor(nullptr, Qt::red, "c").isValid());
        QVERIFY(p.getOpenFileName(nullptr, "o", "", "").isEmpty());
        QVERIFY(p.getExistingDirectory(nullptr, "d", "").isEmpty());

        // Seven calls came before the queues ran dry and five after. Questions that found no
        // answer are recorded too, which makes 12, in the order asked.
        const QList<ScriptedPrompts::Call> calls = scripted.calls();
        QCOMPARE(calls.size(), 12);
        QCOMPARE(calls.at(0).kind, ScriptedPrompts::ConfirmCall);
        QCOMPARE(calls.at(0).title, QStringLiteral("提示"));
        QCOMPARE(calls.at(0).text, QStringLiteral("删除？"));
        // The record keeps the text as it was when asked, although the answer has since
        // overwritten the caller's variable.
        QCOMPARE(calls.at(2).initial, QStringLiteral("old"));
        QCOMPARE(calls.at(2).text, QStringLiteral("内容"));
        QCOMPARE(calls.at(4).initial, QStringLiteral("#ff0000"));
        QCOMPARE(calls.at(5).kind, ScriptedPrompts::SaveFileCall);
        // For a file prompt, the filter is recorded as the text and the starting folder as the
        // initial value.
        QCOMPARE(calls.at(5).text, QStringLiteral("*.blk"));
        QCOMPARE(calls.at(5).initial, QStringLiteral("/tmp"));
        // Indexes count within the chosen kind: this warning is 0 here but 6 in the full list.
        const QList<ScriptedPrompts::Call> messages = scripted.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).messageKind, Prompts::Warning);
        QCOMPARE(messages.at(0).text, QStringLiteral("已锁定"));
    }

    void scriptedPromptsNestAndRestore()
    {
        // The inner braces matter: each closing one destroys a ScriptedPrompts, and the instance
        // must then be the one that was current before it.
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

    // A box's text often carries a server's or a file's words: shown as
    // the words they are, and nothing they name is opened.
    void boxShowsItsTextAsText_data()
    {
        QTest::addColumn<QString>("text"); // %1: a folder with secret.png and secret.css, the working folder
        QTest::newRow("image by file address") << "登录失败：<img src=\"file://%1/secret.png\">";
        QTest::newRow("image by relative name") << "<p>导入失败：<img src=\"secret.png\"></p>";
        QTest::newRow("style sheet by file address")
            << "<html><head><link rel=\"stylesheet\" href=\"file://%1/secret.css\"></head><body>失败</body></html>";
        QTest::newRow("table background by file address")
            << "<table background=\"file://%1/secret.png\"><tr><td>失败</td></tr></table>";
        QTest::newRow("our own words with << >>") << "策略池<<源>>中没有股票，导出失败！";
    }
    void boxShowsItsTextAsText()
    {
        QFETCH(QString, text);
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        text = scene.placed(text);
        const auto box = makePromptBox(QMessageBox::Warning, nullptr, QStringLiteral("提示"), text,
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        box->show();
        // Grabbing renders the box, so anything its text would load while being laid out or
        // painted has been asked for before the scene is checked.
        box->grab();
        QTest::qWait(20); // nothing is loaded later either
        QCOMPARE(scene.used(), QStringList());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        // The label shows the text as it is.
        bool found = false;
        // The box's own format says nothing about the widget that draws it, so one label must have
        // both the exact text and the plain format.
        for (const QLabel *label : box->findChildren<QLabel *>())
            found = found || (label->text() == text && label->textFormat() == Qt::PlainText);
        QVERIFY(found);
    }

    // With KELVANE_SCREENSHOT_DIR set, run on a screen (Xvfb): a message of
    // our own lines and one with outside markup, as <width>x<height>-box-*.png.
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("KELVANE_SCREENSHOT_DIR not set, or no screen");
        QScreen *screen = QGuiApplication::primaryScreen();
        const QString size = QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height());
        const QList<QPair<QString, QString>> cases = {
            {QStringLiteral("lines"), QStringLiteral("策略池<<源>>共导出2只股票到文件：\n/home/user/源.csv")},
            {QStringLiteral("markup"), QStringLiteral("登录失败：<b>账号</b><img src=\"file:///etc/hostname\">已停用")}};
        for (const auto &c : cases) {
            // The box lives for one round, so the first message is gone before the second is
            // captured.
            const auto box = makePromptBox(QMessageBox::Warning, nullptr, QStringLiteral("提示"), c.second,
                                           QMessageBox::Ok, QMessageBox::Ok);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            QTest::qWait(200); // painted
            // Window 0 is the whole screen, which is why the file name starts with the screen's
            // size. A failed save, as into a missing folder, fails the test.
            QVERIFY(screen->grabWindow(0).save(QDir(shots).filePath(size + QStringLiteral("-box-") + c.first + ".png")));
        }
    }

    void dialogsDoNotBlockWithoutAScreen()
    {
        // Checked before any prompt, since a failed compare leaves the test here; on a real screen
        // the dialogs could wait for a person.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QWidget parent;
        Prompts &p = Prompts::instance();
        QElapsedTimer timer;
        timer.start();
        // Each expected warning covers one message and must be set up before the prompt that logs
        // it. If the warning does not come, the test fails.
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
        // The limit is for all five prompts together. It catches dialogs that give up only after a
        // wait; one that blocked for good would not reach this line.
        QVERIFY(timer.elapsed() < 2000);
    }
};
KELVANE_TEST(PromptsTest)

#include "tst_prompts.moc"
