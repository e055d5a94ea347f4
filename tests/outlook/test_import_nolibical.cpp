// The calendar reader on a machine without libical: a program of its own, because libical is
// looked for once per run, with the first calendar read.
#include "outlook/icalapi.h"
#include "outlook/icalreader.h"
#include "outlook/vcardreader.h"
#include "tests/support/mappedlibraries.h"

#include <gtest/gtest.h>

#include <string>

using namespace riz;

TEST(ImportWithoutLibical, ACalendarIsASourceThatCannotBeReadAndContactsStillAre)
{
    const std::string calendar = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260710T100000\r\n"
                                 "SUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // Making a calendar source loads nothing.
    auto source = TICalendarSource::FromText("termine.ics", calendar,
                                             EncodeDateTime({2026, 6, 1, 10, 0, 0, 0}));
    EXPECT_FALSE(test::Mapped("/libical.so"));

    SetIcalLibraryName("libical-missing-for-this-test.so.3");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            source->Open();
            ADD_FAILURE() << "a calendar was read without libical";
        } catch (const EImportSourceError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("\"termine.ics\""), std::string::npos) << message;
            EXPECT_NE(message.find("libical-missing-for-this-test.so.3"), std::string::npos)
                << message;
        }
        EXPECT_EQ(source->Count(), 0);
    }
    EXPECT_EQ(IcalApi(), nullptr);

    auto contacts = TVCardFileSource::FromText(
        "kontakte.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna\r\nTEL:0171 1234567\r\nEND:VCARD\r\n");
    contacts->Open();
    EXPECT_EQ(contacts->Count(), 1);
    EXPECT_FALSE(test::Mapped("/libical.so"));
}
