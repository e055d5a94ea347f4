#include "data/secretstore.h"

#include "data/keychainmodule.h"
#include "platform/programmodule.h"

#include "platform/text.h"
#include "platform/trace.h"

#include <QCoreApplication>
#include <sys/stat.h>

#include <algorithm>

namespace riz {
namespace {

#ifndef RIZ_KEYCHAIN_MODULE
#define RIZ_KEYCHAIN_MODULE ""
#endif

// The QtKeychain side, loaded with the first call that reaches the store; null when the module
// cannot be loaded (traced once).
KeychainCall KeychainModule()
{
    static const KeychainCall call = [] {
        std::string why;
        std::string path;
        auto fn = reinterpret_cast<KeychainCall>(
            LoadModuleEntry(QStringLiteral("libriz_keychain.so"), RIZ_KEYCHAIN_MODULE,
                            "RizKeychainCall", &why, &path));
        Trace(fn ? "secret store module: " + path : "secret store module not loaded: " + why);
        return fn;
    }();
    return call;
}

ISecretStore::TResult Run(TKeychainOp op, const std::string& service, const std::string& key,
                          std::string& secret, int timeoutMs, const char* what)
{
    // Without an application object there is no loop to wait in; without a session bus no
    // store can answer (and D-Bus would only try to start a bus of its own for the question).
    if (!QCoreApplication::instance() || !SessionBusReachable())
        return ISecretStore::TResult::Failed;
    const KeychainCall call = KeychainModule();
    if (!call)
        return ISecretStore::TResult::Failed;
    QString text = ToQString(secret);
    const TKeychainAnswer answer = call(op, ToQString(service), ToQString(key), text, timeoutMs);
    if (!answer.Finished) {
        Trace(std::string("secret store: no answer to ") + what);
        return ISecretStore::TResult::Failed;
    }
    if (answer.NotFound)
        return ISecretStore::TResult::NotFound;
    if (answer.Error != 0) {
        // The error code names the store's trouble, never the secret.
        Trace(std::string("secret store: ") + what + " failed (" + std::to_string(answer.Error) +
              ")");
        return ISecretStore::TResult::Failed;
    }
    if (op == TKeychainOp::Read)
        secret = FromQString(text);
    return ISecretStore::TResult::Ok;
}

} // namespace

bool SessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // The bus a systemd user session keeps at a known place, found by D-Bus without the
    // variable.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st
    {
    };
    return ::stat((runtime + "/bus").constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

ISecretStore::TResult ISecretStore::Probe()
{
    std::string ignored;
    return Read(kProbeKey, ignored);
}

TKeychainSecretStore::TKeychainSecretStore(std::string service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{}

ISecretStore::TResult TKeychainSecretStore::Read(const std::string& key, std::string& secret)
{
    std::string read;
    const TResult r = Run(TKeychainOp::Read, m_service, key, read, m_timeoutMs, "read");
    if (r == TResult::Ok)
        secret = std::move(read);
    return r;
}

ISecretStore::TResult TKeychainSecretStore::Write(const std::string& key, const std::string& secret)
{
    std::string written = secret;
    return Run(TKeychainOp::Write, m_service, key, written, m_timeoutMs, "write");
}

ISecretStore::TResult TKeychainSecretStore::Remove(const std::string& key)
{
    std::string none;
    const TResult r = Run(TKeychainOp::Remove, m_service, key, none, m_timeoutMs, "remove");
    return r == TResult::NotFound ? TResult::Ok : r;
}

ISecretStore::TResult TKeychainSecretStore::Probe()
{
    std::string ignored;
    return Run(TKeychainOp::Read, m_service, kProbeKey, ignored,
               std::min(m_timeoutMs, kProbeTimeoutMs), "probe");
}

} // namespace riz
