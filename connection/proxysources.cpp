/*
 * Reads the proxy settings of the system and of Firefox into an HTTP slot and a SOCKS slot.
 * ReadSystemProxy tries the proxy environment variables, then GNOME's settings through gsettings,
 * then KDE's kioslaverc, and stops at the first source whose slots report Any(). Both desktop
 * readers produce per-protocol text ("proto=host:port;..."), which SlotsFromProxyServer parses.
 * ReadFirefoxProxy finds the prefs.js of the profile Firefox starts with and reads its user_pref
 * lines. Every reader takes a TProxySourceEnvironment: the one installed through
 * InstallProxySources if any, otherwise one built from the running process.
 */
#include "connection/proxysources.h"

#include "platform/inifile.h"
#include "platform/text.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace riz {
namespace {

// The installed environment lives in a function-local static, so it exists before first use; it
// stays null until InstallProxySources gets a non-null pointer.
std::unique_ptr<TProxySourceEnvironment>& Installed()
{
    static std::unique_ptr<TProxySourceEnvironment> installed;
    return installed;
}

// Case-insensitive through AnsiSameText; false whenever the text is shorter than the prefix.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

// A decimal number filling the whole text (blanks around it allowed).
std::optional<int> Decimal(const std::string& text)
{
    const std::string t = Trim(text);
    // A sign is skipped only when something follows it, so a lone "-" falls through to the digit
    // check and fails.
    size_t i = t.size() > 1 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // Empty text yields nullopt, and the limit of nine digits keeps std::stoi inside int range: "
    // -42 " gives -42, "1234567890" gives nullopt.
    if (i == t.size() || t.size() - i > 9)
        return std::nullopt;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9')
            return std::nullopt;
    return std::stoi(t);
}

// User code and password stay at their defaults; only ProxyFromUrl fills them.
TProxyInfo EnabledProxy(const std::string& kind, const std::string& address, int port)
{
    TProxyInfo p;
    p.Enabled = true;
    p.ProxyType = kind;
    p.Address = address;
    p.Port = port;
    return p;
}

// "host:port" of one entry of the per-protocol text; disabled without ":".
TProxyInfo SlotFromEntry(const std::string& entry, const std::string& kind)
{
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return {};
    // Without a ';' the length passed to substr is npos, so the port runs to the end:
    // "proxy:8080;x" gives "8080", and "proxy:" gives port 0 because Decimal rejects empty text.
    const size_t end = entry.find(';', colon + 1);
    const std::string port =
        entry.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
    return EnabledProxy(kind, entry.substr(0, colon), Decimal(port).value_or(0));
}

// Only a '%' followed by two hex digits is decoded; a truncated or malformed escape such as "%zz"
// is copied as it stands.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TProxySlots SlotsFromEnvironment(const TProxySourceEnvironment& env)
{
    struct Variable
    {
        const char* lower;
        const char* upper;
        const char* scheme;
    };
    // Lower-case names are read before upper-case ones. A value without a scheme takes the entry's
    // default, so a bare "host:1080" in socks_proxy becomes SOCKS4.
    static const Variable kVariables[] = {{"http_proxy", "HTTP_PROXY", "http"},
                                          {"all_proxy", "ALL_PROXY", "http"},
                                          {"socks_proxy", "SOCKS_PROXY", "socks"}};
    TProxySlots found;
    for (const Variable& v : kVariables) {
        std::string value = env.Get(v.lower);
        if (value.empty())
            value = env.Get(v.upper);
        if (value.empty())
            continue;
        const TProxyInfo proxy = ProxyFromUrl(value, v.scheme);
        if (!proxy.Enabled)
            continue;
        TProxyInfo& slot = proxy.ProxyType == "HTTP" ? found.Http : found.Socks;
        if (!slot.Enabled)
            slot = proxy;
    }
    return found;
}

// A string in GVariant's text form ('text' or "text" with backslash escapes); other values as
// they stand.
std::string GVariantText(const std::string& value)
{
    // Unquoted values, and values whose last character differs from the first, are returned
    // unchanged.
    if (value.size() < 2 || (value[0] != '\'' && value[0] != '"') || value.back() != value[0])
        return value;
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash makes the next character literal, so "'it\'s'" gives "it's"; a backslash
        // right before the closing quote is kept as is.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

// Joins "proto=host:port" entries in the order of the protocols given.
std::string PerProtocolText(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (const auto& [protocol, hostPort] : entries) {
        // Protocols without a host are left out: ftp "", http "h:8080", socks "s:1080" give
        // "http=h:8080;socks=s:1080".
        if (hostPort.empty())
            continue;
        if (!text.empty())
            text += ';';
        text += protocol + "=" + hostPort;
    }
    return text;
}

// Fixes the order of entries in both desktop readers; SlotsFromProxyServer uses only the http and
// socks entries.
const char* const kProtocols[] = {"ftp", "http", "https", "socks"};

// GNOME's proxy settings in manual mode as per-protocol text, read with gsettings (one call
// lists every key of the schema and its children); empty in any other mode or without the
// program or its schema.
std::string GnomeProxyText(const TProxySourceEnvironment& env)
{
    if (env.GSettings.empty())
        return {};
    QProcess process;
    // The child's environment starts empty and gets only env.Variables, so an installed
    // environment fully decides what gsettings sees.
    QProcessEnvironment penv;
    for (const auto& [name, value] : env.Variables)
        penv.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(penv);
    process.start(QString::fromStdString(env.GSettings),
                  {QStringLiteral("list-recursively"), QStringLiteral("org.gnome.system.proxy")});
    // A run longer than three seconds is killed and given up to one more second to end, and
    // nothing is returned.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    std::map<std::string, std::string> host, port;
    std::string mode;
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    std::string line;
    const std::string schema = "org.gnome.system.proxy";
    while (std::getline(lines, line)) {
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        // Lines look like "org.gnome.system.proxy.http host 'proxy'"; lines with fewer than two
        // blanks, or not starting with the schema, are skipped.
        if (b == std::string::npos || line.compare(0, schema.size(), schema) != 0)
            continue;
        // The child is the text between the schema name and the first blank, such as ".http"; it
        // is empty for the schema's own keys such as mode.
        const std::string child = line.substr(schema.size(), a - schema.size());
        const std::string key = line.substr(a + 1, b - a - 1);
        const std::string value = Utf8ToCp1252(GVariantText(Trim(line.substr(b + 1))));
        if (child.empty() && key == "mode")
            mode = value;
        else if (!child.empty() && key == "host")
            host[child.substr(1)] = value;
        else if (!child.empty() && key == "port")
            port[child.substr(1)] = value;
    }
    if (mode != "manual")
        return {};
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* p : kProtocols)
        entries.emplace_back(p, host[p].empty() ? std::string() : host[p] + ":" + port[p]);
    return PerProtocolText(entries);
}

// KDE's manual proxy settings ("ProxyType=1" in kioslaverc) as per-protocol text. KDE writes
// "scheme://host port"; older versions "scheme://host:port".
std::string KdeProxyText(const TProxySourceEnvironment& env)
{
    const std::string path = env.ConfigDir() + "/kioslaverc";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    const TIniFile ini(path);
    const char* const kSection = "Proxy Settings";
    // Only manual configuration (ProxyType 1) is read; other modes and a missing key give empty
    // text.
    if (ini.ReadInteger(kSection, "ProxyType", 0) != 1)
        return {};
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* p : kProtocols) {
        std::string value = Utf8ToCp1252(ini.ReadString(kSection, std::string(p) + "Proxy", ""));
        if (const size_t scheme = value.find("://"); scheme != std::string::npos)
            value = value.substr(scheme + 3);
        while (!value.empty() && value.back() == '/')
            value.pop_back();
        if (const size_t blank = value.find_first_of(" \t"); blank != std::string::npos)
            value = value.substr(0, blank) + ":" + Trim(value.substr(blank + 1));
        entries.emplace_back(p, value);
    }
    return PerProtocolText(entries);
}

// The match needs exactly one blank after the comma. For user_pref("network.proxy.http_port",
// 3128); the result is "3128", the text up to the first ')' after the name.
std::optional<std::string> PrefRaw(const std::string& prefs, const std::string& name)
{
    const std::string key = "user_pref(\"" + name + "\", ";
    const size_t at = prefs.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    const size_t start = at + key.size();
    const size_t end = prefs.find(')', start);
    if (end == std::string::npos)
        return std::nullopt;
    return prefs.substr(start, end - start);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TProxySourceEnvironment TProxySourceEnvironment::FromProcess()
{
    TProxySourceEnvironment env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        env.Variables[name.toStdString()] = system.value(name).toStdString();
    // GSettings stays empty when gsettings is not on the PATH, which disables the GNOME reader.
    env.GSettings = QStandardPaths::findExecutable(QStringLiteral("gsettings")).toStdString();
    return env;
}

std::string TProxySourceEnvironment::Get(const std::string& name) const
{
    const auto it = Variables.find(name);
    return it == Variables.end() ? std::string() : it->second;
}

// XDG_CONFIG_HOME counts only as an absolute path; otherwise HOME plus "/.config" is used, giving
// "/.config" when HOME is unset.
std::string TProxySourceEnvironment::ConfigDir() const
{
    const std::string xdg = Get("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/')
        return xdg;
    return Get("HOME") + "/.config";
}

TProxySourceEnvironment CurrentProxySources()
{
    // Returns a copy, so callers cannot change the installed environment.
    return Installed() ? *Installed() : TProxySourceEnvironment::FromProcess();
}

void InstallProxySources(const TProxySourceEnvironment* sources)
{
    // The environment is copied, so the caller's object need not outlive the call; nullptr removes
    // it and goes back to the process environment.
    Installed() = sources ? std::make_unique<TProxySourceEnvironment>(*sources) : nullptr;
}

TProxySlots ReadSystemProxy(const TProxySourceEnvironment& env)
{
    if (TProxySlots found = SlotsFromEnvironment(env); found.Any())
        return found;
    if (TProxySlots found = SlotsFromProxyServer(GnomeProxyText(env)); found.Any())
        return found;
    return SlotsFromProxyServer(KdeProxyText(env));
}

TProxySlots SlotsFromProxyServer(const std::string& text)
{
    TProxySlots found;
    // Text without '=' is one "host:port" for HTTP; empty text has no colon and gives disabled
    // slots.
    if (text.find('=') == std::string::npos) {
        found.Http = SlotFromEntry(text, "HTTP");
        return found;
    }
    bool http = false, socks = false;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        entry = Trim(entry);
        // Only the first http= and the first socks= entry count, matched case-insensitively;
        // "ftp=f:21;http=h:8080;socks=s:1080" gives HTTP h:8080 and SOCKS4 s:1080.
        if (!http && StartsWithNoCase(entry, "http=")) {
            found.Http = SlotFromEntry(entry.substr(5), "HTTP");
            http = true;
        } else if (!socks && StartsWithNoCase(entry, "socks=")) {
            found.Socks = SlotFromEntry(entry.substr(6), "SOCKS4");
            socks = true;
        }
    }
    return found;
}

TProxyInfo ProxyFromUrl(const std::string& url, const std::string& defaultScheme)
{
    std::string rest = Trim(url);
    std::string scheme = defaultScheme;
    if (const size_t s = rest.find("://"); s != std::string::npos) {
        // The scheme is compared in lower case; schemes not listed below, https among them, give a
        // disabled proxy.
        scheme = AnsiLowerCase(rest.substr(0, s));
        rest = rest.substr(s + 3);
    }
    std::string kind;
    if (scheme == "http")
        kind = "HTTP";
    else if (scheme == "socks4" || scheme == "socks")
        kind = "SOCKS4";
    else if (scheme == "socks4a")
        kind = "SOCKS4a";
    else if (scheme == "socks5")
        kind = "SOCKS5";
    else if (scheme == "socks5h")
        kind = "SOCKS5h"; // the proxy looks the names up (an ssh tunnel's way)
    else
        return {};
    // Path, query and fragment are dropped before user info and port are looked for.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    std::string user, password;
    if (const size_t at = rest.rfind('@'); at != std::string::npos) {
        const std::string info = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const size_t colon = info.find(':');
        user = PercentDecoded(info.substr(0, colon));
        if (colon != std::string::npos)
            password = PercentDecoded(info.substr(colon + 1));
    }
    // An IPv6 address keeps its brackets, as the transport hands it on.
    const size_t hostEnd = rest.size() > 0 && rest[0] == '[' ? rest.find(']') : 0;
    // The port colon is searched for after the closing bracket, so "[::1]:1080" gives host "[::1]"
    // and port 1080. Without a ']' the search starts at 0, and without any colon the proxy stays
    // disabled.
    const size_t colon = rest.find(':', hostEnd == std::string::npos ? 0 : hostEnd);
    if (colon == std::string::npos)
        return {};
    TProxyInfo proxy =
        EnabledProxy(kind, rest.substr(0, colon), Decimal(rest.substr(colon + 1)).value_or(0));
    proxy.UserCode = Utf8ToCp1252(user);
    proxy.Password = Utf8ToCp1252(password);
    return proxy;
}

std::string FirefoxPrefsFile(const TProxySourceEnvironment& env)
{
    const std::string home = env.Get("HOME");
    if (home.empty())
        return {};
    // Three profile locations under HOME are tried in order; the first that yields an existing
    // prefs.js is returned.
    for (const char* sub : {"/.mozilla/firefox", "/snap/firefox/common/.mozilla/firefox",
                            "/.var/app/org.mozilla.firefox/.mozilla/firefox"}) {
        const std::string dir = home + sub;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(dir + "/profiles.ini", ec))
            continue;
        const TIniFile ini(dir + "/profiles.ini");
        std::vector<std::string> profiles;
        std::string path;
        for (const std::string& section : ini.Sections()) {
            if (StartsWithNoCase(section, "Profile"))
                profiles.push_back(section);
            // The profile the installed Firefox starts with.
            else if (path.empty() && StartsWithNoCase(section, "Install"))
                path = ini.ReadString(section, "Default", "");
        }
        // A path not starting with '/' is taken as relative to the profiles directory. For an
        // Install default, the IsRelative flag of the Profile section with the same Path overrides
        // this.
        bool relative = !path.empty() && path[0] != '/';
        if (path.empty()) {
            // The profile marked as default, else the first one.
            std::string chosen = profiles.empty() ? std::string() : profiles.front();
            for (const std::string& p : profiles) {
                if (ini.ReadInteger(p, "Default", 0) == 1) {
                    chosen = p;
                    break;
                }
            }
            if (chosen.empty())
                continue;
            path = ini.ReadString(chosen, "Path", "");
            // IsRelative defaults to 1 when the key is missing.
            relative = ini.ReadInteger(chosen, "IsRelative", 1) != 0;
        } else {
            for (const std::string& p : profiles)
                if (ini.ReadString(p, "Path", "") == path)
                    relative = ini.ReadInteger(p, "IsRelative", 1) != 0;
        }
        if (path.empty())
            continue;
        const std::string prefs = (relative ? dir + "/" + path : path) + "/prefs.js";
        if (std::filesystem::is_regular_file(prefs, ec))
            return prefs;
    }
    return {};
}

TProxySlots ReadFirefoxProxy(const TProxySourceEnvironment& env)
{
    const std::string file = FirefoxPrefsFile(env);
    // Without a prefs file both slots stay disabled.
    return file.empty() ? TProxySlots{} : SlotsFromPrefs(ReadWholeFile(file));
}

TProxySlots SlotsFromPrefs(const std::string& prefs)
{
    TProxySlots found;
    // Only manual configuration (network.proxy.type 1) is read; a missing type counts as 0 and
    // gives empty slots.
    if (PrefNumber(prefs, "network.proxy.type", 0) != 1)
        return found;
    if (const std::string socks = PrefText(prefs, "network.proxy.socks", ""); !socks.empty()) {
        // Firefox's SOCKS settings: version 5 unless set to 4; with remote name lookup the
        // names go to the proxy (SOCKS4a, SOCKS5h).
        const bool remoteDns =
            PrefRaw(prefs, "network.proxy.socks_remote_dns").value_or("") == "true";
        std::string kind = remoteDns ? "SOCKS5h" : "SOCKS5";
        if (PrefNumber(prefs, "network.proxy.socks_version", 5) == 4)
            kind = remoteDns ? "SOCKS4a" : "SOCKS4";
        found.Socks = EnabledProxy(kind, socks, PrefNumber(prefs, "network.proxy.socks_port", 0));
    } else if (const std::string old = PrefText(prefs, "network.hosts.socks_server", "");
               !old.empty()) {
        found.Socks =
            EnabledProxy("SOCKS4", old, PrefNumber(prefs, "network.hosts.socks_serverport", 1080));
    }
    if (const std::string http = PrefText(prefs, "network.proxy.http", ""); !http.empty())
        found.Http = EnabledProxy("HTTP", http, PrefNumber(prefs, "network.proxy.http_port", 0));
    return found;
}

std::string PrefText(const std::string& prefs, const std::string& name, const std::string& def)
{
    const std::optional<std::string> raw = PrefRaw(prefs, name);
    if (!raw)
        return def;
    // The first and last characters are removed as the quotes: "\"proxy.lan\"" gives proxy.lan. A
    // missing preference gives def, and a raw value shorter than two characters gives an empty
    // string.
    return raw->size() < 2 ? std::string() : Utf8ToCp1252(raw->substr(1, raw->size() - 2));
}

int PrefNumber(const std::string& prefs, const std::string& name, int def)
{
    const std::optional<std::string> raw = PrefRaw(prefs, name);
    // Decimal trims the raw text first; a missing or non-numeric value gives def, so a quoted
    // number counts as missing.
    return raw ? Decimal(*raw).value_or(def) : def;
}

} // namespace riz
