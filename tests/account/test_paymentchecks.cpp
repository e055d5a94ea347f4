// Card and bank data checks: number cleaning, expiry against the clock, the card and direct
// debit checks in their order, and the card type list.
#include "account/creditcardlist.h"
#include "account/paymentchecks.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "tests/support/qtapp.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace riz;

namespace {

struct FixedClock
{
    FixedClock(int year, int month, int day) { Clock::SetNow(EncodeDate(year, month, day) + 0.5); }
    ~FixedClock() { Clock::Reset(); }
};

} // namespace

TEST(NumberCleaning, DigitsKeptBlanksSkippedAnythingElseIsError)
{
    // A card's number is typed in its printed groups, with blanks or dashes; bank numbers
    // skip blanks only.
    const struct
    {
        const char* typed;
        const char* card;
        const char* bank;
    } cases[] = {
        {"4111 1111 1111 1111", "4111111111111111", "4111111111111111"},
        {"4111-1111-1111-1111", "4111111111111111", "error"},
        {" 1 2 ", "12", "12"},
        {"", "", ""},
        {"    ", "", ""},
        {"4111-1111", "41111111", "error"},
        {"4111 111a", "error", "error"},
        {"12\t34", "error", "error"}, // only the blank (and the card's dash) is skipped
        {"+49", "error", "error"},
        {"4111/1111", "error", "error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanCreditCardNumber(c.typed), c.card) << c.typed;
        EXPECT_EQ(CleanBankNumber(c.typed), c.bank) << c.typed;
    }
}

TEST(CardExpiry, FromThisMonthToTenYearsAhead)
{
    const struct
    {
        int year, month; // today
        const char* expMonth;
        const char* expYear;
        bool valid;
    } cases[] = {
        {2024, 5, "05", "2024", true}, // this month
        {2024, 5, "5", "2024", true},
        {2024, 5, "04", "2024", false}, // last month
        {2024, 5, "12", "2023", false},
        {2024, 5, "05", "2034", true},  // ten years ahead
        {2024, 5, "06", "2034", false}, // and a month
        {2024, 5, "0", "2025", false},
        {2024, 5, "13", "2025", false},
        {2024, 5, "05", "25", true}, // two-digit year: an expiry lies ahead, 2025
        {2024, 5, "05", "24", true},
        {2024, 5, "04", "24", false},
        {2024, 5, "05", "23", false}, // 2023, passed
        {2024, 5, "05", "202", false},
        {2024, 5, "", "", false},
        {2024, 5, "x7", "2025", false}, // does not start with a number: 0
        {2024, 5, "7/", "2025", true},  // the number the month field starts with counts
        {2024, 5, "7", "2025x", false}, // the year is read whole
        {2024, 12, "12", "2024", true},
        {2024, 12, "01", "2025", true},
        {2024, 12, "12", "2034", true},
        {2024, 12, "01", "2035", false},
        {2024, 1, "12", "2023", false},
        {2024, 5, "05", "99999999999", false}, // absurdly long year, no overflow
    };
    for (const auto& c : cases) {
        FixedClock clock(c.year, c.month, 15);
        EXPECT_EQ(IsCardExpiryValid(c.expMonth, c.expYear), c.valid)
            << c.year << "-" << c.month << ": " << c.expMonth << "/" << c.expYear;
    }
}

TEST(CreditCardCheck, FirstFailingCheckInOrder)
{
    FixedClock clock(2024, 5, 15);
    const std::string visa16 = "4111 1111 1111 1111";
    const struct
    {
        TCreditCardInput in;
        int expected;
    } cases[] = {
        {{"VISA", visa16, "Anna Berg", "05", "2026"}, 0},
        {{"VISA", "4111111111111111", "Anna Berg", "05", "2026"}, 0},
        {{"VISA", "", "Anna Berg", "05", "2026"}, 10862},
        {{"VISA", "   ", "Anna Berg", "05", "2026"}, 10862},
        // The groups as printed, with blanks or dashes.
        {{"VISA", "4111-1111-1111-1111", "Anna Berg", "05", "2026"}, 0},
        {{"VISA", "4111/1111/1111/1111", "Anna Berg", "05", "2026"}, 10863},
        {{"VISA", "4111 1111 1111 111O", "Anna Berg", "05", "2026"}, 10863},
        {{"VISA", "411111111111111", "Anna Berg", "05", "2026"}, 10863},   // 15
        {{"VISA", "41111111111111111", "Anna Berg", "05", "2026"}, 10863}, // 17
        {{"MC", "5555 5555 5555 444", "Anna Berg", "05", "2026"}, 10863},
        {{"MC", "5555 5555 5555 44444", "Anna Berg", "05", "2026"}, 10863},
        {{"MC", "5555 5555 5555 4444", "Anna Berg", "05", "2026"}, 0},
        {{"AMEX", "3782 822463 100050", "Anna Berg", "05", "2026"}, 10863}, // 16
        {{"AMEX", "3782 822463 10005", "Anna Berg", "05", "2026"}, 0},
        {{"DNRS", "3", "Anna Berg", "05", "2026"}, 0},
        {{"DSCV", "6011 0000 0000 0000 0004", "Anna Berg", "05", "2026"}, 0},
        {{"VISA", visa16, "", "05", "2026"}, 10864},
        {{"VISA", visa16, "Anna Berg", "04", "2024"}, 10865},
        {{"VISA", visa16, "Anna Berg", "05", "26"}, 0}, // a two-digit year lies ahead: 2026
        {{"VISA", visa16, "Anna Berg", "05", "226"}, 10865},
        // The number is checked before the name, the name before the expiry.
        {{"VISA", "41", "", "00", "0"}, 10863},
        {{"VISA", visa16, "", "00", "0"}, 10864},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCreditCard(c.in), c.expected)
            << c.in.CardType << " '" << c.in.Number << "' '" << c.in.NameOnCard << "' "
            << c.in.ExpMonth << "/" << c.in.ExpYear;
}

TEST(DirectDebitCheck, FirstFailingCheckInOrder)
{
    const struct
    {
        TDirectDebitInput in;
        int expected;
    } cases[] = {
        {{"Anna Berg", "1234567890", "37040044", "Commerzbank"}, 0},
        {{"Anna Berg", "12345 67890", "3704 0044", "Commerzbank"}, 0},
        {{"Anna Berg", "1", "37040044", "Commerzbank"}, 0},
        {{"", "1234567890", "37040044", "Commerzbank"}, 10871},
        {{"Anna Berg", "", "37040044", "Commerzbank"}, 10872},
        {{"Anna Berg", "  ", "37040044", "Commerzbank"}, 10872},
        {{"Anna Berg", "12345678901", "37040044", "Commerzbank"}, 10873},
        {{"Anna Berg", "123-456", "37040044", "Commerzbank"}, 10873},
        {{"Anna Berg", "1234567890", "", "Commerzbank"}, 10874},
        {{"Anna Berg", "1234567890", "3704004", "Commerzbank"}, 10875},
        {{"Anna Berg", "1234567890", "3704 004", "Commerzbank"}, 10875},
        {{"Anna Berg", "1234567890", "370400440", "Commerzbank"}, 10875},
        {{"Anna Berg", "1234567890", "3704004X", "Commerzbank"}, 10875},
        {{"Anna Berg", "1234567890", "37040044", ""}, 10876},
        {{"", "", "", ""}, 10871},
        {{"Anna Berg", "x", "", ""}, 10873},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDirectDebit(c.in), c.expected)
            << "'" << c.in.AccountOwner << "' '" << c.in.AccountNumber << "' '" << c.in.BankCode
            << "' '" << c.in.BankName << "'";
}

TEST(CardTypeList, FilledByTagsInListOrder)
{
    test::EnsureApp();
    QComboBox list;
    FillCardTypes(list, "<CSH><BEZ><CHK><ATMD><CC><VISA><MC><AMEX><DNRS><DSCV>");
    ASSERT_EQ(list.count(), 5);
    const int ids[] = {51301, 51302, 51303, 51304, 51305};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.itemText(i), LoadQStr(ids[i]));

    // Refilling drops the old entries; a tag order of its own does not change the list order.
    FillCardTypes(list, "<MC><CC><VISA>");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), LoadQStr(51301));
    EXPECT_EQ(list.itemText(1), LoadQStr(51302));

    list.setCurrentIndex(-1);
    EXPECT_EQ(CardTypeCode(list), "");
    SelectCardType(list, "MC");
    EXPECT_EQ(CardTypeCode(list), "MC");
    // A code the tags left out, an unknown code and another letter case change nothing.
    for (const char* code : {"AMEX", "JCB", "visa", ""}) {
        SelectCardType(list, code);
        EXPECT_EQ(CardTypeCode(list), "MC") << code;
    }
    SelectCardType(list, "VISA");
    EXPECT_EQ(CardTypeCode(list), "VISA");

    FillCardTypes(list, "<CC><BEZ>");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(CardTypeCode(list), "");
}
