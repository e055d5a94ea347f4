#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "outlook/outlookimport.h"
#include "platform/text.h"

#include <algorithm>

namespace riz {
namespace {

constexpr int kNameSize = 100;

// The logged-in profile's contacts are the visible rows of the address book.
TClientDataSet& Book()
{
    return DataModuleAddresses->CDSAddressBook;
}

void SetFields(const TFoundContact& row, const std::string& name)
{
    TClientDataSet& book = Book();
    book.FieldByName("NAME").SetAsString(name);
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

// Overwrites the contact of that name, or appends one; the names are told of the change (a
// contact kept its lists, a new one has none).
void StoreContact(const TFoundContact& row, const std::string& name, TAddressBookNames& names)
{
    TClientDataSet& book = Book();
    if (names.IsContact(name) && book.Locate("NAME", TValue(name), true)) {
        book.Edit();
    } else {
        book.Append();
        book.FieldByName("DISTRIBUTION_LIST").SetAsString(std::string());
    }
    SetFields(row, name);
    book.Post();
    names.ContactStored(name, std::string(), std::string());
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
    TClientDataSet& book = Book();
    // Everything taken over goes back on a failure or an "Abbruch", also the lists removed.
    const TClientDataSet::TSavePoint before = book.SavePoint();
    try {
        TAddressBookNames names(book);
        const bool offerAll = rows.size() > 1;
        bool replaceAll = false;
        bool ignoreAll = false;
        int taken = 0;
        const int total = static_cast<int>(rows.size());
        for (int i = 0; i < total; ++i) {
            if (progress) {
                progress->ShowCount(i, total);
                if (progress->CancelConfirmed()) {
                    book.RollbackTo(before);
                    return kTakeOverUndone;
                }
            }
            const TFoundContact& row = rows[static_cast<std::size_t>(i)];
            // The name as the address book will keep it, so that the clash is found for it.
            std::string name = WithoutSemicolons(row.Name).substr(0, kNameSize);
            const bool group = names.IsGroup(name);
            if (!group && !names.IsContact(name)) {
                StoreContact(row, name, names);
                ++taken;
                continue;
            }
            if (ignoreAll)
                continue;
            int answer = caReplace;
            // "Alle ersetzen" replaces contacts without asking, but never a distribution list
            // the user has not seen named: a list is asked about each time.
            if (!replaceAll || group) {
                answer = ask ? ask(name, group, offerAll) : caIgnore;
                name = WithoutSemicolons(name).substr(0, kNameSize);
            }
            if (answer == caIgnoreAll) {
                ignoreAll = true;
                continue;
            }
            if (answer == caReplaceAll)
                replaceAll = true;
            else if (answer != caReplace)
                continue;
            // "Bestehende Gruppe Löschen": the list goes, so that the name stays unique.
            if (names.IsGroup(name)) {
                DataModuleAddresses->RemoveGroupFromAll(name);
                names.GroupRemoved(name);
            }
            StoreContact(row, name, names);
            ++taken;
        }
        if (progress)
            progress->ShowCount(total, total);
        MendSemicolonNames();
        DataModuleAddresses->CommitAddressBook();
        return taken;
    } catch (...) {
        book.RollbackTo(std::min(before, book.SavePoint()));
        throw;
    }
}

} // namespace riz
