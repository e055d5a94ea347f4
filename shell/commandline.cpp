#include "shell/commandline.h"

#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace riz {

namespace {

// Texts of the string table are Windows-1252; a terminal wants UTF-8.
std::string Text(int id)
{
    return Cp1252ToUtf8(LoadStr(id));
}

int PrintVersion(std::ostream& out)
{
    out << "riz-avivaze " << Cp1252ToUtf8(LoadStr(50001)) << "\n";
    out << Format(Text(51911), ProgramFolder()) << "\n";
    const std::string table = StringTableFile();
    out << Format(Text(51912), table.empty() ? Text(51913) : table) << "\n";
    return 0;
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err)
{
    if (args.empty())
        return std::nullopt;
    if (args[0] == "--version")
        return PrintVersion(out);
    return std::nullopt;
}

} // namespace riz
