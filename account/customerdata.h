#pragma once

#include "data/datamoduleaddresses.h"
#include "data/datamodulereminder.h"

#include <string>
#include <vector>

namespace riz {

// What the your-account dialogs do with the logged-in profile's row (the current customer
// row). Every change goes to the server first (task 50421) and is written to the customer
// file only when the server answers 0; any other outcome leaves the row and the file as
// they were. Messages go through MsgBox.

// Shows the error of a customer task's result: 11 -> 10609, specialCode -> specialMessage,
// anything else -> 10901.
void ShowAccountTaskError(int result, int specialCode = -1, int specialMessage = 0);

// Runs a task of the account dialogs: 1 done (result set), 2 cancelled; a result 5 runs the
// registration-code loop and the task again.
int RunCustomerTask(int taskId, int& result);

// Cancels an edit of the profile row still open and discards every change not yet written.
// The dialogs run it whenever they close.
void DiscardCustomerEdits();

// "Passwort merken": local, written at once.
void SetRememberPassword(bool remember);

// "Kontodaten aktualisieren": loads the profile from the server (50412), then the address
// book (50443) and, unless that run was cancelled, the reminders (50462). True when the
// profile was loaded.
bool RefreshAccountData();
// The service's address book (50443) and reminder list (50462) after a reload. Each replaces
// the local one when every local contact or event is in it, else only when the user agrees
// to the question below ("Nein" is its default); false when the task was cancelled.
bool ReloadAddressBook();
bool ReloadReminderList();
// The question before the service's copy replaces the local one: how many local contacts or
// events (of how many here, and how many the service has) it lacks, exactly or in this state,
// so that the user sees what "Ja" drops. Empty when it lacks none: then nothing is asked.
std::string ReloadContactsQuestion(const std::vector<TBackupContact>& local,
                                   const std::vector<TBackupContact>& service);
std::string ReloadEventsQuestion(const std::vector<TReminderEvent>& local,
                                 const std::vector<TReminderEvent>& service);

// Birthday fields of a stored birth date: empty when the value is null or 0, else day, month
// and year as plain numbers.
struct TBirthdayFields
{
    std::string Day, Month, Year;
};
TBirthdayFields BirthdayFieldsOf(bool isNull, double birthDate);

// The general data as typed; the language as its code (empty when none is chosen).
struct TGeneralDataInput
{
    std::string HomePhone, WorkPhone, CellPhone, Fax;
    std::string BirthDay, BirthMonth, BirthYear;
    std::string LanguageCode;
};

// 11033 for a mobile number that is no phone number, then 10610 for a birthday that is no
// date; 0 when both hold (birthDate 0 when the three fields are empty).
int CheckGeneralData(const TGeneralDataInput& in, double& birthDate);
// "OK" of the general-data dialog: checks, change, task. True when written (close the dialog).
bool SaveGeneralData(const TGeneralDataInput& in);

struct TEmailChangeInput
{
    std::string Email, OldPassword, NewPassword, Repetition;
};
enum class TEmailField
{
    None,
    Email,
    OldPassword,
    NewPassword
};
struct TEmailCheck
{
    int MessageId = 0;
    TEmailField Focus = TEmailField::None;
};
// The checks of the e-mail and password dialog in their order; a new address that a profile
// of this computer has (also in other letter case, the own one included) gives 10607. The
// logged-in profile is current again afterwards.
TEmailCheck CheckEmailChange(const TEmailChangeInput& in);
// "OK" of the e-mail and password dialog; focus tells which field to go to on a failed check.
// True when written (close the dialog).
bool SaveEmailChange(const TEmailChangeInput& in, TEmailField& focus);

} // namespace riz
