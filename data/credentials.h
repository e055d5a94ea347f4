#pragma once

#include "data/secretstore.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace riz {

class TClientDataSet;

// Where the passwords live: each profile's login password and the proxy password. With the
// desktop's secret store in use the files keep neither (the customer table's PASSWORD and the
// INI file's sProxyPassword are written empty); without one they stay in the files, which only
// their owner may read. Everything that needs a stored password asks here rather than reading
// the files.
class TCredentials
{
public:
    virtual ~TCredentials() = default;

    // True while passwords go to the secret store.
    virtual bool UsesSecretStore() const = 0;
    // True when a secret store was looked for and did not answer (none there, locked and not
    // unlocked, refusing), so that passwords are kept in the program's files.
    virtual bool FellBackToFiles() const = 0;

    // The profile's password, empty when none is known. A password in the profile's row comes
    // first (a file written without the store, a row not yet written), then one given for
    // this run, then the store's.
    std::string ProfilePassword(const std::string& email);
    // A password typed at login for a profile whose stored password cannot be had: kept for
    // this run only, as nothing could check it.
    void SetSessionPassword(const std::string& email, const std::string& password);

    // Called before the customer table is written: moves the passwords its rows hold into the
    // store and empties them in the rows. True when a row gave one up; the file is then
    // written anew, so that no earlier page of it keeps the password.
    virtual bool TakePasswordsFromRows(TClientDataSet& customers) = 0;
    // The profile has left this computer: its secret goes too.
    virtual void RemoveProfile(const std::string& email);
    // The profile's address changed: its secret follows unless the new address has one.
    virtual void RenameProfile(const std::string& oldEmail, const std::string& newEmail);

    // The proxy password kept outside the INI file; empty when there is none.
    virtual std::string ProxyPassword() = 0;
    // What the INI file's sProxyPassword gets for this proxy password: empty when the store
    // keeps it, the password itself when the files do.
    virtual std::string ProxyPasswordForFile(const std::string& password) = 0;

    // The key of a profile's secret: its address, compared without regard to case as profiles
    // are looked up. The proxy's key holds no "@", so it never meets a profile's.
    static std::string ProfileKey(const std::string& email);
    static constexpr const char* kProxyKey = "proxy";

protected:
    virtual std::string StoredProfilePassword(const std::string& email) = 0;

private:
    std::map<std::string, std::string> m_session; // by ProfileKey
};

// Passwords in the program's files, as they always were.
class TFileCredentials final : public TCredentials
{
public:
    // fellBack: a secret store was looked for and did not answer.
    explicit TFileCredentials(bool fellBack = false) : m_fellBack(fellBack) {}

    bool UsesSecretStore() const override { return false; }
    bool FellBackToFiles() const override { return m_fellBack; }
    bool TakePasswordsFromRows(TClientDataSet&) override { return false; }
    std::string ProxyPassword() override { return {}; }
    std::string ProxyPasswordForFile(const std::string& password) override { return password; }

protected:
    std::string StoredProfilePassword(const std::string&) override { return {}; }

private:
    bool m_fellBack;
};

// Passwords in a secret store. The first time the store fails, this run keeps the passwords in
// the files from then on (asking a store that refused once would only ask the user again), and
// the fallback handler is told.
class TStoreCredentials final : public TCredentials
{
public:
    explicit TStoreCredentials(ISecretStore& store) : m_store(store) {}
    explicit TStoreCredentials(std::unique_ptr<ISecretStore> store)
        : m_owned(std::move(store)), m_store(*m_owned)
    {}

    bool UsesSecretStore() const override { return !m_failed; }
    bool FellBackToFiles() const override { return m_failed; }
    bool TakePasswordsFromRows(TClientDataSet& customers) override;
    void RemoveProfile(const std::string& email) override;
    void RenameProfile(const std::string& oldEmail, const std::string& newEmail) override;
    std::string ProxyPassword() override;
    std::string ProxyPasswordForFile(const std::string& password) override;

protected:
    std::string StoredProfilePassword(const std::string& email) override;

private:
    // Reads a key through the cache; nullopt when the store holds nothing there or failed.
    std::optional<std::string> Read(const std::string& key);
    bool Write(const std::string& key, const std::string& secret);
    void Fail();

    std::unique_ptr<ISecretStore> m_owned;
    ISecretStore& m_store;
    bool m_failed = false;
    // What the store is known to hold: a secret, or an empty optional for "nothing there".
    std::map<std::string, std::optional<std::string>> m_known;
};

// The credentials the program uses; a file-backed one (which looked for no store) until one is
// installed.
void SetCredentials(TCredentials* credentials);
TCredentials& Credentials();

// Makes credentials the program's for the life of the scope.
class TCredentialsScope final
{
public:
    explicit TCredentialsScope(std::unique_ptr<TCredentials> credentials)
        : m_credentials(std::move(credentials))
    {
        SetCredentials(m_credentials.get());
    }
    ~TCredentialsScope()
    {
        // A scope made meanwhile has installed its own.
        if (&Credentials() == m_credentials.get())
            SetCredentials(nullptr);
    }
    TCredentialsScope(const TCredentialsScope&) = delete;
    TCredentialsScope& operator=(const TCredentialsScope&) = delete;

    TCredentials& Get() { return *m_credentials; }

private:
    std::unique_ptr<TCredentials> m_credentials;
};

// Called when the store stops answering during the run (not for a store missing at start,
// which FellBackToFiles tells).
void SetCredentialsFallbackHandler(std::function<void()> handler);

// The program's credentials: the store's when it answers a first question, else the files'.
// The store is kept by the result.
std::unique_ptr<TCredentials> MakeDesktopCredentials(std::unique_ptr<ISecretStore> store);

// The password of the customer table's current row: the one in the row being edited or added
// when it holds one, else the stored one of its address.
std::string CurrentProfilePassword();

} // namespace riz
