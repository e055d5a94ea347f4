#include "sms/sendflow.h"

#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/datasetutils.h"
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

#include <QCryptographicHash>
#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace riz {
namespace {

constexpr int kTaskSendSms = 50441;
// The draft is written this long after the last change of the page.
constexpr int kDraftDelayMs = 500;
// The characters of one paid SMS.
constexpr std::size_t kCharsOfOneSms = 160;
// The question names at most this many characters, then "…".
constexpr qsizetype kQuestionMarksNamedAtMost = 20;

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

// "Gelagerte SMS;" and its folder of drafts: messages the program kept for the user, which
// "Lager senden" leaves alone until the user sends or stores them.
std::string StoredFolder()
{
    return LoadStr(52001) + ";";
}

std::string DraftFolder()
{
    return LoadStr(52001) + ";" + LoadStr(52200) + ";";
}

bool IsDraftRow(const TClientDataSet& queue, int row)
{
    const int column = queue.FindField("TREE");
    const auto* tree = std::get_if<std::string>(&queue.VisibleRow(row).Values[column]);
    return tree && AnsiSameText(*tree, DraftFolder());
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
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(kDraftDelayMs);
    QObject::connect(&m_draftTimer, &QTimer::timeout, [this] {
        try {
            SaveDraft();
        } catch (const std::exception& e) {
            Trace(std::string("draft not written: ") + e.what());
        }
    });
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
        // A message taken back is stored in its own row again, now as a stored message.
        if (m_linkedQueueId != 0 && LocateQueueRow(m_linkedQueueId)) {
            TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
            queue.Edit();
            WriteMessageRow(DataModuleSMS->CDSSMSQueue, PageMessage());
            queue.FieldByName("TREE").SetAsString(StoredFolder());
            queue.Post();
            DataModuleSMS->CommitMessageTables();
        } else {
            AppendQueueRow();
        }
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
    SendMessage(true);
    Changed();
}

QString QuestionMarksQuestion(const QString& text, bool storing)
{
    QStringList named;
    for (const QString& c : CharactersSentAsQuestionMarks(text)) {
        if (named.size() == kQuestionMarksNamedAtMost) {
            named << QString(QChar(0x2026));
            break;
        }
        // Each letter isolated (FSI ... PDI): Arabic or Hebrew letters between the quotes and
        // commas would otherwise run right to left as one word and take the quotes with them.
        named << QString(QChar(0x201E)) + QChar(0x2068) + c + QChar(0x2069) + QChar(0x201C);
    }
    if (named.isEmpty())
        return QString();
    return LoadQStr(storing ? 53142 : 53141)
        .replace(QStringLiteral("%s"), named.join(QStringLiteral(", ")));
}

bool ConfirmQuestionMarks(const QString& text, bool storing)
{
    const QString question = QuestionMarksQuestion(text, storing);
    // "Nein" is the answer that loses nothing: nothing goes, the page stays as it is.
    return question.isEmpty() || MsgBox().Question(question);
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
    if (IsBlankMessage(m_page.ComposedText)) {
        MsgBox().Error(11003);
        return false;
    }
    // Longer than the longest message the service carries: refused before any request.
    const int length = static_cast<int>(RemoveLineBreaks(m_page.MMessage.Text).size());
    if (sms.SendOption != "logo" && sms.SendOption != "sound" && length > kMaxMessageChars) {
        MsgBox().Error(Format(LoadStr(11801), length, kMaxMessageChars));
        return false;
    }
    if (m_page.EReceiver.Text.empty()) {
        MsgBox().Error(11020);
        return false;
    }
    if (sms.SendOption != "logo" && sms.SendOption != "sound" &&
        !ConfirmQuestionMarks(m_page.TypedMessage(), m_page.CBQueue.Checked))
        return false;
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
    if (!m_recipients.CheckReceivers(m_page.EReceiver.Text, TReceiverText::Field))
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
    const int id = NextQueueId();
    queue.Append();
    queue.FieldByName("QUEUE_ID").SetAsInteger(id);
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

std::string TSendFlow::SendFingerprint() const
{
    const TDataModuleSMS& sms = *DataModuleSMS;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](const std::string& value) {
        hash.addData(QByteArray::number(static_cast<qulonglong>(value.size())));
        hash.addData(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    };
    add(std::to_string(sms.CustomerId));
    add(sms.SmsSender);
    add(sms.SmsText);
    add(sms.SendNow ? std::string("now") : std::to_string(sms.SendDate));
    add(sms.DontSplit ? "1" : "0");
    add(sms.FreeSms ? "1" : "0");
    add(QueueSendOption(sms.SendOption));
    if (QueueSendOption(sms.SendOption) != "sms") {
        add(std::to_string(sms.OptionId));
        add(sms.OptionType);
        add(sms.OwnLogo ? sms.OwnLogoData : std::string());
    }
    const TClientDataSet& rows = sms.CDSSMSReceiver;
    const int idColumn = rows.FindField("RECEIVER_ID");
    const int numberColumn = rows.FindField("RECEIVER_NUMBER");
    for (int i = 0; i < rows.RecordCount(); ++i) {
        const TRow& row = rows.VisibleRow(i);
        const auto* id = std::get_if<std::int32_t>(&row.Values[idColumn]);
        const auto* number = std::get_if<std::string>(&row.Values[numberColumn]);
        add(std::to_string(id ? *id : 0));
        add(number ? *number : std::string());
    }
    return hash.result().toHex().toStdString();
}

int TSendFlow::RunSendTask(int& resultCode)
{
    // Recorded before the request leaves. A record of the same request from an earlier try
    // whose answer never came gives its request time, so that the request text is the same.
    TDataModuleSMS& sms = *DataModuleSMS;
    TQueueJournal journal = QueueJournal();
    const std::string fingerprint = SendFingerprint();
    std::optional<TQueueSending> earlier;
    for (const TQueueSending& record : journal.ReadAll()) {
        if (record.CustomerId != sms.CustomerId)
            continue;
        if (record.Fingerprint == fingerprint ||
            (record.Fingerprint.empty() && m_sendingQueueId && record.QueueId == *m_sendingQueueId))
            earlier = record;
    }
    if (m_resumeStamp && !earlier)
        earlier = TQueueSending{sms.CustomerId, m_sendingQueueId.value_or(0), *m_resumeStamp};
    m_resumeStamp.reset();
    m_resumedRow = m_resumedRow || earlier.has_value();

    TQueueSending record;
    record.CustomerId = sms.CustomerId;
    // A queue row, or the taken-back message the page sends, is named by its row; any other
    // message keeps its own values in the record.
    record.QueueId = m_sendingQueueId              ? *m_sendingQueueId
                     : earlier && earlier->QueueId ? earlier->QueueId
                                                   : m_linkedQueueId;
    record.Stamp = earlier ? earlier->Stamp : Clock::Now();
    record.Fingerprint = fingerprint;
    if (record.QueueId == 0)
        record.Message = PageMessage();
    journal.Write(record);
    m_recordFingerprint = fingerprint;
    m_recordAnswered = false;

    TStampedTaskScope scope(record.Stamp);
    const int r = RunTask(kTaskSendSms, resultCode);
    if (r == 1) {
        m_recordAnswered = true;
    } else {
        // No answer: cancelled, or every server failed. The record stays for the next send of
        // this message; the user chose to stop, so nothing sends it without being asked.
        record.Cancelled = true;
        try {
            journal.Write(record);
        } catch (const std::exception& e) {
            Trace(std::string("send record not marked: ") + e.what());
        }
    }
    return r;
}

void TSendFlow::FinishSendRecord()
{
    if (m_recordFingerprint.empty())
        return;
    QueueJournal().Remove(m_recordFingerprint);
    m_recordFingerprint.clear();
}

bool TSendFlow::SendMessage(bool showSuccess)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    if (!m_sendingQueueId)
        m_resumedRow = false;
    // The record of a queue row goes once the run has written the row's outcome; that of
    // any other send once its answer is stored here.
    const auto finish = [this] {
        if (!m_sendingQueueId)
            FinishSendRecord();
    };
    int code = 0;
    for (;;) {
        if (RunSendTask(code) != 1)
            return false;
        if (code != 5)
            break;
        // The service kept this request's answer (5); the repeat after the confirmation is
        // another request.
        FinishSendRecord();
        if (!m_hooks.ConfirmRegistration || !m_hooks.ConfirmRegistration())
            return false;
    }
    if (code != 0)
        finish();
    switch (code) {
    case 0:
        HandleSent(showSuccess);
        finish();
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
    // A message taken back from the queue and sent from the page leaves the queue with its
    // history rows (also when some receivers were refused: sent again from the queue it would
    // reach the others twice).
    if (!m_sendingQueueId && m_linkedQueueId != 0) {
        if (LocateQueueRow(m_linkedQueueId))
            sms.CDSSMSQueue.Delete();
        m_linkedQueueId = 0;
        UpdateQueueCounter();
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
    // What "Lager senden" sends: the drafts the program kept wait for the user.
    const TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    int count = 0;
    for (int i = 0; i < queue.RecordCount(); ++i)
        count += IsDraftRow(queue, i) ? 0 : 1;
    m_page.LQueueCount.Text = std::to_string(count);
    m_page.BtnSendQueue.Enabled = count != 0;
}

void TSendFlow::BtnSendQueueClick()
{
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
    // "all" is every stored message but the drafts the program kept.
    const bool all = selection == "all";
    const std::vector<int> ids = all ? std::vector<int>() : SelectedQueueIds(selection);
    TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    for (queue.First(); !queue.Eof(); queue.Next()) {
        const int id = queue.FieldByName("QUEUE_ID").AsInteger();
        const bool chosen = all ? !IsDraftRow(queue, queue.RecNo() - 1)
                                : std::find(ids.begin(), ids.end(), id) != ids.end();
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
    // A message taken back onto the page goes into its row as the page holds it: marked, it
    // is sent as the user changed it.
    ReleaseTakenBackMessage();
    // Every row is loaded into the send values, the media selection too, which is also what
    // the page shows: it is the page's again when the run ends, unless a row was taken onto
    // the page. The run's marks end with the run, however it ends: a later send sends what the
    // user chooses then, and nothing left over.
    const TMediaSelection pageSelection = CurrentMediaSelection();
    bool rowOnPage = false;
    m_inQueueRun = true;
    const auto endOfRun = qScopeGuard([this, &pageSelection, &rowOnPage] {
        m_inQueueRun = false;
        try {
            UnmarkQueueEntries();
        } catch (const std::exception& e) {
            Trace(std::string("queue marks not taken off: ") + e.what());
        }
        if (!rowOnPage)
            SetMediaSelection(pageSelection);
    });
    TQueueJournal journal = QueueJournal();
    // Rows whose send was under way when an earlier run ended (not cancelled by the user) are
    // sent by this run too, also when it was asked for other rows: sent later with a new
    // request time, they could reach the phone twice.
    for (const TQueueSending& record : journal.ReadAll()) {
        if (record.CustomerId == sms.CustomerId && record.QueueId != 0 && !record.Cancelled &&
            LocateQueueRow(record.QueueId) && !queue.FieldByName("SEND").AsBoolean()) {
            queue.Edit();
            queue.FieldByName("SEND").SetAsBoolean(true);
            queue.Post();
        }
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
            m_recordFingerprint.clear();
        });
        queue.SetRecNo(i + 1);
        sms.LoadQueueEntry();
        m_sendingQueueId = queueId;
        m_resumedRow = false;
        m_recordAnswered = false;
        const std::string receiver = queue.FieldByName("RECEIVER").AsString();
        const bool sent =
            m_recipients.CheckReceivers(receiver, TReceiverText::StoredRow) && SendMessage(false);
        // The send moved the queue's current row (dialogs, refreshes); back to this one.
        if (!LocateQueueRow(queueId)) {
            Trace("queue row " + std::to_string(queueId) + " vanished during its send");
            journal.RemoveQueueRow(sms.CustomerId, queueId);
            break;
        }
        if (!sent) {
            // The service's answer is stored: the record is done. Without an answer (cancelled,
            // no server) it stays, and the next send of this row is the same request.
            if (m_recordAnswered)
                journal.RemoveQueueRow(sms.CustomerId, queueId);
            // Onto the page, and it stays in the queue until it is sent or deleted; the
            // message the page held is kept first.
            const TPageMessage incoming = ReadMessageRow(DataModuleSMS->CDSSMSQueue);
            SetMediaSelection(pageSelection);
            ReplacePage(incoming, queueId, [this, &sms, queueId] {
                if (LocateQueueRow(queueId)) {
                    sms.LoadQueueEntry();
                    RestoreQueueEntry();
                }
            });
            rowOnPage = true;
            UpdateQueueCounter();
            Changed();
            return;
        }
        queue.Delete();
        // The history row in, this row out, before the next row goes.
        sms.CommitMessageTables();
        journal.RemoveQueueRow(sms.CustomerId, queueId);
        if (!m_recordFingerprint.empty())
            journal.Remove(m_recordFingerprint);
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
    // A message taken back stays in the queue: emptying the page leaves its row alone.
    m_linkedQueueId = 0;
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
    // The chosen row replaces the page's message, which is kept first; the row stays in the
    // queue until it is stored again, sent or deleted.
    const TPageMessage incoming = ReadMessageRow(DataModuleSMS->CDSSMSQueue);
    ReplacePage(incoming, queueId, [this, &sms, queueId] {
        if (!LocateQueueRow(queueId))
            return;
        sms.LoadQueueEntry();
        RestoreQueueEntry();
        m_page.CBQueue.Checked = true;
        m_page.CBQueueClick();
    });
    UpdateQueueCounter();
    Changed();
}

TPageMessage TSendFlow::PageMessage() const
{
    const TDataModuleSMS& sms = *DataModuleSMS;
    TPageMessage m;
    m.Sender = m_page.GetSenderText();
    m.Receiver = m_page.EReceiver.Text;
    m.Text = m_page.MMessage.Text;
    m.SendDate = m_page.RBLater.Checked ? m_page.SendDateTime : 0;
    m.DontSplit = m_page.CBDontCutLastWord.Checked;
    m.Free = m_page.CBFree.Checked;
    m.SendOption = QueueSendOption(sms.SendOption);
    m.OptionId = sms.OptionId;
    m.OptionType = sms.OptionType;
    m.OptionName = sms.OptionName;
    // An own logo a message once carried is no part of a text message.
    m.OwnLogo = sms.SendOption == "logo" && sms.OwnLogo;
    if (m.OwnLogo)
        m.OwnLogoData = sms.OwnLogoData;
    return m;
}

int TSendFlow::NextQueueId() const
{
    const TClientDataSet& queue = DataModuleSMS->CDSSMSQueue;
    const int column = queue.FindField("QUEUE_ID");
    int last = 0;
    for (int i = 0; i < queue.RecordCount(); ++i) {
        if (const auto* id = std::get_if<std::int32_t>(&queue.VisibleRow(i).Values[column]))
            last = std::max(last, static_cast<int>(*id));
    }
    return last + 1;
}

int TSendFlow::AppendMessageRow(const TPageMessage& message, const std::string& tree)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& queue = sms.CDSSMSQueue;
    // A folder of its own for the drafts, made when the first one comes.
    if (!sms.FolderExists(tree)) {
        sms.CDSTree.Append();
        sms.CDSTree.FieldByName("TREE").SetAsString(tree);
        sms.CDSTree.Post();
    }
    const int id = NextQueueId();
    queue.Append();
    queue.FieldByName("QUEUE_ID").SetAsInteger(id);
    WriteMessageRow(DataModuleSMS->CDSSMSQueue, message);
    queue.FieldByName("SEND").SetAsBoolean(false);
    queue.FieldByName("TREE").SetAsString(tree);
    queue.Post();
    // A page send whose answer never came is the same message: its record now names this row,
    // so that sending it from there is the same request.
    TQueueJournal journal = QueueJournal();
    for (TQueueSending record : journal.ReadAll()) {
        if (record.CustomerId == sms.CustomerId && record.QueueId == 0 &&
            record.Message == message) {
            record.QueueId = id;
            journal.Write(record);
        }
    }
    return id;
}

bool TSendFlow::KeepPageMessage(const TPageMessage& incoming)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& queue = sms.CDSSMSQueue;
    // Without a profile there is no queue to keep it in.
    if (sms.CustomerId < 0 || !queue.Active()) {
        m_linkedQueueId = 0;
        return false;
    }
    const TPageMessage current = PageMessage();
    bool stored = false;
    if (m_linkedQueueId != 0 && LocateQueueRow(m_linkedQueueId)) {
        // A message taken back is its queue row: the page's changes go there.
        if (!current.IsEmpty() && !(ReadMessageRow(DataModuleSMS->CDSSMSQueue) == current)) {
            queue.Edit();
            WriteMessageRow(DataModuleSMS->CDSSMSQueue, current);
            queue.Post();
            stored = true;
        }
    } else if (!current.IsEmpty() && !(current == incoming)) {
        AppendMessageRow(current, DraftFolder());
        stored = true;
    }
    m_linkedQueueId = 0;
    if (stored) {
        sms.CommitMessageTables();
        UpdateQueueCounter();
    }
    return stored;
}

void TSendFlow::ReplacePage(const TPageMessage& incoming, int linkedQueueId,
                            const std::function<void()>& put)
{
    KeepPageMessage(incoming);
    put();
    m_linkedQueueId = linkedQueueId;
    SaveDraft();
    Changed();
}

bool TSendFlow::ReleaseTakenBackMessage()
{
    if (m_linkedQueueId == 0)
        return false;
    const bool changed = KeepPageMessage(TPageMessage());
    BtnResetClick();
    SaveDraft();
    return changed;
}

bool TSendFlow::StoreTakenBackMessage()
{
    const bool taken = m_linkedQueueId != 0;
    const bool stored = KeepPageMessage(TPageMessage());
    // The page is emptied only when something was kept: an empty page stays as it is.
    if (stored || taken)
        BtnResetClick();
    SaveDraft();
    return stored;
}

void TSendFlow::PutSentText(const std::string& text)
{
    TPageMessage incoming = PageMessage();
    incoming.Text = text;
    ReplacePage(incoming, 0, [this, &text] {
        // The free mode's length holds for a text put on the page too: a longer one is sent as
        // a paid message rather than cut.
        if (m_page.CBFree.Checked && m_page.MMessage.MaxLength > 0 &&
            static_cast<int>(text.size()) > m_page.MMessage.MaxLength) {
            m_page.CBFree.Checked = false;
            m_page.CBFreeClick();
        }
        m_page.SetMessageText(text);
    });
}

void TSendFlow::KeepDraft()
{
    if (m_keepsDraft)
        m_draftTimer.start();
}

void TSendFlow::SaveDraft()
{
    m_draftTimer.stop();
    TDataModuleSMS* sms = DataModuleSMS;
    if (!m_keepsDraft || !sms || !sms->CDSSMSDraft.Active() || sms->CustomerId < 0)
        return;
    // During a queue run the send values hold the row's media selection, not the page's.
    if (m_inQueueRun || SendValuesLent > 0) {
        m_draftTimer.start();
        return;
    }
    // The row of the profile may still hold what an earlier run left (the page is built when
    // the window first shows, which may be long after the login): that goes into the queue
    // before the row is written over.
    RecoverEarlierMessages();
    const TPageMessage current = PageMessage();
    const bool empty = current.IsEmpty() && m_linkedQueueId == 0;
    if (m_savedDraft && m_savedDraftLink == m_linkedQueueId &&
        (empty ? m_savedDraft->IsEmpty() : *m_savedDraft == current))
        return;
    TClientDataSet& draft = sms->CDSSMSDraft;
    if (empty) {
        DeleteAllRows(draft);
    } else {
        if (draft.IsEmpty())
            draft.Append();
        else {
            draft.First();
            draft.Edit();
        }
        draft.FieldByName("QUEUE_ID").SetAsInteger(m_linkedQueueId);
        WriteMessageRow(draft, current);
        draft.Post();
    }
    sms->CommitDraft();
    m_savedDraft = current;
    m_savedDraftLink = m_linkedQueueId;
}

int TSendFlow::RecoverEarlierMessages()
{
    TDataModuleSMS& sms = *DataModuleSMS;
    if (!m_keepsDraft || sms.CustomerId < 0 || !sms.CDSSMSDraft.Active() ||
        std::find(m_recovered.begin(), m_recovered.end(), sms.CustomerId) != m_recovered.end())
        return 0;
    m_recovered.push_back(sms.CustomerId);
    int count = 0;
    TClientDataSet& draft = sms.CDSSMSDraft;
    if (!draft.IsEmpty()) {
        draft.First();
        const TPageMessage m = ReadMessageRow(draft);
        const int linked = draft.FieldByName("QUEUE_ID").AsInteger();
        TClientDataSet& queue = sms.CDSSMSQueue;
        if (linked != 0 && LocateQueueRow(linked)) {
            if (!m.IsEmpty() && !(ReadMessageRow(DataModuleSMS->CDSSMSQueue) == m)) {
                queue.Edit();
                WriteMessageRow(DataModuleSMS->CDSSMSQueue, m);
                queue.Post();
                ++count;
            }
        } else if (!m.IsEmpty()) {
            AppendMessageRow(m, DraftFolder());
            ++count;
        }
        DeleteAllRows(draft);
        sms.CommitDraft();
        m_savedDraft.reset();
    }
    // Page sends whose answer never came: into "Gelagerte SMS", where sending them is the
    // same request (the service answers it once and charges once).
    TQueueJournal journal = QueueJournal();
    for (const TQueueSending& record : journal.ReadAll()) {
        if (record.CustomerId != sms.CustomerId)
            continue;
        if (record.QueueId != 0) {
            if (!LocateQueueRow(record.QueueId))
                journal.RemoveQueueRow(sms.CustomerId, record.QueueId);
            continue;
        }
        AppendMessageRow(record.Message, StoredFolder()); // names the row in the record
        ++count;
    }
    if (count > 0) {
        sms.CommitMessageTables();
        UpdateQueueCounter();
        Changed();
        if (m_hooks.TellRecovered)
            m_hooks.TellRecovered(count);
    }
    return count;
}

} // namespace riz
