// The CSV reader of the contacts import against files made to hurt: what it holds while it
// reads them, and the contacts it takes from one file at most. The executable counts every
// allocation (tests/support/allocationcounter.cpp).
#include "platform/clock.h"
#include "platform/strings.h"
#include "sms/addressbookexport.h"
#include "tests/support/allocationcounter.h"

#include <gtest/gtest.h>

#include <string>

namespace riz {
namespace {

const TDateTime kNow = EncodeDate(2026, 3, 10) + 0.5;

std::string Repeat(const std::string& piece, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

TEST(ContactsCsv, ReadingHoldsAFewBytesPerInputByte)
{
    constexpr std::size_t kBytes = 4 * 1024 * 1024;
    struct Case
    {
        const char* What;
        std::string Text;
        int Error;
        std::size_t Contacts;
    };
    const Case cases[] = {
        {"a name and a number, then separators on the same line",
         "Name;Handy\nHans Meier;0172 5555555" + Repeat(";", kBytes), 0, 1},
        {"a name and a number, then a line of separators",
         "Name;Handy\nHans Meier;0172 5555555\n" + Repeat(";", kBytes), 0, 1},
        {"quoted empty fields", "Name;Handy\nHans;0172 1\n" + Repeat("\"\";", kBytes), 0, 1},
        {"a contact in a list of every name",
         "Name;Verteiler\nHans;\"" + Repeat("a1,", kBytes) + "\"\n", 0, 1},
        {"rows without a name", "Name;Handy\n" + Repeat(";0172 1\n", kBytes), 0, 0},
        {"a birthday that never ends", "Name;Geburtstag\nHans;" + Repeat("9", kBytes), 0, 1},
        {"an address that never ends", "Name;E-Mail\nHans;" + Repeat("a", kBytes), 0, 1},
        {"a header of separators", Repeat(";", kBytes) + "Name\nHans\n", 51931, 0},
        // The row of the open quote is skipped and the lines it swallowed are read again as
        // rows: here rows without a name, so that what is measured is the reading, not a
        // hundred thousand contacts.
        {"a quote that never closes", "Name;Handy\n\"" + Repeat(";1\n", kBytes), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TCsvContacts read;
        const std::size_t peak =
            test::PeakAllocationOf([&] { read = ReadContactsCsv(c.Text, kNow); });
        EXPECT_EQ(read.Error, c.Error);
        EXPECT_EQ(read.Contacts.size(), c.Contacts);
        // The text itself, a copy or two of the longest cell while it is read and converted,
        // and a little for the contacts and the remarks: never a multiple of the file per
        // field or per row.
        EXPECT_LE(peak, 4 * c.Text.size() + 1024 * 1024)
            << "held " << peak / 1024 << " KB for " << c.Text.size() / 1024 << " KB";
        // What is kept of the remarks is bounded too; the others are counted.
        EXPECT_LE(read.Problems.size(), kKeptCsvProblems);
        for (const TCsvProblem& p : read.Problems)
            EXPECT_LE(p.Detail.size(), 256u);
    }
}

TEST(ContactsCsv, RowsWithoutANameAreCountedBeyondTheKeptRemarks)
{
    std::string csv = "Name;Handy\n";
    for (int i = 0; i < 250; ++i)
        csv += ";0172 " + std::to_string(i) + "\n";
    csv += "Hans;0172 1\n";
    const TCsvContacts read = ReadContactsCsv(csv, kNow);
    ASSERT_EQ(read.Error, 0);
    ASSERT_EQ(read.Contacts.size(), 1u);
    EXPECT_EQ(read.Problems.size(), kKeptCsvProblems);
    EXPECT_EQ(read.Problems.size() + read.MoreProblems, 250u);
    EXPECT_EQ(read.Problems.front().Line, 2);
    const std::string text = DescribeCsvProblems(read.Problems, 10, read.MoreProblems);
    EXPECT_NE(text.find(Format(LoadStr(51937), 240)), std::string::npos) << text;
}

// A name of nothing the address book can hold (found by fuzzing) is no name: the row is
// reported, not stored as a contact without a name. Blanks around what is kept go.
TEST(ContactsCsv, ANameOfNothingTheBookCanHoldIsNoName)
{
    const TCsvContacts read =
        ReadContactsCsv("Name;Handy\n"
                        "\xE2\x80\x8B\xCC\x81;0172 1\n"         // a zero-width blank, a lone accent
                        "\xF0\x9F\x98\x80\xE2\x80\x8B;0172 2\n" // an emoji, a zero-width blank
                        "Anna \xF0\x9F\x8C\xB8;0172 3\n",       // a name and an emoji
                        kNow);
    ASSERT_EQ(read.Error, 0);
    ASSERT_EQ(read.Contacts.size(), 1u);
    EXPECT_EQ(read.Contacts[0].Values.Name, "Anna");
    ASSERT_EQ(read.Problems.size(), 2u);
    EXPECT_EQ(read.Problems[0].Line, 2);
    EXPECT_EQ(read.Problems[0].TextId, 51933);
    EXPECT_EQ(read.Problems[1].Line, 3);
    EXPECT_EQ(read.Problems[1].TextId, 51933);
}

TEST(ContactsCsv, AFileOfMoreContactsThanAnImportTakesIsRefusedWhole)
{
    for (const std::size_t count : {kMaxCsvContacts, kMaxCsvContacts + 1}) {
        SCOPED_TRACE(count);
        std::string csv = "Name\n";
        for (std::size_t i = 0; i < count; ++i)
            csv += "K" + std::to_string(i) + "\n";
        const TCsvContacts read = ReadContactsCsv(csv, kNow);
        if (count == kMaxCsvContacts) {
            EXPECT_EQ(read.Error, 0);
            EXPECT_EQ(read.Contacts.size(), count);
        } else {
            EXPECT_EQ(read.Error, 11741);
            EXPECT_TRUE(read.Contacts.empty());
            EXPECT_EQ(CsvErrorText(read),
                      Format(LoadStr(11741), static_cast<int>(kMaxCsvContacts)));
        }
    }
}

} // namespace
} // namespace riz
