#pragma once

// The desktop's secret store through QtKeychain: the Secret Service (or
// KWallet) on Linux, the credential store on Windows, the keychain on
// macOS. QtKeychain's plain-file fallback is off: without a store nothing
// is kept.
//
// On Linux the store counts as available when the session bus is reachable
// and a secret service is running or can be started on it; the answer is
// worked out once, on first use. A desktop without a session bus (CI, a
// bare X server) has none.

#include "secretstore.h"

class KeychainSecretStore : public SecretStore
{
public:
    // Secrets are kept under service, one per key.
    explicit KeychainSecretStore(const QString &service = QStringLiteral("kelvane"));

    bool available() const override;
    void store(const QString &key, const QString &secret, QObject *context, Callback done) override;
    void load(const QString &key, QObject *context, Callback done) override;
    void remove(const QString &key, QObject *context, Callback done) override;

    // Looks for a secret service on the session bus named by the
    // environment (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus);
    // never starts a bus. True on platforms without a session bus.
    static bool probeSecretService();

private:
    QString service;
};
