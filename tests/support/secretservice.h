#pragma once

#include <string>
#include <sys/types.h>

namespace riz::test {

// A desktop's secret store of the test's own: a D-Bus session bus (without service activation,
// so that nothing else starts on it) and GNOME Keyring's daemon on it, its login keyring made
// and unlocked with a known password in a temporary home. The test process's
// DBUS_SESSION_BUS_ADDRESS points at the bus. A process connects to its session bus once and
// keeps that connection, so one instance serves the whole test program (Shared()); the daemons
// end with the program.
class PrivateSecretService final
{
public:
    static PrivateSecretService& Shared();

    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    bool Running() const { return m_keyringPid > 0; }
    const std::string& Error() const { return m_error; }
    const std::string& Address() const { return m_address; }

    // Locks the login keyring, as after a screen lock. Nothing can unlock it again here (there
    // is no prompt), so a test program that locks it has the store locked from then on.
    bool Lock() const;
    // The keyring files, to search them for a password (they are encrypted).
    std::string KeyringFolder() const { return m_home + "/data/keyrings"; }

    // Runs dbus-send on the bus; its output, or empty when it failed.
    std::string Send(const std::string& destination, const std::string& path,
                     const std::string& method, const std::string& args = {}) const;

private:
    bool Start();
    void Stop();

    std::string m_home;
    std::string m_address;
    std::string m_error;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
};

} // namespace riz::test
