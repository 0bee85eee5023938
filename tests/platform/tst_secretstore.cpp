/*
 * Checks which addresses are handed to the desktop, and how secret stores answer. Store answers
 * arrive later through the event loop, so the tests first check that nothing came inside the call
 * and then wait with QTRY_COMPARE. The tests of the keychain store's probe point the D-Bus
 * environment variables at a missing bus or at a private one, so the result does not depend on the
 * desktop they run on. EnvGuard puts those variables back when its scope ends.
 */
#include "testmain.h"

#include "desktopservices.h"
#include "fakesecretstore.h"
#include "keychainsecretstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Sets an environment variable for one scope (unset when value is null).
class EnvGuard
{
public:
    // Keeps the pointer and not a copy of the name, so name must outlive the guard, as a string
    // literal does.
    EnvGuard(const char *name, const QByteArray &value)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        // Null and empty differ here: QByteArray() removes the variable, while an empty but
        // non-null value sets it to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        // The had flag is needed because qgetenv alone does not clearly tell an unset variable
        // from an empty one.
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    bool had;
    QByteArray old;
};

} // namespace

class DesktopServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void opensWebAddressesOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.example.net/register" << true;
        QTest::newRow("http") << "http://www.example.net/help?a=1" << true;
        // QUrl turns the scheme into lower case when parsing, so capitals must make no difference.
        QTest::newRow("scheme in capitals") << "HTTPS://www.example.net/" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:someone@example.net" << false;
        QTest::newRow("other protocol") << "ftp://example.net/x" << false;
        // The scheme is allowed, but three slashes leave the host empty, which is enough to refuse
        // it.
        QTest::newRow("no host") << "https:///etc/passwd" << false;
        QTest::newRow("relative") << "register" << false;
        QTest::newRow("empty") << "" << false;
    }
    void opensWebAddressesOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        FakeDesktopServices desktop;
        QCOMPARE(DesktopServices::openUrl(QUrl(url)), opened);
        // A refused address must not reach the desktop at all; the false result alone would not
        // show that. The fake is new for each row, so its list starts empty.
        QCOMPARE(desktop.opened.size(), opened ? 1 : 0);
    }
};

class SecretStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void fakeAnswersLaterAndOnlyWhileTheContextLives()
    {
        FakeSecretStore store;
        QCOMPARE(&SecretStore::instance(), static_cast<SecretStore *>(&store));
        QList<SecretStore::Result> answers;
        // Appends in order of arrival, so the indexes below follow the order of the requests.
        auto record = [&answers](const SecretStore::Result &r) { answers.append(r); };

        store.store(QStringLiteral("alice"), QStringLiteral("s3cret"), nullptr, record);
        QVERIFY(answers.isEmpty()); // never inside the call
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY(answers.at(0).ok());

        store.load(QStringLiteral("alice"), nullptr, record);
        store.load(QStringLiteral("bob"), nullptr, record);
        QTRY_COMPARE(answers.size(), 3);
        QCOMPARE(answers.at(1).secret, QStringLiteral("s3cret"));
        QCOMPARE(answers.at(2).status, SecretStore::Result::NotFound);

        auto *context = new QObject;
        store.remove(QStringLiteral("alice"), context, record);
        // The context dies before the answer is delivered: the secret is still removed, but the
        // callback must not run.
        delete context;
        // Waiting until nothing is pending comes first; otherwise the unchanged count of 3 could
        // just mean that the answer was still on its way.
        QTRY_COMPARE(store.pendingAnswers(), 0);
        QCOMPARE(answers.size(), 3);
        QVERIFY(!store.secrets.contains(QStringLiteral("alice")));

        store.setAvailable(false);
        store.store(QStringLiteral("carol"), QStringLiteral("x"), nullptr, record);
        QTRY_COMPARE(answers.size(), 4);
        QCOMPARE(answers.at(3).status, SecretStore::Result::Unavailable);
        // alice was removed above, so an empty map shows that carol was not kept.
        QVERIFY(store.secrets.isEmpty());
    }

    void noSessionBusMeansNoStore_data()
    {
        QTest::addColumn<QByteArray>("busAddress");
        QTest::addColumn<QByteArray>("runtimeDir");
        QTest::newRow("no bus at all") << QByteArray() << QByteArray();
        QTest::newRow("bus socket missing") << QByteArray("unix:path=/nonexistent/kelvane-bus") << QByteArray();
        QTest::newRow("runtime folder without a bus") << QByteArray() << QByteArray("/nonexistent/kelvane-run");
        // Would start a bus of its own, which holds no secrets.
        QTest::newRow("autolaunch") << QByteArray("autolaunch:") << QByteArray();
    }
    void noSessionBusMeansNoStore()
    {
        QFETCH(QByteArray, busAddress);
        QFETCH(QByteArray, runtimeDir);
        const EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", busAddress);
        // The runtime folder must be set too, since a bus can be found through its "bus" socket
        // when no address is given.
        const EnvGuard runtime("XDG_RUNTIME_DIR", runtimeDir);
        QVERIFY(!KeychainSecretStore::probeSecretService());
    }

    // A bus of our own: without a secret service on it the store is
    // unavailable; once a process owns "org.freedesktop.secrets" it is there.
    void probeLooksForTheSecretServiceOnTheBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QProcess bus;
        // With --nofork the daemon stays the child that bus controls, so terminate() below reaches
        // it. --print-address writes the address it chose as a line on stdout.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(bus.waitForStarted(5000));
        QVERIFY(bus.waitForReadyRead(5000));
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        {
            const EnvGuard env("DBUS_SESSION_BUS_ADDRESS", address);
            // This probe and the one below use the same bus and differ only in the registered
            // name, so the probe has to look anew on each call.
            QVERIFY(!KeychainSecretStore::probeSecretService());

            const QString name = QStringLiteral("kelvane-test-secrets");
            {
                // The inner block drops this reference; a named connection closes only when
                // disconnectFromBus is called and no QDBusConnection object still refers to it.
                QDBusConnection owner = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
                QVERIFY(owner.isConnected());
                QVERIFY(owner.registerService(QStringLiteral("org.freedesktop.secrets")));
                QVERIFY(KeychainSecretStore::probeSecretService());
            }
            QDBusConnection::disconnectFromBus(name);
        }
        bus.terminate();
        QVERIFY(bus.waitForFinished(5000));
    }

    void unavailableStoreAnswersUnavailableAndKeepsNothing()
    {
        KeychainSecretStore store(QStringLiteral("kelvane-test"));
        // Skipping here also keeps the test from writing to a real secret service of the user.
        if (store.available())
            QSKIP("this desktop has a secret service");
        QList<SecretStore::Result> answers;
        QObject context;
        auto record = [&answers](const SecretStore::Result &r) { answers.append(r); };
        store.store(QStringLiteral("alice"), QStringLiteral("s3cret"), &context, record);
        store.load(QStringLiteral("alice"), &context, record);
        store.remove(QStringLiteral("alice"), &context, record);
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers.size(), 3);
        for (const SecretStore::Result &r : answers)
            QCOMPARE(r.status, SecretStore::Result::Unavailable);
        // Index 1 is the answer to load(): it must carry no secret although alice was stored just
        // before.
        QVERIFY(answers.at(1).secret.isEmpty());
    }
};

KELVANE_TEST(DesktopServicesTest)
KELVANE_TEST(SecretStoreTest)

#include "tst_secretstore.moc"
