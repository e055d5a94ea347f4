#pragma once

#include <array>
#include <functional>
#include <string>

namespace riz {

// A payment choice of the credits page: its radio button and the "Info" link beside it.
struct TPaymentChoice
{
    bool Enabled = false;
    bool Visible = true;
    bool Checked = false;
    int Top = 0; // pixels from the page's top; the link sits one pixel lower
};

// What the shell shows of the balance outside the page: the tray icon's tip and, once a day,
// a tray message.
struct TBalanceNotice
{
    bool Low = false;
    std::string Credits;     // the balance as the user reads it
    std::string TrayTip;     // the tip while the balance is low; empty otherwise
    std::string MessageText; // a tray message to show now; empty when none is due
    std::string MessageTitle;
};
// Shows a notice; true when its message (if it has one) was shown.
using TBalanceNoticeHandler = std::function<bool(const TBalanceNotice&)>;

// The "Credits" tab of the main window without its widgets: the balance label, the payment
// choices with their positions and the flows behind the page's buttons and links (buying by
// every method, prices, statement, recommending). Server work goes through the account task
// runner (RunAccountTask), messages through MsgBox, dialogs through DialogDriver.
class TCreditsPage final
{
public:
    enum TChoice
    {
        pcFree,       // "<free-50>"
        pc0190DM5,    // "<0190-50>"
        pc0190DM20,   // "<0190-200>"
        pcPreWire,    // "<pre-wire>"
        pcCreditCard, // "<cc2>"
        pcCount
    };

    // The balance label ("%s Credits"), red with "Guthaben niedrig" while the balance is low.
    std::string LCredits;
    bool CreditsLow = false;
    std::array<TPaymentChoice, pcCount> Choices;
    // Tops of the discount labels beside the transfer and card choices, and of "Weiter...".
    int LDiscountPreWireTop = 0;
    int LDiscountCCTop = 0;
    int BtnSelectPaymentNextTop = 0;
    bool BtnSelectPaymentNextEnabled = false;

    TCreditsPage();

    // Told whenever the balance label is updated; the shell puts it on the tray.
    static void SetBalanceNoticeHandler(TBalanceNoticeHandler handler);

    // The balance label from the logged-in profile's CREDITS, and the low-balance notice.
    void UpdateCreditLabel();
    // The low-balance notice and the tray's tip for the logged-in profile's balance, the page
    // or not: a start into the tray makes no page until the window is first shown, and its
    // user is told all the same.
    static void TellBalance();
    // Asks the service for the payment options when none are known for the logged-in profile.
    void LoadPaymentOptions();
    // Asks the service for the logged-in profile's payment options (task 50453).
    void FetchPaymentOptions();
    // Enables, places and checks the payment choices from sValidPaymentOptions.
    void UpdatePaymentChoices();
    // The server tasks for prices and balance, with their messages. RefreshCredits is true when
    // the balance was read.
    void RefreshPrices();
    bool RefreshCredits();

    // A payment radio button clicked.
    void ChoiceClick(TChoice choice);
    TChoice CheckedChoice() const; // pcCount when none

    // Buttons and links of the page.
    void BtnRefreshAccountClick();    // "Aktualisieren"
    void BtnAccountStatementClick();  // "Kontoauszug"
    void BtnSelectPaymentNextClick(); // "Weiter..." under the choices
    void BtnPriceListClick();         // "Preisliste"
    void BtnMassDiscountClick();      // "Mengenrabatt"
    void BtnEarnSMSClick();           // "Weiter..." under the recommendation
    void LInfoClick(TChoice choice);  // the "Info" links
    // What the "Info" link of a payment method says (also its radio button's description).
    static std::string InfoText(TChoice choice);
    // "Kontostand" on the SMS page.
    static void BtnSMSStatementClick();

private:
    // Refreshes the prices when they are older than maxAgeDays; false when none were ever
    // fetched.
    bool EnsurePrices(double maxAgeDays);
    // Runs the buy task with the purchase parameters set and reports its result.
    void BuyCredits();
};

// Makes a profile's row the customer table's current one without telling the per-profile
// tables. The server tasks log in with the current row's address and password and store into
// that row, so the page locates the logged-in profile's row before each of them. False when
// there is no such row.
bool LocateCustomer(int customerId);
void LocateLoggedInCustomer();

} // namespace riz
