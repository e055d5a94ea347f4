/*
 * Looks up customer passwords and keeps them in a secret store when one works.
 * TCredentials::ProfilePassword tries the posted customer row first, then a session map, then
 * StoredProfilePassword, all keyed by the lower-cased address. TStoreCredentials puts a cache in
 * front of the store that records both secrets and known absences. After the first store failure
 * it traces once, calls the fallback handler and stays failed: reads return only cached values,
 * writes refuse, and passwords stay in the table files. Credentials() returns the object given to
 * SetCredentials, or a static file-based one when none was given.
 */
#include "data/credentials.h"

#include "data/clientdataset.h"
#include "data/datamodulecust.h"
#include "platform/text.h"
#include "platform/trace.h"

#include <utility>
#include <vector>

namespace riz {
namespace {

// Not owned here; while null, Credentials() returns its own static object.
TCredentials* g_credentials = nullptr;
std::function<void()> g_fallbackHandler;

// Gives an empty text for a negative column (FindField found no such field) and for a null or
// non-text cell.
std::string RowText(const TRow& row, int col)
{
    if (col < 0)
        return {};
    const auto* text = std::get_if<std::string>(&row.Values[static_cast<size_t>(col)]);
    return text ? *text : std::string();
}

// The PASSWORD of the customer row with this address, as last posted.
std::string RowPassword(const std::string& email)
{
    // An empty answer lets ProfilePassword fall through to the session map and the store.
    if (!DataModuleCust || !DataModuleCust->CDSCustomer.Active())
        return {};
    const TClientDataSet& c = DataModuleCust->CDSCustomer;
    const int emailCol = c.FindField("EMAIL_ADDRESS");
    const int passwordCol = c.FindField("PASSWORD");
    // Reads the stored rows directly, so the filter, the current row and any unposted edit buffer
    // play no part; the first address matching without regard to case wins.
    for (const auto& row : c.Rows())
        if (AnsiSameText(RowText(*row, emailCol), email))
            return RowText(*row, passwordCol);
    return {};
}

} // namespace

std::string TCredentials::ProfileKey(const std::string& email)
{
    // With this key, "A@x" and "a@x" share one session entry and one store key.
    return AnsiLowerCase(email);
}

std::string TCredentials::ProfilePassword(const std::string& email)
{
    if (email.empty())
        return {};
    // An empty row password counts as absent, as after TakePasswordsFromRows has blanked it.
    std::string password = RowPassword(email);
    if (!password.empty())
        return password;
    const auto session = m_session.find(ProfileKey(email));
    if (session != m_session.end())
        return session->second;
    return StoredProfilePassword(email);
}

void TCredentials::SetSessionPassword(const std::string& email, const std::string& password)
{
    m_session[ProfileKey(email)] = password;
}

void TCredentials::RemoveProfile(const std::string& email)
{
    m_session.erase(ProfileKey(email));
}

void TCredentials::RenameProfile(const std::string& oldEmail, const std::string& newEmail)
{
    auto old = m_session.find(ProfileKey(oldEmail));
    if (old == m_session.end())
        return;
    std::string password = std::move(old->second);
    m_session.erase(old);
    m_session.emplace(ProfileKey(newEmail), std::move(password));
}

// ---------------------------------------------------------------------------------------------

void TStoreCredentials::Fail()
{
    // Latched: the trace and the handler fire only on the first failure.
    if (m_failed)
        return;
    m_failed = true;
    Trace("secret store unavailable: passwords are kept in the program's files");
    if (g_fallbackHandler)
        g_fallbackHandler();
}

std::optional<std::string> TStoreCredentials::Read(const std::string& key)
{
    // The cache answers even after a failure; a cached nullopt means the key is known to be
    // absent, so the store is not asked again.
    const auto known = m_known.find(key);
    if (known != m_known.end())
        return known->second;
    if (m_failed)
        return std::nullopt;
    std::string secret;
    switch (m_store.Read(key, secret)) {
    case ISecretStore::TResult::Ok:
        m_known[key] = secret;
        return secret;
    case ISecretStore::TResult::NotFound:
        m_known[key] = std::nullopt;
        return std::nullopt;
    case ISecretStore::TResult::Failed:
        Fail();
        return std::nullopt;
    }
    // Reached only for a result outside the three handled ones.
    return std::nullopt;
}

bool TStoreCredentials::Write(const std::string& key, const std::string& secret)
{
    if (m_failed)
        return false;
    const auto known = m_known.find(key);
    // Writing the secret the cache already holds for this key costs no store call.
    if (known != m_known.end() && known->second == secret)
        return true;
    if (m_store.Write(key, secret) != ISecretStore::TResult::Ok) {
        Fail();
        return false;
    }
    m_known[key] = secret;
    return true;
}

std::string TStoreCredentials::StoredProfilePassword(const std::string& email)
{
    return Read(ProfileKey(email)).value_or(std::string());
}

bool TStoreCredentials::TakePasswordsFromRows(TClientDataSet& customers)
{
    if (m_failed)
        return false;
    const int emailCol = customers.FindField("EMAIL_ADDRESS");
    const int passwordCol = customers.FindField("PASSWORD");
    std::vector<std::string> moved; // addresses whose rows gave up their passwords
    for (const auto& row : customers.Rows()) {
        const std::string password = RowText(*row, passwordCol);
        if (password.empty())
            continue;
        const std::string email = RowText(*row, emailCol);
        // Stops at the first failed write; rows already written are still blanked below, and the
        // remaining rows keep their passwords in the file.
        if (!Write(ProfileKey(email), password))
            break; // the rest stays in the file
        moved.push_back(email);
    }
    if (moved.empty())
        return false;
    // Empty the moved passwords through the table, so that the write takes the change; the
    // cursor comes back to its row.
    const int recNo = customers.RecNo();
    for (const std::string& email : moved) {
        // Locate searches only the visible rows; an address it does not find is skipped and that
        // row keeps its password.
        if (!customers.Locate("EMAIL_ADDRESS", TValue(email), true))
            continue;
        customers.Edit();
        customers.FieldByName("PASSWORD").SetAsString("");
        customers.Post();
    }
    // RecNo 0 meant there was no current row, so nothing is restored.
    if (recNo > 0)
        customers.SetRecNo(recNo);
    return true;
}

void TStoreCredentials::RemoveProfile(const std::string& email)
{
    // The session entry goes even when the store has failed.
    TCredentials::RemoveProfile(email);
    if (m_failed)
        return;
    const std::string key = ProfileKey(email);
    if (m_store.Remove(key) != ISecretStore::TResult::Ok) {
        Fail();
        return;
    }
    m_known[key] = std::nullopt;
}

void TStoreCredentials::RenameProfile(const std::string& oldEmail, const std::string& newEmail)
{
    TCredentials::RenameProfile(oldEmail, newEmail);
    const std::string oldKey = ProfileKey(oldEmail);
    const std::string newKey = ProfileKey(newEmail);
    if (m_failed || oldKey == newKey)
        return;
    // If the new key already holds a secret, that secret stays and only the old one is removed;
    // otherwise the old secret is copied first, so it is removed only once the new key holds it.
    if (!Read(newKey)) {
        const std::optional<std::string> password = Read(oldKey);
        if (!password || !Write(newKey, *password))
            return; // nothing to move, or the store failed: the old secret stays
    }
    if (m_store.Remove(oldKey) != ISecretStore::TResult::Ok) {
        Fail();
        return;
    }
    m_known[oldKey] = std::nullopt;
}

std::string TStoreCredentials::ProxyPassword()
{
    return Read(kProxyKey).value_or(std::string());
}

std::string TStoreCredentials::ProxyPasswordForFile(const std::string& password)
{
    if (m_failed)
        return password;
    if (password.empty()) {
        // A proxy without a password leaves no secret behind.
        const auto known = m_known.find(kProxyKey);
        // A proxy key already known to be absent needs no Remove call.
        if (known != m_known.end() && !known->second)
            return {};
        if (m_store.Remove(kProxyKey) != ISecretStore::TResult::Ok) {
            Fail();
            return {};
        }
        m_known[kProxyKey] = std::nullopt;
        return {};
    }
    // The result is what goes into the file: empty when the store holds the password, otherwise
    // the password itself, e.g. "pw" comes back as "pw" after a failed write.
    return Write(kProxyKey, password) ? std::string() : password;
}

// ---------------------------------------------------------------------------------------------

void SetCredentials(TCredentials* credentials)
{
    g_credentials = credentials;
}

TCredentials& Credentials()
{
    static TFileCredentials files;
    return g_credentials ? *g_credentials : files;
}

void SetCredentialsFallbackHandler(std::function<void()> handler)
{
    g_fallbackHandler = std::move(handler);
}

std::unique_ptr<TCredentials> MakeDesktopCredentials(std::unique_ptr<ISecretStore> store)
{
    // Only a Failed probe rejects the store; a null store also leads to the file fallback.
    if (store && store->Probe() != ISecretStore::TResult::Failed)
        return std::make_unique<TStoreCredentials>(std::move(store));
    Trace("no secret store: passwords are kept in the program's files");
    return std::make_unique<TFileCredentials>(/*fellBack=*/true);
}

std::string CurrentProfilePassword()
{
    if (!DataModuleCust)
        return {};
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // A row being added is not among the visible ones yet, but its buffer counts.
    if (!c.Active() || (c.State() == TDataSetState::Browse && c.IsEmpty()))
        return {};
    // Unlike RowPassword, this reads the edit buffer, so an unposted password counts.
    std::string password = c.FieldByName("PASSWORD").AsString();
    if (!password.empty())
        return password;
    return Credentials().ProfilePassword(c.FieldByName("EMAIL_ADDRESS").AsString());
}

} // namespace riz
