#include "shell/programparts.h"

#include "account/creditwelcome.h"
#include "account/formconfirmregistration.h"
#include "account/formcreditspage.h"
#include "account/formyouraccount.h"
#include "account/login.h"
#include "connection/formconnectionerror.h"
#include "connection/formsettings.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "media/logopage.h"
#include "media/mediaselection.h"
#include "organizer/formreminderpage.h"
#include "organizer/organizerseams.h"
#include "outlook/formoutlookprogress.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "shell/appexception.h"
#include "shell/formrizavivaze.h"
#include "shell/mediapages.h"
#include "shell/organizerbutton.h"
#include "sms/formaddressbookpage.h"
#include "sms/formsmspage.h"
#include "sms/recipients.h"
#include "sms/sendflow.h"
#include "tasks/apptaskcontext.h"
#include "tasks/datacollectionencryption.h"
#include "widgets/orvotrayicon.h"
#include "widgets/shellrequests.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace riz {
namespace {

std::unique_ptr<TAppTaskContext> g_context;
std::unique_ptr<TDataCollectionEncryption> g_encryption;
std::unique_ptr<TRecipients> g_recipients;
std::unique_ptr<TSendFlow> g_sendFlow;

// The balance on the credits page (once the window has made it) and in the tray: its label,
// the tray's tip and the low-balance notice.
void TellBalance()
{
    if (TFormCreditsPage* credits = FormCreditsPage())
        credits->UpdateCreditLabel();
    else
        TCreditsPage::TellBalance();
}

// The login's view of the main window and its tray menu.
class TMainWindowLoginHost final : public TLoginHost
{
public:
    explicit TMainWindowLoginHost(TFormRIZAvivaze& form) : m_form(form) {}

    void SetTerminating() override
    {
        m_form.SetTerminating();
        // Cancelling the profile choice or the password ends the program without a message.
        QCoreApplication::exit(0);
    }
    void SetNewUserRegistered(bool value) override { m_form.SetNewUserRegistered(value); }
    void UpdateTrayItems() override
    {
        m_form.UpdateLogOffMenuItem();
        const bool redeemed =
            DataModuleCust &&
            DataModuleCust->CDSCustomer.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean();
        if (QAction* welcome = m_form.MenuItem("MenuItemGetWelcomeCredits"))
            welcome->setVisible(!redeemed);
    }
    void SetTrayIconVisible(bool visible) override { m_form.SetTrayIconVisible(visible); }
    void EnableAccountItems(bool enable) override { m_form.EnableAccountMenuItems(enable); }
    void Exit() override { m_form.MenuItemExitClick(); }
    void LeavingProfile() override
    {
        // A message taken back from the profile's queue goes back there before another
        // profile may log in (the tray icon goes at once, so a box tells it).
        if (TSendFlow* flow = SendFlow(); flow && flow->StoreTakenBackMessage())
            m_form.TellMessageStoredAgain(false);
    }
    void RefreshSMSPage() override { m_form.RefreshSMSPage(); }
    void RefreshFields() override { m_form.RefreshSMSPage(); }
    void RefreshCreditLabel() override { TellBalance(); }
    void RunWelcomeCredits() override { riz::RunWelcomeCredits(); }

private:
    TFormRIZAvivaze& m_form;
};

// A page's contents filling one of the window's tabs.
template <typename TContents> TContents* FillTab(TFormRIZAvivaze& form, TFormRIZAvivaze::Page page)
{
    QWidget* tab = form.PageWidget(page);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* contents = new TContents(tab);
    layout->addWidget(contents);
    return contents;
}

// "Senden", "Felder leeren", "Lager senden" and the queue counter of the SMS page; the logo
// page's steps of a send; the organizer's stored messages; the end of the program.
void InstallSendFlow(TFormSMSPage& page, TRecipients& recipients, TLogoPage& logoPage,
                     TSMSPage::THooks& pageHooks)
{
    g_sendFlow = std::make_unique<TSendFlow>(page.Page(), recipients);
    TSendFlow* flow = g_sendFlow.get();
    TFormSMSPage* form = &page;
    TLogoPage* logo = &logoPage;
    TSendFlow::THooks hooks;
    hooks.ConfirmRegistration = [] { return ConfirmRegistration(); };
    hooks.PrepareMediaSend = [logo] { logo->PrepareSend(); };
    hooks.RestoreMedia = [logo] { logo->Restore(); };
    hooks.StoreMediaSelection = [](TClientDataSet& queue) { StoreMediaSelection(queue); };
    hooks.MediaSendErrorTextId = [](int code) { return MediaSendErrorTextId(code); };
    hooks.ShowSponsorBanner = [form] { RequestSponsorBanner(form->window()); };
    hooks.PageChanged = [form] { form->UpdateView(); };
    hooks.FocusReceiver = [form] { form->EReceiver->setFocus(); };
    hooks.TellRecovered = [](int count) { MsgBox().Info(Format(LoadStr(30950), count)); };
    flow->InstallHooks(std::move(hooks));
    flow->SetKeepsDraft(true);

    pageHooks.BtnSend = [flow] { flow->BtnSendClick(); };
    pageHooks.BtnReset = [flow] { flow->BtnResetClick(); };
    pageHooks.BtnSendQueue = [flow] { flow->BtnSendQueueClick(); };
    pageHooks.UpdateQueueCounter = [flow] { flow->UpdateQueueCounter(); };
    pageHooks.PageEdited = [flow] { flow->KeepDraft(); };

    OrganizerSeams().SendStoredMessages = [flow](const std::string& selection) {
        flow->SendStoredMessages(selection);
    };
    OrganizerSeams().EditStoredMessage = [flow] { flow->EditStoredMessage(); };
    TFormRIZAvivaze::SharedHooks().StoreBeforeEnd = [flow] {
        return flow->StoreTakenBackMessage();
    };
    // At a profile's login (also into the tray, where the page is not refreshed until the
    // window shows) what an earlier run left is put into the queue and said. After the login's
    // own steps: the tables follow the profile then.
    if (DataModuleCust)
        DataModuleCust->AddCustomerSelectedListener(
            [form](int id) {
                if (id >= 0)
                    QTimer::singleShot(0, form, [] {
                        if (TSendFlow* flow = SendFlow())
                            flow->RecoverEarlierMessages();
                    });
            },
            flow);
}

// The SMS tab's page, with the window's reset, refresh and send hooks.
void InstallSMSPage(TFormRIZAvivaze& form)
{
    auto* page = FillTab<TFormSMSPage>(form, TFormRIZAvivaze::pgSMS);
    auto& hooks = TFormRIZAvivaze::SharedHooks();
    // Showing the window empties the page: a message taken back from the queue goes back there
    // first.
    TFormRIZAvivaze* window = &form;
    hooks.ResetSMSPage.push_back([window] {
        if (TSendFlow* flow = SendFlow(); flow && flow->StoreTakenBackMessage())
            window->TellMessageStoredAgain(true);
    });
    hooks.ResetSMSPage.push_back([page] { page->ResetSMSPage(); });
    // The first refresh after a profile's login finds what an earlier run left (a draft, a
    // send whose answer never came) and puts it into the queue.
    hooks.RefreshSMSPage.push_back([] {
        if (TSendFlow* flow = SendFlow())
            flow->RecoverEarlierMessages();
    });
    hooks.RefreshSMSPage.push_back([page] { page->RefreshSMSPage(); });
    hooks.Send = [page] { page->BtnSendClick(); };
    TSMSPage::THooks pageHooks;
    TLogoPage* logoPage = InstallMediaPages(*page, pageHooks);
    InstallOrganizer(*page, pageHooks);
    // The receiver field and " An...   "; "SMS an Kontakt senden" switches to this tab.
    g_recipients = std::make_unique<TRecipients>(page->Page());
    TRecipients* recipients = g_recipients.get();
    recipients->InstallHooks({[window] { window->ShowPage(TFormRIZAvivaze::pgSMS); }});
    pageHooks.BtnTo = [recipients] { recipients->BtnToClick(); };
    pageHooks.EReceiverChange = [recipients] { recipients->EReceiverChange(); };
    pageHooks.EReceiverExit = [recipients] { recipients->EReceiverExit(); };
    InstallSendFlow(*page, *recipients, *logoPage, pageHooks);
    page->Page().InstallHooks(std::move(pageHooks));
    page->UpdateView();
}

// The Credits tab's page; its balance label and payment choices are steps of the SMS page's
// refresh, the SMS page's "Kontostand" shows the balance, and the tray tells a low balance.
void InstallCreditsPage(TFormRIZAvivaze& form)
{
    auto* credits = FillTab<TFormCreditsPage>(form, TFormRIZAvivaze::pgCredits);
    if (TFormSMSPage* sms = FormSMSPage()) {
        TSMSPage::THooks hooks = sms->Page().Hooks();
        hooks.UpdateCreditLabel = [credits] { credits->UpdateCreditLabel(); };
        hooks.UpdatePaymentChoices = [credits] { credits->UpdatePaymentChoices(); };
        hooks.BtnSMSStatement = [] { TCreditsPage::BtnSMSStatementClick(); };
        sms->Page().InstallHooks(hooks);
        sms->UpdateView();
    }
}

// The balance's notices in the tray and the welcome credits of the tray menu and the settings
// dialog: these work before the window's pages are made.
void InstallCredits(TFormRIZAvivaze& form)
{
    TFormRIZAvivaze* window = &form;
    TCreditsPage::SetBalanceNoticeHandler([window](const TBalanceNotice& notice) {
        TOrvoTrayIcon* tray = window->TrayIcon();
        if (!tray)
            return false;
        tray->SetHint(notice.Low ? ToQString(notice.TrayTip) : LoadQStr(50003));
        return !notice.MessageText.empty() &&
               tray->ShowMessage(ToQString(notice.MessageTitle), ToQString(notice.MessageText));
    });
    // "Willkommens-Credit anfordern/einlösen": the dialog while the code is not redeemed, then
    // the balance, the item (hidden once redeemed) and the sender choice, as the welcome
    // number became the customer's mobile number.
    // A profile added in the settings dialog: its row is the current one.
    TFormSettings::RunWelcomeCredits = [] {
        RunWelcomeCredits(DataModuleCust->CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger());
    };
    TFormRIZAvivaze::SharedHooks().TellBalance = TellBalance;
    TFormRIZAvivaze::SharedHooks().GetWelcomeCredits = [window] {
        RunWelcomeCredits();
        TellBalance();
        TMainWindowLoginHost(*window).UpdateTrayItems();
        if (TFormSMSPage* sms = FormSMSPage()) {
            sms->Page().UpdateSenderChoice();
            sms->UpdateView();
        }
    };
}

// The "Adressen" tab; the SMS page's refresh fills its list, and the page rebuilds the reminder
// page's birthday list through the SMS page's hook (set by the reminder part).
void InstallAddressBookPage(TFormRIZAvivaze& form)
{
    auto* page = FillTab<TFormAddressBookPage>(form, TFormRIZAvivaze::pgAddressBook);
    TAddressBookPage::THooks hooks;
    hooks.FillBirthdayList = [] {
        if (TFormSMSPage* sms = FormSMSPage())
            if (const auto& fill = sms->Page().Hooks().FillBirthdayList)
                fill();
    };
    hooks.AddressBookChanged = [] {
        if (TFormSMSPage* sms = FormSMSPage()) {
            sms->Page().RecountReceivers();
            sms->UpdateView();
        }
    };
    hooks.ConfirmRegistration = [] { return ConfirmRegistration(); };
    hooks.SendSMSToContact = [](const std::vector<TAddressRow>& selected) {
        if (TRecipients* recipients = Recipients())
            recipients->BtnSendSMSToContactClick(selected);
        if (TFormSMSPage* sms = FormSMSPage())
            sms->UpdateView();
    };
    // "Importieren...": contacts of vCard files and the desktop's address books; afterwards the
    // list, the birthday list and the SMS page's count as after any change of the book.
    QWidget* window = &form;
    hooks.BtnOutlook = [window, page] {
        if (RunOutlookImport(TImportKind::Contacts, window)) {
            page->Page().CommonStepsAfterChange();
            page->UpdateView();
        }
    };
    page->InstallHooks(std::move(hooks));
    if (TFormSMSPage* sms = FormSMSPage()) {
        TSMSPage::THooks smsHooks = sms->Page().Hooks();
        smsHooks.FillAddressBookList = [page] { page->FillAddressBookList(); };
        sms->Page().InstallHooks(smsHooks);
        sms->UpdateView();
    }
}

// The Reminder tab's page; the SMS page's refresh fills its options, event list and birthday
// list (also after every change of the address book), and its sender choice allows the SMS
// reminders only with a mobile number.
void InstallReminderPage(TFormRIZAvivaze& form)
{
    auto* reminder = FillTab<TFormReminderPage>(form, TFormRIZAvivaze::pgReminder);
    if (TFormSMSPage* sms = FormSMSPage()) {
        TSMSPage::THooks hooks = sms->Page().Hooks();
        hooks.RefreshReminderOptions = [reminder] { reminder->RefreshEventList(); };
        hooks.FillBirthdayList = [reminder] { reminder->FillBirthdayList(); };
        hooks.AllowSMSReminders = [reminder](bool allowed) {
            reminder->AllowSMSReminders(allowed);
        };
        sms->Page().InstallHooks(hooks);
    }
    // "Importieren...": appointments of calendar files and the desktop's calendars become
    // events; nothing is uploaded until "Daten speichern".
    TReminderPage::THooks pageHooks = reminder->Page().Hooks();
    QWidget* window = &form;
    pageHooks.BtnOutlook = [window] {
        if (RunOutlookImport(TImportKind::Calendar, window))
            RefreshReminderList();
    };
    reminder->Page().InstallHooks(pageHooks);
    reminder->UpdateView();
}

// The window's pages, filled into its tabs when it is first made.
void InstallPages(TFormRIZAvivaze& form)
{
    InstallSMSPage(form);
    InstallAddressBookPage(form);
    InstallCreditsPage(form);
    InstallReminderPage(form);
}

} // namespace

void InstallProgramParts(TFormRIZAvivaze& form, TPages pages)
{
    const std::string keyFile = AppParam ? AppParam->sServiceKeyFile : std::string();
    g_encryption = std::make_unique<TDataCollectionEncryption>(
        static_cast<std::uint32_t>(Clock::UnixTime()), keyFile);
    DataCollectionEncryption = g_encryption.get();
    // A key file named and not usable: nothing is sent (every request is refused), and the
    // user learns why now rather than at the first request.
    if (const std::string refusal = g_encryption->RefusalText(); !refusal.empty())
        MsgBox().Error(refusal);
    g_context = std::make_unique<TAppTaskContext>();
    g_context->ConnectionErrorDialog = [](const std::string& text) {
        return TFormConnectionError::ShowFor(text);
    };
    SetTaskContext(g_context.get());

    auto& hooks = TFormRIZAvivaze::SharedHooks();
    hooks.LoginAtStart = [](TFormRIZAvivaze& f, bool forceList) {
        TMainWindowLoginHost host(f);
        // The profile's events, with those expired since it was last open removed.
        if (LoginAtStart(host, forceList))
            RefreshReminderList();
    };
    TFormRIZAvivaze* window = &form;
    hooks.LogOff = [window] {
        TMainWindowLoginHost host(*window);
        LogOffUser(host);
    };
    hooks.AddNewAccount = [window] {
        TMainWindowLoginHost host(*window);
        AddNewAccount(host);
    };
    hooks.YourAccount = [] { ShowYourAccount(); };
    hooks.Settings = [] { TFormSettings::ShowSettings(); };
    // Also after the settings opened from the connection problem dialog.
    TFormSettings::AfterClose = [window] { window->UpdateAutoStartMenuItem(); };

    InstallCredits(form);
    hooks.BuildPages = [](TFormRIZAvivaze& f) { InstallPages(f); };
    if (pages == TPages::Now)
        form.EnsurePages();
    ArmRingtoneCatalog(form);
}

void RemoveProgramParts()
{
    auto& hooks = TFormRIZAvivaze::SharedHooks();
    hooks.LoginAtStart = nullptr;
    hooks.LogOff = nullptr;
    hooks.AddNewAccount = nullptr;
    hooks.YourAccount = nullptr;
    hooks.Settings = nullptr;
    TFormSettings::AfterClose = nullptr;
    hooks.GetWelcomeCredits = nullptr;
    TFormSettings::RunWelcomeCredits = nullptr;
    TCreditsPage::SetBalanceNoticeHandler(nullptr);
    hooks.ResetSMSPage.clear();
    hooks.RefreshSMSPage.clear();
    hooks.Send = nullptr;
    OrganizerSeams().ConfirmRegistration = nullptr;
    OrganizerSeams().SendStoredMessages = nullptr;
    OrganizerSeams().EditStoredMessage = nullptr;
    hooks.StoreBeforeEnd = nullptr;
    hooks.BuildPages = nullptr;
    if (DataModuleCust && g_sendFlow)
        DataModuleCust->RemoveListeners(g_sendFlow.get());
    g_sendFlow.reset();
    g_recipients.reset();
    SetTaskContext(nullptr);
    g_context.reset();
    DataCollectionEncryption = nullptr;
    g_encryption.reset();
}

} // namespace riz
