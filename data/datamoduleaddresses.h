#pragma once

#include "data/clientdataset.h"
#include "platform/datetime.h"

#include <string>
#include <vector>

namespace riz {

class TAppParam;
class TDataModuleCust;

// The address book's post hook: records now as the time of the last change, at most a minute
// behind (a bulk change writes the INI file once, not once per row), and always as later than
// the last backup when the change came after it.
void RecordAddressBookChange(TAppParam& params, TDateTime now);

// A birthday as BIRTHDAY holds it. Year 9999 stands for a year the user does not know; that
// year counts as a leap year, so 29 February is a valid day of it. A date value cannot hold
// 29.02.9999, so that one day is stored as 29.02.9996, a year no birthday can have (it lies in
// the future). Encode gives false for a day that does not exist.
bool EncodeBirthday(int year, int month, int day, TDateTime& value);
// The birthday's day, month and year (9999 when the year is unknown).
void DecodeBirthday(TDateTime value, int& year, int& month, int& day);
// "dd.mm.yyyy" of a birthday as files hold it (year 9999 when unknown).
std::string FormatBirthday(TDateTime value);
// The birthday as the lists show it: "dd.mm.yyyy", "dd.mm." when the year is unknown.
std::string BirthdayText(TDateTime value);

// A contact as the service's backup of the address book holds it.
struct TBackupContact
{
    std::string Name, Email, HomePhone, WorkPhone, CellPhone;
    TDateTime Birthday = 0; // 0: none
    std::string Lists;      // DISTRIBUTION_LIST
    bool operator==(const TBackupContact&) const = default;
    auto operator<=>(const TBackupContact&) const = default;
};

// The address book: contacts and distribution lists of every profile, kept in NAME order.
class TDataModuleAddresses final
{
public:
    TDataModuleAddresses(const std::string& dataDir, TDataModuleCust& cust);
    ~TDataModuleAddresses();
    TDataModuleAddresses(const TDataModuleAddresses&) = delete;
    TDataModuleAddresses& operator=(const TDataModuleAddresses&) = delete;

    static const char* const kAddressBookFileName; // "sms_address_book.0.90.cds"

    TClientDataSet CDSAddressBook{"CDSAddressBook"};

    // Opens the address book; after an upgrade the file is written at once.
    void OpenAddressBook();
    void CommitAddressBook();

    const std::string& AddressBookFile() const { return m_file; }

    int CustomerId = -1;

    // The logged-in profile's contacts as a backup holds them, in NAME order.
    std::vector<TBackupContact> BackupContacts() const;
    // The logged-in profile's contacts become these (every list with them); written at once.
    void ReplaceContacts(const std::vector<TBackupContact>& contacts);
    // While set, a load of the service's backup (50443) leaves the address book as it is and
    // keeps what the service sent in LoadedBackup, for a caller that decides itself whether it
    // replaces the local book.
    bool HoldLoadedBackup = false;
    std::vector<TBackupContact> LoadedBackup;

    // Used by the receiver logic.
    std::string ReceiverText;
    std::string NumberResolvedNames;

    // Lookups over the logged-in profile's contacts. Names compare without regard to case
    // unless said otherwise; none of them moves the table's current row.
    // Every list name, each distinct name (compared exactly) once, first appearance first.
    std::vector<std::string> GetGroupNames() const;
    bool IsGroup(const std::string& name) const;
    bool IsContact(const std::string& name) const;
    // Lists whose name contains the text: 0, 1 or 2 (two or more); on 1 the text becomes that
    // list's name.
    int CountMatchingGroups(std::string& text) const;
    // The list's members in address book order with their mobile numbers.
    void GetGroupMembers(const std::string& group, std::vector<std::string>& names,
                         std::vector<std::string>& numbers) const;
    // A typed number that is some contact's mobile number becomes that contact's name, and the
    // name (with ";") is added to NumberResolvedNames. False when no contact has the number.
    bool FindContactByNumber(std::string& entry);

    // Changes; each posts the rows it changes and restores the current row.
    // Takes the list's name out of the contact's lists (none such contact: nothing).
    void RemoveFromGroup(const std::string& contact, const std::string& group);
    // Adds the list's name to the contact's lists unless it is there already.
    void AddToGroup(const std::string& contact, const std::string& group);
    // Takes the list's name out of every contact's lists: the list is gone.
    void RemoveGroupFromAll(const std::string& group);
    // Gives every member of the list the new name instead of the old one (at the end of its
    // lists, once).
    void RenameGroup(const std::string& group, const std::string& newName);

private:
    void CustomerSelected(int customerId);
    void CustomerDeleted(int customerId);

    TDataModuleCust& m_cust;
    std::string m_file;
};

extern TDataModuleAddresses* DataModuleAddresses;

// The address book's columns by place, looked up once for a pass over many rows.
struct TAddressBookColumns
{
    explicit TAddressBookColumns(const TClientDataSet& book);
    int Name, Email, CellPhone, HomePhone, WorkPhone, Birthday, Lists;
};

} // namespace riz
