#pragma once

#include "protocol/servernames.h"

#include <fstream>
#include <sstream>
#include <string>

namespace riz::test {

// A SOCKS5 proxy with a user and this password, as the settings dialog stores it.
inline TProxyInfo Socks5Proxy(const std::string& password)
{
    TProxyInfo p;
    p.Enabled = true;
    p.ProxyType = "SOCKS5";
    p.Address = "proxy.example.de";
    p.Port = 1080;
    p.UserCode = "anna";
    p.Password = password;
    return p;
}

// The INI file of a program folder as text.
inline std::string IniText(const std::string& programDir)
{
    std::ifstream in(programDir + "/RIZAvivaze.ini", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace riz::test
