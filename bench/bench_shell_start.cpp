// Time from process start to the tray icon shown, and resident memory when idle in the tray,
// of riz-avivaze with 100,000 history rows and 5,000 contacts in its data folder, side by
// side with an empty Qt Widgets program that shows a tray icon, and with the anchors of the
// targets: that program plus a plain SQLite read of the same rows into structs (time) and plus
// the heap those structs hold (memory). Memory is that of the whole process tree (the web
// engine's helper processes too): the sum of resident sizes, and of proportional sizes, which
// count the pages the processes share once.
// With the data, the window is then asked for as a second start asks for it (the home page
// is made, and shows the offline page, as no service runs), and closed again: the tree is
// measured with the window shown and after the browsers were released.
//   bench_shell_start CLIENT ANCHOR [RUNS] [OTHER_CLIENT]   (run inside an X server with a
//   tray, see bench/shell_start.sh; OTHER_CLIENT, an earlier build, is measured beside)
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/strings.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void FillDataFolder(const std::string& home, int historyRows, int contacts)
{
    using namespace riz;
    TDataCollection folders(home);
    DataCollection = &folders;
    TAppParam params(home);
    AppParam = &params;
    params.SetOneUserProfileFinished(true);
    params.SetDefaultUser("anna@example.de");
    // Told before that, without a secret store, the passwords stay in the program's files (a
    // box at the window's first showing otherwise).
    params.bPasswordsInFilesNoticed = true;
    CreateDataModules(folders);
    OpenAllTables();
    const TDateTime now = riz::Clock::Now();

    // The profile the start logs in without a prompt.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(1);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
    c.FieldByName("PASSWORD").SetAsString("geheim");
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
    c.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").SetAsBoolean(true);
    c.Post();
    DataModuleCust->CommitCustomerTables();

    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    for (int i = 0; i < historyRows; ++i) {
        h.Append();
        h.FieldByName("CUSTOMER_ID").SetAsInteger(1);
        h.FieldByName("SMS_SENDER").SetAsString("Anna");
        h.FieldByName("RECEIVER").SetAsString("+4917" + std::to_string(10000000 + i % 5000) + ";");
        h.FieldByName("SMS_TEXT")
            .SetAsString("Hallo, wir treffen uns heute um " + std::to_string(i % 24) +
                         " Uhr am Bahnhof. Bis dann und liebe Gruesse!");
        h.FieldByName("SENT_DATE").SetAsDateTime(now - i / 100.0);
        h.FieldByName("QUEUE_IDS").SetAsString(std::to_string(900000 + i) + ";");
        h.FieldByName("TREE").SetAsString("Gesendete SMS;");
        h.Post();
    }
    DataModuleSMS->CommitMessageTables();

    DataModuleAddresses->CustomerId = 1;
    TClientDataSet& a = DataModuleAddresses->CDSAddressBook;
    for (int i = 0; i < contacts; ++i) {
        a.Append();
        a.FieldByName("NAME").SetAsString("Kontakt " + std::to_string(100000 + i));
        a.FieldByName("EMAIL_ADDRESS").SetAsString("k" + std::to_string(i) + "@example.org");
        a.FieldByName("CELL_PHONE").SetAsString("0171 " + std::to_string(1000000 + i));
        a.FieldByName("BIRTHDAY").SetAsDateTime(EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28));
        a.Post();
    }
    DataModuleAddresses->CommitAddressBook();

    DestroyDataModules();
    AppParam = nullptr;
    DataCollection = nullptr;
}

// Points the data folder's settings at a local riz-service (RIZ_BENCH_SERVICE_PORT, started by
// shell_start.sh), so that the window's page refresh and home page reach a service as a user's
// do, instead of waiting in the connection problem dialog.
void PointAtService(const std::string& home)
{
    const char* port = std::getenv("RIZ_BENCH_SERVICE_PORT");
    if (!port || !*port)
        return;
    const std::string path = home + "/RIZAvivaze.ini";
    std::ifstream in(path);
    std::string ini, line;
    while (std::getline(in, line)) {
        if (line.rfind("sServerList=", 0) == 0)
            line = "sServerList=127.0.0.1*;";
        else if (line.rfind("iHttpPort=", 0) == 0)
            line = std::string("iHttpPort=") + port;
        ini += line + "\n";
    }
    in.close();
    const std::string site = std::string("http://127.0.0.1:") + port + "/riz-avivaze/client-sites/";
    ini += "[web-servers]\nsWebsiteHome=http://127.0.0.1:" + std::string(port) +
           "/\nsClientSiteHome=" + site + "home.html\nsClientSiteHelp=" + site +
           "help.html\nsClientSiteSupport=" + site + "support.html\n";
    std::ofstream(path) << ini;

    // The profile's customer, known to the service with the remembered password.
    if (const char* db = std::getenv("RIZ_BENCH_SERVICE_DB")) {
        sqlite3* service = nullptr;
        if (sqlite3_open(db, &service) == SQLITE_OK) {
            sqlite3_busy_timeout(service, 5000);
            sqlite3_exec(
                service,
                "INSERT OR IGNORE INTO customers (id, email, password, confirmed, reg_code, "
                "credits, welcome_redeemed, created) VALUES (1, 'anna@example.de', "
                "'geheim', 1, 'bench', 100000, 1, 46000)",
                nullptr, nullptr, nullptr);
        }
        sqlite3_close(service);
    }
}

long StatusKb(const std::string& file, const char* field)
{
    std::ifstream status(file);
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    }
    return -1;
}

// The processes below root (the web engine's zygotes, renderers and utilities).
std::vector<pid_t> Descendants(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string all;
            std::getline(stat, all);
            const size_t close = all.rfind(')');
            if (close == std::string::npos)
                continue;
            int ppid = 0;
            char state = 0;
            if (std::sscanf(all.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
                children.emplace(ppid, pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        auto [b, e] = children.equal_range(p);
        for (auto it = b; it != e; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

bool MapsContain(pid_t pid, const char* text)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct TreeMemory
{
    long rssKb = -1;
    long pssKb = -1;
    int helpers = 0;
    bool webEngine = false; // Qt WebEngine mapped in the program itself
};

TreeMemory MeasureTree(pid_t pid)
{
    TreeMemory m;
    m.webEngine = MapsContain(pid, "libQt6WebEngineCore");
    std::vector<pid_t> all = Descendants(pid);
    m.helpers = static_cast<int>(all.size());
    all.push_back(pid);
    m.rssKb = m.pssKb = 0;
    for (pid_t p : all) {
        m.rssKb += std::max(0L, StatusKb("/proc/" + std::to_string(p) + "/status", "VmRSS:"));
        m.pssKb += std::max(0L, StatusKb("/proc/" + std::to_string(p) + "/smaps_rollup", "Pss:"));
    }
    return m;
}

// Asks the window to close as its close button does (WM_DELETE_WINDOW), for each visible
// top-level window of the process.
bool CloseWindowsOf(pid_t pid)
{
    const std::string cmd =
        "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return false;
    std::vector<unsigned long> windows;
    unsigned long w = 0;
    while (std::fscanf(f, "%lu", &w) == 1)
        windows.push_back(w);
    pclose(f);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    for (unsigned long win : windows) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win;
        ev.xclient.message_type = protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(del);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, win, False, NoEventMask, &ev);
    }
    XFlush(dpy);
    XCloseDisplay(dpy);
    return !windows.empty();
}

// What the program writes on standard error, read by a thread, waited for by the bench.
class TOutput
{
public:
    explicit TOutput(int fd)
        : m_thread([this, fd] {
              char c[4096];
              ssize_t n;
              while ((n = read(fd, c, sizeof c)) > 0) {
                  std::lock_guard lock(m_mutex);
                  m_text.append(c, static_cast<size_t>(n));
                  m_changed.notify_all();
              }
          })
    {}
    ~TOutput() { m_thread.join(); }
    // Waits for text after position from; the position just after it, or npos.
    size_t WaitFor(const std::string& text, size_t from, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        size_t at = std::string::npos;
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            at = m_text.find(text, from);
            return at != std::string::npos;
        });
        return at == std::string::npos ? at : at + text.size();
    }
    std::string Text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
    std::thread m_thread;
};

pid_t Spawn(const std::string& program, const std::string& home, int errFd,
            posix_spawn_file_actions_t* actions)
{
    setenv("RIZ_AVIVAZE_HOME", home.c_str(), 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return -1;
    }
    return pid;
}

struct Run
{
    double startMs = -1;
    TreeMemory idle;
    // With the window: from the second start's request to the home page's browser made,
    // the time the program itself gives for making it, and the tree shown and released.
    double showMs = -1;
    double browserMs = -1;
    TreeMemory shown;
    TreeMemory released;
};

constexpr int kReleaseMs = 2000;

// Starts the program, waits for its "tray icon shown" line on stderr, lets it idle, reads
// its memory; with window, asks for the window, measures, closes it, waits for the browsers'
// release and measures again; then ends the program.
Run Measure(const std::string& program, const std::string& home, int idleMs, bool window)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(program, home, pipeFd[1], &actions);
    close(pipeFd[1]);
    if (pid < 0)
        return {};
    Run run;
    TOutput out(pipeFd[0]);
    size_t at = out.WaitFor("tray icon shown", 0, 60000);
    if (at != std::string::npos) {
        run.startMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        run.idle = MeasureTree(pid);
    } else {
        std::fprintf(stderr, "%s ended without showing its tray icon:\n%s\n", program.c_str(),
                     out.Text().c_str());
    }
    if (window && at != std::string::npos) {
        // A second start asks the running program for its window, as the user's does.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const auto t1 = Clock::now();
        const pid_t second = Spawn(program, home, -1, &quiet);
        const size_t made = out.WaitFor("TSHome: browser made in ", at, 20000);
        if (made != std::string::npos) {
            run.showMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
            run.browserMs = std::atof(out.Text().c_str() + made);
        } else {
            const std::string text = out.Text();
            std::fprintf(stderr, "the window's home page was not made; the program wrote:\n%s\n",
                         text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str());
        }
        if (second > 0)
            waitpid(second, nullptr, 0);
        posix_spawn_file_actions_destroy(&quiet);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        run.shown = MeasureTree(pid);
        if (CloseWindowsOf(pid)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseMs + idleMs));
            run.released = MeasureTree(pid);
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeFd[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The anchors' rows: the history and the address book of the data folder read with plain
// SQLite into plain structs. The time, and the heap the structs hold.
struct PlainHistoryRow
{
    int customerId = 0;
    std::string sender, receiver, text;
    double sentDate = 0;
    std::string queueIds, tree;
};
struct PlainContact
{
    int customerId = 0;
    std::string name, email, homePhone, workPhone, cellPhone;
    double birthday = 0;
    std::string distributionList, cellPhoneDigits;
};

std::string Text(sqlite3_stmt* st, int i)
{
    const void* p = sqlite3_column_blob(st, i);
    return std::string(static_cast<const char*>(p),
                       p ? static_cast<size_t>(sqlite3_column_bytes(st, i)) : 0);
}

template <class Row, class Fill> std::vector<Row> PlainRead(const std::string& path, Fill fill)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY id", -1, &st, nullptr);
    std::vector<Row> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.emplace_back();
        fill(st, rows.back());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    rows.shrink_to_fit();
    return rows;
}

struct PlainRows
{
    double ms = 0;
    double heapMiB = 0;
    size_t history = 0, contacts = 0;
};

PlainRows ReadPlainRows(const std::string& home)
{
    PlainRows result;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const size_t before = mallinfo2().uordblks;
        const auto t0 = Clock::now();
        auto history = PlainRead<PlainHistoryRow>(home + "/db/sms_history.0.94.cds",
                                                  [](sqlite3_stmt* st, PlainHistoryRow& r) {
                                                      r.customerId = sqlite3_column_int(st, 1);
                                                      r.sender = Text(st, 2);
                                                      r.receiver = Text(st, 3);
                                                      r.text = Text(st, 4);
                                                      r.sentDate = sqlite3_column_double(st, 5);
                                                      r.queueIds = Text(st, 6);
                                                      r.tree = Text(st, 7);
                                                  });
        auto contacts = PlainRead<PlainContact>(home + "/db/sms_address_book.0.90.cds",
                                                [](sqlite3_stmt* st, PlainContact& r) {
                                                    r.customerId = sqlite3_column_int(st, 1);
                                                    r.name = Text(st, 2);
                                                    r.email = Text(st, 3);
                                                    r.homePhone = Text(st, 4);
                                                    r.workPhone = Text(st, 5);
                                                    r.cellPhone = Text(st, 6);
                                                    r.birthday = sqlite3_column_double(st, 7);
                                                    r.distributionList = Text(st, 8);
                                                    r.cellPhoneDigits = Text(st, 9);
                                                });
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        result.heapMiB = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        result.history = history.size();
        result.contacts = contacts.size();
    }
    std::sort(times.begin(), times.end());
    result.ms = times[times.size() / 2];
    return result;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Fills a data folder only (for the screenshot script and trying things by hand).
    if (argc == 5 && std::string(argv[1]) == "--fill") {
        FillDataFolder(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        PointAtService(argv[2]);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CLIENT ANCHOR [RUNS] [OTHER_CLIENT]\n", argv[0]);
        return 2;
    }
    const std::string client = argv[1];
    const std::string anchor = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string other = argc > 4 ? argv[4] : ""; // empty: none
    const int idleMs = 3000;

    char templ[] = "/tmp/riz-bench-start-XXXXXX";
    const std::string home = mkdtemp(templ);
    const auto f0 = Clock::now();
    FillDataFolder(home, 100000, 5000);
    PointAtService(home);
    std::printf("data folder %s: 100000 history rows, 5000 contacts (filled in %.1f s)\n",
                home.c_str(), std::chrono::duration<double>(Clock::now() - f0).count());

    const PlainRows plain = ReadPlainRows(home);
    std::printf("plain SQLite read of the same rows into structs: %zu history rows, %zu contacts, "
                "%.0f ms, %.1f MiB of heap (median of 5)\n",
                plain.history, plain.contacts, plain.ms, plain.heapMiB);

    struct Program
    {
        std::string name;
        std::string path;
        std::string home;
        bool window;
    };
    char emptyTempl[] = "/tmp/riz-bench-empty-XXXXXX";
    const std::string emptyHome = mkdtemp(emptyTempl);
    FillDataFolder(emptyHome, 0, 0); // a profile and nothing else
    PointAtService(emptyHome);
    std::vector<Program> programs = {
        {"riz-avivaze, 100k history, 5k contacts", client, home, true},
        {"riz-avivaze, one profile, no messages", client, emptyHome, false},
    };
    if (!other.empty()) {
        programs.push_back({"other build, 100k history, 5k contacts", other, home, true});
        programs.push_back({"other build, one profile, no messages", other, emptyHome, false});
    }
    programs.push_back({"anchor: empty Qt Widgets tray program", anchor, emptyHome, false});
    setenv("RIZ_AVIVAZE_RELEASE_BROWSERS_MS", std::to_string(kReleaseMs).c_str(), 1);

    auto mib = [](long kb) { return kb / 1024.0; };
    std::printf("%-40s %9s %9s %9s %8s %7s\n", "program (idle in the tray)", "start ms", "RSS MiB",
                "PSS MiB", "helpers", "engine");
    double anchorMs = 0, anchorMiB = 0;
    std::vector<std::string> windowLines;
    for (const Program& p : programs) {
        std::vector<double> ms, rss, pss, helpers, engine, showMs, browserMs, shownRss, shownPss,
            shownHelpers, relRss, relPss, relHelpers, relEngine;
        for (int i = 0; i < runs; ++i) {
            const Run r = Measure(p.path, p.home, idleMs, p.window);
            if (r.startMs < 0 || r.idle.rssKb < 0)
                return 1;
            ms.push_back(r.startMs);
            rss.push_back(mib(r.idle.rssKb));
            pss.push_back(mib(r.idle.pssKb));
            helpers.push_back(r.idle.helpers);
            engine.push_back(r.idle.webEngine);
            if (p.window) {
                showMs.push_back(r.showMs);
                browserMs.push_back(r.browserMs);
                shownRss.push_back(mib(r.shown.rssKb));
                shownPss.push_back(mib(r.shown.pssKb));
                shownHelpers.push_back(r.shown.helpers);
                relRss.push_back(mib(r.released.rssKb));
                relPss.push_back(mib(r.released.pssKb));
                relHelpers.push_back(r.released.helpers);
                relEngine.push_back(r.released.webEngine);
            }
        }
        std::printf("%-40s %9.0f %9.1f %9.1f %8.0f %7s\n", p.name.c_str(), Median(ms), Median(rss),
                    Median(pss), Median(helpers), Median(engine) > 0 ? "mapped" : "no");
        if (p.path == anchor) {
            anchorMs = Median(ms);
            anchorMiB = Median(rss);
        }
        if (p.window) {
            char line[512];
            std::snprintf(line, sizeof line,
                          "%-40s show %6.0f ms (browser %4.0f ms); shown %6.1f / %6.1f MiB, %2.0f "
                          "helpers; closed %d s later %6.1f / %6.1f MiB, %2.0f helpers, engine %s",
                          p.name.c_str(), Median(showMs), Median(browserMs), Median(shownRss),
                          Median(shownPss), Median(shownHelpers), (kReleaseMs + idleMs) / 1000,
                          Median(relRss), Median(relPss), Median(relHelpers),
                          Median(relEngine) > 0 ? "mapped" : "no");
            windowLines.push_back(line);
        }
    }
    std::printf("targets with the data: start at most 1.5 x (%.0f + %.0f) = %.0f ms; idle at most "
                "1.5 x (%.1f + %.1f) = %.1f MiB\n",
                anchorMs, plain.ms, 1.5 * (anchorMs + plain.ms), anchorMiB, plain.heapMiB,
                1.5 * (anchorMiB + plain.heapMiB));
    std::printf("window (RSS / PSS of the tree; the show is a second start's request, so it "
                "includes that start):\n");
    for (const std::string& l : windowLines)
        std::printf("  %s\n", l.c_str());
    std::printf("(medians of %d runs; memory read %d ms after the tray icon appeared, the window "
                "shown, or the browsers' release; helpers: processes below the program)\n",
                runs, idleMs);
    std::string cleanup = "rm -rf '" + home + "' '" + emptyHome + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 0;
}
