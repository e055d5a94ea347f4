#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace riz {

// The program's commands beside the window ("riz-avivaze --version", ...). Returns the exit
// status when the arguments name a command, nothing when they are for the window ("popup" or
// none). Output goes to `out`, messages to `err`.
std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err);

} // namespace riz
