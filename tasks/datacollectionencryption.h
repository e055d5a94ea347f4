#pragma once

#include "protocol/zkcrypt.h"

#include <cstdint>
#include <string>

namespace riz {

// Holds the program's one cipher: seeded with the time of its creation, loaded with the
// service's public key and marker, and with a session key drawn once for the whole run. The key
// is the one compiled in, or the one of a key file (AppParam's sServiceKeyFile): the public half
// riz-keygen writes for an installed service, or that service's own key file.
class TDataCollectionEncryption final
{
public:
    explicit TDataCollectionEncryption(std::uint32_t seed, const std::string& keyFile = {});
    const TZKCrypt& Crypt() const { return m_crypt; }
    // Why the key file could not be used (English); empty when it was, or none was given.
    // Without it the compiled-in key is used.
    const std::string& KeyError() const { return m_keyError; }

private:
    TZKCrypt m_crypt;
    std::string m_keyError;
};

extern TDataCollectionEncryption* DataCollectionEncryption;

} // namespace riz
