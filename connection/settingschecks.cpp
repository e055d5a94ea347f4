/*
 * Turns the connection tab's proxy fields into an error code and a stored proxy record, and
 * supplies the tab's other lookups: a connection-speed index and the sorted profile list.
 * PortFromField feeds both the check and the record, so the port that was checked is the port that
 * is stored.
 */
#include "connection/settingschecks.h"

#include "platform/germanorder.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <algorithm>

namespace riz {

int PortFromField(const std::string& text)
{
    // Digits are picked out and anything else is skipped, so "8 080" gives 8080 and a field
    // holding no digit gives 0.
    long long port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        // The field holds five places; more digits cannot make a valid port either.
        port = std::min(port * 10 + (c - '0'), 999999LL);
    }
    return static_cast<int>(port);
}

int CheckProxyFields(const TProxyFields& fields)
{
    if (!fields.UseProxy)
        return 0;
    // The address is checked before the port, so an empty address with a bad port reports 10203.
    if (fields.Address.empty())
        return 10203;
    const int port = PortFromField(fields.PortText);
    // Port 0 would store a proxy that no request can reach; it is refused like 65536.
    if (port < 1 || port > 65535)
        return 10204;
    return 0;
}

TProxyInfo ProxyInfoFromFields(const TProxyFields& fields)
{
    TProxyInfo info;
    if (!fields.UseProxy) {
        info.ProxyType.clear();
        return info;
    }
    info.Enabled = true;
    info.ProxyType = fields.Kind;
    info.Address = fields.Address;
    info.Port = PortFromField(fields.PortText);
    info.UserCode = fields.UserCode;
    info.Password = fields.Password;
    return info;
}

int ConnectionSpeedIndex(const std::string& text)
{
    // All ten strings are loaded again on each call. An unknown text gives 0, the same as the
    // first entry.
    for (int i = 0; i < 10; ++i)
        if (LoadStr(50200 + i) == text)
            return i;
    return 0;
}

std::vector<std::string> SortedProfiles(std::vector<std::string> emails)
{
    std::stable_sort(emails.begin(), emails.end(), [](const std::string& a, const std::string& b) {
        return CompareGermanText(a, b) < 0;
    });
    return emails;
}

} // namespace riz
