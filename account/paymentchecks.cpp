/*
 * Checks the payment fields typed in the payment-info dialog and cleans card and bank numbers down
 * to digits. Each check returns the message id of its first failing rule, and the expiry is
 * measured against the clock.
 */
#include "account/paymentchecks.h"

#include "platform/clock.h"
#include "platform/datereader.h"
#include "platform/text.h"

#include <cstring>

namespace riz {
namespace {

// The result holds digits only, so the text "error" marks a forbidden character without colliding
// with a number; "4111 1111-1111 1111" gives 16 digits.
std::string CleanNumber(const std::string& text, const char* skipped)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (!std::strchr(skipped, c))
            return "error";
    }
    return digits;
}

bool IsBlank(const std::string& text)
{
    return Trim(text).empty();
}

} // namespace

int ExpiryFieldNumber(const std::string& text)
{
    // Digits past the ninth are ignored: no valid expiry has them, and the value stays in range.
    int value = 0;
    // "07" gives 7, "12a" gives 12, "a1" gives 0.
    for (size_t i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

std::string CleanCreditCardNumber(const std::string& text)
{
    // Cards print their number in groups; people type the groups with blanks or dashes.
    return CleanNumber(text, " -");
}

std::string CleanBankNumber(const std::string& text)
{
    return CleanNumber(text, " ");
}

int ReadExpiryYear(const std::string& text)
{
    int year = 0;
    return ReadYear(text, TYearRule::Future, DecodeDateTime(Clock::Now()).year, year) ? year : 0;
}

bool IsCardExpiryValid(const std::string& month, const std::string& year)
{
    const int m = ExpiryFieldNumber(Trim(month));
    // A year ReadExpiryYear cannot read is 0, so the expiry lies in the past and fails.
    const long long y = ReadExpiryYear(year);
    if (m < 1 || m > 12)
        return false;
    const DateTimeFields today = DecodeDateTime(Clock::Now());
    const long long now = today.year * 100LL + today.month;
    const long long expiry = y * 100 + m;
    // Both sides are year*100+month, so adding 1000 adds ten years: in month 3 of year Y, month 3
    // of Y+10 passes and month 4 does not.
    return now <= expiry && expiry <= now + 1000;
}

int CheckCreditCard(const TCreditCardInput& in)
{
    const std::string n = CleanCreditCardNumber(in.Number);
    if (n.empty())
        return 10862;
    if (n == "error")
        return 10863;
    // Other card types get no length check.
    if (((in.CardType == "VISA" || in.CardType == "MC") && n.size() != 16) ||
        (in.CardType == "AMEX" && n.size() != 15))
        return 10863;
    if (IsBlank(in.NameOnCard))
        return 10864;
    if (!IsCardExpiryValid(in.ExpMonth, in.ExpYear))
        return 10865;
    return 0;
}

int CheckDirectDebit(const TDirectDebitInput& in)
{
    if (IsBlank(in.AccountOwner))
        return 10871;
    const std::string account = CleanBankNumber(in.AccountNumber);
    if (account.empty())
        return 10872;
    // Up to 10 digits is accepted, so short account numbers pass; the bank code must have exactly
    // 8.
    if (account == "error" || account.size() > 10)
        return 10873;
    const std::string bank = CleanBankNumber(in.BankCode);
    if (bank.empty())
        return 10874;
    if (bank == "error" || bank.size() != 8)
        return 10875;
    if (IsBlank(in.BankName))
        return 10876;
    return 0;
}

} // namespace riz
