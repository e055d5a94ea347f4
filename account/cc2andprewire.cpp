/*
 * Holds the state of the amount dialog without its widgets: the mode, the page on show, the amount
 * with its figures and texts, and the card page's checks. Show must come first, because it sets
 * the mode that AmountChange passes on as the transfer flag. BtnNextClick reads the figures
 * AmountChange left and moves to the transfer form or the card page. CardOK then writes the card
 * fields and the figures' amount and credits into DataModuleSMS.
 */
#include "account/cc2andprewire.h"

#include "account/paymentchecks.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/valueconv.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

namespace riz {
namespace {

// The smallest amount a card pays.
constexpr int kCardMinimum = 5;

} // namespace

void TCC2AndPreWire::Show(TMode mode)
{
    Mode = mode;
    Page = pgSelectAmount;
    AmountChange(std::to_string(kStartAmountEuro));
}

void TCC2AndPreWire::AmountChange(const std::string& text)
{
    AmountText = text;
    Figures = ComputeAmountFigures(text, Mode == mdPreWire, DiscountRows());
    FigureTexts = AmountFigureTexts(Figures);
    AmountInvalid = !Figures.Valid;
    BtnNextEnabled = Figures.Valid;
    AmountHint.clear();
    // A blank or whitespace-only entry gets the red frame but no hint.
    if (!Figures.Valid && !Trim(text).empty()) {
        // "10,50" or "10.50": euros and cents, where only whole euros are sold.
        const std::string t = Trim(text);
        const std::size_t mark = t.find_first_of(",.");
        // It counts as cents only when digits stand before the first mark and only digits follow
        // it. "10,50" gives mark 2 and true, while ",50" (mark 0) and "10,5a" give false and so
        // get the other hint.
        const bool cents = mark != std::string::npos && mark > 0 &&
                           t.find_first_not_of("0123456789") == mark &&
                           t.find_first_not_of("0123456789", mark + 1) == std::string::npos;
        AmountHint = LoadStr(cents ? 11848 : 11849);
    }
}

std::string TCC2AndPreWire::HeaderText() const
{
    // The literal is split after \xDC because b and e are hex digits. Joined, the escape would run
    // on into the following letters.
    const char* kind = Mode == mdPreWire ? "Zahlung per \xDC"
                                           "berweisung"
                                         : "Zahlung per Kreditkarte";
    return std::string(kind) +
           (Page == pgSelectAmount ? " (Schritt 1 von 2)" : " (Schritt 2 von 2)");
}

void TCC2AndPreWire::BtnNextClick()
{
    const int amount = Figures.Amount;
    // An invalid amount carries Amount -1, so it is refused here as well.
    if (amount <= 0) {
        MsgBox().Error(11066);
        return;
    }
    if (Mode == mdCC2 && amount < kCardMinimum) {
        MsgBox().Error(Format(LoadStr(11067), kCardMinimum));
        return;
    }
    if (Mode == mdPreWire) {
        // Without a customer data module the form carries customer id -1.
        Transfer = FillTransferForm(amount, Figures.TotalCredits,
                                    DataModuleCust ? DataModuleCust->LoggedInCustomerId : -1);
        Page = pgPreWire;
        return;
    }
    CardAmount = std::to_string(amount) + ",00 EURO";
    CardCredits = FigureTexts[7];
    Page = pgCC2;
}

void TCC2AndPreWire::BtnBackClick()
{
    Page = pgSelectAmount;
}

bool TCC2AndPreWire::CardOK(const std::string& typeName, const std::string& number,
                            const std::string& owner, const std::string& month,
                            const std::string& year)
{
    for (const std::string* field : {&typeName, &number, &owner, &month, &year}) {
        if (Trim(*field).empty()) {
            MsgBox().Error(11051);
            return false;
        }
    }
    // Checked here, so that a refusal keeps what was typed in the dialog rather than coming
    // from the service after it closed: the number as printed (groups with blanks or dashes),
    // the year as "2027" or "27".
    const std::string digits = CleanCreditCardNumber(number);
    if (digits == "error" || digits.size() != 16) {
        MsgBox().Error(10863);
        return false;
    }
    std::int32_t m = 0;
    std::int32_t y = 0;
    if (!TryStrToInt(Trim(month), m) || !TryStrToInt(Trim(year), y)) {
        MsgBox().Error(11054);
        return false;
    }
    // The integer parse above only checks that the year is numeric; the value stored comes from
    // ReadExpiryYear.
    y = ReadExpiryYear(year);
    if (m < 1 || m > 12 || !IsCardExpiryValid(month, year)) {
        MsgBox().Error(11052);
        return false;
    }
    // This point is reached only when every check passed, so a refusal leaves the purchase
    // parameters untouched.
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.CcType = typeName;
    // The number goes as typed; the service reads the groups.
    sms.CcNumber = Trim(number);
    sms.CcOwner = owner;
    sms.CcExpMonth = m;
    sms.CcExpYear = y;
    sms.AmountEuro = Figures.Amount;
    sms.CreditsToBuy = static_cast<int>(Figures.TotalCredits);
    return true;
}

} // namespace riz
