/*
 * Checks and normalizes phone numbers. SplitPhoneNumber keeps digits and a leading "+", rejects
 * anything that is not a separator, turns a leading trunk prefix into "+" and the default country
 * code, and then takes one, two or three digits as the country code. DoubleZeroNumber runs a "00"
 * number through the same split only to check it. The two text helpers fill resource strings with
 * both spellings.
 */
#include "data/phonenumber.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <array>
#include <string_view>

namespace riz {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsSeparator(char c)
{
    return c == ' ' || c == '(' || c == ')' || c == '/' || c == '-';
}

// The one- and two-digit country codes of E.164; every other code has three digits.
constexpr std::string_view kTwoDigitCodes =
    "20,27,30,31,32,33,34,36,39,40,41,43,44,45,46,47,48,49,51,52,53,54,55,56,57,58,60,61,62,63,"
    "64,65,66,81,82,84,86,90,91,92,93,94,95,98";

bool IsTwoDigitCode(std::string_view code)
{
    // Each entry is two digits and a comma, so the step is 3. The test i + 2 <= size also takes in
    // the last entry, which has no comma.
    for (std::size_t i = 0; i + 2 <= kTwoDigitCodes.size(); i += 3) {
        if (kTwoDigitCodes.substr(i, 2) == code)
            return true;
    }
    return false;
}

} // namespace

bool SplitPhoneNumber(const std::string& number, char trunkPrefix,
                      const std::string& defaultCountryCode, std::string& nationalNumber,
                      std::string& countryCode)
{
    nationalNumber.clear();
    countryCode.clear();
    std::string collected;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (IsDigit(c) || (c == '+' && i == 0))
            collected += c;
        else if (!IsSeparator(c))
            return false;
    }
    // With trunk '0' and default "49", "0172 555" becomes "+49172555".
    if (!collected.empty() && collected[0] == trunkPrefix)
        collected = "+" + defaultCountryCode + collected.substr(1);
    // At least "+" and three digits are needed, so a bare "+49" fails; this also makes
    // collected[1] and the two-digit substring valid.
    if (collected.size() < 4 || collected[0] != '+')
        return false;

    std::size_t codeLength;
    // Country codes starting with 1 or 7 are one digit long. "+49172..." finds "49" in the list
    // and gives country "49", national "172...".
    if (collected[1] == '1' || collected[1] == '7')
        codeLength = 1;
    else if (IsTwoDigitCode(std::string_view(collected).substr(1, 2)))
        codeLength = 2;
    else
        codeLength = 3;
    countryCode = collected.substr(1, codeLength);
    nationalNumber = collected.substr(1 + codeLength);
    // "+49 (0)172" collects as "+490172"; the national part "0172" loses its '0' and becomes
    // "172".
    if (!nationalNumber.empty() && nationalNumber[0] == trunkPrefix)
        nationalNumber.erase(0, 1);
    return true;
}

std::string PhoneDigits(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (IsDigit(c))
            digits += c;
    }
    return digits;
}

bool StripPhoneSeparators(std::string& number)
{
    if (number.empty())
        return false;
    std::string kept;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (IsSeparator(c))
            continue;
        if (IsDigit(c) || (c == '+' && i == 0))
            kept += c;
        else
            return false;
    }
    number = kept;
    return true;
}

bool DoubleZeroNumber(const std::string& number, std::string& plusForm)
{
    const std::string trimmed = Trim(number);
    // A third '0' is refused, so "000..." never counts as a "00" number.
    if (trimmed.size() < 3 || trimmed.compare(0, 2, "00") != 0 || trimmed[2] == '0')
        return false;
    std::string national, country;
    // The split only checks the number; its outputs are thrown away. '0' and "49" cannot matter,
    // since the text starts with "+".
    if (!SplitPhoneNumber("+" + trimmed.substr(2), '0', "49", national, country))
        return false;
    // Everything after "00" is kept as it stands, so "0049 172 5555555" gives "+49 172 5555555".
    plusForm = "+" + trimmed.substr(2);
    return true;
}

std::string PlusFormQuestion(const std::string& number, const std::string& plusForm)
{
    // plusForm fills two placeholders of the resource text.
    return Format(LoadStr(11842), Trim(number), plusForm, plusForm);
}

std::string PlusFormRefusal(const std::string& number, const std::string& plusForm)
{
    return Format(LoadStr(11843), Trim(number), plusForm);
}

} // namespace riz
