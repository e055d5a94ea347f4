// The receiver field: normalised when it is left and at a send, resolved into receiver rows,
// checked; the "An..." and choice dialogs driven as a user would; "SMS an Kontakt senden".
#include "data/datamoduleaddresses.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/formselectreceiver.h"
#include "sms/formsmsaddressbook.h"
#include "sms/recipients.h"
#include "sms/smspage.h"
#include "tests/data/dataenv.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "widgets/sortedlistview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace riz {
namespace {

using test::AddContact;
using test::Box;
using test::Drive;

TEST(ReceiverText, Normalised)
{
    const std::pair<std::string, std::string> cases[] = {
        {"hans, 0172 555 5555 ;; peter", "hans;0172 555 5555;peter;"},
        {"  ;, Anna  Maria ;", "Anna Maria;"},
        {"Anna", "Anna;"},
        {" ; ,, ", ""},
        {"a ; ; b", "a;b;"},
        {"0172  555", "0172 555;"},
    };
    for (const auto& [typed, normalised] : cases)
        EXPECT_EQ(NormaliseReceiverText(typed), normalised) << typed;
}

class Recipients : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-recipients"));
        env->Start(true);
        test::LogInAddressBookProfile(1);
        page = std::make_unique<TSMSPage>();
        recipients = std::make_unique<TRecipients>(*page);
        TSMSPage::THooks hooks;
        hooks.EReceiverChange = [this] { recipients->EReceiverChange(); };
        hooks.EReceiverExit = [this] { recipients->EReceiverExit(); };
        hooks.BtnTo = [this] { recipients->BtnToClick(); };
        page->InstallHooks(hooks);
        recipients->InstallHooks({[this] { ++smsPageShown; }});
    }
    void TearDown() override
    {
        recipients.reset();
        page.reset();
        env.reset();
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    void Type(const std::string& text) { page->SetReceiverText(text); }
    const std::string& Field() const { return page->EReceiver.Text; }
    // The receiver rows as "name=number".
    static std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
        int id = 0;
        for (r.First(); !r.Eof(); r.Next()) {
            EXPECT_GT(r.FieldByName("RECEIVER_ID").AsInteger(), id);
            id = r.FieldByName("RECEIVER_ID").AsInteger();
            EXPECT_EQ(r.FieldByName("RESPONSE_CODE").AsInteger(), -1);
            rows.push_back(r.FieldByName("RECEIVER_NAME").AsString() + "=" +
                           r.FieldByName("RECEIVER_NUMBER").AsString());
        }
        return rows;
    }
    // What a send does with the field: normalise it, then build and check the rows.
    bool Send()
    {
        page->ReceiverExit();
        return recipients->CheckReceivers(Field(), TReceiverText::Field);
    }
    // The choice dialog's next run picks the row of that name, or cancels.
    static void ChooseInDialog(std::optional<std::string> name)
    {
        Drive<TFormSelectReceiver>("TFormSelectReceiver", [name](TFormSelectReceiver& d) {
            if (!name) {
                d.BtnCancel->click();
                return;
            }
            test::SelectRows(d.LVNames, {*name});
            d.BtnOK->click();
        });
    }

    std::unique_ptr<test::TDataEnvironment> env;
    std::unique_ptr<TSMSPage> page;
    std::unique_ptr<TRecipients> recipients;
    int smsPageShown = 0;
};

// The worked cases: the field after leaving it, and a send of it.
TEST_F(Recipients, WorkedCases)
{
    struct Contact
    {
        std::string name, cell, lists;
    };
    struct Case
    {
        const char* what;
        std::vector<Contact> contacts;
        std::string typed;
        std::string field;                  // after leaving the field
        std::vector<std::string> exitShown; // prompts on leaving it
        std::optional<std::string> choice;  // the choice dialog's answer, if it opens
        int question;                       // answer to 20601, if asked (0: not asked)
        bool sent;                          // CheckReceivers
        std::vector<std::string> rows;      // receiver rows
        std::vector<std::string> sendShown; // prompts at sending
    };
    const std::vector<Case> cases = {
        {"names completed, a number kept",
         {{"Hans Meier", "0171 1111111", ""}, {"Peter Schulz", "0160 2222222", ""}},
         "hans, 0172 555 5555 ;; peter",
         "Hans Meier;0172 555 5555;Peter Schulz;",
         {},
         {},
         0,
         true,
         {"Hans Meier=+491711111111", "0172 555 5555=+491725555555", "Peter Schulz=+491602222222"},
         {}},
        {"a number of a contact turns into its name, a repeat",
         {{"Hans Meier", "0172 5555555", ""}, {"Peter Schulz", "0160 2222222", ""}},
         "hans, 0172 555 5555 ;; peter",
         "Hans Meier;Peter Schulz;",
         {Box("error", 11019)},
         {},
         0,
         true,
         {"Hans Meier=+491725555555", "Peter Schulz=+491602222222"},
         {}},
        {"a later match without number is taken; it has no number at sending",
         {{"Hans", "0171 1111111", ""}, {"Hansi", "", ""}},
         "Han",
         "Hansi;",
         {},
         {},
         0,
         false,
         {"Hansi=+"},
         {"error: " + Cp1252ToUtf8(Format(LoadStr(11011), std::string("Hansi;")))}},
        {"one contact and one list: kept as typed, chosen at sending",
         {{"Chorleiterin", "0171 1111111", ""}, {"Anna", "0172 2222222", "Chor;"}},
         "chor",
         "chor;",
         {},
         std::string("Chor"),
         0,
         true,
         {"Anna=+491722222222"},
         {"TFormSelectReceiver: Parvion RIZ Avivaze - Empfängerauswahl"}},
        {"a member also named directly: asked, sent once",
         {{"Anna", "0171 1111111", "Chor;"}, {"Bernd", "0172 2222222", "Chor;"}},
         "Chor; Bernd",
         "Chor;Bernd;",
         {},
         {},
         6,
         true,
         {"Anna=+491711111111", "Bernd=+491722222222"},
         {"question: " + Cp1252ToUtf8(Format(LoadStr(20601), std::string("Bernd;")))}},
        {"a member also named directly: No stops",
         {{"Anna", "0171 1111111", "Chor;"}, {"Bernd", "0172 2222222", "Chor;"}},
         "Chor; Bernd",
         "Chor;Bernd;",
         {},
         {},
         7,
         false,
         {"Anna=+491711111111", "Bernd=+491722222222"},
         {"question: " + Cp1252ToUtf8(Format(LoadStr(20601), std::string("Bernd;")))}},
        {"a typed number of a contact is not offered for choice",
         {{"Hans Meier", "0172/5555555", ""}, {"Hans Meierhofer", "0171 1111111", ""}},
         "+49 172 5555555",
         "Hans Meier;",
         {},
         {},
         0,
         true,
         {"Hans Meier=+491725555555"},
         {}},
        {"a contact without number",
         {{"Anna", "", ""}, {"Bernd", "0172 2222222", ""}},
         "Anna; Bernd",
         "Anna;Bernd;",
         {},
         {},
         0,
         false,
         {"Anna=+", "Bernd=+491722222222"},
         {"error: " + Cp1252ToUtf8(Format(LoadStr(11011), std::string("Anna;")))}},
        {"a list of members without numbers adds no row",
         {{"Anna", "", "Leer;"}, {"Bernd", "", "Leer;"}},
         "leer",
         "Leer;",
         {},
         {},
         0,
         true,
         {},
         {}},
        {"cancel in the choice dialog stops without a message",
         {{"Anna Meier", "0171 1111111", ""}, {"Anna Schulz", "0172 2222222", ""}},
         "Anna",
         "Anna;",
         {},
         std::nullopt,
         0,
         false,
         {},
         {"TFormSelectReceiver: Parvion RIZ Avivaze - Empfängerauswahl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataModuleAddresses->CDSAddressBook.DeleteVisibleRows();
        for (const Contact& contact : c.contacts)
            AddContact(contact.name, contact.cell, contact.lists);
        Type(c.typed);
        if (!c.exitShown.empty())
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        page->ReceiverExit();
        EXPECT_EQ(Field(), c.field);
        EXPECT_EQ(test::TakeShown(), c.exitShown);

        // The send: with the focus still in the field, the normalisation runs again.
        const bool choiceOpens =
            !c.sendShown.empty() && c.sendShown.front().rfind("TFormSelectReceiver", 0) == 0;
        if (choiceOpens)
            ChooseInDialog(c.choice);
        if (c.question != 0)
            ModalHook::PushAnswer("question", c.question);
        if (!c.sendShown.empty() && c.sendShown.front().rfind("error", 0) == 0)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        EXPECT_EQ(Send(), c.sent);
        EXPECT_EQ(Field(), c.field);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(test::TakeShown(), c.sendShown);
    }
}

TEST_F(Recipients, TypedNumberResolvedAtTheSendItself)
{
    AddContact("Hans Meier", "0172/5555555");
    AddContact("Hans Meierhofer", "0171 1111111");
    // Ctrl+Enter with the focus in the field: the send's own normalisation turns the number
    // into the name, and that name is then not offered for choice.
    Type("+49 172 5555555");
    EXPECT_TRUE(Send());
    EXPECT_EQ(Field(), "Hans Meier;");
    EXPECT_EQ(Rows(), std::vector<std::string>{"Hans Meier=+491725555555"});
    EXPECT_TRUE(test::TakeShown().empty());

    // Typed by name, the same entry fits two contacts: chosen at sending.
    Type("Hans Meier");
    page->ReceiverExit();
    ChooseInDialog(std::string("Hans Meierhofer"));
    EXPECT_TRUE(Send());
    EXPECT_EQ(Rows(), std::vector<std::string>{"Hans Meierhofer=+491711111111"});
    EXPECT_EQ(
        test::TakeShown(),
        std::vector<std::string>{"TFormSelectReceiver: Parvion RIZ Avivaze - Empfängerauswahl"});
}

// A contact named "Meier, Hans" stays one receiver: typed, counted and sent, also beside other
// entries separated by ",". Before, the field became "Meier;Hans;", the cost line counted
// three receivers and two choice dialogs followed.
TEST_F(Recipients, ANameWithACommaStaysOneReceiver)
{
    AddContact("Meier, Hans", "0172 5555555");
    AddContact("Hans Schulz", "0171 1111111");
    AddContact("Anna", "0160 2222222", "Chor, Sopran;");
    const std::pair<std::string, std::string> cases[] = {
        {"Meier, Hans", "Meier, Hans;"},
        {"meier, hans, Anna", "Meier, Hans;Anna;"},
        {"Anna,Meier, Hans", "Anna;Meier, Hans;"},
        {"Chor, Sopran", "Chor, Sopran;"},
    };
    for (const auto& [typed, field] : cases) {
        SCOPED_TRACE(typed);
        Type(typed);
        EXPECT_EQ(page->ReceiverCount, typed.find("Anna") != std::string::npos ? 2 : 1);
        EXPECT_TRUE(Send());
        EXPECT_EQ(Field(), field);
    }
    Type("Meier, Hans");
    EXPECT_TRUE(Send());
    EXPECT_EQ(Rows(), std::vector<std::string>{"Meier, Hans=+491725555555"});
    EXPECT_TRUE(test::TakeShown().empty());
}

// A program that runs for weeks resolves receivers for every send; the rows of the earlier
// sends must not pile up behind the current ones.
TEST_F(Recipients, EarlierSendsLeaveNothingBehind)
{
    AddContact("Hans Meier", "0172/5555555");
    for (int i = 0; i < 50; ++i) {
        Type("Hans Meier; 0171 1111111; 0160 2222222");
        ASSERT_TRUE(Send());
    }
    TClientDataSet& rows = DataModuleSMS->CDSSMSReceiver;
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.TotalRecordCount(), 3);
    EXPECT_LE(rows.ChangeCount(), 3u);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Hans Meier=+491725555555", "0171 1111111=+491711111111",
                                        "0160 2222222=+491602222222"}));
}

TEST_F(Recipients, ChosenTextIsLeftAsItIs)
{
    AddContact("Anna Meier", "0171 1111111", "Chor;");
    AddContact("Anna Schulz", "0172 2222222", "Chor;");
    AddContact("Bernd", "", "");
    // "An..." on an empty field: the text it puts there is neither normalised nor asked about.
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
        EXPECT_EQ(test::ListRows(d.ListView1),
                  (std::vector<std::string>{"Anna Meier", "Anna Schulz", "Chor [Gruppe]"}));
        test::SelectRows(d.ListView1, {"Anna Schulz", "Chor"});
        d.BtnOK->click();
    });
    page->BtnToClick();
    EXPECT_EQ(Field(), "Anna Schulz;Chor;");
    EXPECT_TRUE(DataModuleSMS->ReceiverChosen);
    EXPECT_EQ(recipients->ChosenReceiverText, "Anna Schulz;Chor;");
    page->ReceiverExit();
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    EXPECT_TRUE(Send());
    EXPECT_EQ(Field(), "Anna Schulz;Chor;");
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Anna Schulz=+491722222222", "Anna Meier=+491711111111"}));
    EXPECT_EQ(
        test::TakeShown(),
        (std::vector<std::string>{
            "TFormSMSAddressBook: Parvion RIZ Avivaze - Empfänger auswählen",
            "question: " + Cp1252ToUtf8(Format(LoadStr(20601), std::string("Anna Schulz;")))}));

    // Edited, it is the user's own text again; edited back, it counts as chosen again.
    Type("Anna Schulz;Chor;x");
    EXPECT_FALSE(DataModuleSMS->ReceiverChosen);
    Type("Anna Schulz;Chor;");
    EXPECT_TRUE(DataModuleSMS->ReceiverChosen);

    // "An..." on a typed field adds to it without repeats, and the field stays the user's.
    Type("0172 2222222;");
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
        test::SelectRows(d.ListView1, {"Anna Meier", "Anna Schulz"});
        d.BtnOK->click();
    });
    page->BtnToClick();
    EXPECT_EQ(Field(), "0172 2222222;Anna Meier;");
    EXPECT_FALSE(DataModuleSMS->ReceiverChosen);
    EXPECT_EQ(recipients->ChosenReceiverText, "");
    test::TakeShown();
}

TEST_F(Recipients, AddressBookDialogAsTheUserSeesIt)
{
    // An empty address book: the three texts instead of the list.
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
        EXPECT_TRUE(d.AddressBookEmpty());
        const QString shown = d.Pages->currentWidget()->findChildren<QLabel*>().front()->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("Leider ist Ihr Adressbuch noch leer!")));
        d.BtnCancel->click();
    });
    page->BtnToClick();
    EXPECT_EQ(Field(), "");

    AddContact("Anna", "0171 1111111", "Familie;");
    AddContact("Bernd", "", "Familie;");
    for (int i = 0; i < 40; ++i)
        AddContact("Nutzer " + std::to_string(100 + i), "0160 " + std::to_string(1000000 + i));
    AddContact("Martha", "0172 2222222", "Sport;");
    AddContact("Zoe", "0173 3333333");
    // Typing brings the first name that begins with the text to the top; a double click
    // takes it, a second time without a repeat.
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
        EXPECT_EQ(d.focusWidget(), d.ESearch);
        QTest::keyClicks(d.ESearch, QStringLiteral("ma"));
        ASSERT_EQ(test::SelectedNames(d.ListView1), std::vector<std::string>{"Martha"});
        QTreeWidgetItem* martha = d.ListView1->selectedItems().front();
        EXPECT_EQ(d.ListView1->visualItemRect(martha).top(), 0);
        QTest::keyClick(d.ESearch, Qt::Key_Backspace);
        QTest::keyClick(d.ESearch, Qt::Key_Backspace);
        EXPECT_TRUE(test::SelectedNames(d.ListView1).empty());
        d.BtnOK->click(); // nothing selected: nothing happens
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(d.ESearch, QStringLiteral("FAM"));
        EXPECT_EQ(test::SelectedNames(d.ListView1), std::vector<std::string>{"Familie"});
        test::DoubleClickRow(d.ListView1, d.ListView1->selectedItems().front());
    });
    page->BtnToClick();
    EXPECT_EQ(Field(), "Familie;");
    Drive<TFormSMSAddressBook>("TFormSMSAddressBook", [](TFormSMSAddressBook& d) {
        QTest::keyClicks(d.ESearch, QStringLiteral("f"));
        test::DoubleClickRow(d.ListView1, d.ListView1->selectedItems().front());
    });
    page->BtnToClick();
    EXPECT_EQ(Field(), "Familie;");
    test::TakeShown();
}

TEST_F(Recipients, ChoiceDialogListsContactsThenListsBeginningWithTheEntry)
{
    AddContact("Anna Chorleiter", "0171 1111111", "Chor;");
    AddContact("Bernd", "0172 2222222", "Kirchenchor;Chorprobe;");
    std::string entry = "chor";
    Drive<TFormSelectReceiver>("TFormSelectReceiver", [](TFormSelectReceiver& d) {
        EXPECT_EQ(
            test::ListRows(d.LVNames),
            (std::vector<std::string>{"Anna Chorleiter", "Chor [Gruppe]", "Chorprobe [Gruppe]"}));
        EXPECT_EQ(d.LVNames->topLevelItem(0)->text(1), QStringLiteral("0171 1111111"));
        d.BtnOK->click(); // no row selected
        EXPECT_TRUE(d.isVisible());
        test::DoubleClickRow(d.LVNames, d.LVNames->topLevelItem(2));
    });
    EXPECT_TRUE(ChooseReceiver(entry));
    EXPECT_EQ(entry, "Chorprobe");
    EXPECT_EQ(
        test::TakeShown(),
        std::vector<std::string>{"TFormSelectReceiver: Parvion RIZ Avivaze - Empfängerauswahl"});
    // A name found from a typed number needs no choice.
    DataModuleAddresses->NumberResolvedNames = "Bernd;Anna Chorleiter;";
    entry = "anna chorleiter";
    EXPECT_TRUE(ChooseReceiver(entry));
    EXPECT_EQ(entry, "anna chorleiter");
    EXPECT_TRUE(test::TakeShown().empty());
}

TEST_F(Recipients, SendToContactsFromTheAddressBook)
{
    const auto row = [](const char* name, const char* cell, bool group) {
        TAddressRow r;
        r.Name = name;
        r.CellPhone = cell;
        r.IsGroup = group;
        return r;
    };
    Type("vorher;");
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    recipients->BtnSendSMSToContactClick({});
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    recipients->BtnSendSMSToContactClick({row("Bernd", "", false)});
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{Box("error", 11029), Box("error", 11030)}));
    EXPECT_EQ(Field(), "");
    EXPECT_EQ(smsPageShown, 0);

    recipients->BtnSendSMSToContactClick(
        {row("Anna", "0171 1111111", false), row("Bernd", "", false), row("Chor", "", true)});
    EXPECT_EQ(Field(), "Anna;Chor;");
    EXPECT_TRUE(DataModuleSMS->ReceiverChosen);
    EXPECT_EQ(recipients->ChosenReceiverText, "Anna;Chor;");
    EXPECT_EQ(smsPageShown, 1);
}

TEST_F(Recipients, RowsCheckedAndRepeatsRemoved)
{
    AddContact("Anna", "+49 (0)171 111-1111", "A;B;");
    AddContact("Bernd", "0172 2222222", "B;");
    AddContact("Carla", "0172/2222222", "A;");
    // A text not passed through the field: its last entry lacks the ";" and is ignored.
    DataModuleSMS->ReceiverChosen = true;
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    EXPECT_TRUE(recipients->CheckReceivers("A;B;0171 1111111;rest", TReceiverText::Field));
    // Numbers stored without separators; each number once, the names of the first repeats
    // in the order of the numbers' first rows.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna=+491711111111", "Carla=+491722222222"}));
    EXPECT_EQ(test::TakeShown(),
              std::vector<std::string>{
                  "question: " + Cp1252ToUtf8(Format(LoadStr(20601), std::string("Anna;Bernd;")))});

    // Unknown entries are named once each, whatever their case.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    EXPECT_FALSE(
        recipients->CheckReceivers("x1;X1;0172 555 5555;Hallo Welt;", TReceiverText::Field));
    EXPECT_EQ(test::TakeShown(),
              std::vector<std::string>{
                  "error: " + Cp1252ToUtf8(Format(LoadStr(11011), std::string("x1;Hallo Welt;")))});
    DataModuleSMS->ReceiverChosen = false;
}

} // namespace
} // namespace riz
