/*
 * Builds the process-wide numbered string table once. The compiled-in table is parsed first, then
 * strings.tsv from DataFolder() is laid over it id by id. Every lookup goes through Loaded(), so
 * the first lookup from any thread triggers the file read. An id absent from the table goes to the
 * handler set by SetMissingStringHandler, or to the trace when no handler is set.
 */
#include "platform/strings.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/trace.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace riz {
namespace detail {
extern const unsigned char kStringTable[];
extern const std::size_t kStringTableSize;
} // namespace detail

namespace {

struct TLoadedTable
{
    std::unordered_map<int, std::string> Texts;
    std::string File;
};

const TLoadedTable& Loaded()
{
    static TLoadedTable table;
    static std::once_flag once;
    // call_once lets the first caller load the table while concurrent callers wait. An early
    // return leaves only the compiled-in texts, with File empty.
    std::call_once(once, [] {
        table.Texts = ParseStringTable(std::string_view(
            reinterpret_cast<const char*>(detail::kStringTable), detail::kStringTableSize));
        const std::string folder = DataFolder();
        if (folder.empty())
            return;
        const std::string path = folder + "/strings.tsv";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return;
        std::ostringstream text;
        text << in.rdbuf();
        // A file of an older installation may lack newer ids: those keep the compiled-in text.
        for (auto& [id, value] : ParseStringTable(text.str()))
            table.Texts[id] = std::move(value);
        // Set only once the file has opened, so an empty StringTableFile() means no file was used.
        table.File = path;
    });
    return table;
}

const std::unordered_map<int, std::string>& Table()
{
    return Loaded().Texts;
}

MissingStringHandler& Handler()
{
    static MissingStringHandler handler;
    return handler;
}

} // namespace

std::unordered_map<int, std::string> ParseStringTable(std::string_view tsv)
{
    std::unordered_map<int, std::string> table;
    const char* p = tsv.data();
    const char* end = p + tsv.size();
    // Skips those three leading bytes so that the first line's id still parses.
    if (tsv.size() >= 3 && tsv.substr(0, 3) == "\xEF\xBB\xBF")
        p += 3;
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n')
            ++eol;
        std::string line(p, eol);
        // On a last line without a newline, eol equals end, so p moves past end and the loop
        // stops.
        p = eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        // The id must be all digits up to the first tab: "12\tx" is kept, while "1a\tx", "\tx" and
        // "12 x" are skipped.
        if (tab == 0 || tab == std::string::npos || line.find_first_not_of("0123456789") != tab)
            continue;
        const int id = std::atoi(line.substr(0, tab).c_str());
        std::string text;
        const std::string raw = line.substr(tab + 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            // Any other escape, or a final backslash, is copied as it stands: a backslash followed
            // by q stays as those two characters.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char n = raw[i + 1];
                if (n == 'n' || n == 't' || n == '\\') {
                    text += n == 'n' ? '\n' : n == 't' ? '\t' : '\\';
                    ++i;
                    continue;
                }
            }
            text += raw[i];
        }
        // A repeated id overwrites the earlier line, so the last one in the text wins.
        table[id] = Utf8ToCp1252(text);
    }
    return table;
}

std::string StringTableFile()
{
    return Loaded().File;
}

std::string LoadStr(int id)
{
    const auto& t = Table();
    auto it = t.find(id);
    if (it != t.end())
        return it->second;
    if (Handler())
        Handler()(id);
    else
        Trace("LoadStr: no string with id " + std::to_string(id));
    return "[" + std::to_string(id) + "]";
}

QString LoadQStr(int id)
{
    return ToQString(LoadStr(id));
}

bool HasStr(int id)
{
    return Table().count(id) != 0;
}

std::vector<int> AllStringIds()
{
    std::vector<int> ids;
    for (const auto& [id, text] : Table())
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void SetMissingStringHandler(MissingStringHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace riz
