// The reminders' rules without a window: remind-before texts, the event dialog's checks, the
// event table, the birthday keys, the options with their notes, the fold and the upload with
// the results of the service.
#include "organizer/birthdayfold.h"
#include "organizer/remindbefore.h"
#include "organizer/reminderevents.h"
#include "organizer/reminderpage.h"
#include "platform/widgets/msgbox.h"
#include "tests/organizer/remindertest.h"

#include <cmath>

using namespace riz;

namespace {

// Tests the reminder logic without a window: remind-before texts and values in both directions,
// the event dialog's checks, the reminder table, birthday keys, the option notes, the fold and the
// upload. Times and remind-before values are TDateTime day fractions, so kMinute is 1/1440 of a
// day and each minute count is scaled by it. The ReminderFixture tests share a profile with
// customer id 7 and a settable clock. They queue a modal answer before the call that shows a
// message, read the messages shown through Prompts(), and record task runs in tasks through the
// onTask hook.
constexpr double kMinute = 1.0 / 1440;

// Each case is parsed, compared with its minutes as a day fraction, then formatted back, so one
// table holds both directions. Output is normalised: 10080 minutes reads "1 Woche", 120 minutes "2
// Stunden", one unit takes the singular, and input ignores unit case and leading zeros. Missing or
// doubled blanks, number words, unknown units, decimal commas, hex and oversized numbers all give
// -1.
TEST(RemindBefore, ValueAndTextBothWays)
{
    struct Case
    {
        const char* typed;
        double minutes; // -1: refused
        const char* shown;
    } cases[] = {
        {"0 Minuten", 0, "0 Minuten"},
        {"5 Minuten", 5, "5 Minuten"},
        {"15 Minuten", 15, "15 Minuten"},
        {"1 Stunde", 60, "1 Stunde"},
        {"12 Stunden", 720, "12 Stunden"},
        {"1 Tag", 1440, "1 Tag"},
        {"2 Tage", 2880, "2 Tage"},
        {"90 Minuten", 90, "90 Minuten"},
        {"3 Tage", 4320, "3 Tage"},
        {"7 Tage", 10080, "1 Woche"},
        {"14 Tage", 20160, "2 Wochen"},
        {"120 Minuten", 120, "2 Stunden"},
        {"1 Minute", 1, "1 Minute"},
        {"1 Minuten", 1, "1 Minute"},
        {"3 tage", 4320, "3 Tage"},
        {"2 STUNDEN", 120, "2 Stunden"},
        {"007 Tage", 10080, "1 Woche"},
        {"3Tage", -1, nullptr},
        {"drei Tage", -1, nullptr},
        {"3 Monate", -1, nullptr},
        {"3 ", -1, nullptr},
        {"", -1, nullptr},
        {"3", -1, nullptr},
        {" 3 Tage", -1, nullptr},
        {"3  Tage", -1, nullptr},
        {"3,5 Tage", -1, nullptr},
        {"0x10 Minuten", -1, nullptr},
        {"99999999999 Minuten", -1, nullptr},
    };
    for (const Case& c : cases) {
        const double value = TextToRemindBefore(c.typed);
        // A refused text has no value to format, so the way back is skipped.
        if (c.minutes < 0) {
            EXPECT_EQ(value, -1) << c.typed;
            continue;
        }
        // Day fractions are not exact in binary, hence the double comparison: 90 Minuten must
        // equal 90/1440 = 0.0625 of a day.
        EXPECT_DOUBLE_EQ(value, c.minutes * kMinute) << c.typed;
        EXPECT_EQ(RemindBeforeToText(value), c.shown) << c.typed;
    }
    // A negative number reads as a value below 0, which the dialog refuses.
    EXPECT_LT(TextToRemindBefore("-5 Minuten"), 0);
    // The largest number in weeks does not overflow on its way to minutes.
    EXPECT_DOUBLE_EQ(TextToRemindBefore("2147483647 Wochen"), 2147483647.0 * 7);
    // 2147483647 is accepted as a count while 99999999999 is refused, and 2147483647 * 7 days is
    // whole weeks, so it formats back into Wochen.
    EXPECT_EQ(RemindBeforeToText(2147483647.0 * 7), "2147483647 Wochen");
    // Values that are not whole minutes are rounded to them.
    EXPECT_EQ(RemindBeforeToText(59.6 * kMinute), "1 Stunde");
    // 59.6 minutes round up to 60 and print as an hour; 0.2 minutes round down to 0 and print as
    // "0 Minuten".
    EXPECT_EQ(RemindBeforeToText(0.2 * kMinute), "0 Minuten");
}

// The dialog's fourteen choices, in ascending order, are checked through their texts; the default
// is the 15-minute choice.
TEST(RemindBefore, ChoicesOfTheDialog)
{
    std::vector<std::string> texts;
    for (double value : RemindBeforeChoices())
        texts.push_back(RemindBeforeToText(value));
    EXPECT_EQ(texts, (std::vector<std::string>{"0 Minuten", "5 Minuten", "10 Minuten", "15 Minuten",
                                               "30 Minuten", "1 Stunde", "2 Stunden", "3 Stunden",
                                               "4 Stunden", "5 Stunden", "6 Stunden", "12 Stunden",
                                               "1 Tag", "2 Tage"}));
    EXPECT_EQ(RemindBeforeToText(DefaultRemindBefore()), "15 Minuten");
}

// CheckEventEntry returns 0 or the id of the first failed check, and on success writes the parsed
// value into its last argument. With the event at 10:00, 15 minutes before means a reminder at
// 9:45. At 9:50 that has passed (11115), while at 9:45 it is exactly now and accepted, as is 10
// minutes at 9:50. A negative count is treated as unreadable (11116), and blanks and line breaks
// alone count as an empty description (11117).
TEST(EventEntry, RefusedInTheDialogsOrder)
{
    const TDateTime today = EncodeDate(2026, 3, 10);
    const TDateTime ten = today + EncodeTime(10, 0, 0, 0);
    struct Case
    {
        TDateTime now;
        const char* before;
        const char* description;
        int error;
    } cases[] = {
        {today + EncodeTime(9, 50, 0, 0), "15 Minuten", "Zahnarzt", 11115},
        {today + EncodeTime(9, 45, 0, 0), "15 Minuten", "Zahnarzt", 0},
        {today + EncodeTime(9, 50, 0, 0), "10 Minuten", "Zahnarzt", 0},
        {today + EncodeTime(9, 50, 0, 0), "3Tage", "Zahnarzt", 11116},
        {today + EncodeTime(9, 50, 0, 0), "-5 Minuten", "Zahnarzt", 11116},
        // The unreadable text is reported before the time, the time before the text.
        {today + EncodeTime(11, 0, 0, 0), "drei Tage", "", 11116},
        {today + EncodeTime(11, 0, 0, 0), "0 Minuten", "", 11115},
        {today + EncodeTime(8, 0, 0, 0), "1 Stunde", "", 11117},
        {today + EncodeTime(8, 0, 0, 0), "1 Stunde", " \r\n ", 11117},
    };
    for (const Case& c : cases) {
        // -2 matches no expected value, so a passing check that leaves the output untouched fails
        // the comparison.
        double before = -2;
        EXPECT_EQ(CheckEventEntry(ten, c.before, c.description, c.now, before), c.error)
            << c.before << " / '" << c.description << "'";
        if (c.error == 0) {
            EXPECT_DOUBLE_EQ(before, TextToRemindBefore(c.before));
        }
    }
}

using Events = test::ReminderFixture;

// NextReminderId is one above the largest id of the current profile: ids 1, 2 and 5 give 6, and
// profile 8's id 9 is ignored. AddEvent takes that id and stores the description with its line
// breaks turned into blanks, under the profile's customer id 7.
TEST_F(Events, NewIdsDescriptionsAndTheTableFile)
{
    const TDateTime tomorrow = Clock::Today() + 1 + 0.5;
    EXPECT_EQ(NextReminderId(), 1);
    AddRawEvent(1, tomorrow, "eins", kMinute);
    AddRawEvent(2, tomorrow, "zwei", kMinute);
    AddRawEvent(5, tomorrow, "fuenf", kMinute);
    // Another profile's larger id does not count.
    AddRawEvent(9, tomorrow, "fremd", kMinute, 8);
    EXPECT_EQ(NextReminderId(), 6);

    TEventValues typed;
    typed.When = tomorrow + 0.1;
    typed.Description = "Zahnarzt\r\nDr. Weber\r\nPraxis am Markt";
    typed.RemindBefore = 2 * kMinute * 60;
    EXPECT_EQ(AddEvent(typed), 6);
    TEventValues stored;
    ASSERT_TRUE(FindEvent(6, stored));
    EXPECT_EQ(stored.Description, "Zahnarzt Dr. Weber Praxis am Markt");
    EXPECT_EQ(stored.When, typed.When);
    EXPECT_EQ(stored.RemindBefore, typed.RemindBefore);
    EXPECT_EQ(DataModuleReminder->CDSReminder.FieldByName("CUSTOMER_ID").AsInteger(), 7);
    // Line breaks of any kind become one blank each.
    EXPECT_EQ(EventDescription("a\r\nb\nc\rd\r\n\r\ne"), "a b c d  e");

    typed.Description = "Zahnarzt (verschoben)";
    ASSERT_TRUE(ChangeEvent(6, typed));
    EXPECT_FALSE(ChangeEvent(77, typed));
    // ChangeEvent is false for an unknown id, and DeleteEvents counts only the rows it removed: 1
    // and 5 exist and 77 does not, giving 2.
    EXPECT_EQ(DeleteEvents({1, 77, 5}), 2);
    // The next id is kept known across added events, and looked for again after any other
    // change of the table: an event stored another way, a delete.
    EXPECT_EQ(NextReminderId(), 7);
    EXPECT_EQ(AddEvent(typed), 7);
    EXPECT_EQ(NextReminderId(), 8);
    AddRawEvent(12, tomorrow, "zwoelf", kMinute);
    EXPECT_EQ(NextReminderId(), 13);
    EXPECT_EQ(DeleteEvents({12, 7}), 2);
    EXPECT_EQ(NextReminderId(), 7);
    // The commit writes the table to its file; after the restart and login, ids 2 and 6 are read
    // back with the same next id.
    DataModuleReminder->CommitReminderList();

    env.Stop();
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"zwei", "Zahnarzt (verschoben)"}));
    EXPECT_EQ(NextReminderId(), 7);
}

// A reminder falls at the event time minus its remind-before value. RefreshEventList silently
// drops each event whose reminder is at or before now and sorts the rest by date and time. Events
// at 12:14, 12:15 and 12:16 remind at 11:59, 12:00 and 12:01, so only the last stays.
TEST_F(Events, RefreshDropsExpiredEventsSilentlyAndSortsByTime)
{
    const TDateTime today = Clock::Today(); // now is 12:00
    AddRawEvent(1, today + 1 + 0.75, "morgen abend", 15 * kMinute);
    AddRawEvent(2, today + 1 + 0.25, "morgen frueh", 15 * kMinute);
    // Reminded at 11:59: gone; reminded exactly now: gone; at 12:01: stays.
    AddRawEvent(3, today + 0.5 + 14 * kMinute, "vorbei", 15 * kMinute);
    AddRawEvent(4, today + 0.5 + 15 * kMinute, "genau jetzt", 15 * kMinute);
    AddRawEvent(5, today + 0.5 + 16 * kMinute, "gleich", 15 * kMinute);
    // The table is committed before the page opens, so the three rows read after the restart prove
    // that the refresh wrote the deletions itself.
    DataModuleReminder->CommitReminderList();

    TReminderPage page;
    page.RefreshEventList();
    EXPECT_TRUE(Prompts().empty());
    std::vector<std::string> shown;
    for (const TEventRow& r : page.Events)
        shown.push_back(r.Date + " " + r.Time + " " + r.Description + " / " + r.RemindBefore);
    EXPECT_EQ(shown, (std::vector<std::string>{"10.03.2026 12:16:00 gleich / 15 Minuten",
                                               "11.03.2026 06:00:00 morgen frueh / 15 Minuten",
                                               "11.03.2026 18:00:00 morgen abend / 15 Minuten"}));
    // The deletion reached the file.
    env.Stop();
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 3);
}

// BirthdayRows lists the current profile's contacts that have a birthday, each with a four-digit
// key and sorted by it. The expected keys equal 100 times the month difference from today plus the
// day difference, with 5000 added when that is negative. From month 3 day 1, month 4 day 15 gives
// 114 and month 2 day 10 gives -91 + 5000 = 4909. Year 9999 does not exclude a contact.
TEST_F(Events, BirthdayKeysSeenFromToday)
{
    AddContact("Anna", TValue(EncodeDate(1980, 3, 1)));
    AddContact("Bernd", TValue(EncodeDate(1975, 4, 15)));
    AddContact("Carla", TValue(EncodeDate(9999, 2, 10)));  // year not known
    AddContact("Dora", TValue());                          // no birthday
    AddContact("Emil", TValue(EncodeDate(1990, 3, 1)), 8); // another profile's contact
    AddContact("Fritz", TValue(EncodeDate(2000, 2, 29)));
    AddContact("Gerda", TValue(EncodeDate(1960, 2, 28)));
    const auto rows = [](TDateTime today) {
        std::vector<std::string> out;
        for (const TBirthdayRow& r : BirthdayRows(today))
            out.push_back(r.Key + " " + r.Date + " " + r.Name);
        return out;
    };
    EXPECT_EQ(
        rows(EncodeDate(2026, 3, 1)),
        (std::vector<std::string>{"0000 01. 03. Anna", "0114 15. 04. Bernd", "4909 10. 02. Carla",
                                  "4927 28. 02. Gerda", "4928 29. 02. Fritz"}));
    // On 28 February of a year without a 29th the 29th is the next birthday, before March.
    EXPECT_EQ(
        rows(EncodeDate(2026, 2, 28)),
        (std::vector<std::string>{"0000 28. 02. Gerda", "0001 29. 02. Fritz", "0073 01. 03. Anna",
                                  "0187 15. 04. Bernd", "4982 10. 02. Carla"}));
    // The arguments are the birthday's month and day, then today's: 11 months and 30 days ahead
    // gives 1130, and the reverse, -1130, becomes 3870.
    EXPECT_EQ(BirthdaySortKey(12, 31, 1, 1), "1130");
    EXPECT_EQ(BirthdaySortKey(1, 1, 12, 31), "3870");

    // The page reads them as of the clock's today, without moving the address book.
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // Dora is made current so the last check can show the fill leaves the book's row alone. The
    // clock matches the first key table, so Anna, with key 0000, comes first.
    book.Locate("NAME", TValue(std::string("Dora")));
    Clock::SetNow(EncodeDate(2026, 3, 1) + 0.3);
    TReminderPage page;
    page.FillBirthdayList();
    ASSERT_EQ(page.Birthdays.size(), 5u);
    EXPECT_EQ(page.Birthdays.front().Name, "Anna");
    EXPECT_EQ(book.FieldByName("NAME").AsString(), "Dora");
}

using Options = test::ReminderFixture;

// Each case stores the options, toggles the clicked box as a click would before its handler runs,
// and then calls OptionClick. A note comes only when the click leaves both ways of its own group
// off. For the birthday pair this is 30505, and only while birthday reminders are on; for the
// event pair it is 30506 either way.
TEST_F(Options, NotesWhenAllWaysOfAGroupAreOff)
{
    struct Case
    {
        bool birthdays;
        std::array<bool, 4> before; // birthday e-mail, birthday SMS, event e-mail, event SMS
        TReminderPage::TOption clicked;
        int note; // 0: none
    } cases[] = {
        {true, {true, false, true, false}, TReminderPage::opBirthdayEmail, 30505},
        {false, {true, false, true, false}, TReminderPage::opBirthdayEmail, 0},
        {true, {true, true, true, false}, TReminderPage::opBirthdayEmail, 0},
        {true, {false, true, true, false}, TReminderPage::opBirthdaySMS, 30505},
        {true, {false, false, true, false}, TReminderPage::opBirthdaySMS, 0}, // SMS checked
        {true, {true, false, true, false}, TReminderPage::opEventEmail, 30506},
        {false, {true, false, true, false}, TReminderPage::opEventEmail, 30506},
        {true, {true, false, true, true}, TReminderPage::opEventEmail, 0},
        {true, {false, false, false, true}, TReminderPage::opEventSMS, 30506},
        // The events' boxes never tell about birthdays, and the other way round.
        {true, {false, false, true, false}, TReminderPage::opEventSMS, 0},
        {true, {true, false, false, false}, TReminderPage::opBirthdaySMS, 0},
    };
    for (const Case& c : cases) {
        // After the birthday switch, the arguments follow the order of before, which is also the
        // order of indexes 0 to 3 of Options and of fields.
        SetOptions(c.birthdays, c.before[0], c.before[1], c.before[2], c.before[3]);
        TReminderPage page;
        page.RefreshEventList();
        page.Options[c.clicked].Checked = !page.Options[c.clicked].Checked;
        if (c.note != 0)
            ModalHook::PushAnswer("info", TMsgBox::mrOk);
        page.OptionClick(c.clicked);
        const auto expected =
            c.note ? std::vector<std::string>{Prompt("info", c.note)} : std::vector<std::string>{};
        EXPECT_EQ(Prompts(), expected) << "option " << c.clicked << " birthdays " << c.birthdays;
        // All four reach the customer row and its file.
        const char* fields[] = {"REMIND_BIRTHDAY_WITH_EMAIL", "REMIND_BIRTHDAY_WITH_SMS",
                                "REMIND_WITH_EMAIL", "REMIND_WITH_SMS"};
        for (int o = 0; o < 4; ++o)
            EXPECT_EQ(ProfileOption(fields[o]), page.Options[o].Checked) << fields[o];
        EXPECT_FALSE(DataModuleCust->CDSCustomer.HasChanges());
    }
}

// RefreshEventList copies the stored row into the boxes, overriding the event SMS box checked just
// before. With birthdays off, it folds the list in at once. The click stores REMIND_BIRTHDAYS and
// starts the timer at interval 10. It then grows from 8 to 66 pixels: 29 steps of 2 plus one
// stopping tick, 30 in all.
TEST_F(Options, RefreshShowsTheRowWithoutStoringAndBirthdaysFold)
{
    SetOptions(false, false, true, true, false);
    test::ManualFoldTimer timer;
    TReminderPage page;
    page.Fold.SetTimer(&timer);
    page.Options[TReminderPage::opEventSMS].Checked = true;
    page.RefreshEventList();
    EXPECT_FALSE(page.CBRemindBirthdays.Checked);
    EXPECT_EQ(page.Options[0].Checked, false);
    EXPECT_EQ(page.Options[1].Checked, true);
    EXPECT_EQ(page.Options[2].Checked, true);
    EXPECT_EQ(page.Options[3].Checked, false);
    EXPECT_TRUE(Prompts().empty());
    // Folded in at once, without the timer.
    EXPECT_EQ(page.Fold.Height(), TBirthdayFold::kFoldedHeight);
    EXPECT_EQ(timer.Starts, 0);

    // A click on the birthday box stores it and folds the list out with the timer.
    page.CBRemindBirthdays.Checked = true;
    page.CBRemindBirthdaysClick();
    EXPECT_TRUE(ProfileOption("REMIND_BIRTHDAYS"));
    EXPECT_FALSE(DataModuleCust->CDSCustomer.HasChanges());
    EXPECT_EQ(timer.Interval, 10);
    EXPECT_EQ(timer.RunOut(), 30); // 29 steps of 2 pixels and the one that stops it
    EXPECT_EQ(page.Fold.Height(), 66);
    EXPECT_TRUE(Prompts().empty());
}

// AllowSMSReminders(false) unchecks, disables and stores off both SMS boxes, leaving the e-mail
// options as stored. A later refresh reads the stored false, and allowing SMS again only enables
// the box.
TEST_F(Options, WithoutAMobileNumberNoSmsReminders)
{
    SetOptions(true, false, true, true, true);
    TReminderPage page;
    page.RefreshEventList();
    page.AllowSMSReminders(false);
    for (auto o : {TReminderPage::opBirthdaySMS, TReminderPage::opEventSMS}) {
        EXPECT_FALSE(page.Options[o].Checked) << o;
        EXPECT_FALSE(page.Options[o].Enabled) << o;
    }
    EXPECT_FALSE(ProfileOption("REMIND_BIRTHDAY_WITH_SMS"));
    EXPECT_FALSE(ProfileOption("REMIND_WITH_SMS"));
    EXPECT_TRUE(ProfileOption("REMIND_WITH_EMAIL"));
    EXPECT_FALSE(ProfileOption("REMIND_BIRTHDAY_WITH_EMAIL")); // left as the user chose
    EXPECT_FALSE(DataModuleCust->CDSCustomer.HasChanges());
    EXPECT_TRUE(Prompts().empty());
    page.RefreshEventList();
    EXPECT_FALSE(page.Options[TReminderPage::opEventSMS].Checked);

    page.AllowSMSReminders(true);
    EXPECT_TRUE(page.Options[TReminderPage::opEventSMS].Enabled);
    EXPECT_FALSE(page.Options[TReminderPage::opEventSMS].Checked);
}

// Settle(false) sets 8 pixels at once. After Start(true), each tick adds 2 pixels, 10 to 66 over
// 29 ticks, and the 30th tick returns true and stops the timer. The events' offset moves only on
// even ticks, reaching 28.
TEST(BirthdayFold, StepsTheEventsOnEverySecondTickAndNeverDrifts)
{
    test::ManualFoldTimer timer;
    TBirthdayFold fold;
    fold.SetTimer(&timer);
    fold.Settle(false);
    ASSERT_EQ(fold.Height(), 8);
    EXPECT_FALSE(fold.BirthdaysVisible());
    EXPECT_EQ(fold.EventsOffset(), 0);

    fold.Start(true);
    ASSERT_TRUE(timer.Active());
    std::vector<int> heights, offsets;
    while (timer.Tick()) {
        heights.push_back(fold.Height());
        offsets.push_back(fold.EventsOffset());
    }
    ASSERT_EQ(heights.size(), 30u);
    for (int i = 0; i < 29; ++i) {
        // Tick i + 1 gives height 10 + 2i and offset (i + 1) / 2 * 2: 0 after tick 1, 2 after
        // ticks 2 and 3, 28 after tick 29.
        EXPECT_EQ(heights[i], 10 + 2 * i);
        // The events move by 2 pixels on ticks 2, 4, 6 ...
        EXPECT_EQ(offsets[i], (i + 1) / 2 * 2) << "tick " << i + 1;
    }
    EXPECT_EQ(heights.back(), 66);
    EXPECT_EQ(offsets.back(), 28);
    EXPECT_TRUE(fold.BirthdaysVisible());

    // Folding in moves them back on every second tick too; visible down to 10 pixels.
    fold.Start(false);
    timer.Tick();
    EXPECT_EQ(fold.Height(), 64);
    EXPECT_EQ(fold.EventsOffset(), 28);
    timer.Tick();
    EXPECT_EQ(fold.EventsOffset(), 26);
    while (fold.Height() > 10)
        timer.Tick();
    EXPECT_TRUE(fold.BirthdaysVisible());
    timer.Tick();
    EXPECT_FALSE(fold.BirthdaysVisible());
    EXPECT_FALSE(timer.Tick() && timer.Active());

    // Turned back after an odd number of ticks, several times: the events end where they began.
    for (int ticks : {3, 1, 5, 2, 7}) {
        fold.Start(true);
        for (int i = 0; i < ticks; ++i)
            timer.Tick();
        fold.Start(false);
        for (int i = 0; i < ticks / 2; ++i)
            timer.Tick();
    }
    fold.Start(true);
    timer.RunOut();
    EXPECT_EQ(fold.EventsOffset(), 28);
    fold.Start(false);
    timer.RunOut();
    EXPECT_EQ(fold.Height(), 8);
    EXPECT_EQ(fold.EventsOffset(), 0);
}

using Upload = test::ReminderFixture;

// For every result, BtnSaveClick runs the one task 50461 and shows the case's message, or none
// when the run is cancelled. Only result 86 switches both groups to e-mail only and stores that.
// The other cases keep the stored SMS-on, e-mail-off options.
TEST_F(Upload, ResultsOfTheService)
{
    struct Case
    {
        int run; // the runner's return: 1 completed, 2 cancelled
        int result;
        const char* kind; // the message shown, or nullptr
        int message;
        bool emailOnly; // the options afterwards
    } cases[] = {
        {1, 0, "info", 30501, false},   {2, 0, nullptr, 0, false},
        {1, 11, "error", 10609, false}, {1, 86, "error", 11112, true},
        {1, 4, "error", 10901, false},
    };
    for (const Case& c : cases) {
        SetOptions(true, false, true, false, true);
        TReminderPage page;
        page.RefreshEventList();
        // Another row current: the task must log in as the profile.
        TClientDataSet& customers = DataModuleCust->CDSCustomer;
        customers.Append();
        // The ids 100 + result and their addresses keep each case's appended row apart from the
        // rows left by earlier cases.
        customers.FieldByName("CUSTOMER_ID").SetAsInteger(100 + c.result);
        customers.FieldByName("EMAIL_ADDRESS").SetAsString("other" + std::to_string(c.result));
        customers.Post();
        DataModuleCust->CommitCustomerTables();
        tasks.clear();
        // The hook checks the current customer row during the task, passes the case's result back
        // through result, and returns the runner's code.
        onTask = [&c](int taskId, int& result) {
            EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger(), 7);
            result = c.result;
            return c.run;
        };
        if (c.kind)
            ModalHook::PushAnswer(c.kind, TMsgBox::mrOk);
        page.BtnSaveClick();
        EXPECT_EQ(tasks, std::vector<int>{50461}) << c.result;
        const auto expected = c.kind ? std::vector<std::string>{Prompt(c.kind, c.message)}
                                     : std::vector<std::string>{};
        EXPECT_EQ(Prompts(), expected) << c.result;
        EXPECT_EQ(ProfileOption("REMIND_WITH_SMS"), !c.emailOnly) << c.result;
        EXPECT_EQ(ProfileOption("REMIND_BIRTHDAY_WITH_SMS"), !c.emailOnly) << c.result;
        EXPECT_EQ(ProfileOption("REMIND_WITH_EMAIL"), c.emailOnly) << c.result;
        EXPECT_EQ(ProfileOption("REMIND_BIRTHDAY_WITH_EMAIL"), c.emailOnly) << c.result;
        EXPECT_EQ(page.Options[TReminderPage::opEventSMS].Checked, !c.emailOnly);
        EXPECT_FALSE(DataModuleCust->CDSCustomer.HasChanges());
    }
}

// Each event reminds 15 minutes early, so none is expired at the refresh. After 30 minutes, the
// first two reminders lie 25 and 5 minutes in the past, and BtnSaveClick asks once about both.
// Answering no shows 11114 and neither uploads nor deletes. Answering yes deletes both before the
// task runs, so the hook sees only "morgen", and leaves the list refreshed and the table
// committed.
TEST_F(Upload, ExpiredEventsAreAskedAbout)
{
    const TDateTime now = Clock::Now();
    AddRawEvent(1, now + 20 * kMinute, "bald", 15 * kMinute);
    AddRawEvent(2, now + 40 * kMinute, "spaeter", 15 * kMinute);
    AddRawEvent(3, now + 1, "morgen", 15 * kMinute);
    TReminderPage page;
    page.RefreshEventList();
    ASSERT_EQ(page.Events.size(), 3u);

    // Half an hour later two have expired. "Nein": nothing goes, nothing is deleted.
    Clock::Advance(30 * kMinute);
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.BtnSaveClick();
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("question", 20502), Prompt("error", 11114)}));
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 3);

    // "Ja", asked once: both go, the rest is uploaded.
    onTask = [](int, int& result) {
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"morgen"});
        result = 0;
        return 1;
    };
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnSaveClick();
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("question", 20502), Prompt("info", 30501)}));
    EXPECT_EQ(tasks, std::vector<int>{50461});
    ASSERT_EQ(page.Events.size(), 1u);
    EXPECT_EQ(page.Events[0].Description, "morgen");
    EXPECT_FALSE(DataModuleReminder->CDSReminder.HasChanges());
}

// EditEvent receives the values by reference, may overwrite them and returns whether they were
// accepted. A new event is offered at now, empty and with the 15-minute default, and the accepted
// values are listed cleaned and committed.
TEST_F(Upload, EventsEditedThroughTheEditor)
{
    TReminderPage page;
    TReminderPage::THooks hooks;
    std::vector<TEventValues> offered;
    bool accept = true;
    TEventValues answer;
    hooks.EditEvent = [&](TEventValues& event) {
        offered.push_back(event);
        if (accept)
            event = answer;
        return accept;
    };
    page.InstallHooks(hooks);
    EXPECT_FALSE(page.BtnOutlookEnabled);
    page.RefreshEventList();

    // A new event starts as now, empty and 15 minutes.
    answer = {Clock::Now() + 1, "Zahnarzt\r\nPraxis", 30 * kMinute};
    page.BtnNewClick();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].When, Clock::Now());
    EXPECT_EQ(offered[0].Description, "");
    EXPECT_DOUBLE_EQ(offered[0].RemindBefore, 15 * kMinute);
    ASSERT_EQ(page.Events.size(), 1u);
    EXPECT_EQ(page.Events[0].Description, "Zahnarzt Praxis");
    EXPECT_EQ(page.Events[0].RemindBefore, "30 Minuten");
    EXPECT_FALSE(DataModuleReminder->CDSReminder.HasChanges());

    // Cancelled: nothing changes.
    accept = false;
    page.BtnNewClick();
    EXPECT_EQ(page.Events.size(), 1u);

    // Change: no row, two rows, one row (the dialog gets its values, the id stays).
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.BtnChangeClick({});
    page.BtnChangeClick({1, 2});
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("error", 11111), Prompt("error", 11026)}));
    accept = true;
    answer = {Clock::Now() + 2, "Zahnarzt, verschoben", 1.0};
    page.BtnChangeClick({1});
    EXPECT_EQ(offered.back().Description, "Zahnarzt Praxis");
    EXPECT_DOUBLE_EQ(offered.back().RemindBefore, 30 * kMinute);
    ASSERT_EQ(page.Events.size(), 1u);
    EXPECT_EQ(page.Events[0].Id, 1);
    EXPECT_EQ(page.Events[0].RemindBefore, "1 Tag");

    // Delete: no row; "Nein"; "Ja".
    answer = {Clock::Now() + 3, "Geburtstagsfeier", kMinute};
    page.BtnNewClick();
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.BtnDeleteClick({});
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    page.BtnDeleteClick({1, 2});
    EXPECT_EQ(page.Events.size(), 2u);
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    page.BtnDeleteClick({1, 2});
    EXPECT_TRUE(page.Events.empty());
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("error", 11111), Prompt("question", 20801),
                                        Prompt("question", 20801)}));

    // LWhyClick shows info 30503.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.LWhyClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30503)});
}

} // namespace
