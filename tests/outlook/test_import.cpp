// The import without a window: the reading run with its messages, the moves of the selection
// lists, and the take-over into the event list and the address book of the logged-in profile.
#include "outlook/icalreader.h"
#include "outlook/outlookimport.h"
#include "outlook/vcardreader.h"
#include "tests/organizer/remindertest.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace riz {
namespace {

// Fixes the clock at 1 June 2026, 10:00 for every import test. The same instant is handed to the
// readers and converters as "now", so which dates count as past or future, and which reminders
// they get, is the same on each run.
class ImportFixture : public test::ReminderFixture
{
protected:
    void SetUp() override
    {
        ReminderFixture::SetUp();
        // Runs after the base SetUp, so the fixed instant is what Clock reads for the rest of the
        // test.
        Clock::SetNow(Now());
    }
    static TDateTime Now() { return EncodeDateTime({2026, 6, 1, 10, 0, 0, 0}); }

    // Builds a selection row through the same conversion the reading run uses. EXPECT_TRUE only
    // records a failure if the conversion rejects the item; the row is returned either way, so a
    // rejected item shows up as a failed expectation rather than a crash.
    static TFoundAppointment Appointment(TDateTime start, const std::string& subject, int minutes)
    {
        TImportAppointment a;
        a.Start = start;
        a.Subject = subject;
        a.ReminderMinutesBeforeStart = minutes;
        TFoundAppointment row;
        EXPECT_TRUE(FoundAppointmentOf(a, Now(), row));
        return row;
    }
    // Renders the event list in the order EventRows gives it. The take-over test below shows that
    // order follows date and time, not id.
    static std::vector<std::pair<int, std::string>> Events()
    {
        std::vector<std::pair<int, std::string>> out;
        for (const TEventRow& r : EventRows())
            out.emplace_back(r.Id,
                             r.Date + " " + r.Time + " " + r.Description + " / " + r.RemindBefore);
        return out;
    }
};

// A progress that records the counts and confirms "Abbruch" at a chosen count.
class RecordingProgress final : public IReadProgress
{
public:
    // Records every count it is shown. A "0/0" before the total is known is kept too, so a test
    // can check the exact sequence of progress steps.
    void ShowCount(int done, int total) override
    {
        Shown.push_back(std::to_string(done) + "/" + std::to_string(total));
        m_done = done;
    }
    // With CancelAt left at 0 the run is never cancelled. With CancelAt 3, the first question
    // after ShowCount(3, …) confirms the cancel.
    bool CancelConfirmed() override { return CancelAt > 0 && m_done >= CancelAt; }

    std::vector<std::string> Shown;
    int CancelAt = 0;

private:
    int m_done = 0;
};

// One iCalendar source named "termine.ics", read with the fixture's fixed instant as its "now".
TImportSources CalendarText(const std::string& text)
{
    TImportSources sources;
    sources.push_back(
        TICalendarSource::FromText("termine.ics", text, EncodeDateTime({2026, 6, 1, 10, 0, 0, 0})));
    return sources;
}

// Four items go in. Zahnarzt lies in the future and has a 15-minute alarm, so it is found. "nie"
// is no start date, so it counts as unreadable. Gestern lies before now and is dropped without
// being counted unreadable. The VTODO is not an event.
TEST_F(ImportFixture, ReadingRunCountsSkipsAndFilters)
{
    const std::string text =
        "BEGIN:VCALENDAR\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20260602T100000\r\nSUMMARY:Zahnarzt\r\nBEGIN:VALARM\r\n"
        "TRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:nie\r\nSUMMARY:Kaputt\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20260531T100000\r\nSUMMARY:Gestern\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nSUMMARY:Aufgabe\r\nEND:VTODO\r\n"
        "END:VCALENDAR\r\n";
    TParvionOutlookReader reader(CalendarText(text));
    RecordingProgress progress;
    const TReadResult result = ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
    EXPECT_EQ(result.Outcome, TReadResult::Found);
    EXPECT_EQ(result.Unreadable, 1);
    ASSERT_EQ(result.Appointments.size(), 1u);
    EXPECT_EQ(result.Appointments[0].Subject, "Zahnarzt");
    EXPECT_EQ(result.Appointments[0].RemindBefore, "15 Minuten");
    // The first step comes before the total is known. After that each of the four items moves the
    // count on by one, the skipped and unreadable ones included.
    EXPECT_EQ(progress.Shown, (std::vector<std::string>{"0/0", "0/4", "1/4", "2/4", "3/4", "4/4"}));
    EXPECT_TRUE(Prompts().empty());
}

// Names and subjects as the program keeps them: a character Windows-1252 lacks as its closest
// form (they were stored with "?"), emoji dropped; the rows that lost something are counted
// for the dialog's note, and a name or subject of emoji only is no name or subject at all.
TEST_F(ImportFixture, ReadingRunGivesTheClosestFormsAndCountsWhatLostCharacters)
{
    // The first card's name and number hold characters outside Windows-1252; the expected values
    // show them come out as their closest plain forms. The second card loses a character that
    // cannot be stored. The third card's name consists only of such a character.
    TImportSources contacts;
    contacts.push_back(TVCardFileSource::FromText(
        "telefon.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ay\xC5\x9F"
                       "e Y\xC4\xB1lmaz\r\n"
                       "TEL;TYPE=CELL:\xEF\xBC\x8B"
                       "49 171 1111111\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna \xF0\x9F\x8C\xB8\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xF0\x9F\x8C\xB8\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xBCrgen\r\nEND:VCARD\r\n"));
    TParvionOutlookReader reader(std::move(contacts));
    RecordingProgress progress;
    const TReadResult read = ReadOutlookItems(TImportKind::Contacts, reader, progress, Now());
    ASSERT_EQ(read.Contacts.size(), 3u);
    EXPECT_EQ(read.Contacts[0].Name, "Ayse Yilmaz");
    EXPECT_EQ(read.Contacts[0].CellPhone, "+49 171 1111111");
    // A closest form does not count as a loss. Only the row that dropped something raises
    // LostCharacters, so the total below is 1, not 2.
    EXPECT_FALSE(read.Contacts[0].LostCharacters);
    EXPECT_EQ(read.Contacts[1].Name, "Anna");
    EXPECT_TRUE(read.Contacts[1].LostCharacters);
    EXPECT_EQ(read.Contacts[2].Name, "J\xFCrgen");
    // The card whose whole name was dropped has no name left, which makes it unreadable rather
    // than a contact with an empty name.
    EXPECT_EQ(read.LostCharacters, 1);
    EXPECT_EQ(read.Unreadable, 1);

    // The same progress object is reused, since RecordingProgress only appends what it is shown.
    // The second event's subject consists only of a dropped character, so it yields no
    // appointment.
    TParvionOutlookReader calendar(CalendarText(
        "BEGIN:VCALENDAR\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20260602T100000\r\nSUMMARY:\xC5\x9Alub \xF0\x9F\x92\x8D Zofii\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20260603T100000\r\nSUMMARY:\xF0\x9F\x8E\x82\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n"));
    const TReadResult events = ReadOutlookItems(TImportKind::Calendar, calendar, progress, Now());
    ASSERT_EQ(events.Appointments.size(), 1u);
    // The dropped character leaves both of the spaces around it, hence the double space.
    EXPECT_EQ(events.Appointments[0].Subject, "Slub  Zofii");
    EXPECT_EQ(events.LostCharacters, 1);
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(ImportFixture, ReadingRunMessages)
{
    struct Case
    {
        const char* what;
        // An empty list here means the reader gets no source at all, not a source with empty text.
        std::vector<std::string> texts; // calendar texts; none: no source at all
        TReadResult::TOutcome outcome;
        std::vector<std::string> prompts;
    };
    const std::string onlyTask =
        "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    const std::string empty = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
    // "nothing to read", no calendar, and an empty calendar each end the run as Cancelled with one
    // error box. A calendar with only other item classes ends as NothingFound and shows no box.
    const Case cases[] = {
        {"nothing to read", {}, TReadResult::Cancelled, {Prompt("error", 11701)}},
        {"a file that is no calendar",
         {"hallo"},
         TReadResult::Cancelled,
         {"error: " + Cp1252ToUtf8(Format(LoadStr(11699), std::string("termine.ics")))}},
        {"an empty calendar", {empty}, TReadResult::Cancelled, {Prompt("error", 11703)}},
        {"only items of another class", {onlyTask}, TReadResult::NothingFound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImportSources sources;
        for (const std::string& text : c.texts)
            sources.push_back(TICalendarSource::FromText("termine.ics", text, Now()));
        TParvionOutlookReader reader(std::move(sources));
        // One answer is queued for each box the case expects, so every error box that appears is
        // answered and none is left over.
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            ModalHook::PushAnswer("error", 1);
        RecordingProgress progress;
        EXPECT_EQ(ReadOutlookItems(TImportKind::Calendar, reader, progress, Now()).Outcome,
                  c.outcome);
        EXPECT_EQ(Prompts(), c.prompts);
    }
    // A reader with no sources gives the same Cancelled outcome and the same 11701 message for
    // contacts as for a calendar.
    TParvionOutlookReader none(TImportSources{});
    ModalHook::PushAnswer("error", 1);
    RecordingProgress progress;
    EXPECT_EQ(ReadOutlookItems(TImportKind::Contacts, none, progress, Now()).Outcome,
              TReadResult::Cancelled);
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11701)});
}

// Entries that cannot be read do not end the import without a word: when nothing else was
// found, a message says how many could not be read and from which file.
TEST_F(ImportFixture, UnreadableEntriesAreToldWithTheirFile)
{
    // The card has an e-mail address but no FN line, so it has no name.
    const std::string damagedCard =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:a@example.de\r\nEND:VCARD\r\n";
    // Neither start value is a date, so both events are unreadable and nothing else is found.
    const std::string damagedEvent =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:nie\r\nSUMMARY:Kaputt\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:bald\r\nSUMMARY:Auch kaputt\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const struct
    {
        const char* what;
        TImportKind kind;
        std::string file;
        std::string text;
        int unreadable;
    } cases[] = {
        {"a vCard whose only card has no name", TImportKind::Contacts, "adressen.vcf", damagedCard,
         1},
        {"a calendar whose events have no readable start", TImportKind::Calendar, "termine.ics",
         damagedEvent, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TImportSources sources;
        if (c.kind == TImportKind::Contacts)
            sources.push_back(TVCardFileSource::FromText(c.file, c.text));
        else
            sources.push_back(TICalendarSource::FromText(c.file, c.text, Now()));
        TParvionOutlookReader reader(std::move(sources));
        // Exactly one box is expected per case: the message naming the file.
        ModalHook::PushAnswer("error", 1);
        RecordingProgress progress;
        EXPECT_EQ(ReadOutlookItems(c.kind, reader, progress, Now()).Outcome,
                  TReadResult::NothingFound);
        // One entry is one "Eintrag".
        const std::string told = c.unreadable == 1 ? Format(LoadStr(11844), c.file)
                                                   : Format(LoadStr(11760), c.unreadable, c.file);
        EXPECT_EQ(Prompts(), std::vector<std::string>{"error: " + Cp1252ToUtf8(told)});
    }
}

// Five readable events. The cancel is confirmed once the count reaches 3, so the events already
// read are thrown away as well.
TEST_F(ImportFixture, CancelConfirmedStopsTheRunWithNothing)
{
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 5; ++i)
        text += "BEGIN:VEVENT\r\nDTSTART:20260602T100000\r\nSUMMARY:T" + std::to_string(i) +
                "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    TParvionOutlookReader reader(CalendarText(text));
    RecordingProgress progress;
    progress.CancelAt = 3;
    const TReadResult result = ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
    EXPECT_EQ(result.Outcome, TReadResult::Cancelled);
    EXPECT_TRUE(result.Appointments.empty());
    // No count after "3/5" is shown, so the run stops at the question that confirmed the cancel.
    EXPECT_EQ(progress.Shown.back(), "3/5");
}

TEST_F(ImportFixture, SelectionMovesAndSorts)
{
    TContactSelection s;
    auto contact = [](const char* name, const char* cell) {
        TFoundContact c;
        c.Name = Utf8ToCp1252(name);
        c.CellPhone = cell;
        return c;
    };
    s.Left = {contact("Zoe", "0170 1"), contact("anton", ""), contact("Ärger", "0171 2"),
              contact("Bernd", "")};
    // The order ignores case and puts "Ärger" between "anton" and "Bernd", so it does not follow
    // raw byte order.
    s.SortLeft();
    auto names = [](const std::vector<TFoundContact>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(Cp1252ToUtf8(r.Name));
        return out;
    };
    EXPECT_EQ(names(s.Left), (std::vector<std::string>{"anton", "Ärger", "Bernd", "Zoe"}));
    // "Alle mit Handy >" leaves the contacts without a mobile number.
    s.MoveRightIf([](const TFoundContact& c) { return !c.CellPhone.empty(); });
    EXPECT_EQ(names(s.Left), (std::vector<std::string>{"anton", "Bernd"}));
    EXPECT_EQ(names(s.Right), (std::vector<std::string>{"Ärger", "Zoe"}));
    // Index 1 refers to the left list as it stands, where that is Bernd. The right list stays
    // sorted after the insert.
    s.MoveRight({1});
    EXPECT_EQ(names(s.Right), (std::vector<std::string>{"Ärger", "Bernd", "Zoe"}));
    // The right list is Ärger, Bernd, Zoe at this point. Indices 0 and 2 take Ärger and Zoe, and
    // the repeated 2 moves Zoe only once.
    s.MoveLeft({0, 2, 2});
    EXPECT_EQ(names(s.Left), (std::vector<std::string>{"anton", "Ärger", "Zoe"}));
    s.MoveAllRight();
    EXPECT_TRUE(s.Left.empty());
    EXPECT_EQ(names(s.Right), (std::vector<std::string>{"anton", "Ärger", "Bernd", "Zoe"}));
    s.MoveAllLeft();
    EXPECT_EQ(s.Left.size(), 4u);

    // Dates sort as dates, not as their text.
    TCalendarSelection c;
    // As text, "01.12.2026" would sort before "02.07.2026". As dates, July comes first, and 08:00
    // comes before 09:00 on the same day.
    c.Left = {Appointment(EncodeDateTime({2026, 12, 1, 9, 0, 0, 0}), "Dezember", 0),
              Appointment(EncodeDateTime({2026, 7, 2, 9, 0, 0, 0}), "Juli", 0),
              Appointment(EncodeDateTime({2026, 7, 2, 8, 0, 0, 0}), "Juli früh", 0)};
    c.MoveAllRight();
    std::vector<std::string> order;
    for (const auto& r : c.Right)
        order.push_back(r.Date + " " + r.Time);
    EXPECT_EQ(order, (std::vector<std::string>{"02.07.2026 08:00:00", "02.07.2026 09:00:00",
                                               "01.12.2026 09:00:00"}));
}

TEST_F(ImportFixture, AppointmentsTakenOverOnceWithIdsCountingOn)
{
    // Ids 1, 2 and 5 already exist. New ids continue after the highest one, 5, and the gaps at 3
    // and 4 are not filled.
    AddRawEvent(1, Now() + 3, "alt", 0);
    AddRawEvent(2, Now() + 4, "alt 2", 0);
    AddRawEvent(5, Now() + 5, "alt 5", 0);
    const TDateTime tomorrowTen = EncodeDateTime({2026, 6, 2, 10, 0, 0, 0});
    // Five rows yield four events. Only the exact repeat is skipped; a different day or a
    // different reminder makes a new event. New ids 6 to 9 go to the remaining rows in row order.
    const std::vector<TFoundAppointment> rows = {
        Appointment(tomorrowTen, "Zahnarzt", 15),
        Appointment(tomorrowTen, "Zahnarzt", 15),     // the same appointment twice
        Appointment(tomorrowTen + 1, "Zahnarzt", 15), // the same subject another day
        Appointment(tomorrowTen, "Zahnarzt", 30),     // another reminder
        Appointment(tomorrowTen, "Sitzung\r\nRaum 4", 0),
    };
    // The line break inside "Sitzung\r\nRaum 4" comes out as a single space in the description, as
    // the expected row with id 9 shows.
    EXPECT_EQ(TakeOverAppointments(rows), 4);
    EXPECT_EQ(Events(), (std::vector<std::pair<int, std::string>>{
                            {6, "02.06.2026 10:00:00 Zahnarzt / 15 Minuten"},
                            {8, "02.06.2026 10:00:00 Zahnarzt / 30 Minuten"},
                            {9, "02.06.2026 10:00:00 Sitzung Raum 4 / 0 Minuten"},
                            {7, "03.06.2026 10:00:00 Zahnarzt / 15 Minuten"},
                            {1, "04.06.2026 10:00:00 alt / 0 Minuten"},
                            {2, "05.06.2026 10:00:00 alt 2 / 0 Minuten"},
                            {5, "06.06.2026 10:00:00 alt 5 / 0 Minuten"},
                        }));
    // A second run over the same rows adds nothing; the table file holds the events.
    EXPECT_EQ(TakeOverAppointments(rows), 0);
    // Stopping and restarting the environment and logging in again rereads the tables from their
    // files. The 7 events prove they were written, not only held in memory.
    env.Stop();
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    EXPECT_EQ(EventRows().size(), 7u);
}

TEST_F(ImportFixture, LongSubjectIsCutToTheFieldAndStillRecognised)
{
    // A subject longer than the field can hold.
    const std::string subject(250, 'x');
    const std::vector<TFoundAppointment> rows = {
        Appointment(EncodeDateTime({2026, 6, 2, 10, 0, 0, 0}), subject, 0)};
    EXPECT_EQ(TakeOverAppointments(rows), 1);
    // The second run recognises the row as already present, although the row's subject is 250
    // characters long and the stored one is only 200.
    EXPECT_EQ(TakeOverAppointments(rows), 0);
    EXPECT_EQ(EventRows()[0].Description.size(), 200u);
}

// The address book of the logged-in profile as "name | e-mail | home | work | cell | birthday
// | lists".
std::vector<std::string> Book()
{
    std::vector<std::string> out;
    TClientDataSet& b = DataModuleAddresses->CDSAddressBook;
    for (int i = 0; i < b.RecordCount(); ++i) {
        const TRow& r = b.VisibleRow(i);
        auto text = [&](const char* field) {
            // A field whose value is not a string, such as an empty one, shows as an empty text
            // instead of failing.
            const auto* s = std::get_if<std::string>(&r.Values[b.FindField(field)]);
            return s ? Cp1252ToUtf8(*s) : std::string();
        };
        // The birthday is stored as a date number and shown as a short date; no number shows as an
        // empty column.
        const auto* birthday = std::get_if<double>(&r.Values[b.FindField("BIRTHDAY")]);
        out.push_back(text("NAME") + " | " + text("EMAIL_ADDRESS") + " | " + text("HOME_PHONE") +
                      " | " + text("WORK_PHONE") + " | " + text("CELL_PHONE") + " | " +
                      (birthday ? FormatShortDate(*birthday) : std::string()) + " | " +
                      text("DISTRIBUTION_LIST"));
    }
    return out;
}

TFoundContact Found(const std::string& name, const std::string& cell = "", int year = 0,
                    int month = 0, int day = 0)
{
    TImportContact c;
    c.FullName = name;
    c.MobileTelephoneNumber = cell;
    c.BirthYear = year;
    c.BirthMonth = month;
    c.BirthDay = day;
    // The same fixed instant as Now(), so contacts built here match those built with Now()
    // elsewhere in these tests.
    return FoundContactOf(c, EncodeDateTime({2026, 6, 1, 10, 0, 0, 0}));
}

void AddBookContact(const std::string& name, const std::string& lists = "",
                    const std::string& cell = "")
{
    TClientDataSet& t = DataModuleAddresses->CDSAddressBook;
    t.Append();
    // The name is stored in Windows-1252, as the book keeps it. Lists are stored as given, for
    // example "Verein;".
    t.FieldByName("NAME").SetAsString(Utf8ToCp1252(name));
    t.FieldByName("CELL_PHONE").SetAsString(cell);
    t.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
    t.Post();
}

// A clash dialog that records what it was asked and answers from a list.
struct ClashAnswers
{
    std::vector<int> answers;
    // renames[i] applies to question i. An empty entry, or no entry, leaves the name as it was
    // asked.
    std::vector<std::string> renames; // for caReplace after "umbenennen"; empty: keep
    std::vector<std::string> asked;

    TAskNameClash Ask()
    {
        // The callback captures this, so the ClashAnswers object must outlive every call made
        // through it. Questions beyond the answer list are answered with caIgnore.
        return [this](std::string& name, bool group, bool offerAll) {
            asked.push_back(Cp1252ToUtf8(name) + (group ? " (Gruppe)" : "") +
                            (offerAll ? " [alle]" : ""));
            const std::size_t i = asked.size() - 1;
            if (i < renames.size() && !renames[i].empty())
                name = Utf8ToCp1252(renames[i]);
            return i < answers.size() ? answers[i] : caIgnore;
        };
    }
};

TEST_F(ImportFixture, ContactsTakenOverWithTheirFields)
{
    TImportContact c;
    // The semicolon in the full name comes out as a comma in the book.
    c.FullName = "Meier; Peter";
    c.Email1Address = "peter@example.de";
    c.HomeTelephoneNumber = "030 1";
    c.BusinessTelephoneNumber = "030 2";
    c.MobileTelephoneNumber = "0170 3";
    c.BirthYear = 1960;
    c.BirthMonth = 5;
    c.BirthDay = 17;
    ClashAnswers clash;
    // February 29 of 9999 is not a date; the expected book shows it stored as 29.02.9996. The 1850
    // birthday is not kept at all.
    EXPECT_EQ(TakeOverContacts({FoundContactOf(c, Now()), Found("Jörg", "", 9999, 2, 29),
                                Found("Alt", "", 1850, 1, 1)},
                               clash.Ask()),
              3);
    // None of the three names clashed with the book, so the dialog was never opened.
    EXPECT_TRUE(clash.asked.empty());
    EXPECT_EQ(Book(),
              (std::vector<std::string>{
                  "Alt |  |  |  |  |  | ",
                  "Jörg |  |  |  |  | 29.02.9996 | ",
                  "Meier, Peter | peter@example.de | 030 1 | 030 2 | 0170 3 | 17.05.1960 | ",
              }));
    // Written to the file.
    env.Stop();
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    EXPECT_EQ(Book().size(), 3u);
}

// NUL bytes in a vCard or iCalendar file (a damaged file, or one saved as UTF-16 without a
// byte order mark) are no part of its text: the contacts and events are those written, in the
// book and in its table file. Before, the names kept the NUL bytes (invisible in the list,
// never found by what the user types) and a UTF-16 file was not read at all.
TEST_F(ImportFixture, NulBytesAreNoPartOfTheText)
{
    const std::string nul(1, '\0');
    const std::string nuls(40, '\0');
    const std::string damaged = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nuls + "Jens" + nul + " Ohm" +
                                nuls + "\r\nEMAIL:jens" + nul + "@example.de\r\nTEL;TYPE=CE" + nul +
                                "LL:0171 " + nuls + "1234567\r\nNOTE:" + nuls +
                                "\r\nEND:VCARD\r\n" + nuls + "\r\n";
    // Each byte is followed by a NUL, which is the UTF-16 little-endian form of this text, written
    // without a byte order mark.
    std::string utf16;
    for (char c : std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xFCrgen Wolf\r\nTEL;TYPE=CELL:"
                              "0172 7654321\r\nEND:VCARD\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // Names that begin with a run of NUL bytes longer than a name may be: cut to the field,
    // they were one and the same name, and the second card a name clash.
    const std::string longRuns =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + std::string(200, '\0') +
        "Anna Roth\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + std::string(200, '\0') +
        "Berta Roth\r\nEND:VCARD\r\n";
    std::vector<TFoundContact> rows;
    for (const std::string& text : {damaged, utf16, longRuns}) {
        auto source = TVCardFileSource::FromText("kaputt.vcf", text);
        ASSERT_NO_THROW(source->Open());
        for (int i = 0; i < source->Count(); ++i)
            rows.push_back(FoundContactOf(source->Item(i).Contact, Now()));
    }
    // One contact from the damaged card, one from the UTF-16 file and two from the long runs.
    ASSERT_EQ(rows.size(), 4u);
    ClashAnswers clash;
    // No clash was asked, so the two Roth names stayed apart.
    EXPECT_EQ(TakeOverContacts(rows, clash.Ask()), 4);
    EXPECT_TRUE(clash.asked.empty());
    const std::vector<std::string> expected = {
        "Anna Roth |  |  |  |  |  | ",
        "Berta Roth |  |  |  |  |  | ",
        "Jens Ohm | jens@example.de |  |  | 0171 1234567 |  | ",
        "Jürgen Wolf |  |  |  | 0172 7654321 |  | ",
    };
    EXPECT_EQ(Book(), expected);
    env.Stop();
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    // After the restart the book must still hold the names without NUL bytes, so they were written
    // that way to the file.
    EXPECT_EQ(Book(), expected);

    auto calendar = TICalendarSource::FromText(
        "kaputt.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:20300101T100000Z\r\n"
        "SUMMARY:" +
            nuls + "Zahn" + nul + "arzt" + nuls + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        Now());
    ASSERT_NO_THROW(calendar->Open());
    ASSERT_EQ(calendar->Count(), 1);
    EXPECT_EQ(calendar->Item(0).Appointment.Subject, "Zahnarzt");
}

TEST_F(ImportFixture, NameClashes)
{
    struct Case
    {
        const char* what;
        std::vector<TFoundContact> rows;
        std::vector<int> answers;
        std::vector<std::string> renames;
        std::vector<std::string> asked;
        std::vector<std::string> book;
    };
    const Case cases[] = {
        {"two clashes, \"Alle ignorieren\" at the first: neither added, asked once",
         {Found("anna", "1"), Found("Bodo", "2"), Found("Neu", "3")},
         {caIgnoreAll},
         {},
         {"anna [alle]"},
         {"Anna |  |  |  |  |  | ", "Bodo |  |  |  |  |  | Verein;", "Neu |  |  |  | 3 |  | "}},
        {"\"Alle ersetzen\" replaces both, asked once",
         {Found("anna", "1"), Found("Bodo", "2")},
         {caReplaceAll},
         {},
         {"anna [alle]"},
         {"anna |  |  |  | 1 |  | ", "Bodo |  |  |  | 2 |  | Verein;"}},
        {"one contact: no \"Alle\" buttons; ignored",
         {Found("ANNA", "1")},
         {caIgnore},
         {},
         {"ANNA"},
         {"Anna |  |  |  |  |  | ", "Bodo |  |  |  |  |  | Verein;"}},
        {"renamed, and the dialog closed without an answer",
         {Found("Anna", "1"), Found("Bodo", "2")},
         {caReplace, caCancel},
         {"Anna Neu", ""},
         {"Anna [alle]", "Bodo [alle]"},
         {"Anna |  |  |  |  |  | ", "Anna Neu |  |  |  | 1 |  | ",
          "Bodo |  |  |  |  |  | Verein;"}},
        {"\"Alle ersetzen\" does not take a list away unseen: the list's clash is asked about",
         {Found("anna", "1"), Found("verein", "4"), Found("bodo", "2")},
         {caReplaceAll, caIgnore},
         {},
         {"anna [alle]", "verein (Gruppe) [alle]"},
         {"anna |  |  |  | 1 |  | ", "bodo |  |  |  | 2 |  | Verein;"}},
        {"a list of that name: \"Bestehende Gruppe Löschen\" takes the list away",
         {Found("verein", "4")},
         {caReplace},
         {},
         {"verein (Gruppe)"},
         {"Anna |  |  |  |  |  | ", "Bodo |  |  |  |  |  | ", "verein |  |  |  | 4 |  | "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same book: Anna, and Bodo in the list "Verein;". Names clash
        // regardless of case.
        DataModuleAddresses->CDSAddressBook.DeleteVisibleRows();
        AddBookContact("Anna");
        AddBookContact("Bodo", "Verein;");
        // The asked list starts empty and is filled by the callback.
        ClashAnswers clash{c.answers, c.renames, {}};
        TakeOverContacts(c.rows, clash.Ask());
        EXPECT_EQ(clash.asked, c.asked);
        EXPECT_EQ(Book(), c.book);
    }
}

// One event repeating every second from tomorrow 10:00, whose first `excluded` occurrences are
// excluded dates, and (with moved) a moved occurrence right after them.
std::string EverySecondCalendar(int excluded, bool moved = true)
{
    // Every occurrence from 10:00:00 on, one per second.
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:sekunde\r\n"
                       "DTSTART:20260602T100000\r\nSUMMARY:Jede Sekunde\r\n"
                       "RRULE:FREQ=SECONDLY\r\nEXDATE:";
    char stamp[32];
    // EXDATE entry i is 10:00:00 plus i seconds, separated by commas. For i = 30000 that is hour
    // 10 + 8 = 18, minute 500 % 60 = 20, second 0, giving 18:20:00.
    for (int i = 0; i < excluded; ++i) {
        std::snprintf(stamp, sizeof stamp, "%s20260602T%02d%02d%02d", i ? "," : "", 10 + i / 3600,
                      i / 60 % 60, i % 60);
        text += stamp;
    }
    // The stamp of the first occurrence after the excluded ones, used as the RECURRENCE-ID of the
    // moved occurrence.
    std::snprintf(stamp, sizeof stamp, "20260602T%02d%02d%02d", 10 + excluded / 3600,
                  excluded / 60 % 60, excluded % 60);
    text += "\r\nEND:VEVENT\r\n";
    if (moved)
        text += "BEGIN:VEVENT\r\nUID:sekunde\r\nRECURRENCE-ID:" + std::string(stamp) +
                "\r\nDTSTART:20260603T090000\r\nSUMMARY:Verschoben\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// A rule by the second with 30,000 excluded dates and a moved occurrence: the event is the first
// occurrence that is neither.
TEST_F(ImportFixture, ManyExcludedDatesOfARuleByTheSecond)
{
    // Occurrences 0 to 29999 are excluded and occurrence 30000 is moved, so the event's own first
    // occurrence is the next second. The moved one is read as a second appointment.
    TParvionOutlookReader reader(CalendarText(EverySecondCalendar(30000)));
    RecordingProgress progress;
    const TReadResult result = ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
    ASSERT_EQ(result.Outcome, TReadResult::Found);
    ASSERT_EQ(result.Appointments.size(), 2u);
    // 30,000 seconds after 10:00 is 18:20:00, moved away; the next one stays.
    EXPECT_EQ(result.Appointments[0].Date + " " + result.Appointments[0].Time,
              "02.06.2026 18:20:01");
    EXPECT_EQ(result.Appointments[1].Subject, "Verschoben");
}

// "Abbruch" is asked while one long event is read, not only between two events.
TEST_F(ImportFixture, AbbruchIsAskedWhileALongEventIsRead)
{
    class CancelInsideAnItem final : public IReadProgress
    {
    public:
        void ShowCount(int, int) override {}
        // The first question comes before the event, any later one while it is read.
        bool CancelConfirmed() override { return ++Asked > 1; }
        int Asked = 0;
    };
    // Without the moved occurrence the file holds a single event, so there is no second item
    // between which the reader could ask.
    TParvionOutlookReader reader(CalendarText(EverySecondCalendar(30000, false)));
    CancelInsideAnItem progress;
    const TReadResult result = ReadOutlookItems(TImportKind::Calendar, reader, progress, Now());
    EXPECT_EQ(result.Outcome, TReadResult::Cancelled);
    EXPECT_TRUE(result.Appointments.empty());
    EXPECT_GT(progress.Asked, 1);
}

// Whatever fails while contacts are taken over leaves the address book as it was.
TEST_F(ImportFixture, AFailedTakeOverLeavesTheBookAsItWas)
{
    AddBookContact("Anna");
    AddBookContact("Bodo", "Verein;");
    const std::vector<std::string> before = Book();
    int asked = 0;
    // The questions come at "verein", a clash with the list, and at "Anna". The throw happens at
    // "Anna", after "Neu" and "Noch" were added and the list clash was answered with replace.
    const TAskNameClash failAtSecond = [&asked](std::string&, bool, bool) -> int {
        if (++asked == 2)
            throw std::bad_alloc();
        return caReplace;
    };
    EXPECT_THROW(TakeOverContacts({Found("Neu", "1"), Found("verein", "2"), Found("Noch", "3"),
                                   Found("Anna", "4")},
                                  failAtSecond),
                 std::bad_alloc);
    EXPECT_EQ(asked, 2);
    // None of the earlier additions or the list removal remains in the book.
    EXPECT_EQ(Book(), before);
}

} // namespace
} // namespace riz
