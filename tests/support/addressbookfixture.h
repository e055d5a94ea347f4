#pragma once

#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"

#include <string>
#include <vector>

namespace riz::test {

// A profile row, logged in: the address book then shows only its contacts.
inline void LogInAddressBookProfile(int customerId)
{
    const std::string email = "adressen" + std::to_string(customerId) + "@example.de";
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    if (!c.Locate("EMAIL_ADDRESS", TValue(email))) {
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
        c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
        c.Post();
    }
    DataModuleCust->LoginCustomer(email);
}

// A contact of the logged-in profile (or of another one when customerId is given).
inline void AddContact(const std::string& name, const std::string& cell = {},
                       const std::string& lists = {}, int customerId = -1)
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    book.Append();
    if (customerId >= 0)
        book.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
    book.FieldByName("NAME").SetAsString(name);
    if (!cell.empty())
        book.FieldByName("CELL_PHONE").SetAsString(cell);
    book.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
    book.Post();
}

// A field of the contact of that name (exact), "<none>" when there is no such contact. The
// table's current row is left where it was.
inline std::string ContactField(const std::string& name, const std::string& field)
{
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int nameColumn = book.FindField("NAME");
    const int column = book.FindField(field);
    for (int i = 0; i < book.RecordCount(); ++i) {
        const TRow& row = book.VisibleRow(i);
        const auto* text = std::get_if<std::string>(&row.Values[nameColumn]);
        if (!text || *text != name)
            continue;
        const auto* value = std::get_if<std::string>(&row.Values[column]);
        return value ? *value : std::string();
    }
    return "<none>";
}

inline std::string ListsOf(const std::string& name)
{
    return ContactField(name, "DISTRIBUTION_LIST");
}

// The names of the visible contacts in table order.
inline std::vector<std::string> ContactNames()
{
    std::vector<std::string> names;
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int column = book.FindField("NAME");
    for (int i = 0; i < book.RecordCount(); ++i)
        names.push_back(std::get<std::string>(book.VisibleRow(i).Values[column]));
    return names;
}

} // namespace riz::test
