#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace riz {

// Folder paths of the organizer: the folder names from the program folder down, each followed
// by ";" ("Gesendete SMS;Freunde;"). Names and paths compare without regard to case, both
// sides lower-cased in the Windows-1252 code page.

// The names of a path in order. A text after the last ";" is no complete name and is left out.
std::vector<std::string> SplitFolderPath(std::string_view path);
// The path of the parent folder: every name but the last, each with its ";". Empty for a
// program folder's path.
std::string ParentFolderPath(std::string_view path);
// The program folder's path (the text up to and including the first ";"); empty when there is
// no ";".
std::string ProgramFolderPath(std::string_view path);
// The number of names in the path.
int FolderPathDepth(std::string_view path);

std::string LowerPath(std::string_view path);
// path equals lowerOther, which is already lower-cased.
bool SamePathLower(std::string_view path, std::string_view lowerOther);
bool SamePath(std::string_view a, std::string_view b);
// path begins with lowerPrefix, which is already lower-cased.
bool PathBeginsWithLower(std::string_view path, std::string_view lowerPrefix);
// path with its beginning, which is oldPrefix without regard to case, replaced by newPrefix.
std::string ReplacePathPrefix(std::string_view path, std::size_t oldPrefixLength,
                              std::string_view newPrefix);

} // namespace riz
