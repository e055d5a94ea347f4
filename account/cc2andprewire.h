#pragma once

#include "account/creditfigures.h"

#include <array>
#include <string>

namespace riz {

// The amount dialog of a bank transfer or a card payment without its widgets: the amount with
// its figures, the filled-in transfer form, and the checks of the card page.
class TCC2AndPreWire final
{
public:
    enum TMode
    {
        mdPreWire,
        mdCC2
    };
    enum TPage
    {
        pgSelectAmount,
        pgPreWire,
        pgCC2
    };

    TMode Mode = mdPreWire;
    TPage Page = pgSelectAmount;
    std::string AmountText; // at most 5 characters
    TAmountFigures Figures;
    std::array<std::string, 8> FigureTexts;
    bool AmountInvalid = false; // the red frame
    std::string AmountHint;     // why the amount is refused, beside the red frame; empty: fine
    bool BtnNextEnabled = true;
    TTransferForm Transfer;
    std::string CardAmount;  // "100,00 EURO"
    std::string CardCredits; // the total credits

    // Each show: the first page, the amount 100 and its figures.
    void Show(TMode mode);
    void AmountChange(const std::string& text);
    // The header of the page on show: "Zahlung per Überweisung (Schritt 1 von 2)" ...
    std::string HeaderText() const;

    // "Weiter..." under the amount: the transfer form or the card page, or an error.
    void BtnNextClick();
    void BtnBackClick();
    // "OK" on the card page: true when the fields pass; the purchase parameters are then set,
    // the type as its shown name. The number is the service's to check.
    bool CardOK(const std::string& typeName, const std::string& number, const std::string& owner,
                const std::string& month, const std::string& year);
};

} // namespace riz
