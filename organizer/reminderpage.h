#pragma once

#include "organizer/birthdayfold.h"
#include "organizer/reminderevents.h"

#include <array>
#include <functional>
#include <vector>

namespace riz {

// A check box of the page.
struct TReminderCheck
{
    bool Checked = false;
    bool Enabled = true;
};

// Deletes the logged-in profile's events whose time has passed and writes the list; what the
// event list's refresh does first, and the login does when the page is not made yet.
void RemoveExpiredEvents(TDateTime now);

// The "Reminder" tab of the main window without its widgets: the five reminder options bound to
// the logged-in profile's customer row, the birthday list with its fold, the event list and the
// flows behind the buttons, the list's menu and "Warum?". Server work goes through the account
// task runner (RunAccountTask), messages through MsgBox, "now" through Clock.
class TReminderPage final
{
public:
    // The four "E-Mail" / "SMS" check boxes.
    enum TOption
    {
        opBirthdayEmail,
        opBirthdaySMS,
        opEventEmail,
        opEventSMS,
        opCount
    };

    // What other parts bring. "Outlook auslesen" stays disabled without its hook; the event
    // editor is the event dialog (TFormNewEvent) unless a test puts another in: it edits the
    // values and returns true for "OK".
    struct THooks
    {
        std::function<void()> BtnOutlook;
        std::function<bool(TEventValues&)> EditEvent;
    };

    TReminderPage();

    void InstallHooks(THooks hooks);
    const THooks& Hooks() const { return m_hooks; }

    // "Geburtstage aus dem Adressbuch" and the four options.
    TReminderCheck CBRemindBirthdays;
    std::array<TReminderCheck, opCount> Options;
    bool BtnOutlookEnabled = false;
    // The lists: birthdays by their key, events earliest first.
    std::vector<TBirthdayRow> Birthdays;
    std::vector<TEventRow> Events;
    TBirthdayFold Fold;

    // The five options from the customer row (without their click handling), expired events
    // removed silently, the event list filled.
    void RefreshEventList();
    // The birthdays of the address book, seen from today.
    void FillBirthdayList();
    // The SMS options are allowed only with a mobile number of the profile: false unchecks them
    // (storing that in the customer row) and disables them, true enables them.
    void AllowSMSReminders(bool allowed);

    // Clicks; the check box's Checked holds its new state.
    void CBRemindBirthdaysClick();
    void OptionClick(TOption option);
    // "Neu" and "Neues Event".
    void BtnNewClick();
    // "Ändern", "Event ändern" and a double click; the ids of the selected rows.
    void BtnChangeClick(const std::vector<int>& selectedIds);
    // "Löschen" and "Event löschen".
    void BtnDeleteClick(const std::vector<int>& selectedIds);
    // "Daten speichern": expired events dropped (after asking), the list and options uploaded.
    void BtnSaveClick();
    void BtnOutlookClick();
    // "Warum?"
    void LWhyClick();

private:
    bool EditEvent(TEventValues& event);
    // Sets a check box as a program would, running its click handling when the state changes.
    void SetOption(TOption option, bool checked);
    void SwitchToEmailOnly();
    void StoreOptions();

    THooks m_hooks;
};

} // namespace riz
