#pragma once

#include "platform/datetime.h"
#include "sms/contactrules.h"
#include "sms/importprogress.h"

#include <cstddef>
#include <exception>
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

// A contact read from CSV, with its lists in the program's form ("Chor;Familie;").
struct TCsvContact
{
    TContactValues Values;
    std::string Lists;
    bool HasLists = false; // the file has a lists column
    int Line = 0;
};

// A line of the file that was read with a problem, and what it was (a string id: 51933 no
// name, 51934 birthday not readable, 51935 ";" in a name, 51936 the field is too long).
struct TCsvProblem
{
    int Line = 0;
    int TextId = 0;
    std::string Detail; // the text that was not taken, UTF-8, cut for the message
    std::string File;   // the file's name (UTF-8) when several are read at once; empty: not said
};

// What an import takes from one CSV file at most. The file is read whole and the contacts
// kept until they are taken, so these bound what an import holds however the file is made:
// a line of two bytes is a contact, and a contact costs a few hundred bytes.
inline constexpr long long kMaxContactsCsvBytes = 64LL * 1024 * 1024;
inline constexpr std::size_t kMaxCsvContacts = 100000;
// Problems kept with their details; the others are counted.
inline constexpr std::size_t kKeptCsvProblems = 100;

struct TCsvContacts
{
    std::vector<TCsvContact> Contacts;
    // The first kKeptCsvProblems problems; MoreProblems counts the others.
    std::vector<TCsvProblem> Problems;
    std::size_t MoreProblems = 0;
    // 51931 no header row with a name column, 51932 a quoted field not closed, 11741 more
    // than kMaxCsvContacts contacts; 0 when read.
    int Error = 0;
};

// Reads CSV of the export's layout or of another program: the header row names the columns
// (the export's German names, and the usual ones of other address books: "E-mail Address",
// "Mobile Phone", "First Name" and "Last Name", ...), in any order, among its first 1024;
// columns it does not know are skipped. Birthdays: "dd.mm.yyyy", "dd.mm." or "dd.mm.9999"
// (year unknown), "yyyy-mm-dd", "--mm-dd". A row without a name is skipped; a birthday that
// cannot be read is left out and the contact kept. Texts become Windows-1252. The text is read
// record by record: what the reader holds beside the contacts is one record.
TCsvContacts ReadContactsCsv(std::string_view text, TDateTime now);

// The message of a file that was not read (Error not 0), Windows-1252.
std::string CsvErrorText(const TCsvContacts& read);

// A CSV file of the import, read.
struct TCsvFile
{
    // Empty when read, else the message (Windows-1252): 51928 cannot be read, 11740 larger than
    // kMaxContactsCsvBytes, 53160 a pipe or a device, or CsvErrorText of what it holds.
    std::string Error;
    // keepGoing said stop (no message).
    bool Cancelled = false;
    TCsvContacts Read;
};

// Reads a CSV file for the import (through ReadUserFileHere, platform/userfile.h) and its
// contacts (ReadContactsCsv), both on a thread of their own (WaitOffThread): the window's event
// loop runs meanwhile, and keepGoing may stop it.
TCsvFile ReadContactsCsvFile(const std::string& path, TDateTime now,
                             const std::function<bool()>& keepGoing = {});

// The problems as lines for the user (Windows-1252): at most `limit`, then a line that says how
// many more there are (those not listed and the `unlisted` ones that were only counted).
std::string DescribeCsvProblems(const std::vector<TCsvProblem>& problems, size_t limit,
                                size_t unlisted = 0);

// What to do with a contact whose name the book has (as a contact, or as a list when group
// is set): one of TFormWhatDoWithContact's results; the name may come back changed (renamed).
using TAskContactClash = std::function<int(std::string& name, bool group)>;

struct TImportCount
{
    int Added = 0;
    int Replaced = 0;
    int Skipped = 0;
    // The name clash dialog was closed: the import ended, what was taken before stays.
    bool Cancelled = false;
    // "Abbruch" in the progress window: the import ended and was undone, the book is as before.
    bool Undone = false;
};

// Takes the contacts into the book: a new name is added; a name the book has goes to ask
// ("ersetzen" overwrites the contact and its lists, or removes the list of that name first;
// "ignorieren" skips; "Alle ..." answers the rest; Cancel ends the import, keeping what was
// taken). Lists named in the file are given to their contacts. Writes the book at the end.
// With a progress window, it is told of each contact and a confirmed "Abbruch" undoes the
// import. Whatever fails on the way (memory, the table file) leaves the book as it was before
// and is raised to the caller.
TImportCount ImportContacts(const std::vector<TCsvContact>& contacts, const TAskContactClash& ask,
                            IImportProgress* progress = nullptr);

// The message of an import that failed (an exception on its way), Windows-1252: that it
// failed, why, and that the address book is as it was.
std::string ImportFailureText(const std::exception& e);

} // namespace riz
