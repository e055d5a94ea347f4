#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace riz::service {

// One request as the listener read it.
struct THttpRequest
{
    std::string Method;
    std::string Path;          // percent-decoded
    std::string Query;         // as sent, after "?"
    std::string Host;          // the authority the request names (Host header or absolute target)
    std::string Authorization; // the Authorization header, empty without one
    std::string PeerAddress;
};

struct THttpResponse
{
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/plain";
    // "Cache-Control: no-store": a page that no cache may keep (the admin page's customers).
    bool NoStore = false;
    // The connection is closed without an answer (a fault the service can be told to show).
    bool Drop = false;
};

// What the head of a request says beyond the request itself.
struct THttpHead
{
    bool KeepAlive = false;
    size_t ContentLength = 0;
};

// Reads a request head (request line and headers, without the empty line): 0, or the HTTP
// status to refuse it with (400, 413, 414, 431, 501, 505).
int ParseRequestHead(const std::string& head, THttpRequest& req, THttpHead& out);

// Whether the authority of a request (a Host header: name or address, optional port) names
// this machine: "localhost", 127.x.y.z or [::1].
bool IsLoopbackHost(const std::string& authority);

// The listener's bounds. The defaults are those of the service; tests shorten the times.
struct THttpLimits
{
    // A kept-alive connection may wait this long for the first byte of its next request.
    int IdleTimeoutMs = 5000;
    // The whole request (line, headers, body) must arrive within this time of its first byte,
    // however steadily it trickles in.
    int RequestTimeoutMs = 30000;
    // The whole answer must be taken by the peer within this time.
    int WriteTimeoutMs = 30000;
    // Open connections at most; a new one beyond evicts the longest idle or slowest one. The
    // service lowers it to what its descriptor limit allows.
    size_t MaxConnections = 4096;
    // Bytes of requests held at once, read or waiting for a worker; beyond, the oldest request
    // still being read is dropped.
    size_t HeldBytesBudget = 64 * 1024 * 1024;
    // Requests at least this large are large: they take a share of LargeBudget while they are
    // decoded and handled, so that several of them at once cannot exhaust memory, and at least
    // one worker is always left for small requests.
    size_t LargeRequest = 64 * 1024;
    size_t LargeBudget = 2 * 1024 * 1024;
    int Workers = 4;
    // After a failed accept for want of descriptors, accepting pauses this long.
    int AcceptBackoffMs = 100;
};

// A small HTTP/1.1 server for GET requests. One thread waits on every connection at once
// (epoll), so idle or slow peers cost a descriptor and their buffer, never a worker; complete
// requests go to a few workers that run the handler. Request lines of up to kMaxRequestLine
// bytes, since the protocol carries whole address books and folder trees in the query.
class THttpListener final
{
public:
    using THandler = std::function<THttpResponse(const THttpRequest&)>;

    static constexpr size_t kMaxRequestLine = 1024 * 1024;
    static constexpr size_t kMaxHeaders = 64 * 1024;
    static constexpr size_t kMaxHeaderCount = 100;
    static constexpr size_t kMaxBody = 64 * 1024;
    static constexpr int kMaxRequestsPerConnection = 1000;

    // Counters for tests and the admin page.
    struct TStats
    {
        std::uint64_t Accepted = 0;
        std::uint64_t AcceptFailures = 0; // accept() without a descriptor left (EMFILE, ENFILE)
        std::uint64_t Shed = 0;           // connections closed at once for want of descriptors
        std::uint64_t Evicted = 0;        // idle or slow connections closed to make room
        std::uint64_t TimedOut = 0;       // idle, request or write time-outs
        std::uint64_t Open = 0;
    };

    explicit THttpListener(THandler handler, THttpLimits limits = {});
    ~THttpListener();
    THttpListener(const THttpListener&) = delete;
    THttpListener& operator=(const THttpListener&) = delete;

    // Binds an IPv4 address; port 0 picks a free one. The bound port, or -1.
    int Bind(const std::string& host, int port);
    // Accepts and serves until Stop(); returns at once when Stop() came first.
    void Run();
    // Closes the listening socket and every open connection; Run() returns soon after. Safe
    // from any thread, also before Run().
    void Stop();

    TStats Stats() const;

private:
    using TClock = std::chrono::steady_clock;
    struct TConnection;
    // A complete request on its way to a worker, and the answer on its way back.
    struct TJob
    {
        std::uint64_t Connection = 0;
        int Fd = -1; // the worker's alone until it hands the connection back
        THttpRequest Request;
        bool KeepAlive = false;
        size_t Size = 0;
    };
    struct TDone
    {
        std::uint64_t Connection = 0;
        std::string Bytes;
        size_t Sent = 0;     // what the worker could send at once
        bool Failed = false; // the peer is gone
        bool KeepAlive = false;
        size_t Size = 0;
    };
    struct TCounters
    {
        std::atomic<std::uint64_t> Accepted{0}, AcceptFailures{0}, Shed{0}, Evicted{0}, TimedOut{0},
            Open{0};
    };

    void Loop();
    void Wake();
    void AcceptAll(TClock::time_point now);
    bool EvictOne();
    void ShedOne();
    void Register(int fd, const std::string& peer, TClock::time_point now);
    void OnReadable(TConnection& c, TClock::time_point now);
    void Advance(TConnection& c, TClock::time_point now);
    void Continue(std::uint64_t id, TClock::time_point now);
    void RefuseAndClose(TConnection& c, int status, TClock::time_point now);
    void StartWriting(TConnection& c, std::string bytes, bool keepAlive, TClock::time_point now,
                      size_t sent = 0);
    void OnWritable(TConnection& c, TClock::time_point now);
    void Dispatch(TConnection& c, THttpRequest req, bool keepAlive);
    void TakeDone(TClock::time_point now);
    void Sweep(TClock::time_point now);
    void Close(TConnection& c);
    void Watch(TConnection& c, std::uint32_t events);
    void Unwatch(TConnection& c);
    void Consume(TConnection& c, size_t n);
    void ReleaseHeld(size_t n);
    void Worker();

    THandler m_handler;
    THttpLimits m_limits;
    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_reserveFd = -1; // a spare descriptor, given up to shed a connection when none is left
    std::atomic<bool> m_stopping{false};

    // Owned by the loop's thread.
    std::map<std::uint64_t, std::unique_ptr<TConnection>> m_connections;
    std::uint64_t m_nextId = 1;
    std::deque<std::uint64_t> m_ready; // connections with a whole request already read
    bool m_accepting = true;
    TClock::time_point m_acceptAgain;
    TClock::time_point m_nextSweep;

    // Shared with the workers.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TJob> m_small;
    std::deque<TJob> m_large;
    size_t m_largeHeld = 0;
    int m_largeRunning = 0;
    std::vector<TDone> m_done;
    std::vector<std::thread> m_workers;

    size_t m_heldBytes = 0; // read and queued request bytes; the loop's thread keeps it
    TCounters m_counters;
};

} // namespace riz::service
