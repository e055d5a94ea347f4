/*
 * Runs a cpp-httplib server on its own thread that stands in for the service in transport tests.
 * The ZK handler opens each request envelope with the development key and records the path and
 * opened message. Then, under m_mutex, it takes the oldest queued Reply or else the default one,
 * and shapes the HTTP response from it. The constructor returns only once the listen loop runs.
 * The destructor sets m_stopping so that endless bodies end, then stops the server and joins the
 * thread.
 */
#include "tests/support/standinserver.h"

#include "protocol/serverenvelope.h"
#include "tests/support/testpaths.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace riz::test {

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back; closing the
// socket releases the port for the caller to bind.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

StandInServer::StandInServer(const std::string& host, int port)
    : m_server(std::make_unique<httplib::Server>())
{
    // Loaded once per process on the first construction and shared by every instance's handler; a
    // load failure throws from that constructor.
    static TZKPrivateKey key = [] {
        TZKPrivateKey k;
        std::string error;
        if (!k.Load(SourceDir() + "/keys/dev-service.key", error))
            throw std::runtime_error(error);
        return k;
    }();
    m_reply.message = "<ZK>rslt=0\\p</ZK>";
    // One request per connection, so that stopping never waits for an idle keep-alive.
    m_server->set_keep_alive_max_count(1);
    m_server->Get(R"(/VORaradi/VORaradi\.dll/ZK)", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
        // The request text is the raw query after "r=".
        const std::string target = req.target;
        // Everything after ?r= in the raw target is the envelope text; without it the text is
        // empty.
        const size_t r = target.find("?r=");
        const std::string text = r == std::string::npos ? std::string() : target.substr(r + 3);
        TZKServerEnvelope envelope(key);
        TZKOpenedRequest opened;
        std::string error;
        const bool ok = envelope.OpenRequest(text, opened, error);
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Requests that did not open are recorded too, with an empty message, so tests can
            // count them.
            m_received.push_back({req.path, ok ? opened.Message : std::string()});
            // Queued replies are used front first; once none are left, m_reply answers every
            // request.
            if (!m_queue.empty()) {
                reply = m_queue.front();
                m_queue.erase(m_queue.begin());
            } else {
                reply = m_reply;
            }
        }
        // The delay runs after the lock is released, so other requests are not held up.
        if (reply.delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        res.status = reply.status;
        if (reply.endless) {
            // Sends 64 KiB chunks until stopping or until the client stops reading; returning
            // false ends the response.
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                return !m_stopping && sink.is_writable() && sink.write(chunk.data(), chunk.size());
            });
        } else if (reply.announcedLength) {
            // The header announces announcedLength bytes, but only the first 16 ever go out;
            // afterwards the provider holds the connection in 20 ms steps until stopping or until
            // the client leaves.
            res.set_content_provider(reply.announcedLength, "text/plain",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // A little of the body, then nothing until the client
                                         // gives up.
                                         if (offset == 0)
                                             return sink.write("0001------------", 16);
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         return !m_stopping && sink.is_writable();
                                     });
        } else if (!reply.rawBody.empty())
            res.set_content(reply.rawBody, "text/plain");
        else if (reply.plain)
            res.set_content(TZKServerEnvelope::AnswerHeader(false) + reply.message, "text/plain");
        else
            res.set_content(TZKServerEnvelope::AnswerHeader(true) +
                                TZKServerEnvelope::EncryptAnswer(reply.message, opened.Key),
                            "text/plain");
    });
    if (port == 0)
        port = FreeLoopbackPort();
    // A port of 0 was replaced above, so m_port always holds the real one.
    if (!m_server->bind_to_port(host.c_str(), port))
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    m_port = port;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server whose loop runs already; one stopped before its thread got
    // there would start its loop afterwards and never end. So wait until it runs.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandInServer::~StandInServer()
{
    // The flag is set first, so that content providers still writing return false and stop() and
    // join can finish.
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void StandInServer::SetReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = std::move(reply);
}

void StandInServer::QueueReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(reply));
}

std::vector<StandInServer::Received> StandInServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Escapes regex metacharacters so that httplib's regex route matches the path literally:
// "/notice.txt" becomes "/notice\.txt".
void StandInServer::ServeFile(const std::string& path, int status, const std::string& body)
{
    std::string pattern;
    for (char c : path) {
        if (std::string("[](){}.*+?^$|\\").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    m_server->Get(pattern, [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "text/plain");
    });
}

} // namespace riz::test
