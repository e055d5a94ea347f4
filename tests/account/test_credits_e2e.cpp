// The credits page against a real riz-service, with its dialogs driven as a user would: every
// way of buying, the statement, welcome credits, recommending and the low-balance warning.
#include "account/creditfigures.h"
#include "account/creditspage.h"
#include "account/creditwelcome.h"
#include "account/formcc2andprewire.h"
#include "account/formcreditchanges.h"
#include "account/formearnsms.h"
#include "account/formentercreditcode.h"
#include "account/formgetwelcomecredits.h"
#include "account/formmassdiscount.h"
#include "data/appparam.h"
#include "data/credits.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/datereader.h"
#include "platform/datetime.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/account/credittest.h"
#include "tests/service/serviceclient.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/typing.h"
#include "widgets/sortedlistview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;

namespace {

// A riz-service with one confirmed customer and a client logged in as that customer.
class CreditsE2E : public ::testing::Test
{
protected:
    // Credentials of the one customer that SetUp registers and confirms; the client profile is
    // added with the same pair, so requests made by the client carry this email.
    static constexpr const char* kEmail = "lena@example.de";
    static constexpr const char* kPassword = "Sonne2026";

    // The order matters: the hooks and clock are cleared first, so no answer, driver or time from
    // an earlier test is left over. Then the service must be running before a customer can be
    // registered. The client is built last, against the service's host and port, and gets a
    // profile for the id that the service returned.
    void SetUp() override
    {
        // The German locale makes every figure below use a decimal comma, for example "14,5
        // Credits" and "100,00". TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::Reset();
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        customerId = Register(kEmail, kPassword);
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, customerId);
    }
    // The client is dropped before the locale is reset. Every answer pushed with
    // ModalHook::PushAnswer must have been taken by a message box or dialog, otherwise the test
    // fails here.
    void TearDown() override
    {
        client.reset();
        QLocale::setDefault(QLocale(QLocale::C));
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    // Registers through a separate service client and then confirms the address on the service
    // side. The id must be positive. The same helper is reused later for a second customer.
    int Register(const std::string& email, const std::string& password)
    {
        test::ServiceClient helper(service->Host(), service->Port());
        const int id = helper.Register(email, password);
        EXPECT_GT(id, 0);
        service->Confirm(email);
        return id;
    }
    // Takes the message boxes recorded since the last call, so each call only sees prompts that
    // are new. Prompt builds the entry expected for a box of a given kind and id, for direct
    // comparison with that list.
    static std::vector<std::string> Prompts() { return test::TakeMessageBoxes(); }
    static std::string Prompt(const std::string& kind, int id)
    {
        return test::MessageBoxOf(kind, id);
    }
    // Reads the balance from the client's local customer table, not from the service. Locate moves
    // the cursor to this customer's row first, because the table can hold other profiles. The
    // value is in tenths: 500 is shown as "50 Credits".
    int LocalCredits()
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Locate("CUSTOMER_ID", TValue(std::int32_t(customerId)));
        return c.FieldByName("CREDITS").AsInteger();
    }
    // The page as the window's refresh leaves it: options asked for, choices and balance shown.
    void Refresh(TCreditsPage& page)
    {
        page.LoadPaymentOptions();
        page.UpdatePaymentChoices();
        page.UpdateCreditLabel();
    }
    // Leaves exactly one receiver in the SMS table, sets text and sender, and runs client task
    // 50441. The task must return 1 and result code 0. The tests below then show a send costing
    // 1,5 credits, that is 15 tenths.
    void SendOneSms(const std::string& number)
    {
        TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
        // Receivers from an earlier send are removed, so only this number is used.
        DeleteRows(r);
        r.Append();
        r.FieldByName("RECEIVER_ID").SetAsInteger(1);
        r.FieldByName("RECEIVER_NUMBER").SetAsString(number);
        r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
        r.Post();
        DataModuleSMS->SmsText = "Hallo";
        DataModuleSMS->SmsSender = "Lena";
        ASSERT_EQ(client->Execute(50441), 1);
        ASSERT_EQ(client->ResultCode(), 0);
    }
    // Calls First before every Delete, so the cursor is on a row for each deletion. The loop stops
    // when RecordCount reaches zero, and an empty table is left untouched.
    static void DeleteRows(TClientDataSet& t)
    {
        while (t.RecordCount() > 0) {
            t.First();
            t.Delete();
        }
    }
    // Shorthands used in the assertions to compare widget text with std::string literals.
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
    static std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

    // Owned here and reset in TearDown in the order client then service; customerId stays 0 until
    // SetUp registers.
    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<test::ClientInstall> client;
    int customerId = 0;
};

// At zero credits the free choice is offered and checked. Buying it adds 500 tenths on the service
// and in the local table. After that purchase the page hides the free choice and moves the check
// to the next visible one.
TEST_F(CreditsE2E, FreeCreditsThenNoMoreAboveTenCredits)
{
    TCreditsPage page;
    Refresh(page);
    // The payment options as the service sent them after LoadPaymentOptions; each option is a
    // bracketed tag.
    EXPECT_EQ(AppParam->sValidPaymentOptions, "<free-50><0190-50><0190-200><pre-wire><cc2>");
    ASSERT_EQ(page.CheckedChoice(), TCreditsPage::pcFree);
    EXPECT_EQ(page.LCredits, "0 Credits - Guthaben niedrig");

    // Queued before the click: the confirmation box of the purchase takes this answer.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30822)});
    EXPECT_EQ(service->Credits(kEmail), 500);
    EXPECT_EQ(LocalCredits(), 500);
    // The label divides tenths by ten: 500 becomes "50". The " - Guthaben niedrig" suffix seen at
    // 0 credits is gone.
    EXPECT_EQ(page.LCredits, "50 Credits");
    // Above 10 credits the service no longer offers free credits: the choice is gone.
    EXPECT_FALSE(page.Choices[TCreditsPage::pcFree].Visible);
    EXPECT_EQ(page.CheckedChoice(), TCreditsPage::pc0190DM5);
    const auto buy = service->Requests("BUY_CREDITS");
    ASSERT_EQ(buy.size(), 1u);
    // Fields in the request are ended by \p, and angle brackets are escaped with a backslash. A
    // free purchase carries the option tag and sends no credit_code.
    EXPECT_NE(buy[0].Message.find("payment_option=\\<free-50\\>\\p"), std::string::npos);
    EXPECT_EQ(buy[0].Message.find("credit_code"), std::string::npos);

    // With options of an earlier day the free choice is still offered: the service says 92,
    // and the page shows what the service now allows.
    AppParam->SetValidPaymentOptions("<free-50><cc2>");
    // The stale options make the free choice visible again, so the click still goes to the
    // service. Its refusal is shown as error 11044, and the balance stays at 500 tenths.
    page.UpdatePaymentChoices();
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11044)});
    EXPECT_EQ(service->Credits(kEmail), 500);
}

// Both service-number options go through the credit-code dialog. A code that is empty or wrong
// buys nothing. The unused code taken from the service side buys 2000 tenths.
TEST_F(CreditsE2E, ServiceNumberWithAWrongCodeAndTheCodeOfTheService)
{
    TCreditsPage page;
    Refresh(page);
    // Selects the 5,00 DM service number. The dialog's step labels must name that number.
    page.ChoiceClick(TCreditsPage::pc0190DM5);
    // First an empty code (refused by the dialog), then a wrong one.
    DialogDriver::Push("TFormEnterCreditCode", [this](QDialog& d) {
        auto& f = static_cast<TFormEnterCreditCode&>(d);
        // Every label text of the dialog is joined with newlines, so one contains check finds the
        // instruction wherever the dialog placed it.
        const QString steps = [&f] {
            QString all;
            for (QLabel* l : f.findChildren<QLabel*>())
                all += l->text() + "\n";
            return all;
        }();
        EXPECT_TRUE(steps.contains(
            QString::fromUtf8("Rufen Sie die Servicenummer 0190 85 05 05 (5,00 DM) an.*")))
            << steps.toStdString();
        f.BtnConfirm->click();
        // The empty code is refused inside the dialog, and the dialog stays open for another try.
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11041)});
        EXPECT_TRUE(f.isVisible());
        f.ECode->setText(QStringLiteral("000000"));
        f.BtnConfirm->click();
    });
    // The two answers are taken in queue order: first the box for the empty code inside the
    // dialog, then the box for the service's refusal of "000000" after the dialog.
    ModalHook::PushAnswer("error", TMsgBox::mrOk); // the empty code
    ModalHook::PushAnswer("error", TMsgBox::mrOk); // 93
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11041)});
    // After this flow the SMS data module holds both service numbers, and the 200 one is later
    // bought with its code.
    EXPECT_EQ(DataModuleSMS->ServiceNumber50, "0190 85 05 05");
    EXPECT_EQ(DataModuleSMS->ServiceNumber200, "0190 82 00 20");
    EXPECT_EQ(service->Credits(kEmail), 0);

    // The code the service's number announces (read from its admin side) buys 200 credits.
    const std::string code = service->UnusedCode("<0190-200>");
    // A real code is needed; an empty string here would make the dialog refuse it, not the
    // service.
    ASSERT_FALSE(code.empty());
    page.ChoiceClick(TCreditsPage::pc0190DM20);
    DialogDriver::Push("TFormEnterCreditCode", [&code](QDialog& d) {
        auto& f = static_cast<TFormEnterCreditCode&>(d);
        // The wrong code typed into the first dialog is not carried over to this showing.
        EXPECT_TRUE(f.ECode->text().isEmpty()); // empty at each show
        f.ECode->setText(QString::fromStdString(code));
        f.BtnConfirm->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30822)});
    EXPECT_EQ(service->Credits(kEmail), 2000);
    EXPECT_EQ(page.LCredits, "200 Credits");
    const auto buy = service->Requests("BUY_CREDITS");
    ASSERT_EQ(buy.size(), 2u);
    // The second request carries the typed code as a \p-ended field.
    EXPECT_NE(buy[1].Message.find("credit_code=" + code + "\\p"), std::string::npos);

    // A dialog closed without "Bestätigen" buys nothing.
    ModalHook::PushAnswer("TFormEnterCreditCode", QDialog::Rejected);
    // Answering the dialog itself with Rejected closes it without a driver; the request count
    // stays at 2.
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(service->Requests("BUY_CREDITS").size(), 2u);
}

// The transfer path never contacts BUY_CREDITS. The dialog computes the credits for an amount and
// fills the transfer form with the bank data from AppParam, padded to fixed widths.
TEST_F(CreditsE2E, TransferFormFilledForTheLoggedInCustomer)
{
    TCreditsPage page;
    Refresh(page);
    // Besides the header, the first page of the shared card/transfer dialog shows eight figure
    // labels. They are checked in order.
    page.ChoiceClick(TCreditsPage::pcPreWire);
    DialogDriver::Push("TFormCC2AndPreWire", [this](QDialog& d) {
        auto& f = static_cast<TFormCC2AndPreWire&>(d);
        EXPECT_EQ(f.PageName(), "SelectAmount");
        // The header is stored in Windows-1252 and converted to UTF-8 before comparison, because
        // of the "Ü".
        EXPECT_EQ(Cp1252ToUtf8(FromQString(f.LHeader->text())),
                  "Zahlung per Überweisung (Schritt 1 von 2)");
        EXPECT_FALSE(f.LMinimum->isVisible());
        // 100 euro with the service's discounts (10 % from 100 euro) and the transfer bonus.
        EXPECT_EQ(f.EAmount->text(), "100");
        const char* figures[] = {"2000,0",  "44,1",  "3,00 %", "60,0",
                                 "10,00 %", "200,0", "304,1",  "2260,0"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Text(f.LFigures[i]), figures[i]) << i;
        f.BtnNext->click();
        EXPECT_EQ(f.PageName(), "PreWire");
        // Owner, account and routing number are right-padded to 27, 10 and 8 characters; an empty
        // owner would compare as spaces only, hence the check that it is set.
        const std::string owner = PadRight(AppParam->sPreWireAccountOwner, 27);
        EXPECT_FALSE(AppParam->sPreWireAccountOwner.empty());
        EXPECT_EQ(FromQString(f.LTransfer[0]->text()), owner);
        EXPECT_EQ(FromQString(f.LTransfer[1]->text()),
                  PadRight(AppParam->sPreWireAccountNumber, 10));
        EXPECT_EQ(FromQString(f.LTransfer[2]->text()),
                  PadRight(AppParam->sPreWireRoutingNumber, 8));
        EXPECT_EQ(Text(f.LTransfer[4]), "EUR");
        // The amount is right-aligned in 12 characters: 6 spaces plus "100,00".
        EXPECT_EQ(Text(f.LTransfer[5]), "      100,00");
        EXPECT_EQ(Text(f.LTransfer[6]), "Credit-Kauf");
        // Reference field as customer id, euro amount and total credits, joined by "/" and padded
        // to 27. For 100 euro the total is 2000,0 + 60,0 + 200,0 = 2260,0.
        EXPECT_EQ(Text(f.LTransfer[7]), PadRight(std::to_string(customerId) + "/100/2260,0", 27));
        f.BtnPreWireBack->click();
        EXPECT_EQ(f.PageName(), "SelectAmount");
        f.EAmount->setText(QStringLiteral("250"));
        f.BtnNext->click();
        // Going back and changing the amount recomputes the form on the next page.
        EXPECT_EQ(Text(f.LTransfer[5]), "      250,00");
        // 50000 + 15 % (7500) + 3 % (1500) tenths
        EXPECT_EQ(Text(f.LTransfer[7]), PadRight(std::to_string(customerId) + "/250/5900,0", 27));
        f.BtnClose->click();
    });
    // The dialog is closed from inside the driver, so the page neither buys nor shows a prompt.
    page.BtnSelectPaymentNextClick();
    // The prices came with the bank's data; the transfer is made outside the program.
    EXPECT_EQ(service->Requests("GET_SMS_PRICES").size(), 1u);
    EXPECT_TRUE(service->Requests("BUY_CREDITS").empty());
    EXPECT_TRUE(Prompts().empty());
}

// The card path in the same dialog: the service refuses the first number with error 11043. A
// second, valid one buys 200 credits for 10 euro.
TEST_F(CreditsE2E, CardRefusedThenAccepted)
{
    TCreditsPage page;
    Refresh(page);
    page.ChoiceClick(TCreditsPage::pcCreditCard);
    // Next year's date is used, so the expiry is in the future for whatever day the test runs.
    const QString year = QString::number(QDate::currentDate().year() + 1);
    // A number that fails the service's check digit: 94.
    DialogDriver::Push("TFormCC2AndPreWire", [&year](QDialog& d) {
        auto& f = static_cast<TFormCC2AndPreWire&>(d);
        // Exactly two card types, with VISA preselected at index 0.
        EXPECT_EQ(f.CBCardType->count(), 2);
        EXPECT_EQ(f.CBCardType->itemText(0), QStringLiteral("VISA"));
        EXPECT_EQ(f.CBCardType->itemText(1), QStringLiteral("MasterCard/EuroCard"));
        EXPECT_EQ(f.CBCardType->currentIndex(), 0);
        f.EAmount->setText(QStringLiteral("10"));
        f.BtnNext->click();
        ASSERT_EQ(f.PageName(), "CC2");
        f.ECardNumber->setText(QStringLiteral("4111 1111 1111 1112"));
        f.ECardOwner->setText(QStringLiteral("Lena Schmidt"));
        f.EExpMonth->setText(QStringLiteral("12"));
        f.EExpYear->setText(year);
        f.BtnCardOK->click();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.BtnSelectPaymentNextClick();
    // A refused card changes nothing on the service: the balance stays 0.
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11043)});
    EXPECT_EQ(service->Credits(kEmail), 0);

    // Typed in groups as on the card, a valid MasterCard: the credits of 10 euro are bought;
    // the number goes as typed, and the service reads its groups.
    DialogDriver::Push("TFormCC2AndPreWire", [&year](QDialog& d) {
        auto& f = static_cast<TFormCC2AndPreWire&>(d);
        f.EAmount->setText(QStringLiteral("10"));
        f.BtnNext->click();
        // Index 1 selects the second card type; its text is sent as cc_type.
        f.CBCardType->setCurrentIndex(1);
        f.ECardNumber->setText(QStringLiteral("5555-5555-5555-4444"));
        f.ECardOwner->setText(QStringLiteral("Lena Schmidt"));
        f.EExpMonth->setText(QStringLiteral("1"));
        f.EExpYear->setText(year);
        f.BtnCardOK->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30822)});
    // 10 euro buys 2000 tenths, that is 200 credits on the label.
    EXPECT_EQ(service->Credits(kEmail), 2000); // 200 credits, no bonus below 50 euro
    EXPECT_EQ(page.LCredits, "200 Credits");
    const auto buy = service->Requests("BUY_CREDITS");
    ASSERT_EQ(buy.size(), 2u);
    // Each field must appear in the second request. The card number keeps its dashes and the month
    // stays "1" without a leading zero.
    for (const char* part :
         {"payment_option=\\<cc2\\>\\p", "cc_type=MasterCard/EuroCard\\p",
          "cc_number=5555-5555-5555-4444\\p", "cc_exp_month=1\\p", "credits=2000\\p"})
        EXPECT_NE(buy[1].Message.find(part), std::string::npos) << part;

    // A card dialog ended without "OK" buys nothing. (The purchase checked the first choice
    // again.)
    EXPECT_EQ(page.CheckedChoice(), TCreditsPage::pc0190DM5);
    // The card choice must be selected again before the rejected dialog.
    page.ChoiceClick(TCreditsPage::pcCreditCard);
    ModalHook::PushAnswer("TFormCC2AndPreWire", QDialog::Rejected);
    page.BtnSelectPaymentNextClick();
    EXPECT_EQ(service->Requests("BUY_CREDITS").size(), 2u);
}

// Without changes the statement only shows info 30831. After a free purchase and one SMS, the
// dialog lists both changes, filters them by interval and refuses an unreadable date when its
// field is left.
TEST_F(CreditsE2E, StatementAfterASendAndAPurchase)
{
    TCreditsPage page;
    // No changes yet.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // The page is not refreshed yet; the statement works without loaded payment options.
    page.BtnAccountStatementClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30831)});

    Refresh(page);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Free credits are still offered at 0 credits, so the checked choice is the free one.
    page.BtnSelectPaymentNextClick(); // 50 free credits
    SendOneSms("+491721234567");
    // Drops the purchase confirmation and any send prompts, so the statement is checked on its
    // own.
    Prompts();
    // The date column is compared with today's short date, from the same clock the rows were
    // stamped with.
    const std::string today = FormatShortDate(Clock::Now());
    DialogDriver::Push("TFormCreditChanges", [&today](QDialog& d) {
        auto& f = static_cast<TFormCreditChanges&>(d);
        // 50 free credits minus one SMS at 1,5 gives 48,5.
        EXPECT_EQ(Text(f.LCredits), "48,5 Credits");
        ASSERT_EQ(f.LVChanges->topLevelItemCount(), 2);
        std::vector<std::string> rows;
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* item = f.LVChanges->topLevelItem(i);
            rows.push_back(Cp1252ToUtf8(
                FromQString(item->text(0) + "|" + item->text(1) + "|" + item->text(2))));
            EXPECT_EQ(item->text(3).size(), 8); // hh:nn:ss
        }
        // Sorted so the check does not depend on the order the list shows; "+" sorts before "-".
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"+50|50 kostenlose Credits erhalten|" + today,
                                                  "-1,5|SMS versendet|" + today}));
        // An interval of yesterday holds nothing; today's holds both.
        f.RBInterval->click();
        // Choosing the interval enables the date fields; the default interval already covers
        // today.
        EXPECT_TRUE(f.DTPFrom->isEnabled());
        EXPECT_EQ(f.LVChanges->topLevelItemCount(), 2);
        // Typed as people type: the statement lies in the past, "1.1.20" is 01.01.2020.
        const QDate from = f.DTPFrom->date();
        test::FocusField(f.DTPFrom);
        f.DTPFrom->selectAll();
        test::TypeKeys(QStringLiteral("1.1.20"));
        // A two-digit year is read as 2020. The interval still covers today, so both rows stay.
        EXPECT_EQ(f.DTPFrom->date(), QDate(2020, 1, 1));
        EXPECT_EQ(f.LVChanges->topLevelItemCount(), 2);
        // A text that is no date is said, naming the field, when the field is left.
        f.DTPFrom->selectAll();
        // "1.1.202" is no date; the refusal only comes when focus leaves the field, so an answer
        // is queued first.
        test::TypeKeys(QStringLiteral("1.1.202"));
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        f.DTPFrom->clearFocus();
        EXPECT_EQ(Prompts(), std::vector<std::string>{
                                 "error: " + Cp1252ToUtf8(DateRefusal("Intervall", "1.1.202"))});
        f.DTPFrom->setDate(from);
        // Both ends are moved one day back, to yesterday, so neither of today's rows falls inside.
        f.DTPFrom->setDate(f.DTPFrom->date().addDays(-1));
        f.DTPTo->setDate(f.DTPTo->date().addDays(-1));
        EXPECT_EQ(f.LVChanges->topLevelItemCount(), 0);
        f.RBAll->click();
        EXPECT_EQ(f.LVChanges->topLevelItemCount(), 2);
        // Filtering happens in the dialog: LOAD_CREDIT_CHANGES is counted once for the empty
        // statement and once for this dialog.
        f.BtnOK->click();
    });
    page.BtnAccountStatementClick();
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(service->Requests("LOAD_CREDIT_CHANGES").size(), 2u);
}

// The price list is a message box built from the service's prices. The mass-discount dialog shows
// the discount table in gross and in net.
TEST_F(CreditsE2E, PricesAndMassDiscountsOfTheService)
{
    TCreditsPage page;
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnPriceListClick();
    EXPECT_EQ(Prompts(),
              std::vector<std::string>{
                  "info: Preisliste:\n\nWerbefreie SMS:\t1,5 Credits = DM 0,15\nLogo:\t\t3 "
                  "Credits = DM 0,30\nKlingelton:\t3 Credits = DM 0,30"});
    // Row 1 is the 100 euro step: a 10 % discount and 2200 credits; gross is checked by default.
    DialogDriver::Push("TFormMassDiscount", [](QDialog& d) {
        auto& f = static_cast<TFormMassDiscount&>(d);
        EXPECT_TRUE(f.RBGross->isChecked());
        ASSERT_EQ(f.LVDiscounts->topLevelItemCount(), 3);
        const QTreeWidgetItem* hundred = f.LVDiscounts->topLevelItem(1);
        EXPECT_EQ(hundred->text(1), QString::fromUtf8("100,00 €"));
        EXPECT_EQ(hundred->text(3), QStringLiteral("10 %"));
        EXPECT_EQ(hundred->text(4), QStringLiteral("2200"));
        EXPECT_EQ(hundred->text(5), QString::fromUtf8("0,0682 €"));
        // Switching to net changes only the shown amounts; the row stays the 100 euro step.
        f.RBNet->click();
        EXPECT_EQ(f.LVDiscounts->topLevelItem(1)->text(1), QString::fromUtf8("86,21 €"));
        f.BtnOK->click();
    });
    // Reuses the prices fetched for the price list.
    page.BtnMassDiscountClick();
    // Fetched once: the prices of the price list were new enough.
    EXPECT_EQ(service->Requests("GET_SMS_PRICES").size(), 1u);
}

// Welcome credits go by a code sent to the profile's mobile number. A wrong code is refused, and
// the right one gives 100 tenths. The written state keeps the dialog from opening a second time.
TEST_F(CreditsE2E, WelcomeCodeToThePhoneRedeemedOnce)
{
    // The profile has a mobile number: the dialog offers it.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // The stored number with spaces is what the dialog splits into area and number.
    c.Edit();
    c.FieldByName("CELL_PHONE").SetAsString("+49 172 5555555");
    c.Post();
    DialogDriver::Push("TFormGetWelcomeCredits", [this](QDialog& d) {
        auto& f = static_cast<TFormGetWelcomeCredits&>(d);
        EXPECT_EQ(f.PageName(), "page1");
        EXPECT_FALSE(f.BtnBack->isEnabled());
        f.BtnNext->click();
        EXPECT_EQ(f.PageName(), "page2");
        // "+49 172 5555555" becomes the area "0172" with a leading zero and the local "5555555".
        EXPECT_EQ(f.EArea->text(), "0172");
        EXPECT_EQ(f.ENumber->text(), "5555555");
        EXPECT_FALSE(f.CBResend->isVisible());
        f.BtnNext->click(); // the code goes to the phone
        EXPECT_EQ(f.PageName(), "page3");
        const auto inbox = service->PhoneInbox("+491725555555");
        ASSERT_EQ(inbox.size(), 1u);
        EXPECT_EQ(inbox[0].Kind, "welcome");
        // The code is the last 6 characters of the SMS text.
        const std::string code = inbox[0].Text.substr(inbox[0].Text.size() - 6);
        f.ECode->setText(QStringLiteral("999999"));
        // Stays on page 3, so the right code can still be typed.
        f.BtnNext->click(); // 93
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11041)});
        EXPECT_EQ(f.PageName(), "page3");
        f.ECode->setText(QString::fromStdString(code));
        // The first queued answer was taken by the error inside the dialog; the info box here
        // takes the second.
        f.BtnNext->click(); // 11065, then the dialog ends
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Returns true when the dialog ran to the end; 100 tenths are 10 credits.
    EXPECT_TRUE(RunWelcomeCredits());
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 11065)});
    EXPECT_EQ(service->Credits(kEmail), 100);
    EXPECT_EQ(LocalCredits(), 100);
    const auto request = service->Requests("GET_WELCOME_CREDITS");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_NE(request[0].Message.find("cell_phone=491725555555\\p"), std::string::npos);

    // Written: the state survives the tables being read again; the dialog does not open again.
    client->Reopen();
    // The tables are read again after reopening, so the checks below see what was written, not the
    // rows left in memory.
    DataModuleCust->LoginCustomer(kEmail);
    TClientDataSet& reread = DataModuleCust->CDSCustomer;
    reread.Locate("CUSTOMER_ID", TValue(std::int32_t(customerId)));
    EXPECT_TRUE(reread.FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean());
    // The number is stored without "+" as sent to the service. The profile's own number loses its
    // spaces.
    EXPECT_EQ(reread.FieldByName("WELCOME_CREDIT_CODE_SENT_TO").AsString(), "491725555555");
    EXPECT_EQ(reread.FieldByName("CELL_PHONE").AsString(), "+491725555555");
    EXPECT_TRUE(reread.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean());
    // History is cleared, so the empty check below only sees this second run. It opens no box or
    // dialog and returns false.
    ModalHook::ClearHistory();
    EXPECT_FALSE(RunWelcomeCredits());
    EXPECT_TRUE(ModalHook::History().empty());
}

// One phone, one code: a second number for the same customer is 97, the same number for
// another customer 98. The code that was sent can still be redeemed days later.
TEST_F(CreditsE2E, WelcomeCodeForAnotherPhoneOrAPhoneThatHadOne)
{
    // Drives the dialog's logic object directly, without a window: each BtnNextClick advances a
    // page. The second one sends the code and stops at wpCode.
    TWelcomeCredits w;
    w.Show();
    w.BtnNextClick();
    w.Area = "0172";
    w.Number = "5555555";
    w.BtnNextClick();
    ASSERT_EQ(w.Page, TWelcomeCredits::wpCode);
    EXPECT_TRUE(Prompts().empty());

    // Later: the dialog opens with the number the code went to, fixed.
    TWelcomeCredits later;
    // A new instance reads the recorded number from the customer row, so area and number come back
    // filled.
    later.Show();
    later.BtnNextClick();
    EXPECT_EQ(later.Area, "0172");
    EXPECT_EQ(later.Number, "5555555");
    EXPECT_FALSE(later.NumberEnabled);
    ASSERT_TRUE(later.ResendVisible);
    // "SMS nochmal versenden" to the same phone sends the same code again.
    later.ResendChecked = true;
    // With ResendChecked, the next click sends again instead of asking for a new code. Both inbox
    // texts are equal, so the code is the same.
    later.BtnNextClick();
    EXPECT_EQ(later.Page, TWelcomeCredits::wpCode);
    const auto inbox = service->PhoneInbox("+491725555555");
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].Text, inbox[1].Text);

    // The service answers 97 for another phone of the same customer (the client itself only
    // lets the recorded number be sent again; a profile without that record reaches it).
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // Clearing only the sent flag lets the client accept another number and ask the service.
    c.Locate("CUSTOMER_ID", TValue(std::int32_t(customerId)));
    c.Edit();
    c.FieldByName("WELCOME_CREDIT_CODE_SENT").SetAsBoolean(false);
    c.Post();
    TWelcomeCredits other;
    other.Show();
    other.BtnNextClick();
    other.Area = "0173";
    other.Number = "6666666";
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // Error 11062 keeps the page on wpNumber, so the number can be changed.
    other.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11062)});
    EXPECT_EQ(other.Page, TWelcomeCredits::wpNumber);

    // Another customer on this computer asks for the first customer's phone: 98.
    const int second = Register("tom@example.de", "Regen2026");
    // The second customer is registered on the service and added as a profile of the same client
    // install.
    client->AddProfile("tom@example.de", "Regen2026", second);
    TWelcomeCredits tom;
    tom.Show();
    tom.BtnNextClick();
    tom.Area = "0172";
    tom.Number = "5555555";
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // The first customer's phone is refused for this customer with 11063.
    tom.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11063)});
    // The refused request for another number earlier sent no SMS, and the second customer gained
    // nothing.
    EXPECT_TRUE(service->PhoneInbox("+491736666666").empty());
    EXPECT_EQ(service->Credits("tom@example.de"), 0);
}

// A profile added in the settings dialog is not the logged-in one: the dialog serves that
// profile, and the tasks log in as it.
TEST_F(CreditsE2E, WelcomeCreditsOfAProfileAddedBesideTheLoggedInOne)
{
    // The second profile is only appended to the local customer table, not added through
    // AddProfile. The login stays with the first customer.
    const int second = Register("tom@example.de", "Regen2026");
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(second);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("tom@example.de");
    c.FieldByName("PASSWORD").SetAsString("Regen2026");
    c.Post();
    DialogDriver::Push("TFormGetWelcomeCredits", [this](QDialog& d) {
        auto& f = static_cast<TFormGetWelcomeCredits&>(d);
        f.BtnNext->click();
        f.EArea->setText(QStringLiteral("0160"));
        f.ENumber->setText(QStringLiteral("7777777"));
        f.BtnNext->click();
        const auto inbox = service->PhoneInbox("+491607777777");
        ASSERT_EQ(inbox.size(), 1u);
        f.ECode->setText(QString::fromStdString(inbox[0].Text.substr(inbox[0].Text.size() - 6)));
        f.BtnNext->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Passing the id makes the dialog serve that profile; its code goes to the number typed here.
    EXPECT_TRUE(RunWelcomeCredits(second));
    EXPECT_EQ(service->Credits("tom@example.de"), 100);
    EXPECT_EQ(service->Credits(kEmail), 0);
    // Every welcome or purchase request the service logged came with the second customer's email.
    for (const auto& r : service->Requests())
        if (r.Name == "GET_WELCOME_CREDITS" || r.Name == "BUY_CREDITS")
            EXPECT_EQ(r.Email, "tom@example.de") << r.Name;
    // The logged-in customer's row is unchanged, and the client is still logged in as that
    // customer.
    c.Locate("CUSTOMER_ID", TValue(std::int32_t(customerId)));
    EXPECT_FALSE(c.FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean());
    EXPECT_EQ(DataModuleCust->LoggedInEmail, kEmail);
}

TEST_F(CreditsE2E, RecommendingFriends)
{
    // Name and email rows must be filled from the top. A gap refuses the whole send, and a
    // successful send empties the fields and leaves the dialog open.
    DialogDriver::Push("TFormEarnSMS", [this](QDialog& d) {
        auto& f = static_cast<TFormEarnSMS&>(d);
        f.EName[0]->setText(QStringLiteral("Mia Sommer"));
        f.EEmail[0]->setText(QStringLiteral("mia@example.de"));
        f.EName[2]->setText(QStringLiteral("Jan Winter"));
        f.EEmail[2]->setText(QStringLiteral("jan@example.de"));
        // Rows 0 and 2 are filled with row 1 empty: error 11300, and no request is made.
        f.BtnSend->click(); // row 2 left empty: 11300, nothing sent
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11300)});
        f.EName[1]->setText(QStringLiteral("Jan Winter"));
        f.EEmail[1]->setText(QStringLiteral("jan@example.de"));
        f.EName[2]->clear();
        f.EEmail[2]->clear();
        // Rows 0 and 1 are now contiguous, and row 2 is cleared again.
        f.BtnSend->click();
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30601)});
        // Emptied, and still open for more.
        EXPECT_TRUE(f.EName[0]->text().isEmpty());
        EXPECT_TRUE(f.EEmail[1]->text().isEmpty());
        EXPECT_TRUE(f.isVisible());
        f.BtnCancel->click();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    TCreditsPage page;
    page.BtnEarnSMSClick();
    // Both friends go in one TELL_A_FRIEND request, and the service mails each address once.
    EXPECT_EQ(service->Requests("TELL_A_FRIEND").size(), 1u);
    EXPECT_EQ(service->Outbox("mia@example.de").size(), 1u);
    EXPECT_EQ(service->Outbox("jan@example.de").size(), 1u);
}

// The balance is low once it covers fewer than 10 SMS at 1,5 credits. 16 credits cover 10,67 and
// are not low; 14,5 cover 9,67 and are.
TEST_F(CreditsE2E, LowBalanceWarningAfterASend)
{
    // 160 tenths, that is 16 credits.
    service->SetCredits(kEmail, 160);
    std::vector<TBalanceNotice> notices;
    // Every notice is recorded in a local vector; the handler is set through a static function, so
    // it is set back to nullptr at the end.
    TCreditsPage::SetBalanceNoticeHandler([&notices](const TBalanceNotice& n) {
        notices.push_back(n);
        return true;
    });
    TCreditsPage page;
    // Reads the balance from the service; the label update that follows produces the first notice,
    // with Low false.
    ASSERT_TRUE(page.RefreshCredits());
    page.UpdateCreditLabel();
    EXPECT_FALSE(page.CreditsLow);
    EXPECT_EQ(page.LCredits, "16 Credits");

    // The send flow asks before a send the balance does not cover, and not before this one.
    EXPECT_TRUE(SendCostQuestion(1, 1, "sms", false).empty());
    // 11 SMS cost 16,5 credits, more than the 16 held, so a question is returned; 1 SMS costs 1,5
    // and needs none.
    EXPECT_FALSE(SendCostQuestion(11, 1, "sms", false).empty());
    SendOneSms("+491721234567"); // 1,5 credits: 14,5 left, under 10 SMS
    // 160 - 15 = 145 tenths.
    EXPECT_EQ(LocalCredits(), 145);
    page.UpdateCreditLabel(); // as the send flow does after a send
    EXPECT_TRUE(page.CreditsLow);
    // The second notice carries Low true, a tray tip with the amount, and a message text.
    EXPECT_EQ(page.LCredits, "14,5 Credits - Guthaben niedrig");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_FALSE(notices[0].Low);
    EXPECT_TRUE(notices[1].Low);
    EXPECT_EQ(notices[1].TrayTip, "Parvion RIZ Avivaze - Guthaben niedrig: 14,5 Credits");
    EXPECT_FALSE(notices[1].MessageText.empty());
    // The next send on the same day keeps the label and tip but tells no more.
    SendOneSms("+491721234567");
    // 14,5 - 1,5 = 13 credits, still low.
    page.UpdateCreditLabel();
    EXPECT_EQ(page.LCredits, "13 Credits - Guthaben niedrig");
    // The notice still comes, but with an empty message text on the same day.
    EXPECT_TRUE(notices.back().MessageText.empty());
    // Cleared so no later test calls into this test's captured vector.
    TCreditsPage::SetBalanceNoticeHandler(nullptr);
}

} // namespace
