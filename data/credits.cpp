/*
 * Formats credit amounts and real numbers with the user's decimal separator, and works out whether
 * a send is covered by the logged-in profile's balance. FormatCredits and FormatDecimal both take
 * the separator from a fresh QLocale on each call, and FormatLocal hands every %f to
 * FormatDecimal, so all three follow the same locale. LoggedInCredits reads CREDITS from the
 * customer table without touching its current row. SendCostOf prices a send from AppParam and sets
 * it against that balance, and SendCostQuestion turns an uncovered send into string 20902.
 */
#include "data/credits.h"

#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <QLocale>
#include <algorithm>
#include <cstdio>

namespace riz {
namespace {

// A default QLocale is read on every call, so a change of the application's default locale shows
// in the next text formatted.
std::string DecimalPoint()
{
    return FromQString(QLocale().decimalPoint());
}

} // namespace

std::string FormatCredits(std::int64_t tenths)
{
    // Any multiple of ten, negative ones included, goes this way: 20 gives "2" and -30 gives "-3".
    // C++ keeps the sign of the remainder, so -15 % 10 is -5 and goes to the hand-built branch.
    if (tenths % 10 == 0)
        return std::to_string(tenths / 10);
    // Built by hand rather than with printf, whose separator follows the process's C locale
    // and not the user's.
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    // The sign is written apart from the digits because to_string(0) has none. For -5 the
    // magnitude is 5, giving "-0" + separator + "5"; 15 gives "1,5" on a German system.
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + DecimalPoint() +
           std::to_string(magnitude % 10);
}

std::string FormatDecimal(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // printf wrote the C locale's point or the process locale's separator; either is replaced.
    const std::size_t point = text.find_first_of(".,");
    if (point != std::string::npos)
        text.replace(point, 1, DecimalPoint());
    return text;
}

std::string FormatLocal(const std::string& format, std::initializer_list<TFormatArg> args)
{
    std::string out;
    // Arguments are consumed strictly in order, one per placeholder, whether or not the
    // placeholder could show it.
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A lone "%" at the very end of the text is copied as it stands.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%" ["." digits] conversion
        std::size_t j = i + 1;
        // Without a precision, %f shows 6 decimals, as printf's does. Digits after the "." build
        // the precision and are capped at 20: "%.02f" gives 2 and "%.999f" gives 20.
        int precision = 6;
        if (format[j] == '.') {
            precision = 0;
            for (++j; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
                precision = std::min(precision * 10 + (format[j] - '0'), 20);
        }
        // '\0' stands for a text that ends inside the placeholder, as "%.2" does; nothing matches
        // it, so the text stays as written.
        const char conversion = j < format.size() ? format[j] : '\0';
        std::string piece;
        bool taken = false;
        if (next != args.end()) {
            // The argument's kind must match exactly. An int given for %f, or a double given for
            // %d, is not converted and is not shown.
            if (conversion == 's' && std::holds_alternative<std::string>(*next)) {
                piece = std::get<std::string>(*next);
                taken = true;
            } else if ((conversion == 'd' || conversion == 'i') &&
                       std::holds_alternative<int>(*next)) {
                piece = std::to_string(std::get<int>(*next));
                taken = true;
            } else if (conversion == 'f' && std::holds_alternative<double>(*next)) {
                piece = FormatDecimal(std::get<double>(*next), precision);
                taken = true;
            }
        }
        // Each placeholder takes its argument, as printf's do, also one it cannot show; a "%"
        // that starts no placeholder takes none.
        const bool placeholder =
            conversion == 's' || conversion == 'd' || conversion == 'i' || conversion == 'f';
        // For example, FormatLocal("%d of %s", {"x", "y"}): %d cannot show "x" but still uses it
        // up, so %s takes "y" and the result is "%d of y".
        if (placeholder && next != args.end())
            ++next;
        if (!taken) {
            // Only the "%" is emitted here. The loop's later passes copy the precision and
            // conversion characters one by one, so the placeholder comes out as written.
            out += format[i];
            continue;
        }
        out += piece;
        // i moves onto the conversion character, and the loop's ++i steps past it.
        i = j;
    }
    return out;
}

std::int64_t LoggedInCredits()
{
    // A missing customer module, or a LoggedInCustomerId of -1 (nobody logged in), yields 0 rather
    // than an error.
    if (!DataModuleCust || DataModuleCust->LoggedInCustomerId < 0)
        return 0;
    const TClientDataSet& customers = DataModuleCust->CDSCustomer;
    if (!customers.Active())
        return 0;
    const int idColumn = customers.FindField("CUSTOMER_ID");
    const int creditsColumn = customers.FindField("CREDITS");
    // The rows are walked and compared by CUSTOMER_ID, so the table's current row never moves. A
    // CREDITS field holding no integer, or no matching row, yields 0.
    for (const auto& row : customers.Rows()) {
        const auto* id = std::get_if<std::int32_t>(&row->Values[idColumn]);
        if (id && *id == DataModuleCust->LoggedInCustomerId) {
            const auto* credits = std::get_if<std::int32_t>(&row->Values[creditsColumn]);
            return credits ? *credits : 0;
        }
    }
    return 0;
}

bool IsBalanceLow(std::int64_t credits, int smsPrice)
{
    // Both values are in tenths. At an SMS price of 9 the threshold is 90: a balance of 89 is low
    // and one of 90 is not.
    return credits < static_cast<std::int64_t>(smsPrice) * 10;
}

TSendCost SendCostOf(int receivers, int parts, const std::string& sendOption, bool freeSms)
{
    TSendCost cost;
    cost.Balance = LoggedInCredits();
    // The balance is filled in even for free SMS or when AppParam is missing; Cost then stays 0
    // and ExceedsBalance stays false.
    if (freeSms || !AppParam)
        return cost;
    const int price = sendOption == "logo"    ? AppParam->iLogoPrice
                      : sendOption == "sound" ? AppParam->iRingPrice
                                              : AppParam->iSMSPrice;
    // Widening to 64 bits before multiplying keeps a large receiver count from overflowing int.
    // For example, 3 receivers × 2 parts × price 9 is 54 tenths, which exceeds a balance of 50.
    cost.Cost = static_cast<std::int64_t>(receivers) * parts * price;
    cost.ExceedsBalance = cost.Cost > cost.Balance;
    return cost;
}

std::string SendCostQuestion(int receivers, int parts, const std::string& sendOption, bool freeSms)
{
    const TSendCost cost = SendCostOf(receivers, parts, sendOption, freeSms);
    if (!cost.ExceedsBalance)
        return {};
    // Text 20902 receives the cost first and the balance second, each written by FormatCredits.
    return Format(LoadStr(20902), FormatCredits(cost.Cost), FormatCredits(cost.Balance));
}

} // namespace riz
