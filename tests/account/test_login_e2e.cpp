// Registration, confirmation, download of an existing customer, profile choice, password
// prompt and log-off against a real riz-service, with the dialogs driven as a user would.
#include "account/accountui.h"
#include "account/formconfirmregistration.h"
#include "account/formnewuserormember.h"
#include "account/formuserlogin.h"
#include "account/formuserselection.h"
#include "account/login.h"
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/service/serviceclient.h"
#include "tests/support/clientinstall.h"
#include "tests/support/memorysecretstore.h"
#include "tests/support/serviceprocess.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;

namespace {

// Stands in for the main window in the login flows and records each callback in a field, so a test
// can check what logging in or off did to the shell. trayVisible and itemsEnabled start true, so a
// test sees false only if a flow turned them off.
struct RecordingHost final : TLoginHost
{
    void SetTerminating() override { terminating = true; }
    void SetNewUserRegistered(bool v) override { newUserRegistered = v; }
    void UpdateTrayItems() override { ++trayUpdates; }
    void SetTrayIconVisible(bool v) override { trayVisible = v; }
    void EnableAccountItems(bool e) override { itemsEnabled = e; }
    void Exit() override { exited = true; }
    bool terminating = false, newUserRegistered = false, trayVisible = true, itemsEnabled = true,
         exited = false;
    int trayUpdates = 0;
};

// Returns the texts of the recorded modal boxes of one kind, in the order they were shown; empty
// if none of that kind came up.
std::vector<std::string> Shown(const std::string& kind)
{
    std::vector<std::string> out;
    for (const auto& r : ModalHook::History())
        if (r.kind == kind)
            out.push_back(r.text);
    return out;
}

// Fills the dialog's first page. An existing member needs only an address and a password; a new
// user also gets the confirmation, the female gender and a name, which the registration tests rely
// on (gender "F" after a reopen).
void FillPage10(TFormNewUserOrMember& f, bool newUser, const std::string& email,
                const std::string& password)
{
    (newUser ? f.RBNewUser : f.RBExistingUser)->setChecked(true);
    f.EEmailAddress->setText(QString::fromStdString(email));
    f.EPassword->setText(QString::fromStdString(password));
    if (newUser) {
        f.EPasswordConfirmation->setText(QString::fromStdString(password));
        f.RBFemale->setChecked(true);
        f.EFirstName->setText(QStringLiteral("Anna"));
        f.ELastName->setText(QStringLiteral("Berg"));
    }
}

// Each test gets its own service process; a test builds its client itself, directly or through
// FreshClient, so that it can first set up the service.
class LoginE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
    }
    void TearDown() override
    {
        // The client goes first, while the service it talks to is still running, and before the
        // check for unused answers.
        client.reset();
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }
    // A client installation without any profile, as after a fresh install.
    void FreshClient()
    {
        client.reset();
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        // Clearing the finished flag makes LoginAtStart treat the next start as the first one,
        // with the new-user dialog.
        AppParam->SetOneUserProfileFinished(false);
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    RecordingHost host;
};

} // namespace

TEST_F(LoginE2E, FreshInstallationRegistersConfirmsOnResultFiveAndLogsIn)
{
    FreshClient();
    const std::string email = "anna.berg@example.de";
    DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        EXPECT_TRUE(f.FirstStart);
        FillPage10(f, true, email, "Sommer");
        f.BtnOK->click();     // registers; the notice 30211 is answered below
        f.BtnCancel->click(); // on the optional page "Abbrechen" ends with OK
    });
    // Answers the registration notice 30211 that the first OK brings up.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_TRUE(host.newUserRegistered);
    EXPECT_FALSE(host.terminating);
    EXPECT_EQ(DataModuleCust->LoggedInEmail, email);
    EXPECT_GT(DataModuleCust->LoggedInCustomerId, 0);
    EXPECT_EQ(Shown("info"), std::vector<std::string>{LoadStr(30211)});
    EXPECT_TRUE(AppParam->bOneUserProfileFinished);
    EXPECT_EQ(AppParam->sDefaultUser, email);
    // Registering alone leaves the account unconfirmed until the mailed code is entered.
    EXPECT_FALSE(service->IsConfirmed(email));
    const std::string code = service->RegistrationCode(email);
    // The mailed code has 29 characters; the malformed one below has 28 (last group four letters),
    // so the dialog can reject it on form alone.
    ASSERT_EQ(code.size(), 29u);

    // The first task that needs a confirmed account answers 5: the code dialog comes up. A
    // code of the wrong form is refused before any request; the mailed one is accepted.
    DialogDriver::Push("TFormConfirmRegistration", [](QDialog& d) {
        auto& f = static_cast<TFormConfirmRegistration&>(d);
        f.ECode->setText(QStringLiteral("ABCDE-12345-FGHIJ-67890-KLMN"));
        f.BtnOK->click();
    });
    // Closes the 10701 error box that the malformed code brings up; the first dialog driver then
    // ends and the next one enters the mailed code.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    DialogDriver::Push("TFormConfirmRegistration", [&](QDialog& d) {
        auto& f = static_cast<TFormConfirmRegistration&>(d);
        f.ECode->setText(QString::fromStdString(code));
        f.BtnOK->click();
    });
    int result = -1;
    // 50442 is the task run; it returns 1 and leaves result 0 once the registration is confirmed
    // along the way.
    ASSERT_EQ(RunTaskConfirmingRegistration(50442, result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10701)});
    EXPECT_TRUE(service->IsConfirmed(email));
    // Only one confirm request reached the service: the malformed code was never sent.
    EXPECT_EQ(service->Requests("CONFIRM_REGISTRATION").size(), 1u);
    // Two address-book saves: the one answered with 5 and the one sent again after the
    // confirmation.
    EXPECT_EQ(service->Requests("SAVE_SMS_ADDRESS_BOOK").size(), 2u);

    // The profile survives a restart of the tables.
    client->Reopen();
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString(), email);
    // "F" comes from FillPage10 checking the female radio button for a new user.
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("GENDER").AsString(), "F");
}

TEST_F(LoginE2E, ExistingCustomerDownloadBringsAddressBookRemindersAndHistory)
{
    const std::string email = "ben@example.de";
    test::ServiceClient helper(service->Host(), service->Port());
    const int id = helper.Register(email, "Winter");
    service->Confirm(email);
    // Gives the account credits so that the SMS task later in the test has a balance to send with.
    service->SetCredits(email, 1000);

    // A first installation fills the service: a contact, a reminder and a sent SMS.
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile(email, "Winter", id);
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    book.Append();
    book.FieldByName("NAME").SetAsString("Carla");
    book.FieldByName("CELL_PHONE").SetAsString("0172 7654321");
    book.Post();
    // Each task follows the table it backs up, so the service holds a contact, a reminder and a
    // sent SMS before the second installation starts.
    ASSERT_EQ(client->Execute(50442), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    TClientDataSet& rem = DataModuleReminder->CDSReminder;
    rem.Append();
    rem.FieldByName("REMINDER_ID").SetAsInteger(1);
    rem.FieldByName("REMIND_DATE").SetAsDateTime(50000.5);
    rem.FieldByName("DESCRIPTION").SetAsString("Geburtstag Carla");
    rem.FieldByName("REMIND_WHEN").SetAsFloat(1.0);
    rem.Post();
    ASSERT_EQ(client->Execute(50461), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    TClientDataSet& receivers = DataModuleSMS->CDSSMSReceiver;
    receivers.Append();
    receivers.FieldByName("RECEIVER_ID").SetAsInteger(1);
    receivers.FieldByName("RECEIVER_NUMBER").SetAsString("+491727654321");
    receivers.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
    receivers.Post();
    DataModuleSMS->SmsText = "Hallo Carla";
    DataModuleSMS->SmsSender = "Ben";
    ASSERT_EQ(client->Execute(50441), 1);
    ASSERT_EQ(client->ResultCode(), 0);

    // A fresh installation downloads the member.
    FreshClient();
    DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        FillPage10(f, false, email, "Winter");
        f.BtnOK->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    // An existing member gets notice 30212 instead of the registration notice 30211.
    EXPECT_EQ(Shown("info"), std::vector<std::string>{LoadStr(30212)});
    EXPECT_EQ(DataModuleCust->LoggedInEmail, email);
    EXPECT_EQ(DataModuleCust->LoggedInCustomerId, id);
    // Each kind of data is fetched exactly once during the download.
    EXPECT_EQ(service->Requests("LOAD_SMS_ADDRESS_BOOK").size(), 1u);
    EXPECT_EQ(service->Requests("LOAD_REMINDER_LIST").size(), 1u);
    EXPECT_EQ(service->Requests("LOAD_SMS_HISTORY").size(), 1u);

    // Reopening reads the tables back from disk, so the download must have been written and not
    // only held in memory.
    client->Reopen();
    TClientDataSet& b = DataModuleAddresses->CDSAddressBook;
    ASSERT_EQ(b.RecordCount(), 1);
    b.First();
    EXPECT_EQ(b.FieldByName("NAME").AsString(), "Carla");
    TClientDataSet& r = DataModuleReminder->CDSReminder;
    ASSERT_EQ(r.RecordCount(), 1);
    r.First();
    EXPECT_EQ(r.FieldByName("DESCRIPTION").AsString(), "Geburtstag Carla");
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    ASSERT_EQ(h.RecordCount(), 1);
    h.First();
    EXPECT_EQ(h.FieldByName("SMS_TEXT").AsString(), "Hallo Carla");
}

TEST_F(LoginE2E, ExistingMemberAddedBesideALoggedInProfileLeavesTheLoginAlone)
{
    // Ben has a backed-up address book; Anna is logged in on this computer. The settings
    // dialog opens the new-user dialog with Anna logged in: the download fills Ben's profile
    // and his tables, but logging in stays with the flows that opened the dialog.
    test::ServiceClient helper(service->Host(), service->Port());
    const int ben = helper.Register("ben@example.de", "Winter");
    const int anna = helper.Register("anna@example.de", "Sommer");
    service->Confirm("ben@example.de");
    service->Confirm("anna@example.de");
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile("ben@example.de", "Winter", ben);
    {
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        book.Append();
        book.FieldByName("NAME").SetAsString("Carla");
        book.Post();
    }
    ASSERT_EQ(client->Execute(50442), 1);
    ASSERT_EQ(client->ResultCode(), 0);

    client.reset(); // one installation at a time: they share the program's globals
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile("anna@example.de", "Sommer", anna);
    // Anna is the logged-in, default profile when the dialog opens, as when it is opened from the
    // settings.
    AppParam->SetDefaultUser("anna@example.de");
    DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        FillPage10(f, false, "ben@example.de", "Winter");
        f.BtnOK->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    TFormNewUserOrMember form;
    // Not a first start, so the dialog is the one opened beside a logged-in profile.
    form.FirstStart = false;
    ASSERT_EQ(form.Execute(), QDialog::Accepted);

    // The download leaves the login, its customer id and the default user with Anna.
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
    EXPECT_EQ(DataModuleCust->LoggedInCustomerId, anna);
    EXPECT_EQ(AppParam->sDefaultUser, "anna@example.de");
    // Ben's row is the current one, and the downloads filled his tables. The address book is
    // the second installation's: the first one's went with it.
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString(),
              "ben@example.de");
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    ASSERT_EQ(book.RecordCount(), 1);
    book.First();
    EXPECT_EQ(book.FieldByName("NAME").AsString(), "Carla");
    EXPECT_EQ(book.FieldByName("CUSTOMER_ID").AsInteger(), ben);
    // Back on Anna's profile her (empty) address book shows.
    DataModuleCust->GoToLoggedInCustomer();
    EXPECT_EQ(book.RecordCount(), 0);
}

TEST_F(LoginE2E, NewUserDialogKeepsItsSizeForBothKinds)
{
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    TFormNewUserOrMember form;
    form.show();
    // Lets the layout settle before the size and the OK button's place are taken.
    QApplication::processEvents();
    const QSize newUser = form.size();
    // The button's top-left in the dialog's own coordinates, to see whether switching kinds moves
    // it.
    const QPoint ok = form.BtnOK->mapTo(&form, QPoint(0, 0));
    form.RBExistingUser->setChecked(true);
    QApplication::processEvents();
    // Switching to an existing member shows the forgotten-password link, yet the size and the
    // button stay as they were.
    EXPECT_TRUE(form.LForgotPasswordLink->isVisible());
    EXPECT_EQ(form.size(), newUser);
    EXPECT_EQ(form.BtnOK->mapTo(&form, QPoint(0, 0)), ok) << "the buttons moved";
    form.RBNewUser->setChecked(true);
    QApplication::processEvents();
    EXPECT_EQ(form.size(), newUser);
    form.hide();
}

TEST_F(LoginE2E, WrongPasswordGives10609AndLeavesNoProfile)
{
    const std::string email = "carla@example.de";
    test::ServiceClient helper(service->Host(), service->Port());
    helper.Register(email, "richtig");
    FreshClient();
    DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        FillPage10(f, false, email, "falsch");
        f.BtnOK->click();     // 10609, answered below; the dialog stays
        f.BtnCancel->click(); // first start: 20701 asks, "Nein" keeps the dialog
        f.BtnCancel->click(); // "Ja" closes it
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    // Cancelling the first start ends with no login and the host told to terminate.
    EXPECT_FALSE(LoginAtStart(host, false));
    EXPECT_TRUE(host.terminating);
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10609)});
    // 20701 is asked once for each cancel; the first "Nein" keeps the dialog, the second answer
    // "Ja" closes it.
    EXPECT_EQ(Shown("question"), (std::vector<std::string>{LoadStr(20701), LoadStr(20701)}));
    // The wrong password left no customer row, neither in memory nor, after the reopen, on disk.
    EXPECT_EQ(DataModuleCust->CDSCustomer.RecordCount(), 0);
    client->Reopen();
    EXPECT_EQ(DataModuleCust->CDSCustomer.RecordCount(), 0);
}

TEST_F(LoginE2E, TwoProfilesListPasswordPromptAndLogOff)
{
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile("anna@example.de", "eins1", 1);
    client->AddProfile("ben@example.de", "zwei2", 2);
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // Anna's password is remembered, Ben's is not.
    for (auto [email, remember] :
         {std::pair{"anna@example.de", true}, std::pair{"ben@example.de", false}}) {
        DataModuleCust->GoToCustomer(email);
        c.Edit();
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(remember);
        c.Post();
    }
    // Committed so that the reopen later in the test reads the flags from disk.
    DataModuleCust->CommitCustomerTables();
    AppParam->SetOneUserProfileFinished(true);
    AppParam->SetDefaultUser("anna@example.de");
    // With prompting on, the start shows the profile list even though a default user is set.
    AppParam->SetPromptForUser(true);

    // The list comes up; Ben is chosen; his password is asked: a wrong one first.
    DialogDriver::Push("TFormUserSelection", [](QDialog& d) {
        auto& f = static_cast<TFormUserSelection&>(d);
        ASSERT_EQ(f.LBUsers->count(), 2);
        // The default profile is chosen from the start.
        ASSERT_TRUE(f.LBUsers->currentItem());
        EXPECT_EQ(f.LBUsers->currentItem()->text(), QStringLiteral("anna@example.de"));
        EXPECT_TRUE(f.LBUsers->currentItem()->isSelected());
        f.LBUsers->clearSelection();
        f.BtnOK->click(); // nothing selected: 10401
        // Row 1 is Ben, since row 0 was checked above to be Anna.
        f.LBUsers->setCurrentRow(1);
        f.BtnOK->click();
    });
    DialogDriver::Push("TFormUserLogin", [](QDialog& d) {
        auto& f = static_cast<TFormUserLogin&>(d);
        EXPECT_FALSE(f.CBRememberPassword->isChecked());
        f.EditPassword->setText(QStringLiteral("falsch"));
        f.BtnLogin->click(); // 10302
        f.EditPassword->setText(QStringLiteral("zwei2"));
        // Ticking the box at the second try must be saved, as the check after the reopen shows.
        f.CBRememberPassword->setChecked(true);
        f.BtnLogin->click();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "ben@example.de");
    // The empty selection and the wrong password each gave one error, in that order.
    EXPECT_EQ(Shown("error"), (std::vector<std::string>{LoadStr(10401), LoadStr(10302)}));
    client->Reopen();
    DataModuleCust->GoToCustomer("ben@example.de");
    EXPECT_TRUE(DataModuleCust->CDSCustomer.FieldByName("REMEMBER_PASSWORD").AsBoolean());

    // Log-off with two profiles shows the list again; Anna's remembered password skips the
    // prompt.
    DialogDriver::Push("TFormUserSelection", [](QDialog& d) {
        // Return takes the profile chosen from the start, the default one.
        auto& f = static_cast<TFormUserSelection&>(d);
        f.LBUsers->setFocus();
        QTest::keyClick(f.LBUsers, Qt::Key_Return);
    });
    // Confirms the log-off question.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    LogOffUser(host);
    EXPECT_FALSE(host.exited);
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
    EXPECT_TRUE(host.trayVisible);
    EXPECT_TRUE(host.itemsEnabled);
    EXPECT_FALSE(DialogDriver::HasPending("TFormUserLogin"));

    // Cancelling the list at a log-off ends the program.
    DialogDriver::Push("TFormUserSelection",
                       [](QDialog& d) { static_cast<TFormUserSelection&>(d).BtnCancel->click(); });
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    LogOffUser(host);
    // Cancelling the list at a log-off sets the host to terminate.
    EXPECT_TRUE(host.terminating);
}

TEST_F(LoginE2E, LogOffWithOneProfileEndsTheProgram)
{
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile("anna@example.de", "eins1", 1);
    // With one profile and no prompting, a log-off has no list to offer.
    AppParam->SetPromptForUser(false);
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    LogOffUser(host); // "Nein": stays logged in
    EXPECT_FALSE(host.exited);
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    LogOffUser(host);
    EXPECT_TRUE(host.exited);
    EXPECT_FALSE(host.trayVisible);
    // The question names the logged-in profile, formatted into 20101.
    EXPECT_EQ(Shown("question")[0], Format(LoadStr(20101), std::string("anna@example.de")));
}

TEST_F(LoginE2E, MissingDefaultProfileShowsTheListInsteadOfLockingOut)
{
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile("anna@example.de", "eins1", 1);
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Edit();
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
    c.Post();
    AppParam->SetOneUserProfileFinished(true);
    // The default user has no profile in the table; with prompting off, the start shows the list
    // rather than looking only for that address.
    AppParam->SetDefaultUser("geloescht@example.de");
    AppParam->SetPromptForUser(false);
    DialogDriver::Push("TFormUserSelection", [](QDialog& d) {
        // Return takes the profile chosen from the start, the default one.
        auto& f = static_cast<TFormUserSelection&>(d);
        f.LBUsers->setFocus();
        QTest::keyClick(f.LBUsers, Qt::Key_Return);
    });
    // No login dialog is driven here: Anna's remembered password set above lets the start go
    // through without a prompt.
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna@example.de");
}

TEST_F(LoginE2E, ForgottenPasswordLinkMailsThePassword)
{
    const std::string email = "dora@example.de";
    test::ServiceClient helper(service->Host(), service->Port());
    helper.Register(email, "Fruehling");
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    client->AddProfile(email, "Fruehling", 4);
    // The dialog is built for the profile and called directly, without being shown.
    TFormUserLogin login(email, "Fruehling");
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    login.ForgotPasswordClick();
    EXPECT_EQ(Shown("info"), std::vector<std::string>{LoadStr(30201)});
    const auto mails = service->Outbox(email);
    ASSERT_FALSE(mails.empty());
    EXPECT_EQ(mails.back().Kind, "password");
    // The service's mail carries the account's password in its Code field.
    EXPECT_EQ(mails.back().Code, "Fruehling");
}

// A remembered password that the desktop's keyring cannot give at the start (locked; GNOME
// Keyring then answers "not found"): the prompt starts with "Passwort merken" as the profile
// has it, so that logging in does not turn remembering off, and it checks the password at the
// service before it closes, as the login does: a wrong one is refused there and then.
TEST_F(LoginE2E, LockedKeyringPromptKeepsRememberingAndChecksThePassword)
{
    test::ServiceClient helper(service->Host(), service->Port());
    const std::string email = "anna@example.de";
    const int id = helper.Register(email, "geheim-1");
    // An in-memory store stands in for the desktop keyring; AddProfile puts the password into it.
    auto scope = std::make_unique<TCredentialsScope>(
        MakeDesktopCredentials(std::make_unique<test::MemorySecretStore>()));
    FreshClient();
    AppParam->SetOneUserProfileFinished(true);
    client->AddProfile(email, "geheim-1", id); // into the store
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Edit();
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
    c.Post();
    DataModuleCust->CommitCustomerTables();
    AppParam->SetDefaultUser(email);

    // The next start: the store is there but gives nothing.
    scope = std::make_unique<TCredentialsScope>(
        MakeDesktopCredentials(std::make_unique<test::MemorySecretStore>()));
    client->Reopen();
    DataModuleCust->LoginCustomer("");
    bool remembered = false;
    bool openAfterWrongPassword = false;
    DialogDriver::Push("TFormUserLogin", [&](QDialog& d) {
        auto& f = static_cast<TFormUserLogin&>(d);
        remembered = f.CBRememberPassword->isChecked();
        f.EditPassword->setText(QStringLiteral("falsch-9"));
        f.BtnLogin->click();
        openAfterWrongPassword = f.isVisible();
        f.EditPassword->setText(QStringLiteral("geheim-1"));
        f.BtnLogin->click();
    });
    // One error box: 10609 for the wrong password, which the dialog checks at the service before
    // it closes.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_TRUE(remembered);
    EXPECT_TRUE(openAfterWrongPassword);
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10609)});
    EXPECT_EQ(DataModuleCust->LoggedInEmail, email);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, "geheim-1");
    // Moves to the profile's row so its remember flag can be read; logging in must not have
    // cleared it.
    c.Locate("EMAIL_ADDRESS", TValue(email));
    EXPECT_TRUE(c.FieldByName("REMEMBER_PASSWORD").AsBoolean());
    // The installation closes here, while the local credentials scope still exists; the scope ends
    // with the function.
    client.reset();
}
