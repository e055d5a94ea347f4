// The address book's distribution lists and lookups over the logged-in profile's contacts.
#include "data/addressbookindex.h"
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "platform/text.h"
#include "tests/data/dataenv.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <memory>

using namespace riz;
using riz::test::AddContact;
using riz::test::ListsOf;

namespace {

TEST(AddressListText, SplitHoldAddRemove)
{
    EXPECT_EQ(SplitGroupList("Familie;Freunde;"), (std::vector<std::string>{"Familie", "Freunde"}));
    // Text after the last ";" is no name, empty pieces are none.
    EXPECT_EQ(SplitGroupList(";Familie;;Rest"), std::vector<std::string>{"Familie"});
    EXPECT_TRUE(SplitGroupList("ohne Semikolon").empty());

    struct Case
    {
        std::string lists, group;
        bool holds;
        std::string added, removed;
    };
    const Case cases[] = {
        {"", "Familie", false, "Familie;", ""},
        {"Familie;Freunde;", "familie", true, "Familie;Freunde;", "Freunde;"},
        {"Familie;Freunde;", "FREUNDE", true, "Familie;Freunde;", "Familie;"},
        // Only whole names count: "Fam" is no member of "Familie".
        {"Familie;", "Fam", false, "Familie;Fam;", "Familie;"},
        // A name twice (old data) goes completely, so the contact really leaves the list.
        {"A;Familie;B;familie;", "Familie", true, "A;Familie;B;familie;", "A;B;"},
        // The last name without its ";" is no list; adding keeps the two names apart.
        {"Familie;Rest", "Rest", false, "Familie;Rest;", "Familie;Rest"},
        {Utf8ToCp1252("Über€;"), Utf8ToCp1252("über€"), true, Utf8ToCp1252("Über€;"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists + " / " + c.group);
        EXPECT_EQ(ListTextHoldsGroup(c.lists, c.group), c.holds);
        EXPECT_EQ(ListTextWithGroup(c.lists, c.group), c.added);
        EXPECT_EQ(ListTextWithoutGroup(c.lists, c.group), c.removed);
    }
    EXPECT_EQ(ListTextWithoutGroup(";A;", ""), ";A;");
}

TEST(AddressBirthday, UnknownYearKeepsTheTwentyNinthOfFebruary)
{
    struct Case
    {
        int year, month, day;
        std::string shown;
    };
    const Case cases[] = {{9999, 2, 29, "29.02.9999"},
                          {9999, 3, 1, "01.03.9999"},
                          {9999, 12, 24, "24.12.9999"},
                          {1980, 2, 29, "29.02.1980"},
                          {1970, 5, 1, "01.05.1970"}};
    for (const Case& c : cases) {
        TDateTime value = 0;
        ASSERT_TRUE(EncodeBirthday(c.year, c.month, c.day, value)) << c.shown;
        int year = 0, month = 0, day = 0;
        DecodeBirthday(value, year, month, day);
        EXPECT_EQ(std::vector<int>({year, month, day}), std::vector<int>({c.year, c.month, c.day}));
        EXPECT_EQ(FormatBirthday(value), c.shown);
    }
    TDateTime value = 0;
    EXPECT_FALSE(EncodeBirthday(2001, 2, 29, value));
    EXPECT_FALSE(EncodeBirthday(9999, 2, 30, value));
    // 29.02. of an unknown year is a real date, so it survives the table file and a backup.
    EncodeBirthday(9999, 2, 29, value);
    EXPECT_EQ(FormatShortDate(value), "29.02.9996");
}

TEST(AddressChangeTime, RecordedAtMostAMinuteLateAndAfterTheBackup)
{
    const TDateTime day = EncodeDate(2026, 3, 10);
    const TDateTime second = 1.0 / 86400;
    struct Case
    {
        TDateTime recorded, saved, now, expected;
    };
    const Case cases[] = {
        {0, 0, day, day},                                               // the first change
        {day, 0, day + 30 * second, day},                               // within the minute
        {day, 0, day + 61 * second, day + 61 * second},                 // later
        {day, day + 10 * second, day + 20 * second, day + 20 * second}, // after a backup
        {day + 60 * second, 0, day, day},                               // the clock went back
    };
    test::TDataEnvironment env(test::TempDir("riz-addr-change"));
    env.Start(true);
    for (const Case& c : cases) {
        AppParam->dtLastAddrBookChange = c.recorded;
        AppParam->dtLastAddrBookSave = c.saved;
        RecordAddressBookChange(*AppParam, c.now);
        EXPECT_DOUBLE_EQ(AppParam->dtLastAddrBookChange, c.expected);
    }
    // What was recorded is in the INI file.
    TAppParam reread(env.ProgramDir());
    EXPECT_DOUBLE_EQ(reread.dtLastAddrBookChange, day);
}

class AddressBookLookups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-addressbook"));
        env->Start(true);
        test::LogInAddressBookProfile(2);
        AddContact("Zoe Fremd", "0170 9999999", "Familie;", 2);
        test::LogInAddressBookProfile(1);
        // Table order is by name; list names in order of first appearance.
        AddContact("Anna Meier", "0171 1111111", "Familie;Sport;");
        AddContact("Bernd Becker", "", "familie;");
        AddContact("Carla Meier", "+49 172 5555555", "Sport;Familie;Chor;");
        AddContact("Dieter", "0173 3333333");
    }

    std::unique_ptr<test::TDataEnvironment> env;
};

TEST_F(AddressBookLookups, ListsAndContactsOfTheProfile)
{
    TDataModuleAddresses& a = *DataModuleAddresses;
    // Compared exactly, "familie" is a list name of its own; the other profile's is not seen.
    EXPECT_EQ(a.GetGroupNames(), (std::vector<std::string>{"Familie", "Sport", "familie", "Chor"}));
    EXPECT_TRUE(a.IsGroup("FAMILIE"));
    EXPECT_TRUE(a.IsGroup("chor"));
    EXPECT_FALSE(a.IsGroup("Cho"));
    EXPECT_TRUE(a.IsContact("anna meier"));
    EXPECT_FALSE(a.IsContact("Anna"));
    EXPECT_FALSE(a.IsContact("Zoe Fremd"));

    struct Case
    {
        std::string text;
        int count;
        std::string after;
    };
    const Case cases[] = {{"ch", 1, "Chor"},
                          {"SPO", 1, "Sport"},
                          {"fam", 2, "fam"},
                          {"o", 2, "o"},
                          {"xyz", 0, "xyz"}};
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(a.CountMatchingGroups(text), c.count) << c.text;
        EXPECT_EQ(text, c.after);
    }

    std::vector<std::string> names, numbers;
    a.GetGroupMembers("FAMILIE", names, numbers);
    EXPECT_EQ(names, (std::vector<std::string>{"Anna Meier", "Bernd Becker", "Carla Meier"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0171 1111111", "", "+49 172 5555555"}));
}

TEST_F(AddressBookLookups, NumbersFindTheirContact)
{
    TDataModuleAddresses& a = *DataModuleAddresses;
    a.NumberResolvedNames = "Dieter;";
    std::string entry = "0172/555 5555";
    EXPECT_TRUE(a.FindContactByNumber(entry));
    EXPECT_EQ(entry, "Carla Meier");
    EXPECT_EQ(a.NumberResolvedNames, "Dieter;Carla Meier;");
    // Another profile's contact has this number: it is not found.
    entry = "0170 9999999";
    EXPECT_FALSE(a.FindContactByNumber(entry));
    EXPECT_EQ(entry, "0170 9999999");
    entry = "Carla";
    EXPECT_FALSE(a.FindContactByNumber(entry));
}

TEST_F(AddressBookLookups, ChangesToListsKeepTheCurrentRow)
{
    TDataModuleAddresses& a = *DataModuleAddresses;
    TClientDataSet& book = a.CDSAddressBook;
    book.SetRecNo(4);
    ASSERT_EQ(book.FieldByName("NAME").AsString(), "Dieter");

    a.RemoveFromGroup("carla meier", "familie");
    EXPECT_EQ(ListsOf("Carla Meier"), "Sport;Chor;");
    a.AddToGroup("Dieter", "Chor");
    a.AddToGroup("DIETER", "chor");
    EXPECT_EQ(ListsOf("Dieter"), "Chor;");
    a.RemoveFromGroup("Niemand", "Chor");
    EXPECT_EQ(book.FieldByName("NAME").AsString(), "Dieter");

    // A rename moves the name to the end of each member's lists; a removal ends the list.
    a.RenameGroup("SPORT", "Verein");
    EXPECT_EQ(ListsOf("Anna Meier"), "Familie;Verein;");
    EXPECT_EQ(ListsOf("Carla Meier"), "Chor;Verein;");
    a.RemoveGroupFromAll("chor");
    EXPECT_EQ(a.GetGroupNames(), (std::vector<std::string>{"Familie", "Verein", "familie"}));
    EXPECT_EQ(book.FieldByName("NAME").AsString(), "Dieter");
    // The other profile's row is untouched by the changes of this one.
    book.ClearFilter();
    EXPECT_TRUE(book.Locate("NAME", TValue(std::string("Zoe Fremd"))));
    EXPECT_EQ(book.FieldByName("DISTRIBUTION_LIST").AsString(), "Familie;");
}

// Names and lists stored by an earlier version with "?" for what Windows-1252 lacks are found
// by what the user types: the field keeps "Ayşe" as "Ayse", and "Ay?e" is that name as it was
// stored then. A "?" stands for one letter only, and a name stored without "?" is compared as
// before.
TEST_F(AddressBookLookups, NamesStoredWithQuestionMarksAreFoundAsTyped)
{
    AddContact("Ay?e Y?lmaz", "0174 4444444", "?ehir;");
    AddContact("??", "0175 5555555"); // a Chinese name
    TDataModuleAddresses& a = *DataModuleAddresses;
    const struct
    {
        const char* Typed; // UTF-8, as the user types it
        bool Contact, Group;
    } cases[] = {
        {"Ayşe Yılmaz", true, false}, {"AYŞE YILMAZ", true, false},  {"Ay?e Y?lmaz", true, false},
        {"Ayse Yilmaz", true, false}, {"Ay e Yilmaz", false, false}, {"Ay1e Yilmaz", false, false},
        {"Ayşe", false, false},       {"王芳", true, false},         {"Şehir", false, true},
        {"şehir", false, true},       {"Sehir", false, true},        {"Anna Meier", true, false},
        {"Anna Meler", false, false}, {"Chor", false, true},         {"Cho?", false, false},
    };
    for (const auto& c : cases) {
        const std::string typed = Utf8ToCp1252(c.Typed);
        EXPECT_EQ(a.IsContact(typed), c.Contact) << c.Typed;
        EXPECT_EQ(a.IsGroup(typed), c.Group) << c.Typed;
    }
    std::vector<std::string> names, numbers;
    a.GetGroupMembers(Utf8ToCp1252("Şehir"), names, numbers);
    EXPECT_EQ(names, std::vector<std::string>{"Ay?e Y?lmaz"});
    std::string part = Utf8ToCp1252("şeh");
    EXPECT_EQ(a.CountMatchingGroups(part), 1);
    EXPECT_EQ(part, "?ehir");

    // A part of a name, as the receiver field looks names up.
    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    const TAddressBookIndex::TContact& ayse =
        index.Contacts()[static_cast<std::size_t>(index.FindContact(Utf8ToCp1252("Ayşe Yılmaz")))];
    EXPECT_EQ(ayse.Name, "Ay?e Y?lmaz");
    for (const char* part : {"ayşe", "yılm", "ay?e", "e y"})
        EXPECT_TRUE(TAddressBookIndex::NameHolds(ayse, AnsiLowerCase(Utf8ToCp1252(part)))) << part;
    for (const char* part : {"ay1e y", "ay-e", "meier"})
        EXPECT_FALSE(TAddressBookIndex::NameHolds(ayse, AnsiLowerCase(Utf8ToCp1252(part)))) << part;
}

} // namespace
