#include "sms/sendflow.h"

#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/datereader.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/widgets/msgbox.h"
#include "sms/formcontactproperties.h"
#include "sms/formsenderrors.h"
#include "sms/queuejournal.h"
#include "sms/recipients.h"
#include "sms/smspage.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskcontext.h"
#include "widgets/shellrequests.h"

#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace riz {
namespace {

constexpr int kTaskSendSms = 50441;
// The characters of one paid SMS.
constexpr std::size_t kCharsOfOneSms = 160;

TSendFlow* g_sendFlow = nullptr;

// The program's task context with one fixed request time: a row sent again after a run that
// died builds the very request text of its first try.
class TStampedTaskContext final : public TTaskContext
{
public:
    TStampedTaskContext(TTaskContext& inner, double stamp) : m_inner(inner), m_stamp(stamp)
    {
        AnswerTimeoutMs = inner.AnswerTimeoutMs;
        ConnectTimeoutMs = inner.ConnectTimeoutMs;
        RestartDelayMs = inner.RestartDelayMs;
    }

    TServerNames& Servers() override { return m_inner.Servers(); }
    int HttpPort() const override { return m_inner.HttpPort(); }
    TProxyInfo Proxy() const override { return m_inner.Proxy(); }
    void SaveParameters() override { m_inner.SaveParameters(); }
    std::string InterruptionNoticeUrl() const override { return m_inner.InterruptionNoticeUrl(); }
    std::string LoginEmail() const override { return m_inner.LoginEmail(); }
    std::string LoginPassword() const override { return m_inner.LoginPassword(); }
    void StoreLatestVersion(const std::string& version) override
    {
        m_inner.StoreLatestVersion(version);
    }
    const TZKCrypt& Crypt() const override { return m_inner.Crypt(); }
    double Now() const override { return m_stamp; }
    int ShowConnectionError(const std::string& errorText) override
    {
        return m_inner.ShowConnectionError(errorText);
    }
    std::function<void()> MarkTables() override { return m_inner.MarkTables(); }

private:
    TTaskContext& m_inner;
    double m_stamp;
};

// Puts the stamped context in place for one task and the program's back afterwards.
class TStampedTaskScope final
{
public:
    explicit TStampedTaskScope(double stamp) : m_inner(TaskContext()), m_stamped(m_inner, stamp)
    {
        SetTaskContext(&m_stamped);
    }
    ~TStampedTaskScope() { SetTaskContext(&m_inner); }
    TStampedTaskScope(const TStampedTaskScope&) = delete;
    TStampedTaskScope& operator=(const TStampedTaskScope&) = delete;

private:
    TTaskContext& m_inner;
    TStampedTaskContext m_stamped;
};

// The entries of a selection "1,2,3,": the values before each ","; text after the last ","
// and values that are no whole numbers are not taken.
std::vector<int> SelectedQueueIds(const std::string& selection)
{
    std::vector<int> ids;
    std::size_t start = 0;
    for (std::size_t end = selection.find(','); end != std::string::npos;
         start = end + 1, end = selection.find(',', start)) {
        const std::string value = Trim(selection.substr(start, end - start));
        int id = 0;
        const auto [last, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
        if (!value.empty() && ec == std::errc() && last == value.data() + value.size())
            ids.push_back(id);
    }
    return ids;
}

// What the page has chosen to send besides text; the send values hold it, and a queue run
// loads each row's own into them.
struct TMediaSelection
{
    std::string SendOption;
    std::int32_t OptionId = 0;
    std::string OptionName;
    std::string OptionType;
    bool OwnLogo = false;
    std::string OwnLogoData;
};

TMediaSelection CurrentMediaSelection()
{
    const TDataModuleSMS& sms = *DataModuleSMS;
    return {sms.SendOption, sms.OptionId, sms.OptionName,
            sms.OptionType, sms.OwnLogo,  sms.OwnLogoData};
}

void SetMediaSelection(const TMediaSelection& selection)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.SendOption = selection.SendOption;
    sms.OptionId = selection.OptionId;
    sms.OptionName = selection.OptionName;
    sms.OptionType = selection.OptionType;
    sms.OwnLogo = selection.OwnLogo;
    sms.OwnLogoData = selection.OwnLogoData;
}

bool HistoryHoldsQueueIds(const std::string& queueIds)
{
    if (queueIds.empty())
        return false;
    TClientDataSet& history = DataModuleSMS->CDSSMSHistory;
    const int column = history.FindField("QUEUE_IDS");
    for (int i = history.RecordCount() - 1; i >= 0; --i) {
        const auto* text = std::get_if<std::string>(&history.VisibleRow(i).Values[column]);
        if (text && *text == queueIds)
            return true;
    }
    return false;
}

} // namespace

int ReceiverErrorTextId(int responseCode)
{
    return responseCode >= 80 && responseCode <= 84 ? 11013 + (responseCode - 80) : 0;
}

TSendFlow* SendFlow()
{
    return g_sendFlow;
}

TSendFlow::TSendFlow(TSMSPage& page, TRecipients& recipients)
    : m_page(page), m_recipients(recipients)
{
    m_previous = g_sendFlow;
    g_sendFlow = this;
}

TSendFlow::~TSendFlow()
{
    if (g_sendFlow == this)
        g_sendFlow = m_previous;
}

void TSendFlow::Changed()
{
    if (m_hooks.PageChanged)
        m_hooks.PageChanged();
}

int TSendFlow::RunTask(int taskId, int& resultCode)
{
    if (m_hooks.RunTask)
        return m_hooks.RunTask(taskId, resultCode);
    const int r = CommunicationScreen().Execute(taskId);
    resultCode = CommunicationScreen().ResultCode;
    return r;
}

void TSendFlow::BtnSendClick()
{
    if (!CheckBeforeSend())
        return;
    if (m_page.CBQueue.Checked) {
        AppendQueueRow();
        UpdateQueueCounter();
        BtnResetClick();
        return;
    }
    // The balance that does not cover the send is asked about; the service's answer stays the
    // final word.
    const int receivers = DataModuleSMS->CDSSMSReceiver.RecordCount();
    const bool media = DataModuleSMS->SendOption == "logo" || DataModuleSMS->SendOption == "sound";
    const std::string question = SendCostQuestion(
        receivers, media ? 1 : m_page.PartCount, DataModuleSMS->SendOption, DataModuleSMS->FreeSms);
    if (!question.empty() &&
        !(m_hooks.AskSendCost ? m_hooks.AskSendCost(question) : MsgBox().Question(question)))
        return;
    if (SendMessage(true))
        m_takenBack = false;
    Changed();
}

bool TSendFlow::CheckBeforeSend()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    if (!CheckSendTime())
        return false;
    if ((sms.SendOption == "logo" || sms.SendOption == "sound") && m_hooks.PrepareMediaSend) {
        m_hooks.PrepareMediaSend();
        Changed();
    }
    // A text of blanks only reaches nobody: the service refuses it (84), so it is as empty.
    if (Trim(m_page.ComposedText).empty()) {
        MsgBox().Error(11003);
        return false;
    }
    if (m_page.EReceiver.Text.empty()) {
        MsgBox().Error(11020);
        return false;
    }
    ApplyFreeSmsDayRollover();
    if (m_page.CBFree.Checked && sms.FreeSmsLeft == 0) {
        MsgBox().Error(11008);
        return false;
    }
    m_recipients.EReceiverExit();
    Changed();
    // A field of blanks and ";" is empty once normalised; nothing would be sent to nobody.
    if (m_page.EReceiver.Text.empty()) {
        MsgBox().Error(11020);
        return false;
    }
    FillSendValues();
    if (!m_recipients.CheckReceivers(m_page.EReceiver.Text))
        return false;
    // Lists whose members have no mobile number give no receiver at all.
    const int receivers = sms.CDSSMSReceiver.RecordCount();
    if (receivers == 0) {
        MsgBox().Error(11020);
        return false;
    }
    if (m_page.CBFree.Checked && sms.FreeSmsLeft != -1 && sms.FreeSmsLeft < receivers) {
        MsgBox().Error(11009);
        return false;
    }
    return true;
}

bool TSendFlow::CheckSendTime()
{
    if (!m_page.RBLater.Checked)
        return true;
    if (!m_page.SendDateUnread.empty()) {
        MsgBox().Error(DateRefusal(LoadStr(30960), m_page.SendDateUnread));
        return false;
    }
    // The minute that has begun still counts; an earlier one would be sent at once.
    if (m_page.SendDateTime < WholeMinute(Clock::Now())) {
        MsgBox().Error(
            Format(LoadStr(11841), FormatShortDateTime(m_page.SendDateTime).substr(0, 16)));
        return false;
    }
    return true;
}

void TSendFlow::FillSendValues()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.SmsSender = m_page.GetSenderText();
    sms.SmsText = m_page.MMessage.Text;
    sms.SendNow = m_page.RBNow.Checked;
    sms.SendDate = m_page.RBLater.Checked ? m_page.SendDateTime : Clock::Now();
    sms.DontSplit = m_page.CBDontCutLastWord.Checked;
    sms.FreeSms = m_page.CBFree.Checked;
}

void TSendFlow::AppendQueueRow()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& queue = sms.CDSSMSQueue;
    int last = 0;
    if (!queue.IsEmpty()) {
        queue.Last();
        last = queue.FieldByName("QUEUE_ID").AsInteger();
    }
    queue.Append();
    queue.FieldByName("QUEUE_ID").SetAsInteger(last + 1);
    queue.FieldByName("SMS_SENDER").SetAsString(sms.SmsSender);
    queue.FieldByName("RECEIVER").SetAsString(m_page.EReceiver.Text);
    queue.FieldByName("SMS_TEXT").SetAsString(sms.SmsText);
    queue.FieldByName("DONT_SPLIT").SetAsBoolean(sms.DontSplit);
    if (m_hooks.StoreMediaSelection)
        m_hooks.StoreMediaSelection(queue);
    else
        queue.FieldByName("SEND_OPTION").SetAsString("sms");
    queue.FieldByName("FREE").SetAsBoolean(sms.FreeSms);
    queue.FieldByName("TREE").SetAsString(LoadStr(52001) + ";");
    queue.FieldByName("SEND_DATE").SetAsDateTime(sms.SendNow ? 0 : sms.SendDate);
    queue.Post();
    sms.CommitMessageTables();
}

int TSendFlow::RunSendTask(int& resultCode)
{
    if (!m_sendingQueueId)
        return RunTask(kTaskSendSms, resultCode);
    // A queue row: named in the journal before the request leaves. The first try of a row
    // whose earlier try never got its answer keeps that try's request time.
    const TDateTime stamp = m_resumeStamp.value_or(Clock::Now());
    m_resumeStamp.reset();
    QueueJournal().Write({DataModuleSMS->CustomerId, *m_sendingQueueId, stamp});
    TStampedTaskScope scope(stamp);
    return RunTask(kTaskSendSms, resultCode);
}

bool TSendFlow::SendMessage(bool showSuccess)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    int code = 0;
    for (;;) {
        if (RunSendTask(code) != 1)
            return false;
        if (code != 5)
            break;
        if (!m_hooks.ConfirmRegistration || !m_hooks.ConfirmRegistration())
            return false;
    }
    switch (code) {
    case 0:
        HandleSent(showSuccess);
        return true;
    case 11:
        MsgBox().Error(10609);
        return false;
    case 86:
        MsgBox().Error(11001);
        return false;
    case 87:
        m_page.UpdateFreeLabel();
        Changed();
        if (sms.FreeSmsLeft == 0)
            MsgBox().Error(11008);
        else if (sms.FreeSmsLeft > 0)
            MsgBox().Error(11009);
        return false;
    default:
        MsgBox().Error(10901);
        return false;
    }
}

void TSendFlow::HandleSent(bool showSuccess)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    m_page.UpdateFreeLabel();
    if (m_page.Hooks().UpdateCreditLabel)
        m_page.Hooks().UpdateCreditLabel();
    Changed();

    bool bannerDue = false;
    std::vector<TSendError> failed;
    TClientDataSet& receivers = sms.CDSSMSReceiver;
    for (receivers.First(); !receivers.Eof(); receivers.Next()) {
        const int code = receivers.FieldByName("RESPONSE_CODE").AsInteger();
        std::string name = receivers.FieldByName("RECEIVER_NAME").AsString();
        if (code != -1) {
            failed.push_back({name, ErrorText(code)});
            continue;
        }
        if (sms.FreeSms)
            bannerDue = true;
        // A row sent again after a run that died may have its history row already.
        if (m_resumedRow && HistoryHoldsQueueIds(receivers.FieldByName("QUEUE_IDS").AsString()))
            continue;
        if (!DataModuleAddresses->IsContact(name)) {
            TContactValues contact;
            contact.CellPhone = receivers.FieldByName("RECEIVER_NUMBER").AsString();
            if (TFormContactProperties::EditContact(TFormContactProperties::cmNew, contact)) {
                AppendContact(contact);
                name = contact.Name;
            }
        }
        AddHistoryEntry(name);
    }
    sms.CommitMessageTables();
    DataModuleAddresses->CommitAddressBook();
    if (m_page.Hooks().FillAddressBookList)
        m_page.Hooks().FillAddressBookList();
    if (m_page.Hooks().FillBirthdayList)
        m_page.Hooks().FillBirthdayList();
    m_page.RecountReceivers();
    Changed();

    if (bannerDue) {
        if (m_hooks.ShowSponsorBanner)
            m_hooks.ShowSponsorBanner();
        else
            RequestSponsorBanner(nullptr);
    }
    if (failed.empty()) {
        // A queue row was never on the page: what the page holds stays there.
        if (!m_sendingQueueId)
            BtnResetClick();
        if (!bannerDue && showSuccess)
            MsgBox().Info(30401);
    } else if (failed.size() == 1) {
        MsgBox().Error(Format("%s %s  %s", failed[0].Name, LoadStr(11018), failed[0].Text));
    } else if (m_hooks.ShowSendErrors) {
        m_hooks.ShowSendErrors(failed);
    } else {
        TFormSendErrors::ShowErrors(failed);
    }
    RequestUpdateCheck(1);
}

std::string TSendFlow::ErrorText(int responseCode) const
{
    int id = ReceiverErrorTextId(responseCode);
    if (id == 0 && m_hooks.MediaSendErrorTextId)
        id = m_hooks.MediaSendErrorTextId(responseCode);
    std::string text = id == 0 ? std::string() : LoadStr(id);
    // The service gives no reason with 84. A text of blanks never gets this far, so a text
    // longer than one SMS was most likely refused for its length: the user learns how long.
    if (responseCode == 84) {
        const std::size_t length = RemoveLineBreaks(DataModuleSMS->SmsText).size();
        if (length > kCharsOfOneSms)
            text += " " + Format(LoadStr(11098), static_cast<int>(length));
    }
    return text;
}

void TSendFlow::AddHistoryEntry(const std::string& name)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& history = sms.CDSSMSHistory;
    history.Append();
    history.FieldByName("SMS_SENDER").SetAsString(sms.SmsSender);
    history.FieldByName("RECEIVER").SetAsString(name);
    history.FieldByName("SMS_TEXT").SetAsString(sms.SmsText);
    history.FieldByName("SENT_DATE").SetAsDateTime(sms.SendDate);
    history.FieldByName("QUEUE_IDS")
        .SetAsString(sms.CDSSMSReceiver.FieldByName("QUEUE_IDS").AsString());
    history.FieldByName("TREE").SetAsString(LoadStr(52003) + ";");
    history.Post();
}

void TSendFlow::UpdateQueueCounter()
{
    const int count = DataModuleSMS->CDSSMSQueue.RecordCount();
    m_page.LQueueCount.Text = std::to_string(count);
    m_page.BtnSendQueue.Enabled = count != 0;
}

void TSendFlow::BtnSendQueueClick()
{
    // A message an earlier run took back is stored again first, so that "all" includes it.
    StoreTakenBackMessage();
    MarkQueueEntries("all");
    SendQueue();
    Changed();
}

void TSendFlow::SendStoredMessages(const std::string& selection)
{
    MarkQueueEntries(selection);
    SendQueue();
    Changed();
}

bool TSendFlow::LocateQueueRow(int queueId)
{
    return DataModuleSMS->CDSSMSQueue.Locate("QUEUE_ID", TValue(std::int32_t(queueId)));
}

void TSendFlow::MarkQueueEntries(const std::string& selection)
{
    // The marks are the chosen rows and no others: a mark an earlier run left behind (in the
    // file of an older version, say) must not send a row nobody chose now.
    const bool all = selection == "all";
    const std::vector<int> ids = all ? std::vector<int>() : SelectedQueueIds(selection);
    TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    for (queue.First(); !queue.Eof(); queue.Next()) {
        const int id = queue.FieldByName("QUEUE_ID").AsInteger();
        const bool chosen = all || std::find(ids.begin(), ids.end(), id) != ids.end();
        if (queue.FieldByName("SEND").AsBoolean() != chosen) {
            queue.Edit();
            queue.FieldByName("SEND").SetAsBoolean(chosen);
            queue.Post();
        }
    }
}

void TSendFlow::UnmarkQueueEntries()
{
    TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    const int sendColumn = queue.FindField("SEND");
    for (int i = 0; i < queue.RecordCount(); ++i) {
        const auto* marked = std::get_if<bool>(&queue.VisibleRow(i).Values[sendColumn]);
        if (marked && *marked) {
            queue.SetRecNo(i + 1);
            queue.Edit();
            queue.FieldByName("SEND").SetAsBoolean(false);
            queue.Post();
        }
    }
}

void TSendFlow::SendQueue()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& queue = sms.CDSSMSQueue;
    // A row that fails is taken onto the page: a message taken back earlier goes back into the
    // queue first (unmarked: the run sends what was chosen).
    StoreTakenBackMessage();
    // Every row is loaded into the send values, the media selection too, which is also what
    // the page shows: it is the page's again when the run ends, unless a row was taken onto
    // the page. The run's marks end with the run, however it ends: a later send sends what the
    // user chooses then, and nothing left over.
    const TMediaSelection pageSelection = CurrentMediaSelection();
    const auto endOfRun = qScopeGuard([this, &pageSelection] {
        try {
            UnmarkQueueEntries();
        } catch (const std::exception& e) {
            Trace(std::string("queue marks not taken off: ") + e.what());
        }
        if (!m_takenBack)
            SetMediaSelection(pageSelection);
    });
    TQueueJournal journal = QueueJournal();
    // A row whose send was under way when an earlier run ended.
    const std::optional<TQueueSending> unfinished = journal.Read();
    // It is sent by this run too, also when the run was asked for other rows: sent later with
    // a new request time, it could reach the phone twice.
    if (unfinished && unfinished->CustomerId == sms.CustomerId &&
        LocateQueueRow(unfinished->QueueId) && !queue.FieldByName("SEND").AsBoolean()) {
        queue.Edit();
        queue.FieldByName("SEND").SetAsBoolean(true);
        queue.Post();
    }
    const int sendColumn = queue.FindField("SEND");
    const int idColumn = queue.FindField("QUEUE_ID");
    for (int i = 0; i < queue.RecordCount();) {
        const TRow& row = queue.VisibleRow(i);
        const auto* marked = std::get_if<bool>(&row.Values[sendColumn]);
        if (!marked || !*marked) {
            ++i;
            continue;
        }
        const auto* id = std::get_if<std::int32_t>(&row.Values[idColumn]);
        const int queueId = id ? *id : 0;
        // The row's state ends with the row, also when a table write throws: a later send
        // from the page is no queue row, and must neither be journalled nor stamped as one.
        const auto endOfRow = qScopeGuard([this] {
            m_sendingQueueId.reset();
            m_resumeStamp.reset();
            m_resumedRow = false;
        });
        queue.SetRecNo(i + 1);
        sms.LoadQueueEntry();
        m_sendingQueueId = queueId;
        m_resumedRow = unfinished && unfinished->CustomerId == sms.CustomerId &&
                       unfinished->QueueId == queueId;
        if (m_resumedRow)
            m_resumeStamp = unfinished->Stamp;
        const std::string receiver = queue.FieldByName("RECEIVER").AsString();
        const bool sent = m_recipients.CheckReceivers(receiver) && SendMessage(false);
        // The send moved the queue's current row (dialogs, refreshes); back to this one.
        if (!LocateQueueRow(queueId)) {
            Trace("queue row " + std::to_string(queueId) + " vanished during its send");
            journal.Clear();
            break;
        }
        if (!sent) {
            // Taken back onto the page; the tables are written by the next commit, so that
            // until then the files still hold the row.
            RestoreQueueEntry();
            queue.Delete();
            journal.Clear();
            UpdateQueueCounter();
            m_takenBack = true;
            Changed();
            return;
        }
        queue.Delete();
        // The history row in, this row out, before the next row goes.
        sms.CommitMessageTables();
        journal.Clear();
        UpdateQueueCounter();
        Changed();
    }
    sms.CommitMessageTables();
    UpdateQueueCounter();
    Changed();
    MsgBox().Info(30401);
}

void TSendFlow::RestoreQueueEntry()
{
    TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    if (queue.IsEmpty())
        return;
    // The free mode first. Switching it on puts its own sender and send time on the page, and
    // switching it off gives back what the page had before: either would overwrite the row's
    // values if they were already there. So the mode follows the row's FREE (switched off also
    // when it was on for the page), and then the row's own values go on.
    const bool free = queue.FieldByName("FREE").AsBoolean();
    if (free || m_page.CBFree.Checked) {
        // The row's text replaces the page's; a long one on the page would only be asked about.
        if (free && !m_page.CBFree.Checked)
            m_page.SetMessageText(std::string());
        m_page.CBFree.Checked = free;
        m_page.CBFreeClick();
    }

    if (!free) {
        // Sender: the customer's own number in its national form, or the text.
        const std::string sender = queue.FieldByName("SMS_SENDER").AsString();
        std::string national, country;
        const bool ownNumber =
            SplitPhoneNumber(LoggedInCellPhone(), '0', "49", national, country) &&
            !national.empty() && "0" + national == sender;
        m_page.RBMySelf.Checked = ownNumber;
        m_page.RBOtherSender.Checked = !ownNumber;
        if (!ownNumber)
            m_page.SetSenderText(sender);
        m_page.RBOtherSenderClick();

        const TDateTime sendDate = queue.FieldByName("SEND_DATE").AsDateTime();
        m_page.RBLater.Checked = sendDate != 0;
        m_page.RBNow.Checked = sendDate == 0;
        if (sendDate != 0) {
            m_page.SendDateTime = sendDate;
            m_page.SendTimeChosen = true;
        }
        m_page.RBSendTimeClick();
    }

    m_page.SetReceiverText(queue.FieldByName("RECEIVER").AsString());
    m_page.SetMessageText(queue.FieldByName("SMS_TEXT").AsString());
    m_page.CBDontCutLastWord.Checked = queue.FieldByName("DONT_SPLIT").AsBoolean();
    m_page.MMessageChange();

    if (DataModuleSMS->SendOption != "logo")
        m_page.ShowStackPage("sms");
    if (m_hooks.RestoreMedia)
        m_hooks.RestoreMedia();
    Changed();
}

void TSendFlow::BtnResetClick()
{
    m_page.SetReceiverText(std::string());
    m_page.SetMessageText(std::string());
    m_page.RBNow.Checked = true;
    m_page.RBLater.Checked = false;
    m_page.SendTimeChosen = false;
    m_page.RBSendTimeClick();
    m_page.LLeft.Text = std::to_string(DataModuleSMS->CharsPerPart);
    m_page.CBFree.Enabled = true;
    m_page.LFree.Enabled = true;
    m_page.CBDontCutLastWord.Enabled = !m_page.CBFree.Checked;
    m_page.ShowStackPage("sms");
    DataModuleSMS->SendOption = "sms";
    m_takenBack = false;
    Changed();
    if (m_hooks.FocusReceiver)
        m_hooks.FocusReceiver();
}

void TSendFlow::EditStoredMessage()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& queue = sms.CDSSMSQueue;
    if (queue.IsEmpty())
        return;
    const int queueId = queue.FieldByName("QUEUE_ID").AsInteger();
    // The chosen row replaces the page: a message taken back earlier goes back into the queue
    // first (which moves the queue's current row).
    if (StoreTakenBackMessage() && !LocateQueueRow(queueId))
        return;
    sms.LoadQueueEntry();
    RestoreQueueEntry();
    // Restoring may have moved the queue's current row (a refresh of the page).
    if (LocateQueueRow(queueId))
        queue.Delete();
    m_page.CBQueue.Checked = true;
    m_page.CBQueueClick();
    m_takenBack = true;
    UpdateQueueCounter();
    Changed();
}

bool TSendFlow::StoreTakenBackMessage()
{
    if (!m_takenBack)
        return false;
    m_takenBack = false;
    if (m_page.EReceiver.Text.empty() && m_page.MMessage.Text.empty())
        return false; // the user emptied it
    // As "Lagern" would store it, without its checks: nobody is there to answer them.
    FillSendValues();
    AppendQueueRow();
    UpdateQueueCounter();
    BtnResetClick();
    return true;
}

} // namespace riz
