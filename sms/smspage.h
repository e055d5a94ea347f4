#pragma once

#include "platform/datetime.h"

#include <QString>

#include <functional>
#include <string>

namespace riz {

// What the page shows of one control. The page's rules change these values; the form
// (TFormSMSPage) puts them on its widgets. Each control uses the members that apply to it.
struct TControlState
{
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    // Caption or content, Windows-1252; the message holds its line breaks as CR LF.
    std::string Text;
    int MaxLength = 0; // edit fields; 0: no limit
    bool ReadOnly = false;
    bool WindowColour = true; // edit fields: the normal window colour, else the background's
    int Width = 0;            // 0: the form's own
};

// The SMS tab of the main window without its widgets: the receiver field and the buttons of
// the tab, the sender choice, the message with its counters and cost line, the options, the
// send time and the stack of pages "sms", "logo" and "ringtone". Reads and writes the data
// modules (DataModuleSMS, DataModuleCust, DataModuleAddresses) and AppParam; modal prompts go
// through MsgBox.
class TSMSPage final
{
public:
    // What other parts of the program bring to the page. A button whose hook is missing stays
    // disabled; a refresh step whose hook is missing does nothing.
    struct THooks
    {
        // Steps of RefreshSMSPage, in the order they run there.
        std::function<void()> UpdateQueueCounter;
        std::function<void()> RefreshReminderOptions;
        std::function<void()> FillAddressBookList;
        std::function<void()> FillBirthdayList;
        std::function<void()> UpdateCreditLabel;
        std::function<void()> UpdatePaymentChoices;
        // The SMS reminder options of the reminder page: false unchecks and disables them.
        std::function<void(bool allowed)> AllowSMSReminders;
        // The receiver field: every change (typed or set by the page), and leaving it.
        std::function<void()> EReceiverChange;
        std::function<void()> EReceiverExit;
        // Anything on the page changed (typed, clicked, set by the program): the draft.
        std::function<void()> PageEdited;
        // The buttons of the tab.
        std::function<void()> BtnTo;           // " An...   "
        std::function<void()> BtnSend;         // "Senden" (also Alt+S and Ctrl+Enter)
        std::function<void()> BtnReset;        // "Felder leeren"
        std::function<void()> BtnSendQueue;    // "Lager senden"
        std::function<void()> BtnOrganizer;    // "Organizer"
        std::function<void()> BtnLogos;        // "Logos"
        std::function<void()> BtnSMSStatement; // "Kontostand"
    };

    TSMSPage();

    // Takes the hooks and enables the buttons that have one.
    void InstallHooks(THooks hooks);
    const THooks& Hooks() const { return m_hooks; }

    // The receiver field and the buttons of the tab.
    TControlState EReceiver, BtnTo, BtnSend, BtnReset, BtnSendQueue, LQueueCount, BtnOrganizer,
        BtnSMSStatement;
    // Sender.
    TControlState RBMySelf, RBOtherSender, EOtherSender, LWhatNow;
    // The page "sms": message, counters, cost line, media buttons.
    TControlState MMessage, LLeft, LSMSCount, LCost, BtnLogos, BtnSounds, BtnTexts;
    // Options.
    TControlState CBDontCutLastWord, CBFree, LFree, CBQueue;
    // Send time; the pickers' value is SendDateTime (date and time of day, whole minutes).
    // SendTimeChosen: the user (or a message taken back) set it since the page was emptied;
    // until then "später:" proposes the next full minute from the moment it is clicked.
    TControlState RBNow, RBLater, DSendDate, TSendTime;
    TDateTime SendDateTime = 0;
    bool SendTimeChosen = false;
    // The date field's text while it is no date (empty while it shows SendDateTime's date).
    std::string SendDateUnread;
    // The page of the stack on show: "sms", "logo" or "ringtone".
    std::string StackPage = "sms";

    // The preview of the message: its parts joined without line breaks, and their number.
    std::string ComposedText;
    int PartCount = 0;
    // The receivers the field names, as the cost line counts them.
    int ReceiverCount = 0;

    // Recomputes the counters (and the cost line) from the message.
    void MMessageChange();
    // Removes one part from the front of remaining and returns it, as the preview with
    // "SMS formatieren" sees it.
    std::string TakeNextPart(std::string& remaining) const;
    // "Kostenlose SMS" clicked: CBFree.Checked holds the new state.
    void CBFreeClick();
    void UpdateSenderChoice();
    // The sender a send hands to the service.
    std::string GetSenderText() const;
    void EOtherSenderChange();
    void RBOtherSenderClick(); // either sender radio button
    void EOtherSenderClick();
    void EOtherSenderKeyPress();
    // "Offline schreiben" clicked: the send button reads "Lagern" or "Senden".
    void CBQueueClick();
    // "jetzt" or "später:" clicked: the pickers follow; a fresh "später:" starts at the next
    // full minute.
    void RBSendTimeClick();
    // The pickers changed by the user: the minute they show (seconds dropped).
    void ChooseSendDateTime(TDateTime when);
    // Brings the page up to date from the logged-in profile.
    void RefreshSMSPage();
    // Empties the page when the main window is shown.
    void ResetSMSPage();
    // Day rollover of the free SMS count, then the free label.
    void UpdateFreeLabel();
    void ShowStackPage(const std::string& name);

    // The message as typed; it is cut to its length limit first. `typed` is the field's text
    // before the code page (line breaks as CR LF): letters that go as "?" are still in it.
    void MessageEdited(const std::string& text, const QString& typed = QString());
    // The message as the user typed it, when that is what the page holds; else the page's
    // text (set by the program, cut by the free mode). What the send asks about.
    QString TypedMessage() const;
    // The fields' texts, typed or set by the program: their change handlers run.
    void SetMessageText(const std::string& text);
    void SetReceiverText(const std::string& text);
    void SetSenderText(const std::string& text);
    // The receiver field lost the focus.
    void ReceiverExit();
    // Counts the receivers of the field again (the address book may have changed).
    void RecountReceivers();

    // Buttons and links.
    void BtnToClick();
    void BtnSendClick();
    void BtnResetClick();
    void BtnSendQueueClick();
    void BtnOrganizerClick();
    void BtnLogosClick();
    void BtnSoundsClick();
    void BtnTextsClick();
    void BtnSMSStatementClick();
    void LHelpDontCutLastWordClick();
    void LHelpFreeClick();
    void LHelpQueueClick();
    void LWhatNowClick();

private:
    void SwitchFreeModeOn();
    void SwitchFreeModeOff();
    void FollowFreeMode();
    int ShowFreeCount();
    void UpdateCostLine();
    void EnableButtons();

    THooks m_hooks;
    // While the free mode is applied: the state it replaced.
    bool m_freeApplied = false;
    bool m_savedMySelf = true;
    std::string m_savedSender;
    bool m_savedNow = true;
    std::string m_savedMessage;
    QString m_typedMessage;
};

// The customer's mobile number as stored in the logged-in profile; empty when none.
std::string LoggedInCellPhone();
// The receivers a receiver field names, without asking anything: a distribution list counts
// its members with a mobile number, a contact or a number counts once, and two entries that
// reach the same number count once.
int CountReceivers(const std::string& field);
// Forgets the free SMS count of an earlier day.
void ApplyFreeSmsDayRollover();
// A moment without its seconds: the minute a send time is chosen in.
TDateTime WholeMinute(TDateTime when);
// The next full minute after the moment (19:57:43 gives 19:58).
TDateTime NextFullMinute(TDateTime when);
// The characters of the longest message the service carries: ten parts of one SMS each.
inline constexpr int kMaxMessageChars = 1600;
// A message of blanks only reaches nobody (the service refuses it): spaces, tabs, line breaks
// and the no-break space of Windows-1252.
bool IsBlankMessage(const std::string& text);
// The text without its line breaks: CR LF pairs removed until none is left.
std::string RemoveLineBreaks(const std::string& text);
// The message cut to at most length characters; a line break is not cut in half.
std::string CutMessage(const std::string& text, int length);

} // namespace riz
