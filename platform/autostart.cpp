/*
 * Keeps an XDG autostart desktop entry for the program. AutoStartEntryPath chooses the file,
 * IsAutoStartEnabled looks in it for an Exec line with a value, and SetAutoStartEnabled either
 * removes the file or writes the whole entry to a temporary file and renames it over the old one.
 * ExecValue builds the Exec value from the program path and an optional folder, which env passes
 * on as RIZ_AVIVAZE_HOME.
 */
#include "platform/autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace riz {
namespace {

// The Exec key's quoting of the desktop entry format: each argument in double quotes with
// '"', '`', '$' and '\' escaped, then every '\' of the string value doubled.
std::string QuoteArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string ExecValue(const std::string& program, const std::string& programFolder)
{
    std::string quoted;
    if (!programFolder.empty())
        quoted = "env " + QuoteArgument("RIZ_AVIVAZE_HOME=" + programFolder) + " ";
    quoted += QuoteArgument(program);
    std::string value;
    // The string escaping of the desktop entry comes on top of the argument quoting, so an escaped
    // \" in an argument is written as \\\" in the file.
    for (char c : quoted) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

std::string AutoStartEntryPath()
{
    std::string base;
    // Only an absolute XDG_CONFIG_HOME counts. An empty or relative one falls back to
    // HOME/.config, and to ./.config when HOME is unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else
        base = std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/.config";
    return base + "/autostart/riz-avivaze.desktop";
}

bool IsAutoStartEnabled()
{
    std::ifstream in(AutoStartEntryPath());
    std::string line;
    while (std::getline(in, line)) {
        // The first Exec= line decides, and an empty Exec value reads as disabled. A missing file
        // yields no lines and so false.
        if (line.rfind("Exec=", 0) == 0)
            return line.size() > 5;
    }
    return false;
}

bool SetAutoStartEnabled(bool enabled, const std::string& programPath,
                         const std::string& programFolder)
{
    const std::filesystem::path entry(AutoStartEntryPath());
    std::error_code ec;
    if (!enabled) {
        std::filesystem::remove(entry, ec);
        return !ec;
    }
    std::filesystem::create_directories(entry.parent_path(), ec);
    if (ec)
        return false;
    // The temporary file lies in the same folder as the entry, so the rename replaces the entry in
    // one step.
    const std::filesystem::path temp = entry.parent_path() / ".riz-avivaze.desktop.tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Parvion RIZ Avivaze\n"
               "Exec="
            << ExecValue(programPath, programFolder)
            << "\n"
               "X-GNOME-Autostart-enabled=true\n";
        // A failed write returns before the rename, so an existing entry is kept as it was.
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(temp, entry, ec);
    if (ec) {
        // The leftover temporary file is removed, and the rename's failure alone decides the
        // result.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace riz
