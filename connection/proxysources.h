#pragma once

#include "protocol/servernames.h"

#include <map>
#include <string>

namespace riz {

// The two proxies one outside source names: its HTTP proxy and its SOCKS proxy. A slot the
// source leaves empty stays disabled.
struct TProxySlots
{
    TProxyInfo Http;
    TProxyInfo Socks;

    bool Any() const { return Http.Enabled || Socks.Enabled; }
};

// Where the outside proxy settings are read from: the environment variables (HOME and
// XDG_CONFIG_HOME lead to the files) and the gsettings program that reads GNOME's settings
// with them. The program reads its own process's; tests hand in a fixture so that nothing of
// the machine's own settings is read.
struct TProxySourceEnvironment
{
    std::map<std::string, std::string> Variables;
    // The gsettings program; empty when there is none.
    std::string GSettings;

    static TProxySourceEnvironment FromProcess();
    std::string Get(const std::string& name) const;
    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
    std::string ConfigDir() const;
};

// The sources the detection reads: the ones installed with InstallProxySources, else the
// process's own.
TProxySourceEnvironment CurrentProxySources();
// Installs the sources to read (a copy is kept); nullptr returns to the process's own.
void InstallProxySources(const TProxySourceEnvironment* sources);

// The first source: the desktop's system proxy. The environment variables http_proxy,
// all_proxy and socks_proxy (each also in upper case) when one of them names a proxy, else
// GNOME's settings in manual mode, else KDE's manual settings in kioslaverc.
TProxySlots ReadSystemProxy(const TProxySourceEnvironment& env);

// The system settings in their per-protocol text form: "host:port" for every protocol, or
// "proto=host:port" entries separated by ";" of which "http=" fills the HTTP slot and
// "socks=" the SOCKS slot. An entry without ":" leaves its slot disabled; a port that is no
// number reads as 0. The SOCKS slot's kind is "SOCKS4".
TProxySlots SlotsFromProxyServer(const std::string& text);

// One proxy URL of the environment: [scheme://][user[:password]@]host:port[/]. The kind
// follows the scheme ("http", "socks4", "socks4a", "socks5", "socks5h" is SOCKS5h; "socks" is
// SOCKS4);
// without a scheme defaultScheme applies. Disabled for another scheme or without a port.
TProxyInfo ProxyFromUrl(const std::string& url, const std::string& defaultScheme);

// The second source: the proxy of Firefox's default profile (profiles.ini below
// ~/.mozilla/firefox, or the snap's or flatpak's copy), read from its prefs.js. Empty slots
// when there is no profile or the profile does not use manual proxy settings.
TProxySlots ReadFirefoxProxy(const TProxySourceEnvironment& env);
// The prefs.js of Firefox's default profile; empty when there is none.
std::string FirefoxPrefsFile(const TProxySourceEnvironment& env);
// The slots of a prefs.js text: network.proxy.type 1 enables them from Firefox's
// network.proxy.http / http_port and network.proxy.socks / socks_port / socks_version, or
// from the older network.hosts.socks_server / socks_serverport.
TProxySlots SlotsFromPrefs(const std::string& prefs);

// A preference of a prefs.js text: the value after the first `user_pref("name", ` up to the
// next ")". Text values lose their first and last character (the quotes); numbers are
// decimal. A missing preference, or a number that is none, gives the default.
std::string PrefText(const std::string& prefs, const std::string& name, const std::string& def);
int PrefNumber(const std::string& prefs, const std::string& name, int def);

} // namespace riz
