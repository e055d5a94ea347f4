/*
 * Drives the welcome-credits dialog for one profile. It checks the area and number fields and
 * builds the mobile number from them, fills those fields from the profile row, and moves through
 * the explanation, number and code pages. RequestCode runs task 50456 and records where the code
 * went; RedeemCode runs 50455 and marks the profile redeemed. Both make the served profile's row
 * current before their task, since the tasks log in with the current row. RunWelcomeCredits opens
 * the dialog only once at a time and only for an unredeemed profile.
 */
#include "account/creditwelcome.h"

#include "account/accountui.h"
#include "account/creditspage.h"
#include "account/formgetwelcomecredits.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/phonenumber.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "widgets/desktopintegration.h"

#include <QDialog>
#include <algorithm>

namespace riz {
namespace {

bool AllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Unlike substr, which throws past the end, this gives an empty string, so a short stored number
// yields empty fields instead of an exception.
std::string Part(const std::string& text, std::size_t from, std::size_t count = std::string::npos)
{
    return from < text.size() ? text.substr(from, count) : std::string();
}

// Any negative id, not only the default -1, means the logged-in profile.
int ServedCustomer(int customerId)
{
    return customerId >= 0 ? customerId : DataModuleCust->LoggedInCustomerId;
}

} // namespace

bool WelcomeNumberFromFields(const std::string& area, const std::string& number,
                             std::string& welcomeNumber)
{
    // Digits only: a sign or a blank would convert to a number but not reach a phone.
    // "00..." is no area code but the start of an international number ("0049").
    if (area.size() != 4 || area[0] != '0' || area[1] == '0' || !AllDigits(area) ||
        number.size() < 7 || number.size() > 8 || !AllDigits(number))
        return false;
    // Example: area "0171" and number "1234567" pass and give "491711234567".
    welcomeNumber = "49" + area.substr(1) + number;
    return true;
}

std::string WelcomeNumberRefusal(const std::string& area, const std::string& number)
{
    std::string welcomeNumber;
    if (WelcomeNumberFromFields(area, number, welcomeNumber))
        return std::string();
    // Checked in the same order as WelcomeNumberFromFields; an empty number after a valid area
    // code passes AllDigits and ends with 11847 and a length of 0.
    if (area.empty() && number.empty())
        return LoadStr(11061);
    if (area.size() != 4 || area[0] != '0' || area[1] == '0' || !AllDigits(area))
        return Format(LoadStr(11845), area);
    if (!AllDigits(number))
        return Format(LoadStr(11846), number);
    return Format(LoadStr(11847), number, static_cast<int>(number.size()));
}

TWelcomeCredits::TWelcomeCredits(int customerId) : m_customerId(ServedCustomer(customerId)) {}

TClientDataSet& TWelcomeCredits::Customer() const
{
    LocateCustomer(m_customerId);
    return DataModuleCust->CDSCustomer;
}

void TWelcomeCredits::Show()
{
    Page = wpExplanation;
    BtnBackEnabled = false;
    Finished = false;
    FillNumberFields();
}

void TWelcomeCredits::FillNumberFields()
{
    TClientDataSet& c = Customer();
    if (c.FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean()) {
        // "49" + area code without its "0" + number.
        const std::string sentTo = c.FieldByName("WELCOME_CREDIT_CODE_SENT_TO").AsString();
        // Reverses WelcomeNumberFromFields: "491711234567" gives "0" + "171" and "1234567".
        Area = "0" + Part(sentTo, 2, 3);
        Number = Part(sentTo, 5);
        NumberEnabled = false;
        ResendVisible = true;
        return;
    }
    NumberEnabled = true;
    ResendVisible = false;
    // When the stored cell phone does not split or is not German, Area and Number keep whatever
    // they held before.
    std::string national;
    std::string country;
    // The code goes to German mobile numbers only; another country's number is not offered.
    if (SplitPhoneNumber(c.FieldByName("CELL_PHONE").AsString(), '0', "49", national, country) &&
        country == "49") {
        Area = "0" + Part(national, 0, 3);
        Number = Part(national, 3);
    }
}

void TWelcomeCredits::BtnNextClick()
{
    switch (Page) {
    case wpExplanation:
        Page = wpNumber;
        BtnBackEnabled = true;
        break;
    case wpNumber:
        // With a code already sent and the resend box unchecked, "Weiter" goes to the code page
        // without asking the server again.
        if (ResendVisible && !ResendChecked)
            Page = wpCode;
        else
            RequestCode();
        break;
    case wpCode:
        RedeemCode();
        break;
    }
}

void TWelcomeCredits::BtnBackClick()
{
    if (Page == wpCode) {
        Page = wpNumber;
    } else if (Page == wpNumber) {
        Page = wpExplanation;
        BtnBackEnabled = false;
    }
}

void TWelcomeCredits::RequestCode()
{
    std::string welcomeNumber;
    if (!WelcomeNumberFromFields(Area, Number, welcomeNumber)) {
        MsgBox().Error(WelcomeNumberRefusal(Area, Number));
        return;
    }
    DataModuleCust->WelcomeNumber = welcomeNumber;
    // Called only to make the served row current before the task logs in with it.
    Customer();
    int result = 0;
    // A runner result other than 1, or result 5, ends here without a message.
    if (RunTaskConfirmingRegistration(50456, result) != 1 || result == 5)
        return;
    switch (result) {
    case 0:
        break;
    case 11:
        MsgBox().Error(10609);
        return;
    case 97:
        MsgBox().Error(11062);
        return;
    case 98:
        MsgBox().Error(11063);
        return;
    default:
        MsgBox().Error(10901);
        return;
    }
    TClientDataSet& c = Customer();
    c.Edit();
    c.FieldByName("WELCOME_CREDIT_CODE_SENT").SetAsBoolean(true);
    c.FieldByName("WELCOME_CREDIT_CODE_SENT_TO").SetAsString(welcomeNumber);
    // The profile's cell phone becomes the number the code went to, with a leading "+";
    // FillNumberFields then locks the fields and offers the resend box.
    c.FieldByName("CELL_PHONE").SetAsString("+" + welcomeNumber);
    c.Post();
    DataModuleCust->CommitCustomerTables();
    ResendChecked = false;
    FillNumberFields();
    Page = wpCode;
}

void TWelcomeCredits::RedeemCode()
{
    // An empty code is refused before any task runs.
    if (Code.empty()) {
        MsgBox().Error(11064);
        return;
    }
    DataModuleSMS->PaymentOption = "<welcome>";
    DataModuleSMS->CreditCode = Code;
    Customer();
    int result = 0;
    if (RunTaskConfirmingRegistration(50455, result) != 1 || result == 5)
        return;
    if (result != 0) {
        MsgBox().Error(result == 11 ? 10609 : result == 93 ? 11041 : 10901);
        return;
    }
    // The answer carries the payment options the service now offers this profile.
    if (AppParam)
        AppParam->SetValidPaymentOptionsCustomer(m_customerId);
    TClientDataSet& c = Customer();
    c.Edit();
    c.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").SetAsBoolean(true);
    c.Post();
    DataModuleCust->CommitCustomerTables();
    MsgBox().Info(11065);
    Finished = true;
}

bool TWelcomeCredits::CancelQuery() const
{
    // Where the user finds it again: the tray icon's menu, or without a tray the window's.
    return MsgBox().Question(TDesktopIntegration::MenuText(20901, 20990));
}

bool RunWelcomeCredits(int customerId)
{
    // The tray menu stays reachable while the dialog is open.
    static bool running = false;
    if (running || !DataModuleCust)
        return false;
    const int served = ServedCustomer(customerId);
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    const auto redeemed = [&c] {
        return c.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean();
    };
    // Nothing runs for a profile without a row or with the code already redeemed.
    if (!LocateCustomer(served) || redeemed())
        return false;
    // The static flag refuses a second dialog while one is open; the guard clears it on every exit
    // from this block, exceptions included.
    struct TRunning
    {
        TRunning() { running = true; }
        ~TRunning() { running = false; }
    } guard;
    TFormGetWelcomeCredits form(served);
    form.Execute();
    // The flag is read again from the served row after the dialog closes; it was false before, so
    // true means it was redeemed during this run.
    return LocateCustomer(served) && redeemed();
}

} // namespace riz
