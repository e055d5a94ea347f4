// The one reader of typed and pasted dates, over the forms people use.
#include "platform/datereader.h"

#include <gtest/gtest.h>

#include <string>

namespace riz {
namespace {

struct TDateCase
{
    const char* Text;
    TYearRule Rule;
    int Year, Month, Day; // 0: refused
};

TEST(DateReader, ReadsWhatPeopleTypeAndRefusesTheRest)
{
    // With 2026 as the reference year, a two-digit year falls in a window of a hundred years.
    // Future covers 1976 to 2075, so 76 gives 1976 and 75 gives 2075. Past covers 1927 to 2026, so
    // 27 gives 1927. Six or eight bare digits read as day, month and year. Four digits,
    // three-digit years or days, impossible dates and leftover text are refused.
    const TDateCase cases[] = {
        {"5.3.2027", TYearRule::Future, 2027, 3, 5},
        {"05.03.2027", TYearRule::Future, 2027, 3, 5},
        {"05032027", TYearRule::Future, 2027, 3, 5},
        {"050327", TYearRule::Future, 2027, 3, 5},
        {"5.3.27", TYearRule::Future, 2027, 3, 5},
        {"5.3.26", TYearRule::Future, 2026, 3, 5},
        {"5.3.20", TYearRule::Future, 2020, 3, 5}, // passed: the field's check says so
        {"5.3.75", TYearRule::Future, 2075, 3, 5},
        {"5.3.76", TYearRule::Future, 1976, 3, 5},
        {"5.3.70", TYearRule::Past, 1970, 3, 5},
        {"5.3.26", TYearRule::Past, 2026, 3, 5},
        {"5.3.27", TYearRule::Past, 1927, 3, 5},
        {"1970-03-05", TYearRule::Past, 1970, 3, 5},
        {"2027-03-05T10:30:00", TYearRule::Future, 2027, 3, 5},
        {"2027/3/5", TYearRule::Future, 2027, 3, 5},
        {" 5.3.2027\n", TYearRule::Future, 2027, 3, 5},
        {"5. 3. 2027", TYearRule::Future, 2027, 3, 5},
        {"5/3/2027", TYearRule::Future, 2027, 3, 5},
        {"5-3-2027", TYearRule::Future, 2027, 3, 5},
        {"29.02.2028", TYearRule::Future, 2028, 2, 29},
        {"29.02.2027", TYearRule::Future, 0, 0, 0},
        {"31.04.2027", TYearRule::Future, 0, 0, 0},
        {"5.13.2027", TYearRule::Future, 0, 0, 0},
        {"5.3.202", TYearRule::Future, 0, 0, 0},
        {"5.3.7", TYearRule::Past, 0, 0, 0},
        {"5.3.", TYearRule::Future, 0, 0, 0},
        {"5.3", TYearRule::Future, 0, 0, 0},
        {"3202", TYearRule::Future, 0, 0, 0},
        {"5032", TYearRule::Future, 0, 0, 0},
        {"morgen", TYearRule::Future, 0, 0, 0},
        {"5.3.2027 x", TYearRule::Future, 0, 0, 0},
        {".5.3.2027", TYearRule::Future, 0, 0, 0},
        {"", TYearRule::Future, 0, 0, 0},
        {"123.3.2027", TYearRule::Future, 0, 0, 0},
    };
    for (const TDateCase& c : cases) {
        // Starting at -1 shows whether a refused text left the result untouched.
        TDateParts out{-1, -1, -1};
        const bool read = ReadDate(c.Text, c.Rule, 2026, out);
        // A read succeeds exactly for the cases with a nonzero year.
        EXPECT_EQ(read, c.Year != 0) << '"' << c.Text << '"';
        if (c.Year == 0) {
            EXPECT_EQ(out.Year, -1) << "left alone: " << c.Text;
            continue;
        }
        EXPECT_EQ(out.Year, c.Year) << c.Text;
        EXPECT_EQ(out.Month, c.Month) << c.Text;
        EXPECT_EQ(out.Day, c.Day) << c.Text;
    }
}

// Four digits are taken as written, even 0070 as year 70, without the window. Two digits go
// through the same window as in ReadDate. One, three or five digits and any non-digit are refused,
// while surrounding spaces are trimmed.
TEST(DateReader, YearFieldOnItsOwn)
{
    const struct
    {
        const char* Text;
        TYearRule Rule;
        int Year; // 0: refused
    } cases[] = {
        {"2027", TYearRule::Future, 2027}, {"27", TYearRule::Future, 2027},
        {"25", TYearRule::Future, 2025},   {"70", TYearRule::Past, 1970},
        {"26", TYearRule::Past, 2026},     {"0070", TYearRule::Past, 70},
        {"7", TYearRule::Past, 0},         {"197", TYearRule::Past, 0},
        {"19700", TYearRule::Past, 0},     {"2o27", TYearRule::Future, 0},
        {" 27 ", TYearRule::Future, 2027},
    };
    for (const auto& c : cases) {
        // The same -1 check: a refused year must not be written.
        int year = -1;
        EXPECT_EQ(ReadYear(c.Text, c.Rule, 2026, year), c.Year != 0) << c.Text;
        EXPECT_EQ(year, c.Year != 0 ? c.Year : -1) << c.Text;
    }
}

} // namespace
} // namespace riz
