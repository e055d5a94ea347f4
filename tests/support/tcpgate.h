#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace riz::test {

// A firewall on loopback for tests where only a proxy reaches the service: it listens on
// host:port and passes connections coming from one source address on to a target; a
// connection from any other address is reset at once, as a rejecting firewall does. Proxies
// started with that address as their outgoing one (ProxyProcess) get through, the program's
// direct attempts do not.
class TcpGate final
{
public:
    TcpGate(const std::string& host, int port, const std::string& allowedSource,
            const std::string& targetHost, int targetPort);
    ~TcpGate();
    TcpGate(const TcpGate&) = delete;
    TcpGate& operator=(const TcpGate&) = delete;

    bool Listening() const { return m_listen >= 0; }
    // Why it does not listen (a port below 1024 needs root).
    const std::string& Why() const { return m_why; }
    int Passed() const { return m_passed; }
    int Refused() const { return m_refused; }

private:
    void Run();

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::string m_allowed;
    std::string m_targetHost;
    int m_targetPort = 0;
    std::string m_why;
    std::atomic<int> m_passed{0};
    std::atomic<int> m_refused{0};
    std::thread m_thread;
};

// A port that accepts connections and never answers: the kernel completes them, nobody reads.
class SilentListener final
{
public:
    SilentListener(const std::string& host, int port);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool Listening() const { return m_fd >= 0; }
    const std::string& Why() const { return m_why; }

private:
    int m_fd = -1;
    std::string m_why;
};

// An address of 127.0.0.0/8 of its own for one test (ports like 80 and 8080 on it are free).
std::string RandomLoopbackHost();

} // namespace riz::test
