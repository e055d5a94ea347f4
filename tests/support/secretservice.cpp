/*
 * Runs a private D-Bus session bus and a gnome-keyring-daemon inside a temporary home, shared by
 * the whole test process through Shared(). Start launches dbus-daemon and reads its address from a
 * pipe. It then launches the keyring daemon, feeding the unlock password on standard input, and
 * polls the bus until the org.freedesktop.secrets name has an owner. Only then does it point
 * DBUS_SESSION_BUS_ADDRESS at the private bus. Send wraps dbus-send and returns the reply text, or
 * empty on failure; Lock uses it. On any failure m_error is set and both daemons are ended.
 */
#include "tests/support/secretservice.h"

#include "tests/support/testpaths.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace riz::test {
namespace {

using Clock = std::chrono::steady_clock;
// Sent on the keyring daemon's standard input, which makes the login keyring and unlocks it.
constexpr const char* kKeyringPassword = "test-keyring";

// Starts a program; its standard input and output are pipes when asked for.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int* input, int* output,
            const std::string& errLog)
{
    // Everything the child needs is made before the fork: it may only exec after it.
    std::vector<char*> argv;
    // argv and envp point into the by-value copies, which live until Spawn returns and are
    // duplicated into the child by fork.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // O_CLOEXEC keeps the parent's pipe ends out of the exec'd program. dup2 clears that flag on
    // the copy, so the child's stdin and stdout survive exec.
    if ((input && ::pipe2(in, O_CLOEXEC) != 0) || (output && ::pipe2(out, O_CLOEXEC) != 0))
        return -1;
    // If the log cannot be opened, the child keeps the parent's stderr.
    const int err = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Children without an output pipe write their stdout to /dev/null.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (input) {
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[1]);
        }
        ::dup2(output ? out[1] : null, STDOUT_FILENO);
        if (output)
            ::close(out[0]);
        if (err >= 0)
            ::dup2(err, STDERR_FILENO);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes the child's ends. Once it later closes the write end of the input pipe,
    // the child reads end of file.
    for (int fd : {err, null, in[0], out[1]})
        if (fd >= 0)
            ::close(fd);
    if (pid < 0) {
        for (int fd : {in[1], out[0]})
            if (fd >= 0)
                ::close(fd);
        return -1;
    }
    if (input)
        *input = in[1];
    if (output)
        *output = out[0];
    return pid;
}

// Sends SIGTERM and polls every 20 ms for up to 5 s, then uses SIGKILL with a blocking wait.
// Resetting pid to -1 makes the next call a no-op, so Stop may run both after a failed start and
// in the destructor.
void EndProcess(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// Reads in 100 ms poll slices until a newline, end of file or the deadline. It returns the text
// before the first newline, or empty if none arrived; anything after the newline is dropped.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, static_cast<size_t>(n));
        }
    }
    const size_t end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

// The children's PATH: this process's own PATH, or "/usr/bin:/bin" when it is unset.
std::string Path()
{
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
}

} // namespace

// Built on the first call and stopped at program exit.
PrivateSecretService& PrivateSecretService::Shared()
{
    static PrivateSecretService service;
    return service;
}

// Whatever did start is ended again, and m_error says why.
PrivateSecretService::PrivateSecretService()
{
    if (!Start())
        Stop();
}

PrivateSecretService::~PrivateSecretService()
{
    Stop();
}

bool PrivateSecretService::Start()
{
    // run/ is the keyring daemon's XDG_RUNTIME_DIR and stays private to the user.
    m_home = TempDir("riz-keyring");
    ::mkdir((m_home + "/run").c_str(), 0700);
    const std::string log = m_home + "/daemons.log";
    {
        std::ofstream conf(m_home + "/bus.conf");
        // A session bus listening on a unix socket in the temporary home, whose policy allows
        // every send, eavesdropping and owning any name.
        conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
             << m_home
             << "</listen>\n  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
                "</busconfig>\n";
    }
    int busOut = -1;
    // --nofork keeps m_busPid the daemon itself; --print-address=1 writes the address to the pipe
    // on fd 1.
    m_busPid = Spawn(
        {"dbus-daemon", "--config-file=" + m_home + "/bus.conf", "--nofork", "--print-address=1"},
        {"PATH=" + Path()}, nullptr, &busOut, log);
    if (m_busPid < 0) {
        m_error = "dbus-daemon could not be started";
        return false;
    }
    m_address = ReadLine(busOut, 10000);
    ::close(busOut);
    if (m_address.empty()) {
        m_error = "dbus-daemon gave no address; see " + log;
        return false;
    }

    // The daemon makes the login keyring with the password it reads on standard input and
    // unlocks it.
    int keyringIn = -1;
    // Only these variables are passed, so the keyring's files stay under m_home and it registers
    // on the private bus.
    m_keyringPid =
        Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
              {"PATH=" + Path(), "HOME=" + m_home, "XDG_DATA_HOME=" + m_home + "/data",
               "XDG_RUNTIME_DIR=" + m_home + "/run", "DBUS_SESSION_BUS_ADDRESS=" + m_address},
              &keyringIn, nullptr, log);
    if (m_keyringPid < 0) {
        m_error = "gnome-keyring-daemon could not be started";
        return false;
    }
    const std::string password = kKeyringPassword;
    // The password is written without a newline; closing the pipe marks its end.
    const bool written = ::write(keyringIn, password.data(), password.size()) ==
                         static_cast<ssize_t>(password.size());
    ::close(keyringIn);
    if (!written) {
        m_error = "gnome-keyring-daemon took no password";
        return false;
    }
    // Polls NameHasOwner every 50 ms for up to 15 s; the printed reply holds "boolean true" once
    // the keyring owns the name.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
        // Set only on success, so later session-bus clients in this process reach the private bus.
        if (Send("org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets")
                .find("boolean true") != std::string::npos) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "the keyring daemon did not appear on the bus; see " + log;
    return false;
}

void PrivateSecretService::Stop()
{
    // The keyring daemon is ended before the bus it is connected to.
    EndProcess(m_keyringPid);
    EndProcess(m_busPid);
}

// Passes args only when non-empty and reads stdout to end of file before reaping the child. A
// non-zero exit gives an empty string; stderr goes to dbus-send.log.
std::string PrivateSecretService::Send(const std::string& destination, const std::string& path,
                                       const std::string& method, const std::string& args) const
{
    std::vector<std::string> argv = {
        "dbus-send", "--bus=" + m_address, "--print-reply", "--dest=" + destination, path, method};
    if (!args.empty())
        argv.push_back(args);
    int out = -1;
    pid_t pid = Spawn(argv, {"PATH=" + Path()}, nullptr, &out, m_home + "/dbus-send.log");
    if (pid < 0)
        return {};
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// True when dbus-send exited with 0 after asking the service to lock the login collection.
bool PrivateSecretService::Lock() const
{
    return !Send("org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service.Lock",
                 "array:objpath:/org/freedesktop/secrets/collection/login")
                .empty();
}

} // namespace riz::test
