#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace riz {

// CSV as spreadsheets write and read it (RFC 4180): fields with the separator, a quote, a line
// break or spaces at either end are quoted, quotes doubled. Texts are UTF-8.
std::string CsvField(std::string_view text, char separator);
// One record with its CRLF.
std::string CsvRecord(const std::vector<std::string>& fields, char separator);
// What the program's exports begin with: a UTF-8 byte order mark, so that spreadsheets read
// the umlauts as UTF-8.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct TCsvTable
{
    char Separator = ';';
    // Records with their fields; Lines[i] is the line a record starts on (1-based), for
    // messages about it.
    std::vector<std::vector<std::string>> Records;
    std::vector<int> Lines;
    // A quoted field that was still open at the end of the text.
    bool Unterminated = false;
};

// Reads CSV text: a leading BOM is skipped; the separator is the one of ';', ',' and TAB that
// occurs most often outside quotes in the first record; CRLF, LF and CR end records (not
// inside quotes); blank lines are skipped.
TCsvTable ParseCsv(std::string_view text);

// Writes the bytes to the file through a temporary file in the same folder that replaces it
// at the end, so a failed write leaves an existing file as it was. False with a message when
// it could not be written.
bool SaveFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

} // namespace riz
