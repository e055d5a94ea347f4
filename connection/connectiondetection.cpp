/*
 * Runs the connection search as a numbered state machine. Start picks the first step. GoTo stores
 * a step and starts TimerNextStep, and each tick stops the timer and runs that step in RunStep. A
 * step either moves on through GoTo or sends one probe through m_http, keeping in m_nextStep where
 * to continue. The callbacks set in the constructor send every outcome to ProbeResult or
 * ProbeFailed, which either report success or go to that stored step. The caller's proxy and port
 * are written through references before each probe, so they hold the way that answered when
 * OnFound fires. Cancel stops both the timer and the request in flight.
 */
#include "connection/connectiondetection.h"

#include "platform/strings.h"

#include <utility>

namespace riz {
namespace {

// A port worth a probe of its own before port 80.
bool IsOtherPort(int port)
{
    // A zero or negative port counts as none given. Port 80 is probed at step 10 anyway, so it
    // never gets a step of its own.
    return port > 0 && port != 80;
}

} // namespace

TConnectionDetection::TConnectionDetection(std::string url, std::string expected, TProxyInfo& proxy,
                                           int& port, TProxySourceEnvironment sources)
    : m_url(std::move(url)), m_expected(std::move(expected)), m_proxy(proxy), m_port(port),
      m_configuredPort(port), m_sources(std::move(sources))
{
    TimerNextStep.setInterval(kNextStepMs);
    // Steps run from the timer and not straight from GoTo, so a step chosen inside a probe
    // callback runs only after that callback has returned, about 50 ms later.
    connect(&TimerNextStep, &QTimer::timeout, this, [this] { TimerNextStepTimer(); });
    // Errors, connect timeouts and answer timeouts all count as a failed probe, and each one
    // continues with m_nextStep.
    m_http.OnResult = [this](const std::string& status, std::unique_ptr<std::string> body) {
        ProbeResult(status, body.get());
    };
    m_http.OnError = [this] { ProbeFailed(); };
    m_http.OnConnectTimeout = [this] { ProbeFailed(); };
    m_http.OnAnswerTimeout = [this] { ProbeFailed(); };
}

TConnectionDetection::~TConnectionDetection()
{
    Cancel();
}

void TConnectionDetection::Start()
{
    // Cancelling first means a probe still open from an earlier run cannot reach ProbeResult and
    // move the new run. For example, a configured port of 8080 starts at step 5, while 80 or 0
    // starts at step 10.
    Cancel();
    m_found = false;
    GoTo(IsOtherPort(m_configuredPort) ? 5 : 10);
}

void TConnectionDetection::Cancel()
{
    TimerNextStep.stop();
    m_http.Cancel();
}

void TConnectionDetection::GoTo(int step)
{
    m_step = step;
    TimerNextStep.start();
}

void TConnectionDetection::TimerNextStepTimer()
{
    // The timer repeats unless it is stopped. Without this stop, a step that only sends a probe
    // would run again 50 ms later while its probe is still open.
    TimerNextStep.stop();
    RunStep();
}

void TConnectionDetection::RunStep()
{
    switch (m_step) {
    case 5:
        // The service the settings name may listen on a port of its own: without a proxy on
        // that port first, as the tasks would reach it.
        Log(Format(LoadStr(50502), m_configuredPort));
        m_proxy.Enabled = false;
        m_port = m_configuredPort;
        Probe(10);
        break;
    case 10:
        Log(LoadStr(50501));
        m_proxy.Enabled = false;
        m_port = 80;
        Probe(20);
        break;
    case 20:
        Log(LoadStr(50511));
        // The system slots are read again on every run, so a proxy set up before a retry is seen.
        // HTTP is tried first (21), then SOCKS (22), then step 30; a slot that is not enabled is
        // skipped.
        m_system = ReadSystemProxy(m_sources);
        if (!m_system.Any()) {
            Log(LoadStr(50512));
            GoTo(30);
        } else {
            GoTo(m_system.Http.Enabled ? 21 : 22);
        }
        break;
    case 21:
        ProbeProxy(50513, m_system.Http, m_system.Socks.Enabled ? 22 : 30);
        break;
    case 22:
        ProbeProxy(50514, m_system.Socks, 30);
        break;
    case 30:
        Log(LoadStr(50521));
        m_browser = ReadFirefoxProxy(m_sources);
        if (!m_browser.Any()) {
            Log(LoadStr(50522));
            GoTo(40);
        } else {
            GoTo(m_browser.Http.Enabled ? 31 : 32);
        }
        break;
    case 31:
        ProbeProxy(50523, m_browser.Http, m_browser.Socks.Enabled ? 32 : 40);
        break;
    case 32:
        ProbeProxy(50524, m_browser.Socks, 40);
        break;
    case 40:
    case 41:
    case 42: {
        // For example, step 41 means port 8080. If 8080 was the configured port, step 5 already
        // tried it, so the search goes straight to 42; after 42 comes kLastStep.
        const int port = m_step == 40 ? 8000 : m_step == 41 ? 8080 : 1080;
        if (port == m_configuredPort) {
            // Tried first already.
            GoTo(m_step == 42 ? kLastStep : m_step + 1);
            break;
        }
        Log(Format(LoadStr(50502), port));
        // Only the switch goes off: the other fields keep the proxy tried last.
        m_proxy.Enabled = false;
        m_port = port;
        Probe(m_step == 42 ? kLastStep : m_step + 1);
        break;
    }
    case kLastStep:
        // Nothing more is scheduled, so the search stays at step 100 until Start runs again.
        if (OnNothingFound)
            OnNothingFound();
        break;
    }
}

void TConnectionDetection::ProbeProxy(int textId, const TProxyInfo& slot, int nextStep)
{
    Log(Format(LoadStr(textId), slot.Address, slot.Port));
    // The whole slot is copied into the caller's proxy. The port stays at 80, as step 10 left it,
    // so every proxy probe targets port 80.
    m_proxy = slot;
    Probe(nextStep);
}

void TConnectionDetection::Probe(int nextStep)
{
    m_nextStep = nextStep;
    m_http.Get(m_url, m_port, kProbeTimeoutMs, kProbeTimeoutMs, m_proxy);
}

void TConnectionDetection::ProbeResult(const std::string& status, const std::string* body)
{
    // A probe succeeds only with status 200 and a body exactly equal to the expected text. No GoTo
    // follows, so the search stops with the caller's proxy and port as they were probed.
    if (status == "200" && body && *body == m_expected) {
        Log(LoadStr(50531));
        m_found = true;
        if (OnFound)
            OnFound();
        return;
    }
    // An empty status means no answer came back, and it shares its log text with ProbeFailed.
    if (status == "200")
        Log(LoadStr(50532));
    else if (!status.empty())
        Log(LoadStr(50533));
    else
        Log(LoadStr(50534));
    GoTo(m_nextStep);
}

void TConnectionDetection::ProbeFailed()
{
    Log(LoadStr(50534));
    GoTo(m_nextStep);
}

void TConnectionDetection::Log(const std::string& line)
{
    if (OnLog)
        OnLog(line);
}

} // namespace riz
