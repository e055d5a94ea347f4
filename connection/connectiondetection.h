#pragma once

#include "connection/proxysources.h"
#include "protocol/httpcom.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace riz {

// The search for a working way to the service: the echo request is sent directly over the port
// of the settings (the port given when it is not 80: a service on a port of its own), then
// directly over port 80, then through the proxies of the system settings and of Firefox, then
// directly over other ports, until the expected answer comes back. One step runs per tick of
// TimerNextStep and sends at most one probe through the detection's own transport; the outcome of
// the probe starts the next step. The way that worked is written to the caller's proxy and port as
// the steps go.
class TConnectionDetection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConnectionDetection)

public:
    static constexpr int kProbeTimeoutMs = 10000;
    static constexpr int kNextStepMs = 50;
    static constexpr int kLastStep = 100;

    TConnectionDetection(std::string url, std::string expected, TProxyInfo& proxy, int& port,
                         TProxySourceEnvironment sources);
    ~TConnectionDetection() override;

    // Starts again: at step 5 (the port of the settings) when that port is not 80, else at 10.
    void Start();
    // Stops the steps and the probe in flight; nothing of it is reported afterwards.
    void Cancel();

    int Step() const { return m_step; }
    bool Found() const { return m_found; }
    // The four proxy slots as last read: system HTTP and SOCKS, Firefox HTTP and SOCKS.
    const TProxySlots& SystemSlots() const { return m_system; }
    const TProxySlots& BrowserSlots() const { return m_browser; }

    // Each line of the log, as it is written.
    std::function<void(const std::string& line)> OnLog;
    // A probe got the expected answer.
    std::function<void()> OnFound;
    // Every step failed (step 100).
    std::function<void()> OnNothingFound;

    QTimer TimerNextStep;

private:
    void TimerNextStepTimer();
    void RunStep();
    void GoTo(int step);
    void Probe(int nextStep);
    void ProbeResult(const std::string& status, const std::string* body);
    void ProbeFailed();
    void Log(const std::string& line);
    void ProbeProxy(int textId, const TProxyInfo& slot, int nextStep);

    std::string m_url;
    std::string m_expected;
    TProxyInfo& m_proxy;
    int& m_port;
    // The port the caller gave: the settings' port, tried first.
    const int m_configuredPort;
    TProxySourceEnvironment m_sources;
    TProxySlots m_system;
    TProxySlots m_browser;
    THttpCom m_http;
    int m_step = 10;
    int m_nextStep = 10;
    bool m_found = false;
};

} // namespace riz
