/*
 * Starts a real proxy for the tests on a free loopback port: dante for SOCKS, tinyproxy for HTTP,
 * or the Perl relay script for SOCKS4a. Its configuration is written to a temporary folder, and
 * the constructor waits until the port accepts a connection. Running() is set only after that. A
 * missing tool or account sets Unavailable() and Why(), while a start that fails sets only Why().
 * The destructor stops the process, first gently and then by force.
 */
#include "tests/support/proxyprocess.h"

#include "tests/support/standinserver.h"
#include "tests/support/testpaths.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace riz::test {

// Delegates with empty Options: no relay names and no BasicAuth line, because find(':') on an
// empty login is npos.
ProxyProcess::ProxyProcess(Kind kind, const std::string& outgoing)
    : ProxyProcess(kind, outgoing, Options{})
{}

ProxyProcess::ProxyProcess(Kind kind, const std::string& outgoing, const Options& options)
    : m_kind(kind)
{
    // Used only by the Socks4a relay, which Perl runs with this script as its first argument.
    const std::string script = SourceDir() + "/tests/support/socks4a-proxy.pl";
    const char* binary = kind == Kind::Socks  ? "/usr/sbin/danted"
                         : kind == Kind::Http ? "/usr/bin/tinyproxy"
                                              : "/usr/bin/perl";
    // The one-liner only loads the module, so a non-zero exit status means the module is missing.
    if (kind == Kind::Socks4a &&
        std::system("/usr/bin/perl -MIO::Socket::Socks -e 1 2>/dev/null") != 0) {
        m_why = "Perl's IO::Socket::Socks is not installed (scripts/install-deps.sh installs it)";
        m_unavailable = true;
        return;
    }
    if (access(binary, X_OK) != 0) {
        m_why = std::string(binary) + " is not installed (scripts/install-deps.sh installs it)";
        m_unavailable = true;
        return;
    }
    // EnsureUser sets m_why itself; if root cannot create the account, this counts as a failure
    // rather than as unavailable.
    if (kind == Kind::Socks && !EnsureUser())
        return;
    // Reached when the account exists but the test is not root.
    if (kind == Kind::Socks && geteuid() != 0) {
        m_why = "dante runs as root here";
        m_unavailable = true;
        return;
    }
    m_dir = TempDir("riz-proxy");
    m_port = FreeLoopbackPort();
    // For Socks4a the file is created but stays empty, because the relay gets everything as
    // arguments.
    const std::string conf = m_dir + (kind == Kind::Socks ? "/danted.conf" : "/tinyproxy.conf");
    // The unprivileged user must be able to write the log.
    chmod(m_dir.c_str(), 0777);
    std::ofstream out(conf);
    QStringList args;
    if (kind == Kind::Socks) {
        out << "logoutput: " << m_dir << "/proxy.log\n"
            << "internal: 127.0.0.1 port = " << m_port << "\n"
            << "external: " << outgoing << "\n"
            << "clientmethod: none\n"
            // SOCKS5 clients that offer a password must log in; SOCKS4 has no methods at all.
            << "socksmethod: username none\n";
        // As root, dante does its unprivileged work as nobody.
        if (geteuid() == 0)
            out << "user.privileged: root\nuser.unprivileged: nobody\n";
        out << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
            << "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  protocol: tcp\n  log: "
               "connect\n}\n";
        args << "-f" << QString::fromStdString(conf) << "-N"
             << "1"
             << "-p" << QString::fromStdString(m_dir + "/danted.pid");
    } else if (kind == Kind::Socks4a) {
        // The relay's argument order is port, log file, outgoing address, then each "name=address"
        // from options.names.
        args << QString::fromStdString(script) << QString::number(m_port)
             << QString::fromStdString(m_dir + "/proxy.log") << QString::fromStdString(outgoing);
        for (const std::string& name : options.names)
            args << QString::fromStdString(name);
    } else {
        out << "Port " << m_port << "\nListen 127.0.0.1\nBind " << outgoing
            << "\nTimeout 30\nAllow 127.0.0.1\n"
            << "MaxClients 20\nLogLevel Info\nLogFile \"" << m_dir << "/proxy.log\"\n"
            << "PidFile \"" << m_dir << "/tinyproxy.pid\"\n";
        // tinyproxy started as root drops to nobody, which the chmod above lets write the log.
        if (geteuid() == 0)
            out << "User nobody\nGroup nogroup\n";
        // Splits at the first colon: "u:p:q" gives user "u" and password "p:q".
        if (const size_t colon = options.basicAuth.find(':'); colon != std::string::npos)
            out << "BasicAuth " << options.basicAuth.substr(0, colon) << " "
                << options.basicAuth.substr(colon + 1) << "\n";
        // -d keeps tinyproxy in the foreground, so QProcess tracks the proxy itself and the
        // destructor can stop it.
        args << "-d"
             << "-c" << QString::fromStdString(conf);
    }
    out.close();
    m_process = std::make_unique<QProcess>();
    // Merging stderr into stdout lets the "does not listen" message carry the proxy's complaints.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QString::fromUtf8(binary), args);
    if (!m_process->waitForStarted(5000)) {
        m_why = std::string("cannot start ") + binary;
        return;
    }
    // The 100 ms read gives a proxy that just exited a moment to flush its output into the
    // message.
    if (!WaitForPort(10000)) {
        m_process->waitForReadyRead(100);
        m_why =
            std::string(binary) + " does not listen: " + m_process->readAll().toStdString() + Log();
        return;
    }
    m_running = true;
}

ProxyProcess::~ProxyProcess()
{
    // SIGTERM first; after 3 s without exit, SIGKILL and another wait of up to 3 s.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

// Returns the whole proxy log, or an empty string when the file cannot be read.
std::string ProxyProcess::Log() const
{
    std::ifstream in(m_dir + "/proxy.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An existing account is enough. Only root may create one, with useradd plus chpasswd, so that
// dante's "username" method can check kUser and kPassword against the system accounts.
bool ProxyProcess::EnsureUser()
{
    if (getpwnam(kUser))
        return true;
    if (geteuid() != 0) {
        m_why = std::string("the SOCKS5 account '") + kUser +
                "' does not exist and only root may create it";
        m_unavailable = true;
        return false;
    }
    const std::string add =
        std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + kUser +
        " && echo '" + kUser + ":" + kPassword + "' | chpasswd";
    // Checks both the shell's exit status and that the account now resolves.
    if (std::system(add.c_str()) != 0 || !getpwnam(kUser)) {
        m_why = std::string("cannot create the SOCKS5 account '") + kUser + "'";
        return false;
    }
    return true;
}

// Opens a fresh socket for each try and retries every 50 ms, so 10000 ms allows about 200 tries.
// It gives up early once the proxy has exited.
bool ProxyProcess::WaitForPort(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (ok)
            return true;
        if (m_process->state() == QProcess::NotRunning)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace riz::test
