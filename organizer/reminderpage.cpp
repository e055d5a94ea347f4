/*
 * Binds the reminder tab's state to the logged-in customer row and the reminder table. The option
 * boxes are read from boolean fields of that row and written back through EditProfile, which
 * locates the row, edits, posts and commits the customer tables in that order. Every flow that
 * changes events first changes rows through the reminderevents functions. It then commits the
 * reminder list once and calls RefreshEventList, so Events mirrors what is stored. BtnSaveClick
 * loops so that a confirmed registration restarts the whole save from the expired-event check.
 */
#include "organizer/reminderpage.h"

#include "account/accountui.h"
#include "account/creditspage.h"
#include "account/formconfirmregistration.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "organizer/formnewevent.h"
#include "organizer/remindbefore.h"
#include "platform/clock.h"
#include "platform/widgets/msgbox.h"
#include "widgets/shellrequests.h"

#include <QDialog>

#include <cstdint>
#include <variant>

namespace riz {
namespace {

// The customer fields of the four options, in the order of TReminderPage::TOption.
const char* const kOptionFields[TReminderPage::opCount] = {"REMIND_BIRTHDAY_WITH_EMAIL",
                                                           "REMIND_BIRTHDAY_WITH_SMS",
                                                           "REMIND_WITH_EMAIL", "REMIND_WITH_SMS"};

// True only with the customer module present, a logged-in id of zero or more and an active
// customer table; every reader and writer below checks it first.
bool LoggedIn()
{
    return DataModuleCust && DataModuleCust->LoggedInCustomerId >= 0 &&
           DataModuleCust->CDSCustomer.Active();
}

// A boolean of the logged-in profile's row, read without moving the table's current row.
bool ProfileFlag(const char* field)
{
    if (!LoggedIn())
        return false;
    const TClientDataSet& customers = DataModuleCust->CDSCustomer;
    const int idColumn = customers.FindField("CUSTOMER_ID");
    const int column = customers.FindField(field);
    // Scans rows directly instead of locating, so the current row stays where a caller put it; an
    // id of another variant type is skipped, and a value of another type reads as false.
    for (const auto& row : customers.Rows()) {
        const auto* id = std::get_if<std::int32_t>(&row->Values[idColumn]);
        if (id && *id == DataModuleCust->LoggedInCustomerId) {
            const auto* value = std::get_if<bool>(&row->Values[column]);
            return value && *value;
        }
    }
    // No row for the logged-in id reads as false, the same as being logged out.
    return false;
}

// Stores values into the logged-in profile's row and writes the customer file.
template <typename F> void EditProfile(F&& edit)
{
    // LocateCustomer moves the current row to the profile so the edit lands there; when the row is
    // not found nothing is written.
    if (!LoggedIn() || !LocateCustomer(DataModuleCust->LoggedInCustomerId))
        return;
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // Edit, the caller's field writes, then Post before the commit, so the posted values are in
    // the table the commit writes.
    c.Edit();
    edit(c);
    c.Post();
    DataModuleCust->CommitCustomerTables();
}

void CommitEvents()
{
    DataModuleReminder->CommitReminderList();
}

} // namespace

// Commits only when something was deleted, so a refresh with nothing expired writes no file.
void RemoveExpiredEvents(TDateTime now)
{
    if (!LoggedIn())
        return;
    const std::vector<int> expired = ExpiredEventIds(now);
    if (!expired.empty()) {
        DeleteEvents(expired);
        CommitEvents();
    }
}

// A fresh page shows both e-mail options checked and both SMS options unchecked until
// RefreshEventList reads a profile.
TReminderPage::TReminderPage()
{
    Options[opBirthdayEmail].Checked = true;
    Options[opEventEmail].Checked = true;
}

void TReminderPage::InstallHooks(THooks hooks)
{
    m_hooks = std::move(hooks);
    // BtnOutlookEnabled follows whether the BtnOutlook hook is set; installing hooks again
    // re-evaluates it.
    BtnOutlookEnabled = static_cast<bool>(m_hooks.BtnOutlook);
}

void TReminderPage::RefreshEventList()
{
    // The boxes come straight from the profile row without click handling, so reading a profile
    // never writes it back or shows a message; logged out, every box reads false.
    CBRemindBirthdays.Checked = ProfileFlag("REMIND_BIRTHDAYS");
    for (int o = 0; o < opCount; ++o)
        Options[o].Checked = ProfileFlag(kOptionFields[o]);
    // The list folded as the option says; a profile read in does not animate.
    Fold.Settle(CBRemindBirthdays.Checked);
    if (!LoggedIn()) {
        Events.clear();
        return;
    }
    // Expired events are deleted and committed before the rows are read, so the list never shows
    // them.
    RemoveExpiredEvents(Clock::Now());
    Events = EventRows();
}

void TReminderPage::FillBirthdayList()
{
    if (!LoggedIn()) {
        Birthdays.clear();
        return;
    }
    Birthdays = BirthdayRows(Clock::Today());
}

void TReminderPage::AllowSMSReminders(bool allowed)
{
    // Disallowing also unchecks both SMS boxes; allowing enables them and leaves their check state
    // as it was.
    for (TOption o : {opBirthdaySMS, opEventSMS}) {
        Options[o].Enabled = allowed;
        if (!allowed)
            Options[o].Checked = false;
    }
    // Only the SMS fields: the boxes may still show another profile's options until the list
    // is refreshed.
    if (!allowed &&
        (ProfileFlag(kOptionFields[opBirthdaySMS]) || ProfileFlag(kOptionFields[opEventSMS]))) {
        // Writes only when the stored row still has an SMS flag set, so repeated calls while
        // disallowed do not commit the customer file again.
        EditProfile([](TClientDataSet& c) {
            c.FieldByName(kOptionFields[opBirthdaySMS]).SetAsBoolean(false);
            c.FieldByName(kOptionFields[opEventSMS]).SetAsBoolean(false);
        });
    }
}

void TReminderPage::CBRemindBirthdaysClick()
{
    // The new state is read before storing it; Start animates the fold, unlike the Settle used on
    // refresh.
    const bool checked = CBRemindBirthdays.Checked;
    EditProfile(
        [checked](TClientDataSet& c) { c.FieldByName("REMIND_BIRTHDAYS").SetAsBoolean(checked); });
    Fold.Start(checked);
}

void TReminderPage::StoreOptions()
{
    // All four fields are written from the boxes together, so one click also stores the other
    // boxes' current states.
    EditProfile([this](TClientDataSet& c) {
        for (int o = 0; o < opCount; ++o)
            c.FieldByName(kOptionFields[o]).SetAsBoolean(Options[o].Checked);
    });
}

void TReminderPage::OptionClick(TOption option)
{
    StoreOptions();
    // Warns after storing: a birthday option warns only when birthday reminders are on and neither
    // birthday channel is left; an event option warns when neither event channel is left. The
    // choice is kept either way.
    if (option == opBirthdayEmail || option == opBirthdaySMS) {
        if (CBRemindBirthdays.Checked && !Options[opBirthdayEmail].Checked &&
            !Options[opBirthdaySMS].Checked)
            MsgBox().Info(30505);
    } else if (!Options[opEventEmail].Checked && !Options[opEventSMS].Checked) {
        MsgBox().Info(30506);
    }
}

void TReminderPage::SetOption(TOption option, bool checked)
{
    // Unchanged states return early, so a box already as wanted runs no handler, no store and no
    // message.
    if (Options[option].Checked == checked)
        return;
    Options[option].Checked = checked;
    OptionClick(option);
}

void TReminderPage::SwitchToEmailOnly()
{
    // E-mail is checked before SMS is unchecked, so each OptionClick finds an e-mail channel on
    // and neither warning appears; each changed box stores and commits the options once.
    SetOption(opBirthdayEmail, true);
    SetOption(opEventEmail, true);
    SetOption(opBirthdaySMS, false);
    SetOption(opEventSMS, false);
}

bool TReminderPage::EditEvent(TEventValues& event)
{
    // A hook replaces the dialog entirely; otherwise only the dialog's Accepted result counts as
    // OK.
    if (m_hooks.EditEvent)
        return m_hooks.EditEvent(event);
    TFormNewEvent form;
    return form.Execute(event) == QDialog::Accepted;
}

void TReminderPage::BtnNewClick()
{
    if (!LoggedIn())
        return;
    TEventValues event;
    // The dialog opens at now with the default remind-before; a cancel leaves the table untouched.
    event.When = Clock::Now();
    event.RemindBefore = DefaultRemindBefore();
    if (!EditEvent(event))
        return;
    AddEvent(event);
    CommitEvents();
    RefreshEventList();
}

void TReminderPage::BtnChangeClick(const std::vector<int>& selectedIds)
{
    // Exactly one selected row is needed: none and several each get their own error and no dialog
    // opens.
    if (selectedIds.empty()) {
        MsgBox().Error(11111);
        return;
    }
    if (selectedIds.size() > 1) {
        MsgBox().Error(11026);
        return;
    }
    TEventValues event;
    // An id no longer in the table and a cancelled dialog both end without a write.
    if (!FindEvent(selectedIds.front(), event) || !EditEvent(event))
        return;
    ChangeEvent(selectedIds.front(), event);
    CommitEvents();
    RefreshEventList();
}

void TReminderPage::BtnDeleteClick(const std::vector<int>& selectedIds)
{
    if (selectedIds.empty()) {
        MsgBox().Error(11111);
        return;
    }
    // Deletion waits for a yes to the question; a no leaves the table untouched.
    if (!MsgBox().Question(20801))
        return;
    DeleteEvents(selectedIds);
    CommitEvents();
    RefreshEventList();
}

void TReminderPage::BtnSaveClick()
{
    if (!LoggedIn())
        return;
    // The loop runs again only from case 5 with a confirmed registration; every other path
    // returns.
    for (;;) {
        // Expired events are never uploaded; the user decides whether they go.
        const std::vector<int> expired = ExpiredEventIds(Clock::Now());
        if (!expired.empty()) {
            // Refusing the deletion cancels the whole save with an error, before anything is
            // uploaded.
            if (!MsgBox().Question(20502)) {
                MsgBox().Error(11114);
                return;
            }
            DeleteEvents(expired);
            CommitEvents();
        }
        // Refreshes even with nothing deleted, so boxes and list match the stored profile before
        // the upload.
        RefreshEventList();
        // The task logs in with the current customer row and sends its options.
        LocateLoggedInCustomer();
        int result = 0;
        // A runner result other than 1 ends the save here without a message, commit or update
        // check.
        if (RunAccountTask(50461, result) != 1)
            return;
        // Each task result shows one message; 86 also falls back to e-mail only, and 5 does so
        // when the registration is not confirmed.
        switch (result) {
        case 0:
            MsgBox().Info(30501);
            break;
        case 11:
            MsgBox().Error(10609);
            break;
        case 5:
            // Confirmed: everything again, from the expired events on.
            if (ConfirmRegistration())
                continue;
            SwitchToEmailOnly();
            break;
        case 86:
            SwitchToEmailOnly();
            MsgBox().Error(11112);
            break;
        default:
            MsgBox().Error(10901);
            break;
        }
        // Every case that reaches here commits the reminder list and requests an update check
        // before leaving.
        CommitEvents();
        RequestUpdateCheck(1);
        return;
    }
}

void TReminderPage::BtnOutlookClick()
{
    if (m_hooks.BtnOutlook)
        m_hooks.BtnOutlook();
}

void TReminderPage::LWhyClick()
{
    MsgBox().Info(30503);
}

} // namespace riz
