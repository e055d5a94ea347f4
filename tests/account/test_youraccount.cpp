// The your-account dialogs and their logic over a client installation whose server tasks are
// answered by a stand-in runner: general data, e-mail and password, addresses with the
// neighbourhood check, payment infos. What the real service does is in the e2e suite.
#include "account/accountui.h"
#include "account/customeraddresses.h"
#include "account/customerdata.h"
#include "account/formneighborhood.h"
#include "account/formnewuserormember.h"
#include "account/formyachangename.h"
#include "account/formyacustomeraddress.h"
#include "account/formyapaymentinfo.h"
#include "account/paymentinfos.h"
#include "account/yaforms.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/phonenumber.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/support/clientinstall.h"
#include "tests/support/modalhistory.h"
#include "tests/support/typing.h"
#include "widgets/sortedlistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

using namespace riz;
using riz::test::Shown;

namespace {

// E-mail of the profile that SetUp logs in and makes the default user. Tests compare EMAIL_ADDRESS
// against it to show that the logged-in profile's row is current again after a check has looked at
// other profiles.
const char* const kAnna = "anna@example.de";

// Reads the whole file as raw bytes. The tests take this snapshot before and after an action, so
// any write to the customer file shows up as a difference. A file that cannot be opened inserts no
// characters and yields an empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets a fresh client installation with two profiles, the second one logged in. The
// server-task runner is replaced by a scripted one that records task ids and hands out results
// from a queue.
class YourAccount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hooks are process-wide. Clearing queued answers, the shown-box history and the
        // queued dialog drivers keeps leftovers from an earlier test from being consumed here.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        // A new installation for every test; it is released in TearDown after the runner has been
        // detached.
        client = std::make_unique<test::ClientInstall>("127.0.0.1", 9);
        // Another profile first, so that a cursor left on the wrong row shows.
        client->AddProfile("berta@example.de", "berta1", 7);
        // The logged-in profile is added last. The customer data set edited below is therefore
        // positioned on its row.
        client->AddProfile(kAnna, "geheim", 8);
        // Baseline values that later tests check as untouched, such as LANGUAGE_CODE "DE" and an
        // empty WORK_PHONE.
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("FIRST_NAME").SetAsString("Anna");
        c.FieldByName("LAST_NAME").SetAsString("Berg");
        c.FieldByName("GENDER").SetAsString("F");
        c.FieldByName("HOME_COUNTRY_CODE").SetAsString("de");
        c.FieldByName("LANGUAGE_CODE").SetAsString("DE");
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
        c.Post();
        // Committing writes the baseline to the customer file, so the CustomerFile() snapshots
        // already contain it.
        DataModuleCust->CommitCustomerTables();
        // Logging in and making this profile the default user gives the e-mail-change test a
        // default profile that should move with the address.
        DataModuleCust->LoginCustomer(kAnna);
        AppParam->SetDefaultUser(kAnna);
        // Scripted runner. It appends the task id to ran, takes the next queued result (0 once the
        // queue is empty), and then calls onRun with that result so a test can inspect or alter
        // the data sets during the run. It returns 2 for a negative result and 1 otherwise.
        // Example: results {0, -1} gives result 0 and return value 1 for the first task, then
        // result -1 and return value 2 for the second.
        AccountTaskRunner() = [this](int taskId, int& result) {
            ran.push_back(taskId);
            result = results.empty() ? 0 : results.front();
            if (!results.empty())
                results.pop_front();
            if (onRun)
                onRun(taskId, result);
            return result < 0 ? 2 : 1;
        };
    }
    // The runner is detached first because its lambda captures this. The pending check then fails
    // the test if any pushed answer was never consumed, so pushing an answer also asserts that its
    // box appeared. Clock::Reset undoes any SetNow.
    void TearDown() override
    {
        AccountTaskRunner() = nullptr;
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        client.reset();
        Clock::Reset();
    }

    // The logged-in customer's row in the customer data set.
    TClientDataSet& Customer() { return DataModuleCust->CDSCustomer; }
    // Reads a field of the current customer row as a string. After client->Reopen() this shows
    // what was written to file.
    std::string Field(const char* name) { return Customer().FieldByName(name).AsString(); }
    // Byte snapshot of the customer file, compared to prove that failures write nothing.
    std::string CustomerFile() { return FileBytes(DataModuleCust->CustomerFile()); }
    // Address rows straight into the profile, written.
    void AddAddresses(const std::vector<std::string>& names, const std::string& bill)
    {
        // Ids are assigned as RecordCount() + 1, so on an emptied table the names get ids 1..n in
        // the given order. Example: two existing rows give the next name id 3. The bill nick name
        // is set as given, without looking it up among the names, and everything is committed.
        TClientDataSet& a = DataModuleCust->CDSCustAddr();
        for (const std::string& name : names) {
            const int id = a.RecordCount() + 1;
            a.Append();
            a.FieldByName("ADDRESS_ID").SetAsInteger(id);
            a.FieldByName("NICK_NAME").SetAsString(name);
            a.FieldByName("COUNTRY_CODE").SetAsString("de");
            a.Post();
        }
        Customer().Edit();
        Customer().FieldByName("BILL_ADDRESS_NICK_NAME").SetAsString(bill);
        Customer().Post();
        DataModuleCust->CommitCustomerTables();
    }
    // Appends one payment-info name row with its type and card type and commits it, so it is on
    // file before the test acts.
    void AddPaymentName(const std::string& name, const std::string& type, const std::string& cc)
    {
        TClientDataSet& p = DataModuleCust->CDSPaymentInfoNickNames();
        p.Append();
        p.FieldByName("NICK_NAME").SetAsString(name);
        p.FieldByName("PAYMENT_TYPE").SetAsString(type);
        p.FieldByName("CC_TYPE").SetAsString(cc);
        p.Post();
        DataModuleCust->CommitCustomerTables();
    }
    // The neighbourhood rows a GET_NBRHD answer leaves.
    static void SetNeighborhood(const std::vector<std::vector<std::string>>& rows)
    {
        TClientDataSet& n = DataModuleCust->CDSNeighborhood;
        n.EmptyDataSet();
        for (const auto& r : rows) {
            n.Append();
            const char* fields[] = {"POSTAL_CODE", "CITY_NAME", "QUARTER_NAME", "NORM_CITY_NAME",
                                    "NORM_QUARTER_NAME"};
            for (size_t i = 0; i < r.size(); ++i)
                n.FieldByName(fields[i]).SetAsString(r[i]);
            n.Post();
        }
    }

    std::unique_ptr<test::ClientInstall> client;
    // Task ids in the order they were run. Tests compare whole sequences, so an extra or missing
    // task fails them.
    std::vector<int> ran;
    std::deque<int> results; // the next results; none left: 0; -1: the run is cancelled
    // Optional hook, called after the result has been chosen. It may branch on that result or fill
    // data sets the way a real answer would.
    std::function<void(int taskId, int result)> onRun;
};

} // namespace

// With Rejected pushed, Execute returns without user input. The fields still hold what the dialog
// loaded from the profile, which the checks below read.
TEST_F(YourAccount, GeneralDataShowsBirthdayAndLanguageAndStoresAnEmptyBirthdayAsZero)
{
    Customer().Edit();
    Customer().FieldByName("BIRTHDATE").SetAsDateTime(EncodeDate(1970, 3, 5));
    Customer().FieldByName("LANGUAGE_CODE").SetAsString("EN");
    Customer().FieldByName("CELL_PHONE").SetAsString("0172 1234567");
    Customer().Post();
    {
        TFormYAChangeName form;
        ModalHook::PushAnswer("TFormYAChangeName", QDialog::Rejected);
        form.Execute();
        EXPECT_EQ(form.EBirthDay->text(), "5");
        EXPECT_EQ(form.EBirthMonth->text(), "3");
        EXPECT_EQ(form.EBirthYear->text(), "1970");
        EXPECT_EQ(form.CBLanguage->currentText(), LoadQStr(50601));
        EXPECT_TRUE(form.RBFemale->isChecked());
        // The first name is shown but cannot be edited in this dialog.
        EXPECT_FALSE(form.EFirstName->isEnabled());
        EXPECT_EQ(form.ECellPhone->text(), "0172 1234567");
    }

    // An unknown language preselects nothing; OK without a choice stores an empty code, and
    // empty birthday fields store 0, which shows as empty fields again.
    Customer().Edit();
    // A language code the combo box does not offer, so nothing is preselected.
    Customer().FieldByName("LANGUAGE_CODE").SetAsString("FR");
    Customer().Post();
    DataModuleCust->CommitCustomerTables();
    // Runs while task 50421 is in progress. It checks that the change credentials carry the
    // logged-in address and password, and that the customer row is still in Edit state, so the row
    // is not posted before the task runs.
    onRun = [this](int, int) {
        EXPECT_EQ(DataModuleCust->ChangeEmail, kAnna);
        EXPECT_EQ(DataModuleCust->ChangePassword, "geheim");
        EXPECT_EQ(Customer().State(), TDataSetState::Edit);
    };
    // The driver runs when the dialog is shown. It clears all three birthday fields and sets a
    // work phone before pressing OK.
    DialogDriver::Push("TFormYAChangeName", [](QDialog& d) {
        auto& f = static_cast<TFormYAChangeName&>(d);
        EXPECT_EQ(f.CBLanguage->currentIndex(), -1);
        f.EBirthDay->clear();
        f.EBirthMonth->clear();
        f.EBirthYear->clear();
        f.EWorkPhone->setText("030 1234");
        f.BtnOK->click();
    });
    TFormYAChangeName form;
    EXPECT_EQ(form.Execute(), QDialog::Accepted);
    // The save runs exactly one task.
    EXPECT_EQ(ran, std::vector<int>{50421});
    // Reopening reloads from file, so the values checked below are the ones that were actually
    // written.
    client->Reopen();
    EXPECT_EQ(Field("LANGUAGE_CODE"), "");
    EXPECT_EQ(Field("WORK_PHONE"), "030 1234");
    // The empty birthday is stored as the date value 0.0, not as null.
    EXPECT_FALSE(Customer().FieldByName("BIRTHDATE").IsNull());
    EXPECT_EQ(Customer().FieldByName("BIRTHDATE").AsDateTime(), 0.0);
    // Shows that a stored 0 turns back into three empty fields: the concatenation of day, month
    // and year is empty only when all three are.
    const TBirthdayFields shown = BirthdayFieldsOf(false, 0);
    EXPECT_EQ(shown.Day + shown.Month + shown.Year, "");
}

// Every case must fail, leave no error box other than the expected one, and leave file, e-mail,
// work phone, language and row state exactly as they were.
TEST_F(YourAccount, GeneralDataFailuresLeaveProfileAndFileAsTheyWere)
{
    const struct
    {
        const char* cell;
        const char* day;
        int result; // of 50421; -1 cancelled
        // Message id of the single expected error box; 0 means no box at all.
        int message;
        // Whether task 50421 ran. Input errors are reported before any task runs.
        bool ran;
    } cases[] = {
        {"abc", "32", 0, 11033, false}, // the mobile number is checked first
        {"0172 1234567", "32", 0, 10610, false},
        {"", "1", 0, 10610, false}, // month and year missing
        {"", "", -1, 0, true},
        {"", "", 11, 10609, true},
        {"", "", 21, 10901, true},
        {"", "", 4, 10901, true},
    };
    for (const auto& c : cases) {
        ModalHook::ClearHistory();
        ran.clear();
        // A case that fails validation never takes its queued result. The next assignment replaces
        // it, and the queue is cleared after the loop.
        results = {c.result};
        // The answer is pushed only when a box is expected; TearDown fails on an answer that was
        // never used.
        if (c.message)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        const std::string before = CustomerFile();
        // The input differs from the stored profile (language EN against the stored DE, a work
        // phone against the stored empty one). Any partial write would therefore show in the field
        // checks below.
        TGeneralDataInput in{"", "0211 99", c.cell, "", c.day, "", "", "EN"};
        EXPECT_FALSE(SaveGeneralData(in)) << c.cell << " " << c.day;
        EXPECT_EQ(!ran.empty(), c.ran);
        EXPECT_EQ(Shown("error"), c.message ? std::vector<std::string>{LoadStr(c.message)}
                                            : std::vector<std::string>{})
            << c.cell << " " << c.day << " " << c.result;
        // Stands in for the dialog closing. A failed save may leave the row in Edit, and the
        // Browse check below needs the edit discarded.
        DiscardCustomerEdits(); // the dialog closes
        EXPECT_EQ(CustomerFile(), before);
        EXPECT_EQ(Field("EMAIL_ADDRESS"), kAnna);
        EXPECT_EQ(Field("WORK_PHONE"), "");
        EXPECT_EQ(Field("LANGUAGE_CODE"), "DE");
        EXPECT_EQ(Customer().State(), TDataSetState::Browse);
    }
    results.clear();
}

// The cases run in the order the checks are made, each with the focus field it reports. An address
// without a domain part, or an empty one, gives 10601. An address equal to an existing profile's
// in any letter case gives 10607, the own address included. An empty old password gives 10801, and
// one differing only in case gives 10802. An empty new password gives 10803. "neu" gives 10604
// where "neu1" passes that check, and a differing repetition gives 10605.
TEST_F(YourAccount, EmailChecksInOrderWithTheOwnProfileCurrentAfterwards)
{
    const struct
    {
        TEmailChangeInput in;
        int message;
        TEmailField focus;
    } cases[] = {
        {{"anna@example", "geheim", "neu1", "neu1"}, 10601, TEmailField::Email},
        {{"", "geheim", "neu1", "neu1"}, 10601, TEmailField::Email},
        {{"Anna@Example.de", "geheim", "neu1", "neu1"}, 10607, TEmailField::Email},
        {{"BERTA@example.de", "geheim", "neu1", "neu1"}, 10607, TEmailField::Email},
        {{kAnna, "", "neu1", "neu1"}, 10801, TEmailField::OldPassword},
        {{kAnna, "Geheim", "neu1", "neu1"}, 10802, TEmailField::OldPassword},
        {{"anna.neu@example.de", "geheim", "", ""}, 10803, TEmailField::NewPassword},
        {{kAnna, "geheim", "neu", "neu"}, 10604, TEmailField::NewPassword},
        {{kAnna, "geheim", "neu1", "Neu1"}, 10605, TEmailField::NewPassword},
    };
    const std::string before = CustomerFile();
    for (const auto& c : cases) {
        ModalHook::ClearHistory();
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        // Starts at None so each case shows that the check set the focus itself.
        TEmailField focus = TEmailField::None;
        EXPECT_FALSE(SaveEmailChange(c.in, focus)) << c.in.Email;
        EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(c.message)}) << c.in.Email;
        EXPECT_EQ(focus, c.focus) << c.in.Email;
        // The lookups move the data set over other profiles. The fixture adds another profile
        // first, so a cursor left on the wrong row would fail this check.
        EXPECT_EQ(Field("EMAIL_ADDRESS"), kAnna) << "the logged-in profile is current again";
    }
    // No case reaches the server task, and nothing is written.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(CustomerFile(), before);
}

TEST_F(YourAccount, EmailChangeLogsInWithTheOldDataAndMovesTheDefaultProfile)
{
    // 21: the address belongs to another customer of the service; nothing changes.
    results = {21};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    TEmailField focus;
    const std::string before = CustomerFile();
    // The same result 21 gives message 10608 here, while the general-data save turns it into
    // 10901.
    EXPECT_FALSE(SaveEmailChange({"anna.neu@example.de", "geheim", "sommer", "sommer"}, focus));
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10608)});
    DiscardCustomerEdits();
    EXPECT_EQ(CustomerFile(), before);
    EXPECT_EQ(Field("PASSWORD"), "geheim");

    // During the run the change credentials still hold the old address and password, while the
    // customer row already holds the new ones that are to be sent.
    onRun = [this](int, int) {
        EXPECT_EQ(DataModuleCust->ChangeEmail, kAnna);
        EXPECT_EQ(DataModuleCust->ChangePassword, "geheim");
        EXPECT_EQ(Field("EMAIL_ADDRESS"), "anna.neu@example.de");
        EXPECT_EQ(Field("PASSWORD"), "sommer");
    };
    EXPECT_TRUE(SaveEmailChange({"anna.neu@example.de", "geheim", "sommer", "sommer"}, focus));
    // After success the logged-in address and the default user both follow the new address.
    EXPECT_EQ(DataModuleCust->LoggedInEmail, "anna.neu@example.de");
    EXPECT_EQ(AppParam->sDefaultUser, "anna.neu@example.de");
    // Reopening shows that the new address and password were written to file.
    client->Reopen();
    EXPECT_EQ(Field("EMAIL_ADDRESS"), "anna.neu@example.de");
    EXPECT_EQ(Field("PASSWORD"), "sommer");

    // Only the password: the address stays, so does the default profile; the new password may
    // equal the old one.
    onRun = nullptr;
    // The default user is set to the other profile. The check after the save would show if the
    // save moved it back to the logged-in profile.
    AppParam->SetDefaultUser("berta@example.de");
    // The old password is now "sommer", set by the change above.
    EXPECT_TRUE(SaveEmailChange({"anna.neu@example.de", "sommer", "sommer", "sommer"}, focus));
    EXPECT_EQ(AppParam->sDefaultUser, "berta@example.de");
}

TEST_F(YourAccount, RememberPasswordIsWrittenAtOnceAndSurvivesAReload)
{
    // The choice is written at once: the reopen right after it already reads false.
    SetRememberPassword(false);
    client->Reopen();
    EXPECT_FALSE(Customer().FieldByName("REMEMBER_PASSWORD").AsBoolean());
    // The download marks the password as remembered, as at a login; the reload keeps the choice.
    onRun = [this](int taskId, int) {
        if (taskId == 50412) { // as the download stores a profile
            Customer().FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
            Customer().Post();
        }
    };
    // A refresh runs three tasks in this order.
    EXPECT_TRUE(RefreshAccountData());
    EXPECT_EQ(ran, (std::vector<int>{50412, 50443, 50462}));
    client->Reopen();
    // False after reopening means the user's choice was written back over the value that task
    // 50412 stored.
    EXPECT_FALSE(Customer().FieldByName("REMEMBER_PASSWORD").AsBoolean());

    // A cancelled address-book run skips the reminders; a failed download loads nothing else.
    ran.clear();
    // 50412 succeeds and 50443 is cancelled. The third task is never run, yet the refresh still
    // reports success.
    results = {0, -1};
    onRun = nullptr;
    EXPECT_TRUE(RefreshAccountData());
    EXPECT_EQ(ran, (std::vector<int>{50412, 50443}));
    ran.clear();
    // Result 11 on the first task gives message 10609, ends the refresh with no further task, and
    // leaves the customer row in Browse.
    results = {11};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    EXPECT_FALSE(RefreshAccountData());
    EXPECT_EQ(ran, std::vector<int>{50412});
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10609)});
    EXPECT_EQ(Customer().State(), TDataSetState::Browse);
}

namespace {

// Fills the address dialog as a user would and presses OK.
void FillAddress(TFormYACustomerAddress& f, const std::string& street, const std::string& postal,
                 const std::string& city)
{
    // Only the street and the German-page postal code and city are set; every other field keeps
    // the dialog's default.
    f.EStreet1->setText(QString::fromStdString(street));
    f.EPostalCodeDE->setText(QString::fromStdString(postal));
    f.ECityDE->setText(QString::fromStdString(city));
    f.BtnOK->click();
}

} // namespace

TEST_F(YourAccount, NewAddressesGetTheNextIdAndTheFirstKeepsTheBillMark)
{
    // On 50414 the answer leaves one neighbourhood row with a quarter, so no city or quarter
    // choice is needed.
    onRun = [](int taskId, int) {
        if (taskId == 50414)
            SetNeighborhood({{"10115", "Berlin", "Mitte", "BERLIN", "MITTE"}});
    };
    DialogDriver::Push("TFormYACustomerAddress", [](QDialog& d) {
        auto& f = static_cast<TFormYACustomerAddress&>(d);
        // The first address starts with the bill mark set. Clicking it does not clear it and
        // instead shows 10843, answered by the error answer pushed below.
        EXPECT_TRUE(f.CBBillAddress->isChecked());
        f.CBBillAddress->click(); // cannot be cleared: 10843
        EXPECT_TRUE(f.CBBillAddress->isChecked());
        FillAddress(f, "Hauptstr. 1", "10115", "Berlin");
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // NewAddress receives the dialog as a callable and treats a true return as the user's OK.
    auto dialog = [] {
        TFormYACustomerAddress form;
        return form.Execute() == QDialog::Accepted;
    };
    ASSERT_TRUE(NewAddress(dialog));
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10843)});
    // Each new address runs the neighbourhood check (50414) and then the save (50423).
    EXPECT_EQ(ran, (std::vector<int>{50414, 50423}));
    DialogDriver::Push("TFormYACustomerAddress", [](QDialog& d) {
        auto& f = static_cast<TFormYACustomerAddress&>(d);
        // A second address does not start as the bill address.
        EXPECT_FALSE(f.CBBillAddress->isChecked());
        FillAddress(f, "Nebenweg 2", "10115", "Berlin");
    });
    ASSERT_TRUE(NewAddress(dialog));

    client->Reopen();
    TClientDataSet& a = DataModuleCust->CDSCustAddr();
    ASSERT_EQ(a.RecordCount(), 2);
    a.First();
    EXPECT_EQ(a.FieldByName("ADDRESS_ID").AsInteger(), 1);
    // The nick name is the proposal from street and city. The normalised names come from the
    // neighbourhood row, and a German address stores no state.
    EXPECT_EQ(a.FieldByName("NICK_NAME").AsString(), "Hauptstr. 1, Berlin");
    EXPECT_EQ(a.FieldByName("NORM_QUARTER_NAME").AsString(), "MITTE");
    EXPECT_EQ(a.FieldByName("NORM_CITY_NAME").AsString(), "BERLIN");
    EXPECT_EQ(a.FieldByName("STATE").AsString(), "");
    a.Next();
    EXPECT_EQ(a.FieldByName("ADDRESS_ID").AsInteger(), 2);
    EXPECT_EQ(Field("BILL_ADDRESS_NICK_NAME"), "Hauptstr. 1, Berlin");

    // After a reload the ids count from 0; the next one is still the last + 1. A cancelled
    // dialog or a refused address leaves nothing behind.
    a.Last();
    // The last id is raised to 6 and committed. Counting rows would give 3, while the expected
    // next id is 7, one above the last.
    a.Edit();
    a.FieldByName("ADDRESS_ID").SetAsInteger(6);
    a.Post();
    DataModuleCust->CommitCustomerTables();
    const std::string before = CustomerFile();
    // A dialog that returns false adds nothing.
    EXPECT_FALSE(NewAddress([] { return false; }));
    // The check passes (0) and the save is refused (31), which gives 10902.
    results = {0, 31};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    DialogDriver::Push("TFormYACustomerAddress", [](QDialog& d) {
        FillAddress(static_cast<TFormYACustomerAddress&>(d), "Dritte Str. 3", "10115", "Berlin");
    });
    EXPECT_FALSE(NewAddress(dialog));
    // The history was not cleared since the 10843 box above, so only the last error is compared.
    EXPECT_EQ(Shown("error").back(), LoadStr(10902));
    EXPECT_EQ(CustomerFile(), before);
    EXPECT_EQ(AddressNames(),
              (std::vector<std::string>{"Hauptstr. 1, Berlin", "Nebenweg 2, Berlin"}));
    // The refused address leaves neither a new row nor an open edit behind.
    EXPECT_EQ(a.State(), TDataSetState::Browse);
    DialogDriver::Push("TFormYACustomerAddress", [](QDialog& d) {
        FillAddress(static_cast<TFormYACustomerAddress&>(d), "Dritte Str. 3", "10115", "Berlin");
    });
    ASSERT_TRUE(NewAddress(dialog));
    a.Last();
    // Last id 6 plus one.
    EXPECT_EQ(a.FieldByName("ADDRESS_ID").AsInteger(), 7);
}

// Each case gives the addresses, the bill address, the one deleted, the scripted result, the bill
// nick name the customer row holds while the task runs, and the state afterwards. Deleting the
// bill address moves the mark to the first remaining address, and deleting the only one clears it.
// Any result other than 0 restores the old mark and keeps every address.
TEST_F(YourAccount, DeletingAnAddressMovesTheBillMarkOnlyWhenTheServerAgrees)
{
    const struct
    {
        std::vector<std::string> addresses;
        std::string bill;
        std::string deleted;
        int result;       // -1 cancelled
        std::string sent; // the bill address the task carries
        std::string billAfter;
        std::vector<std::string> left;
    } cases[] = {
        {{"Home", "Work", "Holiday"}, "Home", "Home", 0, "Work", "Work", {"Work", "Holiday"}},
        {{"Home", "Work", "Holiday"}, "Work", "Home", 0, "Work", "Work", {"Work", "Holiday"}},
        {{"Home", "Work"}, "Work", "Work", 0, "Home", "Home", {"Home"}},
        {{"Home"}, "Home", "Home", 0, "", "", {}},
        {{"Home", "Work"}, "Home", "Home", 7, "Work", "Home", {"Home", "Work"}},
        {{"Home", "Work"}, "Home", "Home", 11, "Work", "Home", {"Home", "Work"}},
        {{"Home", "Work"}, "Home", "Home", -1, "Work", "Home", {"Home", "Work"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted + " of " + std::to_string(c.addresses.size()) + ", result " +
                     std::to_string(c.result));
        // Emptying the table first makes AddAddresses number the ids 1..n again for every case.
        DataModuleCust->CDSCustAddr().EmptyDataSet();
        AddAddresses(c.addresses, c.bill);
        const std::string before = CustomerFile();
        ModalHook::ClearHistory();
        // The confirmation is answered Yes. An error box is expected only for positive results; a
        // cancelled run (-1) shows none.
        ModalHook::PushAnswer("question", TMsgBox::mrYes);
        if (c.result > 0)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        std::string sentBill;
        // Captures the bill mark as it stands during the task, which is the value the task
        // carries.
        onRun = [&](int, int) { sentBill = Field("BILL_ADDRESS_NICK_NAME"); };
        results = {c.result};
        // Success only when the result is 0.
        EXPECT_EQ(DeleteAddress(c.deleted), c.result == 0);
        EXPECT_EQ(Shown("question"), std::vector<std::string>{Format(LoadStr(20301), c.deleted)});
        EXPECT_EQ(sentBill, c.sent);
        // The nick name to delete is set whether or not the server agrees.
        EXPECT_EQ(DataModuleCust->DeleteAddressNick, c.deleted);
        EXPECT_EQ(Field("BILL_ADDRESS_NICK_NAME"), c.billAfter);
        EXPECT_EQ(AddressNames(), c.left);
        // On failure the file is byte-identical; on success it is expected to change and is not
        // compared.
        if (c.result != 0)
            EXPECT_EQ(CustomerFile(), before);
        // Reopening shows that the state checked above is also what is on file.
        client->Reopen();
        EXPECT_EQ(Field("BILL_ADDRESS_NICK_NAME"), c.billAfter);
        EXPECT_EQ(AddressNames(), c.left);
    }
    // "Nein" sends nothing.
    ran.clear();
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    EXPECT_FALSE(DeleteAddress("Home"));
    EXPECT_TRUE(ran.empty());
}

// Names are compared without regard to letter case. Keeping the edited address's own name exactly
// is accepted without a lookup, while changing only its case is refused with 10842, as is any name
// of another address. A new address (empty EditAddressNick) is refused for "wORK" the same way.
TEST_F(YourAccount, AddressNamesAreUniqueWithoutRegardToCase)
{
    AddAddresses({"Home", "Work"}, "Home");
    const struct
    {
        std::string editing; // EditAddressNick
        std::string name;
        int expected;
    } cases[] = {
        {"Home", "Home", 0},     // kept exactly: no lookup
        {"Home", "HOME", 10842}, // only the letter case changed
        {"Home", "work", 10842}, {"Home", "Zuhause", 0}, {"", "wORK", 10842}, // a new address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editing + " -> " + c.name);
        DataModuleCust->EditAddressNick = c.editing;
        // A new address is modelled as an appended row with the next id; an existing one is
        // located by its name and put into Edit.
        if (c.editing.empty()) {
            DataModuleCust->CDSCustAddr().Append();
            DataModuleCust->CDSCustAddr().FieldByName("ADDRESS_ID").SetAsInteger(3);
        } else {
            DataModuleCust->GoToAddress(c.editing);
            DataModuleCust->CDSCustAddr().Edit();
        }
        // Only the name varies between cases; the other inputs form a valid German address.
        TAddressInput in{"de", "Weg 1", "", "10115", "Berlin", "", c.name, false};
        EXPECT_EQ(StoreAddress(in), c.expected);
        // On a refusal the address table is back on the address being edited.
        if (c.expected && !c.editing.empty())
            EXPECT_EQ(DataModuleCust->CDSCustAddr().FieldByName("NICK_NAME").AsString(), c.editing);
        // Rolling back after each case restores the two committed names for the next one.
        DataModuleCust->RollbackCustomerTables();
        EXPECT_EQ(AddressNames(), (std::vector<std::string>{"Home", "Work"}));
    }
}

TEST_F(YourAccount, AnUnknownCityOpensTheCityChoiceAndPickingChecksAgain)
{
    // The first answer: unknown, with the candidates (one of them twice); the second, for the
    // picked city: one quarter.
    onRun = [](int taskId, int result) {
        // Only the neighbourhood task may run in this test.
        ASSERT_EQ(taskId, 50414);
        // A non-zero result leaves three candidates, one postal code twice. Result 0 leaves a
        // single row with a quarter.
        if (result != 0)
            SetNeighborhood({{"10115", "Berlin"}, {"10117", "Berlin"}, {"10115", "Berlin"}});
        else
            SetNeighborhood({{"10117", "Berlin", "Mitte", "BERLIN", "MITTE"}});
    };
    // The first check reports 41 and opens the city choice; the check repeated after the pick gets
    // 0.
    results = {41, 0};
    std::vector<std::string> offered;
    // The first callable is the city choice and the second the quarter choice. The city choice
    // records the postal codes it is offered, walking the records by 1-based RecNo, and then picks
    // the second one.
    TNeighborhoodDialogs dialogs{
        [&] {
            for (int i = 0; i < DataModuleCust->CDSNeighborhood.RecordCount(); ++i) {
                DataModuleCust->CDSNeighborhood.SetRecNo(i + 1);
                offered.push_back(
                    DataModuleCust->CDSNeighborhood.FieldByName("POSTAL_CODE").AsString());
            }
            ApplyCityChoice(1);
            return true;
        },
        [] {
            ADD_FAILURE() << "one quarter needs no choice";
            return false;
        }};
    // The stored postal code and city and the in/out strings start at the typed values. A
    // successful pick rewrites the postal code.
    DataModuleCust->NbrhdPostalCode = "10999";
    DataModuleCust->NbrhdCityName = "Berlin";
    std::string city = "Berlin", postal = "10999";
    ASSERT_TRUE(CheckNeighborhood(city, postal, dialogs));
    // Three rows were set but two are offered, so the duplicate 10115 is removed before the choice
    // is shown.
    EXPECT_EQ(offered, (std::vector<std::string>{"10115", "10117"}));
    EXPECT_EQ(postal, "10117");
    EXPECT_EQ(city, "Berlin");
    // Two runs: the first check, and the check repeated for the picked city.
    EXPECT_EQ(ran, (std::vector<int>{50414, 50414}));
    EXPECT_EQ(DataModuleCust->NormQuarterName, "MITTE");
    EXPECT_EQ(DataModuleCust->NormCityName, "BERLIN");

    // Cancelling the choice ends the check; so does a run that was cancelled. A run that got
    // no answer says nothing about the city: 10901, no choice.
    ran.clear();
    results = {41};
    // With result 41 a cancelled choice returns false without a second run. A run cancelled itself
    // (-1) also returns false, and result 4 shows 10901 without opening the choice.
    dialogs.SelectCity = [] { return false; };
    EXPECT_FALSE(CheckNeighborhood(city, postal, dialogs));
    results = {-1};
    EXPECT_FALSE(CheckNeighborhood(city, postal, dialogs));
    results = {4};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    EXPECT_FALSE(CheckNeighborhood(city, postal, dialogs));
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10901)});
    // Each of the three failing checks ran exactly once.
    EXPECT_EQ(ran, (std::vector<int>{50414, 50414, 50414}));
}

TEST_F(YourAccount, SeveralQuartersListOnlyNamedOnesAfterTheUnknownEntry)
{
    // The row with an empty quarter name is not offered; the unknown entry (30303) comes first.
    SetNeighborhood({{"20095", "Hamburg", "Altstadt", "HAMBURG", "ALTSTADT"},
                     {"20095", "Hamburg", "", "HAMBURG", ""},
                     {"20095", "Hamburg", "St. Georg", "HAMBURG-MITTE", "ST. GEORG"}});
    EXPECT_EQ(QuarterChoices(),
              (std::vector<std::string>{LoadStr(30303), "Altstadt", "St. Georg"}));
    // Index 2 with the name in a different letter case selects the "St. Georg" row's normalised
    // quarter and city.
    ApplyQuarterChoice(2, "st. georg");
    EXPECT_EQ(DataModuleCust->NormQuarterName, "ST. GEORG");
    EXPECT_EQ(DataModuleCust->NormCityName, "HAMBURG-MITTE");
    // The unknown entry clears the quarter and takes the normalised city of the last row.
    ApplyQuarterChoice(0, LoadStr(30303));
    EXPECT_EQ(DataModuleCust->NormQuarterName, "");
    EXPECT_EQ(DataModuleCust->NormCityName, "HAMBURG-MITTE"); // the last row's
    // With no rows there is no city to take, so the normalised city becomes empty.
    SetNeighborhood({});
    ApplyQuarterChoice(0, LoadStr(30303));
    EXPECT_EQ(DataModuleCust->NormCityName, "");
}

TEST_F(YourAccount, AnAddressInTheUsaNeedsStateAndRunsNoCheck)
{
    DataModuleCust->NormQuarterName = "MITTE"; // left by an earlier check
    DataModuleCust->NormCityName = "BERLIN";
    DialogDriver::Push("TFormYACustomerAddress", [](QDialog& d) {
        auto& f = static_cast<TFormYACustomerAddress&>(d);
        // Index 1 of the country combo box is the USA.
        f.CBCountry->setCurrentIndex(1);
        EXPECT_EQ(f.CountryCode(), "us");
        f.EStreet1->setText("1 Main St");
        f.ECityUS->setText("Springfield");
        f.EPostalCodeUS->setText("62701");
        EXPECT_EQ(f.ECityDE->text(), "Springfield"); // the two pages share city and code
        EXPECT_EQ(f.EPostalCodeDE->text(), "62701");
        // Without a state no name is proposed for a US address.
        EXPECT_EQ(f.Name->EProposal->text(), "");
        f.BtnOK->click(); // 10841: no state
        f.EStateUS->setText("IL");
        // Entering the state completes the proposal in the US form: street, city, state.
        EXPECT_EQ(f.Name->EProposal->text(), "1 Main St, Springfield, IL");
        f.BtnOK->click();
    });
    // Answers the 10841 box raised by the first OK.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ASSERT_TRUE(NewAddress([] {
        TFormYACustomerAddress form;
        return form.Execute() == QDialog::Accepted;
    }));
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10841)});
    // A US address runs only the save, with no neighbourhood check.
    EXPECT_EQ(ran, std::vector<int>{50423});
    TClientDataSet& a = DataModuleCust->CDSCustAddr();
    a.First();
    EXPECT_EQ(a.FieldByName("COUNTRY_CODE").AsString(), "us");
    EXPECT_EQ(a.FieldByName("STATE").AsString(), "IL");
    // The normalised names left by the earlier check are not stored for a US address.
    EXPECT_EQ(a.FieldByName("NORM_QUARTER_NAME").AsString(), "");
    EXPECT_EQ(a.FieldByName("NORM_CITY_NAME").AsString(), "");
}

TEST(AddressProposal, ByCountry)
{
    // A German address needs street and city and ignores the state. A US address also needs the
    // state; without one nothing is proposed.
    EXPECT_EQ(AddressNameProposal("de", "Hauptstr. 1", "Berlin", "XX"), "Hauptstr. 1, Berlin");
    EXPECT_EQ(AddressNameProposal("de", "", "Berlin", ""), "");
    EXPECT_EQ(AddressNameProposal("de", "Hauptstr. 1", "", ""), "");
    EXPECT_EQ(AddressNameProposal("us", "1 Main St", "Springfield", "IL"),
              "1 Main St, Springfield, IL");
    EXPECT_EQ(AddressNameProposal("us", "1 Main St", "Springfield", ""), "");
}

TEST(PaymentProposal, CardByItsLastDigitsDebitByItsBank)
{
    // A card proposal needs a number and shows its last four digits, or all of them when there are
    // fewer ("12"). The bank name plays no part in it.
    EXPECT_EQ(PaymentNameProposal(true, "VISA", "4111 1111 1111 1234", ""),
              "Kreditkarte VISA (...1234)");
    EXPECT_EQ(PaymentNameProposal(true, "Diners Club", "12", "Bank"),
              "Kreditkarte Diners Club (...12)");
    EXPECT_EQ(PaymentNameProposal(true, "VISA", "", "Bank"), "");
    // A number in its printed groups with dashes is a number (it proposed nothing, and the
    // dialog asked for a name).
    EXPECT_EQ(PaymentNameProposal(true, "VISA", "4111-1111-1111-4321", ""),
              "Kreditkarte VISA (...4321)");
    // A slash is not accepted as a separator, so nothing is proposed.
    EXPECT_EQ(PaymentNameProposal(true, "VISA", "4111/1111", ""), "");
    // A direct debit needs the bank name and ignores card type and number.
    EXPECT_EQ(PaymentNameProposal(false, "VISA", "4111", "Sparkasse"), "Bankeinzug (Sparkasse)");
    EXPECT_EQ(PaymentNameProposal(false, "VISA", "4111", ""), "");
}

TEST_F(YourAccount, PaymentDialogProposesOwnerAndNames)
{
    // Fixes the clock for the whole test; TearDown resets it.
    Clock::SetNow(EncodeDate(2024, 5, 15));
    DialogDriver::Push("TFormYAPaymentInfo", [](QDialog& d) {
        auto& f = static_cast<TFormYAPaymentInfo&>(d);
        // Defaults for a German profile: card payment selected, direct debit available, five card
        // types, and the owner proposed from first and last name.
        EXPECT_TRUE(f.RBCreditCard->isChecked());
        EXPECT_TRUE(f.RBDirectDebit->isEnabled());
        EXPECT_EQ(f.CBCardType->count(), 5);
        EXPECT_EQ(f.EAccountOwner->text(), "Anna Berg");
        f.ECardNumber->setText("4111 1111 1111 4321");
        // The proposal follows the typed number with the preselected card type.
        EXPECT_EQ(f.Name->EProposal->text(), "Kreditkarte VISA (...4321)");
        // Switching to direct debit drops the card proposal until a bank name is entered.
        f.RBDirectDebit->setChecked(true);
        EXPECT_EQ(f.Name->EProposal->text(), "");
        f.EBankName->setText("Commerzbank");
        EXPECT_EQ(f.Name->EProposal->text(), "Bankeinzug (Commerzbank)");
        f.EAccountNumber->setText("12345678");
        f.EBankCode->setText("37040044"); // the field takes 8 characters
        f.BtnOK->click();
    });
    // During the save task the scratch table holds exactly one row with the debit data. The card
    // fields are empty or 0, and the owner is the proposed one.
    onRun = [](int taskId, int) {
        ASSERT_EQ(taskId, 50426);
        TClientDataSet& s = DataModuleCust->CDSPaymentInfoTemp;
        ASSERT_EQ(s.RecordCount(), 1);
        EXPECT_EQ(s.FieldByName("NICK_NAME").AsString(), "Bankeinzug (Commerzbank)");
        EXPECT_EQ(s.FieldByName("PAYMENT_TYPE").AsString(), "BEZ");
        EXPECT_EQ(s.FieldByName("BEZ_ACCOUNT_OWNER").AsString(), "Anna Berg");
        EXPECT_EQ(s.FieldByName("BEZ_ROUTING_NUMBER").AsString(), "37040044");
        EXPECT_EQ(s.FieldByName("CC_NUMBER").AsString(), "");
        EXPECT_EQ(s.FieldByName("CC_EXP_MONTH").AsInteger(), 0);
    };
    ASSERT_TRUE(NewPaymentInfo([] {
        TFormYAPaymentInfo form;
        return form.Execute() == QDialog::Accepted;
    }));
    // The scratch table is closed once the save is done.
    EXPECT_FALSE(DataModuleCust->CDSPaymentInfoTemp.Active());
    client->Reopen();
    // After reopening, the saved name is the only payment info on file and keeps type BEZ.
    EXPECT_EQ(PaymentInfoNames(), std::vector<std::string>{"Bankeinzug (Commerzbank)"});
    DataModuleCust->GoToPaymentInfo("Bankeinzug (Commerzbank)");
    EXPECT_EQ(DataModuleCust->CDSPaymentInfoNickNames().FieldByName("PAYMENT_TYPE").AsString(),
              "BEZ");
}

TEST_F(YourAccount, DirectDebitInAUsProfileCannotBeSaved)
{
    // A stored debit entry; the profile is then switched to the US and committed.
    AddPaymentName("Konto", "BEZ", "");
    Customer().Edit();
    Customer().FieldByName("HOME_COUNTRY_CODE").SetAsString("us");
    Customer().Post();
    DataModuleCust->CommitCustomerTables();
    // The load task (50413) fills the scratch table with the stored debit row, as its answer
    // would.
    onRun = [](int taskId, int) {
        if (taskId != 50413)
            return;
        TClientDataSet& s = DataModuleCust->CDSPaymentInfoTemp;
        s.Append();
        s.FieldByName("NICK_NAME").SetAsString("Konto");
        s.FieldByName("PAYMENT_TYPE").SetAsString("BEZ");
        s.FieldByName("BEZ_BANK_NAME").SetAsString("Sparkasse");
        s.Post();
    };
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    DialogDriver::Push("TFormYAPaymentInfo", [](QDialog& d) {
        auto& f = static_cast<TFormYAPaymentInfo&>(d);
        // In a US profile the loaded debit entry cannot be used. The dialog disables direct debit
        // but still shows the loaded bank name.
        EXPECT_TRUE(f.Unusable());
        EXPECT_FALSE(f.RBDirectDebit->isEnabled());
        EXPECT_EQ(f.EBankName->text(), "Sparkasse");
        f.BtnOK->click(); // acts as "Abbrechen"
    });
    const std::string before = CustomerFile();
    EXPECT_FALSE(ChangePaymentInfo("Konto", [] {
        TFormYAPaymentInfo form;
        return form.Execute() == QDialog::Accepted;
    }));
    // Opening the unusable entry shows 10881, and only the load task runs; there is no save.
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(10881)});
    EXPECT_EQ(ran, std::vector<int>{50413});
    EXPECT_FALSE(DataModuleCust->CDSPaymentInfoTemp.Active());
    EXPECT_EQ(CustomerFile(), before);
}

TEST_F(YourAccount, PaymentNamesAreUniqueWithoutRegardToCaseAndTheScratchRowAlwaysGoes)
{
    Clock::SetNow(EncodeDate(2024, 5, 15));
    AddPaymentName("Meine Karte", "CC", "VISA");
    AddPaymentName("Konto", "BEZ", "");
    TPaymentInput card;
    card.CreditCard = true;
    // Expiry 05/2026, later than the fixed clock date.
    card.Card = {"VISA", "4111 1111 1111 1111", "Anna Berg", "05", "2026"};
    // Names are compared without regard to letter case against every stored payment name. Keeping
    // the edited name exactly passes, while a case-only change, another entry's name or a new name
    // equal to one in another case gives 10882. An empty name gives 10851.
    const struct
    {
        std::string editing;
        std::string name;
        int expected;
    } cases[] = {
        {"Meine Karte", "Meine Karte", 0},
        {"Meine Karte", "MEINE KARTE", 10882},
        {"Meine Karte", "konto", 10882},
        {"", "Meine karte", 10882},
        {"", "", 10851},
        {"", "Neue Karte", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editing + " -> " + c.name);
        // A freshly created scratch table for each case, so the row count below comes from that
        // case alone.
        DataModuleCust->CDSPaymentInfoTemp.Close();
        DataModuleCust->CDSPaymentInfoTemp.CreateDataSet();
        DataModuleCust->EditPaymentNick = c.editing;
        card.Name = c.name;
        EXPECT_EQ(StorePaymentInfo(card), c.expected);
        // The scratch row is kept only when the store succeeds; a refusal leaves the table empty.
        EXPECT_EQ(DataModuleCust->CDSPaymentInfoTemp.RecordCount(), c.expected ? 0 : 1);
    }
    TClientDataSet& s = DataModuleCust->CDSPaymentInfoTemp;
    // Left from the last successful case: the number is stored without its spaces, and month "05"
    // becomes 5.
    EXPECT_EQ(s.FieldByName("CC_NUMBER").AsString(), "4111111111111111");
    EXPECT_EQ(s.FieldByName("CC_EXP_MONTH").AsInteger(), 5);
    EXPECT_EQ(s.FieldByName("CC_EXP_YEAR").AsInteger(), 2026);

    // Whatever the outcome, the scratch table is closed; nothing is written but on success.
    const std::string before = CustomerFile();
    // Acts as the dialog: it stores the card data the way OK would and reports acceptance, so
    // NewPaymentInfo goes on to the save task.
    auto dialog = [&] {
        EXPECT_EQ(StorePaymentInfo(card), 0);
        return true;
    };
    const struct
    {
        std::deque<int> results;
        int message;
    } outcomes[] = {{{-1}, 0}, {{32}, 10903}, {{11}, 10609}, {{99}, 10901}};
    for (const auto& o : outcomes) {
        ModalHook::ClearHistory();
        results = o.results;
        if (o.message)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        EXPECT_FALSE(NewPaymentInfo(dialog));
        EXPECT_EQ(Shown("error"), o.message ? std::vector<std::string>{LoadStr(o.message)}
                                            : std::vector<std::string>{});
        // Every failed save closes the scratch table and leaves the file untouched.
        EXPECT_FALSE(s.Active());
        EXPECT_EQ(CustomerFile(), before);
    }
    // A cancelled dialog also leaves the scratch table closed.
    EXPECT_FALSE(NewPaymentInfo([] { return false; }));
    EXPECT_FALSE(s.Active());
    // A failed load opens no dialog.
    results = {11};
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    EXPECT_FALSE(ChangePaymentInfo("Konto", [] {
        ADD_FAILURE() << "no dialog after a failed load";
        return false;
    }));
    EXPECT_FALSE(s.Active());
    // Both names remain, in the order they were added.
    EXPECT_EQ(PaymentInfoNames(), (std::vector<std::string>{"Meine Karte", "Konto"}));
}

namespace {

// A birthday as people type it into the three fields, the cursor starting in the day field:
// keys typed ("\b" is Backspace) or a text pasted, what each field then holds, and the birth
// date the dialog hands to the service.
struct TypedBirthday
{
    // Label used for SCOPED_TRACE.
    const char* what;
    // Keys typed with the cursor starting in the day field; "\b" stands for Backspace.
    QString keys;
    // Text pasted after the keys; empty means no paste.
    QString paste;
    // What each of the three fields must hold before OK.
    QString day, month, year;
    // The birth date the customer row must hold while the save task runs.
    TDateTime sent;
};
// Trace of "5.3.\b\b4.1970": "5" goes into day and "." moves to month, "3" and "." move to the
// empty year. The first Backspace only goes back to month, the second deletes "3", and "4.1970"
// gives month 4 and year 1970. Digits alone move on after two digits each, and a pasted date
// (dotted or ISO) is split across the three fields.
const TypedBirthday kTypedBirthdays[] = {
    {"one digit each, dots between", "5.3.1970", "", "5", "3", "1970", EncodeDate(1970, 3, 5)},
    {"two digits each", "05.03.1970", "", "05", "03", "1970", EncodeDate(1970, 3, 5)},
    {"digits only", "05031970", "", "05", "03", "1970", EncodeDate(1970, 3, 5)},
    {"a date pasted into the day field", "", "05.03.1970", "05", "03", "1970",
     EncodeDate(1970, 3, 5)},
    {"Backspace in an empty field goes back", "5.3.\b\b4.1970", "", "5", "4", "1970",
     EncodeDate(1970, 4, 5)},
    {"Backspace in a field with text stays there", "5.3.19\b\b1970", "", "5", "3", "1970",
     EncodeDate(1970, 3, 5)},
    // A birthday lies in the past: "70" is 1970, not the year 70.
    {"a two-digit year", "5.3.70", "", "5", "3", "70", EncodeDate(1970, 3, 5)},
    {"an ISO date pasted into the day field", "", "1970-03-05", "05", "03", "1970",
     EncodeDate(1970, 3, 5)},
};

// Types the case into the dialog's fields, checks what they hold and presses OK; a dialog
// that did not close (an error box) is cancelled.
void TypeBirthday(QDialog& d, const TypedBirthday& c, QLineEdit* day, QLineEdit* month,
                  QLineEdit* year, QPushButton* ok)
{
    // All three fields are cleared so a birthday loaded from the profile cannot mix with the typed
    // one.
    for (QLineEdit* e : {day, month, year})
        e->clear();
    test::FocusField(day);
    test::TypeKeys(c.keys);
    if (!c.paste.isEmpty())
        test::Paste(c.paste);
    EXPECT_EQ(day->text(), c.day);
    EXPECT_EQ(month->text(), c.month);
    EXPECT_EQ(year->text(), c.year);
    ok->click();
    // An OK that did not close the dialog is followed by reject, so Execute returns and the loop
    // can go on.
    if (d.isVisible())
        d.reject();
}

} // namespace

TEST_F(YourAccount, BirthdaysAsPeopleTypeThemInTheGeneralDataAndTheRegistration)
{
    // Sentinel: if no task runs, sent stays -1 and the comparison fails.
    TDateTime sent = -1;
    // Both dialogs save through task 50421; the birth date is read from the customer row during
    // that run.
    onRun = [&](int taskId, int) {
        EXPECT_EQ(taskId, 50421);
        sent = Customer().FieldByName("BIRTHDATE").AsDateTime();
    };
    for (const TypedBirthday& c : kTypedBirthdays) {
        SCOPED_TRACE(c.what);
        sent = -1;
        DialogDriver::Push("TFormYAChangeName", [&c](QDialog& d) {
            auto& f = static_cast<TFormYAChangeName&>(d);
            TypeBirthday(d, c, f.EBirthDay, f.EBirthMonth, f.EBirthYear, f.BtnOK);
        });
        TFormYAChangeName general;
        general.Execute();
        EXPECT_EQ(sent, c.sent) << "general data";

        // The optional data after a registration.
        sent = -1;
        DialogDriver::Push("TFormNewUserOrMember", [&c](QDialog& d) {
            auto& f = static_cast<TFormNewUserOrMember&>(d);
            // Page 1 of the notebook holds the optional data with the birthday fields.
            f.Notebook->setCurrentIndex(1);
            TypeBirthday(d, c, f.EBirthDay, f.EBirthMonth, f.EBirthYear, f.BtnOK);
        });
        TFormNewUserOrMember registration;
        registration.Execute();
        EXPECT_EQ(sent, c.sent) << "registration";
    }
    // No case may raise an error box in either dialog.
    EXPECT_TRUE(Shown("error").empty());
}

// The own mobile number typed with "00" is offered in its "+" form, naming both, before the
// general data or the registration's optional page store it: No stores nothing, Yes the "+"
// form (the sender of every SMS is made from it).
TEST_F(YourAccount, AnOwnNumberBeginningWith00IsOfferedInItsPlusForm)
{
    // Sentinel for "no task ran".
    std::string sent = "(none)";
    onRun = [&](int, int) { sent = Customer().FieldByName("CELL_PHONE").AsString(); };
    // The expected question names both the typed "00" form and the "+" form.
    const std::string question = PlusFormQuestion("0049 172 5555555", "+49 172 5555555");
    for (const bool registration : {false, true}) {
        SCOPED_TRACE(registration ? "registration" : "general data");
        // No comes first, then Yes, for each dialog.
        for (const int answer : {TMsgBox::mrNo, TMsgBox::mrYes}) {
            sent = "(none)";
            // Sets the number, queues the answer and presses OK. After No the dialog stays open
            // with the number unchanged, and reject closes it.
            const auto type = [answer](QDialog& d, QLineEdit* cell, QPushButton* ok) {
                cell->setText(QStringLiteral("0049 172 5555555"));
                ModalHook::PushAnswer("question", answer);
                ok->click();
                if (d.isVisible()) {
                    EXPECT_EQ(cell->text(), QStringLiteral("0049 172 5555555"));
                    d.reject();
                }
            };
            if (registration) {
                DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
                    auto& f = static_cast<TFormNewUserOrMember&>(d);
                    f.Notebook->setCurrentIndex(1);
                    type(d, f.ECellPhone, f.BtnOK);
                });
                TFormNewUserOrMember form;
                form.Execute();
            } else {
                DialogDriver::Push("TFormYAChangeName", [&](QDialog& d) {
                    auto& f = static_cast<TFormYAChangeName&>(d);
                    type(d, f.ECellPhone, f.BtnOK);
                });
                TFormYAChangeName form;
                form.Execute();
            }
            EXPECT_EQ(Shown("question"), std::vector<std::string>{question});
            ModalHook::ClearHistory();
            // No runs no task. Yes stores the "+" form, read from the customer row during the run.
            EXPECT_EQ(sent, answer == TMsgBox::mrYes ? "+49 172 5555555" : "(none)");
        }
    }
}

// "Stadtauswahl" with one row: OK takes it, highlighted without a click. With several and none
// chosen, OK says what to do.
TEST_F(YourAccount, TheCityChoiceTakesItsOnlyRowAndSaysWhenNoneIsChosen)
{
    // One candidate, with the stored postal code cleared so that any value afterwards comes from
    // the choice.
    SetNeighborhood({{"10117", "Berlin"}});
    DataModuleCust->NbrhdPostalCode.clear();
    DialogDriver::Push("TFormSelectCity", [](QDialog& d) {
        auto& f = static_cast<TFormSelectCity&>(d);
        // Focuses the list without clicking a row, so the only row must be taken as highlighted.
        f.LVCities->setFocus();
        f.BtnOK->click();
        if (d.isVisible())
            d.reject();
    });
    // Each run of the city choice shows one info box, answered here beforehand because TearDown
    // fails on unused answers.
    ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30302
    TFormSelectCity one;
    EXPECT_EQ(one.Execute(), QDialog::Accepted);
    EXPECT_EQ(DataModuleCust->NbrhdPostalCode, "10117");

    SetNeighborhood({{"10115", "Berlin"}, {"10117", "Berlin"}});
    DialogDriver::Push("TFormSelectCity", [](QDialog& d) {
        auto& f = static_cast<TFormSelectCity&>(d);
        // Queued inside the driver, right before the OK that raises the box.
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        f.BtnOK->click();
        // With two rows and none chosen, OK keeps the dialog open and shows 11850; the test then
        // rejects it.
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    TFormSelectCity several;
    EXPECT_EQ(several.Execute(), QDialog::Rejected);
    EXPECT_EQ(Shown("error"), std::vector<std::string>{LoadStr(11850)});
}

// Account number and bank code as printed on a card or a statement, in groups: the digits go
// to the service; a number that is too long is refused, not cut to a shorter one.
TEST_F(YourAccount, BankNumbersTypedAsPrintedGoWholeToTheService)
{
    // Spaces typed or pasted as printed are dropped before sending. Ten account digits and eight
    // bank-code digits are accepted. An eleventh account digit gives 10873 and a ninth bank-code
    // digit gives 10875, and in both cases nothing is sent.
    const struct
    {
        const char* what;
        QString account, bankCode;
        std::string sentAccount, sentBankCode;
        int error;
    } cases[] = {
        {"grouped", "1234 5678 90", "200 505 50", "1234567890", "20050550", 0},
        {"plain", "1234567890", "20050550", "1234567890", "20050550", 0},
        {"an account number of eleven digits", "1234 5678 901", "200 505 50", "", "", 10873},
        {"a bank code of nine digits", "1234 5678 90", "200 505 501", "", "", 10875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string account, bankCode;
        // Reads the numbers from the scratch table while the save task runs; they stay empty when
        // no task runs.
        onRun = [&](int taskId, int) {
            EXPECT_EQ(taskId, 50426);
            TClientDataSet& s = DataModuleCust->CDSPaymentInfoTemp;
            account = s.FieldByName("BEZ_ACCOUNT_NUMBER").AsString();
            bankCode = s.FieldByName("BEZ_ROUTING_NUMBER").AsString();
        };
        DialogDriver::Push("TFormYAPaymentInfo", [&c](QDialog& d) {
            auto& f = static_cast<TFormYAPaymentInfo&>(d);
            f.RBDirectDebit->click();
            f.EBankName->setText(QString::fromUtf8(c.what)); // a name of its own each time
            // The account number is typed and the bank code pasted, covering both ways of entry.
            test::FocusField(f.EAccountNumber);
            test::TypeKeys(c.account);
            test::FocusField(f.EBankCode);
            test::Paste(c.bankCode);
            // The fields keep the grouped text, overlong ones included, so the length check sees
            // every digit.
            EXPECT_EQ(f.EAccountNumber->text(), c.account);
            EXPECT_EQ(f.EBankCode->text(), c.bankCode);
            f.BtnOK->click();
            // Closes a dialog left open by a refused number so NewPaymentInfo can return.
            if (d.isVisible())
                d.reject();
        });
        if (c.error)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        // The return value is not checked; what was sent and shown decides each case.
        NewPaymentInfo([] {
            TFormYAPaymentInfo form;
            return form.Execute() == QDialog::Accepted;
        });
        EXPECT_EQ(account, c.sentAccount);
        EXPECT_EQ(bankCode, c.sentBankCode);
        EXPECT_EQ(Shown("error"), c.error ? std::vector<std::string>{LoadStr(c.error)}
                                          : std::vector<std::string>{});
        // Clears the history so the next case's Shown() sees only its own box.
        ModalHook::ClearHistory();
    }
}

// A postal code the service does not know, with no candidates to choose from: the user is told
// so and may keep the city as typed ("Ja") or correct the address ("Nein"); no empty choice.
TEST_F(YourAccount, AnUnknownPostalCodeWithoutCandidatesLetsTheTypedCityStand)
{
    // The answer leaves no rows, so there is nothing to choose from.
    onRun = [](int taskId, int) {
        ASSERT_EQ(taskId, 50414);
        SetNeighborhood({});
    };
    // Both choices fail the test if called, because neither may open without rows.
    TNeighborhoodDialogs dialogs{[] {
                                     ADD_FAILURE() << "no candidates to choose from";
                                     return false;
                                 },
                                 [] {
                                     ADD_FAILURE() << "no quarters to choose from";
                                     return false;
                                 }};
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        results = {41};
        DataModuleCust->NbrhdPostalCode = "99999";
        DataModuleCust->NbrhdCityName = "Kleinkleckersdorf";
        // Stale normalised names; keeping the typed city must clear them.
        DataModuleCust->NormQuarterName = "alt";
        DataModuleCust->NormCityName = "alt";
        std::string city = "Kleinkleckersdorf", postal = "99999";
        ModalHook::PushAnswer("question", keep ? TMsgBox::mrYes : TMsgBox::mrNo);
        // Yes keeps the typed city and returns true, No returns false. In both cases the question
        // (20960) names the typed postal code and city.
        EXPECT_EQ(CheckNeighborhood(city, postal, dialogs), keep);
        EXPECT_EQ(Shown("question"),
                  std::vector<std::string>{Format(LoadStr(20960), std::string("99999"),
                                                  std::string("Kleinkleckersdorf"))});
        ModalHook::ClearHistory();
        EXPECT_EQ(city, "Kleinkleckersdorf");
        EXPECT_EQ(postal, "99999");
        // City and postal code remain as typed either way; only Yes is checked for cleared
        // normalised names.
        if (keep) {
            EXPECT_EQ(DataModuleCust->NormQuarterName, "");
            EXPECT_EQ(DataModuleCust->NormCityName, "");
        }
    }
}

// The reload question names how many contacts or events the service's copy lacks, of how many
// here and there: a row changed here counts as lacking, a row only at the service does not, and
// repeated rows count each. Nothing lacking: no question.
TEST(ReloadQuestion, NamesWhatTheServiceLacks)
{
    // Contacts are compared by name and cell phone; the default cell lets "changed here" differ by
    // cell alone.
    const auto contact = [](const std::string& name, const std::string& cell = "0171 1") {
        TBackupContact c;
        c.Name = name;
        c.CellPhone = cell;
        return c;
    };
    // The expected number of local contacts without an equal contact at the service. Rows only at
    // the service add nothing. Example: ten local names against three other names gives 10 lacking
    // of 10 here and 3 there.
    const struct
    {
        const char* What;
        std::vector<TBackupContact> Local, Service;
        int Lacking; // 0: no question
    } cases[] = {
        {"both empty", {}, {}, 0},
        {"the same", {contact("A"), contact("B")}, {contact("B"), contact("A")}, 0},
        {"the service has more", {contact("A")}, {contact("A"), contact("B")}, 0},
        {"nothing at the service", {contact("A"), contact("B")}, {}, 2},
        {"ten here, three others there",
         {contact("1"), contact("2"), contact("3"), contact("4"), contact("5"), contact("6"),
          contact("7"), contact("8"), contact("9"), contact("10")},
         {contact("X"), contact("Y"), contact("Z")},
         10},
        {"changed here", {contact("A", "0171 2"), contact("B")}, {contact("A"), contact("B")}, 1},
        {"twice here, once there", {contact("A"), contact("A")}, {contact("A")}, 1},
    };
    for (const auto& c : cases) {
        // No question is an empty string. Otherwise message 20970 is formatted with the lacking
        // count, the local count and the service count.
        const std::string expected =
            c.Lacking == 0 ? std::string()
                           : Format(LoadStr(20970), c.Lacking, static_cast<int>(c.Local.size()),
                                    static_cast<int>(c.Service.size()));
        EXPECT_EQ(ReloadContactsQuestion(c.Local, c.Service), expected) << c.What;
    }

    // An event is made from a day value and a text; a changed day counts as lacking, as "moved
    // here" shows.
    const auto event = [](double day, const std::string& text) {
        return TReminderEvent{day, text, 1};
    };
    const struct
    {
        const char* What;
        std::vector<TReminderEvent> Local, Service;
        int Lacking;
    } events[] = {
        {"the same", {event(1, "Zahnarzt")}, {event(1, "Zahnarzt")}, 0},
        {"one only here", {event(1, "Zahnarzt"), event(2, "Oma")}, {event(1, "Zahnarzt")}, 1},
        {"moved here", {event(3, "Zahnarzt")}, {event(1, "Zahnarzt")}, 1},
        {"only at the service", {}, {event(1, "Zahnarzt")}, 0},
    };
    for (const auto& c : events) {
        // Message 20971, formatted the same way as the contact question.
        const std::string expected =
            c.Lacking == 0 ? std::string()
                           : Format(LoadStr(20971), c.Lacking, static_cast<int>(c.Local.size()),
                                    static_cast<int>(c.Service.size()));
        EXPECT_EQ(ReloadEventsQuestion(c.Local, c.Service), expected) << c.What;
    }
    // The counts stand in the text the user reads.
    EXPECT_NE(ReloadContactsQuestion(cases[4].Local, cases[4].Service)
                  .find("enth\xE4lt 10 Ihrer Kontakte nicht"),
              std::string::npos);
    EXPECT_NE(ReloadContactsQuestion(cases[4].Local, cases[4].Service)
                  .find("(hier: 10 Kontakte, auf dem Server: 3)"),
              std::string::npos);
}
