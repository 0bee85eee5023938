/*
 * Drives a LoginWindow through its own child widgets and checks the outcome in the widgets, in the
 * settings file and in two fakes, one for the secret store and one for the desktop services. Tests
 * of the remembered login seed or read the settings keys through tradeSettings, call
 * loadRememberedLogin or saveRememberedLogin, and wait until the store has no answer pending. The
 * store answers later, so checks made straight after a call see the state while it is still
 * working, and QTRY checks see the final one. Settings, UI scale and endpoints are shared by the
 * whole process, so each test must start from cleared keys and put back what it changes.
 */
#include "testmain.h"

#include "desktopservices.h"
#include "fakesecretstore.h"
#include "globals.h"
#include "loginwindow.h"
#include "scriptedprompts.h"
#include "serverendpoints.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// These must match the keys the window itself uses, letter for letter: the tests seed a login
// under them and look for what the window wrote. With a differing spelling here, a seeded login
// would go unseen by the window.
const QString userKey = QStringLiteral("Setup/username");
const QString passwordKey = QStringLiteral("Setup/passward");
const QString legacyKeyKey = QStringLiteral("Setup/legacykey");

// What a stored key should read: absent, or this value.
const QString absent = QStringLiteral("<absent>");

// The contains check comes first because value() gives an empty string both for a missing key and
// for a key that holds one. The marker keeps the two apart.
QString storedValue(const QString &key)
{
    return tradeSettings->contains(key) ? tradeSettings->value(key).toString() : absent;
}

QByteArray settingsFileBytes()
{
    // QSettings holds writes back in memory, so the file is read only after a sync; otherwise the
    // bytes could lack what was just stored.
    tradeSettings->sync();
    QFile f(tradeSettings->fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The older scrambled form: "obf:" + Base64 of the UTF-8 bytes XOR-ed with key.
QString legacyForm(const QString &password, const QByteArray &key)
{
    QByteArray bytes = password.toUtf8();
    // The key repeats over the bytes: with a 13-byte key, byte 13 is combined with key byte 0
    // again. The key must not be empty, as its size is the divisor. XOR undoes itself, so the same
    // step with the same key gives the password back.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes.at(i) ^ key.at(i % key.size()));
    return QStringLiteral("obf:") + QString::fromLatin1(bytes.toBase64());
}

// Finds the widgets of one window by object name. The pointers belong to that window, so a Form
// must not be used after its LoginWindow is gone.
struct Form
{
    explicit Form(LoginWindow &w)
        : user(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_username")))
        , password(w.findChild<QLineEdit *>(QStringLiteral("lineEdit_password")))
        , remember(w.findChild<QCheckBox *>(QStringLiteral("checkBox_rember")))
        , login(w.findChild<QPushButton *>(QStringLiteral("pushButton_login")))
        , guest(w.findChild<QPushButton *>(QStringLiteral("pushButton_guest")))
        , close(w.findChild<QPushButton *>(QStringLiteral("pushButton_close")))
        , skip(w.findChild<QPushButton *>(QStringLiteral("pushButton_skipUpdate")))
        , info(w.findChild<QLabel *>(QStringLiteral("label_info")))
        , reg(w.findChild<QLabel *>(QStringLiteral("label_reg")))
        , title(w.findChild<QLabel *>(QStringLiteral("label_windowTitle")))
    {
    }
    // findChild gives null when no child has both that name and that type. passwordRule checks
    // this once, so that a renamed widget shows up as a failed check and not as a null pointer
    // used later.
    bool complete() const { return user && password && remember && login && guest && close && skip && info && reg && title; }

    QLineEdit *user;
    QLineEdit *password;
    QCheckBox *remember;
    QPushButton *login;
    QPushButton *guest;
    QPushButton *close;
    QPushButton *skip;
    QLabel *info;
    QLabel *reg;
    QLabel *title;
};

} // namespace

// Both fakes are made before the test function builds its window and dropped in cleanup, after the
// window, a local of that function, has been destroyed. A window therefore never outlives the
// fakes it works with.
class LoginWindowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeSecretStore> store;
    std::unique_ptr<FakeDesktopServices> desktop;

    // Called before each test and not after it, so keys left behind by a test that stopped halfway
    // cannot reach the next one.
    static void clearRemembered()
    {
        for (const QString &key : {userKey, passwordKey, legacyKeyKey})
            tradeSettings->remove(key);
        tradeSettings->sync();
    }

private slots:
    // Qt Test runs this before each data row too, so no row sees the secrets, opened links or
    // settings of the row before.
    void init()
    {
        store = std::make_unique<FakeSecretStore>();
        desktop = std::make_unique<FakeDesktopServices>();
        clearRemembered();
    }
    void cleanup()
    {
        store.reset();
        desktop.reset();
        // The scale is global, and a failed check leaves the test function at once. Resetting it
        // here, where control comes in either case, keeps a scale of 2.0 out of the next test.
        publishUiScale(1.0, 1.0);
    }

    void passwordRule_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("12 characters") << "alice" << "abcdefghijkl" << true;
        QTest::newRow("13 characters") << "alice" << "abcdefghijklm" << false;
        // Tells characters from bytes: these 12 characters take 36 bytes in UTF-8, so a limit
        // counted in bytes would refuse them.
        QTest::newRow("12 Chinese characters") << "alice" << QString(12, QChar(0x5bc6)) << true;
        QTest::newRow("empty password") << "alice" << "" << false;
        QTest::newRow("empty user name is not checked") << "" << "secret" << true;
    }
    void passwordRule()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        ScriptedPrompts prompts;
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        QVERIFY(f.complete());
        // The spy has to exist before the click, since it records only signals emitted after it
        // was made.
        QSignalSpy showmain(&w, &LoginWindow::showmain);
        f.user->setText(user);
        f.password->setText(password);
        QTest::mouseClick(f.login, Qt::LeftButton);
        QCOMPARE(showmain.size(), sent ? 1 : 0);
        QCOMPARE(w.userName(), user);
        QCOMPARE(w.password(), password);
        // Nothing in this test answers the login, so after an accepted click the button stays
        // disabled with its busy text. A refused one leaves it ready for another try.
        QCOMPARE(f.login->isEnabled(), !sent);
        QCOMPARE(f.login->text(), sent ? QStringLiteral("登录中...") : QStringLiteral("登录"));
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), sent ? 0 : 1);
        if (!sent) {
            QCOMPARE(messages.first().title, QStringLiteral("提示"));
            QCOMPARE(messages.first().text, QStringLiteral("密码不能为空或者不超过12个字符！"));
        }
    }

    void buttonStates()
    {
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        w.setUpdating(true);
        QVERIFY(!f.login->isEnabled());
        QCOMPARE(f.login->text(), QStringLiteral("更新数据中..."));
        w.setUpdating(false);
        QVERIFY(f.login->isEnabled());
        QCOMPARE(f.login->text(), QStringLiteral("登录"));
        w.setLoggingIn(true);
        QCOMPARE(f.login->text(), QStringLiteral("登录中..."));
        w.setLoggingIn(false);
        QVERIFY(f.login->isEnabled());

        // isHidden and not isVisible: the window is never shown here, so isVisible would be false
        // for the button whatever setSkipUpdateVisible did.
        QVERIFY(f.skip->isHidden());
        QSignalSpy skip(&w, &LoginWindow::skipStartupUpdateRequested);
        w.setSkipUpdateVisible(true);
        QVERIFY(!f.skip->isHidden());
        // click() does nothing on a disabled button, so this has to hold for the signal counted
        // below.
        QVERIFY(f.skip->isEnabled());
        f.skip->click();
        QCOMPARE(skip.size(), 1);
        w.setSkipUpdateVisible(false);
        QVERIFY(f.skip->isHidden());
        QVERIFY(!f.skip->isEnabled());
    }

    void statusLineAndClose()
    {
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        w.show();
        QCOMPARE(f.info->text(), QStringLiteral("准备就绪"));
        // The second argument decides: 0 puts the text on the status line, while 1, used further
        // down, hides the window and leaves the line as it was.
        w.loginmsg(QStringLiteral("更新模型数据..."), 0);
        QCOMPARE(f.info->text(), QStringLiteral("更新模型数据..."));
        w.shownetinfo(linkReport, QStringLiteral("连接服务器失败"), 3);
        QCOMPARE(f.info->text(), QStringLiteral("连接服务器失败"));
        // With 1 as the last argument the text is ignored, whereas the 3 above replaced the line.
        w.shownetinfo(linkReport, QStringLiteral("聊天"), 1);
        QCOMPARE(f.info->text(), QStringLiteral("连接服务器失败"));
        w.loginmsg(QStringLiteral("登录成功"), 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.info->text(), QStringLiteral("连接服务器失败"));

        // The login message has just hidden the window. Without showing it again, the check after
        // the close click would hold even if the button did nothing.
        w.show();
        QSignalSpy exit(&w, &LoginWindow::exitmain);
        f.close->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(exit.size(), 1);
    }

    // Window and button sizes are the 1.0 sizes times the scale: at 0.75, 620 x 460 becomes 465 x
    // 345 and 240 x 36 becomes 180 x 27.
    void sizesFollowTheScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("login");
        QTest::addColumn<int>("titlePoints");
        QTest::newRow("1.0") << 1.0 << QSize(620, 460) << QSize(240, 36) << 11;
        QTest::newRow("2.0") << 2.0 << QSize(1240, 920) << QSize(480, 72) << 22;
        // The floors of the sheet hold below 1.0: h(22) = 8 gives 11.
        QTest::newRow("0.75") << 0.75 << QSize(465, 345) << QSize(180, 27) << 11;
    }
    void sizesFollowTheScale()
    {
        QFETCH(double, scale);
        QFETCH(QSize, window);
        QFETCH(QSize, login);
        QFETCH(int, titlePoints);
        // Published before the window is built, so the scale is in place when the constructor
        // runs.
        publishUiScale(scale, 1.0);
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        // Qt applies style sheets when a widget is polished, normally at its first show. This
        // window is never shown, so without these two calls the title could still have its
        // unstyled font.
        w.ensurePolished();
        f.title->ensurePolished();
        QCOMPARE(w.size(), window);
        // Minimum and maximum equal to the size mean the user cannot resize the window.
        QCOMPARE(w.minimumSize(), window);
        QCOMPARE(w.maximumSize(), window);
        QCOMPARE(f.login->minimumSize(), login);
        QCOMPARE(f.login->maximumSize(), login);
        // pointSize() gives -1 for a font set in pixels, so this also requires the title font to
        // be set in points.
        QCOMPARE(f.title->font().pointSize(), titlePoints);
        // The line edits keep their width and scale their height.
        QCOMPARE(f.user->maximumSize(), QSize(240, LoginWindow::px(34)));
    }

    void linksOpenThroughTheDesktopServices()
    {
        // The button's address is built from this base, and the last line of the test puts the
        // default endpoints back for the tests that follow.
        serverEndpoints.siteBase = QStringLiteral("https://site.test");
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        f.guest->click();
        QCOMPARE(desktop->opened, QList<QUrl>{QUrl(QStringLiteral("https://site.test/register"))});

        // A link text that could break out of the attribute is escaped.
        w.setHelpLink(QStringLiteral("https://site.test/help?a=1&b=\"><script>x</script>"));
        QVERIFY(f.reg->text().contains(QStringLiteral("a=1&amp;b=&quot;&gt;&lt;script&gt;")));
        QVERIFY(!f.reg->text().contains(QStringLiteral("<script>")));
        // With this on, QLabel would open links by itself and they would never reach the fake.
        QVERIFY(!f.reg->openExternalLinks());
        // The signal is emitted by hand in place of a mouse click on the link text, so any address
        // can be tried.
        emit f.reg->linkActivated(QStringLiteral("https://site.test/help"));
        emit f.reg->linkActivated(QStringLiteral("file:///etc/passwd"));
        // Two in all: the register page from the button and the help page. The file: link adds
        // nothing.
        QCOMPARE(desktop->opened.size(), 2);
        QCOMPARE(desktop->opened.last(), QUrl(QStringLiteral("https://site.test/help")));
        serverEndpoints = ServerEndpoints();
    }

    // Each stored form of "Setup/passward": what the form shows and what the
    // file keeps afterwards.
    void storedForms_data()
    {
        const QByteArray key = "K3y-of-13-chr";
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("legacyKey");
        QTest::addColumn<QString>("secret"); // in the store under user; empty: none
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("keptPassward");

        // "kc1:" holds no password; it only says that one is in the store under the user name.
        QTest::newRow("mark with the secret in the store")
            << "alice" << "kc1:" << "" << "s3cret" << true << "s3cret" << true << "kc1:";
        // The mark points nowhere: it goes, the name stays.
        QTest::newRow("mark with the secret missing") << "alice" << "kc1:" << "" << "" << true << "" << true << absent;
        // Perhaps the service is only down today: the mark stays.
        QTest::newRow("mark without a store") << "alice" << "kc1:" << "" << "" << false << "" << true << "kc1:";
        // The password mixes Chinese and ASCII, 6 + 4 = 10 bytes in UTF-8, so it comes back right
        // only if the bytes are decoded as UTF-8 after the XOR.
        QTest::newRow("obf with the legacy key")
            << "alice" << legacyForm(QStringLiteral("密码pw12"), key) << QString::fromLatin1(key) << "" << true
            << "密码pw12" << true << absent;
        // Without the key the text cannot be read back: the field stays empty and the stored value
        // goes, but name and tick remain.
        QTest::newRow("obf without the legacy key")
            << "alice" << legacyForm(QStringLiteral("pw"), key) << "" << "" << true << "" << true << absent;
        // A value with neither prefix is taken as the password itself. It is shown once and
        // removed from the settings by the loading.
        QTest::newRow("plain") << "alice" << "plainpw" << "" << "" << true << "plainpw" << true << absent;
        QTest::newRow("plain without a user name") << "" << "plainpw" << "" << "" << true << "plainpw" << true << absent;
        // Base64 ignores what is not of its alphabet: nothing is left.
        QTest::newRow("corrupt Base64") << "alice" << "obf:!!!***" << QString::fromLatin1(key) << "" << true << ""
                                        << true << absent;
        // The one row that leaves the box unticked; each of the others has a name or a stored
        // password, and either is enough for the tick.
        QTest::newRow("nothing remembered") << "" << "" << "" << "" << true << "" << false << absent;
    }
    void storedForms()
    {
        QFETCH(QString, user);
        QFETCH(QString, stored);
        QFETCH(QString, legacyKey);
        QFETCH(QString, secret);
        QFETCH(bool, storeAvailable);
        QFETCH(QString, field);
        QFETCH(bool, checked);
        QFETCH(QString, keptPassward);

        // An empty column means that the key is not written at all. Storing an empty string would
        // create the key, and storedValue would no longer report it as absent.
        if (!user.isEmpty())
            tradeSettings->setValue(userKey, user);
        if (!stored.isEmpty())
            tradeSettings->setValue(passwordKey, stored);
        if (!legacyKey.isEmpty())
            tradeSettings->setValue(legacyKeyKey, legacyKey);
        tradeSettings->sync();
        if (!secret.isEmpty())
            store->secrets.insert(user, secret);
        store->setAvailable(storeAvailable);

        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        w.loadRememberedLogin();
        // Runs the event loop until the store has answered, because a password kept there reaches
        // the field only with that answer.
        QTRY_COMPARE(store->pendingAnswers(), 0);
        QCOMPARE(f.user->text(), user);
        QCOMPARE(f.password->text(), field);
        QCOMPARE(f.remember->isChecked(), checked);
        QCOMPARE(storedValue(passwordKey), keptPassward);
        QCOMPARE(storedValue(userKey), user.isEmpty() ? absent : user);
        // Loading never writes a secret anywhere.
        for (const auto &call : store->calls())
            QCOMPARE(call.kind, FakeSecretStore::LoadCall);
        // Searched only where a password was recovered and its key removed, which leaves the rows
        // with a readable obf or plain value. The row with nothing stored must stay out: every
        // byte array contains the empty one.
        if (!field.isEmpty() && keptPassward == absent)
            QVERIFY(!settingsFileBytes().contains(stored.toUtf8()));
    }

    void tickingRememberStoresTheNameOnly()
    {
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        f.user->setText(QStringLiteral("alice"));
        f.password->setText(QStringLiteral("pw-typed"));
        f.remember->setChecked(true);
        // The tick writes the name at once, without waiting for a login. The password stays in the
        // field until saveRememberedLogin.
        QCOMPARE(storedValue(userKey), QStringLiteral("alice"));
        QCOMPARE(storedValue(passwordKey), absent);
        QVERIFY(!settingsFileBytes().contains("pw-typed"));
        // Lets anything still pending finish first, so that a late request to the store would show
        // in the calls.
        QTRY_COMPARE(store->pendingAnswers(), 0);
        QVERIFY(store->calls().isEmpty());

        // A later successful login stores the fields as they are then.
        f.user->setText(QStringLiteral("bob"));
        f.password->setText(QStringLiteral("pw-later"));
        w.saveRememberedLogin();
        // Needs the waiting form: the mark is written only after the store has confirmed the
        // secret, so it never points to a password that was not kept.
        QTRY_COMPARE(storedValue(passwordKey), QStringLiteral("kc1:"));
        QCOMPARE(storedValue(userKey), QStringLiteral("bob"));
        // Comparing the whole table also proves that no entry was made for alice, the name ticked
        // earlier.
        QCOMPARE(store->secrets, (QHash<QString, QString>{{QStringLiteral("bob"), QStringLiteral("pw-later")}}));
        QVERIFY(!settingsFileBytes().contains("pw-later"));

        // Unticking forgets both keys and the stored secret.
        f.remember->setChecked(false);
        QCOMPARE(storedValue(userKey), absent);
        QCOMPARE(storedValue(passwordKey), absent);
        // The settings keys are gone straight away, but the store removes its entry in its own
        // time, hence the wait.
        QTRY_VERIFY(store->secrets.isEmpty());
    }

    // A later login drops the secret of a name no longer remembered. The
    // same name keeps its mark while the store writes the new password: a
    // program that ends before the store answers still remembers the login.
    void loginAgainStoresTheNewSecret_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("markWhileWriting");
        QTest::newRow("another name drops the old secret") << "bob" << absent;
        QTest::newRow("the same name keeps its mark") << "alice" << "kc1:";
    }
    void loginAgainStoresTheNewSecret()
    {
        QFETCH(QString, user);
        QFETCH(QString, markWhileWriting);
        tradeSettings->setValue(userKey, QStringLiteral("alice"));
        tradeSettings->setValue(passwordKey, QStringLiteral("kc1:"));
        store->secrets.insert(QStringLiteral("alice"), QStringLiteral("old"));
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        w.loadRememberedLogin();
        // The old password must have arrived before the fields are overwritten, or the late answer
        // could replace the new text.
        QTRY_COMPARE(f.password->text(), QStringLiteral("old"));
        f.user->setText(user);
        f.password->setText(QStringLiteral("new"));
        w.saveRememberedLogin();
        // Must stay a plain compare right after the save, before the event loop runs again. Once
        // the store has answered, both rows read "kc1:" and the difference is gone.
        QCOMPARE(storedValue(passwordKey), markWhileWriting);
        QTRY_COMPARE(store->pendingAnswers(), 0);
        // One entry only: for bob, alice's old secret has been removed; for alice, the new
        // password has replaced it.
        QCOMPARE(store->secrets, (QHash<QString, QString>{{user, QStringLiteral("new")}}));
        QCOMPARE(storedValue(userKey), user);
        QCOMPARE(storedValue(passwordKey), QStringLiteral("kc1:"));
    }

    // Two ways to fail that must end alike: a store that is not there, and one that is there but
    // turns the write down.
    void withoutAStoreOnlyTheNameIsRemembered_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("failing");
        QTest::newRow("no secret service") << false << false;
        QTest::newRow("store refuses") << true << true;
    }
    void withoutAStoreOnlyTheNameIsRemembered()
    {
        QFETCH(bool, available);
        QFETCH(bool, failing);
        store->setAvailable(available);
        store->setFailing(failing);
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        Form f(w);
        f.user->setText(QStringLiteral("alice"));
        f.password->setText(QStringLiteral("pw-login"));
        f.remember->setChecked(true);
        w.saveRememberedLogin();
        // In the refusing case the outcome is known only after the answer, so the checks wait for
        // it.
        QTRY_COMPARE(store->pendingAnswers(), 0);
        QCOMPARE(storedValue(userKey), QStringLiteral("alice"));
        QCOMPARE(storedValue(passwordKey), absent);
        QVERIFY(store->secrets.isEmpty());
        QVERIFY(!settingsFileBytes().contains("pw-login"));

        // The next start shows the name, an empty password and "记住".
        LoginWindow next(nullptr, LoginWindow::Startup::Skip);
        Form g(next);
        next.loadRememberedLogin();
        // Waiting here makes the empty password a final result and not merely one that has yet to
        // arrive.
        QTRY_COMPARE(store->pendingAnswers(), 0);
        QCOMPARE(g.user->text(), QStringLiteral("alice"));
        QVERIFY(g.password->text().isEmpty());
        QVERIFY(g.remember->isChecked());
    }

    // No field is touched: the password that loading put into the form is what the save hands to
    // the store.
    void legacyPasswordIsStoredProtectedAfterLogin()
    {
        tradeSettings->setValue(userKey, QStringLiteral("alice"));
        tradeSettings->setValue(passwordKey, QStringLiteral("plainpw"));
        LoginWindow w(nullptr, LoginWindow::Startup::Skip);
        w.loadRememberedLogin();
        // Loading alone removes the plain value. Until the login succeeds and is saved, the
        // password exists only in the form.
        QCOMPARE(storedValue(passwordKey), absent);
        w.saveRememberedLogin();
        QTRY_COMPARE(storedValue(passwordKey), QStringLiteral("kc1:"));
        QCOMPARE(store->secrets.value(QStringLiteral("alice")), QStringLiteral("plainpw"));
        QVERIFY(!settingsFileBytes().contains("plainpw"));
    }
};
KELVANE_TEST(LoginWindowTest)

#include "tst_loginwindow.moc"
