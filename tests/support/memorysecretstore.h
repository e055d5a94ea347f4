#pragma once

#include "data/secretstore.h"

#include <map>
#include <string>

namespace riz::test {

// A secret store in memory that counts its calls and can be made to refuse everything, as a
// store does that is locked and not unlocked.
class MemorySecretStore final : public ISecretStore
{
public:
    TResult Read(const std::string& key, std::string& secret) override
    {
        ++Calls;
        if (Refusing)
            return TResult::Failed;
        const auto it = Secrets.find(key);
        if (it == Secrets.end())
            return TResult::NotFound;
        secret = it->second;
        return TResult::Ok;
    }
    TResult Write(const std::string& key, const std::string& secret) override
    {
        ++Calls;
        if (Refusing)
            return TResult::Failed;
        Secrets[key] = secret;
        return TResult::Ok;
    }
    TResult Remove(const std::string& key) override
    {
        ++Calls;
        if (Refusing)
            return TResult::Failed;
        Secrets.erase(key);
        return TResult::Ok;
    }

    std::map<std::string, std::string> Secrets;
    bool Refusing = false;
    int Calls = 0;
};

} // namespace riz::test
