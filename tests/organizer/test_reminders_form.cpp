// The reminder page and the event dialog as the user sees them (offscreen): the fold of the
// birthday list, the dialog's choices and refusals, the list's selection, menu and double click,
// and the page in the main window with the shell's seams.
#include "data/datamodules.h"
#include "organizer/formnewevent.h"
#include "organizer/formreminderpage.h"
#include "platform/datereader.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formsmspage.h"
#include "tests/organizer/remindertest.h"
#include "tests/support/guiapp.h"
#include "tests/support/nobrowser.h"
#include "tests/support/typetext.h"
#include "tests/support/typing.h"
#include "widgets/sortedlistview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <optional>

using namespace riz;

namespace {

// One minute as a fraction of a day, the unit of the event times.
constexpr double kMinute = 1.0 / 1440;

// The GUI application is set up before the base fixture's SetUp, and scripted dialogs from earlier
// tests are cleared.
class ReminderForm : public test::ReminderFixture
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        ReminderFixture::SetUp();
        DialogDriver::Clear();
    }
    // Every cell of a row is joined with " | ", including data columns beyond the header; a row of
    // five cells in a list whose columnCount is 4 shows the ID last.
    static std::vector<std::string> Rows(const TSortedListView* list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            // Every column the row carries, its data columns too.
            for (int c = 0; c < list->topLevelItem(i)->columnCount(); ++c)
                cells << list->topLevelItem(i)->text(c);
            rows.push_back(cells.join(QStringLiteral(" | ")).toStdString());
        }
        return rows;
    }
    // The selection is cleared first, so only the listed rows stay selected; an empty list leaves
    // none.
    static void Select(TSortedListView* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // The program's one profile, its password remembered, logged in: what a start's login
    // finds.
    static void AddDefaultProfile()
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
        c.FieldByName("PASSWORD").SetAsString("geheim");
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
        c.Post();
        DataModuleCust->CommitCustomerTables();
        AppParam->SetOneUserProfileFinished(true);
        AppParam->SetDefaultUser("anna@example.de");
        DataModuleCust->LoginCustomer("anna@example.de");
    }

    // The main window with the program's parts over tables of its own folder, taken down as the
    // program does: the parts, the window, then the tables.
    class TProgramWindow
    {
    public:
        // The startup timer is stopped, so the tests drive the start's steps, such as LoginAtStart
        // and ShowMainWindow, themselves.
        TProgramWindow(const std::string& dir, TPages pages)
        {
            test::UseNoBrowser();
            m_window.emplace(QStringList{QStringLiteral("riz-avivaze")}, dir);
            m_window->StartupTimer().stop();
            CreateDataModules(*DataCollection);
            OpenAllTables();
            InstallProgramParts(*m_window, pages);
        }
        // Teardown runs in the order the overview of the class states, then resets the web view
        // factory and the shared hooks so that the next test starts without them.
        ~TProgramWindow()
        {
            RemoveProgramParts();
            m_window.reset();
            DestroyDataModules();
            SetWebViewFactory({});
            TFormRIZAvivaze::SharedHooks() = {};
        }
        TProgramWindow(const TProgramWindow&) = delete;
        TProgramWindow& operator=(const TProgramWindow&) = delete;

        TFormRIZAvivaze& Window() { return *m_window; }

    private:
        // Held in an optional so the window can be destroyed before the data modules, not with the
        // object.
        std::optional<TFormRIZAvivaze> m_window;
    };
};

TEST_F(ReminderForm, BirthdayListFoldsAndTheEventsFollow)
{
    SetOptions(true, true, false, true, false);
    TFormReminderPage form;
    form.resize(549, 322);
    form.show();
    form.RefreshEventList();
    // The birthday list's height, the y of three widgets below it, and the height of the event
    // list.
    const auto place = [&form] {
        return std::vector<int>{form.LVBirthDay->height(), form.LEvents->y(),
                                form.CBOptions[TReminderPage::opEventSMS]->y(),
                                form.LVRemindList->y(), form.LVRemindList->height()};
    };
    // Folding shrinks the birthday list from 66 to 8; the label, the SMS option and the event list
    // each move up 28, and the event list grows by those 28, from 150 to 178.
    const std::vector<int> unfolded = {66, 100, 99, 120, 150};
    const std::vector<int> folded = {8, 72, 71, 92, 178};
    EXPECT_EQ(place(), unfolded);
    EXPECT_TRUE(form.LVBirthDay->isVisible());
    EXPECT_TRUE(form.CBOptions[TReminderPage::opBirthdayEmail]->isVisible());

    // The manual timer steps the fold one tick at a time instead of the page's own timer.
    test::ManualFoldTimer timer;
    form.Page().Fold.SetTimer(&timer);
    Click(form.CBRemindBirthdays);
    EXPECT_FALSE(ProfileOption("REMIND_BIRTHDAYS"));
    ASSERT_TRUE(timer.Active());
    // The first tick only shrinks the birthday list by 2 (66 to 64); from the second tick on, the
    // widgets below follow, each 2 higher and the event list 2 taller.
    timer.Tick();
    EXPECT_EQ(place(), (std::vector<int>{64, 100, 99, 120, 150}));
    timer.Tick();
    EXPECT_EQ(place(), (std::vector<int>{62, 98, 97, 118, 152}));
    // RunOut ticks to the end; the birthday widgets then hide, while the event options stay.
    timer.RunOut();
    EXPECT_EQ(place(), folded);
    for (QWidget* w :
         {static_cast<QWidget*>(form.LVBirthDay), static_cast<QWidget*>(form.LBirthdayRemindWith),
          static_cast<QWidget*>(form.CBOptions[TReminderPage::opBirthdayEmail]),
          static_cast<QWidget*>(form.CBOptions[TReminderPage::opBirthdaySMS]),
          static_cast<QWidget*>(form.LBirthdayStar)})
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(form.CBOptions[TReminderPage::opEventEmail]->isVisible());

    // The page's own 10 ms timer folds it out again.
    form.Page().Fold.SetTimer(nullptr);
    TFormReminderPage real;
    real.resize(549, 322);
    real.show();
    real.RefreshEventList();
    EXPECT_EQ(real.LVBirthDay->height(), 8);
    Click(real.CBRemindBirthdays);
    EXPECT_TRUE(ProfileOption("REMIND_BIRTHDAYS"));
    // Polls for up to 5000 ms while the real timer unfolds the list.
    QTRY_COMPARE_WITH_TIMEOUT(real.LVBirthDay->height(), 66, 5000);
    EXPECT_EQ(real.LVRemindList->y(), 120);
    EXPECT_TRUE(real.LVBirthDay->isVisible());
}

TEST_F(ReminderForm, EventDialogRefusesUntilTheEntryIsFine)
{
    // The clock is fixed at 09:50:20; the dialog opens with today's date, 09:50 without seconds,
    // and "15 Minuten".
    Clock::SetNow(EncodeDate(2026, 3, 10) + EncodeTime(9, 50, 20, 0));
    TFormReminderPage form;
    form.show();
    form.RefreshEventList();
    // This script runs inside the dialog that BtnNew opens; its three refusals take the three
    // error answers queued before the click.
    DialogDriver::Push("TFormNewEvent", [this](QDialog& d) {
        auto& f = static_cast<TFormNewEvent&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Parvion RIZ Avivaze - Neues Event"));
        QStringList choices;
        for (int i = 0; i < f.CBRemindBefore->count(); ++i)
            choices << f.CBRemindBefore->itemText(i);
        EXPECT_EQ(choices.join(QStringLiteral(",")),
                  QStringLiteral("0 Minuten,5 Minuten,10 Minuten,15 Minuten,30 Minuten,1 Stunde,"
                                 "2 Stunden,3 Stunden,4 Stunden,5 Stunden,6 Stunden,12 Stunden,"
                                 "1 Tag,2 Tage"));
        EXPECT_EQ(f.CBRemindBefore->currentText(), QStringLiteral("15 Minuten"));
        EXPECT_EQ(f.DPDate->date(), QDate(2026, 3, 10));
        EXPECT_EQ(f.TPTime->time(), QTime(9, 50));
        EXPECT_TRUE(f.MDescription->toPlainText().isEmpty());

        // 10:00 with 15 minutes before, at 09:50.
        f.TPTime->setTime(QTime(10, 0));
        f.MDescription->setFocus();
        QTest::keyClicks(f.MDescription, QStringLiteral("Zahnarzt"));
        QTest::keyClick(f.MDescription, Qt::Key_Return);
        QTest::keyClicks(f.MDescription, QStringLiteral("Dr. Weber"));
        QTest::keyClick(f.MDescription, Qt::Key_Return);
        QTest::keyClicks(f.MDescription, QString::fromUtf8("Praxis am Marktplatz, 2. Stock"));
        Click(f.BtnOK);
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11115)});
        EXPECT_TRUE(f.isVisible());
        // "3Tage" is no remind-before the dialog reads, giving error 11116; "9 minuten" is then
        // kept, stored as 9 minutes and shown as "9 Minuten".
        f.CBRemindBefore->setEditText(QStringLiteral("3Tage"));
        Click(f.BtnOK);
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11116)});
        f.CBRemindBefore->setEditText(QStringLiteral("9 minuten"));
        // The typed description is saved, so that clearing it can trigger error 11117 and it can
        // then be restored.
        const QString typed = f.MDescription->toPlainText();
        f.MDescription->clear();
        Click(f.BtnOK);
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11117)});
        // Pasted beyond 200 characters: the end goes.
        f.MDescription->setPlainText(QString(250, QLatin1Char('x')));
        EXPECT_EQ(f.MDescription->toPlainText().size(), 200);
        f.MDescription->setPlainText(typed);
        // 10:00 less 9 minutes is 09:51, after 09:50:20, so this OK is accepted.
        Click(f.BtnOK);
    });
    for (int i = 0; i < 3; ++i)
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
    Click(form.BtnNew);
    // The refusals' prompts were taken inside the dialog, so none are left after it closes.
    EXPECT_TRUE(Prompts().empty());
    // The line breaks typed with Return show as spaces in the row.
    EXPECT_EQ(Rows(form.LVRemindList),
              std::vector<std::string>{"10.03.2026 | 10:00:00 | Zahnarzt Dr. Weber Praxis am "
                                       "Marktplatz, 2. Stock | 9 Minuten | 1"});
    EXPECT_EQ(form.LVRemindList->columnCount(), 4); // "ID" only carries data
    TEventValues stored;
    ASSERT_TRUE(FindEvent(1, stored));
    EXPECT_DOUBLE_EQ(stored.When, EncodeDate(2026, 3, 10) + EncodeTime(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(stored.RemindBefore, 9 * kMinute);

    // "Abbrechen" adds nothing.
    DialogDriver::Push("TFormNewEvent", [](QDialog& d) {
        auto& f = static_cast<TFormNewEvent&>(d);
        f.MDescription->setPlainText(QStringLiteral("nie"));
        Click(f.BtnCancel);
    });
    Click(form.BtnNew);
    EXPECT_EQ(form.LVRemindList->topLevelItemCount(), 1);
}

// The description shows at once what the event list keeps and the service is sent: a
// character Windows-1252 lacks as its closest form, emoji dropped.
TEST_F(ReminderForm, DescriptionShowsWhatIsKept)
{
    Clock::SetNow(EncodeDate(2026, 3, 10) + EncodeTime(9, 50, 20, 0));
    TFormReminderPage form;
    form.show();
    form.RefreshEventList();
    DialogDriver::Push("TFormNewEvent", [](QDialog& d) {
        auto& f = static_cast<TFormNewEvent&>(d);
        f.TPTime->setTime(QTime(12, 0));
        f.MDescription->setFocus();
        // Typed character by character: "Ś" becomes "S" and the emoji drops out, leaving two
        // spaces, while "–", "„", "“" and "ó" stay because Windows-1252 has them.
        test::TypeText(f.MDescription, QString::fromUtf8("Ślub 💍 Zofii – „Kraków“"));
        EXPECT_EQ(f.MDescription->toPlainText(), QString::fromUtf8("Slub  Zofii – „Kraków“"));
        Click(f.BtnOK);
    });
    Click(form.BtnNew);
    EXPECT_EQ(Rows(form.LVRemindList),
              std::vector<std::string>{"10.03.2026 | 12:00:00 | Slub  Zofii – „Kraków“ | "
                                       "15 Minuten | 1"});
    TEventValues stored;
    ASSERT_TRUE(FindEvent(1, stored));
    // The stored description is the Windows-1252 form of the text the field shows.
    EXPECT_EQ(stored.Description, Utf8ToCp1252("Slub  Zofii – „Kraków“"));
}

TEST_F(ReminderForm, ListSelectionMenuAndDoubleClick)
{
    // Worked times: 0.4 of a day is 09:36, 0.75 is 18:00, 0.25 is 06:00; a remind-before of 2.0
    // days shows as "2 Tage", and 90 minutes shows as "90 Minuten".
    const TDateTime today = Clock::Today();
    AddRawEvent(1, today + 3 + 0.4, "Oma anrufen", 90 * kMinute);
    AddRawEvent(2, today + 1 + 0.75, "Kino", 60 * kMinute);
    AddRawEvent(5, today + 3 + 0.25, "Zug nach Berlin", 2.0);
    TFormReminderPage form;
    form.show();
    form.RefreshEventList();
    // A day's events by their time, whatever their order in the table.
    EXPECT_EQ(Rows(form.LVRemindList),
              (std::vector<std::string>{"11.03.2026 | 18:00:00 | Kino | 1 Stunde | 2",
                                        "13.03.2026 | 06:00:00 | Zug nach Berlin | 2 Tage | 5",
                                        "13.03.2026 | 09:36:00 | Oma anrufen | 90 Minuten | 1"}));

    // "Ändern" with none or two selected.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    Select(form.LVRemindList, {});
    Click(form.BtnChange);
    Select(form.LVRemindList, {0, 2});
    // Ids come in row order, so rows 0 and 2 give 2 (Kino) then 1 (Oma anrufen).
    EXPECT_EQ(form.SelectedEventIds(), (std::vector<int>{2, 1}));
    Click(form.BtnChange);
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("error", 11111), Prompt("error", 11026)}));

    // A double click opens the row's event; a remind-before of its own stands in the field.
    DialogDriver::Push("TFormNewEvent", [](QDialog& d) {
        auto& f = static_cast<TFormNewEvent&>(d);
        EXPECT_EQ(f.DPDate->date(), QDate(2026, 3, 13));
        EXPECT_EQ(f.TPTime->time(), QTime(9, 36));
        EXPECT_EQ(f.CBRemindBefore->currentText(), QStringLiteral("90 Minuten"));
        EXPECT_EQ(f.MDescription->toPlainText(), QStringLiteral("Oma anrufen"));
        // Index 12 of the choices listed in the dialog test.
        f.CBRemindBefore->setCurrentIndex(12); // 1 Tag
        Click(f.BtnOK);
    });
    QTreeWidgetItem* oma = form.LVRemindList->topLevelItem(2);
    const QRect rect = form.LVRemindList->visualItemRect(oma);
    // The first click of the two selects the row, the second opens it.
    QTest::mouseClick(form.LVRemindList->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(form.LVRemindList->viewport(), Qt::LeftButton, {}, rect.center());
    // The remind-before changed in the same row while the ID column still reads 1, so the event
    // was edited in place rather than added.
    EXPECT_EQ(form.LVRemindList->topLevelItem(2)->text(3), QStringLiteral("1 Tag"));
    EXPECT_EQ(form.LVRemindList->topLevelItem(2)->text(4), QStringLiteral("1"));

    // The list's menu.
    QStringList items;
    for (QAction* a : form.PopupMenu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Neues Event"), QString::fromUtf8("Event ändern"),
                                  QString::fromUtf8("Event löschen")}));
    // Rows 0 and 1 (Kino and Zug nach Berlin) are deleted after Yes to question 20801, leaving
    // only Oma anrufen.
    Select(form.LVRemindList, {0, 1});
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    form.PopupMenu->actions()[2]->trigger();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("question", 20801)});
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Oma anrufen"});
    EXPECT_EQ(form.LVRemindList->topLevelItemCount(), 1);

    // "Warum?" and "Outlook auslesen", which the import brings.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Emitting the signal stands for a click on the "Warum?" link.
    emit form.LWhy->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30503)});
    // The Outlook button stays disabled until a hook for it is installed and UpdateView runs
    // again.
    EXPECT_FALSE(form.BtnOutlook->isEnabled());
    int imports = 0;
    TReminderPage::THooks hooks;
    hooks.BtnOutlook = [&imports] { ++imports; };
    form.Page().InstallHooks(hooks);
    form.UpdateView();
    ASSERT_TRUE(form.BtnOutlook->isEnabled());
    Click(form.BtnOutlook);
    EXPECT_EQ(imports, 1);
}

TEST_F(ReminderForm, UnconfirmedAccountDeclinedLeavesEmailOnly)
{
    SetOptions(true, false, true, false, true);
    TFormReminderPage form;
    form.show();
    form.RefreshEventList();
    // Every faked service task answers 1 with result 5, the result for an unconfirmed account, and
    // tasks records each id sent.
    onTask = [](int, int& result) {
        result = 5;
        return 1;
    };
    // Rejecting the confirmation dialog ends the save without a message box: the SMS options are
    // switched off and the e-mail options kept.
    ModalHook::PushAnswer("TFormConfirmRegistration", QDialog::Rejected);
    Click(form.BtnSave);
    EXPECT_EQ(tasks, std::vector<int>{50461});
    EXPECT_TRUE(Prompts().empty());
    EXPECT_TRUE(form.CBOptions[TReminderPage::opBirthdayEmail]->isChecked());
    EXPECT_TRUE(form.CBOptions[TReminderPage::opEventEmail]->isChecked());
    EXPECT_FALSE(form.CBOptions[TReminderPage::opBirthdaySMS]->isChecked());
    EXPECT_FALSE(form.CBOptions[TReminderPage::opEventSMS]->isChecked());
    EXPECT_FALSE(ProfileOption("REMIND_WITH_SMS"));
    EXPECT_TRUE(ProfileOption("REMIND_WITH_EMAIL"));
}

// The page in the main window: the SMS page's refresh fills it, the sender choice governs the SMS
// options, the address book's hook refills the birthdays, the login refreshes the events.
TEST_F(ReminderForm, InTheMainWindow)
{
    // env is stopped before the program window creates data modules over its own folder.
    env.Stop();
    {
        // TPages::Now makes the pages at once, so FormReminderPage already exists here.
        TProgramWindow program(test::TempDir("riz-remindershell"), TPages::Now);
        TFormRIZAvivaze& window = program.Window();
        TFormReminderPage* page = FormReminderPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(window.PageWidget(TFormRIZAvivaze::pgReminder)->isAncestorOf(page));

        AddDefaultProfile();
        SetOptions(true, true, true, true, true);
        // Noon on 1 March; Anna's birthday is today and Bernd's on 15 April, and the event lies
        // one day ahead.
        Clock::SetNow(EncodeDate(2026, 3, 1) + 0.5);
        AddContact("Bernd", TValue(EncodeDate(1975, 4, 15)));
        AddContact("Anna", TValue(EncodeDate(1980, 3, 1)));
        DataModuleAddresses->CommitAddressBook();
        AddRawEvent(1, Clock::Now() + 1, "Zahnarzt", 15 * kMinute);
        DataModuleReminder->CommitReminderList();
        // Every faked service task reports success.
        onTask = [](int, int& result) {
            result = 0;
            return 1;
        };

        window.ShowMainWindow();
        EXPECT_EQ(Rows(page->LVBirthDay),
                  (std::vector<std::string>{"01. 03. | Anna | 0000", "15. 04. | Bernd | 0114"}));
        EXPECT_EQ(page->LVRemindList->topLevelItemCount(), 1);
        // No mobile number: no SMS reminders.
        for (auto o : {TReminderPage::opBirthdaySMS, TReminderPage::opEventSMS}) {
            EXPECT_FALSE(page->CBOptions[o]->isChecked());
            EXPECT_FALSE(page->CBOptions[o]->isEnabled());
        }
        EXPECT_FALSE(ProfileOption("REMIND_WITH_SMS"));
        SetProfile("CELL_PHONE", TValue(std::string("0172 5555555")));
        window.RefreshSMSPage();
        EXPECT_TRUE(page->CBOptions[TReminderPage::opEventSMS]->isEnabled());

        // The address book tells the SMS page after a change.
        AddContact("Carla", TValue(EncodeDate(1990, 3, 2)));
        // The SMS page's hook refills the reminder page's birthdays; Carla (2 March) sorts between
        // Anna and Bernd, into row 1.
        FormSMSPage()->Page().Hooks().FillBirthdayList();
        EXPECT_EQ(page->LVBirthDay->topLevelItemCount(), 3);
        EXPECT_EQ(page->LVBirthDay->topLevelItem(1)->text(1), QStringLiteral("Carla"));

        // A login at the next start drops the events expired meanwhile.
        Clock::Advance(2);
        auto& hooks = TFormRIZAvivaze::SharedHooks();
        ASSERT_TRUE(hooks.LoginAtStart);
        hooks.LoginAtStart(window, false);
        EXPECT_FALSE(window.Terminating());
        EXPECT_EQ(page->LVRemindList->topLevelItemCount(), 0);
        EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 0);
    }
}

// The program's start makes the pages with the window; its login still drops the events expired
// meanwhile, as the page's refresh would.
TEST_F(ReminderForm, LoginBeforeThePageIsMadeDropsExpiredEvents)
{
    // env is stopped before the window creates its own data modules.
    env.Stop();
    {
        // With TPages::WithTheWindow the page is only made when the window is shown, so the login
        // below runs without it.
        TProgramWindow program(test::TempDir("riz-reminderlazy"), TPages::WithTheWindow);
        TFormRIZAvivaze& window = program.Window();
        AddDefaultProfile();
        Clock::SetNow(EncodeDate(2026, 3, 1) + 0.5);
        AddRawEvent(1, Clock::Now() + 1, "Zahnarzt", 15 * kMinute);
        AddRawEvent(2, Clock::Now() + 5, "Friseur", 15 * kMinute);
        DataModuleReminder->CommitReminderList();

        // After two days the event at now+1 has expired but the one at now+5 has not; the table
        // keeps only that one.
        Clock::Advance(2);
        TFormRIZAvivaze::SharedHooks().LoginAtStart(window, false);
        EXPECT_FALSE(window.Terminating());
        EXPECT_EQ(FormReminderPage(), nullptr);
        EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 1);

        window.ShowMainWindow();
        ASSERT_NE(FormReminderPage(), nullptr);
        EXPECT_EQ(FormReminderPage()->LVRemindList->topLevelItemCount(), 1);
    }
}

// The event's date takes what people type, read by the one date reader: the forms of a date
// are stored as that date (an event lies ahead: "27" is 2027), and a text that is no date is
// refused naming the field, the dialog staying open with what was typed.
TEST_F(ReminderForm, EventDateTakesDatesAsPeopleTypeThem)
{
    // Each typed text with the date it must be stored as; a null QDate means refused.
    const struct
    {
        const char* Typed;
        QDate Stored; // null: refused
    } cases[] = {
        {"5.3.2027", QDate(2027, 3, 5)},
        {"05.03.2027", QDate(2027, 3, 5)},
        {"05032027", QDate(2027, 3, 5)},
        {"5.3.27", QDate(2027, 3, 5)},
        {"2027-03-05", QDate(2027, 3, 5)},
        {"5.3.202", QDate()},
        {"31.2.2027", QDate()},
    };
    // A fresh dialog per case; SCOPED_TRACE labels any failure with the typed text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TFormNewEvent dialog;
        TEventValues event;
        event.When = Clock::Now();
        std::string refusal;
        DialogDriver::Push("TFormNewEvent", [&](QDialog& d) {
            auto& f = static_cast<TFormNewEvent&>(d);
            test::FocusField(f.DPDate);
            f.DPDate->selectAll();
            test::TypeKeys(QString::fromUtf8(c.Typed));
            f.TPTime->setTime(QTime(10, 0));
            f.MDescription->setPlainText(QStringLiteral("Zahnarzt"));
            // An error answer is queued only when a refusal is expected, so an unexpected refusal
            // finds no answer and a missing one leaves the answer unused.
            if (!c.Stored.isValid())
                ModalHook::PushAnswer("error", TMsgBox::mrOk);
            Click(f.BtnOK);
            // Still visible after OK means the date was refused: its prompts are collected, the
            // typed text must remain, and reject closes the dialog.
            if (f.isVisible()) {
                for (const std::string& p : Prompts())
                    refusal += p;
                EXPECT_EQ(f.DPDate->text(), QString::fromUtf8(c.Typed));
                f.reject();
            }
        });
        const int result = dialog.Execute(event);
        if (c.Stored.isValid()) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(ToQDateTime(event.When), QDateTime(c.Stored, QTime(10, 0)));
        } else {
            EXPECT_EQ(result, QDialog::Rejected);
            // The refusal must read "error: " followed by the date reader's refusal for the field
            // "Datum", converted from Windows-1252 to UTF-8.
            EXPECT_EQ(refusal, "error: " + Cp1252ToUtf8(DateRefusal("Datum", c.Typed)));
        }
    }
}

} // namespace
