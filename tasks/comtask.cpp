/*
 * Runs one exchange with the service. Start has the subclass fill the message through
 * AssembleDataString, encrypts it once into RequestText, and SendRequest sends it to the current
 * host. The THttpCom callbacks lead either to HttpComResult or, through a shared failure lambda,
 * to ErrorHandler. ErrorHandler walks the remaining servers, then fetches the interruption notice
 * once, then asks the user or repeats according to the retry type; each resend goes through the
 * restart timer. ReportDone hands the result to OnComTaskDone unless Cancel ran, and TComTaskZK
 * adds the header, login and version-check helpers that every request of the service shares.
 */
#include "tasks/comtask.h"

#include "platform/strings.h"
#include "platform/trace.h"
#include "platform/widgets/msgbox.h"
#include "protocol/answerbody.h"
#include "protocol/serverenvelope.h"
#include "tasks/taskcontext.h"

#include <algorithm>

namespace riz {

// Connect errors and connect timeouts share one text; a value outside the switch falls through to
// the default id.
int ErrorMessageId(eComTaskErrorType type)
{
    switch (type) {
    case etHttpError:
        return 10904;
    case etDecodeError:
        return 10905;
    case etServiceInterruption:
        return 50305;
    case etConnectError:
    case etConnectTimeout:
        return 10906;
    case etAnswerTimeout:
        return 10907;
    case etRedirectLoop:
        return 10908;
    }
    return 10901;
}

// Nothing is rethrown: the caller goes on after the box has been shown.
void ShowTaskFault(const std::exception& e)
{
    Trace(std::string("task fault: ") + e.what());
    MsgBox().Error(std::string(e.what()));
}

TComTask::TComTask(int taskId, TComTaskRetryType retryType, bool useErrorEvent, int userValue)
    : TaskId(taskId), UserValue(userValue), RetryType(retryType), UseErrorEvent(useErrorEvent),
      m_http(std::make_unique<THttpCom>())
{
    // The delay is read once, here, so a later change of RestartDelayMs does not reach a task that
    // already exists.
    m_restartTimer.setInterval(TaskContext().RestartDelayMs);
    QObject::connect(&m_restartTimer, &QTimer::timeout, [this] { RestartTimerTimer(); });
    m_http->OnResult = [this](const std::string& status, std::unique_ptr<std::string> body) {
        HttpComResult(status, std::move(body));
    };
    // Every transport failure goes through this lambda, which sets Idle after ErrorHandler has
    // run, so a restart tick that comes later resends the request.
    auto failure = [this](eComTaskErrorType type) {
        ErrorHandler(type);
        Idle = true;
    };
    m_http->OnError = [failure] { failure(etConnectError); };
    m_http->OnConnectTimeout = [failure] { failure(etConnectTimeout); };
    m_http->OnAnswerTimeout = [failure] { failure(etAnswerTimeout); };
}

TComTask::~TComTask()
{
    // Both the timer and the transfer are stopped before the members are destroyed.
    m_restartTimer.stop();
    m_http->Cancel();
}

void TComTask::ReportDone(int resultCode)
{
    // After Cancel, no result reaches the caller, including one that arrives later from a transfer
    // already under way.
    if (m_cancelled)
        return;
    if (OnComTaskDone)
        OnComTaskDone(TaskId, resultCode, UserValue);
}

void TComTask::Start()
{
    TCSDataString message;
    message.Type = "RQST";
    // The flag is cleared before AssembleDataString, so a subclass can set it to refuse the
    // request; the task then reports kResultNothingSent (9) and sends nothing.
    Aborted = false;
    AssembleDataString(message);
    message.AddParam(TCSParam("my_version", LoadStr(50001)));
    if (Aborted) {
        ReportDone(kResultNothingSent);
        Idle = true;
        return;
    }
    const TTaskContext& ctx = TaskContext();
    // The text is built once per Start, so every resend to another server, and every repeat,
    // carries the same encrypted request with the same time.
    RequestText =
        std::string(kRequestPrefix) + ctx.Crypt().EncryptRequest(message.Encode(), ctx.Now());
    SendRequest();
}

void TComTask::Cancel()
{
    // The flag makes both ReportDone and RestartTimerTimer do nothing from now on.
    m_cancelled = true;
    m_restartTimer.stop();
    m_http->Cancel();
}

void TComTask::SendRequest()
{
    TTaskContext& ctx = TaskContext();
    // While Idle is false, restart ticks are skipped.
    Idle = false;
    std::string url;
    if (CheckServiceInterruption) {
        // In interruption mode the notice URL is fetched instead, and RequestText is not sent.
        url = ctx.InterruptionNoticeUrl();
    } else {
        // An empty Host takes the list's current server; otherwise the host set by ErrorHandler or
        // RedirectHandler is used.
        if (Host.empty())
            Host = ctx.Servers().CurrentServer();
        url = "http://" + Host + LoadStr(50301) + RequestText;
    }
    try {
        m_http->Get(url, ctx.HttpPort(), ctx.AnswerTimeoutMs, ctx.ConnectTimeoutMs, ctx.Proxy());
    } catch (const std::exception& e) {
        ShowTaskFault(e);
    }
}

// A status other than "200" counts as an HTTP error; an empty status only returns the task to
// idle, with neither a report nor a restart.
void TComTask::HttpComResult(const std::string& status, std::unique_ptr<std::string> body)
{
    TTaskContext& ctx = TaskContext();
    if (status == "200") {
        const std::string text = body ? std::move(*body) : std::string();
        body.reset();
        // In interruption mode the answer is the notice; ErrorHandler shows it in its question.
        if (CheckServiceInterruption) {
            InterruptionText = text;
            ErrorHandler(etServiceInterruption);
            Idle = true;
            return;
        }
        // The server that answered is tried first from now on, also after a restart.
        ctx.Servers().SetCurrentServer(Host);
        // The choice is saved before decoding, so it is kept even when the answer does not decode.
        ctx.SaveParameters();

        TCSDataString answer;
        try {
            DecodeAnswerBody(text, ctx.Crypt(), answer);
        } catch (const std::exception& e) {
            Trace(std::string("answer not decoded: ") + e.what());
            ErrorHandler(etDecodeError);
            Idle = true;
            return;
        }
        std::function<void()> undo;
        try {
            const int r = answer.GetParam("rslt").AsInt();
            // An rslt of 6 is a redirect. The list is compared in the form TServerNames gives
            // back, so a list that a redirect of this round already named counts as a loop.
            if (r == 6) {
                // A list that came back once already would send the request round in a
                // circle for ever: that is a failure of the servers, reported as such.
                const std::string list = answer.GetParam("server_list").AsString();
                TServerNames names;
                names.SetServerList(list);
                const std::string sorted = names.GetServerList();
                if (std::find(m_redirects.begin(), m_redirects.end(), sorted) !=
                    m_redirects.end()) {
                    Trace("server list sent again: " + list);
                    ErrorHandler(etRedirectLoop);
                } else {
                    m_redirects.push_back(sorted);
                    RedirectHandler(list);
                }
                Idle = true;
                return;
            }
            // The tables are marked only after the redirect case, right before anything is stored;
            // when reading rslt fails, undo is still empty.
            undo = ctx.MarkTables();
            AnalyseResult(answer);
        } catch (const std::exception& e) {
            // Storing is all or nothing: the tables return to where they were before the answer.
            if (undo)
                undo();
            // The dialog stays until the user cancels it; the program goes on.
            ShowTaskFault(e);
            return;
        }
    } else if (!status.empty()) {
        ErrorHandler(etHttpError);
    }
    Idle = true;
}

void TComTask::ErrorHandler(eComTaskErrorType type)
{
    TTaskContext& ctx = TaskContext();
    // An empty name means that the list has no further server.
    Host = ctx.Servers().NextServer();
    if (!Host.empty()) {
        m_restartTimer.start();
        Idle = true;
        return;
    }
    // The notice tells of servers that cannot be reached; servers that answer with a circle
    // of redirects were reached, so their failure goes to the user as it is.
    if (!CheckServiceInterruption && RetryType == rtAskUserToRepeat && type != etRedirectLoop) {
        CheckServiceInterruption = true;
        m_restartTimer.start();
        Idle = true;
        return;
    }
    TComTaskRetryType retry = RetryType;
    // The handler receives a copy and may change it; RetryType itself stays as it is.
    if (UseErrorEvent && OnComTaskError)
        OnComTaskError(retry);

    bool again = false;
    switch (retry) {
    case rtAskUserToRepeat:
        if (type == etServiceInterruption)
            again = MsgBox().Question(Format(LoadStr(50305), InterruptionText), /*yesIsSafe=*/true);
        else
            again = ctx.ShowConnectionError(LoadStr(ErrorMessageId(type))) == 1;
        break;
    case rtAutoRepeat:
        again = true;
        break;
    // Without a handler that changes it, rtDependsOnErrorEventHandler gives up in the same way as
    // rtNoRepeat.
    case rtDependsOnErrorEventHandler:
    case rtNoRepeat:
        again = false;
        break;
    }
    // A cancel from inside the dialog or question ends the task without a report.
    if (again) {
        m_redirects.clear(); // a new round may follow redirects again
        m_restartTimer.start();
    } else
        ReportDone(kResultGaveUp);
    // Host is empty here, so the next SendRequest begins again with the list's current server.
    CheckServiceInterruption = false;
}

void TComTask::RedirectHandler(const std::string& list)
{
    TTaskContext& ctx = TaskContext();
    // The new list is stored and saved for the whole program, and the walk restarts at its current
    // server.
    ctx.Servers().SetServerList(list);
    ctx.SaveParameters();
    Host = ctx.Servers().CurrentServer();
    m_restartTimer.start();
}

void TComTask::RestartTimerTimer()
{
    // The timer is not single-shot: a tick that comes while a request is out is skipped, and the
    // next one tries again.
    if (!Idle || m_cancelled)
        return;
    m_restartTimer.stop();
    SendRequest();
}

void TComTask::AnalyseResult(TCSDataString& answer)
{
    // The base reports rslt as it stands; when the parameter is missing, the fault reaches
    // HttpComResult's catch.
    ReportDone(answer.GetParam("rslt").AsInt());
}

// Every task of the service asks the user before it repeats, uses no error event and reports -1 as
// its user value.
TComTaskZK::TComTaskZK(int taskId) : TComTask(taskId, rtAskUserToRepeat, false, -1) {}

void TComTaskZK::AnalyseResult(TCSDataString& answer)
{
    const int r = answer.GetParam("rslt").AsInt();
    // The version is checked only for a successful answer (rslt 0).
    if (r == 0)
        CheckLatestVersion(answer);
    ReportDone(r);
}

void TComTaskZK::SetHeader(TCSDataString& message, const std::string& requestName,
                           const std::string& version)
{
    message.Name = requestName;
    message.Ver = version;
    // This is the same string that Start sends as my_version.
    message.ProgVer = LoadStr(50001);
}

void TComTaskZK::AddLogin(TCSDataString& message)
{
    const TTaskContext& ctx = TaskContext();
    AddLogin(message, ctx.LoginEmail(), ctx.LoginPassword());
}

void TComTaskZK::AddLogin(TCSDataString& message, const std::string& email,
                          const std::string& password)
{
    message.AddParam(TCSParam("email_address", email));
    message.AddParam(TCSParam("password", password));
}

void TComTaskZK::CheckLatestVersion(const TCSDataString& answer)
{
    // A missing parameter leaves the stored version untouched.
    if (answer.HasParam("latest_version"))
        TaskContext().StoreLatestVersion(answer.GetParam("latest_version").AsString());
}

} // namespace riz
