#pragma once

#include "platform/datetime.h"
#include "sms/pagemessage.h"

#include <QString>
#include <QTimer>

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

// The question before a message goes (sent, or stored to be sent) whose text holds letters
// that would arrive as "?" (CharactersSentAsQuestionMarks), naming them; empty when none do.
QString QuestionMarksQuestion(const QString& text, bool storing);
// Asks it; true when nothing would go as "?" or the user answered "Ja". "Nein" is the default.
bool ConfirmQuestionMarks(const QString& text, bool storing);

// "Senden", the offline queue and what follows a send, over the SMS page (TSMSPage) and its
// receivers (TRecipients): the checks before a send, storing with "Offline schreiben", the send
// task with its results, the history, the contact dialog for numbers that are no contacts, the
// sponsor banner, the queue counter, "Lager senden" and the queue run, taking a stored message
// back onto the page, and "Felder leeren". Prompts go through MsgBox and DialogDriver, tasks
// through the hook RunTask, "now" through Clock.
//
// The flow owns two rules that every path goes through:
// - The page's message is the user's draft. It is kept in its own table as it is typed
//   (KeepDraft, a short delay after the last change), and only ReplacePage replaces it: that
//   keeps the page's message first, as the stored message it is (one taken back from the
//   queue stays there until it is sent or deleted) or as a new draft in "Gelagerte SMS".
// - Every send is recorded in a journal beside the tables (TQueueJournal) before its request
//   leaves, and the record goes only once the answer is stored: a send that dies, or whose
//   answer was lost and the wait cancelled, goes next time with the very request text of the
//   first try, which the service answers from its record instead of carrying it out twice.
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
        // Messages of earlier runs were put into "Gelagerte SMS" at the login (drafts, sends
        // whose answer never came). Unset: nothing is said.
        std::function<void(int count)> TellRecovered;
        // Gives the receiver field the focus ("Felder leeren").
        std::function<void()> FocusReceiver;
    };

    TSendFlow(TSMSPage& page, TRecipients& recipients);
    ~TSendFlow();
    TSendFlow(const TSendFlow&) = delete;
    TSendFlow& operator=(const TSendFlow&) = delete;

    // Above 0 while a command of the command line has the send values: the window's page is
    // not what they hold then, and its draft waits.
    static inline int SendValuesLent = 0;

    void InstallHooks(THooks hooks) { m_hooks = std::move(hooks); }
    // The window's page keeps its draft in the draft table; a page of the command line's
    // does not.
    void SetKeepsDraft(bool keeps) { m_keepsDraft = keeps; }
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

    // A message taken back from the queue (a failed queue run, the organizer's "Ändern") is on
    // the page; its queue row stays until it is sent or deleted.
    bool HoldsTakenBackMessage() const { return m_linkedQueueId != 0; }
    int TakenBackQueueId() const { return m_linkedQueueId; }

    // The page's message as it stands.
    TPageMessage PageMessage() const;
    // The one way to replace the page's message: keeps it first (KeepPageMessage), then put
    // writes the page; linkedQueueId names the queue row the page then holds (0: none).
    void ReplacePage(const TPageMessage& incoming, int linkedQueueId,
                     const std::function<void()>& put);
    // Keeps the page's message before something else takes its place: a taken-back message's
    // edits go into its queue row, any other message that is not empty and not the incoming
    // one goes into "Gelagerte SMS" as a draft. True when a message was stored that way.
    bool KeepPageMessage(const TPageMessage& incoming);
    // Keeps the page's message and empties the page: the end of the program, a log-off, the
    // main window's reset. True when a message went into "Gelagerte SMS" (or a taken-back one
    // was changed there).
    bool StoreTakenBackMessage();
    // The organizer's OK with a sent message: its text replaces the page's message.
    void PutSentText(const std::string& text);

    // The page changed: its draft is written a moment after the last change.
    void KeepDraft();
    // Writes the page's draft now (a pending write, or before the end).
    void SaveDraft();
    // At a profile's login: a draft an earlier run left (killed, crashed) and the page sends
    // whose answer never came go into "Gelagerte SMS"; returns how many.
    int RecoverEarlierMessages();

private:
    // Steps of BtnSendClick.
    bool CheckBeforeSend();
    // "später:": a date that was read and a time not passed; else says which and false.
    bool CheckSendTime();
    void FillSendValues();
    // Appends the queue row of the send values and the receiver field's text, and writes it.
    void AppendQueueRow();
    // The send task, recorded in the journal before its request leaves; an earlier record of
    // the same request gives its request time.
    int RunSendTask(int& resultCode);
    // The digest of what the request carries: the send values and the receiver rows.
    std::string SendFingerprint() const;
    // The record of the send that ran last is done: its answer is stored.
    void FinishSendRecord();
    // Appends a new queue row for the message below the folder; its QUEUE_ID.
    int AppendMessageRow(const TPageMessage& message, const std::string& tree);
    int NextQueueId() const;
    // Before a queue run: a taken-back message goes into its row as the page holds it, and
    // the page is emptied (the run may send it).
    bool ReleaseTakenBackMessage();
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
    // The queue row of the message taken back onto the page; 0: none.
    int m_linkedQueueId = 0;
    // The journal record of the send under way (its fingerprint), and whether it was there
    // from an earlier try.
    std::string m_recordFingerprint;
    bool m_recordAnswered = false;
    // The draft as last written, and the delay before the next write.
    std::optional<TPageMessage> m_savedDraft;
    int m_savedDraftLink = 0;
    QTimer m_draftTimer;
    bool m_inQueueRun = false;
    bool m_keepsDraft = false;
    // The profiles whose earlier messages this run has put into the queue.
    std::vector<int> m_recovered;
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
