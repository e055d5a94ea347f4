/*
 * Table-driven tests of the phone number helpers: splitting into country code and national number
 * with a given trunk prefix and default country, keeping only digits, turning a "00" number into
 * its "+" form, and removing separators. Each case records both the result and what the output
 * strings hold afterwards.
 */
#include "data/phonenumber.h"

#include <gtest/gtest.h>

using namespace riz;

namespace {

// One split case: the input, whether the split succeeds, and the expected country and national
// parts.
struct SplitCase
{
    const char* input;
    bool ok;
    const char* country;
    const char* national;
};

class SplitPhoneNumberTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitPhoneNumberTest, Splits)
{
    const SplitCase& c = GetParam();
    // Both outputs start as "stale". The failing cases expect empty strings, which shows the
    // outputs are cleared on failure.
    std::string national = "stale", country = "stale";
    // Trunk prefix '0' and default country "49" apply to every case below.
    EXPECT_EQ(SplitPhoneNumber(c.input, '0', "49", national, country), c.ok) << c.input;
    EXPECT_EQ(country, c.country) << c.input;
    EXPECT_EQ(national, c.national) << c.input;
}

// Notable cases: "0049…" is not read as international, so the default country applies and only the
// trunk '0' is dropped, leaving 491725555555. A leading space, trailing text, '.' or a second '+'
// fails, while "+490" gives an empty national part.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPhoneNumberTest,
    ::testing::Values(SplitCase{"+49-172-5555555", true, "49", "1725555555"},
                      SplitCase{"0172/5555555", true, "49", "1725555555"},
                      SplitCase{"(0172) 555 5555", true, "49", "1725555555"},
                      SplitCase{"+49 (0) 172 5555555", true, "49", "1725555555"},
                      SplitCase{"+1 212 5555555", true, "1", "2125555555"},
                      SplitCase{"+7 495 1234567", true, "7", "4951234567"},
                      SplitCase{"+353 87 5555555", true, "353", "875555555"},
                      SplitCase{"+44 20 7946 0000", true, "44", "2079460000"},
                      SplitCase{"0049 172 5555555", true, "49", "491725555555"},
                      SplitCase{" +49 172 5555555", false, "", ""},
                      SplitCase{"1725555555", false, "", ""}, SplitCase{"+491", true, "49", "1"},
                      SplitCase{"+490", true, "49", ""}, SplitCase{"+350", true, "350", ""},
                      SplitCase{"+49", false, "", ""}, SplitCase{"", false, "", ""},
                      SplitCase{"0172 555 5555 privat", false, "", ""},
                      SplitCase{"+49.172", false, "", ""}, SplitCase{"+49+172", false, "", ""},
                      SplitCase{"017", true, "49", "17"}, SplitCase{"0", false, "", ""}));

TEST(PhoneNumber, SplitUsesTheGivenTrunkPrefixAndDefaultCountry)
{
    std::string national, country;
    // With trunk '8' and default country "7", the leading 8 is dropped: 2125555555.
    ASSERT_TRUE(SplitPhoneNumber("8 212 5555555", '8', "7", national, country));
    EXPECT_EQ(country, "7");
    EXPECT_EQ(national, "2125555555");
}

TEST(PhoneNumber, PhoneDigitsKeepsOnlyDigits)
{
    EXPECT_EQ(PhoneDigits("+49 (0)172-5555555"), "4901725555555");
    EXPECT_EQ(PhoneDigits("privat"), "");
    EXPECT_EQ(PhoneDigits("a1b2c3"), "123");
}

// Only "+" marks an international number; one beginning with "00" is offered in its "+" form.
TEST(PhoneNumber, DoubleZeroNumberGivesThePlusForm)
{
    const struct
    {
        const char* Input;
        const char* PlusForm; // nullptr: not such a number
    } cases[] = {
        {"0049 172 5555555", "+49 172 5555555"},
        {" 0049-171-2345678 ", "+49-171-2345678"},
        {"00353 87 5555555", "+353 87 5555555"},
        {"0172 5555555", nullptr},
        {"+49 172 5555555", nullptr},
        {"000 172", nullptr},
        {"00", nullptr},
        {"0049 privat", nullptr},
        {"Hans Meier", nullptr},
    };
    for (const auto& c : cases) {
        std::string plusForm = "unchanged";
        // On a false result the output must stay untouched, shown by "unchanged".
        EXPECT_EQ(DoubleZeroNumber(c.Input, plusForm), c.PlusForm != nullptr) << c.Input;
        EXPECT_EQ(plusForm, c.PlusForm ? c.PlusForm : "unchanged") << c.Input;
    }
    // The "+" form splits as the number meant: country 49, national 1725555555.
    std::string plusForm, national, country;
    // The "+" form of "0049 172 5555555" splits into country 49 and national 1725555555, unlike
    // the raw "00" form.
    ASSERT_TRUE(DoubleZeroNumber("0049 172 5555555", plusForm));
    ASSERT_TRUE(SplitPhoneNumber(plusForm, '0', "49", national, country));
    EXPECT_EQ(country, "49");
    EXPECT_EQ(national, "1725555555");
}

TEST(PhoneNumber, StripPhoneSeparators)
{
    struct Case
    {
        const char* input;
        bool ok;
        const char* after;
    } cases[] = {{"+49 172-555 5555", true, "+491725555555"},
                 {"(0172) / 555-55", true, "017255555"},
                 {"+49.172", false, "+49.172"},
                 {"", false, ""},
                 {"0172+5", false, "0172+5"},
                 {" +49", false, " +49"}};
    for (const Case& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(StripPhoneSeparators(s), c.ok) << c.input;
        EXPECT_EQ(s, c.after) << c.input;
    }
}

} // namespace
