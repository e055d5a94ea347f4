/*
 * Keeps the profile's postal addresses in step with the server. New, changed and deleted addresses
 * are edited in the nested address table and sent through a customer task, and the customer tables
 * are committed only on result 0. StoreAddress writes the dialog's fields into the current row,
 * refusing names that AddressNameTaken finds. For German addresses CheckNeighborhood asks the
 * server about postal code and city and leaves the normalised names StoreAddress stores, with the
 * choice helpers working over CDSNeighborhood.
 */
#include "account/customeraddresses.h"

#include "account/customerdata.h"
#include "data/datamodulecust.h"
#include "platform/ezkerror.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "tasks/comtask.h"

#include <algorithm>

namespace riz {
namespace {

TClientDataSet& Addresses()
{
    return DataModuleCust->CDSCustAddr();
}

std::string TextOf(const TValue& value)
{
    // Any value that does not hold a string reads as empty.
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Runs an address task; on result 0 the caller writes the change, on anything else the
// customer tables go back to their file.
bool RunAddressTask(int taskId, int specialCode = -1, int specialMessage = 0)
{
    int result = 0;
    // A runner result other than 1 rolls back without a message; only a task that ran and answered
    // non-zero shows an error through ShowAccountTaskError, with the special code and message
    // passed on.
    if (RunCustomerTask(taskId, result) != 1) {
        DataModuleCust->RollbackCustomerTables();
        return false;
    }
    if (result != 0) {
        ShowAccountTaskError(result, specialCode, specialMessage);
        DataModuleCust->RollbackCustomerTables();
        return false;
    }
    return true;
}

// Whether another address has this name (without regard to case); the address table stays on
// the row it was on.
bool AddressNameTaken(const std::string& name)
{
    TClientDataSet& a = Addresses();
    // A pending edit or append is posted first, before the search moves the table; StoreAddress
    // puts the row back into edit afterwards.
    if (a.State() != TDataSetState::Browse)
        a.Post();
    const int id = a.IsEmpty() ? -1 : a.FieldByName("ADDRESS_ID").AsInteger();
    bool taken = true;
    // GoToAddress throwing EZKError 19011 means no address has the name, so it is not taken; any
    // other error propagates.
    try {
        DataModuleCust->GoToAddress(name);
    } catch (const EZKError& e) {
        if (e.Code != 19011)
            throw;
        taken = false;
    }
    // The current row is restored by ADDRESS_ID; an empty table has none to restore.
    if (id >= 0)
        a.Locate("ADDRESS_ID", TValue(static_cast<std::int32_t>(id)));
    return taken;
}

} // namespace

std::vector<std::string> AddressNames()
{
    std::vector<std::string> names;
    const TClientDataSet& a = Addresses();
    const int col = a.FindField("NICK_NAME");
    for (int i = 0; i < a.RecordCount(); ++i)
        names.push_back(TextOf(a.VisibleRow(i).Values[col]));
    return names;
}

bool HasPostedAddress()
{
    return Addresses().RecordCount() > 0;
}

bool NewAddress(const TAddressDialog& dialog)
{
    TClientDataSet& a = Addresses();
    std::int32_t lastId = 0;
    if (a.RecordCount() > 0) {
        // The id comes from the last row in table order, not from the largest id; a last id that
        // is not an int32 counts as 0, giving 1.
        const TValue& v = a.VisibleRow(a.RecordCount() - 1).Values[a.FindField("ADDRESS_ID")];
        if (const auto* id = std::get_if<std::int32_t>(&v))
            lastId = *id;
    }
    a.Append();
    a.FieldByName("ADDRESS_ID").SetAsInteger(lastId + 1);
    // An empty EditAddressNick makes StoreAddress check the new address's name against all others.
    DataModuleCust->EditAddressNick.clear();
    if (!dialog()) {
        DataModuleCust->RollbackCustomerTables();
        return false;
    }
    if (!RunAddressTask(50423, 31, 10902))
        return false;
    DataModuleCust->CommitCustomerTables();
    return true;
}

bool ChangeAddress(const std::string& nick, const TAddressDialog& dialog)
{
    // With EditAddressNick set, keeping the address's own name does not count as taken in
    // StoreAddress.
    DataModuleCust->EditAddressNick = nick;
    DataModuleCust->GoToAddress(nick);
    Addresses().Edit();
    if (!dialog()) {
        DataModuleCust->RollbackCustomerTables();
        return false;
    }
    if (!RunAddressTask(50424))
        return false;
    DataModuleCust->CommitCustomerTables();
    return true;
}

bool DeleteAddress(const std::string& nick)
{
    DataModuleCust->DeleteAddressNick = nick;
    if (!MsgBox().Question(Format(LoadStr(20301), nick)))
        return false;
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // The bill mark passes to the first other name in table order: with "Home" and "Work",
    // deleting "Home" marks "Work"; with no other address it becomes empty.
    if (c.FieldByName("BILL_ADDRESS_NICK_NAME").AsString() == nick) {
        std::string next;
        for (const std::string& name : AddressNames()) {
            if (name != nick) {
                next = name;
                break;
            }
        }
        c.Edit();
        c.FieldByName("BILL_ADDRESS_NICK_NAME").SetAsString(next);
        c.Post();
    }
    // The server is asked before the local delete; a failure rolls back the bill-address change
    // too.
    if (!RunAddressTask(50422))
        return false;
    DataModuleCust->GoToAddress(nick);
    Addresses().Delete();
    DataModuleCust->CommitCustomerTables();
    return true;
}

std::string AddressNameProposal(const std::string& country, const std::string& street1,
                                const std::string& city, const std::string& state)
{
    if (country == "de")
        return street1.empty() || city.empty() ? std::string() : street1 + ", " + city;
    if (street1.empty() || city.empty() || state.empty())
        return std::string();
    return street1 + ", " + city + ", " + state;
}

int CheckAddressFields(const TAddressInput& in)
{
    if (in.Name.empty() || in.Street1.empty() || in.PostalCode.empty() || in.City.empty())
        return 10841;
    // The second street line is optional everywhere; the state is required only for "us".
    if (in.Country == "us" && in.State.empty())
        return 10841;
    return 0;
}

int StoreAddress(const TAddressInput& in)
{
    // Keeping the name of the address under edit skips the check, since GoToAddress would find
    // that address itself.
    if (in.Name != DataModuleCust->EditAddressNick && AddressNameTaken(in.Name))
        return 10842;
    const bool german = in.Country == "de";
    TClientDataSet& a = Addresses();
    // AddressNameTaken may have posted the row, so it is put back into edit before the fields are
    // written.
    if (a.State() == TDataSetState::Browse)
        a.Edit();
    a.FieldByName("NICK_NAME").SetAsString(in.Name);
    a.FieldByName("ADDRESS1").SetAsString(in.Street1);
    a.FieldByName("ADDRESS2").SetAsString(in.Street2);
    a.FieldByName("CITY").SetAsString(in.City);
    a.FieldByName("POSTAL_CODE").SetAsString(in.PostalCode);
    a.FieldByName("STATE").SetAsString(german ? std::string() : in.State);
    a.FieldByName("COUNTRY_CODE").SetAsString(in.Country);
    // Only a German address is checked; one in the USA carries no normalised names.
    a.FieldByName("NORM_QUARTER_NAME")
        .SetAsString(german ? DataModuleCust->NormQuarterName : std::string());
    a.FieldByName("NORM_CITY_NAME")
        .SetAsString(german ? DataModuleCust->NormCityName : std::string());
    a.Post();
    if (in.BillAddress) {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("BILL_ADDRESS_NICK_NAME").SetAsString(in.Name);
        c.Post();
    }
    return 0;
}

bool CheckNeighborhood(std::string& city, std::string& postalCode,
                       const TNeighborhoodDialogs& dialogs)
{
    TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    for (;;) {
        int result = 0;
        if (RunCustomerTask(50414, result) != 1)
            return false;
        if (result == kResultGaveUp || result == kResultNothingSent) {
            // No answer came: that says nothing about the postal code and city.
            MsgBox().Error(10901);
            return false;
        }
        // Any other non-zero result is an unknown combination; once a city is picked, both fields
        // take it and the loop asks the server again.
        if (result != 0) {
            RemoveDuplicateCities();
            if (rows.IsEmpty()) {
                // Nothing to choose from: a choice over an empty list could only be cancelled.
                // Say that the postal code is not known and let the city stand as typed.
                if (!MsgBox().Question(Format(LoadStr(20960), DataModuleCust->NbrhdPostalCode,
                                              DataModuleCust->NbrhdCityName)))
                    return false;
                DataModuleCust->NormQuarterName.clear();
                DataModuleCust->NormCityName.clear();
                return true;
            }
            if (!dialogs.SelectCity())
                return false;
            city = DataModuleCust->NbrhdCityName;
            postalCode = DataModuleCust->NbrhdPostalCode;
            continue;
        }
        // Result 0 with exactly one row sets the normalised names directly; any other count, zero
        // included, goes to the quarter choice.
        if (rows.RecordCount() == 1) {
            rows.First();
            DataModuleCust->NormQuarterName = rows.FieldByName("NORM_QUARTER_NAME").AsString();
            DataModuleCust->NormCityName = rows.FieldByName("NORM_CITY_NAME").AsString();
            return true;
        }
        return dialogs.SelectQuarter();
    }
}

void RemoveDuplicateCities()
{
    TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    std::vector<std::pair<std::string, std::string>> seen;
    // i advances only past kept rows, because Delete moves the following rows up; SetRecNo counts
    // from 1. With (10115, Berlin) twice then (10117, Berlin), the second row is deleted and the
    // third is read next at the same position.
    for (int i = 0; i < rows.RecordCount();) {
        rows.SetRecNo(i + 1);
        std::pair<std::string, std::string> key{rows.FieldByName("POSTAL_CODE").AsString(),
                                                rows.FieldByName("CITY_NAME").AsString()};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            rows.Delete();
        } else {
            seen.push_back(std::move(key));
            ++i;
        }
    }
}

std::vector<std::string> QuarterChoices()
{
    std::vector<std::string> lines{LoadStr(30303)};
    const TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    const int col = rows.FindField("QUARTER_NAME");
    for (int i = 0; i < rows.RecordCount(); ++i) {
        std::string quarter = TextOf(rows.VisibleRow(i).Values[col]);
        if (!quarter.empty())
            lines.push_back(std::move(quarter));
    }
    return lines;
}

void ApplyQuarterChoice(int line, const std::string& text)
{
    TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    if (line == 0) {
        DataModuleCust->NormQuarterName.clear();
        DataModuleCust->NormCityName.clear();
        if (!rows.IsEmpty()) {
            rows.Last();
            DataModuleCust->NormCityName = rows.FieldByName("NORM_CITY_NAME").AsString();
        }
        return;
    }
    // When no row has this quarter name, both normalised names keep their previous values.
    if (rows.Locate("QUARTER_NAME", TValue(text), true)) {
        DataModuleCust->NormQuarterName = rows.FieldByName("NORM_QUARTER_NAME").AsString();
        DataModuleCust->NormCityName = rows.FieldByName("NORM_CITY_NAME").AsString();
    }
}

void ApplyCityChoice(int row)
{
    TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    // The choice is 0-based and SetRecNo 1-based: row 0 is record 1.
    rows.SetRecNo(row + 1);
    DataModuleCust->NbrhdPostalCode = rows.FieldByName("POSTAL_CODE").AsString();
    DataModuleCust->NbrhdCityName = rows.FieldByName("CITY_NAME").AsString();
}

} // namespace riz
