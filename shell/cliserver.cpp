#include "shell/cliserver.h"

#include "platform/busywork.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "shell/clijobs.h"
#include "tasks/communicationscreen.h"
#include "widgets/windowactivation.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace riz {

namespace {

constexpr int kPollMs = 200;
constexpr int kWaitMs = 60 * 1000;

bool g_commandAtWork = false;

// Nothing in the window is waiting for the user, and no other work runs. A program where
// nobody is logged in (and no login dialog is open) is free: the command is refused there at
// once rather than after the wait.
bool ProgramIsFree(const std::function<bool()>& started)
{
    return !g_commandAtWork && !TBusyWork::Active() && started && started() &&
           !QApplication::activeModalWidget() && !CommunicationScreen().isVisible();
}

std::string Answer(const TCliResult& result)
{
    return "ok\t" + result.ToJson();
}

TCliResult RunGuarded(const TCliRequest& cli)
{
    struct TAtWork
    {
        TAtWork() { g_commandAtWork = true; }
        ~TAtWork() { g_commandAtWork = false; }
    } atWork;
    // Without its launcher's token a command must not take the focus from the user's work.
    std::optional<TWindowsStayScope> stay;
    if (cli.ActivationToken.empty())
        stay.emplace();
    try {
        return RunCliJob(cli, TCliPlace::Program);
    } catch (const std::exception& e) {
        // The caller learns of it; the program runs on.
        Trace(std::string("the command line's work failed: ") + e.what());
        TCliResult failed;
        failed.Exit = ceError;
        failed.Message = Cp1252ToUtf8(e.what());
        failed.ViaProgram = true;
        return failed;
    }
}

} // namespace

bool TakeCliRequest(const std::string& request, TInstanceServer::TReply reply, QObject& program,
                    std::function<bool()> started, std::function<void(const TCliRequest&)> done)
{
    const std::string prefix = "cli\t";
    if (request.compare(0, prefix.size(), prefix) != 0)
        return false;
    TCliRequest cli;
    if (!TCliRequest::FromJson(request.substr(prefix.size()), cli)) {
        reply.Answer("error\tunreadable command");
        return true;
    }
    Trace("the command line asks for: " + cli.Command);
    // Not from inside the socket's signal: the work runs the runner's event loop.
    auto* timer = new QTimer(&program);
    auto deadline = std::make_shared<QDeadlineTimer>(kWaitMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, cli, reply, started, done] {
        // A command given up (its process ended, Ctrl+C) is not carried out later.
        if (!reply.CallerWaiting()) {
            Trace("the command line went before its work began: " + cli.Command);
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!ProgramIsFree(started)) {
            if (!deadline->hasExpired())
                return;
            timer->stop();
            timer->deleteLater();
            TCliResult busy;
            busy.Exit = ceError;
            busy.Message = Cp1252ToUtf8(LoadStr(51995));
            busy.ViaProgram = true;
            reply.Answer(Answer(busy));
            return;
        }
        timer->stop();
        timer->deleteLater();
        reply.Answer(Answer(RunGuarded(cli)));
        if (done)
            done(cli);
    });
    timer->start(kPollMs);
    return true;
}

} // namespace riz
