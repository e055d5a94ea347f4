// Accounts through the real HTTP path: registration, confirmation, login, customer data,
// addresses, payment methods, neighbourhoods, the two mail-outs.

#include "tests/service/servicefixture.h"

#include <algorithm>

namespace riz::test {
namespace {

// Fixture for the account tests. It adds nothing to ServiceTest, so each test here uses the
// client, the customer helpers and the direct service access that ServiceTest provides.
class AccountTest : public ServiceTest
{
};

// Column order of an address row. Every address row built below lists its nine values in exactly
// this order, so a new column must be added here and to each row literal together.
const std::vector<std::string> kAddressColumns = {
    "nick_name",    "address1",       "address2",         "city", "state", "postal_code",
    "country_code", "norm_city_name", "norm_quarter_name"};
// Column order of a payment row, eleven columns. The card rows below fill the card columns and
// leave the four bank columns empty.
const std::vector<std::string> kPaymentColumns = {
    "nick_name",          "payment_type",       "cc_type",      "cc_name_on_card",
    "cc_number",          "cc_exp_month",       "cc_exp_year",  "bez_account_owner",
    "bez_account_number", "bez_routing_number", "bez_bank_name"};

TEST_F(AccountTest, RegistrationMailsAFiveGroupCodeAndConfirmsOnlyWithIt)
{
    const std::string email = NewEmail("reg");
    ServiceClient client = Client();
    // Register goes through the HTTP path and returns the new customer id. A non-positive id means
    // registration failed, and the test stops there.
    const std::int32_t id = client.Register(email, "geheim");
    ASSERT_GT(id, 0);
    EXPECT_FALSE(Service().IsConfirmed(email));

    const std::string code = Service().RegistrationCode(email);
    // The code is five groups of five characters joined by four dashes: 5*5 + 4 = 29. The loop
    // expects dashes where i % 6 == 5, that is at indices 5, 11, 17 and 23, and letters or digits
    // everywhere else.
    ASSERT_EQ(code.size(), 29u);
    for (size_t i = 0; i < code.size(); ++i) {
        if (i % 6 == 5)
            EXPECT_EQ(code[i], '-') << code;
        else
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(code[i]))) << code;
    }

    // Unconfirmed: the requests that need a confirmed account answer 5.
    for (const char* name : {"SEND_SMS", "SAVE_SMS_ADDRESS_BOOK", "SAVE_REMINDER_LIST",
                             "BUY_CREDITS", "GET_WELCOME_CREDITS"}) {
        // No request parameters are sent beyond the login. These requests must still answer 5, so
        // the confirmation check comes before anything looks at the missing parameters.
        auto r = client.Call(name, {}, email, "geheim");
        ASSERT_TRUE(r.Decoded) << name;
        EXPECT_EQ(r.Rslt(), 5) << name;
    }

    std::string wrong = code;
    // Only the first character changes, and it always changes: 'A' becomes 'B', anything else
    // becomes 'A'. The wrong code therefore differs from the real one in exactly one place.
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    const struct
    {
        std::int32_t Id;
        std::string Code;
        bool Accepted;
    } cases[] = {{id, wrong, false}, {id + 1000, code, false}, {id, "", false}, {id, code, true}};
    for (const auto& c : cases) {
        auto r = client.Call("CONFIRM_REGISTRATION", {TCSParam::Int("customer_id", c.Id),
                                                      TCSParam::Text("conf_code", c.Code)});
        ASSERT_TRUE(r.Decoded);
        // Only result 0 counts as acceptance. Any non-zero code counts as refusal, so the test
        // does not pin down which refusal code each case gets.
        EXPECT_EQ(r.Rslt() == 0, c.Accepted) << c.Code;
    }
    EXPECT_TRUE(Service().IsConfirmed(email));
    // Only code 5 is ruled out here. The send itself may still fail for other reasons, such as
    // missing parameters.
    auto r = client.Call("SEND_SMS", {}, email, "geheim", "1.01");
    EXPECT_NE(r.Rslt(), 5) << "a confirmed account is not asked again";
}

TEST_F(AccountTest, AddressIsRegisteredOnceWithoutRegardToCase)
{
    const std::string email = NewEmail("Case");
    ServiceClient client = Client();
    ASSERT_GT(client.Register(email, "geheim"), 0);
    std::string upper = email;
    // The upper-case copy is the same address spelled another way. ADD_CUSTOMER must compare
    // addresses without regard to case to treat it as taken.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    TCSTable data = MakeTextTable({"email_address", "password", "first_name", "last_name"},
                                  {{upper, "x1234", "A", "B"}});
    auto r = client.Call("ADD_CUSTOMER", {TCSParam::Table("custdata", data)});
    ASSERT_TRUE(r.Decoded);
    // 21 means the address is already registered. CHANGE_CUSTOMER gives the same code further down
    // for another customer's address.
    EXPECT_EQ(r.Rslt(), 21);
}

TEST_F(AccountTest, EveryLoginRequestAnswers11ForWrongPasswordOrUnknownAddress)
{
    // The second argument is the starting balance. The login calls below rely on this customer
    // having the password geheim.
    const std::string email = NewCustomer("login", 0);
    ServiceClient client = Client();
    const char* requests[] = {"GET_CUSTOMER",
                              "GET_PAYMENT",
                              "CHANGE_CUSTOMER",
                              "SEND_CONF_CODE",
                              "SEND_SMS",
                              "LOAD_SMS_HISTORY",
                              "DELETE_SMS_HISTORY",
                              "SAVE_TREE",
                              "SAVE_SMS_ADDRESS_BOOK",
                              "LOAD_SMS_ADDRESS_BOOK",
                              "SAVE_REMINDER_LIST",
                              "LOAD_REMINDER_LIST",
                              "GET_SMS_CREDITS",
                              "GET_SMS_PRICES",
                              "GET_SMS_PAYMENT_OPTIONS",
                              "LOAD_CREDIT_CHANGES",
                              "BUY_CREDITS",
                              "GET_WELCOME_CREDITS",
                              "GET_0190_NUMBERS",
                              "TELL_A_FRIEND",
                              "LOAD_LOGO_CATEGORIES",
                              "LOAD_LOGOS",
                              "LOAD_TEXT_CATEGORIES",
                              "LOAD_TEXTS",
                              "GET_LATEST_VERSION"};
    for (const char* name : requests) {
        // There are three failing logins per request: the password in upper case, the password
        // with a trailing space, and an unknown address. Passwords are therefore compared exactly,
        // with no case folding or trimming.
        for (const auto& [address, password] :
             {std::pair<std::string, std::string>{email, "GEHEIM"},
              {email, "geheim "},
              {"nobody@example.org", "geheim"}}) {
            auto r = client.Call(name, {}, address, password);
            ASSERT_TRUE(r.Decoded) << name;
            // No request parameters are sent, so every request in the list must answer 11 before
            // it looks at its own parameters.
            EXPECT_EQ(r.Rslt(), 11) << name << " " << address << " " << password;
        }
    }
    // The right password in another spelling of the address logs in.
    std::string upper = email;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The address in upper case with the right password logs in. Lookup by address ignores case,
    // while the password comparison does not.
    auto r = client.Call("GET_SMS_CREDITS", {}, upper, "geheim");
    EXPECT_EQ(r.Rslt(), 0);
}

TEST_F(AccountTest, GetCustomerReturnsTheRegisteredDataAndEmptyTables)
{
    // The customer starts with 250 credits, which GET_CUSTOMER must report back as credits.
    const std::string email = NewCustomer("get", 250);
    ServiceClient client = Client();
    auto r = client.Call("GET_CUSTOMER", {}, email, "geheim");
    ASSERT_TRUE(r.Decoded);
    ASSERT_EQ(r.Rslt(), 0);
    // TableRows picks the named columns of custdata in this order. So data[0][k] below is the k-th
    // name in this list, not the server's own column order.
    const auto data = TableRows(r.Message, "custdata",
                                {"customer_id", "gender", "first_name", "last_name", "birthdate",
                                 "home_country_code", "language_code", "bill_address_nick_name"});
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0][0], std::to_string(Service().CustomerId(email)));
    EXPECT_EQ(data[0][1], "M");
    EXPECT_EQ(data[0][2], "Max");
    EXPECT_EQ(data[0][3], "Muster");
    // An empty birthdate comes back as an empty string, not as some default date.
    EXPECT_EQ(data[0][4], "");
    EXPECT_EQ(data[0][5], "de");
    EXPECT_EQ(data[0][6], "DE");
    EXPECT_EQ(r.Message.GetParam("credits").AsInt(), 250);
    EXPECT_EQ(r.Message.GetParam("welcome_credit_code_sent").AsInt(), 0);
    EXPECT_EQ(r.Message.GetParam("welcome_credit_code_sent_to").AsString(), "");
    EXPECT_EQ(r.Message.GetParam("welcome_credit_code_redeemed").AsInt(), 0);
    // A new customer has no addresses and no payment methods.
    EXPECT_EQ(r.Message.GetParam("addresses").AsTable().RowCount(), 0);
    EXPECT_EQ(r.Message.GetParam("payment").AsTable().RowCount(), 0);
}

TEST_F(AccountTest, ChangeCustomerCoversDataAddressesAndPaymentMethods)
{
    const std::string email = NewCustomer("change", 0);
    const std::string other = NewCustomer("taken", 0);
    ServiceClient client = Client();
    // Every CHANGE_CUSTOMER here also sets the billing alias to Zuhause. An empty login stands for
    // the test customer. An undecoded reply yields -1, so every EXPECT_EQ on the result fails
    // instead of reading a code that is not there.
    auto change = [&](std::vector<TCSParam> params, const std::string& login = {},
                      const std::string& password = "geheim") {
        params.push_back(TCSParam::Text("bill_address_nick_name", "Zuhause"));
        auto r = client.Call("CHANGE_CUSTOMER", std::move(params), login.empty() ? email : login,
                             password);
        EXPECT_TRUE(r.Decoded);
        return r.Decoded ? r.Rslt() : -1;
    };
    auto address = [](const std::string& nick, const std::string& city) {
        return MakeTextTable(kAddressColumns, {{nick, "Hauptstr. 1", "", city, "", "10115", "de",
                                                "BERLIN", "MITTE"}});
    };
    auto payment = [](const std::string& nick, const std::string& number) {
        return MakeTextTable(kPaymentColumns, {{nick, "CC", "VISA", "Max Muster", number, "12",
                                                "2030", "", "", "", ""}});
    };
    // This one-column table names a single entry. It is used both for deletions and for
    // GET_PAYMENT lookups.
    auto nick = [](const std::string& n) { return MakeTextTable({"nick_name"}, {{n}}); };

    // Operation 12 twice: the second add of the same alias (any case) is 31.
    EXPECT_EQ(change({TCSParam::Table("newaddresses", address("Zuhause", "Berlin"))}), 0);
    // ZUHAUSE differs from Zuhause only in case, so it counts as the same alias and is refused
    // with 31.
    EXPECT_EQ(change({TCSParam::Table("newaddresses", address("ZUHAUSE", "Berlin"))}), 31);
    EXPECT_EQ(change({TCSParam::Table("newaddresses", address("B\\<\xFC>ro", "Berlin"))}), 0);
    // Operation 11 replaces, 13 deletes.
    EXPECT_EQ(change({TCSParam::Table("deladdresses", nick("Zuhause")),
                      TCSParam::Table("newaddresses", address("Zuhause", "Berlin-Mitte"))}),
              0);
    EXPECT_EQ(change({TCSParam::Table("deladdresses", nick("B\\<\xFC>ro"))}), 0);
    // Operations 22, 21 (with 32), 23.
    EXPECT_EQ(change({TCSParam::Table("newpayment", payment("Karte", "4111111111111111"))}), 0);
    // Payment aliases follow the same rule: karte clashes with Karte, and the code is 32.
    EXPECT_EQ(change({TCSParam::Table("newpayment", payment("karte", "4111111111111111"))}), 32);
    EXPECT_EQ(change({TCSParam::Table("newpayment", payment("Zweite", "5500000000000004"))}), 0);
    // This request deletes Zweite and adds a second Karte. The add clashes, so the whole request
    // is refused with 32, and the deletion does not take effect either, as the next GET_CUSTOMER
    // shows.
    EXPECT_EQ(change({TCSParam::Table("delpayment", nick("Zweite")),
                      TCSParam::Table("newpayment", payment("Karte", "5500000000000004"))}),
              32);
    // A refused change changes nothing: "Zweite" is still there.
    auto kept = client.Call("GET_CUSTOMER", {}, email, "geheim");
    EXPECT_EQ(TableRows(kept.Message, "payment", {"nick_name"}),
              (std::vector<std::vector<std::string>>{{"Karte"}, {"Zweite"}}));
    EXPECT_EQ(change({TCSParam::Table("newaddresses", address("Zweitwohnung", "Berlin"))}), 0);
    // The same holds for addresses. ZWEITWOHNUNG clashes with the stored Zweitwohnung, so the
    // deletion of Zuhause in the same request does not take effect.
    EXPECT_EQ(change({TCSParam::Table("deladdresses", nick("Zuhause")),
                      TCSParam::Table("newaddresses", address("ZWEITWOHNUNG", "Berlin"))}),
              31);
    kept = client.Call("GET_CUSTOMER", {}, email, "geheim");
    EXPECT_EQ(TableRows(kept.Message, "addresses", {"nick_name"}),
              (std::vector<std::vector<std::string>>{{"Zuhause"}, {"Zweitwohnung"}}));
    // Deletion also matches the alias without regard to case.
    EXPECT_EQ(change({TCSParam::Table("deladdresses", nick("zweitwohnung"))}), 0);
    // Deleting Karte and adding Karte again in one request is accepted. A deletion in the same
    // request therefore frees the alias before the add is checked, and the card number is
    // replaced.
    EXPECT_EQ(change({TCSParam::Table("delpayment", nick("Karte")),
                      TCSParam::Table("newpayment", payment("Karte", "4000000000000002"))}),
              0);
    EXPECT_EQ(change({TCSParam::Table("delpayment", nick("Zweite"))}), 0);

    auto r = client.Call("GET_CUSTOMER", {}, email, "geheim");
    ASSERT_EQ(r.Rslt(), 0);
    // Only Zuhause remains, with the city from its replacing row.
    EXPECT_EQ(TableRows(r.Message, "addresses", {"nick_name", "city"}),
              (std::vector<std::vector<std::string>>{{"Zuhause", "Berlin-Mitte"}}));
    EXPECT_EQ(TableRows(r.Message, "payment", {"nick_name", "payment_type", "cc_type"}),
              (std::vector<std::vector<std::string>>{{"Karte", "CC", "VISA"}}));
    EXPECT_EQ(TableRows(r.Message, "custdata", {"bill_address_nick_name"})[0][0], "Zuhause");

    // GET_PAYMENT finds Karte when asked for KARTE. It returns the stored spelling, together with
    // the number and expiry year of the replacing row.
    auto p =
        client.Call("GET_PAYMENT", {TCSParam::Table("payment", nick("KARTE"))}, email, "geheim");
    ASSERT_EQ(p.Rslt(), 0);
    EXPECT_EQ(TableRows(p.Message, "payment", {"nick_name", "cc_number", "cc_exp_year"}),
              (std::vector<std::vector<std::string>>{{"Karte", "4000000000000002", "2030"}}));
    auto missing =
        client.Call("GET_PAYMENT", {TCSParam::Table("payment", nick("Zweite"))}, email, "geheim");
    // Zweite was deleted above, so looking it up must fail; any non-zero code passes.
    EXPECT_NE(missing.Rslt(), 0);

    // Operation 1: new data; another customer's address is 21; the new password works.
    TCSTable taken = MakeTextTable({"email_address", "password", "home_phone", "work_phone",
                                    "cell_phone", "fax", "birthdate", "language_code"},
                                   {{other, "neu123", "", "", "", "", "", "EN"}});
    // The custdata row carries the other customer's address, which is taken, so the answer is 21.
    // The new password is not applied either, because the next change still logs in with geheim.
    EXPECT_EQ(change({TCSParam::Table("custdata", taken)}), 21);
    TCSTable data = MakeTextTable(
        {"email_address", "password", "home_phone", "work_phone", "cell_phone", "fax", "birthdate",
         "language_code"},
        {{email, "neu123", "030 1234", "", "+491725555555", "", "1970-05-17 00:00:00", "EN"}});
    // This sends the own address with a new password and new phone numbers. From here on, geheim
    // is refused with 11 and only neu123 logs in.
    EXPECT_EQ(change({TCSParam::Table("custdata", data)}), 0);
    EXPECT_EQ(client.Call("GET_SMS_CREDITS", {}, email, "geheim").Rslt(), 11);
    auto after = client.Call("GET_CUSTOMER", {}, email, "neu123");
    ASSERT_EQ(after.Rslt(), 0);
    // The changed fields come back exactly as sent, the birthdate in the same text form.
    EXPECT_EQ(
        TableRows(after.Message, "custdata", {"cell_phone", "birthdate", "language_code"}),
        (std::vector<std::vector<std::string>>{{"+491725555555", "1970-05-17 00:00:00", "EN"}}));
}

TEST_F(AccountTest, NickNamesAreOneWithoutRegardToCaseAsTheClientComparesThem)
{
    // Windows-1252 texts: the client takes accented letters in either case as one letter.
    const struct
    {
        const char* First;
        const char* Second;
        bool Same;
    } cases[] = {
        {"B\xFCro", "B\xDCRO", true},     // Büro, BÜRO
        {"\xC6r\xF8", "\xE6R\xD8", true}, // Ærø, æRØ
        {"\x9A"
         "arka",
         "\x8A"
         "ARKA",
         true},                 // šarka, ŠARKA
        {"\xFF", "\x9F", true}, // ÿ, Ÿ
        {"Stra\xDF"
         "e",
         "STRASSE", false}, // ß has no upper case of its own
        {"B\xFCro", "Buro", false},
    };
    ServiceClient client = Client();
    // Each case gets a fresh customer, so entries left over by one case cannot clash with the
    // next.
    for (const auto& c : cases) {
        const std::string email = NewCustomer("nick", 0);
        auto change = [&](std::vector<TCSParam> params) {
            // Unlike the test above, the billing alias is sent empty here.
            params.push_back(TCSParam::Text("bill_address_nick_name", ""));
            return client.Call("CHANGE_CUSTOMER", std::move(params), email, "geheim").Rslt();
        };
        auto address = [](const std::string& nick) {
            return MakeTextTable(kAddressColumns,
                                 {{nick, "Weg 1", "", "Berlin", "", "10115", "de", "BERLIN", ""}});
        };
        auto payment = [](const std::string& nick) {
            return MakeTextTable(kPaymentColumns, {{nick, "CC", "VISA", "M", "4111111111111111",
                                                    "12", "2030", "", "", "", ""}});
        };
        auto nick = [](const std::string& n) { return MakeTextTable({"nick_name"}, {{n}}); };
        // This label is added to each failure message to tell the cases apart.
        const std::string what = std::string(c.First) + " / " + c.Second;

        EXPECT_EQ(change({TCSParam::Table("newaddresses", address(c.First))}), 0) << what;
        // When the two spellings count as one name, the second add clashes and is refused with 31.
        // Otherwise it becomes a second entry and succeeds.
        EXPECT_EQ(change({TCSParam::Table("newaddresses", address(c.Second))}), c.Same ? 31 : 0)
            << what;
        EXPECT_EQ(change({TCSParam::Table("newpayment", payment(c.First))}), 0) << what;
        EXPECT_EQ(change({TCSParam::Table("newpayment", payment(c.Second))}), c.Same ? 32 : 0)
            << what;
        auto found = client.Call("GET_PAYMENT", {TCSParam::Table("payment", nick(c.Second))}, email,
                                 "geheim");
        EXPECT_EQ(found.Rslt(), 0) << what;
        // With one name, the lookup by the second spelling returns the entry stored under the
        // first spelling. With two names, it returns the second entry itself.
        EXPECT_EQ(TableRows(found.Message, "payment", {"nick_name"})[0][0],
                  c.Same ? c.First : c.Second)
            << what;
        // Deleting by the other spelling deletes the entry itself.
        EXPECT_EQ(change({TCSParam::Table("deladdresses", nick(c.Second)),
                          TCSParam::Table("delpayment", nick(c.Second))}),
                  0)
            << what;
        auto left = client.Call("GET_CUSTOMER", {}, email, "geheim");
        // After deleting by the second spelling, nothing remains when the spellings are one name.
        // Otherwise only the first entry remains.
        const auto expected = c.Same ? std::vector<std::vector<std::string>>{}
                                     : std::vector<std::vector<std::string>>{{c.First}};
        EXPECT_EQ(TableRows(left.Message, "addresses", {"nick_name"}), expected) << what;
        EXPECT_EQ(TableRows(left.Message, "payment", {"nick_name"}), expected) << what;
        // Two spellings of one name within one request.
        if (c.Same) {
            // This builds a two-row table: the first row as made by address, and a second row
            // whose alias is set to the other spelling. The clash must be found between rows of
            // one request, not only against stored entries.
            TCSTable both = address(c.First);
            both.AddRow();
            both.CurrentCell(0).SetString(c.Second);
            EXPECT_EQ(change({TCSParam::Table("newaddresses", both)}), 31) << what;
        }
    }
}

TEST_F(AccountTest, NeighbourhoodKnownCombinationsAndCandidatesForUnknownOnes)
{
    ServiceClient client = Client();
    // GET_NBRHD is sent without any login, so it works without an account.
    auto ask = [&](const std::string& postal, const std::string& city) {
        return client.Call("GET_NBRHD", {TCSParam::Text("postal_code", postal),
                                         TCSParam::Text("city_name", city)});
    };
    const std::vector<std::string> cols = {"postal_code", "city_name", "norm_city_name",
                                           "quarter_name", "norm_quarter_name"};
    // The city is matched without regard to case. It comes back in its stored spelling, with
    // upper-case normalized names.
    auto one = ask("99084", "erfurt");
    ASSERT_EQ(one.Rslt(), 0);
    EXPECT_EQ(TableRows(one.Message, "neighborhood", cols),
              (std::vector<std::vector<std::string>>{
                  {"99084", "Erfurt", "ERFURT", "Altstadt", "ALTSTADT"}}));
    // A postal code and city with several quarters yields one row per quarter.
    auto several = ask("60311", "Frankfurt am Main");
    ASSERT_EQ(several.Rslt(), 0);
    EXPECT_EQ(TableRows(several.Message, "neighborhood", {"quarter_name"}),
              (std::vector<std::vector<std::string>>{{"Altstadt"}, {"Innenstadt"}}));
    auto umlaut = ask("80331", "M\xFCnchen");
    ASSERT_EQ(umlaut.Rslt(), 0);
    // The normalized city name is plain upper-case ASCII, as the expected value shows.
    EXPECT_EQ(TableRows(umlaut.Message, "neighborhood", {"norm_city_name"})[0][0], "MUENCHEN");

    // Postal code of Berlin with the city Hamburg: non-zero, with both cities as candidates.
    auto unknown = ask("10115", "Hamburg");
    ASSERT_TRUE(unknown.Decoded);
    EXPECT_NE(unknown.Rslt(), 0);
    // An unknown combination returns two candidate rows: the city stored for the postal code, and
    // a postal code for the named city.
    EXPECT_EQ(TableRows(unknown.Message, "neighborhood", {"postal_code", "city_name"}),
              (std::vector<std::vector<std::string>>{{"10115", "Berlin"}, {"20095", "Hamburg"}}));
    auto nothing = ask("00000", "Nirgendwo");
    EXPECT_NE(nothing.Rslt(), 0);
    // When neither part is known, the answer is non-zero and the candidate table is empty.
    EXPECT_EQ(nothing.Message.GetParam("neighborhood").AsTable().RowCount(), 0);
}

TEST_F(AccountTest, PasswordAndCodeMailsGoToTheOutbox)
{
    // The third argument sets the password, so the mail body can be searched for it.
    const std::string email = NewCustomer("mail", 0, "pass1234");
    ServiceClient client = Client();
    auto r = client.Call("SEND_PASSWORD", {TCSParam::Text("email_address", email)});
    ASSERT_EQ(r.Rslt(), 0);
    const auto mails = Service().Outbox(email);
    ASSERT_FALSE(mails.empty());
    EXPECT_EQ(mails.back().Kind, "password");
    // The password mail carries the password itself in its body.
    EXPECT_NE(mails.back().Body.find("pass1234"), std::string::npos);

    // Unknown addresses get the same answer and no mail.
    const size_t before = Service().Outbox().size();
    EXPECT_EQ(
        client.Call("SEND_PASSWORD", {TCSParam::Text("email_address", "nie@example.org")}).Rslt(),
        0);
    EXPECT_EQ(Service().Outbox().size(), before);

    // The code is read before SEND_CONF_CODE. The mail must carry this stored code, not a newly
    // made one.
    const std::string code = Service().RegistrationCode(email);
    EXPECT_EQ(client.Call("SEND_CONF_CODE", {}, email, "pass1234").Rslt(), 0);
    const auto again = Service().Outbox(email);
    EXPECT_EQ(again.back().Kind, "registration");
    EXPECT_EQ(again.back().Code, code);
}

} // namespace
} // namespace riz::test
