/*
 * Defines the global cipher holder. The constructor loads the public key and marker from a named
 * key file or from the compiled-in constants, then draws the session key. A key file that cannot
 * be loaded records its reason and returns before any key is set; Crypt then throws RefusalText
 * instead of handing out the cipher.
 */
#include "tasks/datacollectionencryption.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "protocol/serverenvelope.h"
#include "protocol/servicekey.h"

#include <stdexcept>

namespace riz {

TDataCollectionEncryption* DataCollectionEncryption = nullptr;

TDataCollectionEncryption::TDataCollectionEncryption(std::uint32_t seed, const std::string& keyFile)
    : m_crypt(seed), m_keyFile(keyFile)
{
    TZKPrivateKey key;
    // An empty name selects the compiled-in key.
    if (!keyFile.empty()) {
        if (!key.Load(keyFile, m_keyError, /*publicOnly=*/true)) {
            // Load may fail without giving a reason; the fallback keeps m_keyError non-empty,
            // which is what Crypt tests.
            if (m_keyError.empty())
                m_keyError = "not a key file";
            // No key at all: the compiled-in one is the development key, which another
            // service's operator did not mean and whose private half is no secret.
            Trace("the service's key file " + keyFile + " cannot be used (" + m_keyError +
                  "): nothing is sent");
            return;
        }
        m_crypt.SetPublicKey("0x" + key.PublicExponent.ToHex(), "0x" + key.Modulus.ToHex());
        m_crypt.SetMarker(key.Marker);
    } else {
        m_crypt.SetPublicKey(kServicePublicExponent, kServiceModulus);
        m_crypt.SetMarker(kServiceMarker);
    }
    // A session key is drawn only once a key has been set.
    m_crypt.GenerateSessionKey();
}

const TZKCrypt& TDataCollectionEncryption::Crypt() const
{
    if (!m_keyError.empty())
        throw std::runtime_error(RefusalText());
    return m_crypt;
}

std::string TDataCollectionEncryption::RefusalText() const
{
    return m_keyError.empty() ? std::string() : Format(LoadStr(11880), m_keyFile, m_keyError);
}

} // namespace riz
