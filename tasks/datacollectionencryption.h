#pragma once

#include "protocol/zkcrypt.h"

#include <cstdint>
#include <string>

namespace riz {

// Holds the program's one cipher: seeded with the time of its creation, loaded with the
// service's public key and marker, and with a session key drawn once for the whole run. The key
// is the one compiled in, or the one of a key file (AppParam's sServiceKeyFile): the public half
// riz-keygen writes for an installed service, or that service's own key file.
//
// A key file that is named and cannot be used leaves the holder without a key: every request
// is refused before it is made (Crypt raises the reason, which the runner shows and the command
// line reports), never sent under the compiled-in development key, whose private half anyone
// may have.
class TDataCollectionEncryption final
{
public:
    explicit TDataCollectionEncryption(std::uint32_t seed, const std::string& keyFile = {});
    // The cipher; raises std::runtime_error with the user's text (11880) when the named key
    // file could not be used.
    const TZKCrypt& Crypt() const;
    // Why the key file could not be used (English); empty when it was, or none was given.
    const std::string& KeyError() const { return m_keyError; }
    // What the user is told when the key file cannot be used (11880: the file and why); empty
    // when the key is usable.
    std::string RefusalText() const;

private:
    TZKCrypt m_crypt;
    std::string m_keyFile;
    std::string m_keyError;
};

extern TDataCollectionEncryption* DataCollectionEncryption;

} // namespace riz
