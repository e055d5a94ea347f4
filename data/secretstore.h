#pragma once

#include <string>

namespace riz {

// A place for secrets outside the program's files, keyed by a text. Calls return once the
// store has answered; a store that cannot be reached, is locked and stays locked, or refuses,
// answers Failed.
class ISecretStore
{
public:
    enum class TResult
    {
        Ok,
        NotFound,
        Failed
    };

    virtual ~ISecretStore() = default;

    virtual TResult Read(const std::string& key, std::string& secret) = 0;
    virtual TResult Write(const std::string& key, const std::string& secret) = 0;
    // Removing a key the store does not hold is Ok.
    virtual TResult Remove(const std::string& key) = 0;
    // Whether the store answers at all: asks for a key nobody uses, which touches no secret
    // and needs no unlocking (there is nothing to unlock). Failed when it does not answer.
    virtual TResult Probe();

    static constexpr const char* kProbeKey = "store-check";
};

// The desktop's secret store (the Secret Service of GNOME Keyring or KWallet) through
// QtKeychain, under one service name. QtKeychain answers asynchronously; each call waits for
// its job in a local event loop that holds back user input, at most timeoutMs (an unlock
// prompt of the desktop waits for the user meanwhile). A job that outlives its wait finishes
// unobserved and its answer is dropped. Without an application object there is no loop to
// wait in, and without a session bus no store to ask: every call then fails at once. QtKeychain
// lives in a module loaded with the first call that asks the store (data/keychainmodule.h); a
// module that cannot be loaded fails every call as a store that does not answer.
class TKeychainSecretStore final : public ISecretStore
{
public:
    static constexpr const char* kServiceName = "RIZ Avivaze";
    static constexpr int kDefaultTimeoutMs = 120000;
    // A store that answers at all answers this at once; no prompt is waited for.
    static constexpr int kProbeTimeoutMs = 5000;

    explicit TKeychainSecretStore(std::string service = kServiceName,
                                  int timeoutMs = kDefaultTimeoutMs);

    TResult Read(const std::string& key, std::string& secret) override;
    TResult Write(const std::string& key, const std::string& secret) override;
    TResult Remove(const std::string& key) override;
    TResult Probe() override;

    void SetTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int Timeout() const { return m_timeoutMs; }

private:
    std::string m_service;
    int m_timeoutMs;
};

// Whether a session bus can be reached without starting one: DBUS_SESSION_BUS_ADDRESS is set,
// or the user session's bus socket is at $XDG_RUNTIME_DIR/bus.
bool SessionBusReachable();

} // namespace riz
