/*
 * Forwards TCP connections from a listening address to a target, but only for clients whose source
 * address equals allowedSource; any other client is reset and counted as refused. One thread runs
 * Run(). It polls a wake pipe, the listening socket and both ends of every forwarded pair, and
 * copies whatever arrives to the other side. A pair closes when either side ends. The destructor
 * writes to the wake pipe to end that loop before joining and closing descriptors. SilentListener
 * listens and never accepts, so connections stay waiting in its backlog.
 */
#include "tests/support/tcpgate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace riz::test {
namespace {

sockaddr_in Address(const std::string& host, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    return addr;
}

// A listening socket on host:port; -1 with the reason when it cannot be had.
int Listen(const std::string& host, int port, std::string& why)
{
    // SO_REUSEADDR lets a test bind a port that an earlier connection left in TIME_WAIT.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in addr = Address(host, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 16) != 0) {
        why = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the data; 0 or an error means failure, and MSG_NOSIGNAL
// turns a closed peer into an error instead of SIGPIPE.
bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

TcpGate::TcpGate(const std::string& host, int port, const std::string& allowedSource,
                 const std::string& targetHost, int targetPort)
    : m_allowed(allowedSource), m_targetHost(targetHost), m_targetPort(targetPort)
{
    m_listen = Listen(host, port, m_why);
    if (m_listen < 0)
        return;
    // The wake pipe is how the destructor interrupts a poll that otherwise waits without a
    // timeout.
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_listen);
        m_listen = -1;
        m_why = "no pipe";
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

TcpGate::~TcpGate()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TcpGate::Run()
{
    std::vector<std::pair<int, int>> pairs; // client, target
    for (;;) {
        // Rebuilt every round: index 0 is the wake pipe and 1 the listener, then pair i sits at
        // 2+2i (client) and 3+2i (target), which the forwarding loop below relies on.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& [a, b] : pairs) {
            fds.push_back({a, POLLIN, 0});
            fds.push_back({b, POLLIN, 0});
        }
        // An interrupted poll falls through with no revents set, and the loop simply goes round
        // again.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int client =
                ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
            char source[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, source, sizeof source);
            int target = -1;
            if (client >= 0 && m_allowed == source) {
                target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in to = Address(m_targetHost, m_targetPort);
                if (::connect(target, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                    ::close(target);
                    target = -1;
                }
            }
            if (target >= 0) {
                pairs.emplace_back(client, target);
                ++m_passed;
            } else if (client >= 0) {
                // Reset instead of an orderly close.
                const linger reset{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                ::close(client);
                ++m_refused;
            }
        }
        // A pair ends on EOF, a recv error or a failed write in either direction. Both sockets
        // then close together, so a half-close is not passed on. Hang-ups also set revents, and
        // recv then returns 0 or an error.
        std::vector<std::pair<int, int>> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto [client, target] = pairs[i];
            bool done = false;
            for (int k = 0; k < 2 && !done; ++k) {
                const pollfd& p = fds[2 + 2 * i + static_cast<size_t>(k)];
                if (!p.revents)
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
                done = n <= 0 || !WriteAll(p.fd == client ? target : client, buffer, n);
            }
            if (done) {
                ::close(client);
                ::close(target);
            } else {
                open.emplace_back(client, target);
            }
        }
        pairs = std::move(open);
    }
    // Pairs still open when the loop ends are closed here, so the clients see their connections
    // end.
    for (const auto& [a, b] : pairs) {
        ::close(a);
        ::close(b);
    }
}

SilentListener::SilentListener(const std::string& host, int port)
{
    // Listen fills m_why and leaves m_fd at -1 when the address cannot be bound.
    m_fd = Listen(host, port, m_why);
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string RandomLoopbackHost()
{
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> part(2, 250);
    return "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
           std::to_string(part(random));
}

} // namespace riz::test
