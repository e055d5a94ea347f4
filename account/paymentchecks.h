#pragma once

#include <string>

namespace riz {

// The cleaning of a typed card number: digits are kept, blanks and dashes skipped (the groups
// as printed), and any other character makes the whole result "error". Empty or blank-only
// text gives the empty text.
std::string CleanCreditCardNumber(const std::string& text);
// The same rule for account numbers and bank codes, which skips blanks only.
std::string CleanBankNumber(const std::string& text);

// The year of a card's expiry as printed or typed: "2027", or "27" (an expiry lies ahead:
// TYearRule::Future). 0 for anything else.
int ReadExpiryYear(const std::string& text);

// The decimal number a month or year field starts with; 0 when it starts with none.
int ExpiryFieldNumber(const std::string& text);

// A card may expire in the current month (from the clock) and at most ten years ahead; the
// month must be 1 to 12 (counted by ExpiryFieldNumber), the year is read by ReadExpiryYear.
bool IsCardExpiryValid(const std::string& month, const std::string& year);

// The card fields of the payment-info dialog, as typed; the type as its code ("VISA" ...).
struct TCreditCardInput
{
    std::string CardType;
    std::string Number;
    std::string NameOnCard;
    std::string ExpMonth;
    std::string ExpYear;
};

// The direct-debit fields of the payment-info dialog, as typed.
struct TDirectDebitInput
{
    std::string AccountOwner;
    std::string AccountNumber;
    std::string BankCode;
    std::string BankName;
};

// The first failing check as a message id, 0 when all hold. Cards: 10862 no number, 10863 a
// number that is no number or has the wrong length for VISA / MC (16) or AMEX (15), 10864 no
// name, 10865 a bad expiry. Direct debit: 10871 no owner, 10872 / 10873 account number
// missing or not up to 10 digits, 10874 / 10875 bank code missing or not 8 digits, 10876 no
// bank name. No check digit is computed.
int CheckCreditCard(const TCreditCardInput& in);
int CheckDirectDebit(const TDirectDebitInput& in);

} // namespace riz
