/*
 * Tests the registration checks: the e-mail address form, the new-user and member page checks, the
 * registration code's shape, and the optional birthday and mobile number. The page checks return 0
 * when all checks pass, or else the message number of the first check that fails. They take the
 * profile lookup as a callable, so each case can decide whether the address is taken without any
 * stored profiles. The birth year tests read today's year from the clock, so the expected century
 * follows the running date.
 */
#include "account/registrationchecks.h"

#include "platform/clock.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

using namespace riz;

TEST(EmailAddress, Cases)
{
    struct Case
    {
        const char* address;
        bool valid;
    } cases[] = {
        {"anna@example.de", true},
        {"anna.berg@mail.example.com", true},
        {"anna berg@example.de", true}, // a blank is not refused
        {"a@b.de", true},
        {"@example.de", false},
        {"anna@@example.de", false},
        {"anna@x@example.de", false},
        {"anna@.de", false},          // "." right after the "@"
        {"anna@example.d", false},    // final part of 1
        {"anna@example.info", false}, // final part of 4
        {"anna@example.de.", false},
        {"anna@example", false},
        {"anna;berg@example.de", false},
        {"anna<b>@example.de", false},
        {"anna\"b\"@example.de", false},
        {"anna@exa/mple.de", false},
        {"", false},
        {"example.de", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << c.address;
}

TEST(NewUserPage, FirstFailingCheckGivesItsMessage)
{
    // Answers no for every address, so the taken-address check never fails.
    const auto noProfile = [](const std::string&) { return false; };
    // Compares exactly, so it only answers yes for these two spellings; the upper-case case below
    // matches the first one.
    const auto annaExists = [](const std::string& e) {
        return e == "ANNA@example.de" || e == "anna@example.de";
    };
    struct Case
    {
        TNewUserInput in;
        bool profileExists;
        int expected;
    } cases[] = {
        {{"", "geheim", "geheim", "Anna", "Berg"}, false, 10601},
        {{"anna@example", "geheim", "geheim", "Anna", "Berg"}, false, 10601},
        {{"anna@example.de", "", "", "Anna", "Berg"}, false, 10602},
        {{"anna@example.de", "abc", "abc", "Anna", "Berg"}, false, 10604},
        {{"anna@example.de", "abcd", "abcd", "Anna", "Berg"}, false, 0},
        {{"anna@example.de", "abcd", "abcD", "Anna", "Berg"}, false, 10605},
        {{"anna@example.de", "abcd", "abcd", "", "Berg"}, false, 10606},
        {{"anna@example.de", "abcd", "abcd", "Anna", ""}, false, 10606},
        {{"ANNA@example.de", "abcd", "abcd", "Anna", "Berg"}, true, 10607},
        // The first failing check wins: a short password before a missing name.
        {{"anna@example.de", "ab", "xy", "", ""}, false, 10604},
    };
    // The two lambdas have different types and cannot meet in one conditional expression, so
    // CheckNewUser is called on either branch instead.
    for (const Case& c : cases) {
        const int got =
            c.profileExists ? CheckNewUser(c.in, annaExists) : CheckNewUser(c.in, noProfile);
        EXPECT_EQ(got, c.expected) << c.in.Email << " / " << c.in.Password;
    }
}

TEST(MemberPage, ChecksAndNoLengthRule)
{
    const auto none = [](const std::string&) { return false; };
    const auto all = [](const std::string&) { return true; };
    EXPECT_EQ(CheckExistingMember("", "x", none), 10601);
    EXPECT_EQ(CheckExistingMember("ben@example.de", "", none), 10602);
    // A one-character password passes here, while the new-user page refuses three characters with
    // 10604.
    EXPECT_EQ(CheckExistingMember("ben@example.de", "x", none), 0);
    EXPECT_EQ(CheckExistingMember("ben@example.de", "x", all), 10607);
}

TEST(RegistrationCode, Form)
{
    struct Case
    {
        const char* code;
        bool ok;
    } cases[] = {
        {"ABCDE-12345-FGHIJ-67890-KLMNO", true},
        {"abcde-12345-fghij-67890-klmno", true},  // the characters between are not checked
        {"ABCDE-12345-FGHIJ-67890-KLMN", false},  // 28 characters
        {"ABCDE-12345-FGHIJ-67890XKLMNO", false}, // a letter where a dash belongs
        {"ABCDEF12345-FGHIJ-67890-KLMNO", false},
        {"ABCDE-12345-FGHIJ-67890-KLMNO-", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRegistrationCodeForm(c.code), c.ok) << c.code;
}

TEST(OptionalData, BirthdayAndMobile)
{
    // Starting at -1 shows that empty date fields write 0 rather than leave the value untouched.
    double birth = -1;
    EXPECT_EQ(CheckOptionalData("", "", "", "", birth), 0);
    EXPECT_EQ(birth, 0.0);
    EXPECT_EQ(CheckOptionalData("29", "2", "2000", "0172 5555555", birth), 0);
    // Only checks that a date was written for the leap day, not which day number it is.
    EXPECT_GT(birth, 36000.0);
    // 2001 has no 29 February, so the date is refused; a missing month or a day that is not a
    // number gives the same code.
    EXPECT_EQ(CheckOptionalData("29", "2", "2001", "", birth), 10610);
    EXPECT_EQ(CheckOptionalData("1", "", "1990", "", birth), 10610);
    EXPECT_EQ(CheckOptionalData("x", "1", "1990", "", birth), 10610);
    // Digits with a plus sign and dashes pass, while letters give 11033.
    EXPECT_EQ(CheckOptionalData("", "", "", "+49-170-5555555", birth), 0);
    EXPECT_EQ(CheckOptionalData("", "", "", "Handy", birth), 11033);
}

TEST(OptionalData, TwoDigitBirthYearLiesInThePast)
{
    // Taken from the clock, not fixed, so the century cases below hold in any year.
    const int thisYear = DecodeDateTime(Clock::Today()).year;
    const struct
    {
        const char* Year;
        int Read; // 0: refused
    } cases[] = {{"70", 1970}, {"1970", 1970}, {"00", 2000}, {"7", 0}, {"197", 0}, {"19700", 0}};
    for (const auto& c : cases) {
        double birth = -1;
        // Only two- and four-digit years are read; any other length gives 10610.
        EXPECT_EQ(CheckOptionalData("5", "3", c.Year, "", birth), c.Read ? 0 : 10610) << c.Year;
        if (c.Read)
            EXPECT_EQ(DecodeDateTime(birth).year, c.Read) << c.Year;
    }
    // The year ending in the next year's digits is a century back.
    const std::string next = std::to_string((thisYear + 1) % 100 + 100).substr(1);
    double birth = -1;
    // next holds next year's last two digits, zero-padded by adding 100 and dropping the leading
    // 1: in 2024, 25 + 100 = 125 gives "25", which must read as 1925.
    EXPECT_EQ(CheckOptionalData("1", "1", next, "", birth), 0);
    EXPECT_EQ(DecodeDateTime(birth).year, thisYear + 1 - 100);
}
