/*
 * Checks how ConfigPage stores the source of each plug-in window, the layout number and the chart
 * switch. A window index from 0 to 2 picks the page's button and source edit, while the settings
 * key and the global changed flag count from 1. An accepted source updates key, edit and flag
 * together; a refused or cancelled one leaves all three alone. The address dialog blocks the click
 * that opens it, so runUrlDialog() works on it from a timer. Settings and globals are shared
 * between tests, and init() resets them before the page is built.
 */
#include "testmain.h"

#include "configpage.h"
#include "globals.h"
#include "scriptedprompts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <functional>

// The 导航 page: the sources of the three plug-in windows, the 图表 switch
// and the layout radios.
class ConfigPluginsTest : public QObject
{
    Q_OBJECT

    static bool &changedFlag(int window)
    {
        // Takes the zero-based window: 0 gives the first flag, 1 the second, and any other value
        // the third.
        return window == 0 ? customWeb1Changed : window == 1 ? customWeb2Changed : customWeb3Changed;
    }

    // Clicks 网址 of window and, once its dialog runs, hands the dialog to
    // answer. Returns whether the dialog ever showed.
    static bool runUrlDialog(ConfigPage &page, int window, const std::function<void(QDialog *)> &answer)
    {
        // The click near the end does not return while the dialog is open, so both timers have to
        // be running before it. They fire from the dialog's own event loop, and the captured
        // locals stay valid because this function is still on the stack.
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &page, [&] {
            auto *dialog = page.findChild<QDialog *>(QStringLiteral("pluginUrlDialog"));
            // The dialog can exist before it is on screen; the poll then tries again 10 ms later.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the answer runs, since an answer that spins the event loop could
            // otherwise be called a second time.
            poll.stop();
            shown = true;
            answer(dialog);
        });
        poll.start();
        QTimer guard; // never hang on a dialog the answer left open
        guard.setSingleShot(true);
        // Looks the dialog up again instead of keeping a pointer, as it may be closed and
        // destroyed by then.
        QObject::connect(&guard, &QTimer::timeout, &page, [&page] {
            if (auto *dialog = page.findChild<QDialog *>(QStringLiteral("pluginUrlDialog")))
                dialog->reject();
        });
        guard.start(20000);
        // Returns once the dialog is closed, so shown has its final value here.
        page.pluginUrlButtons[size_t(window)]->click();
        return shown;
    }

private slots:
    void init()
    {
        tradeSettings->clear();
        plugStyle = 0;
        web2ChartEnabled = false;
        // The flags are only raised by the tests' actions, never lowered by them, so a leftover
        // true would hide a missing change.
        customWeb1Changed = customWeb2Changed = customWeb3Changed = false;
    }

    void urlRule_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The rule trims; the address is stored as typed.
        QTest::newRow("leading blank") << 0 << " https://a.example/x" << true;
        // Capital letters in the scheme are accepted, and they are stored unchanged. The refused
        // rows below cover another scheme, a missing scheme and no text at all.
        QTest::newRow("capital scheme") << 1 << "HTTPS://x" << true;
        QTest::newRow("plain http") << 2 << "http://b.example" << true;
        QTest::newRow("ftp") << 0 << "ftp://x" << false;
        QTest::newRow("script") << 1 << "javascript:x" << false;
        QTest::newRow("no scheme") << 2 << "www.example.com" << false;
        QTest::newRow("empty") << 0 << "" << false;
    }
    void urlRule()
    {
        QFETCH(int, window);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Window 0 uses Custom/customweb1, window 2 uses Custom/customweb3.
        const QString key = QStringLiteral("Custom/customweb%1").arg(window + 1);
        // Stored before the page is built, so the source edit starts with "old" and a refused
        // address can be seen to leave both key and edit untouched.
        tradeSettings->setValue(key, "old");
        ConfigPage page;
        ScriptedPrompts prompts;
        // Noted inside the callback, because the dialog no longer exists once runUrlDialog()
        // returns.
        bool stayedOpen = false;
        const bool shown = runUrlDialog(page, window, [&](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("pluginUrlEdit"));
            // A failed check returns from this lambda only. The dialog then stays open until the
            // guard timer rejects it, which lets the click return.
            QVERIFY(edit->text().isEmpty()); // the current source is not shown
            QCOMPARE(edit->placeholderText(), QStringLiteral("https://"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("输入网址"));
            edit->setText(typed);
            // The button named closeButton submits the address. The dialog closes only if the
            // address passes.
            dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->reject(); // closing it any other way changes nothing
        });
        QVERIFY(shown);
        QCOMPARE(stayedOpen, !accepted);
        QCOMPARE(changedFlag(window), accepted);
        QCOMPARE(tradeSettings->value(key).toString(), accepted ? typed : QStringLiteral("old"));
        QCOMPARE(page.pluginSourceEdits[size_t(window)]->text(), accepted ? typed : QStringLiteral("old"));
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        // An accepted address is taken silently; a refused one brings exactly one message.
        QCOMPARE(messages.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(messages.at(0).title, QStringLiteral("提示"));
            QCOMPARE(messages.at(0).text, QStringLiteral("输入的不是有效的网址！"));
        }
        QVERIFY(!page.findChild<QDialog *>(QStringLiteral("pluginUrlDialog"))); // made anew each time
    }

    void refusedAddressCanBeCorrectedInTheSameDialog()
    {
        ConfigPage page;
        ScriptedPrompts prompts;
        // Counts how far the callback got: 1 would mean that it left at the visibility check after
        // the refused address.
        int tries = 0;
        const bool shown = runUrlDialog(page, 2, [&](QDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("pluginUrlEdit"));
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
            edit->setText("ftp://x");
            ok->click();
            ++tries;
            QVERIFY(dialog->isVisible());
            edit->setText("https://c.example");
            ok->click();
            ++tries;
        });
        QVERIFY(shown);
        QCOMPARE(tries, 2);
        QCOMPARE(tradeSettings->value("Custom/customweb3").toString(), QStringLiteral("https://c.example"));
        QVERIFY(customWeb3Changed);
        // Window 2 raises the third flag only.
        QVERIFY(!customWeb1Changed && !customWeb2Changed);
    }

    void localFileStoresItsPathAndFolder()
    {
        const QString folder = QDir::current().absoluteFilePath("html");
        QVERIFY(QDir().mkpath(folder));
        // The test does not create a.html; the page takes the path as the prompt returns it.
        const QString file = folder + "/a.html";
        ConfigPage page;
        ScriptedPrompts prompts;
        prompts.queuePath(file);
        page.pluginLocalButtons[1]->click();
        const auto opens = prompts.calls(ScriptedPrompts::OpenFileCall);
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.at(0).title, QStringLiteral("Select HTML File"));
        // With no LastDir/HTML stored, the prompt starts in the home folder. The second round
        // below starts in the folder of the first choice.
        QCOMPARE(opens.at(0).initial, QDir::homePath());
        QCOMPARE(opens.at(0).text, QStringLiteral("HTML Files (*.html *.htm);;All Files (*)"));
        QCOMPARE(tradeSettings->value("LastDir/HTML").toString(), folder);
        QCOMPARE(tradeSettings->value("Custom/customweb2").toString(), file);
        QCOMPARE(page.pluginSourceEdits[1]->text(), file);
        QVERIFY(customWeb2Changed);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).title, QStringLiteral("选择文件"));
        QCOMPARE(messages.at(0).text, QStringLiteral("选中文件为: ") + file);

        // The same file again, after the page reloaded it: flag and key again.
        customWeb2Changed = false;
        // The source edit still shows this path, so the second choice changes nothing visible, yet
        // it has to write the key and raise the flag again.
        tradeSettings->remove("Custom/customweb2");
        prompts.queuePath(file);
        page.pluginLocalButtons[1]->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::OpenFileCall).at(1).initial, folder);
        QVERIFY(customWeb2Changed);
        QCOMPARE(tradeSettings->value("Custom/customweb2").toString(), file);
    }

    void cancelledFileChoiceChangesNothing()
    {
        tradeSettings->setValue("LastDir/HTML", "/kept");
        tradeSettings->setValue("Custom/customweb1", "https://kept");
        ConfigPage page;
        ScriptedPrompts prompts;
        // Nothing is queued, which counts as a cancel. The stored folder is still used as the
        // starting point but is not rewritten.
        page.pluginLocalButtons[0]->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::OpenFileCall).at(0).initial, QStringLiteral("/kept"));
        QCOMPARE(tradeSettings->value("LastDir/HTML").toString(), QStringLiteral("/kept"));
        QCOMPARE(tradeSettings->value("Custom/customweb1").toString(), QStringLiteral("https://kept"));
        QCOMPARE(page.pluginSourceEdits[0]->text(), QStringLiteral("https://kept"));
        QVERIFY(!customWeb1Changed);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).isEmpty());
    }

    void layoutFollowsTheStoredStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("radio"); // empty: none is on
        QTest::newRow("两横一列") << 1 << "两横一列";
        QTest::newRow("两列") << 2 << "两列";
        QTest::newRow("三列") << 3 << "三列";
        // Neither 0 nor 4 belongs to a radio, so none is on and the preview is empty; there is no
        // fallback to the first layout.
        QTest::newRow("none stored") << 0 << "";
        QTest::newRow("out of range") << 4 << "";
    }
    void layoutFollowsTheStoredStyle()
    {
        QFETCH(int, style);
        QFETCH(QString, radio);
        plugStyle = style;
        ConfigPage page;
        // Matched by object name, since the page has other radio buttons, such as those for font
        // size and skin.
        const QList<QRadioButton *> radios = page.findChildren<QRadioButton *>(QRegularExpression("^layoutRadio"));
        QCOMPARE(radios.size(), 3);
        // Stays empty when no radio is on, which matches the empty expectation of the last two
        // rows.
        QString on;
        for (QRadioButton *r : radios) {
            if (r->isChecked())
                on = r->text();
        }
        QCOMPARE(on, radio);
        auto *preview = page.findChild<QLabel *>(QStringLiteral("layoutPreview"));
        const QPixmap shown = preview->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.isNull(), radio.isEmpty());
        if (!shown.isNull())
            QVERIFY(shown.width() <= 120 && shown.height() <= 100);
        // Showing a style writes nothing, so an out-of-range number is not corrected in the store
        // either.
        QVERIFY(tradeSettings->allKeys().isEmpty());
    }

    void clickingALayoutStoresItsNumber()
    {
        ConfigPage page;
        QSignalSpy changes(&page, &ConfigPage::navPluginConfigChanged);
        auto *preview = page.findChild<QLabel *>(QStringLiteral("layoutPreview"));
        // init() leaves no layout on, and the order 2, 3, 1 makes each click a real change, so
        // three clicks give three signals.
        const struct { const char *name; int style; } cases[] = {
            {"layoutRadio2", 2}, {"layoutRadio3", 3}, {"layoutRadio1", 1}};
        for (const auto &c : cases) {
            page.findChild<QRadioButton *>(QLatin1String(c.name))->click();
            QCOMPARE(plugStyle, c.style);
            QCOMPARE(tradeSettings->value("Custom/plugstyle"), QVariant(c.style));
            QVERIFY(!preview->pixmap(Qt::ReturnByValue).isNull());
        }
        QCOMPARE(changes.size(), 3);
    }

    void chartSwitchWritesAndAnnounces()
    {
        // The stored value contradicts the false that init() put into web2ChartEnabled, so the
        // page has to load the global from the key.
        tradeSettings->setValue("Custom/web2chart", true);
        ConfigPage page;
        auto *chart = page.findChild<QCheckBox *>(QStringLiteral("web2ChartCheck"));
        QVERIFY(chart->isChecked());
        QVERIFY(web2ChartEnabled);
        QSignalSpy changes(&page, &ConfigPage::navPluginConfigChanged);
        // The box is on at this point, so this is a real toggle. The spy was created after the
        // page and counts this change alone.
        chart->setChecked(false);
        QVERIFY(!web2ChartEnabled);
        QCOMPARE(tradeSettings->value("Custom/web2chart"), QVariant(false));
        QCOMPARE(changes.size(), 1);
    }
};

KELVANE_TEST(ConfigPluginsTest)

#include "tst_configlinksplugins.moc"
