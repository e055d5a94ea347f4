#pragma once

#include <string>

namespace riz {

// Starting with the desktop session: an XDG autostart entry
// ($XDG_CONFIG_HOME, else ~/.config)/autostart/riz-avivaze.desktop.
std::string AutoStartEntryPath();

// True when the entry exists and names a program.
bool IsAutoStartEnabled();

// Writes the entry starting programPath, or removes it. A program folder that is not the
// default one goes into the entry as RIZ_AVIVAZE_HOME, so that the session starts the program
// with its own data; empty: the default folder. False when the autostart folder cannot be
// made or the entry cannot be written or removed.
bool SetAutoStartEnabled(bool enabled, const std::string& programPath,
                         const std::string& programFolder = {});

} // namespace riz
