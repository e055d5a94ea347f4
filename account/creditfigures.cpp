#include "account/creditfigures.h"

#include "data/appparam.h"
#include "data/credits.h"
#include "data/datamodulesms.h"
#include "data/valueconv.h"
#include "platform/strings.h"

#include <cmath>

namespace riz {
namespace {

constexpr double kDMPerEuro = 1.95583;
constexpr double kTransferPercentage = 3.00;
// Windows-1252 has the euro sign at 0x80.
const std::string kEuro = "\x80";

// Truncates toward zero. Percentages come from the service as decimal fractions that a double
// holds only nearly (10.0 x 5.21 may land just under the whole number), so the product is first
// rounded to millionths.
std::int64_t Truncate(double value)
{
    return static_cast<std::int64_t>(std::trunc(std::round(value * 1e6) / 1e6));
}

std::string Tenths(std::int64_t tenths)
{
    return FormatDecimal(static_cast<double>(tenths) / 10.0, 1);
}

} // namespace

std::vector<TDiscountRow> DiscountRows()
{
    std::vector<TDiscountRow> rows;
    TClientDataSet& t = DataModuleSMS->CDSDiscounts;
    const int amount = t.FindField("AMOUNT");
    const int percentage = t.FindField("PERCENTAGE");
    for (const auto& row : t.Rows())
        rows.push_back({ValueToInt(row->Values[amount]), ValueToFloat(row->Values[percentage])});
    return rows;
}

double MassDiscountPercentage(int amountEuro, const std::vector<TDiscountRow>& rows)
{
    double percentage = 0;
    for (const TDiscountRow& row : rows) {
        if (row.Amount > amountEuro)
            break;
        percentage = row.Percentage;
    }
    return percentage;
}

TAmountFigures ComputeAmountFigures(const std::string& amountText, bool transfer,
                                    const std::vector<TDiscountRow>& rows)
{
    TAmountFigures f;
    std::int32_t amount = 0;
    if (!TryStrToInt(amountText, amount))
        return f;
    f.Valid = true;
    f.Amount = amount;
    const std::int64_t a = amount;
    f.Normal = a * 200;
    // A x 200 - A x 195.583 in whole numbers: a double would land just under 4417 for 1000 euro.
    f.EuroDiscount = a * 4417 / 1000;
    f.TransferPercentage = transfer ? kTransferPercentage : 0;
    f.TransferBonus = transfer ? f.Normal * 3 / 100 : 0; // N x 3.00 %, in whole numbers
    f.MassPercentage = MassDiscountPercentage(amount, rows);
    f.MassBonus = Truncate(static_cast<double>(f.Normal) * f.MassPercentage * 0.01);
    f.TotalDiscount = f.EuroDiscount + f.MassBonus + f.TransferBonus;
    // The euro discount is part of the 20 credits per euro already.
    f.TotalCredits = f.Normal + f.MassBonus + f.TransferBonus;
    if (f.Normal > 0)
        f.ExtraHundredths = (f.TotalDiscount * 10000 + f.Normal / 2) / f.Normal;
    return f;
}

std::array<std::string, 8> AmountFigureTexts(const TAmountFigures& f)
{
    if (!f.Valid)
        return {"---", "---", "---", "---", "---", "---", "---", "---"};
    return {Tenths(f.Normal),
            Tenths(f.EuroDiscount),
            FormatDecimal(f.TransferPercentage, 2) + " %",
            Tenths(f.TransferBonus),
            FormatDecimal(f.MassPercentage, 2) + " %",
            Tenths(f.MassBonus),
            Tenths(f.TotalDiscount),
            Tenths(f.TotalCredits)};
}

std::string ExtraPercentageText(const TAmountFigures& f)
{
    if (!f.Valid)
        return "---";
    return FormatDecimal(static_cast<double>(f.ExtraHundredths) / 100.0, 2) + " %";
}

std::string PromisedExtraText(bool transfer)
{
    // The mass discount depends on the amount and the service's rows; the promise is the least
    // that every amount from the start amount on gets.
    const TAmountFigures f = ComputeAmountFigures(std::to_string(kStartAmountEuro), transfer, {});
    return Format(LoadStr(52162), FormatDecimal(static_cast<double>(f.ExtraHundredths) / 100.0, 2));
}

std::vector<TMassDiscountLine> MassDiscountLines(const std::vector<TDiscountRow>& rows,
                                                 int smsPrice, double vat, bool gross)
{
    const double divisor = gross ? 1.0 : 1.0 + vat * 0.01;
    std::vector<TMassDiscountLine> lines;
    for (const TDiscountRow& row : rows) {
        const double a = row.Amount;
        const std::int64_t d = Truncate(a * 2.0 * (100.0 + row.Percentage));
        TMassDiscountLine line;
        line.Amount = FormatDecimal(a / divisor, 2) + " " + kEuro;
        line.AmountDM = FormatDecimal(a * kDMPerEuro / divisor, 2) + " DM";
        line.Percentage = FormatDecimal(row.Percentage, 0) + " %";
        line.Credits = std::to_string(d / 10);
        if (d > 0) {
            const double price = a / static_cast<double>(d) * smsPrice;
            line.Price = FormatDecimal(price / divisor, 4) + " " + kEuro;
            line.PriceDM = FormatDecimal(price * kDMPerEuro / divisor, 4) + " DM";
        } else {
            // A row from 0 euro on buys no credits: there is no price per SMS to show.
            line.Price = line.PriceDM = "---";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string PriceListText(int smsPrice, int logoPrice, int ringPrice)
{
    return FormatLocal(LoadStr(30821),
                       {FormatCredits(smsPrice), smsPrice * 0.01, FormatCredits(logoPrice),
                        logoPrice * 0.01, FormatCredits(ringPrice), ringPrice * 0.01});
}

std::string InfoTextPreWire()
{
    return LoadStr(30815) + "\n\n\n" + LoadStr(30816) + "\n\n\n" + LoadStr(30817) + "\n\n\n" +
           LoadStr(30818);
}

std::string InfoTextCreditCard()
{
    return LoadStr(30814) + "\n\n\n" + LoadStr(30816) + "\n\n\n" + LoadStr(30818);
}

std::string PadRight(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

TTransferForm FillTransferForm(int amountEuro, std::int64_t totalCredits, int customerId)
{
    TTransferForm f;
    f.Recipient = PadRight(AppParam->sPreWireAccountOwner, 27);
    f.AccountNumber = PadRight(AppParam->sPreWireAccountNumber, 10);
    f.BankCode = PadRight(AppParam->sPreWireRoutingNumber, 8);
    f.Bank = PadRight(AppParam->sPreWireBankName, 27);
    f.Currency = "EUR";
    f.Amount = PadLeft(std::to_string(amountEuro) + ",00", 12);
    f.Purpose1 = "Credit-Kauf";
    f.Purpose2 = PadRight(FormatLocal("%d/%d/%.1f", {customerId, amountEuro,
                                                     static_cast<double>(totalCredits) / 10.0}),
                          27);
    return f;
}

} // namespace riz
