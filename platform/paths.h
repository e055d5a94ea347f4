#pragma once

#include <string>

namespace riz {

// The running program file ("/proc/self/exe"); empty when it cannot be found.
std::string ExecutablePath();

// The program folder, where the INI file and db/ live: $RIZ_AVIVAZE_HOME when set, else the
// default one. No trailing slash.
std::string ProgramFolder();
std::string ProgramFolderFor(const std::string& executable);
// The default program folder: for an installed program (see InstalledDataFolderFor)
// ~/.local/share/riz-avivaze; else the executable's folder when it is writable (a build tree),
// else ~/.local/share/riz-avivaze.
std::string DefaultProgramFolder();
std::string DefaultProgramFolderFor(const std::string& executable);
// Whether two paths name the same folder (after making them absolute and resolving links).
bool SameFolder(const std::string& a, const std::string& b);

// The read-only data an installation puts beside the program: <prefix>/share/riz-avivaze for
// an executable in <prefix>/bin. Empty when that folder does not exist (a build tree).
std::string InstalledDataFolderFor(const std::string& executable);

// Where the program reads its own data files (the string table): $RIZ_AVIVAZE_DATA when set,
// else the installed data folder, else the source tree's resources/ the build was made from
// (when it is still there). Empty when there is none; callers then use their compiled-in copy.
std::string DataFolder();
std::string DataFolderFor(const std::string& executable);

// Creates the folder and its parents when missing (owner-only); an existing one is left alone.
bool MakeFolder(const std::string& path);

// Creates the folder (and its parents) and makes it readable by its owner only. False when
// it cannot be created.
bool MakeOwnerOnlyFolder(const std::string& path);

} // namespace riz
