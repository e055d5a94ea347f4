// The your-account window against a real riz-service, driven through its dialogs as a user
// would: general data, e-mail and password with a login afterwards, addresses with the
// neighbourhood check, payment infos, the reload of changes made at the service, and that no
// card number, account number or bank code reaches a file or the trace of the client.
#include "account/accountui.h"
#include "account/customeraddresses.h"
#include "account/customerdata.h"
#include "account/formneighborhood.h"
#include "account/formyaaddressbook.h"
#include "account/formyachangeemail.h"
#include "account/formyachangename.h"
#include "account/formyacustomeraddress.h"
#include "account/formyapaymentinfo.h"
#include "account/formyapaymentinfomanager.h"
#include "account/formyouraccount.h"
#include "account/paymentinfos.h"
#include "account/yaforms.h"
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/trace.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/service/serviceclient.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/clientinstall.h"
#include "tests/support/modalhistory.h"
#include "tests/support/serviceprocess.h"
#include "widgets/sortedlistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace riz;
using riz::test::Shown;

namespace {

// Login of the customer that SetUp creates at the service. The first test changes both values, so
// later steps in that test use the new pair.
const char* const kEmail = "anna@example.de";
const char* const kPassword = "geheim";

using Rows = std::vector<std::vector<std::string>>;

// Everything the client's debug output carries while a test runs.
std::string& CapturedLog()
{
    // Static storage, because Qt calls CaptureMessage with no context of its own. SetUp clears it
    // before each test.
    static std::string log;
    return log;
}

// Installed as Qt's message handler in SetUp. It ignores the message type and context and appends
// every message as one line, so later find() calls see each text the client printed.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    CapturedLog() += text.toStdString() + "\n";
}

// Selects the one list line whose whole text matches. No match, or more than one, fails the test
// and returns from this helper with the selection unchanged.
void SelectLine(QListWidget* list, const std::string& text)
{
    const auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text;
    list->setCurrentItem(items.front());
}

// Each test gets a fresh service process holding one customer, Anna Berg, and a client
// installation pointed at that service with a profile for her.
class YourAccountE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Queued answers, the history of shown boxes and queued dialog steps are cleared first, so
        // leftovers of an earlier test cannot answer this test's dialogs.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        CapturedLog().clear();
        // The previous handler is kept so TearDown can put it back.
        m_previousHandler = qInstallMessageHandler(CaptureMessage);
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        id = static_cast<int>(service->CreateCustomer(kEmail, kPassword));
        // The name is written straight into the service's table, bypassing the client. The client
        // therefore only knows it after the refresh below, which the first test checks.
        service->Query("UPDATE customers SET first_name = 'Anna', last_name = 'Berg', gender = "
                       "'F' WHERE id = ?1",
                       {std::to_string(id)});
        // The client is built after the service, because it needs the running service's host and
        // port.
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, id);
        AppParam->SetDefaultUser(kEmail);
        // The profile as a login leaves it: the service's data.
        ASSERT_TRUE(RefreshAccountData());
    }
    void TearDown() override
    {
        // The client is reset while the capture handler is still installed, so messages printed
        // during its shutdown are still captured. Then every answer queued with PushAnswer must
        // have been taken by a shown box.
        client.reset();
        qInstallMessageHandler(m_previousHandler);
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    std::string Field(const char* name)
    {
        // Reads the client's local customer data set, not the service, so it shows what the client
        // holds at that moment.
        return DataModuleCust->CDSCustomer.FieldByName(name).AsString();
    }
    // Binds only ?1 to the customer id, so each query passed here must name the customer as ?1.
    Rows ServiceRows(const std::string& sql) { return service->Query(sql, {std::to_string(id)}); }
    // Opens "Ihr Konto" and runs the steps in it, then closes it.
    void InYourAccount(std::function<void(TFormYourAccount&)> steps)
    {
        // The steps are queued before the window opens, because ShowYourAccount runs it modally
        // and returns only after the close click. The driver runs the queued function when a
        // dialog of that class name appears.
        DialogDriver::Push("TFormYourAccount", [steps](QDialog& d) {
            auto& f = static_cast<TFormYourAccount&>(d);
            steps(f);
            f.BtnClose->click();
        });
        ShowYourAccount();
        // Closing must also reset the global window pointer.
        EXPECT_EQ(FormYourAccount, nullptr);
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    int id = 0;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(YourAccountE2E, GeneralDataThenEmailAndPasswordThenTheNewLoginWorks)
{
    // The name set at the service in SetUp has reached the client through the refresh there.
    EXPECT_EQ(Field("FIRST_NAME"), "Anna");
    InYourAccount([](TFormYourAccount& f) {
        EXPECT_EQ(FormYourAccount, &f);
        // Each dialog's steps are pushed before the click that opens it, because the click blocks
        // until that dialog closes.
        DialogDriver::Push("TFormYAChangeName", [](QDialog& d) {
            auto& n = static_cast<TFormYAChangeName&>(d);
            EXPECT_EQ(n.EFirstName->text(), "Anna");
            n.ECellPhone->setText("0172 5555555");
            // Day 5, month 3, year 1970 are stored as one date value, checked against
            // EncodeDate(1970, 3, 5) below.
            n.EBirthDay->setText("5");
            n.EBirthMonth->setText("3");
            n.EBirthYear->setText("1970");
            // Language index 1 ends at the service as language code "EN".
            n.CBLanguage->setCurrentIndex(1);
            n.BtnOK->click();
        });
        f.BtnChangeName->click();
        DialogDriver::Push("TFormYAChangeEmail", [](QDialog& d) {
            auto& e = static_cast<TFormYAChangeEmail&>(d);
            EXPECT_EQ(e.EEmailAddress->text(), kEmail);
            e.EEmailAddress->setText("anna.berg@example.de");
            // The e-mail and the password change in one dialog, and the old password must be given
            // for it.
            e.EOldPassword->setText(kPassword);
            e.ENewPassword->setText("sommer24");
            e.EPasswordRepetition->setText("sommer24");
            e.BtnOK->click();
        });
        f.BtnChangeEmail->click();
    });
    // Columns arrive in SELECT order: [0] cell_phone, [1] birthdate, [2] language_code, [3] email,
    // [4] password.
    const Rows row = ServiceRows("SELECT cell_phone, birthdate, language_code, email, password "
                                 "FROM customers WHERE id = ?1");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0], "0172 5555555");
    // The service returns the birthdate as the text of a date number, so it is parsed with stod
    // before the compare.
    EXPECT_EQ(std::stod(row[0][1]), EncodeDate(1970, 3, 5));
    EXPECT_EQ(row[0][2], "EN");
    EXPECT_EQ(row[0][3], "anna.berg@example.de");
    EXPECT_EQ(row[0][4], "sommer24");
    // The logged-in e-mail and the default user follow the change without a new login.
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna.berg@example.de");
    EXPECT_EQ(AppParam->sDefaultUser, "anna.berg@example.de");

    // The old login is gone, the new one works, also for the client's next tasks.
    test::ServiceClient other(service->Host(), service->Port());
    // The same call gets result code 11 with the old pair and 0 with the new one.
    EXPECT_EQ(other.Call("GET_CUSTOMER", {}, kEmail, kPassword).Rslt(), 11);
    EXPECT_EQ(other.Call("GET_CUSTOMER", {}, "anna.berg@example.de", "sommer24").Rslt(), 0);
    // Reopen starts the client again from its files, so these fields show what was written
    // locally.
    client->Reopen();
    EXPECT_EQ(Field("EMAIL_ADDRESS"), "anna.berg@example.de");
    EXPECT_EQ(Field("CELL_PHONE"), "0172 5555555");
    EXPECT_TRUE(RefreshAccountData());
    EXPECT_EQ(Field("LANGUAGE_CODE"), "EN");

    // A wrong old password is refused before anything is sent.
    const size_t sent = service->Requests("CHANGE_CUSTOMER").size();
    // Exactly one error box is expected; TearDown fails if this answer stays unused.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    InYourAccount([](TFormYourAccount& f) {
        DialogDriver::Push("TFormYAChangeEmail", [](QDialog& d) {
            auto& e = static_cast<TFormYAChangeEmail&>(d);
            // kPassword stopped being valid when the password became "sommer24", so the
            // old-password check must fail.
            e.EOldPassword->setText(kPassword);
            e.ENewPassword->setText("winter24");
            e.EPasswordRepetition->setText("winter24");
            // OK brings up the error box answered above, and Cancel then leaves the dialog without
            // any change.
            e.BtnOK->click();
            e.BtnCancel->click();
        });
        f.BtnChangeEmail->click();
    });
    // Shown lists the texts of every box of that kind: exactly one error, with string 10802.
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10802)});
    EXPECT_EQ(service->Requests("CHANGE_CUSTOMER").size(), sent);
}

TEST_F(YourAccountE2E, AddressesWithNeighbourhoodCheckAddChangeDelete)
{
    // Only street, postal code and city are set, and the name stays at its default. That is why
    // the Frankfurt address later carries the nick name "Zeil 10, Frankfurt am Main".
    auto fill = [](QDialog& d, const char* street, const char* postal, const char* city) {
        auto& a = static_cast<TFormYACustomerAddress&>(d);
        a.EStreet1->setText(street);
        a.EPostalCodeDE->setText(postal);
        a.ECityDE->setText(city);
        a.BtnOK->click();
    };
    InYourAccount([&](TFormYourAccount& f) {
        DialogDriver::Push("TFormYAAddressBook", [&](QDialog& d) {
            auto& book = static_cast<TFormYAAddressBook&>(d);
            // Berlin 10115 has one quarter: no choice.
            DialogDriver::Push("TFormYACustomerAddress",
                               [&](QDialog& a) { fill(a, "Hauptstr. 1", "10115", "Berlin"); });
            book.Controls.BtnNew->click();
            // Hamburg 20095 has two: the quarter choice.
            DialogDriver::Push("TFormYACustomerAddress",
                               [&](QDialog& a) { fill(a, "Lange Reihe 5", "20095", "Hamburg"); });
            ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30301
            DialogDriver::Push("TFormNeighborhood", [](QDialog& n) {
                auto& q = static_cast<TFormNeighborhood&>(n);
                // Two quarters give three rows: row 0 holds the text of string 30303. Row 2 is
                // picked here, and the change below replaces it with row 1.
                ASSERT_EQ(q.LVQuarters->topLevelItemCount(), 3);
                EXPECT_EQ(q.LVQuarters->topLevelItem(0)->text(0), LoadQStr(30303));
                q.LVQuarters->setCurrentItem(q.LVQuarters->topLevelItem(2));
                q.BtnOK->click();
            });
            book.Controls.BtnNew->click();
            // Frankfurt with the postal code of Heidelberg is unknown: the city choice.
            DialogDriver::Push("TFormYACustomerAddress", [&](QDialog& a) {
                fill(a, "Zeil 10", "69117", "Frankfurt am Main");
            });
            ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30302
            DialogDriver::Push("TFormSelectCity", [](QDialog& c) {
                auto& s = static_cast<TFormSelectCity&>(c);
                // The city list is searched by the postal code in column 0. Choosing 60311
                // replaces the typed 69117, which is the postal code stored in the end.
                QTreeWidgetItem* frankfurt = nullptr;
                for (int i = 0; i < s.LVCities->topLevelItemCount(); ++i)
                    if (s.LVCities->topLevelItem(i)->text(0) == "60311")
                        frankfurt = s.LVCities->topLevelItem(i);
                ASSERT_NE(frankfurt, nullptr);
                s.LVCities->setCurrentItem(frankfurt);
                s.BtnOK->click();
            });
            ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30301: two quarters there
            DialogDriver::Push("TFormNeighborhood", [](QDialog& n) {
                auto& q = static_cast<TFormNeighborhood&>(n);
                // Row 0 is taken, and that address keeps an empty norm_quarter_name at the
                // service.
                q.LVQuarters->setCurrentItem(q.LVQuarters->topLevelItem(0)); // unknown
                q.BtnOK->click();
            });
            book.Controls.BtnNew->click();
            // Three New clicks give three lines.
            EXPECT_EQ(book.Controls.List->count(), 3);

            // Rename the Hamburg address and make it the bill address.
            SelectLine(book.Controls.List, "Lange Reihe 5, Hamburg");
            DialogDriver::Push("TFormYACustomerAddress", [](QDialog& a) {
                auto& f = static_cast<TFormYACustomerAddress&>(a);
                // No bill address is set yet for this customer.
                EXPECT_FALSE(f.CBBillAddress->isChecked());
                f.Name->RBOther->setChecked(true);
                f.Name->EOther->setText("Arbeit");
                f.CBBillAddress->setChecked(true);
                f.BtnOK->click();
            });
            // Changing an address runs the postal code and quarter check again, with a new choice.
            ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30301 again
            DialogDriver::Push("TFormNeighborhood", [](QDialog& n) {
                auto& q = static_cast<TFormNeighborhood&>(n);
                q.LVQuarters->setCurrentItem(q.LVQuarters->topLevelItem(1));
                q.BtnOK->click();
            });
            book.Controls.BtnChange->click();

            // Delete the first one.
            SelectLine(book.Controls.List, "Hauptstr. 1, Berlin");
            // The delete asks first; "Yes" confirms it.
            ModalHook::PushAnswer("question", TMsgBox::mrYes);
            book.Controls.BtnDelete->click();
            book.Controls.BtnClose->click();
        });
        f.BtnChangeAddresses->click();
    });
    // No error box appeared anywhere in the address steps.
    EXPECT_EQ(Shown("error"), std::vector<std::string>{});
    const Rows rows = ServiceRows("SELECT nick_name, postal_code, city, norm_city_name, "
                                  "norm_quarter_name FROM addresses WHERE customer_id = ?1 "
                                  "ORDER BY pos");
    EXPECT_EQ(rows, (Rows{{"Zeil 10, Frankfurt am Main", "60311", "Frankfurt am Main",
                           "FRANKFURT AM MAIN", ""},
                          {"Arbeit", "20095", "Hamburg", "HAMBURG", "HAMBURG-ALTSTADT"}}));
    // The bill address is stored by nick name, so renaming and ticking in one step stores
    // "Arbeit".
    EXPECT_EQ(ServiceRows("SELECT bill_address_nick_name FROM customers WHERE id = ?1"),
              (Rows{{"Arbeit"}}));
    client->Reopen();
    // After the restart the local address table holds both remaining addresses under their final
    // names.
    EXPECT_EQ(AddressNames(), (std::vector<std::string>{"Arbeit", "Zeil 10, Frankfurt am Main"}));
    EXPECT_EQ(Field("BILL_ADDRESS_NICK_NAME"), "Arbeit");
}

TEST_F(YourAccountE2E, PaymentsAddChangeDeleteAndNoNumberReachesAFileOrTheTrace)
{
    // These three values, and the spaced prefix of the card, are searched for in every file and in
    // the trace at the end.
    const std::string card = "4929381274650019";
    const std::string account = "9876543210";
    const std::string bankCode = "50010517";
    // A direct debit typed into the payment-info dialog.
    const auto fillDebit = [](QDialog& p) {
        auto& f = static_cast<TFormYAPaymentInfo&>(p);
        f.RBDirectDebit->setChecked(true);
        f.EAccountNumber->setText("9876543210");
        f.EBankCode->setText("50010517");
        f.EBankName->setText("Frankfurter Sparkasse");
        f.BtnOK->click();
    };
    InYourAccount([&](TFormYourAccount& f) {
        DialogDriver::Push("TFormYAPaymentInfoManager", [&](QDialog& d) {
            auto& list = static_cast<TFormYAPaymentInfoManager&>(d);
            DialogDriver::Push("TFormYAPaymentInfo", [](QDialog& p) {
                auto& f = static_cast<TFormYAPaymentInfo&>(p);
                // Typed with spaces; the service stores the card number without them, as the
                // expected rows show.
                f.ECardNumber->setText("4929 3812 7465 0019");
                f.ENameOnCard->setText("ANNA BERG");
                f.EExpMonth->setText("09");
                // The expiry year is two years past the current one, so the card is valid whenever
                // the test runs.
                f.EExpYear->setText(QString::number(DecodeDateTime(Clock::Now()).year + 2));
                f.BtnOK->click();
            });
            list.Controls.BtnNew->click();
            DialogDriver::Push("TFormYAPaymentInfo", fillDebit);
            list.Controls.BtnNew->click();
            ASSERT_EQ(list.Controls.List->count(), 2);

            // Change the card: its details come from the service into the dialog.
            SelectLine(list.Controls.List, "Kreditkarte VISA (...0019)");
            DialogDriver::Push("TFormYAPaymentInfo", [](QDialog& p) {
                auto& f = static_cast<TFormYAPaymentInfo&>(p);
                EXPECT_EQ(f.ECardNumber->text(), "4929381274650019");
                EXPECT_EQ(f.EExpMonth->text(), "09");
                // A new payment info starts with the proposed name; choosing Other with
                // "Reisekarte" replaces it.
                EXPECT_TRUE(f.Name->RBProposal->isChecked());
                f.EExpMonth->setText("10");
                f.Name->RBOther->setChecked(true);
                f.Name->EOther->setText("Reisekarte");
                f.BtnOK->click();
            });
            list.Controls.BtnChange->click();

            SelectLine(list.Controls.List, "Bankeinzug (Frankfurter Sparkasse)");
            ModalHook::PushAnswer("question", TMsgBox::mrYes);
            list.Controls.BtnDelete->click();
            // One entry is left after the delete: the card.
            EXPECT_EQ(list.Controls.List->count(), 1);

            // Add the direct debit again, to leave one of each kind behind.
            DialogDriver::Push("TFormYAPaymentInfo", fillDebit);
            list.Controls.BtnNew->click();
            list.Controls.BtnClose->click();
        });
        f.BtnChangePayment->click();
    });
    EXPECT_EQ(Shown("error"), std::vector<std::string>{});
    const Rows rows = ServiceRows(
        "SELECT nick_name, payment_type, cc_type, cc_number, cc_exp_month, bez_account_owner, "
        "bez_account_number, bez_routing_number FROM payments WHERE customer_id = ?1 ORDER BY pos");
    // The card row fills the cc_ columns, and the debit row fills the bez_ columns. The owner
    // "Anna Berg" was never typed, so it comes from the customer's name. The debit's exp month
    // reads "0".
    EXPECT_EQ(rows, (Rows{{"Reisekarte", "CC", "VISA", card, "10", "", "", ""},
                          {"Bankeinzug (Frankfurter Sparkasse)", "BEZ", "", "", "0", "Anna Berg",
                           account, bankCode}}));
    // Once the manager is closed, the temporary payment data set is no longer active.
    EXPECT_FALSE(DataModuleCust->CDSPaymentInfoTemp.Active());
    client->Reopen();
    EXPECT_EQ(PaymentInfoNames(),
              (std::vector<std::string>{"Reisekarte", "Bankeinzug (Frankfurter Sparkasse)"}));

    // Every file the client wrote (tables, their journals, the INI file), and its trace.
    Trace("trace works"); // the capture itself must see the trace
    ASSERT_NE(CapturedLog().find("trace works"), std::string::npos);
    int files = 0;
    // Walks the whole program directory, including subfolders, and reads each regular file as raw
    // bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(client->ProgramDir())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        for (const std::string& secret : {card, account, bankCode, std::string("4929 3812")})
            EXPECT_EQ(bytes.str().find(secret), std::string::npos)
                << secret << " in " << entry.path();
    }
    // Guards against a wrong or empty directory letting the loop pass without checking anything.
    EXPECT_GE(files, 2); // at least the customer table and the INI file
    // The trace is searched for the unspaced numbers; the spaced card prefix is searched for in
    // files only.
    for (const std::string& secret : {card, account, bankCode})
        EXPECT_EQ(CapturedLog().find(secret), std::string::npos) << secret << " in the trace";
}

TEST_F(YourAccountE2E, ReloadBringsChangesMadeAtTheService)
{
    // Another installation changed the phone and added an address.
    // Texts travel in Windows-1252, so the service holds them so.
    const std::string office = "B\xFCro";
    service->Query("UPDATE customers SET home_phone = '030 123456', bill_address_nick_name = ?2 "
                   "WHERE id = ?1",
                   {std::to_string(id), office});
    service->Query("INSERT INTO addresses(customer_id, pos, nick_name, address1, address2, city, "
                   "state, postal_code, country_code, norm_city_name, norm_quarter_name) "
                   "VALUES(?1, 0, ?2, 'Markt 1', '', 'Erfurt', '', '99084', 'de', 'ERFURT', "
                   "'ALTSTADT')",
                   {std::to_string(id), office});
    // Counts before the refresh, to prove it loads the SMS address book and the reminder list
    // exactly once each.
    const size_t books = service->Requests("LOAD_SMS_ADDRESS_BOOK").size();
    const size_t reminders = service->Requests("LOAD_REMINDER_LIST").size();
    InYourAccount([](TFormYourAccount& f) { f.BtnRefresh->click(); });
    EXPECT_EQ(Field("HOME_PHONE"), "030 123456");
    EXPECT_EQ(Field("BILL_ADDRESS_NICK_NAME"), office);
    // The refresh replaces the local address list with the single address added at the service.
    EXPECT_EQ(AddressNames(), std::vector<std::string>{office});
    EXPECT_EQ(service->Requests("LOAD_SMS_ADDRESS_BOOK").size(), books + 1);
    EXPECT_EQ(service->Requests("LOAD_REMINDER_LIST").size(), reminders + 1);
    client->Reopen();
    // The reloaded phone number was also written to the local files.
    EXPECT_EQ(Field("HOME_PHONE"), "030 123456");

    // The reloaded address can be changed at once: its row keeps the normalised names.
    DataModuleCust->GoToAddress(office);
    EXPECT_EQ(DataModuleCust->CDSCustAddr().FieldByName("NORM_CITY_NAME").AsString(), "ERFURT");
}

TEST_F(YourAccountE2E, ReloadDropsNoContactOrEventTheServiceLacksWithoutAsking)
{
    // Five contacts and two events are saved to the service.
    const auto addEvent = [](const std::string& text, double inDays) {
        // Each event gets the id count + 1 and a date at today's midnight plus the given days;
        // floor drops the time of day.
        TClientDataSet& events = DataModuleReminder->CDSReminder;
        events.Append();
        events.FieldByName("REMINDER_ID").SetAsInteger(events.RecordCount() + 1);
        events.FieldByName("REMIND_DATE").SetAsDateTime(std::floor(Clock::Now()) + inDays);
        events.FieldByName("DESCRIPTION").SetAsString(text);
        events.FieldByName("REMIND_WHEN").SetAsFloat(1);
        events.Post();
        // Commits after each event, so every event is saved locally before the next step.
        DataModuleReminder->CommitReminderList();
    };
    for (int i = 1; i <= 5; ++i)
        test::AddContact("Gesichert " + std::to_string(i), "0171 100000" + std::to_string(i));
    DataModuleAddresses->CommitAddressBook();
    // Each Execute must return 1 with result code 0 before the test relies on the service's copy.
    ASSERT_EQ(client->Execute(50442), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    addEvent("Zahnarzt", 10);
    addEvent("Geburtstag Oma", 20);
    ASSERT_EQ(client->Execute(50461), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    // Nineteen contacts and an event exist here only.
    for (int i = 1; i <= 19; ++i)
        test::AddContact("Nur hier " + std::to_string(i), "0160 200000" + std::to_string(i));
    DataModuleAddresses->CommitAddressBook();
    addEvent("Nur hier", 30);

    // Each question names what "Ja" would drop here, and Return in the shown box keeps each:
    // its default is "Nein".
    ModalHook::ClearHistory();
    // The current unexpected-box handler is kept so it can be restored after the real boxes.
    const ModalHook::UnexpectedHandler unexpected = ModalHook::OnUnexpected();
    // Real message boxes are shown now, and the timer below answers them.
    ModalHook::SetUnattended(false);
    std::vector<std::string> defaults;
    QTimer returns;
    // Every 50 ms it looks for a visible modal message box. It records the default button's text,
    // or "none", then presses Return, running inside the box's own event loop.
    QObject::connect(&returns, &QTimer::timeout, [&defaults] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        defaults.push_back(box->defaultButton() ? box->defaultButton()->text().toStdString()
                                                : std::string("none"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    returns.start(50);
    // The timer must be stopped and unattended mode restored before the assert, so a failure
    // leaves no real boxes behind.
    const bool refreshed = RefreshAccountData();
    returns.stop();
    ModalHook::SetUnattended(true, unexpected);
    ASSERT_TRUE(refreshed);
    // Both boxes defaulted to "Nein", so Return kept the local data each time.
    EXPECT_EQ(defaults, (std::vector<std::string>{"&Nein", "&Nein"}));
    // The counts are the local-only items, the local total and the service total: 19, 24, 5 for
    // contacts and 1, 3, 2 for events.
    EXPECT_EQ(test::Shown("question"), (std::vector<std::string>{Format(LoadStr(20970), 19, 24, 5),
                                                                 Format(LoadStr(20971), 1, 3, 2)}));
    // Everything local is kept, both now and after the restart.
    EXPECT_EQ(test::ContactNames().size(), 24U);
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 3);
    client->Reopen();
    EXPECT_EQ(test::ContactNames().size(), 24U);
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 3);

    // "Ja" takes the service's copies.
    ModalHook::ClearHistory();
    // One "Yes" per question, for contacts and for events.
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ModalHook::PushAnswer("question", TMsgBox::mrYes);
    ASSERT_TRUE(RefreshAccountData());
    EXPECT_EQ(test::Shown("question").size(), 2U);
    // The service's copies replace the local ones: 5 contacts and 2 events.
    EXPECT_EQ(test::ContactNames().size(), 5U);
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 2);

    // Where the service's copy holds everything the local one has, nothing is asked: a contact
    // deleted here comes back from the service.
    ModalHook::ClearHistory();
    // Deletes one contact locally, leaving 4, all of which the service also holds.
    DataModuleAddresses->CDSAddressBook.First();
    DataModuleAddresses->CDSAddressBook.Delete();
    DataModuleAddresses->CommitAddressBook();
    // The service now holds everything the local copy has, so no question is asked.
    ASSERT_TRUE(RefreshAccountData());
    EXPECT_TRUE(test::Shown("question").empty());
    // The deleted contact is back from the service.
    EXPECT_EQ(test::ContactNames().size(), 5U);
    client->Reopen();
    EXPECT_EQ(test::ContactNames().size(), 5U);
    EXPECT_EQ(DataModuleReminder->CDSReminder.RecordCount(), 2);
}
