/*
 * String helpers for folder paths whose names each end in ";". Case is ignored through one
 * 256-entry table, built on first use from AnsiLowerCase, so LowerPath, SamePath and the prefix
 * checks map each byte by a lookup instead of making lower-cased copies. Callers that compare many
 * paths against one lower-case that side once and use the Lower variants.
 */
#include "organizer/folderpath.h"

#include "platform/text.h"

#include <array>

namespace riz {
namespace {

// The lower case of every byte, as AnsiLowerCase gives it, so that comparing a long table of
// paths needs no copies.
const std::array<unsigned char, 256>& LowerTable()
{
    // Each byte is lower-cased by running AnsiLowerCase once over a string holding every byte
    // value from 0 to 255 in order; the static is built on the first call only.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        std::string all(256, '\0');
        for (int c = 0; c < 256; ++c)
            all[static_cast<std::size_t>(c)] = static_cast<char>(c);
        const std::string lower = AnsiLowerCase(all);
        for (int c = 0; c < 256; ++c)
            t[static_cast<std::size_t>(c)] =
                static_cast<unsigned char>(lower[static_cast<std::size_t>(c)]);
        return t;
    }();
    return table;
}

bool EqualLower(std::string_view text, std::string_view lower)
{
    const auto& table = LowerTable();
    // Only lower.size() bytes are read, so the callers check first that text is at least that
    // long.
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (table[static_cast<unsigned char>(text[i])] != static_cast<unsigned char>(lower[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SplitFolderPath(std::string_view path)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    // Example: "a;b;c" yields "a" and "b"; the trailing "c" has no ";" and is dropped, and a path
    // without any ";" yields no names.
    for (std::size_t end = path.find(';'); end != std::string_view::npos;
         end = path.find(';', start)) {
        names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string ParentFolderPath(std::string_view path)
{
    // A path without a trailing ";" keeps everything up to and including its last ";": "A;B;x"
    // gives "A;B;", and "x" gives an empty path.
    if (path.empty() || path.back() != ';')
        return std::string(
            path.substr(0, path.rfind(';') == std::string_view::npos ? 0 : path.rfind(';') + 1));
    // Looks for the ";" before the final one: "A;B;" gives "A;", and "A;" finds none and gives an
    // empty path.
    const std::size_t previous = path.rfind(';', path.size() - 2);
    return previous == std::string_view::npos ? std::string()
                                              : std::string(path.substr(0, previous + 1));
}

std::string ProgramFolderPath(std::string_view path)
{
    const std::size_t first = path.find(';');
    return first == std::string_view::npos ? std::string() : std::string(path.substr(0, first + 1));
}

int FolderPathDepth(std::string_view path)
{
    int depth = 0;
    for (const char c : path)
        depth += c == ';' ? 1 : 0;
    return depth;
}

std::string LowerPath(std::string_view path)
{
    const auto& table = LowerTable();
    std::string out(path);
    for (char& c : out)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

bool SamePathLower(std::string_view path, std::string_view lowerOther)
{
    // The sizes are compared first because EqualLower reads only as many bytes as the lower side
    // has.
    return path.size() == lowerOther.size() && EqualLower(path, lowerOther);
}

bool SamePath(std::string_view a, std::string_view b)
{
    // Here both sides go through the table, for two paths neither of which is lower-cased yet.
    if (a.size() != b.size())
        return false;
    const auto& table = LowerTable();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (table[static_cast<unsigned char>(a[i])] != table[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

bool PathBeginsWithLower(std::string_view path, std::string_view lowerPrefix)
{
    return path.size() >= lowerPrefix.size() && EqualLower(path, lowerPrefix);
}

std::string ReplacePathPrefix(std::string_view path, std::size_t oldPrefixLength,
                              std::string_view newPrefix)
{
    // oldPrefixLength is taken as given; example: "A;B;C;" with length 4 and "X;" gives "X;C;".
    std::string out(newPrefix);
    out.append(path.substr(oldPrefixLength));
    return out;
}

} // namespace riz
