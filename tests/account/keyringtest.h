#pragma once

#include "account/login.h"
#include "data/secretstore.h"

#include <string>

namespace riz::test {

// The login's view of a main window that is not there.
struct NoWindowLoginHost final : TLoginHost
{
    void SetTerminating() override { Terminating = true; }
    void SetNewUserRegistered(bool) override {}
    void UpdateTrayItems() override {}
    void SetTrayIconVisible(bool) override {}
    void EnableAccountItems(bool) override {}
    void Exit() override {}
    bool Terminating = false;
};

// What the program's keyring entry for a key holds, read by a store of its own; "<none>"
// when there is none or the store did not answer.
inline std::string InKeyring(const std::string& key)
{
    TKeychainSecretStore store;
    std::string secret;
    return store.Read(key, secret) == ISecretStore::TResult::Ok ? secret : "<none>";
}

} // namespace riz::test
