/*
 * Tests the data modules against a temporary data folder, through the global module objects that
 * the test data environment creates on `Start` and removes on `Stop`. The helpers append rows to
 * those objects or write older-format table files before the start, so that upgrades, per-profile
 * filters, profile removal, cascading category deletes, unreadable files and set-aside content can
 * all be checked. The fixture points the config home into the temp folder and fixes the clock
 * before each test. It undoes both after the test and stops the environment first. No module
 * pointer may be used before `env.Start`, because the modules exist only after it.
 */
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "data/profiles.h"
#include "data/tablefile.h"
#include "platform/clock.h"
#include "tests/data/dataenv.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace riz;

namespace {

// Returns the file's raw bytes. If the file cannot be opened, the stream yields nothing and the
// result is an empty string. Tests use it to prove that a file was not rewritten.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads the file into a fresh dataset and counts every stored row. `TotalRecordCount` ignores any
// filter, as the category test shows with 4 total against 2 visible.
int RowsInFile(const std::string& path)
{
    TClientDataSet ds("F");
    ds.LoadFromFile(path);
    return ds.TotalRecordCount();
}

// Only posts the row and does not commit. Callers write the customer table with
// `CommitCustomerTables`. The password is built from the first name so the login test can check it
// as "pw-" plus that name.
void AddCustomer(int id, const std::string& email, const std::string& first)
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(id);
    c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
    c.FieldByName("FIRST_NAME").SetAsString(first);
    c.FieldByName("PASSWORD").SetAsString("pw-" + first);
    c.Post();
}

// Sets one field and leaves the rest to the table. `CUSTOMER_ID` in particular is filled on post
// from the selected profile, which the profile tests rely on.
void AddRow(TClientDataSet& ds, const std::string& field, const std::string& value)
{
    ds.Append();
    ds.FieldByName(field).SetAsString(value);
    ds.Post();
}

// Rows of every per-profile table that belong to the profile currently selected.
void AddProfileRows(const std::string& tag)
{
    AddRow(DataModuleSMS->CDSSMSHistory, "RECEIVER", tag);
    AddRow(DataModuleSMS->CDSSMSQueue, "RECEIVER", tag);
    // Folder paths in the tree table end with ";", and nested folders are joined the same way, as
    // in "Privat;Urlaub;".
    AddRow(DataModuleSMS->CDSTree, "TREE", tag + ";");
    AddRow(DataModuleAddresses->CDSAddressBook, "NAME", tag);
    AddRow(DataModuleReminder->CDSReminder, "DESCRIPTION", tag);
}

// The same five tables that `AddProfileRows` fills. They are addressed through the global modules,
// so this is valid only between `env.Start` and `env.Stop`.
std::vector<TClientDataSet*> ProfileTables()
{
    return {&DataModuleSMS->CDSSMSHistory, &DataModuleSMS->CDSSMSQueue, &DataModuleSMS->CDSTree,
            &DataModuleAddresses->CDSAddressBook, &DataModuleReminder->CDSReminder};
}

class DataModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the environment's settings inside the temp folder, away from the user's real
        // config home.
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        // A fixed clock a quarter of a day past midnight. Time stamps written by the modules, such
        // as the address book change time, can then be compared exactly with `Clock::Now()`.
        Clock::SetNow(EncodeDate(2003, 6, 15) + 0.25);
    }
    void TearDown() override
    {
        // Stops the modules before the clock and environment are reset, so nothing written on stop
        // sees the real clock.
        env.Stop();
        Clock::Reset();
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string DbFile(const std::string& name) const { return env.DataFile(name); }

    // Writes an older table file into the data folder.
    void WriteOldFile(const std::string& name, TFieldDefs defs,
                      const std::vector<std::vector<TValue>>& rows)
    {
        // Called before `env.Start`, so the data folder may not exist yet.
        std::filesystem::create_directories(home + "/db");
        TClientDataSet ds("OLD");
        ds.FieldDefs = std::move(defs);
        ds.CreateDataSet();
        for (const auto& row : rows) {
            ds.Append();
            for (std::size_t i = 0; i < row.size(); ++i)
                ds.Fields(static_cast<int>(i)).SetValue(row[i]);
            ds.Post();
        }
        ds.SaveToFile(DbFile(name));
    }

    // Must stay declared before `env`, because `env` is built from `home` and members are
    // initialised in declaration order.
    std::string home = test::TempDir("riz-dm");
    test::TDataEnvironment env{home};
};

TEST_F(DataModulesTest, FirstStartCreatesEmptyTablesAndTheMessageFiles)
{
    // With `false`, no profile is logged in, so every customer id reads -1 and the free SMS count
    // is unknown (-1).
    env.Start(false);
    EXPECT_EQ(DataModuleCust->LoggedInCustomerId, -1);
    EXPECT_EQ(DataModuleSMS->CustomerId, -1);
    EXPECT_EQ(DataModuleSMS->CharsPerPart, 160);
    EXPECT_EQ(DataModuleSMS->FreeSmsLeft, -1);
    EXPECT_EQ(DataModuleAddresses->CustomerId, -1);
    for (TClientDataSet* ds : ProfileTables())
        EXPECT_TRUE(ds->Active() && ds->IsEmpty()) << ds->Name();
    EXPECT_TRUE(DataModuleCust->CDSCustomer.IsEmpty());
    EXPECT_TRUE(DataModuleSMS->CDSSMSReceiver.Active());
    EXPECT_TRUE(DataModuleCust->CDSNeighborhood.Active());
    // These four files are written with zero rows on the first start.
    for (const char* name :
         {"sms_history.0.94.cds", "sms_queue.0.94.cds", "sms_tree.0.90.cds", "discounts.0.95.cds"})
        EXPECT_EQ(RowsInFile(DbFile(name)), 0) << name;
    // The customer, logo, banner, address book and reminder tables stay unwritten until their own
    // commit.
    for (const char* name : {"customer.0.96.cds", "sms_logos.0.94.cds", "banner.0.96.cds",
                             "sms_address_book.0.90.cds", "reminder_list.0.94.1cds"})
        EXPECT_FALSE(std::filesystem::exists(DbFile(name))) << name;
    EXPECT_FALSE(DataModuleCust->CustomerFileExists());
}

// The history file carries tag 0.90 while the current one is 0.94. The start must copy the
// matching fields into the new layout and drop the fields it no longer has.
TEST_F(DataModulesTest, UpgradeFromAnOlderHistoryTag)
{
    // The 0.90 history had no QUEUE_IDS; a field it had is gone now.
    WriteOldFile("sms_history.0.90.cds",
                 {IntField("CUSTOMER_ID"), StrField("SMS_SENDER", 20), MemoField("RECEIVER"),
                  MemoField("SMS_TEXT"), DateTimeField("SENT_DATE"), MemoField("TREE"),
                  IntField("OBSOLETE")},
                 {{TValue(1), TValue(std::string("Anna")), TValue(std::string("+4917255")),
                   TValue(std::string("Hallo")), TValue(37000.5),
                   TValue(std::string("Gesendete SMS;")), TValue(9)},
                  {TValue(2), TValue(std::string("Bernd"))}});
    // Snapshot used to prove the old file is never touched by the upgrade.
    const std::string oldBytes = ReadBytes(DbFile("sms_history.0.90.cds"));
    env.Start(true);
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    // The second old row had only two values, yet it still upgrades as a row.
    ASSERT_EQ(h.RecordCount(), 2);
    h.First();
    EXPECT_EQ(h.FieldByName("CUSTOMER_ID").AsInteger(), 1); // copied, not the hook's -1
    EXPECT_EQ(h.FieldByName("SMS_TEXT").AsString(), "Hallo");
    EXPECT_DOUBLE_EQ(h.FieldByName("SENT_DATE").AsDateTime(), 37000.5);
    // `QUEUE_IDS` did not exist in 0.90, so upgraded rows leave it null.
    EXPECT_TRUE(h.FieldByName("QUEUE_IDS").IsNull());
    EXPECT_EQ(RowsInFile(DbFile("sms_history.0.94.cds")), 2); // written at the end of the start
    EXPECT_EQ(ReadBytes(DbFile("sms_history.0.90.cds")), oldBytes); // the old file stays
}

// The address book exists as a 0.80 file with two rows, and the 0.90 file is empty. The empty file
// must not stop the upgrade from 0.80.
TEST_F(DataModulesTest, ZeroByteFileCountsAsMissing)
{
    WriteOldFile("sms_address_book.0.80.cds", {StrField("NAME", 100), StrField("CELL_PHONE", 50)},
                 {{TValue(std::string("Zoe")), TValue(std::string("+49 172 1"))},
                  {TValue(std::string("Anton")), TValue(std::string("0172-2"))}});
    // Creates the 0.90 file with zero bytes.
    std::ofstream(DbFile("sms_address_book.0.90.cds")).close();
    env.Start(true);
    TClientDataSet& ab = DataModuleAddresses->CDSAddressBook;
    ASSERT_EQ(ab.RecordCount(), 2);
    ab.First();
    // "Anton" was written second but comes first, because the table keeps NAME order.
    EXPECT_EQ(ab.FieldByName("NAME").AsString(), "Anton");              // kept in NAME order
    // "0172-2" loses its hyphen: only digits are kept in the calculated field.
    EXPECT_EQ(ab.FieldByName("CELL_PHONE_DIGITS").AsString(), "01722"); // calculated
    EXPECT_EQ(RowsInFile(DbFile("sms_address_book.0.90.cds")), 2);      // written after the upgrade
}

// Both profiles are written before any is selected, so the per-profile tables have no filter yet.
TEST_F(DataModulesTest, TwoProfilesSeeOnlyTheirRows)
{
    env.Start(true);
    AddCustomer(1, "anna@example.de", "Anna");
    AddCustomer(2, "bernd@example.de", "Bernd");
    DataModuleCust->CommitCustomerTables();

    // Before the first selection every row shows.
    AddProfileRows("nobody");
    for (TClientDataSet* ds : ProfileTables())
        EXPECT_EQ(ds->RecordCount(), 1) << ds->Name();

    // The lookup ignores case: the upper-case spelling finds profile 1. Selecting it filters all
    // five tables to that id and hides the earlier rows.
    DataModuleCust->GoToCustomer("ANNA@example.de");
    for (TClientDataSet* ds : ProfileTables()) {
        EXPECT_EQ(ds->Filter().Text, "CUSTOMER_ID = 1") << ds->Name();
        EXPECT_TRUE(ds->IsEmpty()) << ds->Name();
    }
    // Rows added now are stamped with the selected profile's id 1 on post.
    AddProfileRows("anna");
    for (TClientDataSet* ds : ProfileTables()) {
        ASSERT_EQ(ds->RecordCount(), 1) << ds->Name();
        ds->First();
        EXPECT_EQ(ds->FieldByName("CUSTOMER_ID").AsInteger(), 1) << ds->Name();
    }
    // Switching to profile 2 hides profile 1's rows and moves every module's `CustomerId` to 2.
    DataModuleCust->GoToCustomer("bernd@example.de");
    for (TClientDataSet* ds : ProfileTables())
        EXPECT_TRUE(ds->IsEmpty()) << ds->Name();
    EXPECT_EQ(DataModuleSMS->CustomerId, 2);
    EXPECT_EQ(DataModuleReminder->CustomerId, 2);
}

TEST_F(DataModulesTest, RemovingAProfileRemovesItsRowsEverywhere)
{
    env.Start(true);
    AddCustomer(1, "anna@example.de", "Anna");
    AddCustomer(2, "bernd@example.de", "Bernd");
    DataModuleCust->CommitCustomerTables();
    DataModuleCust->GoToCustomer("bernd@example.de");
    AddProfileRows("bernd");
    // The nested address table belongs to the currently selected customer, profile 2 here.
    TClientDataSet& addr = DataModuleCust->CDSCustAddr();
    addr.Append();
    addr.FieldByName("NICK_NAME").SetAsString("Zuhause");
    addr.Post();
    // Logging in also selects the profile, so the following rows belong to profile 1.
    DataModuleCust->LoginCustomer("anna@example.de");
    AddProfileRows("anna");
    // All four tables are written, so the restart below can prove the removal reached every file.
    DataModuleSMS->CommitMessageTables();
    DataModuleAddresses->CommitAddressBook();
    DataModuleReminder->CommitReminderList();
    DataModuleCust->CommitCustomerTables();

    std::vector<int> errors;
    std::vector<std::string> questions;
    // Collects each error id that `RemoveProfile` reports instead of showing it.
    auto error = [&](int id) { errors.push_back(id); };
    bool answer = false;
    // Stands in for the confirmation question. It must always be asked with id 20201, and it
    // answers with the current value of `answer`.
    auto ask = [&](int id, const std::string& text) {
        EXPECT_EQ(id, 20201);
        questions.push_back(text);
        return answer;
    };
    // An empty address means no profile was chosen, and nothing is asked.
    EXPECT_EQ(RemoveProfile("", ask, error), TRemoveProfileResult::NoneSelected);
    // The logged-in profile cannot be removed. After the two refused calls, the reported errors
    // are exactly 10201 then 10202.
    EXPECT_EQ(RemoveProfile("anna@example.de", ask, error), TRemoveProfileResult::LoggedIn);
    EXPECT_EQ(errors, (std::vector<int>{10201, 10202}));
    // Answering "no" removes nothing, and both customers remain.
    EXPECT_EQ(RemoveProfile("bernd@example.de", ask, error), TRemoveProfileResult::Declined);
    EXPECT_EQ(DataModuleCust->CDSCustomer.RecordCount(), 2);
    answer = true;
    EXPECT_EQ(RemoveProfile("bernd@example.de", ask, error), TRemoveProfileResult::Removed);
    // Only the two calls for profile 2 asked; the refused calls never reached the question.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(
        questions[0],
        "Wollen Sie das Benutzerprofil \"bernd@example.de\" wirklich von diesem PC entfernen?");

    // The logged-in profile is selected again, with its filters.
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString(),
              "anna@example.de");
    // Visible and total counts are both 1, so profile 2's rows are gone from memory and not merely
    // filtered out.
    for (TClientDataSet* ds : ProfileTables()) {
        EXPECT_EQ(ds->RecordCount(), 1) << ds->Name();
        EXPECT_EQ(ds->TotalRecordCount(), 1) << ds->Name();
    }
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    EXPECT_EQ(users, (std::vector<std::string>{"anna@example.de"}));

    // The removal reached every file.
    env.Stop();
    // A restart reads every table from its file again.
    env.Start(true);
    for (TClientDataSet* ds : ProfileTables()) {
        ASSERT_EQ(ds->TotalRecordCount(), 1) << ds->Name();
        ds->First();
        EXPECT_EQ(ds->FieldByName("CUSTOMER_ID").AsInteger(), 1) << ds->Name();
    }
    EXPECT_EQ(DataModuleCust->CDSCustomer.TotalRecordCount(), 1);
}

TEST_F(DataModulesTest, DefaultProfileChoiceAfterRemoval)
{
    struct Case
    {
        std::vector<std::string> remaining;
        TDefaultProfileChoice before;
        TDefaultProfileChoice after;
    } cases[] = {
        {{"a@x.de"}, {"b@x.de", false}, {"a@x.de", false}},
        {{"a@x.de", "c@x.de"}, {"b@x.de", false}, {"a@x.de", true}},
        {{"a@x.de", "c@x.de"}, {"c@x.de", false}, {"c@x.de", false}}, // another default
        {{"a@x.de", "c@x.de"}, {"b@x.de", true}, {"b@x.de", true}},   // the list was chosen
    };
    for (const Case& c : cases) {
        const TDefaultProfileChoice got =
            DefaultChoiceAfterRemoval(c.remaining, "b@x.de", c.before);
        EXPECT_EQ(got.Chosen, c.after.Chosen);
        EXPECT_EQ(got.PromptForUser, c.after.PromptForUser);
    }
}

TEST_F(DataModulesTest, DeletingACategoryDeletesItsItemsAndKeepsTheFilter)
{
    env.Start(true);
    struct Kind
    {
        TClientDataSet* categories;
        TClientDataSet* items;
    } kinds[] = {{&DataModuleSMS->CDSLogoCategory, &DataModuleSMS->CDSLogos},
                 {&DataModuleSMS->CDSSoundCategory, &DataModuleSMS->CDSSounds},
                 {&DataModuleSMS->CDSTextCategory, &DataModuleSMS->CDSTexts}};
    for (const Kind& k : kinds) {
        // Three categories with two items each, item ids `cat * 10 + i`: 10, 11, 20, 21, 30 and
        // 31.
        for (int cat = 1; cat <= 3; ++cat) {
            k.categories->Append();
            k.categories->FieldByName("ID").SetAsInteger(cat);
            k.categories->Post();
            for (int i = 0; i < 2; ++i) {
                k.items->Append();
                k.items->FieldByName("ID").SetAsInteger(cat * 10 + i);
                k.items->FieldByName("CATEGORY").SetAsInteger(cat);
                k.items->Post();
            }
        }
    }
    // Filters all three item tables to category 2.
    DataModuleSMS->SetCategoryFilter(2);
    EXPECT_EQ(DataModuleSMS->CategoryId, 2);
    for (const Kind& k : kinds) {
        EXPECT_EQ(k.items->RecordCount(), 2) << k.items->Name();
        // Deleting category 1 must also delete items 10 and 11 while keeping the category-2
        // filter. That leaves 2 visible items and 4 of the 6 in total.
        ASSERT_TRUE(k.categories->Locate("ID", TValue(1)));
        k.categories->Delete();
        EXPECT_EQ(k.items->Filter().Text, "CATEGORY = 2") << k.items->Name();
        EXPECT_EQ(k.items->RecordCount(), 2) << k.items->Name();
        EXPECT_EQ(k.items->TotalRecordCount(), 4) << k.items->Name();
        // Without the filter, no item of category 1 may remain.
        k.items->ClearFilter();
        for (k.items->First(); !k.items->Eof(); k.items->Next())
            EXPECT_NE(k.items->FieldByName("CATEGORY").AsInteger(), 1) << k.items->Name();
    }
    // Deleted in memory only; the catalog's commit writes them.
    EXPECT_FALSE(std::filesystem::exists(DbFile("sms_logos.0.94.cds")));
    // Only this commit writes the logo tables: 4 items and the 2 remaining categories.
    DataModuleSMS->CommitLogoTables();
    EXPECT_EQ(RowsInFile(DbFile("sms_logos.0.94.cds")), 4);
    EXPECT_EQ(RowsInFile(DbFile("sms_logo_cat.0.96.cds")), 2);
}

TEST_F(DataModulesTest, UnreadableFileAtStartIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(home + "/db");
    const std::string broken = DbFile("sms_history.0.94.cds");
    // The stream writes only up to the embedded null character, so the file holds just the header
    // text and no valid table.
    std::ofstream(broken, std::ios::binary) << "SQLite format 3\0 but not really";
    WriteOldFile("sms_queue.0.94.cds", {IntField("QUEUE_ID"), IntField("CUSTOMER_ID")},
                 {{TValue(1), TValue(1)}});
    const std::string before = ReadBytes(broken);
    // The start opens everything else before it throws. It reports code 19020 and names the broken
    // file.
    try {
        env.Start(true);
        ADD_FAILURE() << "the start did not report the broken file";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19020);
        EXPECT_EQ(e.Path(), broken);
    }
    // Everything else opened and was written as usual.
    EXPECT_EQ(DataModuleSMS->CDSSMSQueue.RecordCount(), 1);
    EXPECT_TRUE(DataModuleAddresses->CDSAddressBook.Active());
    EXPECT_TRUE(DataModuleReminder->CDSReminder.Active());
    // The tree table is still written with zero rows on that start.
    EXPECT_EQ(RowsInFile(DbFile("sms_tree.0.90.cds")), 0);
    EXPECT_EQ(ReadBytes(broken), before);

    // Later writes leave it alone too, while the other tables still reach their files.
    AddRow(DataModuleSMS->CDSSMSHistory, "RECEIVER", "x");
    AddRow(DataModuleSMS->CDSTree, "TREE", "Neu;");
    try {
        // The commit refuses the history file with code 19022 but writes the tree, as checked
        // below.
        DataModuleSMS->CommitMessageTables();
        ADD_FAILURE() << "the broken file was written over";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19022);
    }
    EXPECT_EQ(ReadBytes(broken), before);
    EXPECT_EQ(RowsInFile(DbFile("sms_tree.0.90.cds")), 1);
}

TEST_F(DataModulesTest, WithoutAFinishedProfileFilesStayUntilAWriteReplacesThem)
{
    // A lost INI file: the tables hold a profile and its history, but no profile counts as
    // finished, so nothing is read.
    WriteOldFile("customer.0.96.cds", {IntField("CUSTOMER_ID"), StrField("EMAIL_ADDRESS", 200)},
                 {{TValue(1), TValue(std::string("anna@example.de"))}});
    WriteOldFile("sms_history.0.94.cds", {IntField("CUSTOMER_ID"), MemoField("RECEIVER")},
                 {{TValue(1), TValue(std::string("kept"))}});
    WriteOldFile("sms_history.0.90.cds", {IntField("CUSTOMER_ID"), MemoField("RECEIVER")},
                 {{TValue(1), TValue(std::string("older"))}});
    const std::string customer = ReadBytes(DbFile("customer.0.96.cds"));
    // `Start(false)` reads neither the customer table nor the history.
    env.Start(false);
    EXPECT_TRUE(DataModuleCust->CDSCustomer.IsEmpty());
    EXPECT_TRUE(DataModuleSMS->CDSSMSHistory.IsEmpty()); // neither read nor upgraded
    // The start writes the message tables: the history went aside just before.
    EXPECT_EQ(RowsInFile(DbFile("sms_history.0.94.cds")), 0);
    EXPECT_EQ(RowsInFile(DbFile(".~sms_history.0.94.cds.unread")), 1);
    // Nothing wrote the customer table (the first dialog was cancelled): its file stays.
    EXPECT_EQ(ReadBytes(DbFile("customer.0.96.cds")), customer);
    EXPECT_FALSE(TTableFile::Exists(DbFile(".~customer.0.96.cds.unread")));

    // The next start finds the same; the history file now holds only the empty table of the
    // first start, which is replaced without another copy.
    env.Start(false);
    EXPECT_EQ(ReadBytes(DbFile("customer.0.96.cds")), customer);
    EXPECT_FALSE(TTableFile::Exists(DbFile(".~sms_history.0.94.cds.unread-2")));

    // A registration writes the customer table: now its content goes aside first.
    AddCustomer(2, "ben@example.de", "Ben");
    DataModuleCust->CommitCustomerTables();
    EXPECT_EQ(ReadBytes(DbFile(".~customer.0.96.cds.unread")), customer);
    EXPECT_EQ(RowsInFile(DbFile("customer.0.96.cds")), 1);

    // Content that was set aside once before is not replaced by a later setting aside.
    env.Stop();
    // New content in the history file, unread again on the next start.
    WriteOldFile("sms_history.0.94.cds", {IntField("CUSTOMER_ID"), MemoField("RECEIVER")},
                 {{TValue(2), TValue(std::string("later"))}});
    env.Start(false);
    // The earlier copy keeps its one row, and the new content goes to a "-2" copy beside it.
    EXPECT_EQ(RowsInFile(DbFile(".~sms_history.0.94.cds.unread")), 1);
    EXPECT_EQ(RowsInFile(DbFile(".~sms_history.0.94.cds.unread-2")), 1);
}

TEST_F(DataModulesTest, CustomerLookupsAndLogin)
{
    env.Start(true);
    try {
        // A lookup on an empty table throws code 19010 and names the address that was asked for.
        DataModuleCust->GoToCustomer("nobody@example.de"); // empty table
        ADD_FAILURE();
    } catch (const EZKError& e) {
        EXPECT_EQ(e.Code, 19010);
        EXPECT_EQ(e.DetailString, "nobody@example.de");
    }
    AddCustomer(7, "anna@example.de", "Anna");
    // Login matches the address regardless of case. It loads the id, first name and password, and
    // passes the id to the address module.
    DataModuleCust->LoginCustomer("Anna@Example.de");
    EXPECT_EQ(DataModuleCust->LoggedInCustomerId, 7);
    EXPECT_EQ(DataModuleCust->LoggedInFirstName, "Anna");
    EXPECT_EQ(DataModuleCust->LoggedInPassword, "pw-Anna");
    EXPECT_EQ(DataModuleAddresses->CustomerId, 7);

    // Written out of order: 30, 10, 20.
    for (int id : {30, 10, 20}) {
        TClientDataSet& addr = DataModuleCust->CDSCustAddr();
        addr.Append();
        addr.FieldByName("ADDRESS_ID").SetAsInteger(id);
        addr.FieldByName("NICK_NAME").SetAsString("Adresse " + std::to_string(id));
        addr.Post();
    }
    TClientDataSet& pay = DataModuleCust->CDSPaymentInfoNickNames();
    pay.Append();
    pay.FieldByName("NICK_NAME").SetAsString("Karte");
    pay.Post();
    // The nick name lookup ignores case. After it, `First` gives id 10, so the nested addresses
    // are kept in `ADDRESS_ID` order.
    DataModuleCust->GoToAddress("ADRESSE 20");
    EXPECT_EQ(DataModuleCust->CDSCustAddr().FieldByName("ADDRESS_ID").AsInteger(), 20);
    DataModuleCust->CDSCustAddr().First();
    EXPECT_EQ(DataModuleCust->CDSCustAddr().FieldByName("ADDRESS_ID").AsInteger(), 10);
    DataModuleCust->GoToPaymentInfo("karte");
    // Each failed lookup raises its own code: 19011 for addresses, 19013 for payment info, 19010
    // for an unknown customer to delete.
    const std::pair<std::function<void()>, int> misses[] = {
        {[] { DataModuleCust->GoToAddress("Büro"); }, 19011},
        {[] { DataModuleCust->GoToPaymentInfo("Konto"); }, 19013},
        {[] { DataModuleCust->DeleteCustomer("x@y.de"); }, 19010}};
    for (const auto& [call, code] : misses) {
        try {
            call();
            ADD_FAILURE() << code;
        } catch (const EZKError& e) {
            EXPECT_EQ(e.Code, code);
        }
    }
    DataModuleCust->CommitCustomerTables();
    EXPECT_TRUE(DataModuleCust->CustomerFileExists());

    // Changes after the write can be discarded, nested rows included.
    AddCustomer(8, "bernd@example.de", "Bernd");
    DataModuleCust->GoToCustomer("anna@example.de");
    DataModuleCust->CDSCustAddr().First();
    DataModuleCust->CDSCustAddr().Delete();
    DataModuleCust->RollbackCustomerTables();
    EXPECT_EQ(DataModuleCust->CDSCustomer.RecordCount(), 1);
    DataModuleCust->GoToCustomer("anna@example.de");
    EXPECT_EQ(DataModuleCust->CDSCustAddr().RecordCount(), 3);

    // An empty login clears the logged-in id to -1 and the first name to an empty string.
    DataModuleCust->LoginCustomer("");
    EXPECT_EQ(DataModuleCust->LoggedInCustomerId, -1);
    EXPECT_EQ(DataModuleCust->LoggedInFirstName, "");

    // The nested rows come back from the file in their order.
    env.Stop();
    // After a restart, the nested addresses and payment nick names are read back from the customer
    // file.
    env.Start(true);
    DataModuleCust->GoToCustomer("anna@example.de");
    TClientDataSet& addr = DataModuleCust->CDSCustAddr();
    std::vector<int> ids;
    for (addr.First(); !addr.Eof(); addr.Next())
        ids.push_back(addr.FieldByName("ADDRESS_ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(DataModuleCust->CDSPaymentInfoNickNames().RecordCount(), 1);
}

TEST_F(DataModulesTest, AddressBookPostRecordsTheChangeTime)
{
    env.Start(true);
    // Zero until the first post.
    EXPECT_EQ(AppParam->dtLastAddrBookChange, 0);
    TClientDataSet& ab = DataModuleAddresses->CDSAddressBook;
    ab.Append();
    ab.FieldByName("NAME").SetAsString("Anna");
    ab.FieldByName("CELL_PHONE").SetAsString("+49 (0)172-5555555");
    ab.Post();
    // Each post stamps the fixed clock's time as the last address book change.
    EXPECT_DOUBLE_EQ(AppParam->dtLastAddrBookChange, Clock::Now());
    // Only the digits of "+49 (0)172-5555555" remain: 4901725555555.
    EXPECT_EQ(ab.FieldByName("CELL_PHONE_DIGITS").AsString(), "4901725555555");
    // Editing recalculates the digits from the new number.
    ab.Edit();
    ab.FieldByName("CELL_PHONE").SetAsString("0171 1");
    ab.Post();
    EXPECT_EQ(ab.FieldByName("CELL_PHONE_DIGITS").AsString(), "01711");
}

TEST_F(DataModulesTest, FolderTableAndQueueEntry)
{
    env.Start(true);
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    // Includes a duplicate and a case variant of "Gesendete SMS;".
    for (const char* tree :
         {"Gesendete SMS;", "Privat;", "gesendete sms;", "Privat;", "Privat;Urlaub;"})
        AddRow(h, "TREE", tree);
    // A folder no history row uses. The rebuild must drop it.
    AddRow(DataModuleSMS->CDSTree, "TREE", "Alt;");
    // Builds the folder table from the history. A case variant counts as the same folder, and the
    // first spelling seen is kept.
    DataModuleSMS->RebuildFolderTable();
    std::vector<std::string> folders;
    TClientDataSet& t = DataModuleSMS->CDSTree;
    for (t.First(); !t.Eof(); t.Next())
        folders.push_back(t.FieldByName("TREE").AsString());
    EXPECT_EQ(folders, (std::vector<std::string>{"Gesendete SMS;", "Privat;", "Privat;Urlaub;"}));
    // The folder lookup ignores case.
    EXPECT_TRUE(DataModuleSMS->FolderExists("PRIVAT;"));
    EXPECT_FALSE(DataModuleSMS->FolderExists("Alt;"));

    TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
    q.Append();
    q.FieldByName("SMS_SENDER").SetAsString("Anna");
    q.FieldByName("SMS_TEXT").SetAsString("Bis gleich");
    // A send date of 0 means "send now".
    q.FieldByName("SEND_DATE").SetAsDateTime(0);
    q.FieldByName("SEND_OPTION").SetAsString("logo");
    q.FieldByName("OPTION_ID").SetAsInteger(77);
    q.FieldByName("OPTION_TYPE").SetAsString("NOL");
    q.FieldByName("FREE").SetAsBoolean(true);
    q.FieldByName("DONT_SPLIT").SetAsBoolean(true);
    q.FieldByName("OWN_LOGO").SetAsBoolean(true);
    q.FieldByName("OWN_LOGO_DATA").SetAsString("BM\x01\x02");
    q.Post();
    DataModuleSMS->LoadQueueEntry();
    EXPECT_EQ(DataModuleSMS->SmsSender, "Anna");
    EXPECT_EQ(DataModuleSMS->SmsText, "Bis gleich");
    EXPECT_TRUE(DataModuleSMS->SendNow);
    EXPECT_EQ(DataModuleSMS->SendOption, "logo");
    EXPECT_EQ(DataModuleSMS->OptionId, 77);
    EXPECT_EQ(DataModuleSMS->OptionType, "NOL");
    EXPECT_TRUE(DataModuleSMS->FreeSms);
    EXPECT_TRUE(DataModuleSMS->DontSplit);
    EXPECT_EQ(DataModuleSMS->OwnLogoData, "BM\x01\x02");
    q.Edit();
    // A real send date clears `SendNow` and is passed on as `SendDate`.
    q.FieldByName("SEND_DATE").SetAsDateTime(EncodeDate(2003, 7, 1));
    q.Post();
    DataModuleSMS->LoadQueueEntry();
    EXPECT_FALSE(DataModuleSMS->SendNow);
    EXPECT_DOUBLE_EQ(DataModuleSMS->SendDate, EncodeDate(2003, 7, 1));
}

TEST(CountryTable, PaymentMethodTags)
{
    // Only lower-case country codes are known. "DE" and the empty code give no tags.
    EXPECT_EQ(CountryPaymentMethodTags("de"),
              "<CSH><BEZ><CHK><ATMD><CC><VISA><MC><AMEX><DNRS><DSCV>");
    EXPECT_EQ(CountryPaymentMethodTags("us"), "<CSH><CHK><ATMD><CC><VISA><MC><AMEX><DNRS><DSCV>");
    EXPECT_EQ(CountryPaymentMethodTags("DE"), "");
    EXPECT_EQ(CountryPaymentMethodTags(""), "");
    // The country list holds two entries; the first has dial code "49".
    ASSERT_EQ(DataCollectionCountry().size(), 2u);
    EXPECT_EQ(DataCollectionCountry()[0].DialCode, "49");
    EXPECT_EQ(DataCollectionCountry()[0].CurrencySymbols, "DM;\x80");
}

} // namespace
