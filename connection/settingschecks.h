#pragma once

#include "protocol/servernames.h"

#include <string>
#include <vector>

namespace riz {

// The proxy as the connection tab of the settings dialog holds it.
struct TProxyFields
{
    bool UseProxy = false;       // "Ja..." rather than "Nein"
    std::string Kind = "SOCKS4"; // "HTTP", "SOCKS4", "SOCKS4a", "SOCKS5" or "SOCKS5h"
    std::string Address;
    std::string PortText; // the masked field of five digit places
    std::string UserCode;
    std::string Password;
};

// The port of the masked field; 0 when it holds no digit.
int PortFromField(const std::string& text);

// 0 when "OK" may store the proxy, else the error to show: 10203 for an empty address, 10204
// for a port that no connection can use (0 or above 65535). With "Nein" nothing is checked.
int CheckProxyFields(const TProxyFields& fields);

// What "OK" stores: with "Nein" a disabled record with every value cleared, with "Ja..." the
// fields as typed (user code and password also for kinds that do not use them).
TProxyInfo ProxyInfoFromFields(const TProxyFields& fields);

// The index 0..9 of a connection-speed text (strings 50200 to 50209); 0 for another text.
int ConnectionSpeedIndex(const std::string& text);

// The profile addresses in the order the settings lists show them (without regard to case).
std::vector<std::string> SortedProfiles(std::vector<std::string> emails);

} // namespace riz
