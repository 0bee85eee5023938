/*
 * Holds the process-wide choice of store: the installed pointer when set, otherwise a
 * KeychainSecretStore built on first use.
 */
#include "secretstore.h"

#include "keychainsecretstore.h"

namespace {
SecretStore *installed = nullptr;
} // namespace

SecretStore::~SecretStore() = default;

SecretStore &SecretStore::instance()
{
    static KeychainSecretStore desktop;
    return installed ? *installed : desktop;
}

SecretStore *SecretStore::install(SecretStore *store)
{
    SecretStore *previous = installed;
    installed = store;
    return previous;
}
