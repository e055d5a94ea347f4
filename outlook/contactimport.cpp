#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "outlook/outlookimport.h"
#include "platform/text.h"
#include "sms/addressbookexport.h"
#include "sms/contacttakeover.h"

#include <algorithm>

namespace riz {

// Every contact import takes as many contacts from one file.
static_assert(kMaxImportItems == kMaxCsvContacts);
namespace {

constexpr int kNameSize = 100;

// The logged-in profile's contacts are the visible rows of the address book.
TClientDataSet& Book()
{
    return DataModuleAddresses->CDSAddressBook;
}

void SetFields(const TFoundContact& row)
{
    TClientDataSet& book = Book();
    book.FieldByName("EMAIL_ADDRESS").SetAsString(row.Email);
    book.FieldByName("HOME_PHONE").SetAsString(row.HomePhone);
    book.FieldByName("WORK_PHONE").SetAsString(row.WorkPhone);
    book.FieldByName("CELL_PHONE").SetAsString(row.CellPhone);
    TDateTime birthday = 0;
    if (row.BirthMonth != 0 &&
        EncodeBirthday(row.BirthYear, row.BirthMonth, row.BirthDay, birthday))
        book.FieldByName("BIRTHDAY").SetAsDateTime(birthday);
    else
        book.FieldByName("BIRTHDAY").Clear();
}

std::string WithoutSemicolons(std::string name)
{
    std::replace(name.begin(), name.end(), ';', ',');
    return name;
}

// Names of older data with ";" would break the list encoding: each becomes ",".
void MendSemicolonNames()
{
    TClientDataSet& book = Book();
    const int column = book.FindField("NAME");
    std::vector<std::string> found;
    for (int i = 0; i < book.RecordCount(); ++i) {
        const auto* text = std::get_if<std::string>(&book.VisibleRow(i).Values[column]);
        if (text && text->find(';') != std::string::npos)
            found.push_back(*text);
    }
    for (const std::string& name : found) {
        // Exact: a renamed row moves in the NAME order, and two names may differ in case only.
        if (!book.Locate("NAME", TValue(name)))
            continue;
        book.Edit();
        book.FieldByName("NAME").SetAsString(WithoutSemicolons(name));
        book.Post();
    }
}

} // namespace

int TakeOverContacts(const std::vector<TFoundContact>& rows, const TAskNameClash& ask,
                     IImportProgress* progress)
{
    if (!DataModuleAddresses)
        return 0;
    const bool offerAll = rows.size() > 1;
    TContactTakeOver takeOver(
        [&ask, offerAll](std::string& name, bool group) {
            switch (ask ? ask(name, group, offerAll) : caIgnore) {
            case caReplace:
                return TClashChoice::Replace;
            case caReplaceAll:
                return TClashChoice::ReplaceAll;
            case caIgnoreAll:
                return TClashChoice::IgnoreAll;
            default:
                return TClashChoice::Ignore;
            }
        },
        progress);
    // The name as the address book will keep it, so that the clash is found for it.
    takeOver.FitName = [](const std::string& name) {
        return WithoutSemicolons(name).substr(0, kNameSize);
    };
    const TTakeOverCount count = takeOver.Run(static_cast<int>(rows.size()), [&rows](int i) {
        const TFoundContact& row = rows[static_cast<std::size_t>(i)];
        TIncomingContact incoming;
        incoming.Name = row.Name;
        incoming.WriteFields = [&row] { SetFields(row); };
        return incoming; // the desktop's books give no lists: a replaced contact keeps its
    });
    if (count.Undone)
        return kTakeOverUndone;
    MendSemicolonNames();
    DataModuleAddresses->CommitAddressBook();
    return count.Added + count.Replaced;
}

} // namespace riz
