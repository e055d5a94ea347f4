#include "service/httpserver.h"

#include "service/admintoken.h"
#include "service/sitepages.h"

#include <algorithm>
#include <chrono>

namespace riz::service {
namespace {

constexpr const char* kProtocolPath = "/VORaradi/VORaradi.dll/ZK";
constexpr const char* kEchoPath = "/VORaradi/VORaradi.dll/ECHO";
constexpr const char* kNoticePath = "/riz-avivaze/messages/service_interruption[de].txt";
constexpr const char* kSitePrefix = "/riz-avivaze/client-sites/";

THttpResponse NotFound()
{
    return {404, "not found", "text/plain"};
}

} // namespace

bool IsLoopbackAddress(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

TServiceHttp::TServiceHttp(TServiceCore& core, THttpLimits limits)
    : m_core(core), m_listener([this](const THttpRequest& req) { return Route(req); }, limits)
{}

TServiceHttp::~TServiceHttp()
{
    Stop();
    if (m_scheduler.joinable())
        m_scheduler.join();
}

THttpResponse TServiceHttp::Route(const THttpRequest& req)
{
    if (req.Path == kProtocolPath) {
        if (req.Query.rfind("r=", 0) != 0)
            return {400, "bad request", "text/plain"};
        const THttpReply reply = m_core.HandleRequestText(req.Query.substr(2));
        THttpResponse response{reply.Status, reply.Body, reply.ContentType};
        response.Drop = reply.Drop;
        return response;
    }
    if (req.Path == kEchoPath)
        return {200, req.Query, "text/plain"};
    if (req.Path == kNoticePath) {
        const std::string& notice = m_core.Options().InterruptionNotice;
        if (notice.empty())
            return NotFound();
        return {200, notice, "text/plain; charset=windows-1252"};
    }
    if (req.Path.rfind(kSitePrefix, 0) == 0) {
        std::string html;
        if (!SitePage(req.Path.substr(std::string(kSitePrefix).size()), html))
            return NotFound();
        return {200, html, "text/html; charset=utf-8"};
    }
    if (req.Path == "/admin") {
        // Only with a token, which only the service's user can read: the page shows every
        // customer's address. Without one given at the start there is no page.
        const std::string& token = m_core.Options().AdminToken;
        if (token.empty())
            return NotFound();
        // A page of this machine for this machine: the peer must be local, and so must the
        // name it asked for, or a web page could reach it through a name that an attacker's
        // DNS turns into 127.0.0.1.
        // No cache keeps the page or its refusals (a proxy or the browser's history).
        if (!IsLoopbackAddress(req.PeerAddress) || !IsLoopbackHost(req.Host))
            return {403, "forbidden", "text/plain", true};
        if (!CarriesAdminToken(req.Authorization, req.Query, token))
            return {401, "the admin page needs its token (Authorization: Bearer, or ?token=)",
                    "text/plain", true};
        return {200, AdminPage(m_core, m_listener.Stats()), "text/html; charset=utf-8", true};
    }
    return NotFound();
}

int TServiceHttp::Bind(const std::string& host, int port)
{
    return m_listener.Bind(host, port);
}

void TServiceHttp::Run()
{
    m_scheduler = std::thread([this] { SchedulerLoop(); });
    m_listener.Run();
    Stop();
    if (m_scheduler.joinable())
        m_scheduler.join();
}

void TServiceHttp::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_listener.Stop();
}

void TServiceHttp::SchedulerLoop()
{
    const auto period = std::chrono::milliseconds(std::max(50, m_core.Options().TickMs));
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        m_core.RunScheduler(TServiceCore::Now());
        lock.lock();
        m_wake.wait_for(lock, period, [this] { return m_stopping; });
    }
}

} // namespace riz::service
