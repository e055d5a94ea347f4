// The address book page and its dialogs, driven as a user would: contacts and lists made,
// changed, searched and deleted, the birthday rules, the backup reminder and the task pattern
// of backup and restore.
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/contactrules.h"
#include "sms/formaddressbookpage.h"
#include "sms/formaskforaddrbooksaving.h"
#include "sms/formcontactproperties.h"
#include "sms/formeditgroup.h"
#include "sms/formnewgroup.h"
#include "sms/formsmsaddressbook.h"
#include "sms/formwhatdowithcontact.h"
#include "tests/data/dataenv.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "tests/support/typetext.h"
#include "tests/support/typing.h"
#include "widgets/sortedlistview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

namespace riz {
namespace {

using test::AddContact;
using test::Box;
using test::Drive;
using test::ListRows;
using test::ListsOf;

const TDateTime kNow = EncodeDate(2026, 3, 10) + 0.5;

TEST(ContactBirthday, FieldsAsOneTable)
{
    // One row per input: the three typed fields and the "year unknown" box, the code ReadBirthday
    // must return (0 when accepted), and the birthday as FormatBirthday prints it, empty where
    // none results.
    struct Case
    {
        const char* day;
        const char* month;
        const char* year;
        bool yearUnknown;
        int error;
        const char* stored; // as the list shows it; empty: no birthday
    };
    // The rows on 29.02 follow the leap rules. With the year unknown it is stored with year 9999
    // and accepted; 1980 and 2000 are accepted. 2001 and 1900, a century year not divisible by
    // 400, get the same code as 31.04 and day 00. A missing or malformed year without the box has
    // its own code, as does a bad month.
    const Case cases[] = {
        {"29", "02", "", true, 0, "29.02.9999"},
        {"29", "2", "1980", false, 0, "29.02.1980"},
        {"29", "02", "2000", false, 0, "29.02.2000"},
        {"29", "02", "2001", false, 11403, ""},
        {"31", "04", "1970", false, 11403, ""},
        {"00", "05", "1970", false, 11403, ""},
        {"29", "02", "1900", false, 11403, ""},
        {"24", "13", "1970", false, 11402, ""},
        {"24", "", "", true, 11402, ""},
        {"24", "12", "", false, 11401, ""},
        {"24", "12", "0", false, 11401, ""},
        {"24", "12", "19x0", false, 11401, ""},
        // The clock stands at 10.03.2026 noon: today is fine, tomorrow is not.
        {"10", "03", "2026", false, 0, "10.03.2026"},
        {"11", "03", "2026", false, 11404, ""},
        {"11", "03", "", true, 0, "11.03.9999"},
        {"", "", "", false, 0, ""},
        {"", "", "", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.day) + "." + c.month + "." + c.year +
                     (c.yearUnknown ? " unbekannt" : ""));
        bool has = true;
        // Outputs preset to true and -1, so a row only passes if ReadBirthday writes both.
        TDateTime value = -1;
        EXPECT_EQ(ReadBirthday({c.day, c.month, c.year, c.yearUnknown}, kNow, has, value), c.error);
        EXPECT_EQ(has ? FormatBirthday(value) : std::string(), c.stored);
        if (has) {
            // Shown again in the dialog as it was typed.
            const TBirthdayFields shown = ShowBirthday(true, value);
            EXPECT_EQ(shown.YearUnknown, c.yearUnknown);
            EXPECT_EQ(shown.Day + "." + shown.Month + "." + shown.Year,
                      std::string(c.stored).substr(0, 6) + (c.yearUnknown ? "" : c.year));
        }
    }
}

class AddressBookPage : public ::testing::Test
{
protected:
    // Prompts and drivers are cleared and the clock pinned first. A data environment is then
    // started in a temporary folder and profile 1 logged in, all before the page is built and
    // shown.
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::SetNow(kNow);
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-addressbook-page"));
        env->Start(true);
        test::LogInAddressBookProfile(1);
        form = std::make_unique<TFormAddressBookPage>();
        // The hooks stand in for the rest of the program: birthday list refills and registration
        // confirmations are counted, and tasks go to the recording runner. "Send SMS" just
        // collects the names of the rows handed over.
        TAddressBookPage::THooks hooks;
        hooks.FillBirthdayList = [this] { ++birthdayLists; };
        hooks.RunTask = runner.Hook();
        hooks.ConfirmRegistration = [this] {
            ++confirmations;
            return confirmAnswer;
        };
        hooks.SendSMSToContact = [this](const std::vector<TAddressRow>& rows) {
            for (const TAddressRow& row : rows)
                sentTo.push_back(row.Name);
        };
        form->InstallHooks(hooks);
        form->resize(549, 322);
        form->show();
        QApplication::processEvents(); // the page's show step (no reminder due)
    }
    void TearDown() override
    {
        // The page is released before the data environment, the reverse of how SetUp built them.
        form.reset();
        env.reset();
        Clock::Reset();
        // A queued answer left over means an expected prompt never appeared.
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    std::vector<std::string> Rows() const { return ListRows(form->LVAddressBook); }
    std::string Count() const
    {
        // The number label and the word label joined, e.g. "2 Kontakte", or "1 Kontakt" for one.
        return (form->LContactCount->text() + QStringLiteral(" ") + form->LContact->text())
            .toStdString();
    }
    void Select(const std::vector<std::string>& names)
    {
        test::SelectRows(form->LVAddressBook, names);
    }
    // The row of that name double-clicked, as a user opens it.
    void DoubleClick(const std::string& name)
    {
        // The name must be in the list: front() of an empty selection would fail.
        Select({name});
        test::DoubleClickRow(form->LVAddressBook, form->LVAddressBook->selectedItems().front());
    }
    // Queues the answer for the next prompt of that kind; answers queued for one kind are used in
    // turn, as the No-then-Yes pairs below rely on.
    void Answer(const char* kind, int answer) { ModalHook::PushAnswer(kind, answer); }

    std::unique_ptr<test::TDataEnvironment> env;
    std::unique_ptr<TFormAddressBookPage> form;
    test::RecordingRunner runner;
    int birthdayLists = 0;
    int confirmations = 0;
    bool confirmAnswer = true;
    std::vector<std::string> sentTo;
};

TEST_F(AddressBookPage, AListLivesWhileItHasMembers)
{
    AddContact("Anna", "0171 1111111");
    AddContact("Bernd");
    form->FillAddressBookList();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd"}));
    EXPECT_EQ(Count(), "2 Kontakte");

    // OK without a member says why and keeps the dialog; with one the list is made and shown
    // last, counted.
    Answer("error", TMsgBox::mrOk);
    // Drive only registers the driver. It runs when the button below opens the dialog, so it must
    // be queued before the click.
    Drive<TFormNewGroup>("TFormNewGroup", [](TFormNewGroup& d) {
        QTest::keyClicks(d.EName, QStringLiteral("familie"));
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        // The first record is the dialog itself, by its caption; then comes the refusal box,
        // answered by the queued OK.
        EXPECT_EQ(test::TakeShown(),
                  (std::vector<std::string>{"TFormNewGroup: Parvion RIZ Avivaze - Neuer Verteiler",
                                            Box("error", 11852)}));
        test::SelectRows(d.LVMember, {"Anna"});
        d.BtnOK->click();
    });
    form->BtnNewDistributionList->click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", "familie [Gruppe]"}));
    EXPECT_EQ(Count(), "3 Kontakte");
    // A contact's list field holds list names, each ended by ";".
    EXPECT_EQ(ListsOf("Anna"), "familie;");
    EXPECT_EQ(birthdayLists, 0); // a new list changes no birthday

    // "Familie" is taken by the list in any case: neither a contact nor a list may have it.
    Answer("error", TMsgBox::mrOk);
    // Clashes are found regardless of case: "Familie" and "FAMILIE" both hit the list "familie",
    // from the contact dialog and from the new-list dialog alike.
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        QTest::keyClicks(d.EName, QStringLiteral("Familie"));
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.BtnCancel->click();
    });
    form->BtnNewContact->click();
    Answer("error", TMsgBox::mrOk);
    Drive<TFormNewGroup>("TFormNewGroup", [](TFormNewGroup& d) {
        QTest::keyClicks(d.EName, QStringLiteral("FAMILIE"));
        test::SelectRows(d.LVMember, {"Bernd"});
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.BtnCancel->click();
    });
    form->BtnNewDistributionList->click();
    EXPECT_EQ(
        test::TakeShown(),
        (std::vector<std::string>{
            "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten", Box("error", 11031),
            "TFormNewGroup: Parvion RIZ Avivaze - Neuer Verteiler", Box("error", 11031)}));
    EXPECT_EQ(test::ContactNames(), (std::vector<std::string>{"Anna", "Bernd"}));

    // Removing the only member in the change-list dialog ends the list.
    Select({"familie"});
    // Yes answers the question asked when the last member is removed inside the dialog.
    Answer("question", TMsgBox::mrYes);
    Drive<TFormEditGroup>("TFormEditGroup", [](TFormEditGroup& d) {
        EXPECT_EQ(ListRows(d.LVMember), std::vector<std::string>{"Anna"});
        test::SelectRows(d.LVMember, {"Anna"});
        d.BtnDelete->click();
        EXPECT_TRUE(ListRows(d.LVMember).empty());
        d.BtnClose->click();
    });
    form->BtnChangeContact->click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd"}));
    EXPECT_EQ(Count(), "2 Kontakte");

    // So does deleting the only member.
    DataModuleAddresses->AddToGroup("Bernd", "Sport");
    form->FillAddressBookList();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", "Sport [Gruppe]"}));
    Select({"Bernd"});
    // No leaves everything as it was. Yes then deletes the contact and its only list with it,
    // leaving one contact and the singular count.
    Answer("question", TMsgBox::mrNo);
    form->BtnDeleteContact->click();
    EXPECT_EQ(Rows().size(), 3U);
    Answer("question", TMsgBox::mrYes);
    form->BtnDeleteContact->click();
    EXPECT_EQ(Rows(), std::vector<std::string>{"Anna"});
    EXPECT_EQ(Count(), "1 Kontakt");
    // Three identical questions: one from the edit dialog, then one from each of the two delete
    // attempts.
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{
                  "TFormEditGroup: Parvion RIZ Avivaze - Verteilerliste bearbeiten",
                  Box("question", 20801), Box("question", 20801), Box("question", 20801)}));
    // The file holds what the page shows.
    TClientDataSet file("F");
    // Loading the saved file afresh shows the deletions reached the file, not only the view.
    file.LoadFromFile(DataModuleAddresses->AddressBookFile());
    EXPECT_EQ(file.TotalRecordCount(), 1);
}

TEST_F(AddressBookPage, ChangeListNameAndMembers)
{
    AddContact("Anna", "0171 1111111", "Chor;Familie;");
    AddContact("Bernd", "", "Familie;");
    AddContact("Carla", "0172 2222222");
    form->FillAddressBookList();

    // A change of case only is allowed; a contact's name and a ";" are refused; Escape is
    // "Schliessen".
    Select({"Familie"});
    // Two refusals follow, so two OKs are queued.
    Answer("error", TMsgBox::mrOk);
    Answer("error", TMsgBox::mrOk);
    Drive<TFormEditGroup>("TFormEditGroup", [](TFormEditGroup& d) {
        EXPECT_EQ(d.EName->text(), QStringLiteral("Familie"));
        EXPECT_EQ(ListRows(d.LVMember), (std::vector<std::string>{"Anna", "Bernd"}));
        // The new name matches a contact regardless of case, so Close is refused and the dialog
        // stays.
        d.EName->setText(QStringLiteral("carla"));
        d.BtnClose->click();
        EXPECT_TRUE(d.isVisible());
        // ";" separates names in a list field; Escape acts like Close and is refused here too.
        d.EName->setText(QStringLiteral("Familie;Freunde"));
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        // Only the case changes, which is accepted; the members' list fields follow it.
        d.EName->setText(QStringLiteral("FAMILIE"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    form->BtnChangeContact->click();
    EXPECT_EQ(
        test::TakeShown(),
        (std::vector<std::string>{"TFormEditGroup: Parvion RIZ Avivaze - Verteilerliste bearbeiten",
                                  Box("error", 11031), Box("error", 11507)}));
    EXPECT_EQ(ListsOf("Anna"), "Chor;FAMILIE;");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", "Carla", "Chor [Gruppe]",
                                                "FAMILIE [Gruppe]"}));
    // The renamed list stays selected.
    EXPECT_EQ(test::SelectedNames(form->LVAddressBook), std::vector<std::string>{"FAMILIE"});

    // Members added and removed after the name was edited belong to the list being edited,
    // each once; "Schliessen" then renames the whole list.
    Select({"FAMILIE"});
    // Yes confirms removing a member; the OK answers the box shown when nobody is left to add.
    Answer("question", TMsgBox::mrYes);
    Answer("error", TMsgBox::mrOk);
    Drive<TFormEditGroup>("TFormEditGroup", [](TFormEditGroup& d) {
        d.EName->setText(QStringLiteral("Freunde"));
        // Pushed inside the outer driver, before BtnAdd opens the inner dialog.
        Drive<TFormAddMember>("TFormAddMember", [](TFormAddMember& add) {
            // Only non-members are offered, so just the third contact.
            EXPECT_EQ(ListRows(add.LVMember), std::vector<std::string>{"Carla"});
            test::DoubleClickRow(add.LVMember, add.LVMember->topLevelItem(0));
        });
        d.BtnAdd->click();
        EXPECT_EQ(ListRows(d.LVMember), (std::vector<std::string>{"Anna", "Bernd", "Carla"}));
        d.BtnAdd->click(); // nobody left to add: 11028, no dialog
        test::SelectRows(d.LVMember, {"Bernd"});
        d.BtnDelete->click();
        d.BtnClose->click();
    });
    form->BtnChangeContact->click();
    EXPECT_EQ(
        test::TakeShown(),
        (std::vector<std::string>{"TFormEditGroup: Parvion RIZ Avivaze - Verteilerliste bearbeiten",
                                  "TFormAddMember: Parvion RIZ Avivaze - Mitglieder hinzufügen",
                                  Box("error", 11028), Box("question", 20801)}));
    // Members added and removed after the name was edited all apply to the list, which is renamed
    // as a whole on close. The removed member ends with an empty list field.
    EXPECT_EQ(ListsOf("Anna"), "Chor;Freunde;");
    EXPECT_EQ(ListsOf("Bernd"), "");
    EXPECT_EQ(ListsOf("Carla"), "Freunde;");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", "Carla", "Chor [Gruppe]",
                                                "Freunde [Gruppe]"}));
}

TEST_F(AddressBookPage, NewAndChangedContacts)
{
    AddContact("Anna", "0171 1111111", "Chor;");
    AddContact("Bernd");
    form->FillAddressBookList();

    // A mobile number that cannot be read: 20802; No leaves the dialog open, Yes keeps it.
    Answer("question", TMsgBox::mrNo);
    Answer("question", TMsgBox::mrYes);
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        EXPECT_TRUE(d.EYear->isEnabled());
        // Quotes, angle brackets, a backslash and the euro sign must come back unchanged in the
        // row.
        d.EName->setText(QStringLiteral("Jörg <Ö> \"J\" \\ €"));
        QTest::keyClicks(d.EEmail, QStringLiteral("joerg@example.de"));
        QTest::keyClicks(d.EDay, QStringLiteral("24"));
        QTest::keyClicks(d.EMonth, QStringLiteral("12"));
        // The box disables the year field; the stored birthday then has no year and shows as
        // "24.12.".
        d.CBYearUnknown->click();
        EXPECT_FALSE(d.EYear->isEnabled());
        QTest::keyClicks(d.ECellPhone, QStringLiteral("Handy privat"));
        QTest::keyClicks(d.EHomePhone, QStringLiteral("030 1234567"));
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.BtnOK->click();
    });
    form->BtnNewContact->click();
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{
                  "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                  Box("question", 20802), Box("question", 20802)}));
    const std::string joerg = "Jörg <Ö> \"J\" \\ €";
    // Contacts sort before lists, and the new contact is selected.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", joerg, "Chor [Gruppe]"}));
    EXPECT_EQ(test::SelectedNames(form->LVAddressBook), std::vector<std::string>{joerg});
    const QTreeWidgetItem* row = form->LVAddressBook->topLevelItem(2);
    EXPECT_EQ(row->text(2), QStringLiteral("Handy privat"));
    EXPECT_EQ(row->text(3), QStringLiteral("030 1234567"));
    // A birthday of an unknown year shows without it.
    EXPECT_EQ(row->text(5), QStringLiteral("24.12."));
    // One birthday refill, after the new contact with its birthday.
    EXPECT_EQ(birthdayLists, 1);

    // Nothing or two rows selected.
    form->LVAddressBook->clearSelection();
    // No selection and two selected rows each give their own error.
    Answer("error", TMsgBox::mrOk);
    form->BtnChangeContact->click();
    Select({"Anna", "Bernd"});
    Answer("error", TMsgBox::mrOk);
    form->BtnChangeContact->click();
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{Box("error", 11029), Box("error", 11026)}));

    // A double click opens the contact; renaming it keeps its lists, the year shows again.
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        EXPECT_EQ(d.EName->text(), QStringLiteral("Anna"));
        EXPECT_EQ(d.ECellPhone->text(), QStringLiteral("0171 1111111"));
        d.EName->setText(QStringLiteral("ANNA"));
        // This contact had no birthday, so the keys go into empty fields.
        QTest::keyClicks(d.EDay, QStringLiteral("29"));
        QTest::keyClicks(d.EMonth, QStringLiteral("02"));
        QTest::keyClicks(d.EYear, QStringLiteral("1980"));
        d.BtnOK->click();
    });
    DoubleClick("Anna");
    // Renaming keeps the contact's lists and mobile number.
    EXPECT_EQ(ListsOf("ANNA"), "Chor;");
    EXPECT_EQ(test::ContactField("ANNA", "CELL_PHONE"), "0171 1111111");
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        EXPECT_EQ(d.EDay->text() + d.EMonth->text() + d.EYear->text(), QStringLiteral("29021980"));
        EXPECT_FALSE(d.CBYearUnknown->isChecked());
        // Tomorrow, by the program's clock, is no birthday.
        d.EDay->setText(QStringLiteral("11"));
        d.EMonth->setText(QStringLiteral("03"));
        d.EYear->setText(QStringLiteral("2026"));
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        // All three fields emptied: the birthday is removed and the dialog accepts.
        d.EDay->clear();
        d.EMonth->clear();
        d.EYear->clear();
        d.BtnOK->click();
    });
    // OK for the refusal of the future date.
    Answer("error", TMsgBox::mrOk);
    DoubleClick("ANNA");
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{
                  "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                  "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                  Box("error", 11404)}));
    // Row 0 is the renamed contact; its birthday column is empty once the fields were cleared.
    EXPECT_EQ(form->LVAddressBook->topLevelItem(0)->text(5), QString());
}

// The contact and list dialogs show at once what the address book will hold: a character
// Windows-1252 lacks as its closest form, emoji dropped with a tool tip that names them.
TEST_F(AddressBookPage, NamesAndNumbersShowWhatTheBookHolds)
{
    AddContact("Anna", "0171 1111111");
    form->FillAddressBookList();
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        d.EName->setFocus();
        // Typed text is cut to what Windows-1252 holds: "Ł" becomes "L" and "ś" becomes "s". The
        // emoji is dropped and named in the tool tip.
        test::TypeText(d.EName, QString::fromUtf8("Łukasz🎸 Wiśniewski"));
        EXPECT_EQ(d.EName->text(), QStringLiteral("Lukasz Wisniewski"));
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8("🎸")))
            << QToolTip::text().toStdString();
        d.ECellPhone->setFocus();
        // A full-width plus becomes "+".
        test::TypeText(d.ECellPhone, QString::fromUtf8("＋49 171 2222222")); // a full-width plus
        EXPECT_EQ(d.ECellPhone->text(), QStringLiteral("+49 171 2222222"));
        d.BtnOK->click();
    });
    form->BtnNewContact->click();
    Drive<TFormNewGroup>("TFormNewGroup", [](TFormNewGroup& d) {
        test::TypeText(d.EName, QString::fromUtf8("Gdańsk ‐ Łódź"));
        // "ń" and "ź" lose their marks and the U+2010 hyphen becomes "-", while "ó" stays because
        // Windows-1252 has it.
        EXPECT_EQ(d.EName->text(), QString::fromUtf8("Gdansk - Lódz"));
        test::SelectRows(d.LVMember, {"Anna"});
        d.BtnOK->click();
    });
    form->BtnNewDistributionList->click();
    // Drops the dialog captions.
    test::TakeShown();
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Anna", "Lukasz Wisniewski", "Gdansk - Lódz [Gruppe]"}));
    EXPECT_EQ(test::ContactField("Lukasz Wisniewski", "CELL_PHONE"), "+49 171 2222222");
    // ListsOf gives the stored Windows-1252 bytes, so the expectation is converted.
    EXPECT_EQ(ListsOf("Anna"), Utf8ToCp1252("Gdansk - Lódz;"));
}

TEST_F(AddressBookPage, ListColumnsAndBirthdayOrder)
{
    AddContact("Anna");
    AddContact("Bernd");
    AddContact("Carla");
    AddContact("Dora");
    // Birthdays chosen so that year order and day-month order differ.
    const std::pair<const char*, TDateTime> birthdays[] = {{"Anna", EncodeDate(1990, 2, 28)},
                                                           {"Bernd", EncodeDate(1980, 2, 29)},
                                                           {"Carla", EncodeDate(1950, 3, 1)},
                                                           {"Dora", EncodeDate(1999, 1, 5)}};
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    for (const auto& [name, date] : birthdays) {
        book.Locate("NAME", TValue(std::string(name)));
        book.Edit();
        book.FieldByName("BIRTHDAY").SetAsDateTime(date);
        book.Post();
    }
    form->FillAddressBookList();
    TSortedListView* list = form->LVAddressBook;
    // Expected widths of the six shown columns.
    const int widths[] = {130, 187, 160, 140, 140, 140};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(list->header()->sectionSize(c), widths[c]) << c;
    // "Mitglieder" carries data only: out of the shown columns, still with each row.
    EXPECT_EQ(list->columnCount(), 6);
    // The info tip gives the name and the full birthday.
    EXPECT_EQ(list->ListViewInfoTip(list->topLevelItem(0)),
              QStringLiteral("Name: Anna\nGeburtstag: 28.02.1990"));
    // "Geburtstag" sorts by day and month.
    list->ListViewColumnClick(5);
    // Sorted by day and month alone: 05.01, 28.02, 29.02, 01.03. By full date, with years 1950 to
    // 1999, the order would be exactly reversed.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dora", "Anna", "Bernd", "Carla"}));
}

TEST_F(AddressBookPage, SearchByInitialLettersAndByPart)
{
    AddContact("Hans Meier", "0171 1111111", "Familie;");
    AddContact("anna MEIER", "", "Chor;");
    AddContact("Meike");
    AddContact("Peter Schulz", "", "Sport;");
    AddContact("O'Brien");
    AddContact("100% Sicher");
    // Sixty extra contacts make the list longer than the view, so scrolling the found row to the
    // top can be checked.
    for (int i = 0; i < 60; ++i)
        AddContact("Nutzer " + std::to_string(100 + i));
    // A contact of profile 2 with its own list; after logging back in to profile 1, both must stay
    // out of every search.
    test::LogInAddressBookProfile(2);
    AddContact("Zoe Meier", "", "Fremd;");
    test::LogInAddressBookProfile(1);
    form->FillAddressBookList();
    // 69 = six named contacts + 60 more + the lists Familie, Chor and Sport. The profile 2 contact
    // and its list do not count.
    EXPECT_EQ(Count(), "69 Kontakte");

    // "Anfangsbuchstaben": the first row beginning with the text is selected and on top.
    QTest::keyClicks(form->ENameSearch, QStringLiteral("me"));
    // Only "Meike" begins with "me" regardless of case; names with "Meier" later in them are not
    // hits.
    ASSERT_EQ(test::SelectedNames(form->LVAddressBook), std::vector<std::string>{"Meike"});
    QTreeWidgetItem* meike = form->LVAddressBook->selectedItems().front();
    EXPECT_EQ(form->LVAddressBook->currentItem(), meike);
    EXPECT_EQ(form->LVAddressBook->visualItemRect(meike).top(), 0);
    // The initial-letter search only selects; the list and its count stay whole.
    EXPECT_EQ(Count(), "69 Kontakte");
    form->ENameSearch->clear();
    QTest::keyClicks(form->ENameSearch, QStringLiteral("O'B"));
    EXPECT_EQ(test::SelectedNames(form->LVAddressBook), std::vector<std::string>{"O'Brien"});
    // "O'Bx" begins no name, so the selection is cleared.
    QTest::keyClick(form->ENameSearch, Qt::Key_X);
    EXPECT_TRUE(test::SelectedNames(form->LVAddressBook).empty());

    // "Namensbestandteil": the profile's contacts containing the text in any case, and
    // their lists; the search text stays.
    form->ENameSearch->clear();
    QTest::keyClicks(form->ENameSearch, QStringLiteral("mei"));
    form->RBPartSearch->click();
    // The part search filters the list: contacts containing "mei" in any case, sorted regardless
    // of case, then their lists. Sport stays out since its member does not match, and the count
    // includes lists.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"anna MEIER", "Hans Meier", "Meike",
                                                "Chor [Gruppe]", "Familie [Gruppe]"}));
    EXPECT_EQ(Count(), "5 Kontakte");
    EXPECT_TRUE(test::SelectedNames(form->LVAddressBook).empty());
    // Quotes and percent signs are plain characters.
    const std::pair<QString, std::vector<std::string>> searches[] = {
        {QStringLiteral("o'b"), {"O'Brien"}},
        {QStringLiteral("'"), {"O'Brien"}},
        {QStringLiteral("%"), {"100% Sicher"}},
        {QStringLiteral("0%"), {"100% Sicher"}},
        {QStringLiteral("%%"), {}},
        {QStringLiteral("_"), {}},
    };
    for (const auto& [text, rows] : searches) {
        form->ENameSearch->clear();
        QTest::keyClicks(form->ENameSearch, text);
        EXPECT_EQ(Rows(), rows) << text.toStdString();
    }
    form->ENameSearch->clear();
    QTest::keyClicks(form->ENameSearch, QStringLiteral("x"));
    EXPECT_EQ(Count(), "0 Kontakte");
    // Back to initial letters: the whole list returns and the typed text is kept.
    form->RBNameSearch->click();
    EXPECT_EQ(Count(), "69 Kontakte");
    EXPECT_EQ(form->ENameSearch->text(), QStringLiteral("x"));
}

// Both searches find what the German order treats as the same letters, and umlauts also as
// they are spelt without them. Before, "oz" did not find "Özil", nor "mue" "Müller".
TEST_F(AddressBookPage, SearchFindsNamesAsTheGermanOrderReadsThem)
{
    // Names as the book stores them, in Windows-1252 bytes; the expected rows give them in UTF-8.
    for (const char* name : {"Mesut \xD6zil", "J\xFCrgen \xD6\xDFmann", "Karl M\xFCller",
                             "Moritz Mueller", "Ute Zeller"})
        AddContact(name);
    form->FillAddressBookList();
    struct Case
    {
        QString typed;
        std::vector<std::string> part;  // "Namensbestandteil"
        std::vector<std::string> start; // "Anfangsbuchstaben": the row selected
    };
    // The part search finds "Ö" by "o", "ß" by "ss", and "ü" by both "u" and "ue", so "mue"
    // matches one name with "ü" and one spelt "ue". The initial-letter search selects only where a
    // name begins with the text, so "oz" and "zel", which occur inside names, select nothing.
    const std::vector<Case> cases = {
        {QStringLiteral("oz"), {"Mesut Özil"}, {}},
        {QStringLiteral("\u00d6z"), {"Mesut Özil"}, {}},
        {QStringLiteral("ss"), {"Jürgen Ößmann"}, {}},
        {QStringLiteral("oss"), {"Jürgen Ößmann"}, {}},
        {QStringLiteral("mul"), {"Karl Müller"}, {}},
        {QStringLiteral("mue"), {"Karl Müller", "Moritz Mueller"}, {}},
        {QStringLiteral("j\u00fc"), {"Jürgen Ößmann"}, {"Jürgen Ößmann"}},
        {QStringLiteral("juer"), {"Jürgen Ößmann"}, {"Jürgen Ößmann"}},
        {QStringLiteral("kar"), {"Karl Müller"}, {"Karl Müller"}},
        {QStringLiteral("zel"), {"Ute Zeller"}, {}},
    };
    // Letters beyond ASCII arrive as a keyboard layout with them puts them in.
    const auto type = [this](const QString& text) {
        form->ENameSearch->clear();
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(form->ENameSearch, QString(ch));
            else
                form->ENameSearch->insert(QString(ch));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each mode gets the text typed afresh after the switch.
        form->RBPartSearch->click();
        type(c.typed);
        EXPECT_EQ(Rows(), c.part);
        form->RBNameSearch->click();
        type(c.typed);
        EXPECT_EQ(test::SelectedNames(form->LVAddressBook), c.start);
    }
}

TEST_F(AddressBookPage, DeleteContactsAndListsTogether)
{
    AddContact("Anna", "", "Chor;Sport;");
    AddContact("Bernd", "", "Chor;");
    AddContact("Carla");
    form->FillAddressBookList();
    // With nothing selected, the delete is refused.
    Answer("error", TMsgBox::mrOk);
    form->LVAddressBook->clearSelection();
    form->BtnDeleteContact->click();
    // A contact and a list deleted after one question. The list's name leaves its members' list
    // fields, and the member contacts stay.
    Select({"Carla", "Chor"});
    Answer("question", TMsgBox::mrYes);
    form->BtnDeleteContact->click();
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{Box("error", 11029), Box("question", 20801)}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bernd", "Sport [Gruppe]"}));
    EXPECT_EQ(ListsOf("Anna"), "Sport;");
    EXPECT_EQ(birthdayLists, 1);

    // Deleting a contact is a change the backup reminder counts.
    AppParam->SetLastAddrBookSave(kNow - 10);
    AppParam->SetLastAddrBookChange(kNow - 20);
    Select({"Bernd"});
    Answer("question", TMsgBox::mrYes);
    form->BtnDeleteContact->click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Sport [Gruppe]"}));
    EXPECT_EQ(AppParam->dtLastAddrBookChange, kNow);
    test::TakeShown();
}

TEST_F(AddressBookPage, SendToContactsHandsTheSelectionOn)
{
    AddContact("Anna", "0171 1111111", "Chor;");
    AddContact("Bernd");
    form->FillAddressBookList();
    // The button and the popup item each pass on the current selection, lists included, in list
    // order.
    Select({"Bernd", "Chor"});
    form->BtnSendSMSToContact->click();
    Select({"Anna"});
    QAction* item =
        form->PopupMenu->findChild<QAction*>(QStringLiteral("MenuItemSendSMSToContact"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(sentTo, (std::vector<std::string>{"Bernd", "Chor", "Anna"}));
    EXPECT_EQ(item->text(), QStringLiteral("SMS an Kontakt senden"));
}

TEST_F(AddressBookPage, BackupFollowsTheTaskPattern)
{
    AddContact("Anna");
    struct Case
    {
        // Per case: the runner's answers per attempt (runner result, result code), the
        // confirmation answer, the expected tasks, the confirmation count, the boxes shown and
        // whether the save date is set.
        std::vector<std::pair<int, int>> results;
        bool confirm;
        std::vector<int> tasks;
        int confirmations;
        std::vector<std::string> shown;
        bool saved;
    };
    // Outcome 2 ends silently without saving. Outcome 1 with code 0 reports success and saves.
    // Code 5 asks for confirmation and, if given, runs the task again; if refused, it stops. Codes
    // 11 and 99 give different error boxes.
    const Case cases[] = {
        {{{2, 0}}, true, {50442}, 0, {}, false},
        {{{1, 0}}, true, {50442}, 0, {Box("info", 30411)}, true},
        {{{1, 5}, {1, 0}}, true, {50442, 50442}, 1, {Box("info", 30411)}, true},
        {{{1, 5}}, false, {50442}, 1, {}, false},
        {{{1, 11}}, true, {50442}, 0, {Box("error", 10609)}, false},
        {{{1, 99}}, true, {50442}, 0, {Box("error", 10901)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks.size());
        // The save date is reset each case, so the check below sees only this case's save.
        AppParam->SetLastAddrBookSave(0);
        runner.Tasks.clear();
        runner.Results.assign(c.results.begin(), c.results.end());
        confirmAnswer = c.confirm;
        confirmations = 0;
        // Each expected box gets an OK queued under its kind, the text before ":".
        for (const std::string& box : c.shown)
            Answer(box.substr(0, box.find(':')).c_str(), TMsgBox::mrOk);
        form->BtnSaveContacts->click();
        EXPECT_EQ(runner.Tasks, c.tasks);
        EXPECT_EQ(confirmations, c.confirmations);
        EXPECT_EQ(test::TakeShown(), c.shown);
        EXPECT_EQ(AppParam->dtLastAddrBookSave, c.saved ? kNow : 0);
    }
}

TEST_F(AddressBookPage, RestoreAsksAndRefreshes)
{
    AddContact("Anna");
    form->FillAddressBookList();
    // The load task replaces the profile's contacts when it succeeds.
    runner.OnRun = [](int) {
        DataModuleAddresses->CDSAddressBook.DeleteVisibleRows();
        AddContact("Vom Server", "", "Gesichert;");
    };

    // No to the question: no task runs.
    Answer("question", TMsgBox::mrNo);
    form->BitBtn1->click();
    EXPECT_TRUE(runner.Tasks.empty());
    EXPECT_EQ(test::TakeShown(), std::vector<std::string>{Box("question", 20803)});

    // The first attempt answers code 5; the confirmation hook, true by default, allows a retry,
    // which succeeds, and the list is refilled from the loaded rows.
    runner.Results = {{1, 5}, {1, 0}};
    Answer("question", TMsgBox::mrYes);
    form->BitBtn1->click();
    EXPECT_EQ(runner.Tasks, (std::vector<int>{50443, 50443}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Vom Server", "Gesichert [Gruppe]"}));
    // Only the successful load refilled the birthdays so far.
    EXPECT_EQ(birthdayLists, 1);
    EXPECT_EQ(test::TakeShown(), std::vector<std::string>{Box("question", 20803)});

    runner.OnRun = nullptr;
    runner.Results = {{1, 11}};
    Answer("question", TMsgBox::mrYes);
    Answer("error", TMsgBox::mrOk);
    form->BitBtn1->click();
    runner.Results = {{1, 99}};
    Answer("question", TMsgBox::mrYes);
    Answer("error", TMsgBox::mrOk);
    form->BitBtn1->click();
    runner.Results = {{2, 0}};
    Answer("question", TMsgBox::mrYes);
    form->BitBtn1->click();
    // Every restore asks first, whether or not it then fails: codes 11 and 99 add their error
    // boxes, and outcome 2 adds none.
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{Box("question", 20803), Box("error", 10609),
                                        Box("question", 20803), Box("error", 10901),
                                        Box("question", 20803)}));
    EXPECT_EQ(birthdayLists, 2);
}

TEST_F(AddressBookPage, BackupReminderWhenDue)
{
    struct Case
    {
        double changedDaysAgo;
        double savedDaysAgo; // -1: never
        bool doNotRemind;
        bool shown;
    };
    // The reminder shows when the change is 3.5 days old and there was no save, or the save came
    // before it (5 days ago). It stays away when the change is only 2.5 days old, when the save
    // came at or after the change, or when reminders are off.
    const Case cases[] = {
        {3.5, -1, false, true}, {2.5, -1, false, false},  {3.5, 1, false, false},
        {3.5, 5, false, true},  {3.5, 3.5, false, false}, {10, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.changedDaysAgo) + " / " + std::to_string(c.savedDaysAgo));
        AppParam->SetLastAddrBookChange(kNow - c.changedDaysAgo);
        AppParam->SetLastAddrBookSave(c.savedDaysAgo < 0 ? 0 : kNow - c.savedDaysAgo);
        AppParam->SetDoNotRemindSaving(c.doNotRemind);
        // A rejected answer stands in for the reminder dialog.
        if (c.shown)
            ModalHook::PushAnswer("TFormAskForAddrBookSaving", QDialog::Rejected);
        // Called directly, so each case runs the page's show step.
        form->Page().TSAddressBookShow();
        EXPECT_EQ(test::TakeShown().size(), c.shown ? 1U : 0U);
    }

    // Shown when the page becomes visible; "Nicht mehr erinnern" is kept whatever the button.
    AppParam->SetLastAddrBookChange(EncodeDate(2026, 3, 1) + 0.3);
    AppParam->SetLastAddrBookSave(0);
    AppParam->SetDoNotRemindSaving(false);
    Drive<TFormAskForAddrBookSaving>("TFormAskForAddrBookSaving", [](TFormAskForAddrBookSaving& d) {
        EXPECT_EQ(d.LText->text().toStdString(),
                  Cp1252ToUtf8(Format(LoadStr(51506), std::string("01.03.2026"))));
        d.CBDoNotRemind->click();
        d.BtnCancel->click();
    });
    // Hiding and showing the form runs the show step again; processEvents lets it finish.
    form->hide();
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(AppParam->bDoNotRemindSaving);
    EXPECT_EQ(test::TakeShown().size(), 1U);
    // With the box kept, the next show is silent.
    form->Page().TSAddressBookShow();
    EXPECT_TRUE(test::TakeShown().empty());

    // "Sichern" runs the backup.
    AppParam->SetDoNotRemindSaving(false);
    // A success result for the backup that "Sichern" starts, and an OK for its info box.
    runner.Results = {{1, 0}};
    Answer("info", TMsgBox::mrOk);
    Drive<TFormAskForAddrBookSaving>("TFormAskForAddrBookSaving",
                                     [](TFormAskForAddrBookSaving& d) { d.BtnSave->click(); });
    form->Page().TSAddressBookShow();
    EXPECT_EQ(runner.Tasks, std::vector<int>{50442});
    // The box was not ticked, so the setting stays off; the save date moves to now and the
    // reminder is no longer due.
    EXPECT_FALSE(AppParam->bDoNotRemindSaving);
    EXPECT_EQ(AppParam->dtLastAddrBookSave, kNow);
    EXPECT_FALSE(AppParam->IsAddrBookSaveReminderDue());
    test::TakeShown();
}

TEST_F(AddressBookPage, NameClashDialogButtonsAndResults)
{
    AddContact("Anna");
    AddContact("Bernd", "", "Chor;");
    using D = TFormWhatDoWithContact;
    struct Case
    {
        // A pointer to the button member, so one driver clicks each button in turn.
        QPushButton* D::*button;
        int result;
    };
    // Each button gives its own result from Ask.
    const Case cases[] = {{&D::BtnReplace, D::mrOk},
                          {&D::BtnIgnore, D::mrIgnore},
                          {&D::BtnReplaceAll, D::mrYesToAll},
                          {&D::BtnIgnoreAll, D::mrNoToAll}};
    for (const Case& c : cases) {
        Drive<D>("TFormWhatDoWithContact", [&c](D& d) {
            EXPECT_FALSE(d.EName->isEnabled());
            EXPECT_FALSE(d.BtnOK->isVisible());
            (d.*c.button)->click();
        });
        std::string name = "Anna";
        EXPECT_EQ(D::Ask(name, false), c.result);
        // Without renaming, the in/out name stays as passed.
        EXPECT_EQ(name, "Anna");
    }
    Drive<D>("TFormWhatDoWithContact", [](D& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    std::string name = "Anna";
    // Escape cancels.
    EXPECT_EQ(D::Ask(name, false), D::mrCancel);

    // "umbenennen": the name field opens with its text selected; "Abbrechen" goes back;
    // OK refuses a name that exists, an empty one or one with ";".
    Answer("error", TMsgBox::mrOk);
    Answer("error", TMsgBox::mrOk);
    Answer("error", TMsgBox::mrOk);
    Drive<D>("TFormWhatDoWithContact", [](D& d) {
        // Rename mode shows only the name field, OK and Cancel, with the whole name selected for
        // overtyping.
        d.BtnRename->click();
        EXPECT_TRUE(d.EName->isEnabled());
        EXPECT_EQ(d.EName->selectedText(), QStringLiteral("Anna"));
        EXPECT_FALSE(d.BtnRename->isVisible());
        EXPECT_FALSE(d.BtnReplace->isVisible());
        EXPECT_FALSE(d.BtnIgnore->isVisible());
        EXPECT_TRUE(d.BtnOK->isVisible());
        EXPECT_FALSE(d.BtnReplaceAll->isEnabled());
        QTest::keyClicks(d.EName, QStringLiteral("Neu"));
        // Cancel in rename mode restores the name and the buttons without closing the dialog.
        d.BtnCancel->click();
        EXPECT_EQ(d.EName->text(), QStringLiteral("Anna"));
        EXPECT_FALSE(d.EName->isEnabled());
        EXPECT_TRUE(d.BtnRename->isVisible());
        d.BtnRename->click();
        QTest::keyClicks(d.EName, QStringLiteral("chor"));
        d.BtnOK->click();
        d.EName->clear();
        d.BtnOK->click();
        d.EName->setText(QStringLiteral("A;B"));
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.EName->setText(QStringLiteral("Anna (neu)"));
        d.BtnOK->click();
    });
    name = "Anna";
    EXPECT_EQ(D::Ask(name, false), D::mrOk);
    // The accepted new name comes back through the parameter.
    EXPECT_EQ(name, "Anna (neu)");

    // A clash with a list says so.
    Drive<D>("TFormWhatDoWithContact", [](D& d) {
        EXPECT_EQ(d.LText->text(), LoadQStr(30413));
        EXPECT_EQ(d.BtnReplace->text(), LoadQStr(51503));
        d.BtnReplace->click();
    });
    name = "Chor";
    // true marks a clash with a list; the text and the Replace label then come from other strings.
    EXPECT_EQ(D::Ask(name, true), D::mrOk);
    // Seven dialogs: the four buttons, Escape, the rename round and the list clash. The three
    // refusals appear within the rename round.
    EXPECT_EQ(
        test::TakeShown(),
        (std::vector<std::string>{"TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt",
                                  Box("error", 11031), Box("error", 11023), Box("error", 11507),
                                  "TFormWhatDoWithContact: Parvion RIZ Avivaze - Neuer Kontakt"}));
}

// Names with umlauts stand with their base letters, as German users look for them: in the
// address book's list and in the receivers' choice " An...   ".
TEST_F(AddressBookPage, NamesSortAsGermanUsersExpect)
{
    for (const char* name :
         {"Zander", "Ärztehaus", "Anna", "Öztürk", "Otto", "Übel", "Uwe", "ändern", "Ina"})
        AddContact(Utf8ToCp1252(name), "0171 1111111");
    form->FillAddressBookList();
    // Umlauts sort as their base letters and case is ignored: "ändern" comes first because after
    // "an" its "d" precedes "n".
    const std::vector<std::string> expected = {"ändern", "Anna", "Ärztehaus", "Ina",   "Otto",
                                               "Öztürk", "Übel", "Uwe",       "Zander"};
    EXPECT_EQ(Rows(), expected);
    std::vector<std::string> offered;
    // The receivers' choice dialog is read and closed; the same order is expected there.
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [&](TFormSMSAddressBook& d) {
        offered = ListRows(d.ListView1);
        d.reject();
    });
    TFormSMSAddressBook choice;
    choice.Execute();
    EXPECT_EQ(offered, expected);
}

// A birthday as people type it into the contact dialog's three fields, starting in the day
// field: what each field holds and the birthday the dialog gives the contact.
TEST(ContactBirthday, TypedAsPeopleTypeIt)
{
    // Not a fixture test, so it sets up the application, prompts, clock, data and profile itself
    // and stops them at the end.
    test::GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    DialogDriver::Clear();
    Clock::SetNow(kNow);
    test::TDataEnvironment env(test::TempDir("riz-contact-birthday"));
    env.Start(true);
    test::LogInAddressBookProfile(1);
    // Keys as typed from the day field: "." moves on, two digits fill a field and move on, and
    // "\b" is Backspace. A pasted date is split over the fields. "70" becomes 1970 since 2070 lies
    // after the clock's date.
    const struct
    {
        const char* what;
        QString keys;
        QString paste;
        QString day, month, year;
        const char* stored;
    } cases[] = {
        {"one digit each, dots between", "5.3.1985", "", "5", "3", "1985", "05.03.1985"},
        {"two digits each", "05.03.1985", "", "05", "03", "1985", "05.03.1985"},
        {"digits only", "05031985", "", "05", "03", "1985", "05.03.1985"},
        {"a date pasted into the day field", "", "05.03.1985", "05", "03", "1985", "05.03.1985"},
        {"Backspace in an empty field goes back", "5.3.\b\b4.1985", "", "5", "4", "1985",
         "05.04.1985"},
        {"Backspace in a field with text stays there", "5.3.19\b\b1985", "", "5", "3", "1985",
         "05.03.1985"},
        // A birthday lies in the past: "70" is 1970, not the year 70.
        {"a two-digit year", "5.3.70", "", "5", "3", "70", "05.03.1970"},
        {"an ISO date pasted into the day field", "", "1970-03-05", "05", "03", "1970",
         "05.03.1970"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TContactValues values;
        values.Name = "Hans Meier";
        TFormContactProperties form(TFormContactProperties::cmNew, values);
        DialogDriver::Push("TFormContactProperties", [&c](QDialog& d) {
            auto& f = static_cast<TFormContactProperties&>(d);
            // Focus goes to the day field before any key.
            test::FocusField(f.EDay);
            test::TypeKeys(c.keys);
            if (!c.paste.isEmpty())
                test::Paste(c.paste);
            EXPECT_EQ(f.EDay->text(), c.day);
            EXPECT_EQ(f.EMonth->text(), c.month);
            EXPECT_EQ(f.EYear->text(), c.year);
            f.BtnOK->click();
            // Closes a dialog left open so Execute returns; the assert below then fails the case.
            if (d.isVisible())
                d.reject();
        });
        // Execute runs the dialog modally, and the queued driver acts inside it.
        ASSERT_EQ(form.Execute(), QDialog::Accepted);
        EXPECT_TRUE(form.Values().HasBirthday);
        EXPECT_EQ(FormatBirthday(form.Values().Birthday), c.stored);
    }
    env.Stop();
    Clock::Reset();
}

// A number beginning with "00" in any of the contact's number fields is offered in its "+"
// form before anything is stored: Yes stores the "+" form, No keeps the dialog open.
TEST(ContactNumbers, ANumberBeginningWith00IsOfferedInItsPlusForm)
{
    test::GuiApp();
    ModalHook::Clear();
    ModalHook::ClearHistory();
    DialogDriver::Clear();
    Clock::SetNow(kNow);
    test::TDataEnvironment env(test::TempDir("riz-contact-00"));
    env.Start(true);
    test::LogInAddressBookProfile(1);
    // The expected question for the "00" number and its "+" form, converted to UTF-8 because the
    // history holds Windows-1252.
    const std::string question =
        Cp1252ToUtf8(PlusFormQuestion("0049 172 5555555", "+49 172 5555555"));
    for (const char* field : {"ECellPhone", "EHomePhone", "EWorkPhone"}) {
        SCOPED_TRACE(field);
        TContactValues values;
        values.Name = "Hans Meier";
        TFormContactProperties form(TFormContactProperties::cmNew, values);
        DialogDriver::Push("TFormContactProperties", [&](QDialog& d) {
            auto& f = static_cast<TFormContactProperties&>(d);
            // Picks the field under test by its name.
            QLineEdit* edit = std::string(field) == "ECellPhone"   ? f.ECellPhone
                              : std::string(field) == "EHomePhone" ? f.EHomePhone
                                                                   : f.EWorkPhone;
            edit->setText(QStringLiteral("0049 172 5555555"));
            // No to the offer: the dialog stays and the text is unchanged.
            ModalHook::PushAnswer("question", TMsgBox::mrNo);
            f.BtnOK->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(edit->text(), QStringLiteral("0049 172 5555555"));
            // Yes: the "+" form is taken and the dialog closes.
            ModalHook::PushAnswer("question", TMsgBox::mrYes);
            f.BtnOK->click();
            if (d.isVisible())
                d.reject();
        });
        ASSERT_EQ(form.Execute(), QDialog::Accepted);
        std::vector<std::string> asked;
        for (const ModalHook::Record& r : ModalHook::History())
            if (r.kind == "question")
                asked.push_back(Cp1252ToUtf8(r.text));
        ModalHook::ClearHistory();
        // Asked once per click, so twice per field.
        EXPECT_EQ(asked, (std::vector<std::string>{question, question}));
        const TContactValues& v = form.Values();
        const std::string stored = std::string(field) == "ECellPhone"   ? v.CellPhone
                                   : std::string(field) == "EHomePhone" ? v.HomePhone
                                                                        : v.WorkPhone;
        EXPECT_EQ(stored, "+49 172 5555555");
    }
    env.Stop();
    Clock::Reset();
}

} // namespace
} // namespace riz

namespace riz {

// A name that is not stored as typed and clashes is refused naming the typed name and what it
// becomes: two Chinese names both become "??", and "refused: the name exists" alone did not
// tell the user why "王芳" clashed with "张伟". Other refusals keep their messages.
TEST(EntryNameMessage, NamesTheTypedNameAndWhatItBecomes)
{
    const struct
    {
        int Error;
        QString Typed;
        QString Message;
    } cases[] = {
        {11031, QStringLiteral("王芳"), ToQString(Format(LoadStr(53140), "\x01", "??"))},
        {11031, QStringLiteral("Ayşe"), ToQString(Format(LoadStr(53140), "\x01", "Ayse"))},
        {11031, QStringLiteral("Anna😀"), ToQString(Format(LoadStr(53140), "\x01", "Anna"))},
        {11031, QStringLiteral("Familie"), LoadQStr(11031)},
        {11031, QStringLiteral("Jürgen Größmann"), LoadQStr(11031)},
        {11507, QStringLiteral("王;芳"), LoadQStr(11507)},
        {11023, QString(), LoadQStr(11023)},
    };
    for (const auto& c : cases) {
        QString expected = c.Message;
        // Puts the typed name where the marker stands.
        expected.replace(QChar(1), c.Typed);
        EXPECT_EQ(EntryNameMessage(c.Error, c.Typed).toStdString(), expected.toStdString())
            << c.Typed.toStdString();
    }
    // The message opens with the typed name in quotes, followed by its stored form.
    EXPECT_TRUE(EntryNameMessage(11031, QStringLiteral("王芳"))
                    .startsWith(QStringLiteral("Der eingegebene Name \"王芳\" wird als \"??\"")));
}

// The box the contact dialog and the new-list dialog show for such a clash names the typed
// name as typed.
TEST_F(AddressBookPage, TwoNamesThatBecomeTheSameAreToldApart)
{
    AddContact("??", "0171 1111111"); // "张伟", stored so
    // The current unexpected-prompt handler is saved and attended mode is switched on, so real
    // message boxes appear; both are restored below.
    const ModalHook::UnexpectedHandler unexpected = ModalHook::OnUnexpected();
    ModalHook::SetUnattended(false);
    std::vector<std::string> boxes;
    QTimer returns;
    // Every 50 ms the active modal message box, if any, has its text recorded and is closed with
    // Return.
    QObject::connect(&returns, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back(box->text().toStdString());
        QTest::keyClick(box, Qt::Key_Return);
    });
    returns.start(50);
    Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        d.EName->setFocus();
        test::TypeText(d.EName, QStringLiteral("王芳"));
        // The field already shows the stored form.
        EXPECT_EQ(d.EName->text(), QStringLiteral("??")); // the field shows what is stored
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.BtnCancel->click();
    });
    form->BtnNewContact->click();
    Drive<TFormNewGroup>("TFormNewGroup", [](TFormNewGroup& d) {
        d.EName->setFocus();
        test::TypeText(d.EName, QStringLiteral("李娜"));
        test::SelectRows(d.LVMember, {"??"});
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.BtnCancel->click();
    });
    form->BtnNewDistributionList->click();
    returns.stop();
    ModalHook::SetUnattended(true, unexpected);
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         EntryNameMessage(11031, QStringLiteral("王芳")).toStdString(),
                         EntryNameMessage(11031, QStringLiteral("李娜")).toStdString()}));
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_NE(boxes[0].find("\"王芳\" wird als \"??\""), std::string::npos);
    EXPECT_NE(boxes[1].find("\"李娜\" wird als \"??\""), std::string::npos);
    // Neither attempt stored anything.
    EXPECT_EQ(test::ContactNames(), std::vector<std::string>{"??"});
}

} // namespace riz
