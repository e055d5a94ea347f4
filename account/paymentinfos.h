#pragma once

#include "account/paymentchecks.h"

#include <functional>
#include <string>
#include <vector>

namespace riz {

// The customer's payment infos. The profile keeps only their names and kinds (nested rows);
// card and bank details live in the scratch table CDSPaymentInfoTemp during one "Neu" or
// "Ändern" and are dropped with it whatever the outcome, so they never reach a file.
// Changes go to the server first (50425 to 50427) and are written on result 0 only.

std::vector<std::string> PaymentInfoNames();

// Kinds the home country offers: "<CC>" credit cards, "<BEZ>" direct debit.
struct TPaymentKinds
{
    bool CreditCard = false;
    bool DirectDebit = false;
};
TPaymentKinds OfferedPaymentKinds(const std::string& tags);
// The payment method tags of the logged-in profile's home country.
std::string HomeCountryPaymentTags();

// The name proposal: "Kreditkarte <type> (...<last four digits>)" once a card number is typed,
// "Bankeinzug (<bank>)" once a bank name is typed; else empty.
std::string PaymentNameProposal(bool creditCard, const std::string& cardTypeName,
                                const std::string& cardNumber, const std::string& bankName);

// The payment-info dialog's fields; Name is the chosen one (the proposal or the other name).
struct TPaymentInput
{
    bool CreditCard = true;
    std::string Name;
    TCreditCardInput Card;
    TDirectDebitInput Debit;
};

// "OK" of the payment-info dialog after the unusable check: 10851 without a name, the checks
// of the kind, 10882 for a name another entry has (without regard to case); otherwise the
// scratch row takes the entry (numbers cleaned) and 0 is returned.
int StorePaymentInfo(const TPaymentInput& in);

// The payment-info dialog over the scratch row; true on OK.
using TPaymentDialog = std::function<bool()>;

// "Neu": the dialog, 50426 (32 -> 10903), then a name row. True when written.
bool NewPaymentInfo(const TPaymentDialog& dialog);
// "Ändern": 50413 loads the entry into the scratch row, the dialog, 50427 (32 -> 10903), then
// the name row follows. True when written.
bool ChangePaymentInfo(const std::string& nick, const TPaymentDialog& dialog);
// "Löschen": asks 20302, then 50425. True when written.
bool DeletePaymentInfo(const std::string& nick);

} // namespace riz
