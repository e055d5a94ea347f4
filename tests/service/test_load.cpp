// Load on one service on loopback: 2,000 SEND_SMS from 8 concurrent clients, after which every
// credit charged and every part stored must add up exactly; and a normal client among hundreds
// of idle and slow connections.

#include "tests/service/serviceclient.h"
#include "tests/support/serviceprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace riz::test {
namespace {

// Eight client threads share one counter of 2,000 request numbers, and request n goes to customer
// n % 4, so each customer gets exactly 500 requests; the credit_changes count check below relies
// on kRequests being a multiple of kCustomers.
constexpr int kClients = 8;
constexpr int kRequests = 2000;
constexpr int kCustomers = 4;
// No customer can run out of credits: a request costs at most 3 receivers × 2 parts × 15 = 90, and
// 500 requests cost at most 45,000.
constexpr int kStartCredits = 1000000;

// Each thread fills its own Outcome and merges it into the shared total under the mutex once its
// loop ends. Charged holds the credits the test expects to be deducted, and Parts holds the queue
// ids the service returned.
struct Outcome
{
    std::map<std::string, long long> Charged; // by customer
    std::map<std::string, long long> Parts;
    // Every returned queue id is kept, so that ids repeated across threads show up when the sets
    // are merged.
    std::set<std::string> QueueIds;
    int Answered = 0;
    int Failed = 0;
};

TEST(ServiceLoad, TwoThousandConcurrentSendsAddUpExactly)
{
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::vector<std::string> customers;
    {
        // The setup client lives in its own scope, so it is gone before the load threads start.
        ServiceClient setup(service.Host(), service.Port());
        for (int i = 0; i < kCustomers; ++i) {
            const std::string email = "load" + std::to_string(i) + "@example.org";
            ASSERT_GT(setup.Register(email, "geheim"), 0);
            service.Confirm(email);
            service.SetCredits(email, kStartCredits);
            customers.push_back(email);
        }
    }

    Outcome total;
    std::mutex totalMutex;
    // Hands out each request number from 0 to 1999 exactly once across all threads; n picks the
    // customer (n % 4) and decides whether a refused receiver is added (n % 7 == 0).
    std::atomic<int> next{0};
    // A hanging service ends the loops at this deadline; any request not sent by then leaves
    // Answered below 2,000.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<std::thread> threads;
    for (int t = 0; t < kClients; ++t) {
        threads.emplace_back([&, t] {
            ServiceClient client(service.Host(), service.Port(), 1000 + t);
            // Each thread is seeded with its index t. The draws are fixed per thread, but which n
            // a thread gets depends on timing.
            std::mt19937 random(static_cast<unsigned>(t));
            Outcome mine;
            int n;
            while ((n = next.fetch_add(1)) < kRequests &&
                   std::chrono::steady_clock::now() < deadline) {
                const std::string& email = customers[static_cast<size_t>(n % kCustomers)];
                // Each request has 1 to 3 accepted receivers and 1 or 2 parts. The numbers come
                // from (n*3 + r) mod 9,000,000; for example, n=5 and r=2 give +491721000017.
                const int receivers = 1 + static_cast<int>(random() % 3);
                const int parts = 1 + static_cast<int>(random() % 2);
                std::vector<std::vector<std::string>> rows;
                for (int r = 0; r < receivers; ++r)
                    rows.push_back({std::to_string(r + 1),
                                    "+49172" + std::to_string(1000000 + (n * 3 + r) % 9000000)});
                // One refused receiver now and then: it must cost nothing.
                if (n % 7 == 0)
                    rows.push_back({"99", "+4930123456"});
                // 100 characters fit in one part and 250 need two, which is what the per-receiver
                // part check expects; the letter changes with n.
                const std::string text(parts == 1 ? 100 : 250, static_cast<char>('a' + n % 26));
                auto r = client.Call(
                    "SEND_SMS",
                    {TCSParam::Text("sms_text", text), TCSParam::Text("sms_sender", "Last"),
                     TCSParam::Table("receivers",
                                     MakeTextTable({"receiver_id", "receiver_number"}, rows)),
                     TCSParam::Int("dont_split", 0), TCSParam::Int("free", 0)},
                    email, "geheim", "1.01");
                // A reply that fails to decode or has a nonzero result counts as failed. It is
                // neither charged nor tallied, so Answered falls short and the assert after the
                // join fails.
                if (!r.Decoded || r.Rslt() != 0) {
                    ++mine.Failed;
                    continue;
                }
                ++mine.Answered;
                // Each row's queue_ids holds one id per stored part, each id followed by a comma,
                // so "12,13," gives two ids. Text after the last comma is not counted.
                const auto queued = TableRows(r.Message, "sms_queue_ids", {"queue_ids"});
                long long partsStored = 0;
                for (const auto& q : queued) {
                    size_t start = 0;
                    for (size_t comma; (comma = q[0].find(',', start)) != std::string::npos;
                         start = comma + 1) {
                        mine.QueueIds.insert(q[0].substr(start, comma - start));
                        ++partsStored;
                    }
                }
                // Exactly one row per accepted receiver is expected. The refused "99" receiver
                // must add neither a row nor a part.
                if (static_cast<int>(queued.size()) != receivers ||
                    partsStored != receivers * parts)
                    ++mine.Failed;
                // The expected charge is 15 per part per accepted receiver; for example, 3
                // receivers × 2 parts = 90. The refused receiver adds nothing.
                mine.Charged[email] += 15LL * receivers * parts;
                mine.Parts[email] += partsStored;
            }
            std::lock_guard lock(totalMutex);
            total.Answered += mine.Answered;
            total.Failed += mine.Failed;
            for (const auto& [k, v] : mine.Charged)
                total.Charged[k] += v;
            for (const auto& [k, v] : mine.Parts)
                total.Parts[k] += v;
            // If any id from this thread was already in the total, the set grows by less than
            // mine's size. Duplicates within one thread are folded by mine's own set, but they
            // still make QueueIds.size() differ from allParts at the end.
            const size_t before = total.QueueIds.size();
            total.QueueIds.insert(mine.QueueIds.begin(), mine.QueueIds.end());
            EXPECT_EQ(total.QueueIds.size(), before + mine.QueueIds.size())
                << "queue ids are unique";
        });
    }
    for (auto& t : threads)
        t.join();

    // The test stops here if any request was missing, since the sums below would be meaningless.
    ASSERT_EQ(total.Answered, kRequests);
    EXPECT_EQ(total.Failed, 0);
    long long allParts = 0;
    for (const auto& email : customers) {
        // Under concurrent charging, the balance must equal the start minus exactly what the test
        // summed.
        EXPECT_EQ(service.Credits(email), kStartCredits - total.Charged[email]) << email;
        // Each stored part is one messages row. The rows' charged column must add up to what the
        // balance lost.
        const auto rows = service.Query(
            "SELECT COUNT(*), COALESCE(SUM(m.charged), 0) FROM messages m JOIN customers c "
            "ON c.id = m.customer_id WHERE c.email = ?1",
            {email});
        EXPECT_EQ(std::stoll(rows[0][0]), total.Parts[email]) << email;
        EXPECT_EQ(std::stoll(rows[0][1]), total.Charged[email]) << email;
        const auto changes = service.Query(
            "SELECT COALESCE(SUM(x.change), 0), COUNT(*) FROM credit_changes x JOIN customers c "
            "ON c.id = x.customer_id WHERE c.email = ?1",
            {email});
        // Each answered request leaves exactly one credit_changes row holding its whole negative
        // charge, so each customer has 500 rows.
        EXPECT_EQ(std::stoll(changes[0][0]), -total.Charged[email]) << email;
        EXPECT_EQ(std::stoll(changes[0][1]), kRequests / kCustomers) << email;
        allParts += total.Parts[email];
    }
    EXPECT_EQ(static_cast<long long>(total.QueueIds.size()), allParts);
    // Every stored part must also have reached the phone inbox.
    EXPECT_EQ(std::stoll(service.Query("SELECT COUNT(*) FROM phone_inbox")[0][0]), allParts);
    // The service recorded each SEND_SMS request once, so none was carried out twice.
    EXPECT_EQ(service.Requests("SEND_SMS").size(), static_cast<size_t>(kRequests));
}

// Connections that hold a service's attention without ever finishing a request: some never
// send a byte, some send one byte every few seconds. When the service closes one, it is opened
// again at once, as an attacker would.
class HostilePeers final
{
public:
    // All connections are opened before the thread starts. The last `slow` entries of m_fds are
    // the slow ones; the first `idle` entries never send anything.
    HostilePeers(const std::string& host, int port, int idle, int slow)
        : m_host(host), m_port(port), m_slow(static_cast<size_t>(slow))
    {
        m_fds.resize(static_cast<size_t>(idle + slow), -1);
        for (auto& fd : m_fds)
            fd = Connect();
        m_thread = std::thread([this] { Run(); });
    }
    // m_stop is set before the join, so Run leaves within one 100 ms poll. The fds are closed only
    // after the thread has ended, because Run may still replace them until then.
    ~HostilePeers()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Connections open at the last round.
    int Held() const { return m_held; }
    // Counts the connections the service closed and this class replaced.
    int Reopened() const { return m_reopened; }

private:
    // The nonblocking connect returns at once, and the handshake finishes while Run polls. If
    // socket() fails, -1 is stored, and Held does not count it.
    int Connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_port));
        inet_pton(AF_INET, m_host.c_str(), &addr.sin_addr);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr); // completes meanwhile
        return fd;
    }
    // Each round polls all sockets for up to 100 ms and replaces any the service closed. Every 3 s
    // it then sends one byte on each slow socket. Finally it publishes how many sockets are open.
    void Run()
    {
        // The slow connections send this request one byte at a time. After the last byte they
        // start over from its first byte on the same connection (sent modulo size).
        static const std::string request =
            "GET /VORaradi/VORaradi.dll/ECHO?slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<size_t> sent(m_fds.size(), 0);
        auto nextByte = std::chrono::steady_clock::now();
        while (!m_stop) {
            std::vector<pollfd> polls;
            for (int fd : m_fds)
                polls.push_back({fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), 100);
            for (size_t i = 0; i < m_fds.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[512];
                // recv returning 0 (an orderly close) or an error means the service dropped the
                // connection. The slot then gets a new socket, and its byte position restarts at
                // 0.
                if (::recv(m_fds[i], buf, sizeof buf, MSG_DONTWAIT) > 0)
                    continue; // an answer to a slow request; it goes on
                ::close(m_fds[i]);
                m_fds[i] = Connect();
                sent[i] = 0;
                ++m_reopened;
            }
            if (std::chrono::steady_clock::now() >= nextByte) {
                // One byte on each slow connection every 3 s.
                for (size_t i = m_fds.size() - m_slow; i < m_fds.size(); ++i) {
                    // sent[i] advances only when the byte was accepted, so a full send buffer
                    // repeats the same byte next time.
                    const char c = request[sent[i] % request.size()];
                    if (::send(m_fds[i], &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++sent[i];
                }
                // The next time is counted from the last scheduled time, not from now, so one late
                // round does not push the later ones back.
                nextByte += std::chrono::seconds(3);
            }
            // Written by this thread and read by Held() from the test thread, which is why it is
            // atomic.
            m_held = static_cast<int>(
                std::count_if(m_fds.begin(), m_fds.end(), [](int fd) { return fd >= 0; }));
        }
    }

    std::string m_host;
    int m_port;
    size_t m_slow;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reopened{0};
    std::atomic<int> m_held{0};
    std::thread m_thread;
};

struct Latencies
{
    std::vector<double> Ms;
    int Failed = 0;
    // Sorts Ms in place, which is why it is not const. With an even count it picks the upper
    // middle value, so 4 samples give the third smallest. An empty list gives -1.
    double Median()
    {
        std::sort(Ms.begin(), Ms.end());
        return Ms.empty() ? -1 : Ms[Ms.size() / 2];
    }
    double Max() const { return Ms.empty() ? -1 : *std::max_element(Ms.begin(), Ms.end()); }
};

// A normal client's balance request and echo, one pair every 250 ms for the given time.
Latencies NormalClient(const ServiceProcess& service, const std::string& email,
                       std::chrono::seconds span)
{
    Latencies out;
    ServiceClient client(service.Host(), service.Port(), 77);
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        // Each round times a credit query and an echo separately. Only successful requests go into
        // Ms, so Max covers answered requests only; failures go into Failed.
        for (int kind = 0; kind < 2; ++kind) {
            const auto start = std::chrono::steady_clock::now();
            bool ok = false;
            if (kind == 0) {
                const auto r = client.Call("GET_SMS_CREDITS", {}, email, "geheim");
                ok = r.Decoded && r.Rslt() == 0;
            } else {
                ok = client.Get("/VORaradi/VORaradi.dll/ECHO?test").Body == "test";
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (ok)
                out.Ms.push_back(ms);
            else
                ++out.Failed;
        }
        // Each round takes 250 ms plus the request times, so 8 s give at most 32 rounds and 64
        // samples; the test asks for at least 20.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return out;
}

TEST(ServiceLoad, ANormalClientIsAnsweredAmongHundredsOfIdleAndSlowConnections)
{
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string email = "normal@example.org";
    service.CreateCustomer(email, "geheim", 100);

    // A baseline with no other connections, only printed for comparison.
    Latencies quiet = NormalClient(service, email, std::chrono::seconds(2));
    Latencies loaded;
    int open = 0, reopened = 0;
    {
        // 300 idle plus 64 slow gives the 364 connections expected to be open at the end.
        HostilePeers peers(service.Host(), service.Port(), 300, 64);
        // Gives the nonblocking connects time to finish before the measurement starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Long enough for the idle ones to be closed and opened again at least once.
        loaded = NormalClient(service, email, std::chrono::seconds(8));
        // Read while the peers are still running, before the destructor closes every socket.
        open = peers.Held();
        reopened = peers.Reopened();
    }
    std::printf("[ figures  ] normal client, quiet: median %.1f ms, max %.1f ms (%zu requests); "
                "beside 300 idle and 64 slow connections: median %.1f ms, max %.1f ms "
                "(%zu requests, %d reopened by the attacker)\n",
                quiet.Median(), quiet.Max(), quiet.Ms.size(), loaded.Median(), loaded.Max(),
                loaded.Ms.size(), reopened);
    EXPECT_EQ(open, 364) << "the attack held its connections";
    EXPECT_GT(reopened, 0) << "and kept them up when the service closed idle ones";
    EXPECT_EQ(loaded.Failed, 0);
    EXPECT_GE(loaded.Ms.size(), 20u);
    // Max covers successful samples only. If there were none it returns -1, which the sample-count
    // check above rules out.
    EXPECT_LT(loaded.Max(), 1000.0) << "every answer within a second";
}

} // namespace
} // namespace riz::test
