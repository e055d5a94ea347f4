#include "platform/csv.h"

#include <QSaveFile>
#include <QString>

namespace riz {

std::string CsvField(std::string_view text, char separator)
{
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
    line += "\r\n";
    return line;
}

namespace {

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

TCsvTable ParseCsv(std::string_view text)
{
    TCsvTable table;
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        text.remove_prefix(kUtf8Bom.size());
    table.Separator = DetectSeparator(text);
    const char sep = table.Separator;

    std::vector<std::string> record;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool fieldQuoted = false; // the current field began with a quote
    bool any = false;         // the record has a character (a blank line has none)
    int line = 1;
    int recordLine = 1;
    auto endRecord = [&] {
        if (any) {
            record.push_back(std::move(field));
            table.Records.push_back(std::move(record));
            table.Lines.push_back(recordLine);
        }
        record.clear();
        field.clear();
        fieldQuoted = false;
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!any)
            recordLine = line;
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++line;
            endRecord();
            continue;
        }
        any = true;
        if (c == sep) {
            record.push_back(std::move(field));
            field.clear();
            fieldQuoted = false;
        } else if (c == '"' && field.empty() && !fieldQuoted) {
            quoted = fieldQuoted = true;
        } else {
            // A quote inside an unquoted field, or text after a closing quote, stays as it is.
            field += c;
        }
    }
    table.Unterminated = quoted;
    endRecord();
    return table;
}

bool SaveFileAtomically(const std::string& path, std::string_view bytes, std::string& error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace riz
