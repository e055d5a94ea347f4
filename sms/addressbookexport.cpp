#include "sms/addressbookexport.h"

#include "data/addressbookindex.h"
#include "data/clientdataset.h"
#include "data/datamoduleaddresses.h"
#include "platform/csv.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "sms/formwhatdowithcontact.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace riz {

const std::vector<std::string> kContactCsvHeader = {
    "Name", "E-Mail", "Handy", "Tel. Privat", "Tel. B\xC3\xBCro", "Geburtstag", "Verteiler"};

namespace {

constexpr int kUnknownYear = 9999;
constexpr size_t kNameSize = 100;

// One contact of the book as the exports write it (UTF-8).
struct TExportContact
{
    std::string Name, Email, CellPhone, HomePhone, WorkPhone;
    bool HasBirthday = false;
    int Year = 0, Month = 0, Day = 0;
    std::vector<std::string> Lists;
};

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
    size_t start = 0;
    size_t limit = 75;
    while (line.size() - start > limit) {
        size_t cut = start + limit;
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
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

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
    if (text.rfind("--", 0) == 0) { // --mm-dd, --mmdd
        std::string rest = text.substr(2);
        rest.erase(std::remove(rest.begin(), rest.end(), '-'), rest.end());
        if (rest.size() != 4 || !AllDigits(rest))
            return false;
        fields = {rest.substr(2), rest.substr(0, 2), "", true};
        return true;
    }
    if (text.find('-') != std::string::npos) { // yyyy-mm-dd
        const auto p = SplitOn(text, '-');
        if (p.size() != 3 || p[0].size() != 4 || !AllDigits(p[0]) || !AllDigits(p[1]) ||
            !AllDigits(p[2]))
            return false;
        fields = {p[2], p[1], p[0], p[0] == "9999"};
        return true;
    }
    if (text.size() == 8 && AllDigits(text)) { // yyyymmdd
        fields = {text.substr(6), text.substr(4, 2), text.substr(0, 4),
                  text.substr(0, 4) == "9999"};
        return true;
    }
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

TCsvContacts ReadContactsCsv(std::string_view text, TDateTime now)
{
    TCsvContacts result;
    const TCsvTable table = ParseCsv(text);
    if (table.Unterminated) {
        result.Error = 51932;
        return result;
    }
    if (table.Records.empty()) {
        result.Error = 51931;
        return result;
    }
    int columns[ckCount];
    std::fill(std::begin(columns), std::end(columns), -1);
    const auto& header = table.Records.front();
    for (size_t i = 0; i < header.size(); ++i)
        if (const auto kind = ColumnOf(Trimmed(header[i])); kind && columns[*kind] < 0)
            columns[*kind] = static_cast<int>(i);
    if (columns[ckName] < 0 && columns[ckFirstName] < 0 && columns[ckLastName] < 0) {
        result.Error = 51931;
        return result;
    }

    for (size_t r = 1; r < table.Records.size(); ++r) {
        const auto& record = table.Records[r];
        const int line = table.Lines[r];
        auto cell = [&](TColumnKind kind) {
            const int c = columns[kind];
            return c >= 0 && c < static_cast<int>(record.size()) ? Trimmed(record[c])
                                                                 : std::string();
        };
        // Texts the address book cannot hold in full are cut, and the cut is reported.
        auto field = [&](TColumnKind kind, size_t size) {
            std::string value = Utf8ToCp1252(cell(kind));
            if (value.size() > size) {
                result.Problems.push_back({line, 51936, cell(kind)});
                value.resize(size);
            }
            return value;
        };
        TCsvContact contact;
        contact.Line = line;
        std::string name = cell(ckName);
        if (name.empty()) {
            const std::string first = cell(ckFirstName), last = cell(ckLastName);
            name = first + (first.empty() || last.empty() ? "" : " ") + last;
        }
        if (name.empty()) {
            const bool blank = std::all_of(record.begin(), record.end(),
                                           [](const std::string& f) { return Trimmed(f).empty(); });
            if (!blank)
                result.Problems.push_back({line, 51933, {}});
            continue;
        }
        if (name.find(';') != std::string::npos) {
            // ";" ends a name in the list encoding; a name with one would become two lists.
            result.Problems.push_back({line, 51935, name});
            std::replace(name.begin(), name.end(), ';', ',');
        }
        contact.Values.Name = Utf8ToCp1252(name);
        if (contact.Values.Name.size() > kNameSize) {
            result.Problems.push_back({line, 51936, name});
            contact.Values.Name.resize(kNameSize);
        }
        contact.Values.Email = field(ckEmail, 200);
        contact.Values.CellPhone = field(ckCell, 50);
        contact.Values.HomePhone = field(ckHome, 50);
        contact.Values.WorkPhone = field(ckWork, 50);
        if (const std::string birthday = cell(ckBirthday); !birthday.empty()) {
            TBirthdayFields fields;
            if (!SplitBirthday(birthday, fields) ||
                ReadBirthday(fields, now, contact.Values.HasBirthday, contact.Values.Birthday) !=
                    0) {
                contact.Values.HasBirthday = false;
                result.Problems.push_back({line, 51934, birthday});
            }
        }
        // Lists as the program keeps them ("Chor;Familie;"), or as other programs separate
        // categories (",").
        std::string lists = cell(ckLists);
        const char listSep = lists.find(';') == std::string::npos ? ',' : ';';
        for (const std::string& list : SplitOn(lists, listSep))
            if (std::string trimmed = Utf8ToCp1252(Trimmed(list)); !trimmed.empty())
                contact.Lists.push_back(trimmed.substr(0, kNameSize));
        result.Contacts.push_back(std::move(contact));
    }
    return result;
}

std::string DescribeCsvProblems(const std::vector<TCsvProblem>& problems, size_t limit)
{
    std::string text;
    for (size_t i = 0; i < problems.size() && i < limit; ++i) {
        const TCsvProblem& p = problems[i];
        text += (text.empty() ? "" : "\n") +
                (p.TextId == 51933 ? Format(LoadStr(p.TextId), p.Line)
                                   : Format(LoadStr(p.TextId), p.Line, Utf8ToCp1252(p.Detail)));
    }
    if (problems.size() > limit)
        text += "\n" + Format(LoadStr(51937), static_cast<int>(problems.size() - limit));
    return text;
}

namespace {

TClientDataSet& Book()
{
    return DataModuleAddresses->CDSAddressBook;
}

// Overwrites the contact of that name with the values and lists, or appends it.
void StoreContact(const TCsvContact& contact, const std::string& name)
{
    TClientDataSet& book = Book();
    TContactValues values = contact.Values;
    values.Name = name;
    if (DataModuleAddresses->IsContact(name) && book.Locate("NAME", TValue(name), true))
        book.Edit();
    else
        book.Append();
    WriteContactRow(values);
    std::string lists;
    for (const std::string& list : contact.Lists)
        lists = ListTextWithGroup(lists, list);
    book.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
    book.Post();
}

} // namespace

TImportCount ImportContacts(const std::vector<TCsvContact>& contacts, const TAskContactClash& ask)
{
    using R = TFormWhatDoWithContact;
    TImportCount count;
    if (!DataModuleAddresses)
        return count;
    bool replaceAll = false;
    bool ignoreAll = false;
    for (const TCsvContact& contact : contacts) {
        std::string name = contact.Values.Name;
        const bool group = DataModuleAddresses->IsGroup(name);
        if (!group && !DataModuleAddresses->IsContact(name)) {
            StoreContact(contact, name);
            ++count.Added;
            continue;
        }
        int answer = replaceAll ? R::mrOk : ignoreAll ? R::mrIgnore : R::mrCancel;
        if (!replaceAll && !ignoreAll)
            answer = ask ? ask(name, group) : R::mrIgnore;
        if (answer == R::mrCancel) {
            count.Cancelled = true;
            break;
        }
        if (answer == R::mrNoToAll)
            ignoreAll = true;
        if (answer == R::mrYesToAll)
            replaceAll = true;
        if (answer != R::mrOk && answer != R::mrYesToAll) {
            ++count.Skipped;
            continue;
        }
        // A renamed contact takes the new name; replacing a list's name removes the list.
        if (DataModuleAddresses->IsGroup(name))
            DataModuleAddresses->RemoveGroupFromAll(name);
        const bool existed = DataModuleAddresses->IsContact(name);
        StoreContact(contact, name);
        ++(existed ? count.Replaced : count.Added);
    }
    DataModuleAddresses->CommitAddressBook();
    return count;
}

} // namespace riz
