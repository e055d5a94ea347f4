// The address book's backup and restore against a real riz-service, from the page's buttons.
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/formaddressbookpage.h"
#include "sms/formcontactproperties.h"
#include "tests/service/serviceclient.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;

namespace {

// Every field of the profile's contacts, one line each, in table order (UTF-8).
std::vector<std::string> Dump()
{
    // Dump reads the table from First to Eof. Each row becomes NAME|EMAIL|HOME|WORK|CELL|LISTS|
    // followed by the birthday, or "-" when the birthday is null. The row is then converted from
    // Windows-1252, the table's encoding, to UTF-8.
    std::vector<std::string> lines;
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // The loop moves the dataset's cursor and leaves it at Eof. Callers that edit afterwards must
    // Locate a row first.
    for (book.First(); !book.Eof(); book.Next()) {
        std::string line;
        for (const char* field : {"NAME", "EMAIL_ADDRESS", "HOME_PHONE", "WORK_PHONE", "CELL_PHONE",
                                  "DISTRIBUTION_LIST"})
            line += book.FieldByName(field).AsString() + "|";
        const TField birthday = book.FieldByName("BIRTHDAY");
        line += birthday.IsNull() ? "-" : FormatBirthday(birthday.AsDateTime());
        lines.push_back(Cp1252ToUtf8(line));
    }
    return lines;
}

void SetContact(const std::string& utf8Name, const std::string& email, const std::string& cell,
                const std::string& lists, int year, int month, int day)
{
    // Every text is converted to Windows-1252 before it reaches the table, so Dump turns it back
    // into the same UTF-8.
    const std::string name = Utf8ToCp1252(utf8Name);
    test::AddContact(name, Utf8ToCp1252(cell), Utf8ToCp1252(lists));
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // AddContact sets only the name, cell phone and lists, so the new row is found by its name to
    // fill in the remaining fields.
    book.Locate("NAME", TValue(name));
    book.Edit();
    book.FieldByName("EMAIL_ADDRESS").SetAsString(Utf8ToCp1252(email));
    // The home phone is derived from the day. Day 29 gives "030/2900", and day 0 gives "030/000".
    book.FieldByName("HOME_PHONE").SetAsString("030/" + std::to_string(day) + "00");
    book.FieldByName("WORK_PHONE").SetAsString(Utf8ToCp1252("Büro €"));
    TDateTime birthday = 0;
    // Year 0 leaves the birthday null. A date that EncodeBirthday rejects also leaves it null,
    // because the field is set only on success.
    if (year > 0 && EncodeBirthday(year, month, day, birthday))
        book.FieldByName("BIRTHDAY").SetAsDateTime(birthday);
    book.Post();
}

// SetUp depends on this order: the service must run before an account can be registered, and the
// client profile needs the customer id that registration returns.
class AddressBookE2E : public ::testing::Test
{
protected:
    static constexpr const char* kEmail = "adressen@example.de";
    static constexpr const char* kPassword = "Sonne2026";

    void SetUp() override
    {
        // The hook queues and the clock are reset, so answers or times left over from an earlier
        // test cannot leak into this one.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::Reset();
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        test::ServiceClient helper(service->Host(), service->Port());
        customerId = helper.Register(kEmail, kPassword);
        ASSERT_GT(customerId, 0);
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, customerId);
        form = std::make_unique<TFormAddressBookPage>();
        TAddressBookPage::THooks hooks;
        // RunTask runs the task in the client install and passes back both Execute's return value
        // and the client's result code.
        hooks.RunTask = [this](int taskId, int& resultCode) {
            const int r = client->Execute(taskId);
            resultCode = client->ResultCode();
            return r;
        };
        // ConfirmRegistration counts its calls and confirms the account on the service, then
        // returns true so the page goes on.
        hooks.ConfirmRegistration = [this] {
            ++confirmations;
            service->Confirm(kEmail);
            return true;
        };
        form->InstallHooks(hooks);
    }
    void TearDown() override
    {
        // The page goes first because its hooks reach the client and the service through this.
        form.reset();
        client.reset();
        // An answer that was pushed but never taken by a message box fails the test.
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    std::unique_ptr<TFormAddressBookPage> form;
    int customerId = 0;
    int confirmations = 0;
};

TEST_F(AddressBookE2E, BackupAndRestoreRoundTrip)
{
    // One contact typed into the dialog, the others with every awkward character.
    test::Drive<TFormContactProperties>("TFormContactProperties", [](TFormContactProperties& d) {
        d.EName->setText(QStringLiteral("Jörg Müßig"));
        d.EEmail->setText(QStringLiteral("jörg@example.de"));
        d.ECellPhone->setText(QStringLiteral("0172 5555555"));
        d.EDay->setText(QStringLiteral("24"));
        d.EMonth->setText(QStringLiteral("12"));
        d.EYear->setText(QStringLiteral("1970"));
        d.BtnOK->click();
    });
    // Drive is registered before the click because the click opens the properties dialog, and
    // Drive fills it in and presses OK.
    form->BtnNewContact->click();
    // Year 9999 with 29 February passes a birthday whose year is unknown.
    SetContact("<Tag> & >Größer", "a<b>@example.de", "+49 171 1111111", "Familie;Größe <€>;", 9999,
               2, 29);
    SetContact("Back\\slash \"Zitat\" O'Brien", "o'brien@example.de", "0160 2222222",
               "Familie;\"Chor\" & 'Band';", 1980, 2, 29);
    SetContact("Ohne Alles", "", "", "", 0, 0, 0);
    SetContact("Zoë €uro", "euro@example.de", "Handy privat", "Größe <€>;", 9999, 12, 31);
    DataModuleAddresses->CommitAddressBook();
    form->FillAddressBookList();
    const std::vector<std::string> saved = Dump();
    // Five rows: the contact typed into the dialog plus the four from SetContact.
    ASSERT_EQ(saved.size(), 5U);

    // The service wants a confirmed registration: confirmed on the way, then the backup goes.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    form->BtnSaveContacts->click();
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{
                  "TFormContactProperties: Parvion RIZ Avivaze - Kontakt bearbeiten",
                  test::Box("info", 30411)}));
    EXPECT_GT(AppParam->dtLastAddrBookSave, 0);

    // Changes after the backup: a contact deleted, one renamed out of its lists, one added.
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    ASSERT_TRUE(book.Locate("NAME", TValue(std::string("Ohne Alles"))));
    book.Delete();
    // Removing "Familie" changes the lists of two saved contacts.
    DataModuleAddresses->RemoveGroupFromAll("Familie");
    test::AddContact("Neu nach der Sicherung", "0151 3333333", "Neu;");
    DataModuleAddresses->CommitAddressBook();
    form->FillAddressBookList();
    ASSERT_NE(Dump(), saved);

    // "Adressen laden" brings the backed-up state back, in the file too.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    // BitBtn1 restores the backup once the question is answered with Yes.
    form->BitBtn1->click();
    EXPECT_EQ(test::TakeShown(), std::vector<std::string>{test::Box("question", 20803)});
    EXPECT_EQ(Dump(), saved);
    EXPECT_EQ(test::ListRows(form->LVAddressBook),
              (std::vector<std::string>{"<Tag> & >Größer", "Back\\slash \"Zitat\" O'Brien",
                                        "Jörg Müßig", "Ohne Alles", "Zoë €uro", "Familie [Gruppe]",
                                        "Größe <€> [Gruppe]", "\"Chor\" & 'Band' [Gruppe]"}));
    // Reopen loads the book from disk again, so this check shows the restore was written to the
    // file.
    client->Reopen();
    EXPECT_EQ(Dump(), saved);
}

TEST_F(AddressBookE2E, EmptyBackupEmptiesTheBookOnRestore)
{
    // Confirming here means the page never needs the ConfirmRegistration hook, which is why
    // confirmations stays 0.
    service->Confirm(kEmail);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    form->BtnSaveContacts->click();
    test::AddContact("Anna", "0171 1111111", "Chor;");
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    form->BitBtn1->click();
    // The backup was taken of an empty book, so restoring it removes Anna as well.
    EXPECT_TRUE(Dump().empty());
    EXPECT_TRUE(test::ListRows(form->LVAddressBook).empty());
    EXPECT_EQ(test::TakeShown(),
              (std::vector<std::string>{test::Box("info", 30411), test::Box("question", 20803)}));
    EXPECT_EQ(confirmations, 0);
}

} // namespace
