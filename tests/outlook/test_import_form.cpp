// The import as a user goes through it: "Importieren..." with the file dialog answered, the
// progress window, the selection dialogs with their buttons and double clicks, the name clash
// dialog, and what ends in the address book and the event list.
#include "outlook/desktopstores.h"
#include "outlook/formoutlookprogress.h"
#include "outlook/formoutlookselection.h"
#include "outlook/icalreader.h"
#include "outlook/vcardreader.h"
#include "sms/formwhatdowithcontact.h"
#include "tests/organizer/remindertest.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/guiapp.h"
#include "tests/support/modalhistory.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace riz {
namespace {

using test::Drive;
using test::ListRows;
using test::SelectRows;

// Each test starts with a GUI application, the reminder data of the base fixture, a fixed clock
// and no scripted dialogs; at its end the test fails if a scripted selection or clash dialog never
// opened.
class ImportFormFixture : public test::ReminderFixture
{
protected:
    void SetUp() override
    {
        // Called before the base SetUp, so the GUI application is in place for everything that
        // SetUp and the test build.
        test::GuiApp();
        ReminderFixture::SetUp();
        // The fixed time, 1 June 2026 10:00, makes the calendar fixtures and the time passed to
        // the iCalendar reader the same in every run.
        Clock::SetNow(EncodeDateTime({2026, 6, 1, 10, 0, 0, 0}));
        // Drops dialog handlers a previous test may have left behind.
        DialogDriver::Clear();
    }
    void TearDown() override
    {
        // A pending handler means a dialog the test drove never appeared, so the flow under test
        // took another path.
        EXPECT_FALSE(DialogDriver::HasPending("TFormOutlookContacts"));
        EXPECT_FALSE(DialogDriver::HasPending("TFormOutlookCalendar"));
        EXPECT_FALSE(DialogDriver::HasPending("TFormWhatDoWithContact"));
        DialogDriver::Clear();
        ReminderFixture::TearDown();
    }
    // A home without Evolution or Thunderbird.
    TDesktopPlaces EmptyHome() { return TDesktopPlaces::ForHome(test::TempDir("home")); }
    // Joins the fixtures' full paths, each followed by a newline, and queues them as the answer of
    // the next "file-open" dialog with result 1; {"a.vcf", "b.vcf"} gives
    // "…/outlook/a.vcf\n…/outlook/b.vcf\n".
    static void ChooseFiles(const std::vector<std::string>& fixtures)
    {
        std::string text;
        for (const auto& f : fixtures)
            text += test::DataFile("outlook/" + f) + "\n";
        ModalHook::PushAnswer("file-open", 1, text);
    }
    // Reads NAME from every visible row of the address book in the data set's order and converts
    // it from CP1252, so it can be compared with UTF-8 literals such as "Clara Weiß".
    static std::vector<std::string> BookNames()
    {
        std::vector<std::string> names;
        TClientDataSet& b = DataModuleAddresses->CDSAddressBook;
        for (int i = 0; i < b.RecordCount(); ++i)
            names.push_back(
                Cp1252ToUtf8(std::get<std::string>(b.VisibleRow(i).Values[b.FindField("NAME")])));
        return names;
    }
};

// Two files, one clash: every move button and both double clicks are driven, then "Alle
// ignorieren" answers the clash.
TEST_F(ImportFormFixture, ContactsChosenWithEveryButtonAndTakenOverWithOneClashQuestion)
{
    // The book holds names in CP1252, so a UTF-8 literal is converted before it is stored.
    AddContact(Utf8ToCp1252("Schmidt, Anna (Vertrieb)"), TValue());
    AddContact("Becker", TValue());
    ChooseFiles({"vcard-mixed.vcf", "vcard30-folded.vcf"});
    int clashes = 0;
    // The handler runs when the contacts form is shown during the import started further down, not
    // at this point.
    Drive<TFormOutlookContacts>("TFormOutlookContacts", [&](TFormOutlookContacts& d) {
        EXPECT_EQ(d.windowTitle(), LoadQStr(52101));
        // The left list holds the readable cards of both files in sorted order.
        EXPECT_EQ(ListRows(d.LVAddressBook),
                  (std::vector<std::string>{"Dr. Tom Alexander Becker", "Meier; Peter",
                                            "Nach dem Fehler", "Schmidt, Anna (Vertrieb)"}));
        // The two broken cards of the first file are counted, with the file they are in.
        EXPECT_TRUE(d.LUnreadable->isVisible());
        EXPECT_EQ(d.LUnreadable->text(),
                  ToQString(Format(LoadStr(11760), 2,
                                   Utf8ToCp1252(test::DataFile("outlook/vcard-mixed.vcf")))));

        // Nothing selected: 11029, nothing moves.
        ModalHook::PushAnswer("error", 1);
        d.BtnSelect->click();
        EXPECT_EQ(test::TakeShown().back(), test::Box("error", 11029));
        // Moves the two entries named on the right below and leaves the other two on the left.
        d.BtnSelectMobile->click();
        EXPECT_EQ(ListRows(d.LVAddressBook),
                  (std::vector<std::string>{"Dr. Tom Alexander Becker", "Nach dem Fehler"}));
        EXPECT_EQ(ListRows(d.LVAddressBookCopy),
                  (std::vector<std::string>{"Meier; Peter", "Schmidt, Anna (Vertrieb)"}));
        // A double click on row 1, "Nach dem Fehler", moves it to the right; the right list stays
        // sorted.
        test::DoubleClickRow(d.LVAddressBook, d.LVAddressBook->topLevelItem(1));
        EXPECT_EQ(ListRows(d.LVAddressBookCopy),
                  (std::vector<std::string>{"Meier; Peter", "Nach dem Fehler",
                                            "Schmidt, Anna (Vertrieb)"}));
        d.BtnSelectAll->click();
        EXPECT_EQ(d.LVAddressBook->topLevelItemCount(), 0);
        // Removing "Dr. Tom Alexander Becker" from the right puts it back as the only row on the
        // left.
        SelectRows(d.LVAddressBookCopy, {"Dr. Tom Alexander Becker"});
        d.BtnRemove->click();
        EXPECT_EQ(ListRows(d.LVAddressBook),
                  (std::vector<std::string>{"Dr. Tom Alexander Becker"}));
        // Row 0 on the right is "Meier; Peter"; a double click there moves it back to the left.
        test::DoubleClickRow(d.LVAddressBookCopy, d.LVAddressBookCopy->topLevelItem(0));
        EXPECT_EQ(ListRows(d.LVAddressBook),
                  (std::vector<std::string>{"Dr. Tom Alexander Becker", "Meier; Peter"}));
        d.BtnRemoveAll->click();
        EXPECT_EQ(d.LVAddressBookCopy->topLevelItemCount(), 0);
        // An empty right list is refused.
        ModalHook::PushAnswer("error", 1);
        // Taking over with an empty right list shows 11029 and leaves the form open, so the test
        // can go on in it.
        d.BtnTakeOver->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(test::TakeShown().back(), test::Box("error", 11029));

        // All four contacts go to the right before the take-over.
        d.BtnSelectAll->click();
        // Registered before the click because the clash dialog opens from inside the take-over.
        // With four contacts taken over, the "all" buttons are shown even though only one name
        // clashes.
        Drive<TFormWhatDoWithContact>("TFormWhatDoWithContact", [&](TFormWhatDoWithContact& w) {
            ++clashes;
            EXPECT_EQ(w.Name(), "Schmidt, Anna (Vertrieb)");
            EXPECT_TRUE(w.BtnReplaceAll->isVisible());
            EXPECT_TRUE(w.BtnIgnoreAll->isVisible());
            w.BtnIgnoreAll->click();
        });
        d.BtnTakeOver->click();
    });
    // Runs the whole import: file dialog, reading, the form driven above, then the writing into
    // the book.
    EXPECT_TRUE(RunOutlookImport(TImportKind::Contacts, nullptr, EmptyHome()));
    // Becker of the book and "Dr. Tom Alexander Becker" are different names; only Schmidt
    // clashed, and "Alle ignorieren" kept the book's Schmidt.
    EXPECT_EQ(clashes, 1);
    // "Meier; Peter" of the list arrives in the book as "Meier, Peter"; Schmidt is there once,
    // since the book's entry was kept.
    EXPECT_EQ(BookNames(),
              (std::vector<std::string>{"Becker", "Dr. Tom Alexander Becker", "Meier, Peter",
                                        "Nach dem Fehler", "Schmidt, Anna (Vertrieb)"}));
}

// A single clashing contact hides the "all" buttons; a rename stores the card under the new name
// beside the old entry.
TEST_F(ImportFormFixture, OneClashOffersNoAllButtonsAndARenameIsTakenOver)
{
    AddContact(Utf8ToCp1252("Clara Weiß"), TValue());
    ChooseFiles({"vcard40.vcf"});
    Drive<TFormOutlookContacts>("TFormOutlookContacts", [&](TFormOutlookContacts& d) {
        EXPECT_FALSE(d.LUnreadable->isVisible());
        d.BtnSelectAll->click();
        Drive<TFormWhatDoWithContact>("TFormWhatDoWithContact", [](TFormWhatDoWithContact& w) {
            EXPECT_FALSE(w.BtnReplaceAll->isVisible());
            EXPECT_FALSE(w.BtnIgnoreAll->isVisible());
            w.BtnRename->click();
            // The new name is typed only after "Umbenennen", then confirmed with OK.
            w.EName->setText(QStringLiteral("Clara Weiß (privat)"));
            w.BtnOK->click();
        });
        d.BtnTakeOver->click();
    });
    EXPECT_TRUE(RunOutlookImport(TImportKind::Contacts, nullptr, EmptyHome()));
    EXPECT_EQ(BookNames(), (std::vector<std::string>{"Clara Weiß", "Clara Weiß (privat)"}));
    TClientDataSet& b = DataModuleAddresses->CDSAddressBook;
    ASSERT_TRUE(b.Locate("NAME", TValue(Utf8ToCp1252("Clara Weiß (privat)"))));
    // The cell phone and birthday of the card are carried over to the renamed entry.
    EXPECT_EQ(b.FieldByName("CELL_PHONE").AsString(), "+49-151-2223334");
    int year = 0, month = 0, day = 0;
    DecodeBirthday(b.FieldByName("BIRTHDAY").AsDateTime(), year, month, day);
    EXPECT_EQ(std::vector<int>({year, month, day}), std::vector<int>({9999, 3, 14}));
}

TEST_F(ImportFormFixture, CalendarChosenAndTakenOverIntoTheEventList)
{
    // Event id 3 on 1 July 2026 10:00 with a reminder 15.0 / 1440 of a day ahead, that is 15
    // minutes.
    AddRawEvent(3, EncodeDateTime({2026, 7, 1, 10, 0, 0, 0}), "Zahnarzt", 15.0 / 1440);
    // Queued before the files, since the info notice 30507 is shown before the file dialog.
    ModalHook::PushAnswer("info", 1);
    ChooseFiles({"calendar.ics"});
    Drive<TFormOutlookCalendar>("TFormOutlookCalendar", [&](TFormOutlookCalendar& d) {
        // The notice came before the file dialog.
        EXPECT_EQ(test::TakeShown().front(), test::Box("info", 30507));
        EXPECT_EQ(d.windowTitle(), LoadQStr(52111));
        // The calendar form has no mobile button; the pointer is null.
        EXPECT_FALSE(d.BtnSelectMobile);
        std::vector<std::string> rows;
        // Each row is joined as "date time description / reminder" from columns 0 to 3.
        for (int i = 0; i < d.LVRemindList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = d.LVRemindList->topLevelItem(i);
            rows.push_back(item->text(0).toStdString() + " " + item->text(1).toStdString() + " " +
                           item->text(2).toStdString() + " / " + item->text(3).toStdString());
        }
        EXPECT_EQ(rows, (std::vector<std::string>{
                            "09.06.2026 19:00:00 Chorprobe (verlegt) / 0 Minuten",
                            "10.06.2026 11:00:00 Telefonkonferenz Moskau / 0 Minuten",
                            "15.06.2026 18:00:00 Chorprobe / 30 Minuten",
                            "01.07.2026 10:00:00 Zahnarzt / 15 Minuten",
                            "04.07.2026 00:00:00 Sommerfest / 2 Tage",
                            "15.12.2026 15:00:00 Call New York / 1 Stunde",
                        }));
        // Removing with nothing selected on the right shows 11111.
        ModalHook::PushAnswer("error", 1);
        d.BtnRemove->click();
        EXPECT_EQ(test::TakeShown().back(), test::Box("error", 11111));
        // Rows 3 and 5, the dentist and "Call New York", are selected and moved together.
        d.LVRemindList->topLevelItem(3)->setSelected(true);
        d.LVRemindList->topLevelItem(5)->setSelected(true);
        d.BtnSelect->click();
        // Row 0 on the left is still "Chorprobe (verlegt)", so the right list ends with three rows
        // sorted by date: 09.06, 01.07, 15.12.
        test::DoubleClickRow(d.LVRemindList, d.LVRemindList->topLevelItem(0));
        ASSERT_EQ(d.LVRemindListCopy->topLevelItemCount(), 3);
        EXPECT_EQ(d.LVRemindListCopy->topLevelItem(0)->text(0), QStringLiteral("09.06.2026"));
        EXPECT_EQ(d.LVRemindListCopy->topLevelItem(2)->text(0), QStringLiteral("15.12.2026"));
        d.BtnTakeOver->click();
    });
    // Writes the three chosen events into the event list.
    EXPECT_TRUE(RunOutlookImport(TImportKind::Calendar, nullptr, EmptyHome()));
    // The dentist was in the list already; the two others get the ids after 3.
    std::vector<std::string> events;
    // The dentist keeps id 3 and is not added a second time; the new ones take 4 and 5 in date
    // order.
    for (const TEventRow& r : EventRows())
        events.push_back(std::to_string(r.Id) + " " + r.Date + " " + r.Description);
    EXPECT_EQ(events,
              (std::vector<std::string>{"4 09.06.2026 Chorprobe (verlegt)", "3 01.07.2026 Zahnarzt",
                                        "5 15.12.2026 Call New York"}));
}

// The file dialog cancelled, or a file that is no vCard, both end the import with an error and
// leave the book empty.
TEST_F(ImportFormFixture, NothingToReadAndNothingFound)
{
    // The file dialog cancelled and no desktop store: 11701, no progress to wait for.
    ModalHook::PushAnswer("file-open", 0);
    // With result 0 for the file dialog and no desktop store, only 11701 is shown and the import
    // returns false.
    ModalHook::PushAnswer("error", 1);
    EXPECT_FALSE(RunOutlookImport(TImportKind::Contacts, nullptr, EmptyHome()));
    EXPECT_EQ(test::Shown("error"), std::vector<std::string>{LoadStr(11701)});
    // Clears the history, so the second half sees only its own messages.
    ModalHook::ClearHistory();

    // A file that is no vCard: its message names it; then nothing is left to read.
    ChooseFiles({"calendar.ics"});
    // An iCalendar file chosen for a contacts import gives 11698 with its path, and nothing
    // readable remains.
    ModalHook::PushAnswer("error", 1);
    EXPECT_FALSE(RunOutlookImport(TImportKind::Contacts, nullptr, EmptyHome()));
    EXPECT_EQ(test::Shown("error"), std::vector<std::string>{Format(
                                        LoadStr(11698), test::DataFile("outlook/calendar.ics"))});
    EXPECT_TRUE(BookNames().empty());
}

// A source whose reading the user interrupts with "Abbruch" at its second item.
class InterruptedSource final : public IImportSource
{
public:
    // Holds the address of a pointer, because the cancel button exists only once the progress form
    // is built; the test sets it afterwards.
    explicit InterruptedSource(QPushButton** cancel) : m_cancel(cancel) {}
    std::string Name() const override { return "test"; }
    void Open() override {}
    int Count() const override { return 3; }
    TImportItem Item(int index) override
    {
        // Clicks "Abbruch" while item 1 of 3 is being read, so the question comes in the middle of
        // the run.
        if (index == 1)
            (*m_cancel)->click();
        TImportItem item;
        item.MessageClass = kContactClass;
        // The items are named K0, K1 and K2.
        item.Contact.FullName = "K" + std::to_string(index);
        return item;
    }

private:
    QPushButton** m_cancel;
};

TEST_F(ImportFormFixture, AbbruchAsksAndOnlyYesStops)
{
    // Runs once answering no and once answering yes to the cancel question.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Ja" : "Nein");
        // Stays null until the progress form below exists.
        QPushButton* cancel = nullptr;
        TImportSources sources;
        sources.push_back(std::make_unique<InterruptedSource>(&cancel));
        TParvionOutlookReader reader(std::move(sources));
        TFormOutlookProgress progress(TImportKind::Contacts, reader);
        cancel = progress.BtnCancel;
        // 6 answers the question with yes, 7 with no.
        ModalHook::PushAnswer("question", yes ? 6 : 7);
        // Only after "no" does reading go on, so the selection form opens with all three items and
        // is then cancelled.
        if (!yes)
            Drive<TFormOutlookContacts>("TFormOutlookContacts", [](TFormOutlookContacts& d) {
                EXPECT_EQ(d.LVAddressBook->topLevelItemCount(), 3);
                d.BtnCancel->click();
            });
        // Both the stop and the form's cancel end the progress window as rejected.
        EXPECT_EQ(progress.exec(), QDialog::Rejected);
        EXPECT_EQ(test::Shown("question"), std::vector<std::string>{LoadStr(20001)});
        // Neither a stop nor the dialog's "Abbrechen" changes the address book.
        EXPECT_TRUE(BookNames().empty());
        ModalHook::ClearHistory();
    }
}

// A source that counts the turns of the event loop between its items: at each item it leaves a
// timer of 0 ms behind, which only a turn of the loop fires. The count outlives the source (the
// reading run lets its sources go at its end).
class TurnCountingSource final : public IImportSource
{
public:
    // Shared by the source and its timers, so it can still be read after the reader has let go of
    // the source.
    struct TCount
    {
        int Turns = 0;
        bool Pending = false;
    };
    TurnCountingSource(std::unique_ptr<IImportSource> inner, std::shared_ptr<TCount> count)
        : m_inner(std::move(inner)), m_count(std::move(count))
    {}
    std::string Name() const override { return m_inner->Name(); }
    void Open() override { m_inner->Open(); }
    int Count() const override { return m_inner->Count(); }
    TImportItem Item(int index) override
    {
        // Only one timer is pending at a time, so Turns counts turns of the loop between items and
        // not items: if the loop never turns while reading, it stays 0 for any number of items.
        if (!m_count->Pending) {
            m_count->Pending = true;
            // The lambda holds its own shared pointer, so a timer firing after the source is gone
            // still has its count.
            QTimer::singleShot(0, [count = m_count] {
                ++count->Turns;
                count->Pending = false;
            });
        }
        return m_inner->Item(index);
    }

private:
    std::unique_ptr<IImportSource> m_inner;
    std::shared_ptr<TCount> m_count;
};

// The reading window lets the user interface run in steps of time, not for every item: the
// turns of the event loop between the items stay far below their number, and every item
// reaches the selection dialog. Before, the loop ran once an item: 100,000 cards took 23.6 s,
// the reading alone 0.2 s.
TEST_F(ImportFormFixture, TheReadingWindowLetsTheWindowRunInStepsNotPerItem)
{
    // 5000 cards and 5000 events, each line ended by CRLF, are built as text and read without
    // files.
    constexpr int kItems = 5000;
    std::string cards, events = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < kItems; ++i) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kontakt " + std::to_string(i) +
                 "\r\nTEL;TYPE=CELL:0171 " + std::to_string(i) + "\r\nEND:VCARD\r\n";
        events += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) +
                  "\r\nDTSTART:20300101T100000Z\r\nSUMMARY:Termin " + std::to_string(i) +
                  "\r\nEND:VEVENT\r\n";
    }
    events += "END:VCALENDAR\r\n";

    for (const TImportKind kind : {TImportKind::Contacts, TImportKind::Calendar}) {
        const bool contacts = kind == TImportKind::Contacts;
        SCOPED_TRACE(contacts ? "vCard" : "iCalendar");
        const auto count = std::make_shared<TurnCountingSource::TCount>();
        TImportSources sources;
        sources.push_back(std::make_unique<TurnCountingSource>(
            contacts
                ? std::unique_ptr<IImportSource>(TVCardFileSource::FromText("viele.vcf", cards))
                : TICalendarSource::FromText("viele.ics", events, Clock::Now()),
            count));
        TParvionOutlookReader reader(std::move(sources));
        TFormOutlookProgress progress(kind, reader);
        int turnsWhileReading = -1;
        int listed = 0;
        // Records the count and the row count when the selection form appears, that is, at the end
        // of reading, then cancels.
        const auto reached = [&](TSortedListView* list, QPushButton* cancel) {
            turnsWhileReading = count->Turns;
            listed = list->topLevelItemCount();
            cancel->click();
        };
        if (contacts)
            Drive<TFormOutlookContacts>("TFormOutlookContacts", [&](TFormOutlookContacts& d) {
                reached(d.LVAddressBook, d.BtnCancel);
            });
        else
            Drive<TFormOutlookCalendar>("TFormOutlookCalendar", [&](TFormOutlookCalendar& d) {
                reached(d.LVRemindList, d.BtnCancel);
            });
        EXPECT_EQ(progress.exec(), QDialog::Rejected);
        // Every item reaches the form.
        EXPECT_EQ(listed, kItems);
        EXPECT_GE(turnsWhileReading, 0);
        // With 5000 items, fewer than 500 turns of the loop may have happened while reading.
        EXPECT_LT(turnsWhileReading, kItems / 10);
    }
}

} // namespace
} // namespace riz
