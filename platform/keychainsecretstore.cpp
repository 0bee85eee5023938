/*
 * Each operation asks available() first. Without a store answerUnavailable queues the answer;
 * otherwise a QtKeychain job for the service and key goes to runJob, which starts it and turns its
 * outcome into a Result through resultOf. Jobs delete themselves once finished, so nothing here
 * keeps track of them. The probe behind available() runs once per process and its answer is shared
 * by every KeychainSecretStore.
 */
#include "keychainsecretstore.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QtDebug>

#include <qt5keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
// Selects the D-Bus probe in probeSecretService; on platforms without this macro the probe simply
// answers true.
#define KELVANE_SECRET_SERVICE_ON_DBUS 1
#endif

namespace {

SecretStore::Result resultOf(const QKeychain::Job &job)
{
    SecretStore::Result r;
    switch (job.error()) {
    case QKeychain::NoError: r.status = SecretStore::Result::Ok; break;
    case QKeychain::EntryNotFound: r.status = SecretStore::Result::NotFound; break;
    // Both errors mean that no store can answer, so callers see the same status as when the probe
    // found none.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: r.status = SecretStore::Result::Unavailable; break;
    default: r.status = SecretStore::Result::Failed; break;
    }
    if (!r.ok())
        r.error = job.errorString();
    return r;
}

// Answers without a store, from the event loop like a job would.
void answerUnavailable(QObject *context, const SecretStore::Callback &done)
{
    if (!done)
        return;
    // The application object stands in for a null context, so the answer still comes through the
    // event loop.
    QObject *target = context ? context : QCoreApplication::instance();
    QTimer::singleShot(0, target, [done] {
        SecretStore::Result r;
        r.status = SecretStore::Result::Unavailable;
        r.error = QStringLiteral("no secret store on this desktop");
        done(r);
    });
}

// Runs job and hands its result to done while context lives.
void runJob(QKeychain::Job *job, QObject *context, const SecretStore::Callback &done)
{
    // The job is created with a bare new and has no other owner; it deletes itself after it has
    // finished.
    job->setAutoDelete(true);
    // Never the plain-text file QtKeychain offers where no store exists.
    job->setInsecureFallback(false);
    if (done) {
        // When a given context is destroyed the connection goes with it and the answer is dropped,
        // though the job still runs to its end. Without a context the job is its own receiver,
        // which lives long enough to deliver the signal.
        QObject::connect(job, &QKeychain::Job::finished, context ? context : job,
                         [done](QKeychain::Job *finished) {
                             SecretStore::Result r = resultOf(*finished);
                             // Only a read job carries a secret. For write and delete jobs the
                             // cast gives null and secret stays empty.
                             if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished); read && r.ok())
                                 r.secret = read->textData();
                             done(r);
                         });
    }
    // Started after the connection is made, so the finished signal cannot be missed.
    job->start();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : service(service)
{
}

bool KeychainSecretStore::available() const
{
    // The first call may block while the bus is asked. Later calls reuse the answer, so a secret
    // service that appears or goes away afterwards is not noticed until the program restarts.
    static const bool found = probeSecretService();
    return found;
}

void KeychainSecretStore::store(const QString &key, const QString &secret, QObject *context, Callback done)
{
    if (!available()) {
        answerUnavailable(context, done);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(secret);
    runJob(job, context, done);
}

void KeychainSecretStore::load(const QString &key, QObject *context, Callback done)
{
    if (!available()) {
        answerUnavailable(context, done);
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    runJob(job, context, done);
}

void KeychainSecretStore::remove(const QString &key, QObject *context, Callback done)
{
    if (!available()) {
        answerUnavailable(context, done);
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    runJob(job, context, done);
}

bool KeychainSecretStore::probeSecretService()
{
#ifdef KELVANE_SECRET_SERVICE_ON_DBUS
    // The address as the environment gives it; an "autolaunch:" address
    // would start a bus of our own, which holds no secrets.
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // For example, with no bus address set and XDG_RUNTIME_DIR at /run/user/1000, an existing
    // /run/user/1000/bus gives "unix:path=/run/user/1000/bus". If that socket is missing too, the
    // address stays empty and the probe answers false.
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = runtime + QStringLiteral("/bus");
        if (!runtime.isEmpty() && QFileInfo(socket).exists())
            address = QStringLiteral("unix:path=") + socket;
    }
    if (address.isEmpty() || address.startsWith(QLatin1String("autolaunch:")))
        return false;

    // A connection of our own: the shared session bus object would try to
    // start a bus when there is none.
    const QString name = QStringLiteral("kelvane-secret-probe");
    bool found = false;
    {
        // The inner block ends the life of bus before disconnectFromBus is called: a named
        // connection should not be closed while an object still refers to it.
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            // Any one of these names on the bus is enough.
            const QStringList services = {QStringLiteral("org.freedesktop.secrets"),
                                          QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};
            QDBusConnectionInterface *iface = bus.interface();
            for (const QString &s : services)
                found = found || (iface && iface->isServiceRegistered(s).value());
            if (!found) {
                // A service that is not running may still be one the bus can start on demand. The
                // bus lists those separately, so they are asked for only when no running one was
                // found.
                const QDBusMessage ask = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
                // Waits at most 3000 ms. An error or a timeout leaves the reply invalid, which
                // counts as no service.
                const QDBusReply<QStringList> names = bus.call(ask, QDBus::Block, 3000);
                for (const QString &s : services)
                    found = found || (names.isValid() && names.value().contains(s));
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    if (!found)
        qDebug() << "No secret service on the session bus: passwords are not remembered.";
    return found;
#else
    return true;
#endif
}
