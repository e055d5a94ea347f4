// The readers of the import: vCard and iCalendar fixture files, read item by item as the
// import reads them.
#include "outlook/icalapi.h"
#include "outlook/icalreader.h"
#include "outlook/outlookimport.h"
#include "outlook/vcardreader.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/support/releasedfifo.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

namespace riz {
namespace {

std::string Fixture(const std::string& name)
{
    return test::DataFile("outlook/" + name);
}

// Every item of a source: the contact, or nothing for an item that cannot be read.
std::vector<std::optional<TImportItem>> ReadAll(IImportSource& source)
{
    source.Open();
    std::vector<std::optional<TImportItem>> items;
    for (int i = 0; i < source.Count(); ++i) {
        try {
            items.emplace_back(source.Item(i));
        } catch (const EImportItemError&) {
            items.emplace_back(std::nullopt);
        }
    }
    return items;
}

struct ContactCase
{
    const char* file;
    int index;
    const char* name;
    const char* email;
    const char* home;
    const char* work;
    const char* cell;
    int year, month, day;
};

TEST(VCardReader, ReadsTheFixturesCardByCard)
{
    const ContactCase cases[] = {
        // 2.1: quoted-printable ISO-8859-1, types without TYPE=, the fax number left out.
        {"vcard21-quoted-printable.vcf", 0, "Jürgen Müller", "juergen@example.de", "030 1234567",
         "", "0171 2345678", 1970, 3, 14},
        // 2.1: quoted-printable UTF-8 with a soft line break inside a character.
        {"vcard21-quoted-printable.vcf", 1, "Grüße aus Köln, Straße", "", "", "0221 555", "", 0, 0,
         0},
        // 3.0: folded lines (blank and tab), "\," in FN, the first EMAIL, types in lists.
        {"vcard30-folded.vcf", 0, "Schmidt, Anna (Vertrieb)", "anna.schmidt@example.com",
         "+49 89 7777", "+49 89 1234-0", "+49 160 9876543", 1985, 12, 31},
        // "\;" stays in the name; the import turns it into "," when it takes the contact over.
        {"vcard30-folded.vcf", 1, "Meier; Peter", "", "", "", "0170 1111111", 0, 0, 0},
        // 4.0: --MMDD is a birthday without a year; quoted type lists; tel: addresses.
        {"vcard40.vcf", 0, "Clara Weiß", "clara@example.net", "", "+49-40-555", "+49-151-2223334",
         9999, 3, 14},
        // No FN: the name from N as it is spoken; a number without a type is the home number.
        {"vcard-mixed.vcf", 0, "Dr. Tom Alexander Becker", "", "089 4444", "", "", 0, 0, 0},
        {"vcard-mixed.vcf", 2, "Nach dem Fehler", "nach@example.com", "", "", "", 1850, 1, 1},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.index));
        TVCardFileSource source(Fixture(c.file));
        const auto items = ReadAll(source);
        ASSERT_LT(c.index, static_cast<int>(items.size()));
        ASSERT_TRUE(items[c.index].has_value());
        const TImportItem& item = *items[c.index];
        EXPECT_EQ(item.MessageClass, kContactClass);
        const TImportContact& k = item.Contact;
        EXPECT_EQ(k.FullName, c.name);
        EXPECT_EQ(k.Email1Address, c.email);
        EXPECT_EQ(k.HomeTelephoneNumber, c.home);
        EXPECT_EQ(k.BusinessTelephoneNumber, c.work);
        EXPECT_EQ(k.MobileTelephoneNumber, c.cell);
        EXPECT_EQ(k.BirthYear, c.year);
        EXPECT_EQ(k.BirthMonth, c.month);
        EXPECT_EQ(k.BirthDay, c.day);
    }
}

TEST(VCardReader, SkipsBrokenCardsAndReadsTheRest)
{
    TVCardFileSource source(Fixture("vcard-mixed.vcf"));
    const auto items = ReadAll(source);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].has_value());
    EXPECT_FALSE(items[1].has_value()) << "a line that is no property";
    EXPECT_TRUE(items[2].has_value()) << "the card after the broken one";
    EXPECT_FALSE(items[3].has_value()) << "a card cut off before its END";
}

TEST(VCardReader, RefusesAFileWithoutCardsNamingIt)
{
    for (const char* file : {"not-a-vcard.vcf", "calendar.ics"}) {
        TVCardFileSource source(Fixture(file));
        try {
            source.Open();
            ADD_FAILURE() << file << " was taken as vCard";
        } catch (const EImportSourceError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
    TVCardFileSource missing(test::TempDir() + "/gibt-es-nicht.vcf");
    EXPECT_THROW(missing.Open(), EImportSourceError);
}

TEST(VCardReader, TextFormsAndLineEnds)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* name;
        const char* cell;
    };
    const Case cases[] = {
        {"LF only, lower-case names",
         "begin:vcard\nversion:3.0\nfn:Lena\ntel;type=cell:1\nend:vcard\n", "Lena", "1"},
        {"CR alone (old Mac)", "BEGIN:VCARD\rVERSION:3.0\rFN:Mac\rTEL;TYPE=CELL:2\rEND:VCARD\r",
         "Mac", "2"},
        {"Windows-1252 bytes without CHARSET", "BEGIN:VCARD\r\nFN:J\xfcrgen\r\nEND:VCARD\r\n",
         "Jürgen", ""},
        {"UTF-8 byte order mark",
         "\xef\xbb\xbf"
         "BEGIN:VCARD\r\nFN:Ölf\r\nEND:VCARD\r\n",
         "Ölf", ""},
        {"group prefix and quoted parameter with ':'",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nitem2.FN;X-A=\"a:b;c\":Gruppe\r\nitem2.TEL;TYPE=CELL:7\r\n"
         "END:VCARD\r\n",
         "Gruppe", "7"},
        {"4.0 escapes", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\\\\B\\nC\r\nEND:VCARD\r\n", "A\\B C",
         ""},
        {"2.1 keeps the backslash, folding keeps the blank",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:C:\\Daten\r\n Name\r\nEND:VCARD\r\n", "C:\\Daten Name",
         ""},
        {"2.1 base64 photo lines without indent",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Foto\r\nPHOTO;JPEG;ENCODING=BASE64:\r\n/9j/"
         "4AAQSkZJRg\r\n"
         "AAQSkZJRgABAQ\r\n\r\nTEL;CELL:5\r\nEND:VCARD\r\n",
         "Foto", "5"},
        {"UTF-16 little endian",
         std::string("\xff\xfe", 2) +
             [] {
                 const std::string utf8 = "BEGIN:VCARD\r\nFN:Jörg\r\nEND:VCARD\r\n";
                 const std::u16string u = QString::fromUtf8(utf8.c_str()).toStdU16String();
                 std::string out;
                 for (char16_t ch : u) {
                     out.push_back(static_cast<char>(ch & 0xff));
                     out.push_back(static_cast<char>(ch >> 8));
                 }
                 return out;
             }(),
         "Jörg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = TVCardFileSource::FromText("test.vcf", c.text);
        const auto items = ReadAll(*source);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_TRUE(items[0].has_value());
        EXPECT_EQ(items[0]->Contact.FullName, c.name);
        EXPECT_EQ(items[0]->Contact.MobileTelephoneNumber, c.cell);
    }
}

TEST(VCardReader, BirthdaysThatDoNotExistAreLeftOut)
{
    for (const char* bday : {"1970-02-30", "--1332", "19701301", "gestern", "2001-02-29"}) {
        SCOPED_TRACE(bday);
        auto source = TVCardFileSource::FromText(
            "t.vcf", std::string("BEGIN:VCARD\r\nFN:X\r\nBDAY:") + bday + "\r\nEND:VCARD\r\n");
        const auto items = ReadAll(*source);
        ASSERT_TRUE(items[0].has_value()) << "the card is read without the birthday";
        EXPECT_EQ(items[0]->Contact.BirthMonth, 0);
    }
    auto leap =
        TVCardFileSource::FromText("t.vcf", "BEGIN:VCARD\r\nFN:X\r\nBDAY:--0229\r\nEND:VCARD\r\n");
    const auto items = ReadAll(*leap);
    EXPECT_EQ(items[0]->Contact.BirthYear, 9999);
    EXPECT_EQ(items[0]->Contact.BirthDay, 29);
}

// The tests' "now": Monday, 1 June 2026, 10:00 in Europe/Berlin (the test's TZ).
TDateTime TestNow()
{
    return EncodeDateTime({2026, 6, 1, 10, 0, 0, 0});
}

struct EventCase
{
    const char* uid; // the SUMMARY stands for it
    const char* subject;
    const char* start; // local, "dd.mm.yyyy hh:nn:ss"
    int reminder;
    bool listed;
};

TEST(ICalendarReader, ReadsEventsWithZonesAlarmsAndRecurrence)
{
    TICalendarSource source(Fixture("calendar.ics"), TestNow());
    const auto items = ReadAll(source);
    ASSERT_EQ(items.size(), 11u);
    const EventCase cases[] = {
        // The file's own VTIMEZONE (+03:00): 12:00 there is 11:00 in Berlin.
        {"zone-own", "Telefonkonferenz Moskau", "10.06.2026 11:00:00", 0, true},
        // A zone of the system's database, in winter: 09:00 New York is 15:00 in Berlin.
        {"zone-system", "Call New York", "15.12.2026 15:00:00", 60, true},
        // UTC; the first VALARM counts.
        {"utc", "Zahnarzt", "01.07.2026 10:00:00", 15, true},
        // All day: 00:00 local; absolute and end-related triggers are passed over.
        {"allday", "Sommerfest", "04.07.2026 00:00:00", 2880, true},
        {"past", "Schon vorbei", "01.03.2026 10:00:00", 0, false},
        {"nosummary", "", "01.08.2026 10:00:00", 0, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const EventCase& c = cases[i];
        SCOPED_TRACE(c.uid);
        ASSERT_TRUE(items[i].has_value());
        const TImportAppointment& a = items[i]->Appointment;
        EXPECT_EQ(items[i]->MessageClass, kAppointmentClass);
        EXPECT_EQ(a.Subject, c.subject);
        EXPECT_EQ(FormatShortDateTime(a.Start), c.start);
        EXPECT_EQ(a.ReminderMinutesBeforeStart, c.reminder);
        TFoundAppointment row;
        EXPECT_EQ(FoundAppointmentOf(a, TestNow(), row), c.listed);
    }
    EXPECT_FALSE(items[6].has_value()) << "a DTSTART that is no date";
    ASSERT_TRUE(items[7].has_value());
    EXPECT_EQ(items[7]->MessageClass, "IPM.Task");

    // Weekly on Mondays at 18:00: today's occurrence is excluded, next week's was moved to a
    // Tuesday by a VEVENT of its own, so the one after is next.
    ASSERT_TRUE(items[8].has_value());
    EXPECT_EQ(items[8]->Appointment.Subject, "Chorprobe");
    EXPECT_EQ(FormatShortDateTime(items[8]->Appointment.Start), "15.06.2026 18:00:00");
    EXPECT_EQ(items[8]->Appointment.ReminderMinutesBeforeStart, 30);
    ASSERT_TRUE(items[9].has_value());
    EXPECT_EQ(FormatShortDateTime(items[9]->Appointment.Start), "09.06.2026 19:00:00");
    // A rule that has ended keeps its first start, which is past.
    ASSERT_TRUE(items[10].has_value());
    EXPECT_EQ(FormatShortDateTime(items[10]->Appointment.Start), "05.01.2026 08:00:00");
}

TEST(ICalendarReader, NextOccurrenceIsTheOneWhoseReminderLiesAhead)
{
    // Daily at 10:20 with a reminder 30 minutes before: at 10:00 today's reminder (09:50) has
    // passed, so tomorrow's occurrence is taken; with 15 minutes (10:05) today's is.
    const auto text = [](const char* trigger) {
        return std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260101T102000\r\n"
                           "RRULE:FREQ=DAILY\r\nSUMMARY:Tabletten\r\nBEGIN:VALARM\r\nTRIGGER:") +
               trigger + "\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    auto late = TICalendarSource::FromText("t.ics", text("-PT30M"), TestNow());
    auto early = TICalendarSource::FromText("t.ics", text("-PT15M"), TestNow());
    EXPECT_EQ(FormatShortDateTime((*ReadAll(*late)[0]).Appointment.Start), "02.06.2026 10:20:00");
    EXPECT_EQ(FormatShortDateTime((*ReadAll(*early)[0]).Appointment.Start), "01.06.2026 10:20:00");
}

TEST(ICalendarReader, RefusesAFileThatIsNoCalendarNamingIt)
{
    for (const char* file : {"not-a-calendar.ics", "vcard40.vcf"}) {
        TICalendarSource source(Fixture(file), TestNow());
        try {
            source.Open();
            ADD_FAILURE() << file << " was taken as iCalendar";
        } catch (const EImportSourceError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

// A file of more cards or events than the import takes is refused whole, with a message that
// names the file and the cap; one at the cap is read. The reading stops at the first item
// beyond: a file of millions of cards is not held as millions of them.
TEST(ImportFileCap, FilesOverTheCapAreRefusedNamingIt)
{
    const std::string card = "BEGIN:VCARD\nVERSION:3.0\nFN:a\nEND:VCARD\n";
    const std::string event = "BEGIN:VEVENT\nDTSTART:20300101T100000Z\nSUMMARY:a\nEND:VEVENT\n";
    const auto repeated = [](const std::string& item, std::size_t n) {
        std::string text;
        text.reserve(item.size() * n + 64);
        for (std::size_t i = 0; i < n; ++i)
            text += item;
        return text;
    };
    for (const std::size_t count : {kMaxImportItems, kMaxImportItems + 1}) {
        SCOPED_TRACE(count);
        const bool over = count > kMaxImportItems;
        std::unique_ptr<IImportSource> sources[] = {
            TVCardFileSource::FromText("viele.vcf", repeated(card, count)),
            TICalendarSource::FromText("viele.ics",
                                       "BEGIN:VCALENDAR\nVERSION:2.0\n" + repeated(event, count) +
                                           "END:VCALENDAR\n",
                                       TestNow())};
        const int ids[] = {11870, 11871};
        for (std::size_t k = 0; k < 2; ++k) {
            IImportSource& source = *sources[k];
            SCOPED_TRACE(source.Name());
            if (!over) {
                ASSERT_NO_THROW(source.Open());
                EXPECT_EQ(source.Count(), static_cast<int>(count));
                continue;
            }
            try {
                source.Open();
                ADD_FAILURE() << "a file over the cap was read: " << source.Count() << " items";
            } catch (const EImportSourceError& e) {
                EXPECT_EQ(std::string(e.what()), Format(LoadStr(ids[k]), source.Name(),
                                                        static_cast<int>(kMaxImportItems)));
                EXPECT_NE(std::string(e.what()).find("100000"), std::string::npos);
            }
        }
    }
    // The split gives at most one card beyond what the caller takes.
    EXPECT_EQ(SplitVCards(repeated(card, 50), 3).size(), 4u);
    EXPECT_EQ(SplitVCards(repeated(card, 50)).size(), 50u);
}

// A pipe or a device picked as a vCard or a calendar file is refused, naming it, before a byte
// is read: opening a pipe waited for a writer and held the program, /dev/zero was read up to
// the size cap.
TEST(ImportFileCap, PipesAndDevicesAreRefusedNamingThem)
{
    test::TReleasedFifo fifo(test::TempDir("riz-import-pipe") + "/pipe");
    ASSERT_TRUE(fifo.Made);
    for (const std::string& path : {fifo.Path, std::string("/dev/zero")}) {
        std::unique_ptr<IImportSource> sources[] = {
            std::make_unique<TVCardFileSource>(path),
            std::make_unique<TICalendarSource>(path, TestNow())};
        for (auto& source : sources) {
            SCOPED_TRACE(path);
            try {
                source->Open();
                ADD_FAILURE() << "read as a file: " << source->Count() << " items";
            } catch (const EImportSourceError& e) {
                EXPECT_EQ(std::string(e.what()), Format(LoadStr(53160), path));
            }
        }
    }
}

// A calendar of one body, with CRLF or with LF line ends.
std::string Calendar(const std::string& body, bool crlf)
{
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n" + body + "END:VCALENDAR\n";
    if (!crlf)
        return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct LineCase
{
    const char* what;
    const char* body;
    const char* subject;
    const char* start; // local, "dd.mm.yyyy hh:nn:ss"
    int reminder;
};

// How the lines of a file are taken apart: folding, escapes, quoted parameters, nesting.
TEST(ICalendarReader, ReadsTheLinesOfTheFileAsWritten)
{
    const LineCase cases[] = {
        {"folded with a blank",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY:Zahn\n arzt\nEND:VEVENT\n", "Zahnarzt",
         "10.07.2026 10:00:00", 0},
        {"folded with a tab",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY:Zahn\n\tarzt\nEND:VEVENT\n", "Zahnarzt",
         "10.07.2026 10:00:00", 0},
        {"folded inside the name and a parameter",
         "BEGIN:VEVENT\nDTST\n ART;TZID=America/\n "
         "New_York:20261215T090000\nSUMMARY:x\nEND:VEVENT\n",
         "x", "15.12.2026 15:00:00", 0},
        {"a blank after the fold's blank stays",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY:Kaffee\n  und Kuchen\nEND:VEVENT\n",
         "Kaffee und Kuchen", "10.07.2026 10:00:00", 0},
        {"escapes",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY:Kaffee\\, Kuchen\\; Sekt\\nund "
         "mehr\\N\\\\ende\\\nEND:VEVENT\n",
         "Kaffee, Kuchen; Sekt\nund mehr\n\\ende", "10.07.2026 10:00:00", 0},
        {"a quoted parameter with ':' and ';'",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY;X-NOTIZ=\"a:b;c\";LANGUAGE=de:Treffen: "
         "Raum 3\nEND:VEVENT\n",
         "Treffen: Raum 3", "10.07.2026 10:00:00", 0},
        {"a quoted zone",
         "BEGIN:VEVENT\nDTSTART;TZID=\"America/New_York\":20261215T090000\nSUMMARY:x\n"
         "END:VEVENT\n",
         "x", "15.12.2026 15:00:00", 0},
        {"names in lower case",
         "begin:vevent\ndtstart;tzid=America/"
         "New_York:20261215T090000\nsummary:klein\nbegin:valarm\n"
         "trigger;related=start:-PT10M\nend:valarm\nend:vevent\n",
         "klein", "15.12.2026 15:00:00", 10},
        {"an unknown component inside the event is not the event's",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nBEGIN:X-NOTIZ\nDTSTART:20300101T000000\nSUMMARY:"
         "falsch\nBEGIN:VALARM\nTRIGGER:-PT5M\nEND:VALARM\nEND:X-NOTIZ\nSUMMARY:richtig\nEND:"
         "VEVENT\n",
         "richtig", "10.07.2026 10:00:00", 0},
        {"an unreadable DTSTART before a readable one",
         "BEGIN:VEVENT\nDTSTART:bald\nDTSTART:20260710T100000\nSUMMARY:x\nEND:VEVENT\n", "x",
         "10.07.2026 10:00:00", 0},
        {"a line without a colon is passed over",
         "BEGIN:VEVENT\nDTSTART:20260710T100000\nKEIN WERT\nSUMMARY:x\nEND:VEVENT\n", "x",
         "10.07.2026 10:00:00", 0},
        {"a zone of the file's own whose rule repeats yearly (+03:00)",
         "BEGIN:VTIMEZONE\nTZID:Test/Plus3\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
         "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nRRULE:FREQ=YEARLY\nEND:STANDARD\n"
         "END:VTIMEZONE\nBEGIN:VEVENT\nDTSTART;TZID=Test/Plus3:20260710T120000\nSUMMARY:x\n"
         "END:VEVENT\n",
         "x", "10.07.2026 11:00:00", 0},
        // Found by fuzzing: libical works a zone's rule out occurrence by occurrence from
        // 1970 on, which for a rule "every 7 seconds" took minutes. Such a zone is not used:
        // the time stands as written (its name is in no zone database).
        {"a zone whose rule repeats faster than yearly is not used",
         "BEGIN:VTIMEZONE\nTZID:Test/Plus3\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
         "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nRRULE:FREQ=SECONDLY;INTERVAL=31536000\n"
         "END:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nDTSTART;TZID=Test/Plus3:20260710T120000\n"
         "SUMMARY:x\nEND:VEVENT\n",
         "x", "10.07.2026 12:00:00", 0},
        {"a daily rule with a list of EXDATEs",
         "BEGIN:VEVENT\nDTSTART:20260101T103000\nRRULE:FREQ=DAILY\nEXDATE:20260601T103000,"
         "20260602T103000\nSUMMARY:x\nEND:VEVENT\n",
         "x", "03.06.2026 10:30:00", 0},
    };
    for (const LineCase& c : cases) {
        for (bool crlf : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CRLF)" : " (LF)"));
            const std::string text = Calendar(c.body, crlf);
            auto source = TICalendarSource::FromText("t.ics", text, TestNow());
            const auto items = ReadAll(*source);
            ASSERT_EQ(items.size(), 1u);
            ASSERT_TRUE(items[0].has_value());
            EXPECT_EQ(items[0]->Appointment.Subject, c.subject);
            EXPECT_EQ(FormatShortDateTime(items[0]->Appointment.Start), c.start);
            EXPECT_EQ(items[0]->Appointment.ReminderMinutesBeforeStart, c.reminder);
        }
    }
    // A file cut off inside its calendar is refused as a whole, as before.
    auto cut = TICalendarSource::FromText(
        "t.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260710T100000\r\nSUMMARY:x\r\n",
        TestNow());
    EXPECT_THROW(cut->Open(), EImportSourceError);
}

// Trigger durations read as libical reads them, the plain forms and the odd ones.
TEST(ICalendarReader, TriggerDurationsAsLibicalReadsThem)
{
    // libical as the reader loads it (its errors not fatal: the odd forms below are errors
    // to it).
    const TIcalApi* ical = IcalApi();
    ASSERT_NE(ical, nullptr);
    for (const char* trigger :
         {"-PT15M",  "-P1DT2H",  "-P1W",          "PT0S",   "-PT90M", "-P2D",
          "+PT5M",   "-PT1H30M", "-P1DT",         "-PT",    "-P",     "-PX",
          "-P1W2D",  "-PT30S",   "-PT1M30S",      "-PT59S", "P",      "-pt15m",
          "- PT15M", "-PT15M0S", "-PT999999999M", "-P1D1H", "-PT1M1H"}) {
        SCOPED_TRACE(trigger);
        const std::string text =
            Calendar(std::string("BEGIN:VEVENT\nDTSTART:20260710T100000\nSUMMARY:x\n"
                                 "BEGIN:VALARM\nTRIGGER:") +
                         trigger +
                         "\nEND:VALARM\nBEGIN:VALARM\nTRIGGER:-PT7M\nEND:VALARM\n"
                         "END:VEVENT\n",
                     true);
        const icaldurationtype d = ical->icaldurationtype_from_string(trigger);
        int expected = 7; // not a duration: the next alarm's
        if (!ical->icaldurationtype_is_bad_duration(d)) {
            const int seconds = ical->icaldurationtype_as_int(d);
            expected = seconds > 0 ? 7 : -seconds / 60;
        }
        auto source = TICalendarSource::FromText("t.ics", text, TestNow());
        const auto items = ReadAll(*source);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_TRUE(items[0].has_value());
        EXPECT_EQ(items[0]->Appointment.ReminderMinutesBeforeStart, expected);
    }
}

TEST(ImportRows, ContactBirthdaysOnlyBetween1850AndNow)
{
    struct Case
    {
        int year, month, day;
        const char* shown;
    };
    const Case cases[] = {
        {1850, 1, 1, ""},            // not strictly after 1 January 1850
        {1850, 1, 2, "02.01.1850"},  //
        {4501, 1, 1, ""},            // a desktop's "no date" far in the future
        {2026, 6, 2, ""},            // tomorrow
        {2026, 6, 1, "01.06.2026"},  // today, before now
        {9999, 2, 29, "29.02.9999"}, // year unknown
        {0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        TImportContact contact;
        contact.FullName = "X";
        contact.BirthYear = c.year;
        contact.BirthMonth = c.month;
        contact.BirthDay = c.day;
        EXPECT_EQ(FoundContactOf(contact, TestNow()).Birthday, c.shown) << c.year;
    }
}

TEST(ImportRows, AppointmentTomorrowAtTenWithFifteenMinutes)
{
    TImportAppointment a;
    a.Start = EncodeDateTime({2026, 6, 2, 10, 0, 0, 0});
    a.ReminderMinutesBeforeStart = 15;
    a.Subject = "Zahnarzt Müller";
    TFoundAppointment row;
    ASSERT_TRUE(FoundAppointmentOf(a, TestNow(), row));
    EXPECT_EQ(row.Date, "02.06.2026");
    EXPECT_EQ(row.Time, "10:00:00");
    EXPECT_EQ(row.RemindBefore, "15 Minuten");
    EXPECT_EQ(row.Subject, Utf8ToCp1252("Zahnarzt Müller"));

    // Its reminder passed a minute ago; one that started yesterday; a negative remind-before.
    a.Start = TestNow() + 14.0 / 1440;
    EXPECT_FALSE(FoundAppointmentOf(a, TestNow(), row));
    a.Start = TestNow() + 16.0 / 1440;
    EXPECT_TRUE(FoundAppointmentOf(a, TestNow(), row));
    a.Start = TestNow() - 1;
    a.ReminderMinutesBeforeStart = 0;
    EXPECT_FALSE(FoundAppointmentOf(a, TestNow(), row));
    a.Start = TestNow() + 1;
    a.ReminderMinutesBeforeStart = -5;
    EXPECT_FALSE(FoundAppointmentOf(a, TestNow(), row));
}

} // namespace
} // namespace riz
