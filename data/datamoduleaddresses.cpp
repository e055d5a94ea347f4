/*
 * Keeps the address book table: it declares its columns and hooks, follows the customer module's
 * selection and deletion through listeners, and rewrites contacts' distribution lists. Lookups
 * build a fresh TAddressBookIndex over the table on each call instead of keeping one. The
 * selection listener filters the table by CUSTOMER_ID, so lookups, backups and replacements all
 * see only that profile's rows. Birthday helpers map an unknown year to 9999 and back, and every
 * post records a throttled change time in AppParam. The destructor unregisters the listeners, so
 * the customer module must outlive this one.
 */
#include "data/datamoduleaddresses.h"

#include "data/addressbookindex.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/datasetutils.h"
#include "data/phonenumber.h"
#include "data/tablesupport.h"
#include "platform/clock.h"

#include <cstdio>

namespace riz {

// Starts null. Code that reads it must check for null until an instance is assigned.
TDataModuleAddresses* DataModuleAddresses = nullptr;

namespace {

// The year that stands for "year not known" in BIRTHDAY.
constexpr int kUnknownYear = 9999;
// The leap year that holds 29 February of an unknown year.
constexpr int kUnknownYearLeapDay = 9996;

// How far the recorded time of the last change may lag behind the real one.
constexpr TDateTime kChangeTimeSlack = 1.0 / (24 * 60); // a minute

} // namespace

// The INI file is written only when the recorded time needs to move forward.
void RecordAddressBookChange(TAppParam& params, TDateTime now)
{
    // A restore or a renamed list posts row after row, and each new time would be a synced
    // write of the INI file. The backup reminder counts days, so the time may lag a minute;
    // but a change after the last backup is always recorded as later than that backup.
    const TDateTime recorded = params.dtLastAddrBookChange;
    // Three cases write the time. First, the recorded time is not after the last save: a change at
    // 10:00:00 followed by a save at 10:00:10 forces a new time. Second, a minute or more has
    // passed: 10:00:00 recorded and now 10:01:00. Third, the clock went backwards. A post at
    // 10:00:30 after 10:00:00 with an earlier save writes nothing.
    if (recorded <= params.dtLastAddrBookSave || now - recorded >= kChangeTimeSlack ||
        now < recorded)
        params.SetLastAddrBookChange(now);
}

bool EncodeBirthday(int year, int month, int day, TDateTime& value)
{
    // Only 29 February moves into year 9996. Every other day of 9999 encodes as it is, and an
    // impossible day makes TryEncodeDate return false.
    if (year == kUnknownYear && month == 2 && day == 29)
        year = kUnknownYearLeapDay;
    return TryEncodeDate(year, month, day, value);
}

void DecodeBirthday(TDateTime value, int& year, int& month, int& day)
{
    const DateTimeFields f = DecodeDateTime(value);
    year = f.year;
    month = f.month;
    day = f.day;
    // Reverses EncodeBirthday, so a stored 29.02.9996 reads back as year 9999 and BirthdayText
    // shows it as "29.02.".
    if (year == kUnknownYearLeapDay && month == 2 && day == 29)
        year = kUnknownYear;
}

std::string BirthdayText(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeBirthday(value, year, month, day);
    char text[16];
    if (year == kUnknownYear)
        std::snprintf(text, sizeof text, "%02d.%02d.", day, month);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

std::string FormatBirthday(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeBirthday(value, year, month, day);
    char text[16];
    // Unlike BirthdayText, this always writes four year digits, so an unknown year appears as
    // "9999".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
}

const char* const TDataModuleAddresses::kAddressBookFileName = "sms_address_book.0.90.cds";

TDataModuleAddresses::TDataModuleAddresses(const std::string& dataDir, TDataModuleCust& cust)
    : m_cust(cust), m_file(dataDir + "/" + kAddressBookFileName)
{
    // CELL_PHONE_DIGITS is computed rather than stored; OnCalcFields fills it from CELL_PHONE
    // through PhoneDigits.
    TFieldDef digits = StrField("CELL_PHONE_DIGITS", 50);
    digits.InternalCalc = true;
    TFieldDef lists = MemoField("DISTRIBUTION_LIST");
    lists.Size = 2000; // declared size; a memo holds any length
    CDSAddressBook.FieldDefs = {IntField("CUSTOMER_ID"),
                                StrField("NAME", 100),
                                StrField("EMAIL_ADDRESS", 200),
                                StrField("HOME_PHONE", 50),
                                StrField("WORK_PHONE", 50),
                                StrField("CELL_PHONE", 50),
                                DateField("BIRTHDAY"),
                                lists,
                                digits};
    // The NAME index gives the table its NAME order. BackupContacts, GetGroupMembers and
    // RenameGroup's single walk all depend on that order.
    CDSAddressBook.SetIndexFieldName("NAME");
    // Each new row is stamped with the selected profile's id. With nobody selected, CustomerId is
    // -1 and the row gets -1.
    CDSAddressBook.AfterInsert = [this](TClientDataSet& t) {
        t.FieldByName("CUSTOMER_ID").SetAsInteger(CustomerId);
    };
    CDSAddressBook.OnCalcFields = [](TClientDataSet& t) {
        t.FieldByName("CELL_PHONE_DIGITS")
            .SetAsString(PhoneDigits(t.FieldByName("CELL_PHONE").AsString()));
    };
    // Runs on every post, the bulk posts of RenameGroup and ReplaceContacts included;
    // RecordAddressBookChange keeps those from writing the INI file once per row.
    CDSAddressBook.AfterPost = [](TClientDataSet&) {
        if (AppParam)
            RecordAddressBookChange(*AppParam, Clock::Now());
    };
    // Both listeners are keyed by this object, which lets the destructor remove exactly these two.
    m_cust.AddCustomerSelectedListener([this](int id) { CustomerSelected(id); }, this);
    m_cust.AddCustomerDeletedListener([this](int id) { CustomerDeleted(id); }, this);
}

TDataModuleAddresses::~TDataModuleAddresses()
{
    m_cust.RemoveListeners(this);
}

void TDataModuleAddresses::OpenAddressBook()
{
    // True from OpenWrittenTable means the file must be written now, the upgrade case named in the
    // header.
    if (OpenWrittenTable(CDSAddressBook, m_file))
        CommitAddressBook();
}

void TDataModuleAddresses::CommitAddressBook()
{
    CDSAddressBook.SaveToFile(m_file);
}

std::vector<std::string> TDataModuleAddresses::GetGroupNames() const
{
    // Each lookup builds a new index over the visible rows, so it costs one pass over the book and
    // always sees the latest posts.
    return TAddressBookIndex(CDSAddressBook).GroupNames();
}

bool TDataModuleAddresses::IsGroup(const std::string& name) const
{
    return TAddressBookIndex(CDSAddressBook).IsGroup(name);
}

bool TDataModuleAddresses::IsContact(const std::string& name) const
{
    return TAddressBookIndex(CDSAddressBook).IsContact(name);
}

int TDataModuleAddresses::CountMatchingGroups(std::string& text) const
{
    // text is both input and output: when exactly one list matches, it comes back holding that
    // list's full name.
    return TAddressBookIndex(CDSAddressBook).CountMatchingGroups(text);
}

void TDataModuleAddresses::GetGroupMembers(const std::string& group,
                                           std::vector<std::string>& names,
                                           std::vector<std::string>& numbers) const
{
    TAddressBookIndex(CDSAddressBook).GetGroupMembers(group, names, numbers);
}

bool TDataModuleAddresses::FindContactByNumber(std::string& entry)
{
    const TAddressBookIndex index(CDSAddressBook);
    const int found = index.FindContactByNumber(entry);
    if (found < 0)
        return false;
    // found is a position in the index's contact list, not a record number of the table.
    entry = index.Contacts()[static_cast<std::size_t>(found)].Name;
    // Names accumulate here across calls; nothing in this module clears the text.
    NumberResolvedNames += entry + ";";
    return true;
}

namespace {

// Rewrites one contact's lists; the current row is restored afterwards.
template <typename F>
void ChangeContactLists(TClientDataSet& book, const std::string& contact, F&& change)
{
    // RecNo is 1-based and 0 or less means no current row; the range check below guards against a
    // row count that changed meanwhile.
    const int current = book.RecNo();
    if (book.Locate("NAME", TValue(contact), true)) {
        TField lists = book.FieldByName("DISTRIBUTION_LIST");
        const std::string before = lists.AsString();
        const std::string after = change(before);
        // An unchanged list triggers no Edit or Post, so AfterPost does not run and no change time
        // is recorded.
        if (after != before) {
            book.Edit();
            book.FieldByName("DISTRIBUTION_LIST").SetAsString(after);
            book.Post();
        }
    }
    if (current > 0 && current <= book.RecordCount())
        book.SetRecNo(current);
}

} // namespace

void TDataModuleAddresses::RemoveFromGroup(const std::string& contact, const std::string& group)
{
    ChangeContactLists(CDSAddressBook, contact, [&group](const std::string& lists) {
        return ListTextWithoutGroup(lists, group);
    });
}

void TDataModuleAddresses::AddToGroup(const std::string& contact, const std::string& group)
{
    ChangeContactLists(CDSAddressBook, contact, [&group](const std::string& lists) {
        return ListTextWithGroup(lists, group);
    });
}

void TDataModuleAddresses::RemoveGroupFromAll(const std::string& group)
{
    // An empty new name makes RenameGroup only remove the list, never add one back.
    RenameGroup(group, std::string());
}

void TDataModuleAddresses::RenameGroup(const std::string& group, const std::string& newName)
{
    TClientDataSet& book = CDSAddressBook;
    const int current = book.RecNo();
    const int column = book.FindField("DISTRIBUTION_LIST");
    // Changing the lists keeps a row where it is (the order is by NAME), so one walk will do.
    for (int i = 0; i < book.RecordCount(); ++i) {
        const auto* text = std::get_if<std::string>(&book.VisibleRow(i).Values[column]);
        if (!text || !ListTextHoldsGroup(*text, group))
            continue;
        std::string lists = ListTextWithoutGroup(*text, group);
        // The new name goes after the remaining ones, and ListTextWithGroup adds it only if it is
        // absent, so a member already in both lists keeps a single entry.
        if (!newName.empty())
            lists = ListTextWithGroup(lists, newName);
        book.SetRecNo(i + 1);
        book.Edit();
        book.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
        book.Post();
    }
    if (current > 0 && current <= book.RecordCount())
        book.SetRecNo(current);
}

void TDataModuleAddresses::CustomerSelected(int customerId)
{
    // The id is kept even while the table is closed, so AfterInsert still stamps the right
    // profile. The filter is set only on an open table.
    CustomerId = customerId;
    if (CDSAddressBook.Active())
        CDSAddressBook.SetFilter(FieldEquals("CUSTOMER_ID", customerId));
}

void TDataModuleAddresses::CustomerDeleted(int customerId)
{
    // A closed table is left untouched, so rows of the deleted profile remain in the file until
    // the table is open for a later deletion.
    if (CDSAddressBook.Active())
        DeleteCustomerRows(CDSAddressBook, customerId);
}

std::vector<TBackupContact> TDataModuleAddresses::BackupContacts() const
{
    std::vector<TBackupContact> contacts;
    // A closed table yields an empty list rather than an error.
    if (!CDSAddressBook.Active())
        return contacts;
    const TAddressBookColumns c(CDSAddressBook);
    const auto text = [](const TValue& value) {
        const auto* s = std::get_if<std::string>(&value);
        return s ? *s : std::string();
    };
    contacts.reserve(static_cast<std::size_t>(CDSAddressBook.RecordCount()));
    // Only visible rows are read: the selected profile's, in NAME order.
    for (int i = 0; i < CDSAddressBook.RecordCount(); ++i) {
        const TRow& row = CDSAddressBook.VisibleRow(i);
        TBackupContact& contact = contacts.emplace_back();
        contact.Name = text(row.Values[c.Name]);
        contact.Email = text(row.Values[c.Email]);
        contact.HomePhone = text(row.Values[c.HomePhone]);
        contact.WorkPhone = text(row.Values[c.WorkPhone]);
        contact.CellPhone = text(row.Values[c.CellPhone]);
        // A BIRTHDAY holding no date leaves Birthday at 0, which means none.
        if (const auto* day = std::get_if<double>(&row.Values[c.Birthday]))
            contact.Birthday = *day;
        contact.Lists = text(row.Values[c.Lists]);
    }
    return contacts;
}

void TDataModuleAddresses::ReplaceContacts(const std::vector<TBackupContact>& contacts)
{
    TClientDataSet& book = CDSAddressBook;
    // DeleteAllRows clears the current table first; the appended rows take their CUSTOMER_ID from
    // the AfterInsert hook.
    DeleteAllRows(book);
    for (const TBackupContact& contact : contacts) {
        book.Append();
        book.FieldByName("NAME").SetAsString(contact.Name);
        book.FieldByName("EMAIL_ADDRESS").SetAsString(contact.Email);
        book.FieldByName("HOME_PHONE").SetAsString(contact.HomePhone);
        book.FieldByName("WORK_PHONE").SetAsString(contact.WorkPhone);
        book.FieldByName("CELL_PHONE").SetAsString(contact.CellPhone);
        // A Birthday of 0 leaves BIRTHDAY unset rather than storing date zero.
        if (contact.Birthday != 0)
            book.FieldByName("BIRTHDAY").SetAsDateTime(contact.Birthday);
        book.FieldByName("DISTRIBUTION_LIST").SetAsString(contact.Lists);
        book.Post();
    }
    // Written at once, after the last row has been posted.
    CommitAddressBook();
}

// Column positions are looked up once, so a long pass can index row values directly instead of
// calling FieldByName per row.
TAddressBookColumns::TAddressBookColumns(const TClientDataSet& book)
    : Name(book.FindField("NAME")), Email(book.FindField("EMAIL_ADDRESS")),
      CellPhone(book.FindField("CELL_PHONE")), HomePhone(book.FindField("HOME_PHONE")),
      WorkPhone(book.FindField("WORK_PHONE")), Birthday(book.FindField("BIRTHDAY")),
      Lists(book.FindField("DISTRIBUTION_LIST"))
{}

} // namespace riz
