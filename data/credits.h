#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace riz {

// A credit amount held in tenths of a credit, as the user reads it: whole credits without a
// fraction ("2"), others with one decimal and the user's decimal separator ("1,5" on a
// German system). Windows-1252 text.
std::string FormatCredits(std::int64_t tenths);

// A real number with a fixed number of decimals and the user's decimal separator, without
// group separators: FormatDecimal(0.0682, 4) is "0,0682" on a German system.
std::string FormatDecimal(double value, int decimals);

// One argument of FormatLocal.
using TFormatArg = std::variant<int, double, std::string>;
// printf-style formatting of the string table's money and percentage texts: %s, %d, %i,
// %f with a precision (%.2f, %.02f) and %%; reals take the user's decimal separator.
// A placeholder without its argument, or of another kind, stays as written.
std::string FormatLocal(const std::string& format, std::initializer_list<TFormatArg> args);

// The CREDITS of the logged-in profile (tenths), found without moving the customer table's
// current row; 0 while nobody is logged in.
std::int64_t LoggedInCredits();

// The balance is low when it would not pay for 10 SMS at the price of one (both in tenths).
bool IsBalanceLow(std::int64_t credits, int smsPrice);

// What a send would cost, in tenths of a credit: receivers x parts x the price of the kind
// ("logo" iLogoPrice, "sound" iRingPrice, anything else iSMSPrice); free SMS cost nothing.
struct TSendCost
{
    std::int64_t Cost = 0;
    std::int64_t Balance = 0; // the logged-in profile's CREDITS
    bool ExceedsBalance = false;
};
TSendCost SendCostOf(int receivers, int parts, const std::string& sendOption, bool freeSms);

// The question the send flow asks before a send its balance does not cover (cost and
// balance in the text), or an empty text when there is nothing to ask. The service's
// answer 86 stays the final word; this only spares the user a send that will be refused:
//   const std::string q = SendCostQuestion(receivers, parts, option, free);
//   if (!q.empty() && !MsgBox().Question(q)) return;
std::string SendCostQuestion(int receivers, int parts, const std::string& sendOption, bool freeSms);

} // namespace riz
