// riz-service costs side by side with its anchor: a SEND_SMS request (envelope, handler,
// storage, encrypted answer) against the echo request on the same server and connection, and
// a SEND_SMS to 20,000 receivers against one to a single receiver (the cost per receiver).
// Each benchmark reports requests per second and the median latency of one request.
#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "protocol/serverenvelope.h"
#include "protocol/servicekey.h"
#include "protocol/zkcrypt.h"
#include "service/httpserver.h"
#include "service/servicecore.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace riz;
using namespace riz::service;

namespace {

// A keep-alive HTTP/1.1 client over one socket, enough for these GET requests.
class Connection
{
public:
    // Connects at once; if the connect fails, m_fd stays -1 and every Get returns false, which the
    // service's readiness loop relies on.
    explicit Connection(int port) : m_port(port) { Open(); }
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void Open()
    {
        // Clears bytes left from the previous connection so they are not parsed as the next
        // answer.
        m_buf.clear();
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // TCP_NODELAY sends each small GET at once rather than holding it back behind the previous
        // unacknowledged segment.
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // The body of a 200 answer; false for anything else.
    bool Get(const std::string& target, std::string& body)
    {
        if (m_fd < 0)
            return false;
        // No Connection header, so under HTTP/1.1 the server keeps the socket open for the next
        // request.
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(m_fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
            return false;
        // end is where the header ends; the body starts at end + 4.
        size_t end;
        while ((end = m_buf.find("\r\n\r\n")) == std::string::npos)
            if (!Read())
                return false;
        const std::string head = m_buf.substr(0, end);
        const size_t cl = head.find("Content-Length: ");
        // Accepts only a 200 status line with a Content-Length header; any other answer makes Get
        // return false.
        if (head.rfind("HTTP/1.1 200", 0) != 0 || cl == std::string::npos)
            return false;
        // 16 is the length of "Content-Length: ", and stoul stops at the CR. For "Content-Length:
        // 512\r\n", m_buf must hold end + 4 + 512 bytes.
        const size_t length = std::stoul(head.substr(cl + 16));
        while (m_buf.size() < end + 4 + length)
            if (!Read())
                return false;
        body = m_buf.substr(end + 4, length);
        // Drops only this answer, so bytes of a following answer already read stay for the next
        // Get.
        m_buf.erase(0, end + 4 + length);
        // The server ends a connection now and then; the next request opens a new one.
        if (head.find("Connection: close") != std::string::npos) {
            ::close(m_fd);
            Open();
        }
        return true;
    }

private:
    // Appends up to 16 KiB per recv; a closed peer (0) or an error (-1) returns false and fails
    // the Get.
    bool Read()
    {
        char chunk[16384];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        m_buf.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int m_port;
    int m_fd = -1;
    // Bytes received but not yet consumed by Get.
    std::string m_buf;
};

// One service in this process for all benchmarks, on a free loopback port.
struct Service
{
    Service()
    {
        // The process id in the folder's name keeps concurrent bench runs from sharing one
        // database.
        dir = std::filesystem::temp_directory_path() /
              ("riz-bench-service-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        TServiceOptions options;
        options.DbPath = (dir / "service.sqlite").string();
        TZKPrivateKey key;
        std::string error;
        // The key path is built from this source file's location, so the key must exist in the
        // source tree at run time.
        const auto keyPath =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "keys/dev-service.key";
        if (!key.Load(keyPath.string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        core = std::make_unique<TServiceCore>(options, std::move(key));
        http = std::make_unique<TServiceHttp>(*core);
        // Port 0 lets the kernel choose a free port, which Bind returns.
        port = http->Bind("127.0.0.1", 0);
        thread = std::thread([this] { http->Run(); });
        // Wait until it serves.
        for (int i = 0; i < 200; ++i) {
            std::string body;
            if (Connection(port).Get("/VORaradi/VORaradi.dll/ECHO?test", body))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // This row is the login that the SEND_SMS requests use, with enough credits for every
        // iteration.
        core->WithDb([](TServiceDb& db) {
            db.Exec("INSERT INTO customers(email, password, confirmed, reg_code, credits, created) "
                    "VALUES('bench@example.org', 'geheim', 1, '', 2000000000, 0)");
        });
    }
    ~Service()
    {
        // Stop has to come before join so that Run returns; http is reset before core because it
        // was built on *core.
        http->Stop();
        thread.join();
        http.reset();
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::unique_ptr<TServiceCore> core;
    std::unique_ptr<TServiceHttp> http;
    std::thread thread;
    int port = 0;
};

Service& TheService()
{
    // Built on the first benchmark's call, shared by all of them, and torn down at exit.
    static Service service;
    return service;
}

// Receivers are numbered from 1, with numbers +49172 followed by 5555555 + i: i = 0 gives
// +491725555555, and with 20,000 receivers the last is +491725575554. The fixed time and the
// crypt's session key make one target that is sent on every iteration.
std::string SendSmsTarget(TZKCrypt& crypt, int receiverCount)
{
    TCSDataString m;
    m.Type = "RQST";
    m.Name = "SEND_SMS";
    m.Ver = "1.01";
    m.ProgVer = "0.97.01";
    m.AddParam(TCSParam::Text("email_address", "bench@example.org"));
    m.AddParam(TCSParam::Text("password", "geheim"));
    m.AddParam(TCSParam::Text("sms_text", "Hallo, wir treffen uns um acht am Bahnhof. Bis dann!"));
    m.AddParam(TCSParam::Text("sms_sender", "01725555555"));
    TCSTable receivers;
    receivers.SetColumnCount(2);
    receivers.ColumnName(0) = "receiver_id";
    receivers.ColumnName(1) = "receiver_number";
    for (int i = 0; i < receiverCount; ++i) {
        receivers.AddRow();
        receivers.CurrentCell(0).SetInt(i + 1);
        receivers.CurrentCell(1).SetString("+49172" + std::to_string(5555555 + i));
    }
    m.AddParam(TCSParam::Table("receivers", receivers));
    m.AddParam(TCSParam::Int("dont_split", 1));
    m.AddParam(TCSParam::Int("free", 0));
    m.AddParam(TCSParam::Text("my_version", "0.97.01"));
    m.Encode();
    return std::string("/VORaradi/VORaradi.dll/ZK?r=") + kRequestPrefix +
           crypt.EncryptRequest(m.Text, 40000.5);
}

// An empty target builds a SEND_SMS request with receiverCount receivers. The socket, keys and
// request are set up before the timed loop.
void Measure(benchmark::State& state, const std::string& target, bool decrypt,
             int receiverCount = 1)
{
    Service& service = TheService();
    Connection connection(service.port);
    TZKCrypt crypt(7);
    crypt.SetPublicKey(kServicePublicExponent, kServiceModulus);
    crypt.SetMarker(kServiceMarker);
    crypt.GenerateSessionKey();
    // The same crypt that encrypted the request has to decrypt the answers.
    const std::string path = target.empty() ? SendSmsTarget(crypt, receiverCount) : target;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string body;
        if (!connection.Get(path, body)) {
            state.SkipWithError("request failed");
            break;
        }
        if (decrypt) {
            // The body's first 16 characters are not passed to DecryptAnswer.
            const std::string answer = crypt.DecryptAnswer(body.substr(16));
            benchmark::DoNotOptimize(answer);
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    if (!micros.empty()) {
        // For an even count this takes the upper middle: with 4 samples, index 2.
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
        // A median of 40,000 µs with 20,000 receivers gives 2 µs each; for echo the count is 1, so
        // this equals the median.
        state.counters["us_per_receiver"] = micros[micros.size() / 2] / receiverCount;
    }
    state.counters["request_kb"] = static_cast<double>(path.size()) / 1024.0;
    // kIsRate divides the iterations by the elapsed time, which is wall time here because of
    // UseRealTime.
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Echo(benchmark::State& state)
{
    // The anchor is sent without decryption, on the same kind of keep-alive connection.
    Measure(state, "/VORaradi/VORaradi.dll/ECHO?test", false);
}

// One receiver, and beside it as many as a large request carries: the cost per receiver.
void BM_SendSms(benchmark::State& state)
{
    // range(0) is 1 or 20000, from the Arg calls below.
    Measure(state, "", true, static_cast<int>(state.range(0)));
}

} // namespace

// The server works on its own thread, so real time is measured rather than this thread's CPU time.
// Each case runs for at least 2 s.
BENCHMARK(BM_Echo)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SendSms)->Arg(1)->Arg(20000)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
