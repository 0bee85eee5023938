#pragma once

// A secret store for tests: secrets in memory, answers from the event loop
// like the desktop's, every call recorded. It installs itself for its
// lifetime and puts back the store it replaced when destroyed.

#include "secretstore.h"

#include <QHash>
#include <QList>
#include <QObject>

class FakeSecretStore : public SecretStore
{
public:
    enum CallKind { StoreCall, LoadCall, RemoveCall };
    struct Call
    {
        CallKind kind;
        QString key;
    };

    FakeSecretStore();
    ~FakeSecretStore() override;
    FakeSecretStore(const FakeSecretStore &) = delete;
    FakeSecretStore &operator=(const FakeSecretStore &) = delete;

    // Unavailable: every call answers Unavailable and keeps nothing.
    void setAvailable(bool on) { isAvailable = on; }
    // Failing: store and remove answer Failed and change nothing.
    void setFailing(bool on) { failing = on; }

    QHash<QString, QString> secrets;
    const QList<Call> &calls() const { return callLog; }
    // Calls not answered yet.
    int pendingAnswers() const { return pending; }

    bool available() const override { return isAvailable; }
    void store(const QString &key, const QString &secret, QObject *context, Callback done) override;
    void load(const QString &key, QObject *context, Callback done) override;
    void remove(const QString &key, QObject *context, Callback done) override;

private:
    void answerLater(QObject *context, Callback done, std::function<Result()> work);

    SecretStore *previous = nullptr;
    // Answers still queued die with the fake.
    QObject anchor;
    bool isAvailable = true;
    bool failing = false;
    int pending = 0;
    QList<Call> callLog;
};
