#pragma once

// Secrets the program keeps for the user (the remembered password), held by
// the desktop's secret store and never by a settings file.
//
// SecretStore::instance() is the desktop's store (keychainsecretstore.h);
// a test installs FakeSecretStore (fakesecretstore.h). Every operation
// answers once, later, from the event loop (never inside the call), and
// only while its context object lives. No secret is ever written to the
// debug output.
//
// GUI thread only.

#include <QString>

#include <functional>

class QObject;

class SecretStore
{
public:
    struct Result
    {
        enum Status {
            Ok,          // done; for load, secret holds the value
            NotFound,    // no secret under that key
            Unavailable, // no secret store on this desktop
            Failed,      // the store refused or broke (error says why)
        };
        Status status = Failed;
        QString secret;
        QString error;

        bool ok() const { return status == Ok; }
    };
    using Callback = std::function<void(const Result &)>;

    virtual ~SecretStore();

    // Whether a store is there to hold secrets. Without one every operation
    // answers Unavailable and nothing is kept anywhere else.
    virtual bool available() const = 0;
    // done may be empty; context may be null (the answer is then dropped
    // unless done is set, and arrives whatever object goes away).
    virtual void store(const QString &key, const QString &secret, QObject *context, Callback done) = 0;
    virtual void load(const QString &key, QObject *context, Callback done) = 0;
    virtual void remove(const QString &key, QObject *context, Callback done) = 0;

    // The store in use: the installed one, else the desktop's.
    static SecretStore &instance();
    // Makes store the one in use (not owned; null goes back to the
    // desktop's) and returns the one it replaces.
    static SecretStore *install(SecretStore *store);
};
