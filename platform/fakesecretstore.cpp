/*
 * Each operation logs its call at once, then hands answerLater a closure that reads or changes the
 * secrets when the event loop runs it. The closures look at isAvailable, failing and secrets at
 * that moment, so a setting changed between a call and its answer decides the result. Without a
 * running event loop nothing is answered and pending stays up.
 */
#include "fakesecretstore.h"

#include <QPointer>
#include <QTimer>

FakeSecretStore::FakeSecretStore()
    : previous(SecretStore::install(this))
{
}

FakeSecretStore::~FakeSecretStore()
{
    // Nested fakes have to go in reverse order of creation: each puts back the pointer it found,
    // which could otherwise name a destroyed store.
    SecretStore::install(previous);
}

void FakeSecretStore::answerLater(QObject *context, Callback done, std::function<Result()> work)
{
    // The change happens when the answer comes, as with a real store.
    // Counted down even when the context is gone and the answer dropped.
    ++pending;
    // With anchor as the receiver, a queued answer is dropped when the fake is destroyed, so the
    // captured this cannot dangle.
    QTimer::singleShot(0, &anchor,
                       [this, context = QPointer<QObject>(context), hasContext = context != nullptr,
                        done = std::move(done), work = std::move(work)] {
                           --pending;
                           const Result r = work();
                           // A destroyed context and a null one both read as null here; hasContext
                           // tells them apart, and only the destroyed one suppresses the answer.
                           if (done && (!hasContext || context))
                               done(r);
                       });
}

void FakeSecretStore::store(const QString &key, const QString &secret, QObject *context, Callback done)
{
    callLog.append({StoreCall, key});
    answerLater(context, std::move(done), [this, key, secret] {
        Result r;
        if (!isAvailable) {
            r.status = Result::Unavailable;
        } else if (failing) {
            // The status stays at Failed, the default of Result.
            r.error = QStringLiteral("refused");
        } else {
            secrets.insert(key, secret);
            r.status = Result::Ok;
        }
        return r;
    });
}

void FakeSecretStore::load(const QString &key, QObject *context, Callback done)
{
    callLog.append({LoadCall, key});
    answerLater(context, std::move(done), [this, key] {
        Result r;
        if (!isAvailable) {
            // failing is not consulted for loads, which go on answering from secrets.
            r.status = Result::Unavailable;
        } else if (!secrets.contains(key)) {
            r.status = Result::NotFound;
        } else {
            r.status = Result::Ok;
            r.secret = secrets.value(key);
        }
        return r;
    });
}

void FakeSecretStore::remove(const QString &key, QObject *context, Callback done)
{
    callLog.append({RemoveCall, key});
    answerLater(context, std::move(done), [this, key] {
        Result r;
        if (!isAvailable) {
            r.status = Result::Unavailable;
        } else if (failing) {
            r.error = QStringLiteral("refused");
        } else {
            // The hash returns how many entries it removed, so an absent key gives 0 and NotFound.
            r.status = secrets.remove(key) > 0 ? Result::Ok : Result::NotFound;
        }
        return r;
    });
}
