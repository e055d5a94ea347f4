/*
 * Picks and logs in a customer profile at start, after a log-off and when one is added, through
 * the profile-list, password and new-user dialogs. The main window is reached only through
 * TLoginHost. DataModuleCust holds the profile list, the current CDSCustomer row and the login,
 * and AppParam holds the default profile and the prompt flag. A cancelled dialog ends the program
 * via SetTerminating.
 */
#include "account/login.h"

#include "account/formnewuserormember.h"
#include "account/formuserlogin.h"
#include "account/formuserselection.h"
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <vector>

namespace riz {
namespace {

bool WelcomeRedeemed()
{
    return DataModuleCust->CDSCustomer.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean();
}

// Matches without regard to case, so the default address in AppParam need not have the stored
// spelling.
bool HasProfile(const std::string& email)
{
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    for (const std::string& u : users)
        if (AnsiSameText(u, email))
            return true;
    return false;
}

size_t ProfileCount()
{
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    return users.size();
}

bool RegisterFirstProfile(TLoginHost& host)
{
    // The new-user dialog runs with nobody logged in. Accepting it is not enough: the default
    // profile must exist afterwards, else the program ends.
    DataModuleCust->LoginCustomer("");
    TFormNewUserOrMember form;
    form.FirstStart = true;
    if (form.Execute() != QDialog::Accepted || !HasProfile(AppParam->sDefaultUser)) {
        host.SetTerminating();
        return false;
    }
    DataModuleCust->LoginCustomer(AppParam->sDefaultUser);
    if (!WelcomeRedeemed())
        host.RunWelcomeCredits();
    host.RefreshCreditLabel();
    host.UpdateTrayItems();
    host.SetNewUserRegistered(true);
    return true;
}

} // namespace

bool LoginAtStart(TLoginHost& host, bool forceList)
{
    // Reset first, so only the first-profile path reports a new registration.
    host.SetNewUserRegistered(false);
    if (!AppParam->bOneUserProfileFinished || !DataModuleCust->CustomerFileExists() ||
        ProfileCount() == 0)
        return RegisterFirstProfile(host);

    std::string email = AppParam->sDefaultUser;
    // A default profile removed meanwhile is chosen from the list instead.
    if (AppParam->bPromptForUser || forceList || !HasProfile(email)) {
        TFormUserSelection form;
        if (form.Execute() != QDialog::Accepted) {
            host.SetTerminating();
            return false;
        }
        email = form.SelectedEmail;
    }
    DataModuleCust->GoToCustomer(email);
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    const std::string address = c.FieldByName("EMAIL_ADDRESS").AsString();
    // A password the secret store cannot give (locked and not unlocked, or removed there) is
    // asked for even when it is remembered.
    const std::string stored = Credentials().ProfilePassword(address);
    // REMEMBER_PASSWORD is rewritten from the dialog's checkbox and posted, so remembering can be
    // turned off here. A typed password is kept for the session only when none was stored.
    if (!c.FieldByName("REMEMBER_PASSWORD").AsBoolean() || stored.empty()) {
        TFormUserLogin login(address, stored, c.FieldByName("REMEMBER_PASSWORD").AsBoolean());
        if (login.Execute() != QDialog::Accepted) {
            host.SetTerminating();
            return false;
        }
        if (stored.empty())
            Credentials().SetSessionPassword(address,
                                             PasswordFromQString(login.EditPassword->text()));
        c.Edit();
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(login.CBRememberPassword->isChecked());
        c.Post();
    }
    DataModuleCust->CommitCustomerTables();
    DataModuleCust->LoginCustomer(c.FieldByName("EMAIL_ADDRESS").AsString());
    host.UpdateTrayItems();
    return true;
}

void LogOffUser(TLoginHost& host)
{
    host.EnableAccountItems(false);
    if (MsgBox().Question(Format(LoadStr(20101), DataModuleCust->LoggedInEmail))) {
        host.LeavingProfile();
        host.SetTrayIconVisible(false);
        // With one profile and no prompt, the list would offer only the profile just left, so the
        // program exits instead.
        if (ProfileCount() == 1 && !AppParam->bPromptForUser) {
            host.Exit();
            return;
        }
        // Logged off before the forced list. On cancel, LoginAtStart has already called
        // SetTerminating, so the items stay disabled.
        DataModuleCust->LoginCustomer("");
        if (!LoginAtStart(host, true))
            return; // cancelled: the program ends
        host.SetTrayIconVisible(true);
    }
    host.RefreshFields();
    host.EnableAccountItems(true);
}

void AddNewAccount(TLoginHost& host)
{
    // The account items stay disabled while the dialog runs, so a second one cannot open; a cancel
    // only re-enables them.
    host.EnableAccountItems(false);
    TFormNewUserOrMember form;
    form.FirstStart = false;
    if (form.Execute() == QDialog::Accepted) {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        DataModuleCust->CommitCustomerTables();
        // Logs in the profile CDSCustomer stands on after the dialog, once the tables are
        // committed.
        DataModuleCust->LoginCustomer(c.FieldByName("EMAIL_ADDRESS").AsString());
        if (!WelcomeRedeemed())
            host.RunWelcomeCredits();
        host.RefreshSMSPage();
        host.UpdateTrayItems();
    }
    host.EnableAccountItems(true);
    host.RefreshFields();
}

} // namespace riz
