// riz-service: the reference service of RIZ Avivaze.

#include "service/admintoken.h"
#include "service/httpserver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace riz;
using namespace riz::service;

namespace {

// The help text, printed to standard output for --help, and to standard error before the message
// about an unknown option or missing required options.
const char* const kUsage =
    "Usage: riz-service --listen HOST:PORT --db FILE --key FILE [options]\n"
    "\n"
    "The reference service of RIZ Avivaze: answers every request of the client over HTTP.\n"
    "\n"
    "  --listen HOST:PORT        address to serve on; PORT 0 picks a free port. HOST must be a\n"
    "                            loopback address (127.x.y.z) unless --any-host is given.\n"
    "                            The bound address is printed as HOST:PORT on the first line\n"
    "                            of standard output.\n"
    "  --db FILE                 the service's SQLite database (created when missing)\n"
    "  --key FILE                the private key file (keys/dev-service.key for development)\n"
    "  --plain-answers           answer with header \"0000\" and the message in the clear\n"
    "  --server-list TEXT        the server list sent with --redirect (\"host;host*;\")\n"
    "  --redirect                answer every request with result 6 and --server-list\n"
    "  --latest-version V        send \"latest_version\" V in every successful answer\n"
    "  --seed                    fill an empty catalog with logos, ringtones and texts\n"
    "  --interruption-notice T   serve T as the service-interruption notice (404 without)\n"
    "  --free-sms-per-day N      sponsored SMS per customer and day (default 5)\n"
    "  --no-card-payments        refuse credit card purchases with result 95\n"
    "  --tick-ms N               period of the scheduler in milliseconds (default 1000)\n"
    "  --replay-window S         answer a request text that arrives again within S seconds\n"
    "                            (a resend after a lost answer) with its first answer instead\n"
    "                            of carrying it out twice (default 0: off)\n"
    "  --request-log-rows N      keep the newest N requests in the request log (default\n"
    "                            10000; 0 keeps none)\n"
    "  --log-passwords           keep passwords in the request log instead of masking them;\n"
    "                            for tests that check what a client sent, never for a service\n"
    "                            that real customers use\n"
    "  --admin-token-file FILE   serve the admin page /admin (customers, outbox, codes) to\n"
    "                            requests that carry the token in FILE, as\n"
    "                            \"Authorization: Bearer TOKEN\" or /admin?token=TOKEN; a\n"
    "                            missing FILE is made with a new token, readable by the\n"
    "                            service's user alone. Without it there is no admin page.\n"
    "  --drop-answers NAME:N     for tests of lost answers: carry out the first N requests\n"
    "                            NAME (e.g. SEND_SMS) and close the connection instead of\n"
    "                            answering them\n"
    "  --any-host                allow a non-loopback --listen address\n"
    "  --help                    show this text\n";

bool IsLoopbackListen(const std::string& host)
{
    return host.rfind("127.", 0) == 0 || host == "localhost";
}

// Idle connections cost a descriptor each: the soft limit goes up to the hard one, and the
// listener keeps its connections below it, with room for the database and the workers.
size_t ConnectionLimit()
{
    // Without a readable limit, 960 connections are allowed, the same as a limit of 1024
    // descriptors gives below.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 960;
    // The soft limit is raised only when it is below the hard one, and then to the hard limit but
    // at most 65536. A failed setrlimit is not fatal: reading the limit again makes the room below
    // reflect what is in force.
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    // 64 descriptors stay free for the rest of the process; a limit of 128 or less keeps half
    // instead. A soft limit raised to 65536 gives 65472, capped to the default 4096. Soft and hard
    // limits both at 1024 give 960, and a limit of 100 gives 50.
    const rlim_t room = files.rlim_cur > 128 ? files.rlim_cur - 64 : files.rlim_cur / 2;
    return static_cast<size_t>(std::min<rlim_t>(room, THttpLimits().MaxConnections));
}

// Reports an error on standard error under the program's name and gives exit status 2, so each
// failing path of main ends in return Fail.
int Fail(const std::string& message)
{
    std::cerr << "riz-service: " << message << "\n";
    return 2;
}

} // namespace

// Parses and checks the options, loads the key and the admin token, then runs the HTTP service on
// this thread until SIGINT or SIGTERM. The exit status is 0 after a stop and 2 on any error.
int main(int argc, char** argv)
{
    TServiceOptions options;
    std::string listen;
    std::string adminTokenFile;
    bool anyHost = false;
    // Options are taken in order. A repeated option overwrites the earlier value, and the first
    // unknown one ends the program.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Stores the argument after the option in out and moves i past it; false when the option
        // is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string number;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--listen") {
            if (!value(listen))
                return Fail("--listen needs HOST:PORT");
        } else if (arg == "--db") {
            if (!value(options.DbPath))
                return Fail("--db needs a file");
        } else if (arg == "--key") {
            if (!value(options.KeyPath))
                return Fail("--key needs a file");
        } else if (arg == "--plain-answers") {
            options.PlainAnswers = true;
        } else if (arg == "--server-list") {
            if (!value(options.ServerList))
                return Fail("--server-list needs a text");
        } else if (arg == "--redirect") {
            options.Redirect = true;
        } else if (arg == "--latest-version") {
            if (!value(options.LatestVersion))
                return Fail("--latest-version needs a version");
        } else if (arg == "--seed") {
            options.Seed = true;
        } else if (arg == "--interruption-notice") {
            if (!value(options.InterruptionNotice))
                return Fail("--interruption-notice needs a text");
        } else if (arg == "--free-sms-per-day") {
            if (!value(number))
                return Fail("--free-sms-per-day needs a number");
            options.FreeSmsPerDay = std::atoi(number.c_str());
        } else if (arg == "--no-card-payments") {
            options.CardPaymentsDisabled = true;
        } else if (arg == "--tick-ms") {
            if (!value(number))
                return Fail("--tick-ms needs a number");
            options.TickMs = std::atoi(number.c_str());
        } else if (arg == "--replay-window") {
            if (!value(number))
                return Fail("--replay-window needs seconds");
            // A negative window is taken as 0, which turns replayed answers off.
            options.ReplayWindowSeconds = std::max(0, std::atoi(number.c_str()));
        } else if (arg == "--request-log-rows") {
            // Only plain digits, at most nine of them, so atoi cannot overflow an int; the largest
            // accepted value is 999999999. An empty value or a sign is refused.
            if (!value(number) || number.empty() ||
                number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
                return Fail("--request-log-rows needs a number of rows");
            options.RequestLogRows = std::atoi(number.c_str());
        } else if (arg == "--log-passwords") {
            options.LogPasswords = true;
        } else if (arg == "--admin-token-file") {
            if (!value(adminTokenFile))
                return Fail("--admin-token-file needs a file");
        } else if (arg == "--drop-answers") {
            std::string nameAndCount;
            // Splits at the first colon: "SEND_SMS:2" drops the answers of the first two SEND_SMS
            // requests. An empty or negative count becomes 0 through atoi and max.
            if (!value(nameAndCount) || nameAndCount.find(':') == std::string::npos)
                return Fail("--drop-answers needs NAME:N");
            const std::size_t colon = nameAndCount.find(':');
            options.DropAnswersOf = nameAndCount.substr(0, colon);
            options.DropAnswersCount = std::max(0, std::atoi(nameAndCount.c_str() + colon + 1));
        } else if (arg == "--any-host") {
            anyHost = true;
        } else {
            std::cerr << kUsage;
            return Fail("unknown option " + arg);
        }
    }
    // --listen, --db and --key must all be given; the other options keep what TServiceOptions
    // starts with.
    if (listen.empty() || options.DbPath.empty() || options.KeyPath.empty()) {
        std::cerr << kUsage;
        return Fail("--listen, --db and --key are required");
    }
    if (options.Redirect && options.ServerList.empty())
        return Fail("--redirect needs --server-list");
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos)
        return Fail("--listen needs HOST:PORT");
    const std::string host = listen.substr(0, colon);
    const int port = std::atoi(listen.substr(colon + 1).c_str());
    if (port < 0 || port > 65535)
        return Fail("port out of range");
    // Checked before the key or any other file is read, so a refused address fails early.
    if (!anyHost && !IsLoopbackListen(host))
        return Fail(host + " is not a loopback address; give --any-host to listen there");

    TZKPrivateKey key;
    std::string error;
    // The key is loaded before the core exists, so a missing or bad key file ends the program with
    // the loader's message; the key is then moved into the core.
    if (!key.Load(options.KeyPath, error))
        return Fail(error);
    // Without --admin-token-file, options.AdminToken stays as constructed, and Route answers
    // /admin with 404 when it is empty.
    if (!adminTokenFile.empty() && !LoadAdminToken(adminTokenFile, options.AdminToken, error))
        return Fail(error);

    // The database holds passwords: nothing this process creates is for other users.
    ::umask(077);

    // Signals are taken by one thread of their own, so that the workers never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any other thread starts. Threads started later inherit this mask, so SIGINT
    // and SIGTERM stay pending until sigwait takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A peer that closes its end while an answer is written would otherwise end the process with
    // SIGPIPE; with the signal ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Anything thrown while the core, the listener or the server starts or runs is reported
    // through Fail, with exit status 2.
    try {
        TServiceCore core(options, std::move(key));
        THttpLimits limits;
        // The listener's open connections are capped by what ConnectionLimit leaves of the
        // descriptor limit; the other limits keep their defaults.
        limits.MaxConnections = ConnectionLimit();
        TServiceHttp http(core, limits);
        const int bound = http.Bind(host, port);
        // Bind gives -1 on failure; a result of 0 counts as failure as well.
        if (bound <= 0)
            return Fail("cannot listen on " + listen);
        // The first line of standard output names the port actually bound, which matters when PORT
        // 0 asked for a free one. Flushing pushes it out at once, even when stdout is a fully
        // buffered pipe.
        std::printf("%s:%d\n", host.c_str(), bound);
        std::fflush(stdout);

        std::atomic<bool> done{false};
        // The signal thread gets its own copy of the signal set and waits for SIGINT or SIGTERM,
        // which are blocked in every thread.
        std::thread signalThread([&http, &done, signals] {
            int sig = 0;
            sigwait(&signals, &sig);
            // The server may not have started listening yet; keep asking until it stops.
            while (!done) {
                http.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // Blocks until the listener stops, by a signal or otherwise; TServiceHttp::Run also stops
        // and joins its scheduler before it returns.
        http.Run();
        done = true;
        // When Run returned without a signal, this SIGTERM releases the thread's sigwait; done is
        // already true, so the thread skips its loop and can be joined. When a signal already
        // stopped the server, the extra SIGTERM only stays pending in a thread that is about to
        // end.
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
    } catch (const std::exception& e) {
        // Reports the exception's text, with exit status 2.
        return Fail(e.what());
    }
    return 0;
}
