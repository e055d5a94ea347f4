/*
 * Works out the folders the program uses from the running executable's path and two environment
 * variables, and creates folders owner-only. Each function without "For" reads /proc/self/exe and
 * hands the path to its "For" form, so the choice can be driven with any path.
 * InstalledDataFolderFor is shared by both choices. When an executable in <prefix>/bin has an
 * existing <prefix>/share/riz-avivaze, its read-only data comes from there and its user state goes
 * to the home folder.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace riz {

std::string ExecutablePath()
{
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the result is an empty path, which the "For" functions treat
    // as an unknown executable.
    return ec ? std::string() : p.string();
}

namespace {

std::string WithoutTrailingSlash(std::string dir)
{
    // Keeping at least one character leaves the root intact: "///" becomes "/", and "/a/b//"
    // becomes "/a/b".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string UserDataFolder()
{
    const char* userHome = std::getenv("HOME");
    // With HOME unset or empty, the folder becomes "./.local/share/riz-avivaze", relative to the
    // current folder.
    return std::string(userHome && *userHome ? userHome : ".") + "/.local/share/riz-avivaze";
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes an unreadable path count as no folder instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

std::string ProgramFolder()
{
    return ProgramFolderFor(ExecutablePath());
}

std::string ProgramFolderFor(const std::string& executable)
{
    // An empty value counts as unset, so it falls through to the default.
    if (const char* home = std::getenv("RIZ_AVIVAZE_HOME"); home && *home)
        return WithoutTrailingSlash(home);
    return DefaultProgramFolderFor(executable);
}

std::string DefaultProgramFolder()
{
    return DefaultProgramFolderFor(ExecutablePath());
}

std::string DefaultProgramFolderFor(const std::string& executable)
{
    if (executable.empty())
        return UserDataFolder();
    // An installed program keeps its user's data in the user's home, even when it runs as a
    // user who may write to the program's folder (root and /usr/bin).
    if (!InstalledDataFolderFor(executable).empty())
        return UserDataFolder();
    const std::string dir = std::filesystem::path(executable).parent_path().string();
    // access() checks the real user's write permission, so a writable executable folder is used in
    // place.
    if (::access(dir.c_str(), W_OK) == 0)
        return dir;
    return UserDataFolder();
}

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // weakly_canonical resolves the part that exists, so "/tmp/x/../y" and "/tmp/y" compare equal
    // even when y is missing.
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    return ca == cb;
}

std::string InstalledDataFolderFor(const std::string& executable)
{
    if (executable.empty())
        return {};
    const std::filesystem::path bin = std::filesystem::path(executable).parent_path();
    // Only a parent folder named exactly "bin" counts: /usr/bin/riz looks for
    // /usr/share/riz-avivaze.
    if (bin.filename() != "bin")
        return {};
    const std::string data = (bin.parent_path() / "share" / "riz-avivaze").string();
    return IsFolder(data) ? data : std::string();
}

std::string DataFolder()
{
    return DataFolderFor(ExecutablePath());
}

std::string DataFolderFor(const std::string& executable)
{
    if (const char* data = std::getenv("RIZ_AVIVAZE_DATA"); data && *data)
        return WithoutTrailingSlash(data);
    if (std::string installed = InstalledDataFolderFor(executable); !installed.empty())
        return installed;
#ifdef RIZ_BUILD_RESOURCES_DIR
    // Checked at run time, so a build whose source tree has since gone yields empty.
    if (IsFolder(RIZ_BUILD_RESOURCES_DIR))
        return RIZ_BUILD_RESOURCES_DIR;
#endif
    return {};
}

bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    // EEXIST is accepted so that an existing folder passes; the is_directory check below then
    // rejects a file of that name.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return std::filesystem::is_directory(p, ec);
}

bool MakeOwnerOnlyFolder(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    // stat follows links, so a link to a folder passes as a folder.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A folder left by an older installation may be wider open than it should be.
    if ((st.st_mode & 0777) != 0700)
        ::chmod(path.c_str(), 0700);
    return true;
}

} // namespace riz
