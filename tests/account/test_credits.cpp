// The credits page's rules without a window: the figures of an amount, the mass discounts,
// the statement, the payment choices, the purchase results, the welcome and recommendation
// steps and the low-balance notice.
#include "account/cc2andprewire.h"
#include "account/creditfigures.h"
#include "account/creditrecommend.h"
#include "account/creditspage.h"
#include "account/creditstatement.h"
#include "account/creditwelcome.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "tests/account/credittest.h"
#include "widgets/desktopintegration.h"
#include "widgets/shellrequests.h"

using namespace riz;

namespace {

using CreditFigures = test::CreditsFixture;

TEST_F(CreditFigures, AmountsWithAndWithoutTheirDiscounts)
{
    // Each case is the typed text, the transfer flag, the mass-discount rows and the eight
    // expected texts. In these cases the third figure is 3,00 % only for a transfer, and the
    // fourth is that share of the first, e.g. 3 % of 2000,0 gives 60,0.
    struct Case
    {
        // The amount arrives as text, so the parser sees spaces and letters: ' 7 ' counts as 7,
        // while '1a' and '' turn every figure into '---'.
        const char* amount;
        bool transfer;
        std::vector<TDiscountRow> rows;
        std::array<const char*, 8> texts; // N, E, T, W, M, B, total discount, total credits
    } cases[] = {
        {"100", true, {}, {"2000,0", "44,1", "3,00 %", "60,0", "0,00 %", "0,0", "104,1", "2060,0"}},
        {"100", false, {}, {"2000,0", "44,1", "0,00 %", "0,0", "0,00 %", "0,0", "44,1", "2000,0"}},
        // 1000 euro: exactly 441,7 (a double would make it 441,6).
        {"1000",
         false,
         {},
         {"20000,0", "441,7", "0,00 %", "0,0", "0,00 %", "0,0", "441,7", "20000,0"}},
        {"49",
         false,
         {{50, 5}, {100, 10}},
         {"980,0", "21,6", "0,00 %", "0,0", "0,00 %", "0,0", "21,6", "980,0"}},
        {"99",
         false,
         {{50, 5}, {100, 10}},
         {"1980,0", "43,7", "0,00 %", "0,0", "5,00 %", "99,0", "142,7", "2079,0"}},
        {"100",
         true,
         {{50, 5}, {100, 10}},
         {"2000,0", "44,1", "3,00 %", "60,0", "10,00 %", "200,0", "304,1", "2260,0"}},
        // 5,21 % of 200 tenths is 10,42: stays 10 although the product is just under it.
        {"1", false, {{0, 5.21}}, {"20,0", "0,4", "0,00 %", "0,0", "5,21 %", "1,0", "1,4", "21,0"}},
        {" 7 ", false, {}, {"140,0", "3,0", "0,00 %", "0,0", "0,00 %", "0,0", "3,0", "140,0"}},
        {"1a", true, {}, {"---", "---", "---", "---", "---", "---", "---", "---"}},
        {"", false, {}, {"---", "---", "---", "---", "---", "---", "---", "---"}},
    };
    for (const Case& c : cases) {
        // The last two figures are sums: the total discount is the second, fourth and sixth
        // figures, and the total credits the first, fourth and sixth. For 100 euro by transfer
        // with both rows, 44,1 + 60,0 + 200,0 = 304,1 and 2000,0 + 60,0 + 200,0 = 2260,0.
        const TAmountFigures f = ComputeAmountFigures(c.amount, c.transfer, c.rows);
        const auto texts = AmountFigureTexts(f);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], c.texts[i]) << "amount '" << c.amount << "' figure " << i;
    }
    // A text that is no number leaves Amount at -1; the '1a' and empty cases above show such an
    // amount as '---' in all eight places.
    EXPECT_EQ(ComputeAmountFigures("1a", false, {}).Amount, -1);
}

TEST_F(CreditFigures, MassDiscountPercentageIsTheLastRowNotAboveTheAmount)
{
    // A row applies from its own amount up: 50 gives 5 and 99 still 5, 100 gives 10, and 49 or -5,
    // below the first row, give 0.
    const std::vector<TDiscountRow> rows = {{50, 5}, {100, 10}, {250, 15}};
    const std::pair<int, double> cases[] = {{0, 0},    {49, 0},   {50, 5},     {99, 5}, {100, 10},
                                            {249, 10}, {250, 15}, {99999, 15}, {-5, 0}};
    for (const auto& [amount, percentage] : cases)
        EXPECT_EQ(MassDiscountPercentage(amount, rows), percentage) << amount;
    // No rows: no discount, however large the amount.
    EXPECT_EQ(MassDiscountPercentage(500, {}), 0);
    // The scan stops at the first row above the amount, even when later rows are smaller.
    EXPECT_EQ(MassDiscountPercentage(60, {{50, 5}, {100, 10}, {20, 30}}), 5);
}

TEST_F(CreditFigures, MassDiscountListGrossAndNet)
{
    AddDiscount(100, 10);
    AddDiscount(0, 0);
    // Gross: the amount as the row gives it, 100 euro; the DM figure is that times 1,95583, giving
    // 195,58.
    const auto gross = MassDiscountLines(DiscountRows(), 15, 16.0, true);
    ASSERT_EQ(gross.size(), 2u);
    const std::string euro = "\x80";
    EXPECT_EQ(gross[0].Amount, "100,00 " + euro);
    EXPECT_EQ(gross[0].AmountDM, "195,58 DM");
    EXPECT_EQ(gross[0].Percentage, "10 %");
    // 100 euro buys 2000 credits, as in the first test, and this row's 10 % adds 200: 2200.
    EXPECT_EQ(gross[0].Credits, "2200");
    EXPECT_EQ(gross[0].Price, "0,0682 " + euro); // 100 / 22000 x 15
    EXPECT_EQ(gross[0].PriceDM, "0,1334 DM");    // 0,06818 x 1,95583
    // A row from 0 euro on has no price per SMS.
    EXPECT_EQ(gross[1].Credits, "0");
    EXPECT_EQ(gross[1].Price, "---");

    // Net: the amount is divided by 1 + 16/100, so 100 / 1,16 = 86,21 euro and 168,61 DM, while
    // the credits stay 2200.
    const auto net = MassDiscountLines(DiscountRows(), 15, 16.0, false);
    EXPECT_EQ(net[0].Amount, "86,21 " + euro);
    EXPECT_EQ(net[0].AmountDM, "168,61 DM");
    EXPECT_EQ(net[0].Credits, "2200");
    // The price per SMS shrinks by the same factor: 0,06818 / 1,16 = 0,0588.
    EXPECT_EQ(net[0].Price, "0,0588 " + euro);
}

TEST_F(CreditFigures, PriceListAndInfoTexts)
{
    // Each price is in tenths of a credit: 15 prints as 1,5 Credits, 100 as 10 and 120 as 12, and
    // each DM figure is those credits divided by ten.
    EXPECT_EQ(PriceListText(15, 100, 120),
              "Preisliste:\n\nWerbefreie SMS:\t1,5 Credits = DM 0,15\nLogo:\t\t10 Credits = DM "
              "1,00\nKlingelton:\t12 Credits = DM 1,20");
    // Both info texts join string-table texts with three line breaks; the card text opens with
    // 30814 and leaves out 30815 and 30817.
    EXPECT_EQ(InfoTextPreWire(), LoadStr(30815) + "\n\n\n" + LoadStr(30816) + "\n\n\n" +
                                     LoadStr(30817) + "\n\n\n" + LoadStr(30818));
    EXPECT_EQ(InfoTextCreditCard(),
              LoadStr(30814) + "\n\n\n" + LoadStr(30816) + "\n\n\n" + LoadStr(30818));
}

TEST_F(CreditFigures, TransferFormIsPaddedButNeverCut)
{
    AppParam->sPreWireAccountOwner = "Parvion GmbH";
    AppParam->sPreWireAccountNumber = "1234567";
    AppParam->sPreWireRoutingNumber = "37040044";
    AppParam->sPreWireBankName = "Eine Bank mit einem sehr langen Namen";
    // The credits come in tenths: 20600 reaches the second purpose line as 2060,0, after the
    // customer id 7 and the amount 100.
    const TTransferForm f = FillTransferForm(100, 20600, 7);
    // Text fields are left-aligned and padded with spaces: the 12-character owner gets 15 of them
    // to reach 27, and the account number gets 3 to reach 10.
    EXPECT_EQ(f.Recipient, "Parvion GmbH               ");
    EXPECT_EQ(f.AccountNumber, "1234567   ");
    EXPECT_EQ(f.BankCode, "37040044");
    EXPECT_EQ(f.Bank, "Eine Bank mit einem sehr langen Namen"); // longer than 27: whole
    EXPECT_EQ(f.Currency, "EUR");
    // The amount is right-aligned in 12 places with two decimals: six spaces before '100,00'.
    EXPECT_EQ(f.Amount, "      100,00");
    EXPECT_EQ(f.Purpose1, "Credit-Kauf");
    EXPECT_EQ(f.Purpose2, "7/100/2060,0               ");
    // '7/100/2060,0' has 12 characters, so 15 spaces pad the purpose to 27.
    EXPECT_EQ(f.Purpose2.size(), 27u);
}

using Statement = test::CreditsFixture;

TEST_F(Statement, ReasonsAndLinesInAnInterval)
{
    // Some reasons share a text: 'sms' and 'SMS Sent' both give 51811, '<cc>' and '<CC2>' both
    // give 51816, and 'pre-wire' and 'bank-wire' both give 51822.
    const std::pair<const char*, int> known[] = {
        {"sms", 51811},         {"SMS Sent", 51811},   {"logo", 51820},      {"Sound", 51821},
        {"event", 51818},       {"birthday", 51819},   {"<welcome>", 51812}, {"<free-50>", 51813},
        {"<0190-50>", 51814},   {"<0190-200>", 51815}, {"<cc>", 51816},      {"<CC2>", 51816},
        {"<recommend>", 51817}, {"pre-wire", 51822},   {"bank-wire", 51822}};
    for (const auto& [reason, id] : known)
        EXPECT_EQ(CreditChangeReason(reason), LoadStr(id)) << reason;
    // Any other reason is shown as stored, and an empty one stays empty.
    EXPECT_EQ(CreditChangeReason("Gutschrift Kulanz"), "Gutschrift Kulanz");
    EXPECT_EQ(CreditChangeReason(""), "");

    TClientDataSet& t = DataModuleSMS->CDSCreditChanges;
    const auto add = [&t](int change, const char* reason, TDateTime when) {
        t.Append();
        t.FieldByName("CHANGE").SetAsInteger(change);
        t.FieldByName("REASON").SetAsString(reason);
        t.FieldByName("DATE").SetAsDateTime(when);
        t.Post();
    };
    const TDateTime day = EncodeDate(2026, 3, 9);
    // The entries straddle the 9th: one at 23:00 the day before, one at midnight, one at 23:59:59,
    // and one at 6:00 the next day (0.25 of a day).
    add(500, "<free-50>", day - 1 + EncodeTime(23, 0, 0, 0)); // the evening before
    add(-15, "SMS Sent", day); // midnight: the first moment of the day
    add(-30, "sms", day + EncodeTime(23, 59, 59, 0));
    add(0, "Korrektur", day + 1 + 0.25);
    // true lists every entry. Changes are in tenths, so 500 shows as '+50' and -15 as '-1,5'.
    const auto all = StatementLines(true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Change, "+50");
    EXPECT_EQ(all[0].Reason, LoadStr(51813));
    EXPECT_EQ(all[0].Date, "08.03.2026");
    EXPECT_EQ(all[0].Time, "23:00:00");
    EXPECT_EQ(all[1].Change, "-1,5");
    EXPECT_EQ(all[3].Change, "0"); // no sign for nothing
    EXPECT_EQ(all[3].Reason, "Korrektur");

    // Both bounds count: the midnight and 23:59:59 entries are inside, while the 23:00 entry the
    // day before and the 6:00 entry the day after are not.
    const auto oneDay = StatementLines(false, day, day + EncodeTime(23, 59, 59, 0));
    ASSERT_EQ(oneDay.size(), 2u);
    EXPECT_EQ(oneDay[0].Time, "00:00:00");
    EXPECT_EQ(oneDay[1].Time, "23:59:59");
    // A window holding no entries gives an empty list.
    EXPECT_TRUE(StatementLines(false, day + 2, day + 2 + 0.99).empty());
}

using PaymentChoices = test::CreditsFixture;

TEST_F(PaymentChoices, LayoutsAndTheFirstAvailableChoice)
{
    TCreditsPage page;
    using C = TCreditsPage;
    // Each case is an option string, the five choices' enabled flags and tops in the page's choice
    // order, whether the free choice shows, the next button's top and the choice left checked.
    struct Case
    {
        const char* options;
        std::array<bool, 5> enabled;
        bool freeShown;
        // With the free choice shown, the five sit 17 pixels apart, 113 to 181, and the button is
        // at 202. With it hidden, it keeps 113 while the other four move to 114, 132, 150 and 168
        // and the button to 190.
        std::array<int, 5> tops;
        int nextTop;
        // The first enabled choice in order is checked; with none enabled it is pcCount, and the
        // next button is disabled.
        C::TChoice checked;
    } cases[] = {
        {"<0190-50><cc2>",
         {false, true, false, false, true},
         false,
         {113, 114, 132, 150, 168},
         190,
         C::pc0190DM5},
        {"<free-50><0190-50><0190-200><pre-wire><cc2>",
         {true, true, true, true, true},
         true,
         {113, 130, 147, 164, 181},
         202,
         C::pcFree},
        {"<pre-wire><cc2>",
         {false, false, false, true, true},
         false,
         {113, 114, 132, 150, 168},
         190,
         C::pcPreWire},
        {"<cc2><unknown>",
         {false, false, false, false, true},
         false,
         {113, 114, 132, 150, 168},
         190,
         C::pcCreditCard},
        {"",
         {false, false, false, false, false},
         false,
         {113, 114, 132, 150, 168},
         190,
         C::pcCount},
    };
    for (const Case& c : cases) {
        // '<unknown>' matches no choice and enables nothing; the empty string enables none of the
        // five.
        AppParam->SetValidPaymentOptions(c.options);
        page.UpdatePaymentChoices();
        for (int i = 0; i < C::pcCount; ++i) {
            EXPECT_EQ(page.Choices[i].Enabled, c.enabled[i]) << c.options << " choice " << i;
            EXPECT_EQ(page.Choices[i].Top, c.tops[i]) << c.options << " choice " << i;
        }
        EXPECT_EQ(page.Choices[C::pcFree].Visible, c.freeShown) << c.options;
        EXPECT_EQ(page.CheckedChoice(), c.checked) << c.options;
        EXPECT_EQ(page.BtnSelectPaymentNextTop, c.nextTop) << c.options;
        EXPECT_EQ(page.BtnSelectPaymentNextEnabled, c.checked != C::pcCount) << c.options;
        // The discount labels sit one pixel below their choices.
        EXPECT_EQ(page.LDiscountPreWireTop, c.tops[C::pcPreWire] + 1);
        EXPECT_EQ(page.LDiscountCCTop, c.tops[C::pcCreditCard] + 1);
    }

    // A click checks an available choice only.
    AppParam->SetValidPaymentOptions("<0190-50><cc2>");
    page.UpdatePaymentChoices();
    // These options disable the transfer choice, so this click leaves the check where it was; the
    // card choice is enabled, so its click moves the check and clears the other.
    page.ChoiceClick(C::pcPreWire);
    EXPECT_EQ(page.CheckedChoice(), C::pc0190DM5);
    page.ChoiceClick(C::pcCreditCard);
    EXPECT_EQ(page.CheckedChoice(), C::pcCreditCard);
    EXPECT_FALSE(page.Choices[C::pc0190DM5].Checked);
}

TEST_F(PaymentChoices, OptionsAreAskedForOnlyWhenNoneAreKnown)
{
    TCreditsPage page;
    onTask = [](int, int& result) {
        AppParam->SetValidPaymentOptions("<free-50>");
        result = 0;
        return 1;
    };
    // The answer stores options, so the second call finds some and runs no task: one 50453 is
    // recorded for two calls.
    page.LoadPaymentOptions();
    page.LoadPaymentOptions();
    EXPECT_EQ(tasks, std::vector<int>{50453});
    EXPECT_TRUE(Prompts().empty());

    // Login data refused: told; any other failure is silent.
    AppParam->SetValidPaymentOptions("");
    // With the options cleared, each call asks again: result 11 is answered with error box 10609,
    // and result 4 with no box at all.
    onTask = [](int, int& result) {
        result = 11;
        return 1;
    };
    // One OK answer is queued for that box only; TearDown fails if an answer is left unused, so
    // the silent failure below queues none.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    page.LoadPaymentOptions();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 10609)});
    onTask = [](int, int& result) {
        result = 4;
        return 1;
    };
    page.LoadPaymentOptions();
    EXPECT_TRUE(Prompts().empty());

    // Nobody logged in: nothing to ask the service.
    tasks.clear();
    // An empty address logs nobody in, and with nobody logged in no task is run.
    DataModuleCust->LoginCustomer("");
    page.LoadPaymentOptions();
    EXPECT_TRUE(tasks.empty());
}

// The payment options belong to the profile they were fetched for: a second profile on this
// computer, without credits, gets its own (the service offers it the 50 free credits), not the
// first profile's from its last purchase; and "Aktualisieren" fetches them again.
TEST_F(PaymentChoices, OptionsBelongToTheProfileAndAktualisierenFetchesThem)
{
    TCreditsPage page;
    AppParam->SetValidPaymentOptions("<0190-50><cc2>"); // Anna's, after her purchase
    // The stored options are marked as profile 7's, so once profile 8 logs in they no longer count
    // as known.
    AppParam->SetValidPaymentOptionsCustomer(7);
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(8);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("ben@example.de");
    c.FieldByName("CREDITS").SetAsInteger(0);
    c.Post();
    DataModuleCust->LoginCustomer("ben@example.de");
    // The task checks that profile 8 is the one logged in while the options are fetched.
    onTask = [](int taskId, int& result) {
        EXPECT_EQ(taskId, 50453);
        EXPECT_EQ(DataModuleCust->LoggedInCustomerId, 8);
        AppParam->SetValidPaymentOptions("<free-50><0190-50><cc2>");
        result = 0;
        return 1;
    };
    // Options are stored, yet the page fetches, because they are marked as another profile's.
    page.LoadPaymentOptions();
    EXPECT_EQ(tasks, std::vector<int>{50453});
    page.UpdatePaymentChoices();
    EXPECT_TRUE(page.Choices[TCreditsPage::pcFree].Visible);
    // The newly fetched options offer the free credits, so the free choice is shown and, being
    // first, checked.
    EXPECT_EQ(page.CheckedChoice(), TCreditsPage::pcFree);

    tasks.clear();
    onTask = [](int, int& result) {
        result = 0;
        return 1;
    };
    // Refresh runs the balance task 50452 and then 50453 again, although this profile's options
    // are stored by now.
    page.BtnRefreshAccountClick();
    EXPECT_EQ(tasks, (std::vector<int>{50452, 50453}));
}

using Purchase = test::CreditsFixture;

// Each result of a purchase with the free credits: the message, and what the page shows after.
TEST_F(Purchase, ResultsOfTheBuyTask)
{
    // run is what the runner returns, 1 for a run and 2 for a cancelled one; result is the task's
    // answer; prompts are the boxes expected in order.
    struct Case
    {
        int run, result;
        std::vector<std::string> prompts;
    } cases[] = {
        {1, 0, {Prompt("info", 30822)}},   {1, 11, {Prompt("error", 10609)}},
        {1, 91, {Prompt("error", 11042)}}, {1, 92, {Prompt("error", 11044)}},
        {1, 93, {Prompt("error", 11041)}}, {1, 94, {Prompt("error", 11043)}},
        {1, 95, {Prompt("error", 11045)}}, {1, 96, {Prompt("error", 11046)}},
        {1, 4, {Prompt("error", 10901)}},  {2, 0, {}}, // cancelled
    };
    int updates = 0;
    // The handler counts balance notices and returns true, as if each message could be shown.
    TCreditsPage::SetBalanceNoticeHandler([&updates](const TBalanceNotice&) {
        ++updates;
        return true;
    });
    for (const Case& c : cases) {
        // These options leave the free choice checked, so Next buys with '<free-50>' through task
        // 50455.
        AppParam->SetValidPaymentOptions("<free-50><cc2>");
        TCreditsPage page;
        // The label starts from the 500 tenths in the profile, '50 Credits'; the counter is reset
        // afterwards so that only notices caused by the purchase count.
        page.UpdateCreditLabel();
        updates = 0;
        onTask = [&c](int taskId, int& result) {
            EXPECT_EQ(taskId, 50455);
            EXPECT_EQ(DataModuleSMS->PaymentOption, "<free-50>");
            result = c.result;
            // Results 0 and 91 both change the allowed options; only 0 also raises the stored
            // balance, to 1000 tenths.
            if (c.result == 0 || c.result == 91) {
                // The task stores the new balance and the options the service allows now.
                if (c.result == 0) {
                    TClientDataSet& p = DataModuleCust->CDSCustomer;
                    p.Edit();
                    p.FieldByName("CREDITS").SetAsInteger(1000);
                    p.Post();
                }
                AppParam->SetValidPaymentOptions("<0190-50><cc2>");
            }
            return c.run;
        };
        // One OK answer is queued per expected box; the cancelled case queues none, since TearDown
        // would flag a leftover.
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            ModalHook::PushAnswer("*", TMsgBox::mrOk);
        page.BtnSelectPaymentNextClick();
        EXPECT_EQ(Prompts(), c.prompts) << c.result;
        const bool optionsChanged = c.run == 1 && (c.result == 0 || c.result == 91);
        // After changed options, the page checks the first choice they allow; otherwise the free
        // choice stays checked.
        EXPECT_EQ(page.CheckedChoice(),
                  optionsChanged ? TCreditsPage::pc0190DM5 : TCreditsPage::pcFree)
            << c.result;
        // Only a successful run shows the new balance, 1000 tenths as '100 Credits'; every other
        // case keeps '50 Credits'.
        EXPECT_EQ(page.LCredits, c.run == 1 && c.result == 0 ? "100 Credits" : "50 Credits")
            << c.result;
        EXPECT_EQ(updates, c.run == 1 && c.result == 0 ? 1 : 0) << c.result;
        // Restores the 500 tenths so each case starts from the same balance.
        SetProfile("CREDITS", TValue(std::int32_t(500)));
    }
    TCreditsPage::SetBalanceNoticeHandler(nullptr);
}

TEST_F(Purchase, RefreshAndTheBalanceBox)
{
    TCreditsPage page;
    std::vector<int> checks;
    // The handler records the mode of each update check the clicks below trigger.
    SetUpdateCheckHandler([&checks](int mode) { checks.push_back(mode); });
    onTask = [](int taskId, int& result) {
        result = 0;
        if (taskId == 50453) // the payment options, fetched with the balance
            return 1;
        EXPECT_EQ(taskId, 50452);
        // The balance task writes into the current row: the page made it the profile's.
        EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger(), 7);
        TClientDataSet& p = DataModuleCust->CDSCustomer;
        p.Edit();
        p.FieldByName("CREDITS").SetAsInteger(2345);
        p.Post();
        result = 0;
        return 1;
    };
    // Another profile's row is current when the button is clicked.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(8);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("ben@example.de");
    c.Post();
    page.BtnRefreshAccountClick();
    EXPECT_EQ(page.LCredits, "234,5 Credits");
    EXPECT_TRUE(Prompts().empty());

    // A failed refresh still shows the stored balance.
    onTask = [](int, int& result) {
        result = 11;
        return 1;
    };
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // The stored balance is set to 15 tenths before the refresh that fails with result 11.
    SetProfile("CREDITS", TValue(std::int32_t(15)));
    page.BtnRefreshAccountClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 10609)});
    // Despite the error box, the label shows the stored 15 tenths as '1,5', through string 51824.
    EXPECT_EQ(page.LCredits, Cp1252ToUtf8(Format(LoadStr(51824), std::string("1,5"))));

    // "Kontostand" on the SMS page: the stored balance without asking the service.
    tasks.clear();
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Called on the class, not the page: the box reads the stored balance and runs no task.
    TCreditsPage::BtnSMSStatementClick();
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(Prompts(),
              std::vector<std::string>{"info: Aktueller Credit-Kontostand:  1,5 Credits"});
    // Two refreshes and the statement box leave three checks, each with mode 1.
    EXPECT_EQ(checks, (std::vector<int>{1, 1, 1}));
    SetUpdateCheckHandler(nullptr);
}

TEST_F(Purchase, PriceListFetchesPricesOlderThanAWeek)
{
    TCreditsPage page;
    // Never fetched and the fetch cancelled: nothing opens.
    onTask = [](int, int&) { return 2; };
    page.BtnPriceListClick();
    EXPECT_EQ(tasks, std::vector<int>{50451});
    EXPECT_TRUE(Prompts().empty());

    onTask = [](int, int& result) {
        // The first three prices are those the list prints: 15, 30 and 30 tenths.
        AppParam->SetPricesDiscounts(15, 30, 30, 16, 2.21, 5.21);
        result = 0;
        return 1;
    };
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnPriceListClick();
    EXPECT_EQ(Prompts(),
              std::vector<std::string>{"info: " + Cp1252ToUtf8(PriceListText(15, 30, 30))});
    // Six days later the prices are used as they are; eight days later they are fetched again,
    // and a failed fetch leaves the old ones in use.
    tasks.clear();
    Clock::Advance(6);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    page.BtnPriceListClick();
    EXPECT_TRUE(tasks.empty());
    Clock::Advance(2);
    onTask = [](int, int& result) {
        result = 4;
        return 1;
    };
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // Clears the box from the six-day click, so that only this click's two boxes are compared.
    Prompts();
    page.BtnPriceListClick();
    EXPECT_EQ(tasks, std::vector<int>{50451});
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{Prompt("error", 10901),
                                        "info: " + Cp1252ToUtf8(PriceListText(15, 30, 30))}));
}

TEST_F(Purchase, LowBalanceIsToldOnceADay)
{
    std::vector<TBalanceNotice> notices;
    bool trayShown = false; // no tray icon yet: a message cannot be shown
    // The handler's return says whether the message could be shown; false leaves it due for a
    // later call.
    TCreditsPage::SetBalanceNoticeHandler([&](const TBalanceNotice& n) {
        notices.push_back(n);
        return trayShown;
    });
    TCreditsPage page;
    AppParam->iSMSPrice = 15; // low below 150 tenths
    SetProfile("CREDITS", TValue(std::int32_t(149)));
    // 149 is below 150, so the balance is low; with no tray the handler returns false and the
    // message stays due.
    page.UpdateCreditLabel();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].MessageText.empty());
    notices.clear();
    trayShown = true;

    // Exactly 150 tenths is not low: the label reads '15 Credits', and the notice has Low false
    // and no tray tip.
    SetProfile("CREDITS", TValue(std::int32_t(150)));
    page.UpdateCreditLabel();
    EXPECT_FALSE(page.CreditsLow);
    EXPECT_EQ(page.LCredits, "15 Credits");
    SetProfile("CREDITS", TValue(std::int32_t(149)));
    page.UpdateCreditLabel(); // the message not shown before is due still
    page.UpdateCreditLabel();
    EXPECT_TRUE(page.CreditsLow);
    EXPECT_EQ(page.LCredits, "14,9 Credits - Guthaben niedrig");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_FALSE(notices[0].Low);
    EXPECT_TRUE(notices[0].TrayTip.empty());
    EXPECT_TRUE(notices[1].Low);
    // The tray tip names the balance, 14,9, and the message text fills it into string 30406.
    EXPECT_EQ(notices[1].TrayTip, "Parvion RIZ Avivaze - Guthaben niedrig: 14,9 Credits");
    EXPECT_EQ(Cp1252ToUtf8(notices[1].MessageText),
              Cp1252ToUtf8(Format(LoadStr(30406), std::string("14,9"))));
    EXPECT_EQ(notices[1].MessageTitle, "Guthaben niedrig");
    EXPECT_TRUE(notices[2].Low);
    EXPECT_TRUE(notices[2].MessageText.empty()); // told already today

    // The day is remembered in the parameters: after a restart, the same day stays quiet.
    AppParam->Load();
    // Load() rereads the parameters; the day stored there keeps this call quiet.
    page.UpdateCreditLabel();
    EXPECT_TRUE(notices.back().MessageText.empty());
    Clock::Advance(1);
    // A day later the message is due again.
    page.UpdateCreditLabel();
    EXPECT_FALSE(notices.back().MessageText.empty());

    // Nobody logged in: no warning.
    DataModuleCust->LoginCustomer("");
    // With nobody logged in, the notice says not low and the page clears its low flag.
    page.UpdateCreditLabel();
    EXPECT_FALSE(page.CreditsLow);
    EXPECT_FALSE(notices.back().Low);
    TCreditsPage::SetBalanceNoticeHandler(nullptr);
    EXPECT_TRUE(Prompts().empty());
}

using AmountDialog = test::CreditsFixture;

TEST_F(AmountDialog, CardMinimumAndInvalidAmounts)
{
    TCC2AndPreWire d;
    // The card dialog opens at 100 euro, whose total credits are 2000,0.
    d.Show(TCC2AndPreWire::mdCC2);
    EXPECT_EQ(d.AmountText, "100");
    EXPECT_EQ(d.FigureTexts[7], "2000,0");
    EXPECT_EQ(d.HeaderText(), "Zahlung per Kreditkarte (Schritt 1 von 2)");

    d.AmountChange("4");
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // 4 euro is below the card minimum of 5: an error box appears, and the dialog stays on the
    // amount page.
    d.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{
                             "error: F\xC3\xBCr Kreditkarten gilt ein Mindestbetrag von 5 Euro!"});
    EXPECT_EQ(d.Page, TCC2AndPreWire::pgSelectAmount);

    d.AmountChange("0");
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // 0 euro gets its own message, 11066.
    d.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11066)});

    d.AmountChange("1a");
    // '1a' marks the amount invalid, disables Next and blanks all eight figures.
    EXPECT_TRUE(d.AmountInvalid);
    EXPECT_FALSE(d.BtnNextEnabled);
    for (const std::string& t : d.FigureTexts)
        EXPECT_EQ(t, "---");

    // The red frame says why: euros with cents are not sold, other texts are no amount.
    const struct
    {
        const char* Typed;
        int Hint; // 0: none
    } amounts[] = {{"10,50", 11848},   {"10.50", 11848}, {"1a", 11849},
                   {"10 Euro", 11849}, {"", 0},          {"10", 0}};
    for (const auto& a : amounts) {
        d.AmountChange(a.Typed);
        // Decimals with a comma or a point get hint 11848, and other text 11849; the empty field
        // is invalid with no hint, and '10' is valid.
        EXPECT_EQ(d.AmountHint, a.Hint ? LoadStr(a.Hint) : std::string()) << a.Typed;
        EXPECT_EQ(d.AmountInvalid, a.Hint != 0 || std::string(a.Typed).empty()) << a.Typed;
    }

    d.AmountChange("5");
    EXPECT_FALSE(d.AmountInvalid);
    EXPECT_TRUE(d.BtnNextEnabled);
    // 5 euro passes: the card page shows '5,00 EURO' and 100,0 credits, 20 per euro with no
    // transfer share.
    d.BtnNextClick();
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(d.Page, TCC2AndPreWire::pgCC2);
    EXPECT_EQ(d.HeaderText(), "Zahlung per Kreditkarte (Schritt 2 von 2)");
    EXPECT_EQ(d.CardAmount, "5,00 EURO");
    EXPECT_EQ(d.CardCredits, "100,0");
    d.BtnBackClick();
    EXPECT_EQ(d.Page, TCC2AndPreWire::pgSelectAmount);

    // A transfer accepts an amount below the card minimum.
    d.Show(TCC2AndPreWire::mdPreWire);
    d.AmountChange("4");
    // A transfer of 4 euro passes: 80,0 credits plus 3 % (2,4) make the 82,4 in the purpose line,
    // and the amount is right-aligned in 12 places.
    d.BtnNextClick();
    EXPECT_EQ(d.Page, TCC2AndPreWire::pgPreWire);
    EXPECT_EQ(d.Transfer.Amount, "        4,00");
    EXPECT_EQ(d.Transfer.Purpose2.substr(0, 9), "7/4/82,4 ");
}

TEST_F(AmountDialog, CardFieldChecks)
{
    TCC2AndPreWire d;
    d.Show(TCC2AndPreWire::mdCC2);
    // 50 euro is stored as AmountEuro 50 and as 10000 tenths of a credit to buy.
    d.AmountChange("50");
    d.BtnNextClick();
    struct Case
    {
        // Each case is the card type, number, owner, month and year as typed, and the expected
        // error string, 0 for accepted.
        const char *type, *number, *owner, *month, *year;
        int message; // 0: accepted
    } cases[] = {
        {"", "4111111111111111", "Anna Berg", "12", "2030", 11051},
        {"VISA", "", "Anna Berg", "12", "2030", 11051},
        {"VISA", "4111111111111111", "  ", "12", "2030", 11051},
        {"VISA", "4111111111111111", "Anna Berg", "", "2030", 11051},
        {"VISA", "4111111111111111", "Anna Berg", "12", "", 11051},
        {"VISA", "4111111111111111", "Anna Berg", "1x", "2030", 11054},
        {"VISA", "4111111111111111", "Anna Berg", "12", "20.3", 11054},
        {"VISA", "4111111111111111", "Anna Berg", "0", "2030", 11052},
        {"VISA", "4111111111111111", "Anna Berg", "13", "2030", 11052},
        {"VISA", "4111111111111111", "Anna Berg", "12", "-1", 11052},
        // Checked here, so that the dialog keeps what was typed: the number's digits...
        {"VISA", "12", "Anna Berg", "12", "2030", 10863},
        {"VISA", "4111 1111 1111 111x", "Anna Berg", "12", "2030", 10863},
        // ... and an expiry that has passed.
        {"VISA", "4111111111111111", "Anna Berg", "1", "2020", 11052},
        // The number as printed, a two-digit year.
        {"MasterCard/EuroCard", "5555-5555-5555-4444", "Anna Berg", "1", "30", 0},
    };
    for (const Case& c : cases) {
        if (c.message)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        // CardOK is true exactly where no box appears; each refusal shows one box. Empty fields,
        // including the blank owner '  ', give 11051; text that is no number gives 11054; month 0
        // or 13, year -1 and the expired 1/2020 (the clock stands in March 2026) give 11052; and a
        // short number or one with a letter gives 10863.
        EXPECT_EQ(d.CardOK(c.type, c.number, c.owner, c.month, c.year), c.message == 0)
            << c.type << "/" << c.number << "/" << c.month << "/" << c.year;
        EXPECT_EQ(Prompts(), c.message ? std::vector<std::string>{Prompt("error", c.message)}
                                       : std::vector<std::string>{});
    }
    const TDataModuleSMS& sms = *DataModuleSMS;
    // The stored values are those of the last case, the one accepted.
    EXPECT_EQ(sms.CcType, "MasterCard/EuroCard");
    // The number goes as typed; the year as the year it was read as.
    EXPECT_EQ(sms.CcNumber, "5555-5555-5555-4444");
    EXPECT_EQ(sms.CcOwner, "Anna Berg");
    EXPECT_EQ(sms.CcExpMonth, 1);
    EXPECT_EQ(sms.CcExpYear, 2030);
    EXPECT_EQ(sms.AmountEuro, 50);
    EXPECT_EQ(sms.CreditsToBuy, 10000); // tenths, not euro

    ASSERT_TRUE(d.CardOK("VISA", "4111 1111 1111 1111", "Anna Berg", "12", "2030"));
    // A number with spaces is accepted and stored with them.
    EXPECT_EQ(sms.CcNumber, "4111 1111 1111 1111");
    EXPECT_EQ(sms.CcExpYear, 2030);
}

using Welcome = test::CreditsFixture;

TEST_F(Welcome, NumberFromTheTwoFields)
{
    struct Case
    {
        // Each case is the area, the number and the expected joined number, or nullptr where both
        // functions must refuse.
        const char *area, *number, *welcome;
    } cases[] = {
        {"0172", "1234567", "491721234567"},
        {"0151", "12345678", "4915112345678"},
        {"172", "1234567", nullptr},    // area without its "0"
        {"0172", "123456", nullptr},    // six digits
        {"0172", "123456789", nullptr}, // nine digits
        {"1172", "1234567", nullptr},
        {"0049", "1725555", nullptr}, // a country code, not an area code: +49 049 ...
        {"0172", "-123456", nullptr}, // converts to a number, but is none
        {"0172", "123 456", nullptr},
        {"01a2", "1234567", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        // Accepted means '49', then the area without its leading 0, then the number: '0172' and
        // '1234567' give '491721234567'. 7 and 8 digits pass; 6 and 9 do not.
        EXPECT_EQ(WelcomeNumberFromFields(c.area, c.number, out), c.welcome != nullptr)
            << c.area << "/" << c.number;
        // The refusal text is empty exactly where the join succeeds.
        EXPECT_EQ(WelcomeNumberRefusal(c.area, c.number).empty(), c.welcome != nullptr)
            << c.area << "/" << c.number;
        if (c.welcome) {
            EXPECT_EQ(out, c.welcome);
        }
    }
}

// A number the fields refuse says why, naming the field and what it needs.
TEST_F(Welcome, ARefusedNumberSaysWhy)
{
    // 11846 is for a number with non-digits, 11847 (with the text and its 5 digits) for a short
    // one, 11845 for an area code, and 11061 for both fields empty.
    const struct
    {
        const char *area, *number;
        std::string said;
    } cases[] = {
        {"0172", "555 5555", Format(LoadStr(11846), std::string("555 5555"))},
        {"0172", "55555", Format(LoadStr(11847), std::string("55555"), 5)},
        {"172", "5555555", Format(LoadStr(11845), std::string("172"))},
        {"0049", "1725555", Format(LoadStr(11845), std::string("0049"))},
        {"", "", LoadStr(11061)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WelcomeNumberRefusal(c.area, c.number), c.said) << c.area << "/" << c.number;
}

TEST_F(Welcome, PrefillFromTheMobileNumberOrWhereTheCodeWent)
{
    TWelcomeCredits w;
    const std::pair<const char*, std::pair<const char*, const char*>> phones[] = {
        {"+49 172 1234567", {"0172", "1234567"}},
        {"0151/12345678", {"0151", "12345678"}},
        {"+43 664 1234567", {"", ""}}, // the code goes to German numbers only
        {"kein Handy", {"", ""}},
        {"", {"", ""}},
    };
    for (const auto& [phone, fields] : phones) {
        SetProfile("CELL_PHONE", TValue(std::string(phone)));
        // A new dialog per phone, so each case starts from its own Show().
        TWelcomeCredits fresh;
        fresh.Show();
        EXPECT_EQ(fresh.Page, TWelcomeCredits::wpExplanation);
        EXPECT_FALSE(fresh.BtnBackEnabled);
        EXPECT_EQ(fresh.Area, fields.first) << phone;
        EXPECT_EQ(fresh.Number, fields.second) << phone;
        EXPECT_TRUE(fresh.NumberEnabled);
        EXPECT_FALSE(fresh.ResendVisible);
    }
    SetProfile("WELCOME_CREDIT_CODE_SENT", TValue(true));
    SetProfile("WELCOME_CREDIT_CODE_SENT_TO", TValue(std::string("4915212345678")));
    w.Show();
    // The sent-to number '4915212345678' is split back: '49' becomes the leading 0 of the
    // four-character area '0152', and the rest is the number.
    EXPECT_EQ(w.Area, "0152");
    EXPECT_EQ(w.Number, "12345678");
    EXPECT_FALSE(w.NumberEnabled);
    EXPECT_TRUE(w.ResendVisible);
    // Without "SMS nochmal versenden" the number page leads straight to the code.
    w.BtnNextClick();
    w.BtnNextClick();
    EXPECT_EQ(w.Page, TWelcomeCredits::wpCode);
    EXPECT_TRUE(tasks.empty());
    w.BtnBackClick();
    EXPECT_EQ(w.Page, TWelcomeCredits::wpNumber);
    w.BtnBackClick();
    EXPECT_EQ(w.Page, TWelcomeCredits::wpExplanation);
    EXPECT_FALSE(w.BtnBackEnabled);
}

TEST_F(Welcome, CodeRequestAndRedeemResults)
{
    TWelcomeCredits w;
    w.Show();
    w.BtnNextClick();
    EXPECT_TRUE(w.BtnBackEnabled);
    // An area without its 0 is refused before any task runs.
    w.Area = "172";
    w.Number = "1234567";
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    w.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{
                             "error: " + Cp1252ToUtf8(Format(LoadStr(11845), std::string("172")))});
    EXPECT_TRUE(tasks.empty());

    w.Area = "0172";
    // Request results and their error boxes; the dialog stays on the number page for each.
    const std::pair<int, int> requestResults[] = {
        {97, 11062}, {98, 11063}, {11, 10609}, {99, 10901}};
    for (const auto& [result, message] : requestResults) {
        // The init-capture copies the structured binding, which a lambda cannot capture directly
        // before C++20.
        onTask = [result = result](int taskId, int& r) {
            EXPECT_EQ(taskId, 50456);
            EXPECT_EQ(DataModuleCust->WelcomeNumber, "491721234567");
            r = result;
            return 1;
        };
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        w.BtnNextClick();
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", message)});
        EXPECT_EQ(w.Page, TWelcomeCredits::wpNumber);
    }
    // No failed request marks the code as sent.
    EXPECT_FALSE(Profile().FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean());

    onTask = [](int, int& r) {
        r = 0;
        return 1;
    };
    w.BtnNextClick();
    EXPECT_EQ(w.Page, TWelcomeCredits::wpCode);
    EXPECT_TRUE(Profile().FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean());
    EXPECT_EQ(Profile().FieldByName("WELCOME_CREDIT_CODE_SENT_TO").AsString(), "491721234567");
    // A successful request also stores the sent number, with '+', as the profile's mobile number.
    EXPECT_EQ(Profile().FieldByName("CELL_PHONE").AsString(), "+491721234567");
    EXPECT_FALSE(w.NumberEnabled);
    EXPECT_TRUE(w.ResendVisible);
    // Written: the tables read again hold the sent state.
    env.Start();
    DataModuleCust->LoginCustomer("anna@example.de");
    EXPECT_TRUE(Profile().FieldByName("WELCOME_CREDIT_CODE_SENT").AsBoolean());

    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    w.BtnNextClick(); // no code
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11064)});
    w.Code = "123456";
    // Redeem results and their boxes; none of them finishes the dialog.
    const std::pair<int, int> redeemResults[] = {{93, 11041}, {11, 10609}, {91, 10901}};
    for (const auto& [result, message] : redeemResults) {
        onTask = [result = result](int taskId, int& r) {
            // Redeeming goes through the same task as a purchase, 50455, with '<welcome>' as the
            // payment option and the typed code.
            EXPECT_EQ(taskId, 50455);
            EXPECT_EQ(DataModuleSMS->PaymentOption, "<welcome>");
            EXPECT_EQ(DataModuleSMS->CreditCode, "123456");
            r = result;
            return 1;
        };
        ModalHook::PushAnswer("error", TMsgBox::mrOk);
        w.BtnNextClick();
        EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", message)});
        EXPECT_FALSE(w.Finished);
    }
    onTask = [](int, int&) { return 2; }; // cancelled: nothing said, nothing changed
    w.BtnNextClick();
    EXPECT_TRUE(Prompts().empty());
    EXPECT_FALSE(Profile().FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean());

    onTask = [](int, int& r) {
        r = 0;
        return 1;
    };
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    w.BtnNextClick();
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 11065)});
    EXPECT_TRUE(w.Finished);
    EXPECT_TRUE(Profile().FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean());

    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    // Answered No, the cancel question returns false.
    EXPECT_FALSE(w.CancelQuery());
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("question", 20901)});
    // Without a tray the question names the window's "Menü" instead of the tray icon's.
    TDesktopIntegration::SetTrayPresent(false);
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    EXPECT_FALSE(w.CancelQuery());
    TDesktopIntegration::SetTrayPresent(true);
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("question", 20990)});
    // The no-tray text 20990 does not contain 'Tray'.
    EXPECT_EQ(LoadStr(20990).find("Tray"), std::string::npos);
}

using Recommend = test::CreditsFixture;

TEST_F(Recommend, RowsInOrderEachWithNameAndAddress)
{
    const std::string a = "a@example.de";
    struct Case
    {
        // Each case is five names, five addresses and the expected error string, 0 for accepted.
        TFriendFields names, emails;
        int message;
    } cases[] = {
        {{"Anna", "", "Carl", "", ""}, {a, "", a, "", ""}, 11300}, // row 2 empty, row 3 filled
        {{"Anna", "", "", "", ""}, {"", "", "", "", ""}, 11300},   // a name without address
        {{"", "", "", "", ""}, {a, "", "", "", ""}, 11300},        // an address without name
        {{"", "", "", "", ""}, {"", "", "", "", ""}, 11300},       // nothing at all
        {{"Anna", "Ben", "", "", ""}, {a, "ben@", "", "", ""}, 10601},
        {{"", "", "", "", "Eva"}, {"", "", "", "", a}, 11300},
        {{"Anna", "", "", "", ""}, {a, "", "", "", ""}, 0},
        {{"A", "B", "C", "D", "E"}, {a, a, a, a, a}, 0},
    };
    // Rows must be filled from the first without gaps, each with both a name and an address;
    // otherwise the result is 11300. A bad address, 'ben@', gives 10601.
    for (const Case& c : cases)
        EXPECT_EQ(CheckFriendRows(c.names, c.emails), c.message) << c.names[0] << c.names[2];

    // Sending: a refused list is kept and told; the list reaches the parameters either way.
    onTask = [](int taskId, int& r) {
        EXPECT_EQ(taskId, 50433);
        // Result 1 from task 50433 is the refusal.
        r = 1;
        return 1;
    };
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    // cases[6] is the single valid row; a refusal returns false yet stores the names, as
    // FriendNames shows.
    EXPECT_FALSE(SendFriendList(cases[6].names, cases[6].emails));
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 10901)});
    EXPECT_EQ(DataModuleSMS->FriendNames[0], "Anna");
    onTask = [](int, int& r) {
        r = 0;
        return 1;
    };
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    EXPECT_TRUE(SendFriendList(cases[6].names, cases[6].emails));
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("info", 30601)});
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    tasks.clear();
    // cases[0] has a gap, so the check stops it before any task runs.
    EXPECT_FALSE(SendFriendList(cases[0].names, cases[0].emails));
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(Prompts(), std::vector<std::string>{Prompt("error", 11300)});
}

} // namespace
