/*
 * Reads the service's key file and opens the encrypted requests the clients send. Parse collects
 * key=value lines into a TZKPrivateKey, then checks that the required fields are present and that
 * the modulus has the right size and parity. OpenRequest turns the key block's 6-bit digits into
 * one number and raises it to the private exponent. From the 320 bits this yields it takes five
 * session-key words and five digest words. It then decrypts the rest with TZKCrypt and checks the
 * digest and the marker before splitting off the time stamp. EncryptAnswer and AnswerHeader build
 * the answer side with the recovered session key.
 */
#include "protocol/serverenvelope.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace riz {
namespace {

// Allows at most kMaxBits/4 = 1024 hex digits and nothing but hex digits, so the LINT constructor
// can never reach its overflow or base panic. On false, out is left unchanged. A bare "0x" keeps
// its 'x', which is not a hex digit, so it fails.
bool ParseHex(const std::string& value, LINT& out)
{
    std::string digits = value;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > LINT::kMaxBits / 4)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out = LINT("0x" + digits);
    return true;
}

} // namespace

bool TZKPrivateKey::Load(const std::string& path, std::string& error, bool publicOnly)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read key file " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The whole file is read into memory and then parsed as text.
    return Parse(ss.str(), error, publicOnly);
}

bool TZKPrivateKey::Parse(const std::string& text, std::string& error, bool publicOnly)
{
    std::istringstream in(text);
    std::string line;
    bool haveN = false, haveE = false, haveD = false, haveM = false;
    // A later line with the same key overrides an earlier one, and a malformed repeat sets that
    // field's have-flag back to false.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // Keys are compared exactly, without trimming. Unknown keys and lines without '=' are
        // skipped.
        if (key == "modulus")
            haveN = ParseHex(value, Modulus);
        else if (key == "public_exponent")
            haveE = ParseHex(value, PublicExponent);
        else if (key == "private_exponent")
            haveD = ParseHex(value, PrivateExponent);
        else if (key == "marker") {
            // Quoted, because the marker ends in a blank.
            if (value.size() == 9 && value.front() == '"' && value.back() == '"') {
                // Nine characters means two quotes around exactly seven, and the seventh must be a
                // blank for the marker to count.
                Marker = value.substr(1, 7);
                haveM = Marker.back() == ' ';
            }
        }
    }
    // The private exponent is required only when publicOnly is false.
    if (!haveN || !haveE || !(haveD || publicOnly) || !haveM) {
        error = publicOnly ? "key file lacks modulus, public_exponent or a 7-character marker"
                           : "key file lacks modulus, public_exponent, private_exponent or a "
                             "7-character marker";
        return false;
    }
    // Requires an odd modulus of 321 to 1026 bits. Being above 320 bits keeps the 320-bit block
    // that OpenRequest recovers below the modulus.
    if (!(Modulus.BitLength() > 320 && Modulus.BitLength() <= 1026) ||
        (Modulus & LINT(1u)).ToUInt32() != 1) {
        error = "modulus must be odd with 321 to 1026 bits";
        return false;
    }
    return true;
}

bool TZKServerEnvelope::OpenRequest(const std::string& requestText, TZKOpenedRequest& out,
                                    std::string& error) const
{
    const size_t prefixLen = std::strlen(kRequestPrefix);
    if (requestText.compare(0, prefixLen, kRequestPrefix) != 0) {
        error = "request prefix missing";
        return false;
    }
    const size_t keyBegin = prefixLen;
    // The text must hold the whole key block plus at least 12 more characters.
    if (requestText.size() < keyBegin + TZKCrypt::kKeyDigits + 12) {
        error = "request too short";
        return false;
    }

    // The key digits come least significant first.
    LINT y(0u);
    // Walks from the last digit back to the first, so the last character becomes the most
    // significant. With two digits of values d0 and d1, y ends as d1*64 + d0.
    for (int i = TZKCrypt::kKeyDigits - 1; i >= 0; --i) {
        const char c = requestText[keyBegin + static_cast<size_t>(i)];
        const char* pos = std::strchr(TZKCrypt::kAlphabet64, c);
        // The c == '\0' test is needed because strchr also finds the alphabet's terminator.
        if (c == '\0' || !pos) {
            error = "invalid character in the key block";
            return false;
        }
        y = (y << 6) + LINT(static_cast<std::uint32_t>(pos - TZKCrypt::kAlphabet64));
    }
    // The key block must lie below the modulus before it is raised to the private exponent.
    if (!(y < m_key.Modulus)) {
        error = "key block out of range";
        return false;
    }
    LINT x = y;
    x.mexp(m_key.PrivateExponent, m_key.Modulus);
    // A correct block decrypts to at most 320 bits; a larger result means the text was not
    // encrypted for this key.
    if (x.BitLength() > 320) {
        error = "key block does not decrypt";
        return false;
    }
    std::uint32_t words[10];
    const LINT mask(0xFFFFFFFFu);
    // Fills the words from the least significant end: words[9] takes the lowest 32 bits and
    // words[0] the highest. The first five form the session key and the last five the digest.
    for (int i = 9; i >= 0; --i) {
        words[i] = (x & mask).ToUInt32();
        x = x >> 32;
    }
    TZKCrypt::SessionKey key{words[0], words[1], words[2], words[3], words[4]};
    TZKDigest::Result digest{words[5], words[6], words[7], words[8], words[9]};

    TZKCrypt crypt;
    crypt.SetSessionKey(key);
    std::string plain;
    try {
        // The ciphertext is everything after the key digits. Any std::exception thrown by
        // DecryptText becomes the error text.
        plain = crypt.DecryptText(requestText.substr(keyBegin + TZKCrypt::kKeyDigits),
                                  TZKCrypt::kRequestBits);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (TZKDigest::Of(plain) != digest) {
        error = "digest mismatch";
        return false;
    }
    if (plain.compare(0, m_key.Marker.size(), m_key.Marker) != 0) {
        error = "marker mismatch";
        return false;
    }
    // The time stamp runs from the end of the marker to the first blank after it, and the message
    // is everything after that blank. For example, "<marker>T1 hi there" gives TimeStamp "T1" and
    // Message "hi there".
    const size_t blank = plain.find(' ', m_key.Marker.size());
    if (blank == std::string::npos) {
        error = "time stamp missing";
        return false;
    }
    out.TimeStamp = plain.substr(m_key.Marker.size(), blank - m_key.Marker.size());
    out.Message = plain.substr(blank + 1);
    out.Key = key;
    return true;
}

std::string TZKServerEnvelope::EncryptAnswer(const std::string& message,
                                             const TZKCrypt::SessionKey& key)
{
    TZKCrypt crypt;
    crypt.SetSessionKey(key);
    return crypt.EncryptText(message, TZKCrypt::kAnswerBits);
}

std::string TZKServerEnvelope::AnswerHeader(bool encrypted)
{
    // The two headers differ only in "0001" versus "0000" at the start.
    return encrypted ? "0001------------" : "0000------------";
}

} // namespace riz
