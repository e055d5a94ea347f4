#include "account/creditspage.h"

#include "account/accountui.h"
#include "account/creditfigures.h"
#include "account/formcc2andprewire.h"
#include "account/formcreditchanges.h"
#include "account/formearnsms.h"
#include "account/formentercreditcode.h"
#include "account/formmassdiscount.h"
#include "data/appparam.h"
#include "data/credits.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "widgets/shellrequests.h"

#include <QDialog>

namespace riz {
namespace {

TBalanceNoticeHandler& BalanceNoticeHandler()
{
    static TBalanceNoticeHandler handler;
    return handler;
}

// The payment tag of each choice, in the order of TCreditsPage::TChoice.
const char* const kTags[TCreditsPage::pcCount] = {"<free-50>", "<0190-50>", "<0190-200>",
                                                  "<pre-wire>", "<cc2>"};

bool LoggedIn()
{
    return DataModuleCust && DataModuleCust->LoggedInCustomerId >= 0;
}

bool BalanceLowNow(std::int64_t credits)
{
    return LoggedIn() && AppParam && IsBalanceLow(credits, AppParam->iSMSPrice);
}

// The message of a buy result other than 0 (and 5, which asks for the registration code).
int BuyResultMessage(int result)
{
    switch (result) {
    case 11:
        return 10609;
    case 91:
        return 11042;
    case 92:
        return 11044;
    case 93:
        return 11041;
    case 94:
        return 11043;
    case 95:
        return 11045;
    case 96:
        return 11046;
    default:
        return 10901;
    }
}

// Runs a task whose only expected result is 0; 11 and anything else are reported. True on 0.
bool RunTask(int taskId)
{
    int result = 0;
    if (RunAccountTask(taskId, result) != 1)
        return false;
    if (result == 0)
        return true;
    MsgBox().Error(result == 11 ? 10609 : 10901);
    return false;
}

} // namespace

bool LocateCustomer(int customerId)
{
    return customerId >= 0 && DataModuleCust->CDSCustomer.Locate(
                                  "CUSTOMER_ID", TValue(static_cast<std::int32_t>(customerId)));
}

void LocateLoggedInCustomer()
{
    if (LoggedIn())
        LocateCustomer(DataModuleCust->LoggedInCustomerId);
}

TCreditsPage::TCreditsPage()
{
    UpdatePaymentChoices();
    LCredits = Format(LoadStr(30405), FormatCredits(0));
}

void TCreditsPage::SetBalanceNoticeHandler(TBalanceNoticeHandler handler)
{
    BalanceNoticeHandler() = std::move(handler);
}

void TCreditsPage::UpdateCreditLabel()
{
    const std::int64_t credits = LoggedInCredits();
    CreditsLow = BalanceLowNow(credits);
    LCredits = Format(LoadStr(CreditsLow ? 51824 : 30405), FormatCredits(credits));
    TellBalance();
}

void TCreditsPage::TellBalance()
{
    const auto& handler = BalanceNoticeHandler();
    if (!handler)
        return;
    const std::int64_t credits = LoggedInCredits();
    const std::string text = FormatCredits(credits);
    TBalanceNotice notice;
    notice.Low = BalanceLowNow(credits);
    notice.Credits = text;
    if (notice.Low) {
        notice.TrayTip = Format(LoadStr(51825), text);
        // The tray message once a day; the label and the tip stay as long as the balance is low.
        if (DateOf(AppParam->dtLowBalanceNoticed) != Clock::Today()) {
            notice.MessageTitle = LoadStr(51823);
            notice.MessageText = Format(LoadStr(30406), text);
        }
    }
    // A message that could not be shown (no tray icon yet) is due again next time.
    if (handler(notice) && !notice.MessageText.empty())
        AppParam->SetLowBalanceNoticed(Clock::Now());
}

void TCreditsPage::LoadPaymentOptions()
{
    // Without a profile the request could only be refused. The options known are another
    // profile's when it was logged in last: the service offers each profile its own (the free
    // credits only to one with few credits left).
    if (!LoggedIn())
        return;
    const int customer = DataModuleCust->LoggedInCustomerId;
    if (!AppParam->sValidPaymentOptions.empty()) {
        // Options kept by a program of before, which did not note the profile: taken as this
        // one's, as that program would have shown them.
        if (AppParam->iValidPaymentOptionsCustomer == -1)
            AppParam->SetValidPaymentOptionsCustomer(customer);
        if (AppParam->iValidPaymentOptionsCustomer == customer)
            return;
    }
    FetchPaymentOptions();
}

void TCreditsPage::FetchPaymentOptions()
{
    int result = 0;
    if (RunAccountTask(50453, result) != 1)
        return;
    if (result == 0)
        AppParam->SetValidPaymentOptionsCustomer(DataModuleCust->LoggedInCustomerId);
    else if (result == 11)
        MsgBox().Error(10609);
}

void TCreditsPage::UpdatePaymentChoices()
{
    const std::string options = AppParam ? AppParam->sValidPaymentOptions : std::string();
    for (int c = 0; c < pcCount; ++c) {
        Choices[c].Enabled = options.find(kTags[c]) != std::string::npos;
        Choices[c].Checked = false;
    }
    const bool free = Choices[pcFree].Enabled;
    Choices[pcFree].Visible = free;
    static const int kWithFree[pcCount] = {113, 130, 147, 164, 181};
    static const int kWithoutFree[pcCount] = {113, 114, 132, 150, 168};
    for (int c = 0; c < pcCount; ++c)
        Choices[c].Top = free ? kWithFree[c] : kWithoutFree[c];
    BtnSelectPaymentNextTop = free ? 202 : 190;
    LDiscountPreWireTop = Choices[pcPreWire].Top + 1;
    LDiscountCCTop = Choices[pcCreditCard].Top + 1;
    for (TPaymentChoice& choice : Choices) {
        if (choice.Enabled && choice.Visible) {
            choice.Checked = true;
            break;
        }
    }
    BtnSelectPaymentNextEnabled = CheckedChoice() != pcCount;
}

void TCreditsPage::RefreshPrices()
{
    RunTask(50451);
}

bool TCreditsPage::RefreshCredits()
{
    LocateLoggedInCustomer();
    return RunTask(50452);
}

void TCreditsPage::ChoiceClick(TChoice choice)
{
    if (!Choices[choice].Enabled || !Choices[choice].Visible)
        return;
    for (int c = 0; c < pcCount; ++c)
        Choices[c].Checked = c == choice;
    BtnSelectPaymentNextEnabled = true;
}

TCreditsPage::TChoice TCreditsPage::CheckedChoice() const
{
    for (int c = 0; c < pcCount; ++c)
        if (Choices[c].Checked)
            return static_cast<TChoice>(c);
    return pcCount;
}

void TCreditsPage::BtnRefreshAccountClick()
{
    // The balance, and with it the payment options the service now offers (the free credits
    // come and go with the balance).
    if (RefreshCredits()) {
        FetchPaymentOptions();
        UpdatePaymentChoices();
    }
    UpdateCreditLabel();
    RequestUpdateCheck(1);
}

void TCreditsPage::BtnAccountStatementClick()
{
    if (!RunTask(50454))
        return;
    if (DataModuleSMS->CDSCreditChanges.RecordCount() > 0) {
        TFormCreditChanges form;
        form.Execute();
    } else {
        MsgBox().Info(30831);
    }
    RequestUpdateCheck(1);
}

bool TCreditsPage::EnsurePrices(double maxAgeDays)
{
    if (Clock::Now() > AppParam->dtPricesDiscountsLastUpdated + maxAgeDays)
        RefreshPrices();
    return AppParam->dtPricesDiscountsLastUpdated != 0;
}

void TCreditsPage::BtnPriceListClick()
{
    if (EnsurePrices(7))
        MsgBox().Info(
            PriceListText(AppParam->iSMSPrice, AppParam->iLogoPrice, AppParam->iRingPrice));
}

void TCreditsPage::BtnMassDiscountClick()
{
    if (!EnsurePrices(7))
        return;
    TFormMassDiscount form;
    form.Execute();
}

void TCreditsPage::BtnSelectPaymentNextClick()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    switch (CheckedChoice()) {
    case pcFree:
        sms.PaymentOption = kTags[pcFree];
        break;
    case pc0190DM5:
    case pc0190DM20: {
        const bool fifty = CheckedChoice() == pc0190DM5;
        sms.PaymentOption = kTags[CheckedChoice()];
        if (!RunTask(50457))
            return;
        TFormEnterCreditCode form(fifty ? sms.ServiceNumber50 : sms.ServiceNumber200,
                                  fifty ? 5.0 : 20.0);
        if (form.Execute() != QDialog::Accepted)
            return;
        sms.CreditCode = form.Code();
        break;
    }
    case pcPreWire: {
        if (!EnsurePrices(1))
            return;
        // The transfer itself is made outside the program.
        TFormCC2AndPreWire form;
        form.Execute(TCC2AndPreWire::mdPreWire);
        return;
    }
    case pcCreditCard: {
        if (!EnsurePrices(1))
            return;
        TFormCC2AndPreWire form;
        if (form.Execute(TCC2AndPreWire::mdCC2) != QDialog::Accepted)
            return;
        sms.PaymentOption = kTags[pcCreditCard];
        break;
    }
    case pcCount:
        return;
    }
    BuyCredits();
}

void TCreditsPage::BuyCredits()
{
    LocateLoggedInCustomer();
    int result = 0;
    // A result 5 asks for the registration code and buys again; declined, it stops here.
    if (RunTaskConfirmingRegistration(50455, result) != 1 || result == 5)
        return;
    if (result == 0) {
        // The purchase's answer carries the options the service now offers this profile.
        AppParam->SetValidPaymentOptionsCustomer(DataModuleCust->LoggedInCustomerId);
        UpdateCreditLabel();
        UpdatePaymentChoices();
        MsgBox().Info(30822);
        RequestUpdateCheck(1);
        return;
    }
    MsgBox().Error(BuyResultMessage(result));
    if (result == 91)
        UpdatePaymentChoices();
}

void TCreditsPage::BtnEarnSMSClick()
{
    TFormEarnSMS form;
    form.Execute();
    RequestUpdateCheck(1);
}

std::string TCreditsPage::InfoText(TChoice choice)
{
    switch (choice) {
    case pcFree:
        return LoadStr(30811);
    case pc0190DM5:
        return LoadStr(30812);
    case pc0190DM20:
        return LoadStr(30813);
    case pcPreWire:
        return InfoTextPreWire();
    case pcCreditCard:
        return InfoTextCreditCard();
    case pcCount:
        break;
    }
    return {};
}

void TCreditsPage::LInfoClick(TChoice choice)
{
    const std::string text = InfoText(choice);
    if (!text.empty())
        MsgBox().Info(text);
}

void TCreditsPage::BtnSMSStatementClick()
{
    MsgBox().Info(Format(LoadStr(30404), FormatCredits(LoggedInCredits())));
    RequestUpdateCheck(1);
}

} // namespace riz
