// The HTTP listener: its reading of a request head, and how it keeps serving while peers are
// slow, idle, numerous, large or when the process runs out of descriptors.

#include "service/httplistener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace riz::service {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ParseRequestHead gets heads without the final blank line. It returns 0 and fills req and head on
// success, or the HTTP status to refuse with.
TEST(RequestHead, RequestLineHeadersAndRefusals)
{
    // A header value exactly kMaxHeaders long. Together with the request line and the Host header,
    // the head goes over the cap, so the answer is 431.
    const std::string big(THttpListener::kMaxHeaders, 'x');
    std::string many = "GET / HTTP/1.1\r\nHost: h";
    // 101 X- headers plus Host make 102 header lines, a count the "too many headers" case expects
    // to be refused with 431.
    for (int i = 0; i < 101; ++i)
        many += "\r\nX-" + std::to_string(i) + ": 1";
    // Refusal cases give only What, Head and Status. The other fields keep their empty, false and
    // 0 defaults and are never compared.
    const struct
    {
        const char* What;
        std::string Head;
        int Status;
        std::string Method = {}, Path = {}, Query = {}, Host = {};
        bool KeepAlive = false;
        size_t Length = 0;
    } cases[] = {
        {"keep-alive by default", "GET /a/b?x=1&y HTTP/1.1\r\nHost: h", 0, "GET", "/a/b", "x=1&y",
         "h", true, 0},
        {"1.0 closes, needs no host", "GET / HTTP/1.0", 0, "GET", "/", "", "", false, 0},
        {"1.0 asks to keep", "GET / HTTP/1.0\r\nConnection: Keep-Alive", 0, "GET", "/", "", "",
         true, 0},
        {"1.1 asks to close", "GET / HTTP/1.1\r\nHost: h\r\nconnection:close", 0, "GET", "/", "",
         "h", false, 0},
        {"percent in the path only", "GET /x%5Bde%5D.txt?r=%41 HTTP/1.1\r\nHost: h", 0, "GET",
         "/x[de].txt", "r=%41", "h", true, 0},
        {"broken percent stays", "GET /%zz%4 HTTP/1.1\r\nHost: h", 0, "GET", "/%zz%4", "", "h",
         true, 0},
        {"absolute form names the host", "GET http://127.0.0.1:80/e?q HTTP/1.1\r\nHost: h", 0,
         "GET", "/e", "q", "127.0.0.1:80", true, 0},
        {"absolute form without path", "GET http://127.0.0.1 HTTP/1.1\r\nHost: h", 0, "GET", "/",
         "", "127.0.0.1", true, 0},
        {"body length", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 12", 0, "GET", "/", "", "h",
         true, 12},
        {"the same length twice",
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 7\r\n"
         "Content-Length: 7",
         0, "GET", "/", "", "h", true, 7},
        {"host value trimmed", "GET / HTTP/1.1\r\nhOsT: \t localhost:8080 ", 0, "GET", "/", "",
         "localhost:8080", true, 0},

        {"no version", "GET /", 400},
        {"empty", "", 400},
        {"other protocol", "GET / SPDY/3", 400},
        {"version cut short", "GET / HTTP/1.\r\nHost: h", 400},
        {"version too long", "GET / HTTP/1.10\r\nHost: h", 400},
        {"version in small letters", "GET / http/1.1\r\nHost: h", 400},
        {"version 2", "GET / HTTP/2.0\r\nHost: h", 505},
        {"version 1.2", "GET / HTTP/1.2\r\nHost: h", 505},
        {"no target", "GET  HTTP/1.1\r\nHost: h", 400},
        {"blank in the target", "GET /a b HTTP/1.1\r\nHost: h", 400},
        {"target without slash", "GET a HTTP/1.1\r\nHost: h", 400},
        {"control character in the target", "GET /a\x01 HTTP/1.1\r\nHost: h", 400},
        {"method not a token", "G(T / HTTP/1.1\r\nHost: h", 400},
        {"1.1 without host", "GET / HTTP/1.1", 400},
        {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost: h\r\nnonsense", 400},
        {"blank before the colon", "GET / HTTP/1.1\r\nHost : h", 400},
        {"folded header", "GET / HTTP/1.1\r\nHost: h\r\nX-A: 1\r\n 2", 400},
        {"control character in a value", "GET / HTTP/1.1\r\nHost: h\r\nX-A: a\x7f", 400},
        {"negative length", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: -5", 400},
        {"huge length", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999", 400},
        {"two lengths that differ",
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n"
         "Content-Length: 6",
         400},
        {"length list", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5, 6", 400},
        {"length and chunked",
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n"
         "Transfer-Encoding: chunked",
         400},
        {"too long a body", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 70000", 413},
        {"chunked", "GET / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked", 501},
        {"headers over the cap", "GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + big, 431},
        {"too many headers", many, 431},
    };
    for (const auto& c : cases) {
        THttpRequest req;
        THttpHead head;
        EXPECT_EQ(ParseRequestHead(c.Head, req, head), c.Status) << c.What;
        // On a refusal the outputs are not compared, since only the status is defined.
        if (c.Status != 0)
            continue;
        EXPECT_EQ(req.Method, c.Method) << c.What;
        EXPECT_EQ(req.Path, c.Path) << c.What;
        EXPECT_EQ(req.Query, c.Query) << c.What;
        EXPECT_EQ(req.Host, c.Host) << c.What;
        EXPECT_EQ(head.KeepAlive, c.KeepAlive) << c.What;
        EXPECT_EQ(head.ContentLength, c.Length) << c.What;
    }
    THttpRequest req;
    THttpHead head;
    // The query alone is kMaxRequestLine characters, so with "GET /?" and the version the line
    // exceeds the cap. The answer is 414, not 400 or 431.
    EXPECT_EQ(
        ParseRequestHead("GET /?" + std::string(THttpListener::kMaxRequestLine, 'a') + " HTTP/1.1",
                         req, head),
        414);
}

TEST(RequestHead, LoopbackHostNames)
{
    // Accepted: loopback addresses beyond the usual one, the name localhost in any case, and
    // bracketed ::1, each with an optional numeric port. Refused: names that only begin like
    // these, an empty, non-numeric or over-65535 port (123456), a trailing blank, an unclosed or
    // trailing-garbage bracket, and a single 0x number.
    const struct
    {
        const char* Authority;
        bool Loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:8080", true},
        {"127.1.2.3:1", true},
        {"localhost", true},
        {"LocalHost:80", true},
        {"[::1]", true},
        {"[::1]:8080", true},
        {"", false},
        {"example.org", false},
        {"127.0.0.1.nip.io", false},
        {"localhost.evil.example", false},
        {"128.0.0.1", false},
        {"10.0.0.1:80", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:80x", false},
        {"127.0.0.1:123456", false},
        {"[::2]", false},
        {"[::1", false},
        {"[::1]x", false},
        {"0x7f000001", false},
        {"127.0.0.1 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackHost(c.Authority), c.Loopback) << c.Authority;
}

// A listener in this process with an echo handler, on a free loopback port.
class Listening
{
public:
    // Without a handler, the listener answers every request with 200 and the query as a text/plain
    // body. The helpers below compare the answer's tail with that query.
    explicit Listening(THttpLimits limits, THttpListener::THandler handler = {})
        : m_listener(
              handler
                  ? std::move(handler)
                  : [](const THttpRequest& r) { return THttpResponse{200, r.Query, "text/plain"}; },
              limits)
    {
        // Port 0 lets the system pick a free port. Bind returns the port it got, which Port
        // reports.
        m_port = m_listener.Bind("127.0.0.1", 0);
        // Run blocks, so it gets its own thread. That thread records its id for CpuSeconds before
        // setting m_started.
        m_thread = std::thread([this] {
            m_threadId = pthread_self();
            m_started = true;
            m_listener.Run();
        });
        // Waits until the thread has stored its id, so CpuSeconds never reads an unset m_threadId.
        while (!m_started)
            std::this_thread::sleep_for(1ms);
    }
    // Stop must make Run return. The join then finishes before m_listener is destroyed, because
    // members are destroyed after the destructor body.
    ~Listening()
    {
        m_listener.Stop();
        m_thread.join();
    }

    int Port() const { return m_port; }
    THttpListener& Listener() { return m_listener; }
    // CPU time the listener's thread has used.
    double CpuSeconds() const
    {
        clockid_t clock;
        timespec ts{};
        // Reads the listener thread's own CPU clock, so time it spends blocked does not count.
        // Returns -1 if the clock cannot be read.
        if (pthread_getcpuclockid(m_threadId, &clock) != 0 || clock_gettime(clock, &ts) != 0)
            return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }

private:
    THttpListener m_listener;
    int m_port = -1;
    std::thread m_thread;
    // Atomic because the constructor polls it while the listener thread sets it. The store also
    // orders the earlier write of m_threadId for the reader.
    std::atomic<bool> m_started{false};
    pthread_t m_threadId{};
};

// Returns a blocking socket connected to the loopback address on port, or -1 if either step fails.
int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends until every byte is out or send fails. A peer that closed ends the loop quietly, and
// MSG_NOSIGNAL keeps SIGPIPE away.
void SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// Reads until the peer closes or the time is up; the bytes read.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit, bool* closed = nullptr)
{
    // If the time runs out first, *closed stays false and the bytes read so far are returned.
    std::string out;
    const auto end = Clock::now() + limit;
    if (closed)
        *closed = false;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // Waits at most the time left, and at least 1 ms so the last sub-millisecond does not turn
        // into a zero-timeout busy loop. A timeout or an interrupted poll only rechecks the
        // deadline.
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // recv returning 0 is an orderly close and a negative value is an error such as a reset.
        // Both count as closed.
        if (n <= 0) {
            if (closed)
                *closed = true;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// One request on a new connection; the whole answer.
std::string Get(int port, const std::string& query)
{
    // Connection: close makes the listener close after its answer, so the read ends there instead
    // of after the full 5 s.
    const int fd = Connect(port);
    if (fd < 0)
        return {};
    SendAll(fd, "GET /?" + query + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    const std::string answer = ReadUntilClosed(fd, 5s);
    ::close(fd);
    return answer;
}

// With the echo handler, an answer ends with the blank line followed by the query, which is what
// callers check with this.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Listener, SlowAndIdlePeersAreCutOffWhileOthersAreServed)
{
    THttpLimits limits;
    // Idle timeout: 300 ms for a connection that has sent nothing. Request timeout: 800 ms for a
    // whole request, counted from its first byte.
    limits.IdleTimeoutMs = 300;
    limits.RequestTimeoutMs = 800;
    Listening server(limits);

    // One byte every 50 ms: the whole request would take some 4 s, but the whole request must
    // be there 0.8 s after its first byte.
    const std::string request =
        "GET /?slow HTTP/1.1\r\nHost: h\r\nX-Padding: " + std::string(30, 'p') + "\r\n\r\n";
    // Counts the bytes the slow client got out. The request is 75 bytes, so at 50 ms each it would
    // take 3.75 s; at 800 ms only about 16 are out.
    std::atomic<size_t> slowSent{0};
    std::string slowAnswer;
    std::thread slow([&] {
        const int fd = Connect(server.Port());
        for (char c : request) {
            if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                break;
            ++slowSent;
            // Waits up to 50 ms for anything readable after each byte, which also paces the
            // sender. Any answer or close means the listener gave up, so sending stops.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                break; // the server answered or closed
        }
        slowAnswer = ReadUntilClosed(fd, 3s);
        ::close(fd);
    });
    // Opened and never written to, so it should fall under the 300 ms idle timeout.
    const int idle = Connect(server.Port());
    // Five echo requests over about half a second, each answered while the slow and idle peers are
    // connected.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(EndsWith(Get(server.Port(), "normal" + std::to_string(i)),
                             "\r\n\r\nnormal" + std::to_string(i)));
        std::this_thread::sleep_for(100ms);
    }
    bool idleClosed = false;
    // By now the idle connection has waited well over 300 ms. It must be closed without a single
    // byte, unlike the slow request, which is sent a 408.
    EXPECT_EQ(ReadUntilClosed(idle, 5s, &idleClosed), "");
    EXPECT_TRUE(idleClosed) << "an idle connection is closed";
    ::close(idle);
    slow.join();
    EXPECT_EQ(slowAnswer.rfind("HTTP/1.1 408", 0), 0u) << slowAnswer;
    EXPECT_LT(slowSent.load(), request.size()) << "cut off before the request was complete";
    // Both the slow and the idle connection count as timed out.
    EXPECT_GE(server.Listener().Stats().TimedOut, 2u);
}

TEST(Listener, BeyondTheConnectionCapTheLongestIdleMakesRoom)
{
    THttpLimits limits;
    limits.MaxConnections = 4;
    Listening server(limits);
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) {
        // Four idle connections fill the cap of four, and the 30 ms gaps give each a distinct age.
        idle.push_back(Connect(server.Port()));
        std::this_thread::sleep_for(30ms); // so that their order is known
    }
    // The fifth connection must still be answered. Room is made by closing idle[0], the one idle
    // the longest.
    EXPECT_TRUE(EndsWith(Get(server.Port(), "fifth"), "\r\n\r\nfifth"));
    bool closed = false;
    ReadUntilClosed(idle[0], 2s, &closed);
    EXPECT_TRUE(closed) << "the oldest idle connection gave way";
    // The newest idle connection must still be open 200 ms later.
    ReadUntilClosed(idle[3], 200ms, &closed);
    EXPECT_FALSE(closed) << "the youngest is kept";
    EXPECT_GE(server.Listener().Stats().Evicted, 1u);
    for (int fd : idle)
        ::close(fd);
}

TEST(Listener, RequestsSentAtOnceAreAnsweredInOrderUpToTheConnectionsCap)
{
    Listening server({});
    // More requests in one go than a connection may carry: answered one after the other from
    // the buffer (refused methods by the listener itself), the last allowed one with
    // "Connection: close", the rest dropped with the connection.
    const int cap = THttpListener::kMaxRequestsPerConnection;
    std::string burst;
    // Even i are POSTs with a one-byte body, odd i are GETs echoing "n" and their number: i=0 is a
    // POST, i=1 asks for n1. That makes cap + 200 requests in all.
    for (int i = 0; i < cap + 200; ++i)
        burst += i % 2 ? "GET /?n" + std::to_string(i) + " HTTP/1.1\r\nHost: h\r\n\r\n"
                       : std::string("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\nx");
    const int fd = Connect(server.Port());
    // Written from another thread while this one reads answers, so a full socket buffer in either
    // direction cannot stall both sides.
    std::thread writer([&] { SendAll(fd, burst); });
    bool closed = false;
    const std::string answers = ReadUntilClosed(fd, 60s, &closed);
    writer.join();
    ::close(fd);
    EXPECT_TRUE(closed);
    size_t pos = 0;
    int seen = 0;
    std::string last;
    for (int i = 0; i < cap + 200; ++i) {
        // Each POST is answered with the body "only GET", each GET with its own query.
        const std::string body = i % 2 ? "n" + std::to_string(i) : std::string("only GET");
        // Searches from the end of the previous match, so the answers must come in request order.
        // The first one missing ends the scan.
        const size_t at = answers.find("\r\n\r\n" + body, pos);
        if (at == std::string::npos)
            break;
        // Keeps the head of the latest matched answer, from its status line up to, but not
        // including, the blank line.
        last = answers.substr(answers.rfind("HTTP/1.1", at), at - answers.rfind("HTTP/1.1", at));
        pos = at + 4 + body.size();
        ++seen;
    }
    // Exactly cap answers, nothing after the last (pos equals the answer's length), and that last
    // one announces Connection: close.
    EXPECT_EQ(seen, cap);
    EXPECT_EQ(pos, answers.size());
    EXPECT_NE(last.find("Connection: close"), std::string::npos) << last;
}

TEST(Listener, LargeRequestsShareABudgetAndSmallOnesPassThem)
{
    THttpLimits limits;
    limits.LargeRequest = 1000;
    limits.LargeBudget = 2500; // two large requests of 1200 bytes at a time
    // Four workers could run four large requests at once. Worked: each 1200-byte query is over
    // LargeRequest, two take 2400 of the 2500 budget, and a third would need 3600.
    limits.Workers = 4;
    std::atomic<int> largeNow{0}, largeMost{0}, largeDone{0}, smallBesideLarge{0};
    // Queries of 1000 characters or more count as large. Each records the peak running at once and
    // holds its worker 300 ms. Small requests served before the eighth large one finished are
    // counted.
    Listening server(limits, [&](const THttpRequest& r) {
        if (r.Query.size() >= 1000) {
            const int now = ++largeNow;
            // Raises largeMost to now if now is larger. A failed compare-exchange reloads most and
            // tries again.
            for (int most = largeMost; now > most && !largeMost.compare_exchange_weak(most, now);) {
            }
            std::this_thread::sleep_for(300ms);
            --largeNow;
            ++largeDone;
        } else if (largeDone < 8) {
            ++smallBesideLarge;
        }
        return THttpResponse{200, std::to_string(r.Query.size()), "text/plain"};
    });
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            if (EndsWith(Get(server.Port(), std::string(1200, 'L')), "\r\n\r\n1200"))
                ++answered;
        });
    // Lets the large requests arrive first. Two at a time, eight of them take about 4 × 300 ms =
    // 1.2 s, and the five small ones must be answered within that time.
    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(EndsWith(Get(server.Port(), "small"), "\r\n\r\n5"));
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(answered, 8);
    EXPECT_LE(largeMost, 2) << "never more large requests at once than the budget holds";
    EXPECT_GE(largeMost, 1);
    // All five small answers came before the last large request finished, so they were not queued
    // behind the large ones.
    EXPECT_EQ(smallBesideLarge, 5) << "small requests were served while large ones waited";
}

TEST(Listener, HeldBytesBeyondTheBudgetDropTheOldestUnfinishedRequest)
{
    THttpLimits limits;
    limits.HeldBytesBudget = 100 * 1024;
    Listening server(limits);
    // Three requests that never finish their head, 45 KB each.
    std::vector<int> fds;
    for (int i = 0; i < 3; ++i) {
        fds.push_back(Connect(server.Port()));
        // No line end is ever sent, so each head stays unfinished and its 45 KB stays held.
        // Worked: the third connection brings the total to 135 KB, over the 100 KB budget;
        // dropping the oldest leaves 90 KB.
        SendAll(fds.back(), "GET /?" + std::string(45 * 1024, 'a'));
        std::this_thread::sleep_for(100ms);
    }
    bool closed = false;
    // The oldest unfinished request is answered 503 and closed.
    const std::string first = ReadUntilClosed(fds[0], 3s, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(first.rfind("HTTP/1.1 503", 0), 0u) << first.substr(0, 40);
    // The newest one must still be open 200 ms later.
    ReadUntilClosed(fds[2], 200ms, &closed);
    EXPECT_FALSE(closed) << "the newest goes on";
    // New requests are still answered after the drop.
    EXPECT_TRUE(EndsWith(Get(server.Port(), "still"), "\r\n\r\nstill"));
    for (int fd : fds)
        ::close(fd);
}

// Fills this process's descriptor table, so that the listener's accept() fails with EMFILE,
// while a child process (with a table of its own) keeps connecting.
TEST(Listener, OutOfDescriptorsTheListenerBacksOffInsteadOfSpinning)
{
    THttpLimits limits;
    // After a failed accept the listener pauses 100 ms before trying again; the bound checked
    // below depends on it.
    limits.AcceptBackoffMs = 100;
    Listening server(limits);
    const int port = server.Port();
    // Checked before the table is filled, so a later failure can be put down to the filling.
    ASSERT_TRUE(EndsWith(Get(port, "before"), "\r\n\r\nbefore"));

    // A table of a few hundred entries is filled at once, whatever the limit of the machine.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit saved = files;
    // Lowers only the soft limit, to at most 512, so filling takes few dup calls. The hard limit
    // stays, so the old value can be restored at the end.
    files.rlim_cur = std::min<rlim_t>(files.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    std::vector<int> filler;
    while (true) {
        // Each dup takes the lowest free descriptor until none is left. ENFILE would mean the
        // system-wide table ran out first.
        const int fd = ::dup(null);
        if (fd < 0) {
            ASSERT_TRUE(errno == EMFILE || errno == ENFILE) << errno;
            break;
        }
        filler.push_back(fd);
    }
    // The child gets a copy of the full table and frees 40 entries of its own. The parent, still
    // full, keeps failing accept while the child's pending connections keep the listening socket
    // readable.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The process has other threads, so the child calls nothing that could wait on a lock held at
    // fork time. _exit skips the parent's exit handlers and the test framework's teardown.
    if (child == 0) {
        // Only system calls here: make room in the child's own table and keep connecting.
        for (int i = 0; i < 40 && i < static_cast<int>(filler.size()); ++i)
            ::close(filler[static_cast<size_t>(i)]);
        // At most 20 sockets are open at once: the one in this slot is closed before the slot is
        // reused. 100 rounds of 20 ms give about 2 s of connecting.
        int open[20];
        for (int& fd : open)
            fd = -1;
        timespec pause{0, 20 * 1000 * 1000};
        for (int round = 0; round < 100; ++round) {
            int& fd = open[round % 20];
            if (fd >= 0)
                ::close(fd);
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            nanosleep(&pause, nullptr);
        }
        ::_exit(0);
    }
    // The listener thread's CPU time is measured only across the child's run.
    const double cpuBefore = server.CpuSeconds();
    const auto start = Clock::now();
    int status = 0;
    ::waitpid(child, &status, 0); // some 2 s of connecting
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = server.CpuSeconds() - cpuBefore;
    const auto stats = server.Listener().Stats();
    // Frees the descriptors and restores the limit before any check, so a failing expectation does
    // not leave the rest of the run short of descriptors.
    for (int fd : filler)
        ::close(fd);
    ::close(null);
    setrlimit(RLIMIT_NOFILE, &saved);

    // Worked bound for the check below: about 2 s of wall time allows at most 40 × 2 + 100 = 180
    // failed accepts.
    EXPECT_GT(stats.AcceptFailures, 0u) << "the descriptor table was full";
    // Spinning on the listening socket fails accept() some hundred thousand times a second;
    // backing off 100 ms tries it about ten times a second (and once more per connection that
    // is shed).
    EXPECT_LT(stats.AcceptFailures, 40 * wall + 100)
        << "accept() failed " << stats.AcceptFailures << " times in " << wall << " s";
    // Printed for information only; nothing checks these figures.
    std::printf("[ figures  ] descriptors out for %.1f s: %llu failed accepts, %llu shed, "
                "listener thread CPU %.3f s\n",
                wall, static_cast<unsigned long long>(stats.AcceptFailures),
                static_cast<unsigned long long>(stats.Shed), cpu);
    // Descriptors back: the listener serves again.
    std::string after;
    // Up to 50 tries 20 ms apart, since the listener may still be in a backoff pause when the
    // descriptors come back.
    for (int i = 0; i < 50 && !EndsWith(after, "\r\n\r\nafter"); ++i) {
        after = Get(port, "after");
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(EndsWith(after, "\r\n\r\nafter")) << after;
}

} // namespace
} // namespace riz::service
