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

// Overwrites the contact of that name, or appends one.
void StoreContact(const TFoundContact& row, const std::string& name)
{
    TClientDataSet& book = Book();
    if (DataModuleAddresses->IsContact(name) && book.Locate("NAME", TValue(name), true)) {
        book.Edit();
    } else {
        book.Append();
        book.FieldByName("DISTRIBUTION_LIST").SetAsString(std::string());
    }
    SetFields(row, name);
    book.Post();
}

std::string WithoutSemicolons(std::string name)
{
    std::replace(name.begin(), name.end(), ';', ',');
    return name;
}

} // namespace

int TakeOverContacts(const std::vector<TFoundContact>& rows, const TAskNameClash& ask)
{
    if (!DataModuleAddresses)
        return 0;
    const bool offerAll = rows.size() > 1;
    bool replaceAll = false;
    bool ignoreAll = false;
    int taken = 0;
    for (const TFoundContact& row : rows) {
        // The name as the address book will keep it, so that the clash is found for it.
        std::string name = WithoutSemicolons(row.Name).substr(0, kNameSize);
        const bool group = DataModuleAddresses->IsGroup(name);
        if (!group && !DataModuleAddresses->IsContact(name)) {
            StoreContact(row, name);
            ++taken;
            continue;
        }
        if (ignoreAll)
            continue;
        int answer = caReplace;
        // "Alle ersetzen" replaces contacts without asking, but never a distribution list the
        // user has not seen named: a list is asked about each time.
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
        if (DataModuleAddresses->IsGroup(name))
            DataModuleAddresses->RemoveGroupFromAll(name);
        StoreContact(row, name);
        ++taken;
    }
    // Names of older data with ";" would break the list encoding. A renamed row may move in
    // the NAME order, so the walk starts again after each.
    TClientDataSet& book = Book();
    const int column = book.FindField("NAME");
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < book.RecordCount() && !again; ++i) {
            const auto* text = std::get_if<std::string>(&book.VisibleRow(i).Values[column]);
            if (!text || text->find(';') == std::string::npos)
                continue;
            const std::string fixed = WithoutSemicolons(*text);
            book.SetRecNo(i + 1);
            book.Edit();
            book.FieldByName("NAME").SetAsString(fixed);
            book.Post();
            again = true;
        }
    }
    DataModuleAddresses->CommitAddressBook();
    return taken;
}

} // namespace riz
