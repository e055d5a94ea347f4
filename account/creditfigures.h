#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace riz {

// One row of the mass discount table: from Amount euro on, Percentage more credits.
struct TDiscountRow
{
    int Amount = 0;
    double Percentage = 0;
};

// The rows of CDSDiscounts in table order.
std::vector<TDiscountRow> DiscountRows();

// The percentage of the last row, scanning from the first, before the first row whose amount
// exceeds the euro amount; 0 when the first row already does or there are none.
double MassDiscountPercentage(int amountEuro, const std::vector<TDiscountRow>& rows);

// The figures of an amount of euro chosen for a transfer or a card payment. Credits are in
// tenths; 20 credits per euro, the transfer bonus only for transfers.
struct TAmountFigures
{
    bool Valid = false;             // the amount is an integer
    int Amount = -1;                // euro; -1 when not valid
    std::int64_t Normal = 0;        // N: 200 tenths per euro
    std::int64_t EuroDiscount = 0;  // E: 2 DM instead of 1.95583 DM per euro
    double TransferPercentage = 0;  // T
    std::int64_t TransferBonus = 0; // W
    double MassPercentage = 0;      // M
    std::int64_t MassBonus = 0;     // B
    std::int64_t TotalDiscount = 0;
    std::int64_t TotalCredits = 0;
    // The total discount in hundredths of a percent of N (rounded): how many more credits.
    std::int64_t ExtraHundredths = 0;
};
// The amount the transfer and card dialogs start with, in euro.
constexpr int kStartAmountEuro = 100;
TAmountFigures ComputeAmountFigures(const std::string& amountText, bool transfer,
                                    const std::vector<TDiscountRow>& rows);

// The eight figures as shown, in the order N, E, T, W, M, B, total discount, total credits;
// each "---" when the amount is not valid.
std::array<std::string, 8> AmountFigureTexts(const TAmountFigures& figures);
// The total discount as a percentage, "5,21 %" ("---" when the amount is not valid).
std::string ExtraPercentageText(const TAmountFigures& figures);
// What the credits page promises beside the transfer and the card choice: the extra credits
// of the amount the dialog starts with, "ab 5,21% mehr!", from the same figures.
std::string PromisedExtraText(bool transfer);

// One line of the mass discount list; the hidden first column is empty.
struct TMassDiscountLine
{
    std::string Amount, AmountDM, Percentage, Credits, Price, PriceDM;
};
// gross: prices with VAT; else each money value is divided by 1 + vat / 100.
std::vector<TMassDiscountLine> MassDiscountLines(const std::vector<TDiscountRow>& rows,
                                                 int smsPrice, double vat, bool gross);

// The texts of the price list box and of the "Info" links of the payment choices.
std::string PriceListText(int smsPrice, int logoPrice, int ringPrice);
std::string InfoTextPreWire();
std::string InfoTextCreditCard();

// The transfer form, filled in: each field padded with blanks to its width (longer texts
// stay whole).
struct TTransferForm
{
    std::string Recipient, AccountNumber, BankCode, Bank, Currency, Amount, Purpose1, Purpose2;
};
TTransferForm FillTransferForm(int amountEuro, std::int64_t totalCredits, int customerId);

// Pads with blanks on the right (or on the left) to the width; a longer text stays whole.
std::string PadRight(const std::string& text, std::size_t width);
std::string PadLeft(const std::string& text, std::size_t width);

} // namespace riz
