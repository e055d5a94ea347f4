/*
 * Checks how credit amounts, decimals and string-table texts are formatted in the user's locale,
 * and how the cost of a send is weighed against the logged-in profile's balance. Credits are
 * counted in tenths, so 15 shows as "1,5" under German settings. UserLocale changes the Qt default
 * locale for one scope. The CreditsOfProfile fixture starts a data environment, adds two customers
 * with balances of 140 and 9000 tenths, and sets the prices per SMS part, logo and ringtone.
 */
#include "data/credits.h"

#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/data/dataenv.h"
#include "tests/support/testpaths.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace riz {
namespace {

// Sets the user's locale for one test and restores the previous one.
class UserLocale final
{
public:
    explicit UserLocale(QLocale::Language language, QLocale::Country country)
    {
        QLocale::setDefault(QLocale(language, country));
    }
    ~UserLocale() { QLocale::setDefault(m_before); }

private:
    // This member is default-constructed before the constructor body runs, so it holds the default
    // locale from before setDefault changes it.
    QLocale m_before;
};

TEST(FormatCredits, GermanDecimalComma)
{
    UserLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        // The amount in tenths of a credit: 15 gives "1,5", while 10 gives "1" with no ",0" after
        // it.
        std::int64_t tenths;
        const char* text;
    } cases[] = {{0, "0"},
                 {10, "1"},
                 {15, "1,5"},
                 {-30, "-3"},
                 {-15, "-1,5"},
                 {9, "0,9"},
                 {123456789012, "12345678901,2"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatCredits(c.tenths), c.text) << c.tenths;
    // German is still in scope here; its destructor later restores the locale from before the
    // test, not German.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatCredits(15), "1.5");
}

// Money and percentages take the user's separator and never a group separator, whatever the
// process's C locale says.
TEST(FormatCredits, DecimalsAndStringTableFormats)
{
    UserLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatDecimal(0.0681818, 4), "0,0682");
    EXPECT_EQ(FormatDecimal(12345.5, 2), "12345,50");
    EXPECT_EQ(FormatDecimal(-1.5, 1), "-1,5");
    EXPECT_EQ(FormatDecimal(10, 0), "10");

    // The percentage gets the German comma and the two decimals shown in the expected text, with
    // no group separator.
    EXPECT_EQ(FormatLocal(LoadStr(52052), {16.0}), "Bruttopreise (inkl. 16,00% MWSt.)");
    EXPECT_EQ(FormatLocal(LoadStr(52051), {std::string("0190 85 05 05"), 5.0}),
              "Rufen Sie die Servicenummer 0190 85 05 05 (5,00 DM) an.*");
    EXPECT_EQ(FormatLocal("%d/%i/%.1f %s", {7, 100, 2060.0, std::string("x")}), "7/100/2060,0 x");
    // A placeholder without its argument, or with one of another kind, stays as written.
    EXPECT_EQ(FormatLocal("%d und %s", {std::string("a")}), "%d und %s");
    // A lone percent sign with no arguments is left as it is.
    EXPECT_EQ(FormatLocal("100%", {}), "100%");
}

class CreditsOfProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.Start();
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        // Two rows are added, so that Last() in a later test can put a different profile's row in
        // focus.
        for (int id : {7, 8}) {
            c.Append();
            c.FieldByName("CUSTOMER_ID").SetAsInteger(id);
            c.FieldByName("EMAIL_ADDRESS").SetAsString("k" + std::to_string(id) + "@example.de");
            c.FieldByName("CREDITS").SetAsInteger(id == 7 ? 140 : 9000);
            c.Post();
        }
        // Prices are in tenths as well: 15 means 1,5 credits per SMS part.
        AppParam->iSMSPrice = 15;
        AppParam->iLogoPrice = 100;
        AppParam->iRingPrice = 120;
    }

    test::TDataEnvironment env{test::TempDir("riz-credits")};
};

TEST_F(CreditsOfProfile, BalanceOfTheLoggedInProfileWhereverTheCurrentRowIs)
{
    EXPECT_EQ(LoggedInCredits(), 0); // nobody logged in
    DataModuleCust->LoginCustomer("k7@example.de");
    DataModuleCust->CDSCustomer.Last(); // another profile's row is current
    EXPECT_EQ(LoggedInCredits(), 140);
    // With a price of 15, the low mark is 150. Balances of 149, 140 and -10 count as low, and 150
    // does not.
    EXPECT_TRUE(IsBalanceLow(140, 15));
    EXPECT_FALSE(IsBalanceLow(150, 15));
    EXPECT_TRUE(IsBalanceLow(149, 15));
    EXPECT_TRUE(IsBalanceLow(-10, 15));
}

TEST_F(CreditsOfProfile, SendCostByKindAgainstTheBalance)
{
    UserLocale german(QLocale::German, QLocale::Germany);
    DataModuleCust->LoginCustomer("k7@example.de"); // 14 credits
    struct Case
    {
        int receivers, parts;
        const char* option;
        bool free;
        std::int64_t cost;
        // This is set when the cost is above the balance: 2 receivers times 5 parts times 15 gives
        // 150, which is more than 140.
        bool exceeds;
    } cases[] = {
        {3, 3, "sms", false, 135, false}, // 9 x 1,5 = 13,5 of 14
        {2, 5, "sms", false, 150, true},  // 15 of 14
        {1, 1, "logo", false, 100, false},
        {2, 1, "logo", false, 200, true},
        {1, 1, "sound", false, 120, false},
        {1, 2, "text", false, 30, false}, // a catalog text is an SMS
        {50, 10, "sms", true, 0, false},  // free SMS cost nothing
    };
    for (const Case& c : cases) {
        const TSendCost cost = SendCostOf(c.receivers, c.parts, c.option, c.free);
        EXPECT_EQ(cost.Cost, c.cost) << c.option << c.receivers << c.parts;
        EXPECT_EQ(cost.Balance, 140);
        EXPECT_EQ(cost.ExceedsBalance, c.exceeds) << c.option << c.receivers << c.parts;
        // The question is empty exactly when the send fits within the balance.
        EXPECT_EQ(SendCostQuestion(c.receivers, c.parts, c.option, c.free).empty(), !c.exceeds);
    }
    // The expected text is converted to Windows-1252, the program's own encoding. Here 150 tenths
    // shows as "15" and 140 tenths as "14".
    EXPECT_EQ(SendCostQuestion(2, 5, "sms", false),
              Utf8ToCp1252("Diese Sendung kostet 15 Credits, Ihr Guthaben beträgt aber nur 14 "
                           "Credits.  Der Server wird sie voraussichtlich ablehnen.\n\nWollen "
                           "Sie trotzdem senden?"));
}

} // namespace
} // namespace riz
