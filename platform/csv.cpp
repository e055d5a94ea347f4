/*
 * Writes and reads CSV text. CsvField and CsvRecord quote and join fields for export. TCsvReader
 * picks a separator from the first record, and then each call to Next walks the text character by
 * character from m_pos and returns one record; the position and the line count carry over between
 * calls. ParseCsv drives the reader over a whole text into a table, and SaveFileAtomically writes
 * bytes through QSaveFile with permissions for the owner alone.
 */
#include "platform/csv.h"

#include <QSaveFile>
#include <QString>

namespace riz {

std::string CsvField(std::string_view text, char separator)
{
    // With ';' as separator, a;b becomes "a;b" and say "hi" becomes "say ""hi""". Spaces at either
    // end are quoted as well, so a reader that trims fields keeps them.
    const bool quote =
        text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos ||
        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CsvRecord(const std::vector<std::string>& fields, char separator)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        line += CsvField(fields[i], separator);
    }
    // Every record ends in CRLF, the last one included.
    line += "\r\n";
    return line;
}

namespace {

// Counting stops at the first line break outside quotes, so only the first record counts. A
// doubled quote toggles the state twice and leaves it as it was. Ties go to ';': TAB needs more
// than both others, and ',' needs more than ';'. For example, a,b;c gives one comma and one
// semicolon, so ';' wins.
char DetectSeparator(std::string_view text)
{
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    if (tabs > semicolons && tabs > commas)
        return '\t';
    return commas > semicolons ? ',' : ';';
}

} // namespace

TCsvReader::TCsvReader(std::string_view text) : m_text(text)
{
    // The BOM is dropped before detection so that its bytes do not join the first field.
    if (m_text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        m_text.remove_prefix(kUtf8Bom.size());
    m_separator = DetectSeparator(m_text);
}

bool TCsvReader::Next(TCsvRecord& record)
{
    // Every field of the record is reset, because the caller may reuse one TCsvRecord for all
    // calls.
    record.Fields.clear();
    record.FieldCount = 0;
    record.DroppedText = false;
    record.FirstLineEnd = 0;
    const std::string_view text = m_text;
    const std::size_t n = text.size();
    const char sep = m_separator;
    bool any = false;             // the record has a character (a blank line has none)
    bool quoted = false;          // inside a quoted field
    bool fieldQuoted = false;     // the current field began with a quote
    bool fieldEmpty = true;       // the current field has no character yet
    std::string* field = nullptr; // the current field, unless it is beyond the limit
    const auto startField = [&] {
        ++record.FieldCount;
        fieldQuoted = false;
        fieldEmpty = true;
        field = nullptr;
        // Fields beyond m_maxFields still count in FieldCount but get no string. field stays null,
        // and append only notes whether such a field held anything other than blanks.
        if (record.Fields.size() < m_maxFields)
            field = &record.Fields.emplace_back();
    };
    const auto append = [&](char c) {
        if (field)
            field->push_back(c);
        else if (c != ' ' && c != '\t')
            record.DroppedText = true;
        fieldEmpty = false;
    };
    while (m_pos < n) {
        const char c = text[m_pos];
        if (quoted) {
            if (c == '"') {
                // Inside quotes, a doubled quote is one literal quote and a single quote closes
                // the field. Text after the closing quote is appended as plain text up to the next
                // separator.
                if (m_pos + 1 < n && text[m_pos + 1] == '"') {
                    append('"');
                    m_pos += 2;
                } else {
                    quoted = false;
                    ++m_pos;
                }
                continue;
            }
            // A CRLF counts as one line at its LF, and a lone CR or LF counts at itself. The first
            // such break sets FirstLineEnd to the offset just after it.
            if (c == '\n' || (c == '\r' && (m_pos + 1 >= n || text[m_pos + 1] != '\n'))) {
                ++m_line;
                if (record.FirstLineEnd == 0)
                    record.FirstLineEnd = m_pos + 1;
            }
            append(c);
            ++m_pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && m_pos + 1 < n && text[m_pos + 1] == '\n')
                ++m_pos;
            ++m_pos;
            ++m_line;
            // Blank lines leave any false and are skipped, so Line is the line of the record's
            // first character.
            if (any)
                return true;
            continue; // a blank line
        }
        if (!any) {
            any = true;
            record.Line = m_line;
            startField();
        }
        if (c == sep) {
            startField();
        } else if (c == '"' && fieldEmpty && !fieldQuoted) {
            quoted = fieldQuoted = true;
        } else {
            // A quote inside an unquoted field, or text after a closing quote, stays as it is.
            append(c);
        }
        ++m_pos;
    }
    // An open quote at the end of the text marks the reader as unterminated, and the partial
    // record is still returned.
    if (quoted)
        m_unterminated = true;
    return any;
}

TCsvTable ParseCsv(std::string_view text)
{
    TCsvTable table;
    TCsvReader reader(text);
    table.Separator = reader.Separator();
    TCsvRecord record;
    while (reader.Next(record)) {
        // Moving the fields out is sound because Next clears them at the start of the next call.
        table.Records.push_back(std::move(record.Fields));
        table.Lines.push_back(record.Line);
    }
    table.Unterminated = reader.Unterminated();
    return table;
}

bool SaveFileAtomically(const std::string& path, std::string_view bytes, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    // An export holds the user's contacts or messages: readable by the user alone, whatever
    // the umask (and whatever an older file of that name allowed), as the program's own files.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        // Without commit, QSaveFile discards its temporary file, so the old file stays.
        // errorString names the step that failed.
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace riz
