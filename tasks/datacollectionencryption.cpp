#include "tasks/datacollectionencryption.h"

#include "platform/trace.h"
#include "protocol/serverenvelope.h"
#include "protocol/servicekey.h"

namespace riz {

TDataCollectionEncryption* DataCollectionEncryption = nullptr;

TDataCollectionEncryption::TDataCollectionEncryption(std::uint32_t seed, const std::string& keyFile)
    : m_crypt(seed)
{
    TZKPrivateKey key;
    if (!keyFile.empty() && key.Load(keyFile, m_keyError, /*publicOnly=*/true)) {
        m_crypt.SetPublicKey("0x" + key.PublicExponent.ToHex(), "0x" + key.Modulus.ToHex());
        m_crypt.SetMarker(key.Marker);
    } else {
        if (!m_keyError.empty())
            Trace("the service's key file " + keyFile + " is not used: " + m_keyError);
        m_crypt.SetPublicKey(kServicePublicExponent, kServiceModulus);
        m_crypt.SetMarker(kServiceMarker);
    }
    m_crypt.GenerateSessionKey();
}

} // namespace riz
