#include "platform/csv.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace riz;

using Records = std::vector<std::vector<std::string>>;

TEST(Csv, ReadsWhatSpreadsheetsWrite)
{
    struct Case
    {
        std::string text;
        char separator;
        Records records;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // LibreOffice: commas, LF, quotes only where needed.
        {"a,b\n1,\"x, y\"\n", ',', {{"a", "b"}, {"1", "x, y"}}, {1, 2}},
        // Excel (German): BOM, semicolons, CRLF, every field quoted, doubled quotes.
        {"\xEF\xBB\xBF\"a\";\"b\"\r\n\"1\";\"sagt \"\"hallo\"\"\"\r\n",
         ';',
         {{"a", "b"}, {"1", "sagt \"hallo\""}},
         {1, 2}},
        // A line break inside a quoted field belongs to the field; the next record's line
        // counts it.
        {"a;b\r\n1;\"zwei\r\nZeilen\"\r\n3;4",
         ';',
         {{"a", "b"}, {"1", "zwei\r\nZeilen"}, {"3", "4"}},
         {1, 2, 4}},
        // Tabs; blank lines skipped; empty fields kept, also the last one.
        {"a\tb\n\n1\t\n\t2\n", '\t', {{"a", "b"}, {"1", ""}, {"", "2"}}, {1, 3, 4}},
        // A separator inside quotes in the header does not count for the detection.
        {"\"x;y;z\",b\n1,2\n", ',', {{"x;y;z", "b"}, {"1", "2"}}, {1, 2}},
        // Old Mac line ends.
        {"a;b\r1;2\r", ';', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        // A quote in an unquoted field stays as it is.
        {"a;b\n5\" Zoll;x\n", ';', {{"a", "b"}, {"5\" Zoll", "x"}}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TCsvTable t = ParseCsv(c.text);
        EXPECT_EQ(t.Separator, c.separator);
        EXPECT_EQ(t.Records, c.records);
        EXPECT_EQ(t.Lines, c.lines);
        EXPECT_FALSE(t.Unterminated);
    }
    EXPECT_TRUE(ParseCsv("a;b\n1;\"offen\n").Unterminated);
}

TEST(Csv, WrittenRecordsReadBackUnchanged)
{
    const Records records = {
        {"Name", "Text"},
        {"Meier, Hans", "sagt \"hallo\"; geht"},
        {" Leerzeichen ", "zwei\r\nZeilen"},
        {"", "Grüße"},
    };
    for (char separator : {';', ','}) {
        std::string text(kUtf8Bom);
        for (const auto& r : records)
            text += CsvRecord(r, separator);
        const TCsvTable t = ParseCsv(text);
        EXPECT_EQ(t.Separator, separator);
        EXPECT_EQ(t.Records, records);
    }
    EXPECT_EQ(CsvRecord({"a", "b;c", "d\"e"}, ';'), "a;\"b;c\";\"d\"\"e\"\r\n");
    EXPECT_EQ(CsvRecord({"a", "b;c"}, ','), "a,b;c\r\n");
}

TEST(Csv, SaveReplacesTheFileOrSaysWhy)
{
    const std::string file = test::TempDir("riz-csv") + "/x.csv";
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(file, "erste Fassung, länger", error)) << error;
    ASSERT_TRUE(SaveFileAtomically(file, "zweite", error)) << error;
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "zweite");
    EXPECT_FALSE(SaveFileAtomically("/nonexistent-folder/x.csv", "x", error));
    EXPECT_FALSE(error.empty());
}

// Exports hold contacts and messages: written for the owner alone under the usual umask, also
// when they replace an older file that others could read.
TEST(Csv, SavedFilesAreTheOwnersAlone)
{
    const std::string dir = test::TempDir("riz-csv-mode");
    const mode_t previous = ::umask(022);
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(dir + "/neu.csv", "a;b\r\n", error)) << error;
    {
        std::ofstream(dir + "/alt.csv") << "alt";
    }
    ASSERT_EQ(::chmod((dir + "/alt.csv").c_str(), 0644), 0);
    ASSERT_TRUE(SaveFileAtomically(dir + "/alt.csv", "neu", error)) << error;
    ::umask(previous);
    for (const char* name : {"/neu.csv", "/alt.csv"}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat((dir + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}
