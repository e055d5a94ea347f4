#pragma once

#include "platform/datetime.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace riz {

class TClientDataSet;
class TRecipients;
class TSMSPage;

// A receiver the service refused, as the send-errors list shows it.
struct TSendError
{
    std::string Name;
    std::string Text; // the text of its result code; empty for a code without text
};

// The send-errors text of a receiver's result code (80 to 84); 0 for other codes.
int ReceiverErrorTextId(int responseCode);

// "Senden", the offline queue and what follows a send, over the SMS page (TSMSPage) and its
// receivers (TRecipients): the checks before a send, storing with "Offline schreiben", the send
// task with its results, the history, the contact dialog for numbers that are no contacts, the
// sponsor banner, the queue counter, "Lager senden" and the queue run, taking a stored message
// back onto the page, and "Felder leeren". Prompts go through MsgBox and DialogDriver, tasks
// through the hook RunTask, "now" through Clock.
//
// A queue run writes the message tables after every row it sent, and notes the row it is
// sending in a journal beside the tables first (TQueueJournal): a run that dies in between
// sends that row again with the very request text of the first try, which the service answers
// from its record of answered requests instead of sending it twice.
class TSendFlow final
{
public:
    struct THooks
    {
        // Runs a server task: 1 completed with resultCode, 2 cancelled. Unset: the runner.
        std::function<int(int taskId, int& resultCode)> RunTask;
        // The registration-code dialog loop; true when a code was accepted. Unset: false.
        std::function<bool()> ConfirmRegistration;
        // The logo page: before a send of a logo or ringtone (the kind of logo, and the
        // confirmation text in the message field and SmsText), and after a stored or organizer
        // message was loaded into the send values (the page "logo" for a logo, the send options
        // in every case).
        std::function<void()> PrepareMediaSend;
        std::function<void()> RestoreMedia;
        // Writes the media selection into the queue row being appended.
        std::function<void(TClientDataSet& queue)> StoreMediaSelection;
        // The send-errors text of 104 and 105; 0 for other codes.
        std::function<int(int responseCode)> MediaSendErrorTextId;
        // The sponsor banner dialog; returns when it closed. Unset: RequestSponsorBanner.
        std::function<void()> ShowSponsorBanner;
        // The question before a send whose cost the known balance does not cover; true to
        // send. Unset: MsgBox's question.
        std::function<bool(const std::string& question)> AskSendCost;
        // The send-errors dialog. Unset: TFormSendErrors.
        std::function<void(const std::vector<TSendError>& errors)> ShowSendErrors;
        // The page's state changed while the flow runs (before a dialog shows, at the end).
        std::function<void()> PageChanged;
        // Gives the receiver field the focus ("Felder leeren").
        std::function<void()> FocusReceiver;
    };

    TSendFlow(TSMSPage& page, TRecipients& recipients);
    ~TSendFlow();
    TSendFlow(const TSendFlow&) = delete;
    TSendFlow& operator=(const TSendFlow&) = delete;

    void InstallHooks(THooks hooks) { m_hooks = std::move(hooks); }
    const THooks& Hooks() const { return m_hooks; }

    // "Senden" (also Alt+S and Ctrl+Enter): the checks, then storing or sending.
    void BtnSendClick();
    // Runs the send task for the send values and receiver rows and handles its result; true
    // when the service took the message (for some receivers at least).
    bool SendMessage(bool showSuccess);
    // One history row for the current receiver row, under that name.
    void AddHistoryEntry(const std::string& name);
    // "Lager:" and whether "Lager senden" is enabled.
    void UpdateQueueCounter();
    // "Lager senden": every stored message of the profile.
    void BtnSendQueueClick();
    // "all", or QUEUE_ID values each followed by ",": those rows are marked for SendQueue.
    void MarkQueueEntries(const std::string& selection);
    // Sends every marked row; the first that fails is taken back onto the page.
    void SendQueue();
    // Puts the current queue row (after LoadQueueEntry) onto the page.
    void RestoreQueueEntry();
    // "Felder leeren".
    void BtnResetClick();
    // The organizer closed with "Ändern": the current queue row onto the page, out of the
    // queue, "Offline schreiben" checked.
    void EditStoredMessage();
    // The organizer's "Senden" on stored messages.
    void SendStoredMessages(const std::string& selection);

    // A message taken back from the queue (a failed queue run, the organizer's "Ändern") that
    // is on the page only: neither stored again nor sent.
    bool HoldsTakenBackMessage() const { return m_takenBack; }
    // Stores such a message back into "Gelagerte SMS" as the page holds it and empties the
    // page; false when there is none. For the end of the program, a log-off and the main
    // window's reset.
    bool StoreTakenBackMessage();

private:
    // Steps of BtnSendClick.
    bool CheckBeforeSend();
    // "später:": a date that was read and a time not passed; else says which and false.
    bool CheckSendTime();
    void FillSendValues();
    // Appends the queue row of the send values and the receiver field's text, and writes it.
    void AppendQueueRow();
    // The send task, with the journal's request time during a queue run.
    int RunSendTask(int& resultCode);
    int RunTask(int taskId, int& resultCode);
    void HandleSent(bool showSuccess);
    std::string ErrorText(int responseCode) const;
    // The queue row whose QUEUE_ID that is, made current; false when there is none.
    bool LocateQueueRow(int queueId);
    // Takes the marks off every row of the profile's queue.
    void UnmarkQueueEntries();
    void Changed();

    TSMSPage& m_page;
    TRecipients& m_recipients;
    THooks m_hooks;
    bool m_takenBack = false;
    // During a queue run: the row being sent, and the request time of an earlier try of it
    // whose answer never arrived.
    std::optional<int> m_sendingQueueId;
    std::optional<TDateTime> m_resumeStamp;
    bool m_resumedRow = false;
    // The flow that was SendFlow() before this one (a second flow for the command line beside
    // the window's): it is again when this one goes.
    TSendFlow* m_previous = nullptr;
};

// The send flow of the SMS page while it exists.
TSendFlow* SendFlow();

} // namespace riz
