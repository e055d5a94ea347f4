#pragma once

#include "shell/clirequest.h"

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace riz {

// The arguments of a command read into a request; the usage error's text (UTF-8) when they
// do not make one. Relative file names become absolute (the running program has another
// working folder). The text is read from `in` when the arguments give none.
struct TParsedCommand
{
    TCliRequest Request;
    bool Json = false;
    bool Help = false;
    std::string Error;              // empty: fine
    std::vector<std::string> Notes; // what was replaced in the text or the receivers (UTF-8)
};
TParsedCommand ParseCommand(const std::vector<std::string>& args, std::istream& in);

// What a result says to a person (UTF-8 lines): the receivers, the message, the details.
std::string FormatCliResult(const TCliResult& result);

// The program's commands beside the window ("riz-avivaze send ...", "--version", ...).
// Returns the exit status when the arguments name a command, nothing when they are for the
// window ("popup" or none). Output goes to `out`, messages to `err`.
std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::istream& in,
                                  std::ostream& out, std::ostream& err);

} // namespace riz
