// The request handler without HTTP: malformed messages, missing parameters and garbage in
// every parameter of every request get an answer with a result code, never a crash, and
// leave the books balanced.

#include "protocol/cserror.h"
#include "tests/service/corefixture.h"

#include <functional>
#include <map>

namespace riz::service {
namespace {

using riz::TCSDataString;
using riz::TCSParam;
using riz::TCSTable;

using HandlerTest = CoreTest;

TEST_F(HandlerTest, MalformedMessagesAnswerWithACodeAndNoForeignText)
{
    // 2 is the answer for text that cannot be read as a request, including an answer-type message
    // and trailing bytes after the closing tag. 3 is the answer for a readable request with no
    // name or an unknown name. The last case's explicit length keeps the bytes after the embedded
    // NUL.
    const struct
    {
        std::string Text;
        int Rslt;
    } cases[] = {
        {"", 2},
        {"<ZK>", 2},
        {"<ZK></ZK>", 2},
        {"<ZK TYPE=\"RQST\"></ZK>", 3},
        {"<ZK TYPE=\"ANSW\" NAME=\"GET_SMS_CREDITS\"></ZK>", 2},
        {"<ZK TYPE=\"RQST\" NAME=\"DROP_TABLES\"></ZK>", 3},
        {"<ZK TYPE=\"RQST\" NAME=\"X\\\"Y\"></ZK>", 3},
        {"<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">my_version=1\\p</ZK>", 2},
        {"<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">=x\\p</ZK>", 2},
        {"<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">noequals\\p</ZK>", 2},
        {"<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">email_address=a<b\\ppassword=x\\p</ZK>", 2},
        {"<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">email_address=a\\ppassword=x\\p</ZK>\r\n", 2},
        {std::string("<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">email_address=\0\\p</ZK>", 56), 2},
    };
    for (const auto& c : cases) {
        // HandleMessage takes the raw message text and returns the answer text, with no HTTP
        // involved.
        const std::string text = m_core->HandleMessage(c.Text);
        TCSDataString answer;
        // Every answer must decode, even for empty input.
        ASSERT_NO_THROW(answer.Decode(text)) << text;
        EXPECT_EQ(answer.GetParam("rslt").AsInt(), c.Rslt) << c.Text;
        // The answer name must be empty or the one known request name. A name taken from the
        // input, such as DROP_TABLES, must not be echoed back.
        EXPECT_TRUE(answer.Name.empty() || answer.Name == "GET_SMS_CREDITS") << answer.Name;
    }
}

TEST_F(HandlerTest, GarbageOrAbsenceOfEveryParameterKeepsTheBooksBalanced)
{
    // The login below assumes this customer exists with the password geheim.
    MakeCustomer();
    const std::string email = "kunde@example.org";
    // The lambda is called once per request, so each entry gets its own copy of the login
    // parameters.
    auto login = [&] {
        return std::vector<TCSParam>{TCSParam::Text("email_address", email),
                                     TCSParam::Text("password", "geheim")};
    };
    auto table = [](std::vector<std::string> cols, std::vector<std::string> row) {
        return Table(cols, row);
    };
    // A valid request of every kind; each parameter is then spoilt in turn.
    const std::map<std::string, std::vector<TCSParam>> requests = {
        {"ADD_CUSTOMER",
         {TCSParam::Table("custdata",
                          table({"email_address", "password"}, {"neu@example.org", "pw12"}))}},
        {"GET_CUSTOMER", login()},
        {"GET_PAYMENT",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Table("payment", table({"nick_name"}, {"K"})));
             return p;
         }()},
        {"GET_NBRHD",
         {TCSParam::Text("postal_code", "10115"), TCSParam::Text("city_name", "Berlin")}},
        {"CHANGE_CUSTOMER",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Table("newaddresses", table({"nick_name", "city"}, {"A", "B"})));
             p.push_back(TCSParam::Text("bill_address_nick_name", "A"));
             return p;
         }()},
        {"SEND_PASSWORD", {TCSParam::Text("email_address", email)}},
        {"CONFIRM_REGISTRATION",
         {TCSParam::Int("customer_id", 1),
          TCSParam::Text("conf_code", "AAAAA-AAAAA-AAAAA-AAAAA-AAAAA")}},
        {"SEND_CONF_CODE", login()},
        {"SEND_SMS",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Text("sms_text", "hallo"));
             p.push_back(TCSParam::Text("sms_sender", "x"));
             p.push_back(TCSParam::Table(
                 "receivers", table({"receiver_id", "receiver_number"}, {"1", "+491725555555"})));
             p.push_back(TCSParam::DateTime("send_date", 40000));
             p.push_back(TCSParam::Int("dont_split", 1));
             p.push_back(TCSParam::Int("free", 0));
             p.push_back(TCSParam::Text("send_option", "logo"));
             p.push_back(TCSParam::Int("option_id", 101));
             p.push_back(TCSParam::Text("logo_type", "NOL"));
             p.push_back(TCSParam::Text("banners", "<1>"));
             return p;
         }()},
        {"LOAD_SMS_HISTORY", login()},
        {"DELETE_SMS_HISTORY",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Table("queue_id", table({"queue_id"}, {"1"})));
             return p;
         }()},
        {"SAVE_TREE",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Table("sent_sms", table({"queue_id", "tree"}, {"1", "A;"})));
             p.push_back(TCSParam::Table("received_sms", table({"queue_id", "tree"}, {"1", "A;"})));
             return p;
         }()},
        {"SAVE_SMS_ADDRESS_BOOK",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Table(
                 "address_book",
                 table({"name", "email_address", "home_phone", "office_phone", "cell_phone",
                        "birthday", "distribution_list"},
                       {"N", "", "", "", "0172 5555555", "1970-01-01 00:00:00", ""})));
             return p;
         }()},
        {"LOAD_SMS_ADDRESS_BOOK", login()},
        {"SAVE_REMINDER_LIST",
         [&] {
             auto p = login();
             for (const char* o : {"remind_birthdays", "remind_with_sms", "remind_with_email",
                                   "remind_birthday_with_sms", "remind_birthday_with_email"})
                 p.push_back(TCSParam::Int(o, 1));
             p.push_back(
                 TCSParam::Table("reminder_list", table({"datetime", "description", "remind_when"},
                                                        {"2030-01-01 10:00:00", "x", "0.5"})));
             return p;
         }()},
        {"LOAD_REMINDER_LIST", login()},
        {"GET_SMS_CREDITS", login()},
        {"GET_SMS_PRICES", login()},
        {"GET_SMS_PAYMENT_OPTIONS", login()},
        {"LOAD_CREDIT_CHANGES", login()},
        {"BUY_CREDITS",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Text("payment_option", "<cc2>"));
             p.push_back(TCSParam::Text("cc_type", "VISA"));
             p.push_back(TCSParam::Text("cc_number", "4111111111111111"));
             p.push_back(TCSParam::Text("cc_owner", "K"));
             p.push_back(TCSParam::Int("cc_exp_month", 12));
             p.push_back(TCSParam::Int("cc_exp_year", 2099));
             p.push_back(TCSParam::Int("credits", 10));
             return p;
         }()},
        {"GET_WELCOME_CREDITS",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Text("cell_phone", "491725555555"));
             return p;
         }()},
        {"GET_0190_NUMBERS", login()},
        {"TELL_A_FRIEND",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Text("app_id", "SMS"));
             p.push_back(TCSParam::Table("friends",
                                         table({"name", "email_address"}, {"F", "f@example.org"})));
             return p;
         }()},
        {"LOAD_LOGO_CATEGORIES", login()},
        {"LOAD_LOGOS",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Int("category", 1));
             return p;
         }()},
        {"LOAD_TEXT_CATEGORIES", login()},
        {"LOAD_TEXTS",
         [&] {
             auto p = login();
             p.push_back(TCSParam::Int("category", 1));
             return p;
         }()},
        {"GET_LATEST_VERSION", login()},
    };
    // Raw coded values: unescaped markup, a bad escape, broken and oversized tables, numbers
    // out of range, impossible dates, bytes of every kind.
    const std::vector<std::string> garbage = {
        "",
        "<",
        "\\x",
        "\\",
        "abc",
        "nan",
        "-inf",
        "-99999999999999999999",
        "99999999999",
        "2001-13-45 99:99:99",
        "\\<TBL ROWS=\"2\" COLS=\"1\"\\>a\\\\;b\\\\;\\</TBL\\>",
        "\\<TBL ROWS=\"99999999\" COLS=\"99999999\"\\>\\</TBL\\>",
        "\\<TBL ROWS=\"1\" COLS=\"1\"\\>a\\\\;\\<\\\\;\\</TBL\\>",
        std::string("\xff\xfe\x01\x7f", 4),
        std::string(5000, 'z')};

    int answered = 0;
    for (const auto& [name, params] : requests) {
        // For each parameter, g runs over all 15 garbage values plus one extra step in which the
        // parameter is left out. Each parameter thus yields 16 messages, and all other parameters
        // stay valid.
        for (size_t spoil = 0; spoil < params.size(); ++spoil) {
            for (size_t g = 0; g <= garbage.size(); ++g) {
                TCSDataString m;
                m.Type = "RQST";
                m.Name = name;
                for (size_t i = 0; i < params.size(); ++i) {
                    if (i != spoil) {
                        m.AddParam(params[i]);
                    } else if (g < garbage.size()) { // g == size: the parameter is left out
                        TCSParam p;
                        p.Name = params[i].Name;
                        // Value is set directly, without encoding, so the garbage reaches the
                        // message text as raw coded bytes, broken escapes and tables included.
                        p.Value = garbage[g];
                        m.AddParam(p);
                    }
                }
                m.Encode();
                TCSDataString answer;
                // Decoding must not throw for any answer.
                ASSERT_NO_THROW(answer.Decode(m_core->HandleMessage(m.Text))) << name;
                const int rslt = answer.GetParam("rslt").AsInt();
                // Only result code 1 is ruled out; 0 and every other code pass.
                EXPECT_NE(rslt, 1) << name << " " << params[spoil].Name << " garbage " << g;
                ++answered;
            }
        }
    }
    // At 16 messages per parameter, more than 500 answers means at least 32 parameters were
    // spoilt.
    EXPECT_GT(answered, 500);

    // Every balance equals the sum of its booked changes.
    m_core->WithDb([](TServiceDb& db) {
        // The LEFT JOIN with COALESCE means a customer with no bookings compares its balance with
        // 0. A mismatch names the customer's email.
        auto st =
            db.Prepare("SELECT c.email, c.credits, COALESCE(SUM(x.change), 0) FROM customers c "
                       "LEFT JOIN credit_changes x ON x.customer_id = c.id GROUP BY c.id");
        int customers = 0;
        while (st.Step()) {
            ++customers;
            EXPECT_EQ(st.Int(1), st.Int(2)) << st.Text(0);
        }
        // At least the customer created at the start must be found.
        EXPECT_GE(customers, 1);
    });
}

} // namespace
} // namespace riz::service
