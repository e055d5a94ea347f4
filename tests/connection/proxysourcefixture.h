#pragma once

#include "connection/proxysources.h"
#include "tests/support/testpaths.h"

#include <QStandardPaths>

#include <filesystem>
#include <map>
#include <string>

namespace riz::test {

// A home folder of its own for the proxy sources: a copy of a fixture below
// tests/data/connection/ (or empty), with GNOME's settings read from a key file in it, so that
// nothing of the machine's own settings is read and nothing is written into the sources.
inline TProxySourceEnvironment
FixtureSources(const std::string& fixture, const std::map<std::string, std::string>& variables = {})
{
    const std::string home = TempDir("riz-proxy-home");
    if (!fixture.empty())
        std::filesystem::copy(DataFile("connection/" + fixture), home,
                              std::filesystem::copy_options::recursive);
    TProxySourceEnvironment env;
    env.Variables = variables;
    env.Variables["HOME"] = home;
    env.Variables["XDG_CONFIG_HOME"] = home + "/.config";
    env.Variables["GSETTINGS_BACKEND"] = "keyfile";
    env.GSettings = QStandardPaths::findExecutable(QStringLiteral("gsettings")).toStdString();
    return env;
}

} // namespace riz::test
