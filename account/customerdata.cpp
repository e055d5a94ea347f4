#include "account/customerdata.h"

#include "account/accountui.h"
#include "account/registrationchecks.h"
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "platform/ezkerror.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "tasks/comtaskgetreminder.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace riz {
namespace {

TClientDataSet& Customer()
{
    return DataModuleCust->CDSCustomer;
}

std::string ProfileField(const char* name)
{
    return Customer().FieldByName(name).AsString();
}

void CancelProfileEdit()
{
    TClientDataSet& c = Customer();
    if (c.State() == TDataSetState::Edit || c.State() == TDataSetState::Insert)
        c.Cancel();
}

// Runs 50421 over the profile row in edit mode; on 0 posts and writes it, otherwise cancels
// the edit and shows the error (21 only for an e-mail change).
bool SendProfileChange(int code21Message)
{
    int result = 0;
    if (RunCustomerTask(50421, result) != 1) {
        CancelProfileEdit();
        return false;
    }
    if (result != 0) {
        CancelProfileEdit();
        ShowAccountTaskError(result, code21Message ? 21 : -1, code21Message);
        return false;
    }
    Customer().Post();
    DataModuleCust->CommitCustomerTables();
    return true;
}

// How many local rows the service's copy lacks (counted with repeats), that is what taking it
// over would drop here.
template <typename TRowType>
int LacksCount(std::vector<TRowType> local, std::vector<TRowType> service)
{
    std::sort(local.begin(), local.end());
    std::sort(service.begin(), service.end());
    std::vector<TRowType> lacking;
    std::set_difference(local.begin(), local.end(), service.begin(), service.end(),
                        std::back_inserter(lacking));
    return static_cast<int>(lacking.size());
}

// Whether the service's copy replaces the local one: at once when it lacks no local row (it
// drops nothing; it may add what another installation saved), else when the user says yes to
// the question that names what would be lost. Return answers "Nein": that loses nothing.
bool TakesOver(const std::string& question)
{
    return question.empty() || MsgBox().Question(question);
}

} // namespace

std::string ReloadContactsQuestion(const std::vector<TBackupContact>& local,
                                   const std::vector<TBackupContact>& service)
{
    const int lacking = LacksCount(local, service);
    if (lacking == 0)
        return {};
    return Format(LoadStr(20970), lacking, static_cast<int>(local.size()),
                  static_cast<int>(service.size()));
}

std::string ReloadEventsQuestion(const std::vector<TReminderEvent>& local,
                                 const std::vector<TReminderEvent>& service)
{
    const int lacking = LacksCount(local, service);
    if (lacking == 0)
        return {};
    return Format(LoadStr(20971), lacking, static_cast<int>(local.size()),
                  static_cast<int>(service.size()));
}

void ShowAccountTaskError(int result, int specialCode, int specialMessage)
{
    if (result == 11)
        MsgBox().Error(10609);
    else if (result == specialCode)
        MsgBox().Error(specialMessage);
    else
        MsgBox().Error(10901);
}

int RunCustomerTask(int taskId, int& result)
{
    return RunTaskConfirmingRegistration(taskId, result);
}

void DiscardCustomerEdits()
{
    CancelProfileEdit();
    DataModuleCust->RollbackCustomerTables();
}

void SetRememberPassword(bool remember)
{
    TClientDataSet& c = Customer();
    c.Edit();
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(remember);
    c.Post();
    DataModuleCust->CommitCustomerTables();
}

bool RefreshAccountData()
{
    TClientDataSet& c = Customer();
    // The download marks the password as remembered, as a login does; a reload keeps the
    // user's own choice.
    const bool remember = c.FieldByName("REMEMBER_PASSWORD").AsBoolean();
    c.Edit();
    DataModuleCust->DownloadEmail = ProfileField("EMAIL_ADDRESS");
    DataModuleCust->DownloadPassword = CurrentProfilePassword();
    int result = 0;
    if (RunCustomerTask(50412, result) != 1) {
        CancelProfileEdit();
        return false;
    }
    if (result != 0) {
        CancelProfileEdit();
        ShowAccountTaskError(result);
        return false;
    }
    CancelProfileEdit(); // the task posts what it stored; nothing may stay open
    if (c.FieldByName("REMEMBER_PASSWORD").AsBoolean() != remember) {
        c.Edit();
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(remember);
        c.Post();
    }
    DataModuleCust->CommitCustomerTables();
    DataModuleCust->LoggedInFirstName = ProfileField("FIRST_NAME");
    DataModuleCust->LoggedInLastName = ProfileField("LAST_NAME");
    // The address book and the reminder list as the service keeps them. Each replaces the
    // local one only when that drops nothing the service lacks, or when the user agrees as
    // "Adressen laden" asks: contacts and events never saved to the service would be gone.
    if (ReloadAddressBook())
        ReloadReminderList();
    return true;
}

bool ReloadAddressBook()
{
    TDataModuleAddresses& addresses = *DataModuleAddresses;
    addresses.LoadedBackup.clear();
    addresses.HoldLoadedBackup = true;
    const auto release = qScopeGuard([&addresses] { addresses.HoldLoadedBackup = false; });
    int result = 0;
    if (RunCustomerTask(50443, result) != 1)
        return false;
    if (result == 0 &&
        TakesOver(ReloadContactsQuestion(addresses.BackupContacts(), addresses.LoadedBackup)))
        addresses.ReplaceContacts(addresses.LoadedBackup);
    addresses.LoadedBackup.clear();
    return true;
}

bool ReloadReminderList()
{
    TDataModuleReminder& reminders = *DataModuleReminder;
    reminders.LoadedBackup.reset();
    reminders.HoldLoadedBackup = true;
    const auto release = qScopeGuard([&reminders] { reminders.HoldLoadedBackup = false; });
    int result = 0;
    if (RunCustomerTask(50462, result) != 1)
        return false;
    if (result == 0 && reminders.LoadedBackup &&
        TakesOver(ReloadEventsQuestion(reminders.Events(), reminders.LoadedBackup->Events)))
        StoreReminderBackup(*reminders.LoadedBackup);
    reminders.LoadedBackup.reset();
    return true;
}

TBirthdayFields BirthdayFieldsOf(bool isNull, double birthDate)
{
    if (isNull || birthDate == 0)
        return {};
    const DateTimeFields f = DecodeDateTime(birthDate);
    return {std::to_string(f.day), std::to_string(f.month), std::to_string(f.year)};
}

int CheckGeneralData(const TGeneralDataInput& in, double& birthDate)
{
    birthDate = 0;
    if (!in.CellPhone.empty() && !IsAcceptedCellPhone(in.CellPhone))
        return 11033;
    return CheckBirthday(in.BirthDay, in.BirthMonth, in.BirthYear, birthDate);
}

bool SaveGeneralData(const TGeneralDataInput& in)
{
    double birthDate = 0;
    if (const int error = CheckGeneralData(in, birthDate)) {
        MsgBox().Error(error);
        return false;
    }
    DataModuleCust->ChangeEmail = ProfileField("EMAIL_ADDRESS");
    DataModuleCust->ChangePassword = CurrentProfilePassword();
    TClientDataSet& c = Customer();
    c.Edit();
    c.FieldByName("HOME_PHONE").SetAsString(in.HomePhone);
    c.FieldByName("WORK_PHONE").SetAsString(in.WorkPhone);
    c.FieldByName("CELL_PHONE").SetAsString(in.CellPhone);
    c.FieldByName("FAX").SetAsString(in.Fax);
    c.FieldByName("BIRTHDATE").SetAsDateTime(birthDate);
    c.FieldByName("LANGUAGE_CODE").SetAsString(in.LanguageCode);
    return SendProfileChange(0);
}

TEmailCheck CheckEmailChange(const TEmailChangeInput& in)
{
    if (in.Email.empty() || !IsValidEmailAddress(in.Email))
        return {10601, TEmailField::Email};
    if (in.Email != ProfileField("EMAIL_ADDRESS")) {
        bool taken = true;
        try {
            DataModuleCust->GoToCustomer(in.Email);
        } catch (const EZKError& e) {
            if (e.Code != 19010)
                throw;
            taken = false; // the normal "free" answer
        }
        DataModuleCust->GoToLoggedInCustomer();
        if (taken)
            return {10607, TEmailField::Email};
    }
    const std::string stored = CurrentProfilePassword();
    if (in.OldPassword.empty())
        return {10801, TEmailField::OldPassword};
    if (in.OldPassword != stored)
        return {10802, TEmailField::OldPassword};
    if (in.NewPassword.empty())
        return {10803, TEmailField::NewPassword};
    if (in.NewPassword.size() < 4)
        return {10604, TEmailField::NewPassword};
    if (in.Repetition != in.NewPassword)
        return {10605, TEmailField::NewPassword};
    return {};
}

bool SaveEmailChange(const TEmailChangeInput& in, TEmailField& focus)
{
    const std::string oldEmail = ProfileField("EMAIL_ADDRESS");
    DataModuleCust->ChangeEmail = oldEmail;
    DataModuleCust->ChangePassword = CurrentProfilePassword();
    const TEmailCheck check = CheckEmailChange(in);
    focus = check.Focus;
    if (check.MessageId) {
        MsgBox().Error(check.MessageId);
        return false;
    }
    TClientDataSet& c = Customer();
    c.Edit();
    c.FieldByName("EMAIL_ADDRESS").SetAsString(in.Email);
    c.FieldByName("PASSWORD").SetAsString(in.NewPassword);
    if (!SendProfileChange(10608))
        return false;
    DataModuleCust->LoggedInPassword = in.NewPassword;
    if (in.Email != oldEmail) {
        // The written row took the new password under the new address; the old one goes.
        Credentials().RenameProfile(oldEmail, in.Email);
        DataModuleCust->LoggedInEmail = in.Email;
        // The default profile follows its address; profiles are looked up without regard to case.
        if (AnsiSameText(AppParam->sDefaultUser, oldEmail))
            AppParam->SetDefaultUser(in.Email);
    }
    return true;
}

} // namespace riz
