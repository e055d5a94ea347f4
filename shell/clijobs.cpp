#include "shell/clijobs.h"

#include "account/creditspage.h"
#include "data/appparam.h"
#include "data/clientdataset.h"
#include "data/credentials.h"
#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "organizer/folderpath.h"
#include "organizer/historyexport.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/datetime.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "sms/formaddressbookpage.h"
#include "sms/formsmspage.h"
#include "sms/formwhatdowithcontact.h"
#include "sms/recipients.h"
#include "sms/sendflow.h"
#include "sms/smspage.h"
#include "tasks/apptaskcontext.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskcontext.h"

#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace riz {

namespace {

// Lines of details a command names one by one (names that clashed, remarks on a file's rows);
// the rest are counted. The answer crosses the program's socket, whose lines are bounded, and a
// terminal of 20,000 names tells nobody anything.
constexpr std::size_t kMaxCliDetails = 100;

std::string U(const std::string& cp1252)
{
    return Cp1252ToUtf8(cp1252);
}

// A string-table text for the terminal (UTF-8).
std::string T(int id)
{
    return U(LoadStr(id));
}

TCliResult Failed(int exit, const std::string& message, std::vector<std::string> details = {})
{
    TCliResult r;
    r.Exit = exit;
    r.Message = message;
    r.Details = std::move(details);
    return r;
}

std::vector<std::string> ProfileAddresses()
{
    std::vector<std::string> out;
    const TClientDataSet& c = DataModuleCust->CDSCustomer;
    const int column = c.FindField("EMAIL_ADDRESS");
    for (int i = 0; i < c.RecordCount(); ++i)
        out.push_back(U(std::get_if<std::string>(&c.VisibleRow(i).Values[column])
                            ? std::get<std::string>(c.VisibleRow(i).Values[column])
                            : std::string()));
    return out;
}

// The profile the command works for, logged in when the command runs alone. Empty result
// message: fine.
TCliResult UseProfile(const TCliRequest& request, TCliPlace place)
{
    TClientDataSet& customers = DataModuleCust->CDSCustomer;
    std::string email;
    if (place == TCliPlace::Program) {
        email = DataModuleCust->LoggedInEmail;
        if (email.empty())
            return Failed(ceLogin, T(51951));
        if (!request.Profile.empty() && !AnsiSameText(Utf8ToCp1252(request.Profile), email))
            return Failed(ceLogin, Format(T(51952), U(email), request.Profile));
    } else {
        if (!AppParam->bOneUserProfileFinished || customers.RecordCount() == 0)
            return Failed(ceLogin, T(51953));
        email = request.Profile.empty() ? AppParam->sDefaultUser : Utf8ToCp1252(request.Profile);
    }
    if (!customers.Locate("EMAIL_ADDRESS", TValue(email), true))
        return Failed(ceLogin, Format(T(51954), U(email)), ProfileAddresses());
    const std::string address = customers.FieldByName("EMAIL_ADDRESS").AsString();
    // The command never asks for a password and takes none: the profile's own remembered one
    // is the only one it may use.
    if (!customers.FieldByName("REMEMBER_PASSWORD").AsBoolean() ||
        Credentials().ProfilePassword(address).empty())
        return Failed(ceLogin, Format(T(51955), U(address)));
    if (place == TCliPlace::Alone)
        DataModuleCust->LoginCustomer(address);
    return {};
}

// A server task with the program's runner; the outcome in the result when it failed.
bool RunTaskFor(int taskId, const TCliPromptScope& prompts, TCliResult& result)
{
    LocateLoggedInCustomer();
    TCommunicationScreen& runner = CommunicationScreen();
    const int done = runner.Execute(taskId);
    const int code = runner.ResultCode;
    if (done == 1 && code == 0)
        return true;
    if (done != 1) {
        // A fault the task met (an answer it could not read) was reported as an error.
        for (const auto& [kind, text] : prompts.Prompts())
            if (kind == "error") {
                result = Failed(ceError, U(text));
                return false;
            }
        if (!prompts.ConnectionErrors().empty())
            result = Failed(ceConnection, U(prompts.ConnectionErrors().back()));
        else
            result = Failed(ceConnection, T(51956));
        return false;
    }
    if (code == 11)
        result = Failed(ceLogin, T(10609));
    else if (code == 5)
        result = Failed(ceLogin, T(51957));
    else
        result = Failed(ceError, T(10901));
    return false;
}

TCliResult ExportContacts(const TCliRequest& request)
{
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const bool vcard = request.Format == "vcard";
    std::string error;
    if (!SaveFileAtomically(request.File, vcard ? AddressBookToVCard(book) : AddressBookToCsv(book),
                            error))
        return Failed(ceError, Format(T(51927), request.File, error));
    TCliResult r;
    r.Count = book.RecordCount();
    r.Message = Format(T(51926), r.Count, request.File);
    return r;
}

TCliResult ImportContacts(const TCliRequest& request, TCliPlace place)
{
    // In the running program the window's event loop runs while the file is read and while
    // its contacts are taken (without input: the window paints but takes no clicks).
    TCsvFile file = ReadContactsCsvFile(request.File, Clock::Now());
    if (!file.Error.empty())
        return Failed(ceError, U(file.Error));
    const TCsvContacts read = std::move(file.Read);
    TCliResult r;
    // No dialog: a name the book has is replaced or left as it is, as the command says, and
    // named in the result: the first kMaxCliDetails of them, then how many more.
    const int clashId = request.Replace ? 51958 : 51959;
    std::size_t moreClashes = 0;
    TQuietImportProgress quiet;
    const TImportCount count = ImportContacts(
        read.Contacts,
        [&](std::string& name, bool group) {
            // A list is removed only when the user saw its name in the question, which a command
            // cannot ask: the list stays, and the contact of its name is not taken.
            const bool replace = request.Replace && !group;
            if (r.Details.size() < kMaxCliDetails)
                r.Details.push_back(Format(T(group && request.Replace ? 11803 : clashId), U(name)));
            else
                ++moreClashes;
            return replace ? int(TFormWhatDoWithContact::mrOk)
                           : int(TFormWhatDoWithContact::mrIgnore);
        },
        place == TCliPlace::Program ? &quiet : nullptr);
    if (moreClashes > 0)
        r.Details.push_back(Format(T(52143), static_cast<int>(moreClashes)));
    if (place == TCliPlace::Program) {
        if (TFormAddressBookPage* page = FormAddressBookPage()) {
            page->Page().CommonStepsAfterChange();
            page->UpdateView();
        }
    }
    const std::size_t listed = std::min(read.Problems.size(), kMaxCliDetails);
    for (std::size_t i = 0; i < listed; ++i)
        r.Details.push_back(U(DescribeCsvProblems({read.Problems[i]}, 1)));
    if (const std::size_t more = read.Problems.size() - listed + read.MoreProblems; more > 0)
        r.Details.push_back(U(Format(LoadStr(51937), static_cast<int>(more))));
    r.Count = count.Added + count.Replaced;
    r.Message = Format(T(51929), count.Added, count.Replaced, count.Skipped);
    return r;
}

// The folder as the command line names it ("Gesendete SMS/Familie", or the program's own
// "Gesendete SMS;Familie;") as a folder path; false when the profile has no such folder.
bool FolderPath(const std::string& text, std::string& path)
{
    std::string names = Utf8ToCp1252(text);
    if (names.find(';') == std::string::npos) {
        std::string joined;
        size_t start = 0;
        for (size_t end = names.find('/');; end = names.find('/', start)) {
            const std::string name =
                Trim(names.substr(start, end == std::string::npos ? end : end - start));
            if (!name.empty())
                joined += name + ";";
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        names = joined;
    } else if (names.back() != ';') {
        names += ';';
    }
    path = names;
    const std::string lower = LowerPath(path);
    for (const TClientDataSet* table : {&DataModuleSMS->CDSTree, &DataModuleSMS->CDSSMSHistory}) {
        const int column = table->FindField("TREE");
        for (int i = 0; i < table->RecordCount(); ++i) {
            const auto* tree = std::get_if<std::string>(&table->VisibleRow(i).Values[column]);
            if (tree && PathBeginsWithLower(*tree, lower))
                return true;
        }
    }
    return false;
}

TCliResult ExportHistory(const TCliRequest& request)
{
    std::string path;
    if (!request.Folder.empty() && !FolderPath(request.Folder, path))
        return Failed(ceUsage, Format(T(51960), request.Folder));
    int count = 0;
    const std::string csv = HistoryToCsv(DataModuleSMS->CDSSMSHistory, path, count);
    std::string error;
    if (!SaveFileAtomically(request.File, csv, error))
        return Failed(ceError, Format(T(51927), request.File, error));
    TCliResult r;
    r.Count = count;
    r.Message = Format(T(51940), count, request.File);
    return r;
}

// A message of the program, as the command reports it: the exit status its text stands for.
int ExitOfMessage(const std::string& kind, const std::string& text)
{
    const auto is = [&text](int id) { return text == LoadStr(id); };
    const auto begins = [&text](int id) {
        const std::string start = LoadStr(id).substr(0, LoadStr(id).find('%'));
        return !start.empty() && text.rfind(start, 0) == 0;
    };
    if (kind == "question") {
        if (begins(20601))
            return ceReceivers;                        // numbers repeated: not sent
        return begins(50305) ? ceConnection : ceError; // the service's interruption notice
    }
    if (kind != "error")
        return ceOk;
    if (is(11020) || begins(11011))
        return ceReceivers;
    if (is(11001) || is(11008) || is(11009))
        return ceCredits;
    if (is(10609))
        return ceLogin;
    if (is(11019) || begins(11018) || text.find(LoadStr(11018)) != std::string::npos)
        return ceOk; // a repeat removed from the field, a refused receiver: the send went on
    return ceError;
}

// The send and the queue run of the command: the send flow of the window over a page of its
// own, so that the window's page keeps what the user is typing, and without a dialog.
class TCliSend final
{
public:
    TCliSend(const TCliPromptScope& prompts) : m_prompts(prompts), m_recipients(m_page)
    {
        // The command sends text. The media selection in the send values is the window's (a
        // logo chosen on its page): it is put aside and comes back when the command is done.
        TDataModuleSMS& sms = *DataModuleSMS;
        m_windowMedia = {sms.SendOption, sms.OptionId, sms.OptionName,
                         sms.OptionType, sms.OwnLogo,  sms.OwnLogoData};
        sms.SendOption = "sms";
        sms.OptionId = 0;
        sms.OptionName.clear();
        sms.OptionType.clear();
        sms.OwnLogo = false;
        sms.OwnLogoData.clear();
        ++TSendFlow::SendValuesLent;
        m_page.RefreshSMSPage();
        TSMSPage::THooks pageHooks;
        pageHooks.EReceiverChange = [this] { m_recipients.EReceiverChange(); };
        pageHooks.EReceiverExit = [this] { m_recipients.EReceiverExit(); };
        // The first step after the service took a message: its receivers' results are in
        // the receiver rows now.
        pageHooks.UpdateCreditLabel = [this] { TakeReceivers(); };
        m_page.InstallHooks(std::move(pageHooks));

        m_flow = std::make_unique<TSendFlow>(m_page, m_recipients);
        TSendFlow::THooks hooks;
        hooks.ConfirmRegistration = [this] {
            m_unconfirmed = true;
            return false;
        };
        // The service decides whether the credits suffice; the balance known here may be old.
        hooks.AskSendCost = [](const std::string&) { return true; };
        // A free SMS's sponsor banner needs a window; a command shows none.
        hooks.ShowSponsorBanner = [] {};
        hooks.ShowSendErrors = [](const std::vector<TSendError>&) {};
        m_flow->InstallHooks(std::move(hooks));
        m_previousChooser = SetReceiverChooser([this](std::string& entry) {
            m_ambiguous.push_back(entry);
            return false;
        });
    }
    ~TCliSend()
    {
        SetReceiverChooser(std::move(m_previousChooser));
        // A row of a queue run that failed stays in the queue; this page goes with the command.
        m_flow.reset();
        TDataModuleSMS& sms = *DataModuleSMS;
        std::tie(sms.SendOption, sms.OptionId, sms.OptionName, sms.OptionType, sms.OwnLogo,
                 sms.OwnLogoData) = m_windowMedia;
        --TSendFlow::SendValuesLent;
    }
    TCliSend(const TCliSend&) = delete;
    TCliSend& operator=(const TCliSend&) = delete;

    TCliResult Send(const TCliRequest& request)
    {
        m_page.CBDontCutLastWord.Checked = !request.NoWholeWords;
        if (request.Free) {
            m_page.CBFree.Checked = true;
            m_page.CBFreeClick();
        }
        if (!request.Later.empty()) {
            TDateTime when = 0;
            const QDateTime later = QDateTime::fromString(QString::fromStdString(request.Later),
                                                          QStringLiteral("yyyy-MM-dd HH:mm"));
            when = FromQDateTime(later);
            m_page.RBNow.Checked = false;
            m_page.RBLater.Checked = true;
            m_page.ChooseSendDateTime(when);
            m_page.RBSendTimeClick();
        }
        if (request.Queue) {
            m_page.CBQueue.Checked = true;
            m_page.CBQueueClick();
        }
        // The page holds line breaks as CR LF, as the message field gives them.
        std::string text;
        for (char c : Utf8ToCp1252(request.Text)) {
            if (c == '\n' && (text.empty() || text.back() != '\r'))
                text += '\r';
            text += c;
        }
        if (m_page.MMessage.MaxLength > 0 &&
            static_cast<int>(text.size()) > m_page.MMessage.MaxLength)
            return Failed(ceUsage, Format(T(51990), static_cast<int>(text.size()),
                                          m_page.MMessage.MaxLength));
        m_page.SetMessageText(text);
        m_page.SetReceiverText(Utf8ToCp1252(request.To));

        const int queuedBefore = DataModuleSMS->CDSSMSQueue.RecordCount();
        m_flow->BtnSendClick();
        TCliResult result = Outcome();
        if (request.Queue && result.Exit == ceOk) {
            result.Count = DataModuleSMS->CDSSMSQueue.RecordCount();
            if (result.Count > queuedBefore)
                result.Message = Format(T(51989), result.Count);
            else if (result.Message.empty())
                result = Failed(ceError, T(51991));
        }
        return result;
    }

    TCliResult SendQueue()
    {
        const int queued = DataModuleSMS->CDSSMSQueue.RecordCount();
        if (queued == 0) {
            TCliResult r;
            r.Count = 0;
            r.Message = T(51993);
            return r;
        }
        m_flow->BtnSendQueueClick();
        TCliResult result = Outcome();
        result.Count = queued - DataModuleSMS->CDSSMSQueue.RecordCount();
        const std::string counts = Format(T(51992), result.Count, queued);
        if (result.Exit == ceOk || result.Exit == cePartly)
            result.Message = counts;
        else
            result.Details.insert(result.Details.begin(), counts);
        return result;
    }

private:
    void TakeReceivers()
    {
        ++m_sent;
        TClientDataSet& rows = DataModuleSMS->CDSSMSReceiver;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const int code = rows.FieldByName("RESPONSE_CODE").AsInteger();
            const int textId = ReceiverErrorTextId(code);
            m_receivers.push_back({U(rows.FieldByName("RECEIVER_NAME").AsString()),
                                   U(rows.FieldByName("RECEIVER_NUMBER").AsString()), code,
                                   code == -1 ? std::string()
                                   : textId   ? T(textId)
                                              : std::to_string(code)});
        }
    }

    // What the flow did, from what it would have asked and said.
    TCliResult Outcome()
    {
        TCliResult result;
        result.Receivers = m_receivers;
        if (!m_ambiguous.empty()) {
            const std::string entry = m_ambiguous.front();
            result.Exit = ceReceivers;
            result.Message = Format(T(51985), U(entry));
            for (const TReceiverCandidate& c : ReceiverCandidates(entry))
                result.Details.push_back(c.IsGroup ? Format(T(51986), U(c.Name))
                                                   : U(c.Name) + " (" + U(c.CellPhone) + ")");
            return result;
        }
        if (m_unconfirmed) {
            result.Exit = ceLogin;
            result.Message = T(51957);
            return result;
        }
        // The first message that stopped the flow says why.
        for (const auto& [kind, text] : m_prompts.Prompts()) {
            const int exit = ExitOfMessage(kind, text);
            if (exit != ceOk) {
                result.Exit = exit;
                result.Message = U(text);
                return result;
            }
            if (kind == "error")
                result.Details.push_back(U(text));
        }
        if (!m_prompts.ConnectionErrors().empty()) {
            result.Exit = ceConnection;
            result.Message = U(m_prompts.ConnectionErrors().back());
            return result;
        }
        if (m_sent == 0) {
            // Stored without a send, or stopped without a word (the runner cancelled).
            result.Details.clear();
            return result;
        }
        int refused = 0;
        for (const TCliReceiver& r : m_receivers)
            refused += r.Code != -1;
        const int total = static_cast<int>(m_receivers.size());
        result.Details.clear();
        if (refused == 0) {
            result.Message = T(30401);
        } else if (refused < total) {
            result.Exit = cePartly;
            result.Message = Format(T(51988), total - refused, total);
        } else {
            result.Exit = ceReceivers;
            result.Message = T(51994);
        }
        return result;
    }

    const TCliPromptScope& m_prompts;
    TSMSPage m_page;
    TRecipients m_recipients;
    std::unique_ptr<TSendFlow> m_flow;
    TReceiverChooser m_previousChooser;
    std::tuple<std::string, std::int32_t, std::string, std::string, bool, std::string>
        m_windowMedia;
    std::vector<std::string> m_ambiguous;
    std::vector<TCliReceiver> m_receivers;
    bool m_unconfirmed = false;
    int m_sent = 0;
};

// After a command changed the message tables in the running program: the window's SMS page
// shows the queue count, balance and receivers as they are now.
void RefreshWindow()
{
    if (TFormSMSPage* page = FormSMSPage()) {
        if (TSendFlow* flow = SendFlow())
            flow->UpdateQueueCounter();
        page->Page().RefreshSMSPage();
        page->UpdateView();
    }
}

TCliResult Balance(const TCliPromptScope& prompts)
{
    TCliResult r;
    if (!RunTaskFor(50452, prompts, r))
        return r;
    r.Balance = U(FormatCredits(LoggedInCredits()));
    r.Message = Format(T(51961), r.Balance);
    return r;
}

// A fault a task meets is reported with an error box, and the runner's dialog waits for the
// user to cancel it: nobody is there during a command, so the runner is cancelled for them.
void CancelRunnerAfterFault(const ModalHook::Record& record)
{
    if (record.kind != "error")
        return;
    TCommunicationScreen& runner = CommunicationScreen();
    if (!runner.CurrentTask() || !runner.isVisible())
        return;
    QTimer::singleShot(0, &runner, [&runner] {
        if (!runner.isVisible())
            return;
        ModalHook::PushAnswer("question", TMsgBox::mrYes); // "really cancel?"
        runner.BtnCancel->click();
    });
}

// The program's task context, when one is installed.
TAppTaskContext* AppContext()
{
    try {
        return dynamic_cast<TAppTaskContext*>(&TaskContext());
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

} // namespace

TCliPromptScope::TCliPromptScope()
    : m_historyStart(ModalHook::History().size()), m_wasUnattended(ModalHook::Unattended()),
      m_previousHandler(ModalHook::OnUnexpected())
{
    // Every prompt is noted in the history anyway; unattended, none waits for a person.
    ModalHook::SetUnattended(true, CancelRunnerAfterFault);
    if (auto* context = AppContext()) {
        m_previousDialog = context->ConnectionErrorDialog;
        m_swappedDialog = true;
        context->ConnectionErrorDialog = [this](const std::string& text) {
            m_connectionErrors.push_back(text);
            return 2; // give up, as "Abbrechen" in the dialog
        };
    }
}

TCliPromptScope::~TCliPromptScope()
{
    if (m_swappedDialog)
        if (auto* context = AppContext())
            context->ConnectionErrorDialog = m_previousDialog;
    ModalHook::SetUnattended(m_wasUnattended, m_previousHandler);
}

std::vector<std::pair<std::string, std::string>> TCliPromptScope::Prompts() const
{
    std::vector<std::pair<std::string, std::string>> out;
    const auto& history = ModalHook::History();
    for (size_t i = m_historyStart; i < history.size(); ++i)
        out.emplace_back(history[i].kind, history[i].text);
    return out;
}

TCliResult RunCliJob(const TCliRequest& request, TCliPlace place)
{
    TCliPromptScope prompts;
    if (TCliResult profile = UseProfile(request, place); !profile.Message.empty())
        return profile;
    TCliResult result;
    if (request.Command == "export-contacts")
        result = ExportContacts(request);
    else if (request.Command == "import-contacts")
        result = ImportContacts(request, place);
    else if (request.Command == "export-history")
        result = ExportHistory(request);
    else if (request.Command == "balance")
        result = Balance(prompts);
    else if (request.Command == "send")
        result = TCliSend(prompts).Send(request);
    else if (request.Command == "send-queue")
        result = TCliSend(prompts).SendQueue();
    else
        result = Failed(ceUsage, Format(T(51962), request.Command));
    result.ViaProgram = place == TCliPlace::Program;
    if (place == TCliPlace::Program)
        RefreshWindow();
    return result;
}

} // namespace riz
