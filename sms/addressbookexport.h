#pragma once

#include "platform/datetime.h"
#include "sms/contactrules.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace riz {

class TClientDataSet;

// Export of the logged-in profile's address book (the visible rows of CDSAddressBook) as
// UTF-8 text: vCard 4.0 (one card per contact; lists as CATEGORIES, a birthday of unknown
// year as "--MMDD") and CSV (";" separated, BOM, header row, lists in one column as the
// program keeps them, "Chor;Familie").
std::string AddressBookToVCard(const TClientDataSet& book);
std::string AddressBookToCsv(const TClientDataSet& book);

// The CSV columns the export writes, in order.
extern const std::vector<std::string> kContactCsvHeader;

// A contact read from CSV, with its lists (names as the program keeps them).
struct TCsvContact
{
    TContactValues Values;
    std::vector<std::string> Lists;
    int Line = 0;
};

// A line of the file that was read with a problem, and what it was (a string id: 51933 no
// name, 51934 birthday not readable, 51935 ";" in a name, 51936 the field is too long).
struct TCsvProblem
{
    int Line = 0;
    int TextId = 0;
    std::string Detail; // the text that was not taken, UTF-8
};

struct TCsvContacts
{
    std::vector<TCsvContact> Contacts;
    std::vector<TCsvProblem> Problems;
    // 51931 no header row with a name column, 51932 a quoted field not closed; 0 when read.
    int Error = 0;
};

// Reads CSV of the export's layout or of another program: the header row names the columns
// (the export's German names, and the usual ones of other address books: "E-mail Address",
// "Mobile Phone", "First Name" and "Last Name", ...), in any order; columns it does not know
// are skipped. Birthdays: "dd.mm.yyyy", "dd.mm." or "dd.mm.9999" (year unknown),
// "yyyy-mm-dd", "--mm-dd". A row without a name is skipped; a birthday that cannot be read
// is left out and the contact kept. Texts become Windows-1252.
TCsvContacts ReadContactsCsv(std::string_view text, TDateTime now);

// The problems as lines for the user (Windows-1252): at most `limit`, then a line that says how
// many more there are.
std::string DescribeCsvProblems(const std::vector<TCsvProblem>& problems, size_t limit);

// What to do with a contact whose name the book has (as a contact, or as a list when group
// is set): one of TFormWhatDoWithContact's results; the name may come back changed (renamed).
using TAskContactClash = std::function<int(std::string& name, bool group)>;

struct TImportCount
{
    int Added = 0;
    int Replaced = 0;
    int Skipped = 0;
    bool Cancelled = false;
};

// Takes the contacts into the book: a new name is added; a name the book has goes to ask
// ("ersetzen" overwrites the contact and its lists, or removes the list of that name first;
// "ignorieren" skips; "Alle ..." answers the rest; Cancel ends the import, keeping what was
// taken). Lists named in the file are given to their contacts. Writes the book at the end.
TImportCount ImportContacts(const std::vector<TCsvContact>& contacts, const TAskContactClash& ask);

} // namespace riz
