#pragma once

#include <cstddef>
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

// One record of a CSV text: its fields (at most the reader's limit, see TCsvReader) and the
// line it starts on (1-based), for messages about it.
struct TCsvRecord
{
    std::vector<std::string> Fields;
    // Fields the record has, also those beyond the limit that were read and not kept.
    std::size_t FieldCount = 0;
    // A field beyond the limit held something other than blanks and tabs.
    bool DroppedText = false;
    int Line = 0;
    // Where the record's first line ends inside a quoted field (the offset after its line
    // break); 0 when the record is one line. A reader of fields that never hold line breaks
    // can take such a record for a quote left open and read on from there (ResumeAt).
    std::size_t FirstLineEnd = 0;
};

// Reads CSV text record by record: a leading BOM is skipped; the separator is the one of ';',
// ',' and TAB that occurs most often outside quotes in the first record; quoted fields with
// doubled quotes and line breaks; CRLF, LF and CR end records (not inside quotes); blank lines
// are skipped. The reader keeps one record at a time and at most MaxFields fields of it, so
// what it holds is bounded by the record's own bytes and that limit, however the text is made
// (a line of millions of separators is millions of fields).
class TCsvReader final
{
public:
    // The text must outlive the reader.
    explicit TCsvReader(std::string_view text);

    char Separator() const { return m_separator; }
    // Fields of a record beyond this many are read and dropped (kDefaultMaxFields at first).
    static constexpr std::size_t kDefaultMaxFields = 1024;
    void SetMaxFields(std::size_t count) { m_maxFields = count; }
    // The next record; false at the end of the text.
    bool Next(TCsvRecord& record);
    // After the end: a quoted field was still open at the end of the text.
    bool Unterminated() const { return m_unterminated; }
    // Bytes of the text read so far, for progress.
    std::size_t Offset() const { return m_pos; }
    // Reads on from that offset, which begins that line (a record's FirstLineEnd).
    void ResumeAt(std::size_t offset, int line)
    {
        m_pos = offset;
        m_line = line;
        m_unterminated = false;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    char m_separator = ';';
    std::size_t m_maxFields = kDefaultMaxFields;
    int m_line = 1;
    bool m_unterminated = false;
};

struct TCsvTable
{
    char Separator = ';';
    // Records with their fields; Lines[i] is the line a record starts on (1-based).
    std::vector<std::vector<std::string>> Records;
    std::vector<int> Lines;
    // A quoted field that was still open at the end of the text.
    bool Unterminated = false;
};

// The whole text at once through TCsvReader: for texts of the program's own size. Reading a
// file a user chose goes record by record (TCsvReader), so that its size does not multiply.
TCsvTable ParseCsv(std::string_view text);

// Writes the bytes to the file through a temporary file in the same folder that replaces it
// at the end, so a failed write leaves an existing file as it was. The file is readable and
// writable by its owner only. False with a message when it could not be written.
bool SaveFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

} // namespace riz
