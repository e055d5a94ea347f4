#include "service/httplistener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace riz::service {
namespace {

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Internal Server Error";
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A character of a method or header name.
bool IsTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool IsToken(const std::string& s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Control characters other than the tab have no place in a header value or a target.
bool HasControl(const std::string& s, bool tabAllowed)
{
    for (unsigned char c : s)
        if ((c < 0x20 && !(tabAllowed && c == '\t')) || c == 0x7F)
            return true;
    return false;
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string FormatResponse(const THttpResponse& r, bool keepAlive, bool head)
{
    std::string out =
        "HTTP/1.1 " + std::to_string(r.Status) + " " + Reason(r.Status) +
        "\r\nContent-Type: " + r.ContentType + (r.NoStore ? "\r\nCache-Control: no-store" : "") +
        "\r\nContent-Length: " + std::to_string(r.Body.size()) +
        (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    if (!head)
        out += r.Body;
    return out;
}

std::string StatusResponse(int status, bool keepAlive)
{
    return FormatResponse({status, Reason(status), "text/plain"}, keepAlive, false);
}

constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = 1;
// A connection closed after its last answer is read out for this long before it is closed, so
// that the answer is not lost to a reset over bytes the peer was still sending.
constexpr int kLingerMs = 2000;

} // namespace

int ParseRequestHead(const std::string& head, THttpRequest& req, THttpHead& out)
{
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    if (requestLine.size() > THttpListener::kMaxRequestLine)
        return 414;
    if (head.size() - requestLine.size() > THttpListener::kMaxHeaders)
        return 431;
    // Method, target and version, separated by exactly one blank each.
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string::npos || requestLine.find(' ', sp2 + 1) != std::string::npos)
        return 400;
    req.Method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = requestLine.substr(sp2 + 1);
    if (!IsToken(req.Method) || target.empty() || HasControl(target, false))
        return 400;
    if (version.size() != 8 || version.compare(0, 5, "HTTP/") != 0 || version[5] < '0' ||
        version[5] > '9' || version[6] != '.' || version[7] < '0' || version[7] > '9')
        return 400;
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return 505;
    const bool http11 = version == "HTTP/1.1";

    out.KeepAlive = http11;
    out.ContentLength = 0;
    bool chunked = false;
    bool hasLength = false;
    bool hasHost = false;
    bool hasAuthorization = false;
    req.Authorization.clear();
    std::string host;
    size_t count = 0;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t next = head.find("\r\n", pos);
        if (next == std::string::npos)
            next = head.size();
        const std::string line = head.substr(pos, next - pos);
        pos = next + 2;
        if (++count > THttpListener::kMaxHeaderCount)
            return 431;
        // No folded lines, no blank between name and colon, nothing without a colon.
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !IsToken(line.substr(0, colon)))
            return 400;
        const std::string rawValue = line.substr(colon + 1);
        if (HasControl(rawValue, true))
            return 400;
        const std::string name = Lower(line.substr(0, colon));
        const std::string value = Trim(rawValue);
        if (name == "connection") {
            const std::string v = Lower(value);
            if (v.find("close") != std::string::npos)
                out.KeepAlive = false;
            else if (v.find("keep-alive") != std::string::npos)
                out.KeepAlive = true;
        } else if (name == "content-length") {
            if (!AllDigits(value) || value.size() > 9)
                return 400;
            const size_t length = std::stoul(value);
            // Two lengths that differ leave the end of the request open to interpretation.
            if (hasLength && length != out.ContentLength)
                return 400;
            hasLength = true;
            out.ContentLength = length;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "host") {
            if (hasHost)
                return 400;
            hasHost = true;
            host = value;
        } else if (name == "authorization") {
            // Two of them leave open which one counts.
            if (hasAuthorization)
                return 400;
            hasAuthorization = true;
            req.Authorization = value;
        }
    }
    if (chunked)
        return hasLength ? 400 : 501;
    if (http11 && !hasHost)
        return 400;
    if (out.ContentLength > THttpListener::kMaxBody)
        return 413;
    // "http://host:port/path" as a proxy may send it; its authority stands for the Host header.
    if (Lower(target.substr(0, 7)) == "http://") {
        const size_t slash = target.find('/', 7);
        host = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    } else if (target[0] != '/') {
        return 400;
    }
    const size_t q = target.find('?');
    req.Path = PercentDecode(target.substr(0, q));
    req.Query = q == std::string::npos ? std::string() : target.substr(q + 1);
    req.Host = host;
    return 0;
}

bool IsLoopbackHost(const std::string& authority)
{
    std::string host = authority;
    std::string port;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port[0] != ':')
            return false;
        if (!port.empty())
            port.erase(0, 1);
        in6_addr a6{};
        if (inet_pton(AF_INET6, host.c_str(), &a6) != 1 || !IN6_IS_ADDR_LOOPBACK(&a6))
            return false;
        return port.empty() || (AllDigits(port) && port.size() <= 5);
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (!AllDigits(port) || port.size() > 5)
            return false;
    }
    if (Lower(host) == "localhost")
        return true;
    in_addr a4{};
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

// One client connection, owned by the loop's thread.
struct THttpListener::TConnection
{
    enum class TState
    {
        Idle,     // waiting for the first byte of a request
        Reading,  // a request has begun
        Handling, // a worker has the request
        Writing,  // the answer goes out
        Closing,  // the last answer is out; what the peer still sends is read and dropped
    };

    std::uint64_t Id = 0;
    int Fd = -1;
    std::string Peer;
    TState State = TState::Idle;
    bool Watched = false;
    bool PeerDone = false;       // the peer has shut its side: what is read is all there will be
    TClock::time_point Since;    // when the state began
    TClock::time_point Deadline; // when the state has lasted too long
    int Served = 0;

    std::string In;                     // read and not yet taken
    size_t Searched = 0;                // the end of the head is not before this
    size_t LineEnd = std::string::npos; // the end of the request line, once found
    bool HeadDone = false;              // Request and KeepAlive are read, BodyLeft is to come
    THttpRequest Request;
    bool KeepAlive = false;
    size_t BodyLeft = 0;

    std::string Out;
    size_t Sent = 0;
};

THttpListener::THttpListener(THandler handler, THttpLimits limits)
    : m_handler(std::move(handler)), m_limits(limits)
{
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (m_epollFd >= 0 && m_wakeFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kWakeKey;
        ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev);
    }
}

THttpListener::~THttpListener()
{
    Stop();
    for (auto& w : m_workers)
        if (w.joinable())
            w.join();
    for (auto& [id, c] : m_connections)
        ::close(c->Fd);
    for (int fd : {m_listenFd, m_epollFd, m_wakeFd, m_reserveFd})
        if (fd >= 0)
            ::close(fd);
}

int THttpListener::Bind(const std::string& host, int port)
{
    if (m_epollFd < 0 || m_wakeFd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const std::string ip = host == "localhost" ? "127.0.0.1" : host;
    if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 512) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_listenFd = fd;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenKey;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &ev);
    return ntohs(addr.sin_port);
}

THttpListener::TStats THttpListener::Stats() const
{
    TStats s;
    s.Accepted = m_counters.Accepted;
    s.AcceptFailures = m_counters.AcceptFailures;
    s.Shed = m_counters.Shed;
    s.Evicted = m_counters.Evicted;
    s.TimedOut = m_counters.TimedOut;
    s.Open = m_counters.Open;
    return s;
}

void THttpListener::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void THttpListener::Stop()
{
    m_stopping = true;
    {
        std::lock_guard lock(m_mutex);
    }
    m_wake.notify_all();
    if (m_wakeFd >= 0)
        Wake();
}

void THttpListener::Run()
{
    if (m_stopping || m_listenFd < 0)
        return;
    for (int i = 0; i < std::max(1, m_limits.Workers); ++i)
        m_workers.emplace_back([this] { Worker(); });
    Loop();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& w : m_workers)
        if (w.joinable())
            w.join();
    m_workers.clear();
    while (!m_connections.empty())
        Close(*m_connections.begin()->second);
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_listenFd, nullptr);
    ::close(m_listenFd);
    m_listenFd = -1;
}

void THttpListener::Loop()
{
    epoll_event events[256];
    m_nextSweep = TClock::now();
    while (!m_stopping) {
        const int n = ::epoll_wait(m_epollFd, events, 256, 100);
        if (n < 0 && errno != EINTR)
            break;
        const auto now = TClock::now();
        for (int i = 0; i < n && !m_stopping; ++i) {
            const std::uint64_t key = events[i].data.u64;
            const std::uint32_t what = events[i].events;
            if (key == kListenKey) {
                AcceptAll(now);
                continue;
            }
            if (key == kWakeKey) {
                std::uint64_t count = 0;
                while (::read(m_wakeFd, &count, sizeof count) > 0) {
                }
                TakeDone(now);
                continue;
            }
            const auto it = m_connections.find(key);
            if (it == m_connections.end())
                continue; // closed by an earlier event of this round
            TConnection& c = *it->second;
            if (c.State == TConnection::TState::Writing) {
                if (what & (EPOLLERR | EPOLLHUP))
                    Close(c);
                else if (what & EPOLLOUT)
                    OnWritable(c, now);
            } else if (what & (EPOLLIN | EPOLLERR | EPOLLHUP)) {
                OnReadable(c, now);
            }
        }
        while (!m_ready.empty()) {
            const std::uint64_t id = m_ready.front();
            m_ready.pop_front();
            Continue(id, now);
        }
        if (now >= m_nextSweep) {
            Sweep(now);
            m_nextSweep = now + std::chrono::milliseconds(100);
        }
    }
}

void THttpListener::AcceptAll(TClock::time_point now)
{
    if (!m_accepting)
        return;
    // A bounded number per round, so that a flood of connections cannot hold up the others.
    for (int i = 0; i < 64 && !m_stopping; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM)
                continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                ++m_counters.AcceptFailures;
                // An idle or slow connection of ours gives its descriptor to the new one.
                if (EvictOne())
                    continue;
                ShedOne();
            }
            // Without a descriptor the listening socket stays readable: polling it again at
            // once would spin. Accepting pauses instead and resumes in the sweep.
            m_accepting = false;
            m_acceptAgain = now + std::chrono::milliseconds(m_limits.AcceptBackoffMs);
            epoll_event ev{};
            ev.events = 0;
            ev.data.u64 = kListenKey;
            ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, m_listenFd, &ev);
            return;
        }
        if (m_connections.size() >= m_limits.MaxConnections && !EvictOne()) {
            const std::string busy = StatusResponse(503, false);
            [[maybe_unused]] const ssize_t n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
            ::close(fd);
            ++m_counters.Shed;
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        Register(fd, text, now);
    }
}

bool THttpListener::EvictOne()
{
    // The first of: a connection past its last answer, the longest idle one, the request that
    // has been arriving longest. Requests with a worker and answers going out are kept.
    TConnection* victim = nullptr;
    auto rank = [](const TConnection& c) {
        switch (c.State) {
        case TConnection::TState::Closing:
            return 0;
        case TConnection::TState::Idle:
            return 1;
        case TConnection::TState::Reading:
            return 2;
        default:
            return 3;
        }
    };
    for (auto& [id, c] : m_connections) {
        const int r = rank(*c);
        if (r == 3)
            continue;
        if (!victim || r < rank(*victim) || (r == rank(*victim) && c->Since < victim->Since))
            victim = c.get();
    }
    if (!victim)
        return false;
    ++m_counters.Evicted;
    Close(*victim);
    return true;
}

void THttpListener::ShedOne()
{
    // The spare descriptor lets one waiting connection in to be told and closed, so that the
    // peer hears at once instead of waiting in the queue.
    if (m_reserveFd < 0)
        return;
    ::close(m_reserveFd);
    m_reserveFd = -1;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        const std::string busy = StatusResponse(503, false);
        [[maybe_unused]] const ssize_t n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
        ::close(fd);
        ++m_counters.Shed;
    }
    m_reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void THttpListener::Register(int fd, const std::string& peer, TClock::time_point now)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<TConnection>();
    c->Id = ++m_nextId + kWakeKey;
    c->Fd = fd;
    c->Peer = peer;
    c->Since = now;
    c->Deadline = now + std::chrono::milliseconds(m_limits.IdleTimeoutMs);
    TConnection& ref = *c;
    m_connections.emplace(c->Id, std::move(c));
    ++m_counters.Accepted;
    m_counters.Open = m_connections.size();
    Watch(ref, EPOLLIN);
}

void THttpListener::Watch(TConnection& c, std::uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = c.Id;
    if (::epoll_ctl(m_epollFd, c.Watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.Fd, &ev) == 0)
        c.Watched = true;
}

void THttpListener::Unwatch(TConnection& c)
{
    if (c.Watched)
        ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, c.Fd, nullptr);
    c.Watched = false;
}

void THttpListener::Close(TConnection& c)
{
    Unwatch(c);
    ::close(c.Fd);
    ReleaseHeld(c.In.size());
    m_connections.erase(c.Id);
    m_counters.Open = m_connections.size();
}

void THttpListener::Consume(TConnection& c, size_t n)
{
    if (n == 0)
        return;
    c.In.erase(0, n);
    if (c.In.empty() && c.In.capacity() > 64 * 1024)
        std::string().swap(c.In); // a large request read gives its buffer back
    c.Searched = 0;
    c.LineEnd = std::string::npos;
    ReleaseHeld(n);
}

void THttpListener::ReleaseHeld(size_t n)
{
    m_heldBytes -= std::min(n, m_heldBytes);
}

void THttpListener::OnReadable(TConnection& c, TClock::time_point now)
{
    using S = TConnection::TState;
    char chunk[65536];
    size_t taken = 0;
    // A bounded amount per round keeps one fast sender from holding up the others.
    while (taken < 256 * 1024) {
        const ssize_t n = ::recv(c.Fd, chunk, sizeof chunk, 0);
        if (n == 0) {
            if (c.State == S::Closing || c.In.empty()) {
                Close(c);
                return;
            }
            // A peer may send its request and shut its side at once: the request is still
            // answered, and the connection ends with it.
            c.PeerDone = true;
            Unwatch(c);
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            Close(c);
            return;
        }
        taken += static_cast<size_t>(n);
        if (c.State == S::Closing)
            continue;
        if (c.State == S::Idle) {
            c.State = S::Reading;
            c.Since = now;
            c.Deadline = now + std::chrono::milliseconds(m_limits.RequestTimeoutMs);
        }
        c.In.append(chunk, static_cast<size_t>(n));
        m_heldBytes += static_cast<size_t>(n);
    }
    if (c.State == S::Closing)
        return;
    const std::uint64_t id = c.Id;
    // Too much held at once: the requests that have been arriving longest go first.
    while (m_heldBytes > m_limits.HeldBytesBudget) {
        TConnection* oldest = nullptr;
        for (auto& [key, other] : m_connections)
            if (other->State == S::Reading && (!oldest || other->Since < oldest->Since))
                oldest = other.get();
        if (!oldest)
            break;
        const bool self = oldest->Id == id;
        ++m_counters.Evicted;
        RefuseAndClose(*oldest, 503, now);
        if (self)
            return;
    }
    Continue(id, now);
}

void THttpListener::Continue(std::uint64_t id, TClock::time_point now)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end() || it->second->State != TConnection::TState::Reading)
        return;
    Advance(*it->second, now);
    // A request left unfinished by a peer that sends no more never will be.
    it = m_connections.find(id);
    if (it != m_connections.end() && it->second->PeerDone &&
        it->second->State == TConnection::TState::Reading)
        Close(*it->second);
}

void THttpListener::Advance(TConnection& c, TClock::time_point now)
{
    if (!c.HeadDone) {
        const size_t end = c.In.find("\r\n\r\n", c.Searched);
        if (end == std::string::npos) {
            // Both searches go on where they stopped, so that a request arriving in many small
            // pieces costs no more than one arriving at once.
            if (c.LineEnd == std::string::npos)
                c.LineEnd = c.In.find("\r\n", c.Searched);
            c.Searched = c.In.size() > 3 ? c.In.size() - 3 : 0;
            const size_t line = c.LineEnd;
            if ((line == std::string::npos && c.In.size() > kMaxRequestLine) ||
                (line != std::string::npos && line > kMaxRequestLine))
                RefuseAndClose(c, 414, now);
            else if (line != std::string::npos && c.In.size() - line > kMaxHeaders + 4)
                RefuseAndClose(c, 431, now);
            return;
        }
        THttpHead head;
        c.Request = THttpRequest();
        const int status = ParseRequestHead(c.In.substr(0, end), c.Request, head);
        if (status != 0) {
            RefuseAndClose(c, status, now);
            return;
        }
        Consume(c, end + 4);
        c.HeadDone = true;
        c.KeepAlive = head.KeepAlive;
        c.BodyLeft = head.ContentLength;
    }
    // A body is read and set aside; no request of ours has one.
    const size_t drop = std::min(c.BodyLeft, c.In.size());
    Consume(c, drop);
    c.BodyLeft -= drop;
    if (c.BodyLeft > 0)
        return;
    c.HeadDone = false;
    c.Request.PeerAddress = c.Peer;
    // After the peer's last byte only the requests it sent along are answered.
    bool keepAlive =
        c.KeepAlive && (!c.PeerDone || !c.In.empty()) && c.Served + 1 < kMaxRequestsPerConnection;
    if (c.Request.Method != "GET" && c.Request.Method != "HEAD") {
        StartWriting(c, FormatResponse({405, "only GET", "text/plain"}, keepAlive, false),
                     keepAlive, now);
        return;
    }
    Dispatch(c, std::move(c.Request), keepAlive);
}

void THttpListener::Dispatch(TConnection& c, THttpRequest req, bool keepAlive)
{
    // Nothing more is read from the peer until the answer is out.
    Unwatch(c);
    c.State = TConnection::TState::Handling;
    TJob job;
    job.Connection = c.Id;
    job.Fd = c.Fd;
    job.Size = req.Path.size() + req.Query.size();
    job.Request = std::move(req);
    job.KeepAlive = keepAlive;
    m_heldBytes += job.Size;
    {
        std::lock_guard lock(m_mutex);
        (job.Size >= m_limits.LargeRequest ? m_large : m_small).push_back(std::move(job));
    }
    m_wake.notify_all();
}

void THttpListener::Worker()
{
    const int largeWorkers = std::max(1, m_limits.Workers - 1);
    while (true) {
        TJob job;
        bool large = false;
        {
            std::unique_lock lock(m_mutex);
            auto largeFits = [&] {
                return !m_large.empty() && m_largeRunning < largeWorkers &&
                       (m_largeHeld == 0 ||
                        m_largeHeld + m_large.front().Size <= m_limits.LargeBudget);
            };
            m_wake.wait(lock, [&] { return m_stopping || !m_small.empty() || largeFits(); });
            if (m_stopping)
                return;
            if (!m_small.empty()) {
                job = std::move(m_small.front());
                m_small.pop_front();
            } else {
                job = std::move(m_large.front());
                m_large.pop_front();
                large = true;
                m_largeHeld += job.Size;
                ++m_largeRunning;
            }
        }
        THttpResponse response;
        try {
            response = m_handler(job.Request);
        } catch (...) {
            response = {500, "internal error", "text/plain"};
        }
        TDone done;
        done.Connection = job.Connection;
        done.KeepAlive = job.KeepAlive && !m_stopping;
        done.Size = job.Size;
        done.Failed = response.Drop; // closed as a broken line would close it
        if (!response.Drop)
            done.Bytes = FormatResponse(response, done.KeepAlive, job.Request.Method == "HEAD");
        // The answer goes out from here as far as the socket takes it at once, so that the
        // peer need not wait for the loop; the loop sends the rest. Until the connection is
        // handed back, nothing else reads, writes or closes it.
        while (done.Sent < done.Bytes.size()) {
            const ssize_t n = ::send(job.Fd, done.Bytes.data() + done.Sent,
                                     done.Bytes.size() - done.Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done.Sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            done.Failed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        job = TJob();
        {
            std::lock_guard lock(m_mutex);
            if (large) {
                m_largeHeld -= done.Size;
                --m_largeRunning;
            }
            m_done.push_back(std::move(done));
        }
        if (large) {
            m_wake.notify_all();
            // What decoding a large request took goes back to the system rather than staying
            // in this thread's heap.
            ::malloc_trim(0);
        }
        Wake();
    }
}

void THttpListener::TakeDone(TClock::time_point now)
{
    std::vector<TDone> done;
    {
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
    }
    for (auto& d : done) {
        ReleaseHeld(d.Size);
        const auto it = m_connections.find(d.Connection);
        if (it == m_connections.end())
            continue;
        if (d.Failed) {
            Close(*it->second); // the peer went away meanwhile
            continue;
        }
        StartWriting(*it->second, std::move(d.Bytes), d.KeepAlive, now, d.Sent);
    }
}

void THttpListener::RefuseAndClose(TConnection& c, int status, TClock::time_point now)
{
    Consume(c, c.In.size());
    c.HeadDone = false;
    StartWriting(c, StatusResponse(status, false), false, now);
}

void THttpListener::StartWriting(TConnection& c, std::string bytes, bool keepAlive,
                                 TClock::time_point now, size_t sent)
{
    c.State = TConnection::TState::Writing;
    c.Out = std::move(bytes);
    c.Sent = sent;
    c.KeepAlive = keepAlive;
    c.Since = now;
    c.Deadline = now + std::chrono::milliseconds(m_limits.WriteTimeoutMs);
    OnWritable(c, now);
}

void THttpListener::OnWritable(TConnection& c, TClock::time_point now)
{
    using S = TConnection::TState;
    while (c.Sent < c.Out.size()) {
        const ssize_t n = ::send(c.Fd, c.Out.data() + c.Sent, c.Out.size() - c.Sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(c, EPOLLOUT);
            return;
        }
        if (n <= 0) {
            Close(c);
            return;
        }
        c.Sent += static_cast<size_t>(n);
    }
    c.Out.clear();
    c.Out.shrink_to_fit();
    c.Sent = 0;
    if (!c.KeepAlive || m_stopping) {
        // The answer is out; what the peer still sends is read and dropped for a moment.
        ::shutdown(c.Fd, SHUT_WR);
        Consume(c, c.In.size());
        c.State = S::Closing;
        c.Since = now;
        c.Deadline = now + std::chrono::milliseconds(kLingerMs);
        Watch(c, EPOLLIN);
        return;
    }
    ++c.Served;
    c.Since = now;
    if (c.In.empty()) {
        c.State = S::Idle;
        c.Deadline = now + std::chrono::milliseconds(m_limits.IdleTimeoutMs);
    } else {
        // The next request came along with this one.
        c.State = S::Reading;
        c.Deadline = now + std::chrono::milliseconds(m_limits.RequestTimeoutMs);
    }
    if (!c.PeerDone)
        Watch(c, EPOLLIN);
    // Taken up by the loop rather than here: a long run of requests sent at once must not
    // nest one call in the next.
    if (c.State == S::Reading)
        m_ready.push_back(c.Id);
}

void THttpListener::Sweep(TClock::time_point now)
{
    using S = TConnection::TState;
    if (!m_accepting && now >= m_acceptAgain) {
        m_accepting = true;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kListenKey;
        ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, m_listenFd, &ev);
        AcceptAll(now);
    }
    std::vector<std::uint64_t> late;
    for (auto& [id, c] : m_connections)
        if (c->State != S::Handling && now >= c->Deadline)
            late.push_back(id);
    for (const std::uint64_t id : late) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            continue;
        TConnection& c = *it->second;
        if (c.State != S::Closing)
            ++m_counters.TimedOut;
        // A request that took too long is told so; the rest simply end.
        if (c.State == S::Reading)
            RefuseAndClose(c, 408, now);
        else
            Close(c);
    }
}

} // namespace riz::service
