/*
 * Writes the address book out as vCard 4.0 or semicolon CSV, and reads contacts back from CSV
 * files. Both exports go through ExportContacts, which turns each visible row into UTF-8 texts.
 * The import path is ReadContactsCsvFile, which reads the file on another thread, then
 * ReadContactsCsv, which maps header names to columns through aliases and converts each row to
 * Windows-1252 values cut to the book's sizes, collecting numbered problems. ImportContacts then
 * hands the contacts to TContactTakeOver and maps the clash dialog's answers to its choices.
 */
#include "sms/addressbookexport.h"
#include "sms/contacttakeover.h"

#include "data/addressbookindex.h"
#include "data/clientdataset.h"
#include "data/datamoduleaddresses.h"
#include "platform/csv.h"
#include "platform/eventturns.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/userfile.h"
#include "sms/formwhatdowithcontact.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>

#include <QString>

namespace riz {

// Same order as the fields AddressBookToCsv writes; ColumnOf recognizes each of these names, so an
// exported file reads back in.
const std::vector<std::string> kContactCsvHeader = {
    "Name", "E-Mail", "Handy", "Tel. Privat", "Tel. B\xC3\xBCro", "Geburtstag", "Verteiler"};

namespace {

// A birthday with this year has no known year: vCard writes "--mmdd", and SplitBirthday reads 9999
// back as no year.
constexpr int kUnknownYear = 9999;
// Names and list names are cut to this many bytes after conversion to Windows-1252.
constexpr size_t kNameSize = 100;

// One contact of the book as the exports write it (UTF-8).
struct TExportContact
{
    std::string Name, Email, CellPhone, HomePhone, WorkPhone;
    bool HasBirthday = false;
    int Year = 0, Month = 0, Day = 0;
    std::vector<std::string> Lists;
};

// One contact per visible row, in row order. A birthday is taken only when its value holds a
// double, so an empty cell gives none.
std::vector<TExportContact> ExportContacts(const TClientDataSet& book)
{
    const TAddressBookColumns col(book);
    std::vector<TExportContact> out;
    out.reserve(static_cast<size_t>(book.RecordCount()));
    for (int i = 0; i < book.RecordCount(); ++i) {
        const auto& values = book.VisibleRow(i).Values;
        TExportContact c;
        c.Name = Cp1252ToUtf8(ValueText(values[col.Name]));
        c.Email = Cp1252ToUtf8(ValueText(values[col.Email]));
        c.CellPhone = Cp1252ToUtf8(ValueText(values[col.CellPhone]));
        c.HomePhone = Cp1252ToUtf8(ValueText(values[col.HomePhone]));
        c.WorkPhone = Cp1252ToUtf8(ValueText(values[col.WorkPhone]));
        if (const auto* date = std::get_if<double>(&values[col.Birthday])) {
            c.HasBirthday = true;
            DecodeBirthday(*date, c.Year, c.Month, c.Day);
        }
        for (const std::string& list : SplitGroupList(ValueText(values[col.Lists])))
            c.Lists.push_back(Cp1252ToUtf8(list));
        out.push_back(std::move(c));
    }
    return out;
}

// A text value of a vCard property: backslash, comma, semicolon and line breaks escaped.
std::string VCardText(std::string_view text)
{
    // Example: "a,b;c" becomes "a\,b\;c". A CR directly before LF is skipped, so a CRLF pair gives
    // one "\n", as does a lone CR or LF.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ',' || c == ';')
            out += '\\', out += c;
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        else if (c == '\n' || c == '\r')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A content line folded after 75 octets, never inside a UTF-8 sequence.
void AppendFolded(std::string& out, const std::string& line)
{
    // Example: a 160-byte ASCII line gives 75 bytes, then a space plus 74, then a space plus 11,
    // each ending in CRLF.
    size_t start = 0;
    size_t limit = 75;
    while (line.size() - start > limit) {
        size_t cut = start + limit;
        // Steps back over continuation bytes (10xxxxxx) so the break falls before the lead byte of
        // a character.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = 74; // the folded line begins with the space
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

std::string TwoDigits(int value)
{
    // "%02d": 3 gives "03".
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

// One BEGIN/END block per contact. FN is always written, even when empty; the other properties
// only when they have text.
std::string AddressBookToVCard(const TClientDataSet& book)
{
    std::string out;
    for (const TExportContact& c : ExportContacts(book)) {
        AppendFolded(out, "BEGIN:VCARD");
        AppendFolded(out, "VERSION:4.0");
        AppendFolded(out, "PRODID:-//Parvion//RIZ Avivaze//DE");
        AppendFolded(out, "FN:" + VCardText(c.Name));
        if (!c.Email.empty())
            AppendFolded(out, "EMAIL:" + VCardText(c.Email));
        // Numbers as the user typed them ("0172 5555555") are text, not tel: addresses.
        if (!c.CellPhone.empty())
            AppendFolded(out, "TEL;VALUE=text;TYPE=cell:" + VCardText(c.CellPhone));
        if (!c.HomePhone.empty())
            AppendFolded(out, "TEL;VALUE=text;TYPE=home:" + VCardText(c.HomePhone));
        if (!c.WorkPhone.empty())
            AppendFolded(out, "TEL;VALUE=text;TYPE=work:" + VCardText(c.WorkPhone));
        // Known year: "BDAY:19850307"; kUnknownYear: "BDAY:--0307".
        if (c.HasBirthday) {
            char year[8];
            std::snprintf(year, sizeof year, "%04d", c.Year);
            AppendFolded(out, "BDAY:" + (c.Year == kUnknownYear ? std::string("--") : year) +
                                  TwoDigits(c.Month) + TwoDigits(c.Day));
        }
        if (!c.Lists.empty()) {
            std::string categories = "CATEGORIES:";
            for (size_t i = 0; i < c.Lists.size(); ++i)
                categories += (i ? "," : "") + VCardText(c.Lists[i]);
            AppendFolded(out, categories);
        }
        AppendFolded(out, "END:VCARD");
    }
    return out;
}

// Starts with a UTF-8 byte order mark. An unknown year is still printed as "9999", for example
// "07.03.9999", which SplitBirthday reads back as no year. Lists are joined by ";" in one field,
// the separator ListText then splits on.
std::string AddressBookToCsv(const TClientDataSet& book)
{
    constexpr char sep = ';';
    std::string out(kUtf8Bom);
    out += CsvRecord(kContactCsvHeader, sep);
    for (const TExportContact& c : ExportContacts(book)) {
        std::string birthday;
        if (c.HasBirthday) {
            char year[8];
            std::snprintf(year, sizeof year, "%04d", c.Year);
            birthday = TwoDigits(c.Day) + "." + TwoDigits(c.Month) + "." + year;
        }
        std::string lists;
        for (const std::string& list : c.Lists)
            lists += (lists.empty() ? "" : ";") + list;
        out += CsvRecord({c.Name, c.Email, c.CellPhone, c.HomePhone, c.WorkPhone, birthday, lists},
                         sep);
    }
    return out;
}

namespace {

// ckCount sizes the column array in ReadContactsCsv.
enum TColumnKind
{
    ckName,
    ckFirstName,
    ckLastName,
    ckEmail,
    ckCell,
    ckHome,
    ckWork,
    ckBirthday,
    ckLists,
    ckCount
};

// Example: "Tel. Privat" becomes "telprivat" and "E-Mail" becomes "email". The aliases are folded
// the same way, so "e-mail" matches too.
std::string Folded(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_' && c != '.' && c != '(' && c != ')')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The column a header names: the export's own names first, then those of other programs'
// address book exports (German and English), compared without case, spaces and dots.
std::optional<TColumnKind> ColumnOf(std::string_view header)
{
    static const std::vector<std::pair<TColumnKind, std::vector<std::string>>> names = {
        {ckName, {"name", "anzeigename", "displayname", "fullname"}},
        {ckFirstName, {"vorname", "firstname", "givenname"}},
        {ckLastName, {"nachname", "lastname", "familyname", "surname"}},
        {ckEmail, {"email", "emailaddress", "e-mail", "email1", "emailadresse", "mail"}},
        {ckCell,
         {"handy", "mobil", "mobile", "mobiltelefon", "mobilephone", "cellphone", "cell",
          "handynummer"}},
        {ckHome, {"telprivat", "telefonprivat", "homephone", "home", "telefon", "phone"}},
        {ckWork,
         {"telb\xc3\xbcro",
          "telefongesch\xc3\xa4"
          "ftlich",
          "businessphone", "workphone", "work", "telefonb\xc3\xbcro"}},
        {ckBirthday, {"geburtstag", "birthday", "bday", "geburtsdatum"}},
        {ckLists,
         {"verteiler", "verteilerlisten", "listen", "gruppen", "lists", "groups", "categories",
          "kategorien"}},
    };
    // The first kind in table order whose alias matches wins.
    const std::string key = Folded(header);
    for (const auto& [kind, aliases] : names)
        for (const std::string& alias : aliases)
            if (key == Folded(alias))
                return kind;
    return std::nullopt;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps empty parts: "07.03." gives {"07", "03", ""}; text without the separator gives one part.
std::vector<std::string> SplitOn(std::string_view text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Trims only spaces and tabs; all-blank text gives an empty string.
std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The birthday fields of the forms spreadsheets and address books write; false when the text
// has none of them.
bool SplitBirthday(const std::string& text, TBirthdayFields& fields)
{
    // "--0307" and "--03-07" both give month "03" and day "07", with an empty year marked as
    // missing.
    if (text.rfind("--", 0) == 0) { // --mm-dd, --mmdd
        std::string rest = text.substr(2);
        rest.erase(std::remove(rest.begin(), rest.end(), '-'), rest.end());
        if (rest.size() != 4 || !AllDigits(rest))
            return false;
        fields = {rest.substr(2), rest.substr(0, 2), "", true};
        return true;
    }
    // "1985-03-07" gives day "07", month "03" and year "1985". Any text with a hyphen ends here,
    // so it is rejected if it is not in this form.
    if (text.find('-') != std::string::npos) { // yyyy-mm-dd
        const auto p = SplitOn(text, '-');
        if (p.size() != 3 || p[0].size() != 4 || !AllDigits(p[0]) || !AllDigits(p[1]) ||
            !AllDigits(p[2]))
            return false;
        fields = {p[2], p[1], p[0], p[0] == "9999"};
        return true;
    }
    // "19850307" gives the same fields as "1985-03-07".
    if (text.size() == 8 && AllDigits(text)) { // yyyymmdd
        fields = {text.substr(6), text.substr(4, 2), text.substr(0, 4),
                  text.substr(0, 4) == "9999"};
        return true;
    }
    // "7.3.1985", "07.03." and "07.03" are accepted; "7.3.85" is rejected below.
    const auto p = SplitOn(text, '.'); // dd.mm.yyyy, dd.mm., dd.mm
    if (p.size() < 2 || p.size() > 3 || !AllDigits(p[0]) || !AllDigits(p[1]))
        return false;
    const std::string year = p.size() == 3 ? p[2] : std::string();
    if (!year.empty() && (year.size() != 4 || !AllDigits(year)))
        return false; // two-digit years do not say their century
    fields = {p[0], p[1], year, year.empty() || year == "9999"};
    return true;
}

} // namespace

namespace {

constexpr std::size_t kListsSize = 2000; // DISTRIBUTION_LIST's declared size
constexpr std::size_t kDetailSize = 200; // a problem's text in its message

// A problem's text as the message shows it: at most kDetailSize bytes, never cut inside a
// UTF-8 character.
std::string Detail(std::string_view text)
{
    // Example: 250 bytes are cut at byte 200, moved back to the start of a character, and "..." is
    // appended.
    if (text.size() <= kDetailSize)
        return std::string(text);
    std::size_t cut = kDetailSize;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

// The lists of a cell in the program's form, each name once (without regard to case) and cut
// to the book's 100 characters; the whole text at most kListsSize bytes. False when names had
// to be left out for the size.
bool ListText(const std::string& cell, std::string& lists)
{
    // As the program keeps them ("Chor;Familie;"), or as other programs separate categories
    // (",").
    const char listSep = cell.find(';') == std::string::npos ? ',' : ';';
    // Duplicates are found by the lowercase form, so "Chor;chor" keeps only "Chor".
    std::unordered_set<std::string> seen;
    // Runs while start <= size, so the part after the last separator is visited too. An empty cell
    // gives one empty name, which is skipped, and returns true with no lists.
    for (std::size_t start = 0; start <= cell.size();) {
        std::size_t end = cell.find(listSep, start);
        if (end == std::string::npos)
            end = cell.size();
        // Cut after conversion to Windows-1252, so the 100-byte limit counts the book's bytes.
        std::string name = Utf8ToCp1252(Trimmed(std::string_view(cell).substr(start, end - start)))
                               .substr(0, kNameSize);
        start = end + 1;
        if (name.empty() || !seen.insert(AnsiLowerCase(name)).second)
            continue;
        // The +1 is for the trailing ";". The first name that does not fit ends the loop: names
        // already added stay, and later ones are dropped.
        if (lists.size() + name.size() + 1 > kListsSize)
            return false;
        lists += name + ";";
    }
    return true;
}

} // namespace

namespace {

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // The lead byte sets the length and the first bits of the code point. A stray continuation
        // byte or a byte of 0xF8 or above fails in the else branch.
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms (C0 80 gives 0, which is below 0x80), surrogates (ED A0 80 gives
        // 0xD800) and values past 0x10FFFF.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

TCsvContacts ReadContactsCsv(std::string_view text, TDateTime now)
{
    // A German spreadsheet program saves CSV in Windows-1252: a file that is not UTF-8 is read
    // as that ("Jürgen" instead of "J?rgen").
    std::string converted;
    // Pure ASCII is valid UTF-8 and stays unchanged. converted lives for the whole function
    // because text then points into it.
    if (!IsValidUtf8(text)) {
        converted = Cp1252ToUtf8(std::string(text));
        text = converted;
    }
    TCsvContacts result;
    // The first kKeptCsvProblems problems are kept with their text shortened by Detail; later ones
    // are only counted.
    const auto problem = [&result](int line, int id, std::string_view detail) {
        if (result.Problems.size() < kKeptCsvProblems)
            result.Problems.push_back({line, id, Detail(detail)});
        else
            ++result.MoreProblems;
    };
    TCsvReader reader(text);
    TCsvRecord record;
    // Even the header is missing: one text id is used when the reader stopped inside an open
    // quote, another otherwise.
    if (!reader.Next(record)) {
        result.Error = reader.Unterminated() ? 51932 : 51931;
        return result;
    }
    // -1 marks a kind that has no column. If a kind appears twice, the first header column is
    // used.
    int columns[ckCount];
    std::fill(std::begin(columns), std::end(columns), -1);
    const auto& header = record.Fields;
    for (size_t i = 0; i < header.size(); ++i)
        if (const auto kind = ColumnOf(Trimmed(header[i])); kind && columns[*kind] < 0)
            columns[*kind] = static_cast<int>(i);
    // At least one name column is needed. This also keeps the maximum column index at 0 or more
    // for SetMaxFields: name in column 0 and birthday in column 3 keep 4 fields per row.
    if (columns[ckName] < 0 && columns[ckFirstName] < 0 && columns[ckLastName] < 0) {
        result.Error = reader.Unterminated() ? 51932 : 51931;
        return result;
    }
    // The rows are read as far as the last column the import takes: a row of a million empty
    // fields keeps a handful.
    reader.SetMaxFields(
        static_cast<std::size_t>(*std::max_element(std::begin(columns), std::end(columns))) + 1);

    while (reader.Next(record)) {
        const auto& fields = record.Fields;
        // None of the fields taken holds a line break: a quoted one that runs over lines (or
        // to the end of the file) is a quote left open. That row is named and skipped, and the
        // lines it swallowed are read as rows of their own.
        const bool overLines =
            record.FirstLineEnd != 0 &&
            std::any_of(std::begin(columns), std::end(columns), [&fields](int c) {
                return c >= 0 && c < static_cast<int>(fields.size()) &&
                       fields[static_cast<std::size_t>(c)].find_first_of("\r\n") !=
                           std::string::npos;
            });
        // The broken row only gets a problem. When it ran past its first line, reading restarts
        // after that line and numbers the next one Line + 1.
        if (overLines || reader.Unterminated()) {
            problem(record.Line, 52201, {});
            if (record.FirstLineEnd != 0)
                reader.ResumeAt(record.FirstLineEnd, record.Line + 1);
            continue;
        }
        const int line = record.Line;
        // A kind without a column, or a row too short to reach that column, gives empty text.
        auto cell = [&](TColumnKind kind) {
            const int c = columns[kind];
            return c >= 0 && c < static_cast<int>(fields.size()) ? Trimmed(fields[c])
                                                                 : std::string();
        };
        // Texts the address book cannot hold in full are cut, and the cut is reported.
        auto field = [&](TColumnKind kind, size_t size) {
            // Length is checked after conversion to Windows-1252; the problem quotes the UTF-8
            // text. A 230-byte e-mail address is reported and cut to 200 bytes.
            const std::string text = cell(kind);
            std::string value = Utf8ToCp1252(text);
            if (value.size() > size) {
                problem(line, 51936, text);
                value.resize(size);
            }
            return value;
        };
        TCsvContact contact;
        contact.Line = line;
        std::string name = cell(ckName);
        // Without a full name, first and last names are joined with a space only when both are
        // present: "Anna" and "Meier" give "Anna Meier", "Meier" alone gives "Meier".
        if (name.empty()) {
            const std::string first = cell(ckFirstName), last = cell(ckLastName);
            name = first + (first.empty() || last.empty() ? "" : " ") + last;
        }
        // The name as the book keeps it. One of nothing the book can hold (emoji, invisible
        // format characters) would be stored empty: it counts as no name.
        std::string kept = Utf8ToCp1252(name);
        // For all-blank text, min caps npos here, and npos + 1 wraps to 0 on the next line; both
        // erase everything.
        kept.erase(0, std::min(kept.find_first_not_of(" \t"), kept.size()));
        kept.erase(kept.find_last_not_of(" \t") + 1);
        if (kept.empty())
            name.clear();
        // A nameless row is skipped silently only if every kept field is blank and the reader
        // dropped no text past them; otherwise it is reported.
        if (name.empty()) {
            // Fields beyond those kept are not looked at: a row that has them is not blank.
            const bool blank = !record.DroppedText &&
                               std::all_of(fields.begin(), fields.end(),
                                           [](const std::string& f) { return Trimmed(f).empty(); });
            if (!blank)
                problem(line, 51933, {});
            continue;
        }
        // Checked before the next contact is added, so exactly kMaxCsvContacts contacts pass; one
        // more named row fails the whole file and frees the list.
        if (result.Contacts.size() == kMaxCsvContacts) {
            result.Error = 11741;
            result.Contacts.clear();
            result.Contacts.shrink_to_fit();
            return result;
        }
        // Checked on the converted name. "Meier; Anna" is stored as "Meier, Anna" and reported.
        if (kept.find(';') != std::string::npos) {
            // ";" ends a name in the list encoding; a name with one would become two lists.
            problem(line, 51935, name);
            std::replace(kept.begin(), kept.end(), ';', ',');
        }
        contact.Values.Name = std::move(kept);
        if (contact.Values.Name.size() > kNameSize) {
            problem(line, 51936, name);
            contact.Values.Name.resize(kNameSize);
        }
        contact.Values.Email = field(ckEmail, 200);
        contact.Values.CellPhone = field(ckCell, 50);
        contact.Values.HomePhone = field(ckHome, 50);
        contact.Values.WorkPhone = field(ckWork, 50);
        // When the birthday cannot be split or ReadBirthday returns non-zero, the contact keeps
        // its other fields but has no birthday, and the problem is reported.
        if (const std::string birthday = cell(ckBirthday); !birthday.empty()) {
            TBirthdayFields fields;
            if (!SplitBirthday(birthday, fields) ||
                ReadBirthday(fields, now, contact.Values.HasBirthday, contact.Values.Birthday) !=
                    0) {
                contact.Values.HasBirthday = false;
                problem(line, 51934, birthday);
            }
        }
        // A file without a lists column says nothing of lists: a contact it replaces keeps its.
        contact.HasLists = columns[ckLists] >= 0;
        // When ListText returns false, the lists that fit are kept and the whole cell is reported.
        if (const std::string lists = cell(ckLists); !ListText(lists, contact.Lists))
            problem(line, 51936, lists);
        result.Contacts.push_back(std::move(contact));
    }
    return result;
}

std::string CsvErrorText(const TCsvContacts& read)
{
    // Only the contact-limit error set in ReadContactsCsv takes an argument, the limit.
    if (read.Error == 11741)
        return Format(LoadStr(11741), static_cast<int>(kMaxCsvContacts));
    return LoadStr(read.Error);
}

TCsvFile ReadContactsCsvFile(const std::string& path, TDateTime now,
                             const std::function<bool()>& keepGoing)
{
    // Shared so that the lambda running on the other thread holds its own reference to the result.
    auto file = std::make_shared<TCsvFile>();
    const auto read = [file, path, now] {
        std::string text;
        switch (ReadUserFileHere(path, kMaxContactsCsvBytes, text)) {
        case TUserFileRead::Read:
            // NUL bytes are removed before the text is parsed.
            DropNulBytes(text);
            file->Read = ReadContactsCsv(text, now);
            if (file->Read.Error != 0)
                file->Error = CsvErrorText(file->Read);
            return;
        case TUserFileRead::TooLarge:
            // The limit is shown in whole MiB by integer division.
            file->Error = Format(LoadStr(11740), Utf8ToCp1252(path),
                                 static_cast<int>(kMaxContactsCsvBytes / (1024 * 1024)));
            return;
        case TUserFileRead::NotAFile:
            file->Error = Format(LoadStr(53160), Utf8ToCp1252(path));
            return;
        // These two fall through to the general message after the switch.
        case TUserFileRead::CannotOpen:
        case TUserFileRead::Cancelled:
            break;
        }
        file->Error = Format(LoadStr(51928), Utf8ToCp1252(path));
    };
    // When the wait is not completed, a fresh result marked Cancelled is returned and any partly
    // filled result is not used.
    if (!WaitOffThread(read, keepGoing)) {
        TCsvFile stopped;
        stopped.Cancelled = true;
        return stopped;
    }
    return std::move(*file);
}

std::string DescribeCsvProblems(const std::vector<TCsvProblem>& problems, size_t limit,
                                size_t unlisted)
{
    std::string text;
    // One line per problem, up to limit, each with the file name in front when set. Two ids take
    // only the line number; the others also take the detail.
    for (size_t i = 0; i < problems.size() && i < limit; ++i) {
        const TCsvProblem& p = problems[i];
        text += (text.empty() ? "" : "\n") + (p.File.empty() ? "" : Utf8ToCp1252(p.File) + ": ") +
                (p.TextId == 51933 || p.TextId == 52201
                     ? Format(LoadStr(p.TextId), p.Line)
                     : Format(LoadStr(p.TextId), p.Line, Utf8ToCp1252(p.Detail)));
    }
    const size_t shown = std::min(problems.size(), limit);
    // Example: 30 kept problems, limit 10 and 5 unlisted give 10 lines and one more line counting
    // 25.
    if (problems.size() + unlisted > shown)
        text += "\n" + Format(LoadStr(51937), static_cast<int>(problems.size() + unlisted - shown));
    return text;
}

TImportCount ImportContacts(const std::vector<TCsvContact>& contacts, const TAskContactClash& ask,
                            IImportProgress* progress)
{
    using R = TFormWhatDoWithContact;
    TContactTakeOver takeOver(
        [&ask](std::string& name, bool group) {
            // Without an ask callback every clash is ignored; any answer not listed is ignored as
            // well.
            switch (ask ? ask(name, group) : int(R::mrIgnore)) {
            case R::mrOk:
                return TClashChoice::Replace;
            case R::mrYesToAll:
                return TClashChoice::ReplaceAll;
            case R::mrNoToAll:
                return TClashChoice::IgnoreAll;
            case R::mrCancel:
                return TClashChoice::Stop;
            default:
                return TClashChoice::Ignore;
            }
        },
        progress);
    const TTakeOverCount taken =
        takeOver.Run(static_cast<int>(contacts.size()), [&contacts](int i) {
            // WriteFields writes the row only when the take-over calls it. Lists are passed only
            // when the file had a lists column, so a replaced contact otherwise keeps its own
            // lists.
            const TCsvContact& contact = contacts[static_cast<std::size_t>(i)];
            TIncomingContact incoming;
            incoming.Name = contact.Values.Name;
            incoming.WriteFields = [&contact] { WriteContactRow(contact.Values); };
            if (contact.HasLists)
                incoming.Lists = contact.Lists;
            return incoming;
        });
    TImportCount count;
    count.Added = taken.Added;
    count.Replaced = taken.Replaced;
    count.Skipped = taken.Skipped;
    count.Cancelled = taken.Stopped;
    count.Undone = taken.Undone;
    return count;
}

std::string ImportFailureText(const std::exception& e)
{
    // An out-of-memory failure shows its own text in place of what().
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    return Format(LoadStr(11742), memory ? LoadStr(11743) : std::string(e.what()));
}

} // namespace riz
