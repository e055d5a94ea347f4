// The service's database: its files closed to other users, values that do not read as what
// they should be (a damaged row), the request log's masking and bound, and requests too large
// to be read at all.

#include "service/admintoken.h"
#include "service/scheduler.h"
#include "tests/service/corefixture.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace riz::service {
namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    // The mask 0777 keeps only the owner, group and other permission bits and drops the file type,
    // so a regular file whose st_mode is 0100644 gives 0644; a failed stat gives 0, which reads as
    // closed to everyone.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(ServiceFiles, DatabaseAndJournalFilesAreOwnerOnly)
{
    // With umask 022 a newly created file would be 0644, readable by group and others, so the test
    // passes only if the database narrows the modes itself; the saved mask is put back at the end.
    const mode_t saved = ::umask(022);
    const std::string dir = test::TempDir("riz-files");
    const std::string fresh = dir + "/fresh.sqlite";
    const std::string older = dir + "/older.sqlite";
    {
        // A file an earlier build left readable by everyone, with its journals.
        TServiceDb db(older);
        // The insert writes a row, so the older file holds data before it is made readable and
        // opened again.
        db.Exec("INSERT INTO outbox(created, recipient, subject, body, kind) "
                "VALUES(1, 'a', 'b', 'c', 'd')");
    }
    // Each of the database and its "-wal" and "-shm" companions is opened for append, which
    // creates it if absent and keeps its contents, then set to 0644 to stand for files left open
    // to others.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::ofstream(older + suffix, std::ios::app).flush();
        std::filesystem::permissions(older + suffix, std::filesystem::perms(0644));
    }
    {
        // Both files are opened and written while the handles stay alive, so all six files are
        // checked as they are in use; "geheim" is the value others must not be able to read.
        TServiceDb a(fresh);
        TServiceDb b(older);
        for (TServiceDb* db : {&a, &b})
            db->Exec("INSERT INTO outbox(created, recipient, subject, body, kind) "
                     "VALUES(2, 'geheim', 'b', 'c', 'd')");
        // This check sits inside the block, before a and b are destroyed, because SQLite may
        // remove the -wal and -shm files when the last connection to a database closes.
        for (const std::string& base : {fresh, older})
            for (const char* suffix : {"", "-wal", "-shm"}) {
                ASSERT_TRUE(std::filesystem::exists(base + suffix)) << base + suffix;
                // "& 077" keeps only the group and other bits: 0600 gives 0, 0644 gives 044 and
                // fails; the message prints the full mode in octal.
                EXPECT_EQ(ModeOf(base + suffix) & 077, 0u)
                    << base + suffix << " is " << std::oct << ModeOf(base + suffix);
            }
    }
    ::umask(saved);
}

// Damage as a disk fault or another program could leave it: the table is copied without its
// constraints, so that even NULL can stand where the schema forbids it.
void DropConstraints(TServiceDb& db, const std::string& table)
{
    // CREATE TABLE ... AS SELECT copies the columns and rows but no NOT NULL, CHECK or key
    // constraints, so a later UPDATE may store NULL where the schema forbids it. The renamed
    // original is dropped once its rows are copied.
    db.Exec("ALTER TABLE " + table + " RENAME TO damaged_old");
    db.Exec("CREATE TABLE " + table + " AS SELECT * FROM damaged_old");
    db.Exec("DROP TABLE damaged_old");
}

class DamagedRowTest : public CoreTest
{
protected:
    // The newest logged request is the row with the highest id; an empty log leaves the result an
    // empty string.
    std::string LastError()
    {
        std::string error;
        m_core->WithDb([&](TServiceDb& db) {
            auto st = db.Prepare("SELECT error FROM request_log ORDER BY id DESC LIMIT 1");
            if (st.Step())
                error = st.Text(0);
        });
        return error;
    }
};

// The admin page's token: made when missing, for the service's user alone; kept across starts;
// a file others could read is closed to them; a file of another user or without a token is
// refused.
TEST(ServiceFiles, AdminTokenFileIsTheServiceUsersAlone)
{
    const mode_t saved = ::umask(022);
    const std::string dir = test::TempDir("riz-admin-token");
    const std::string file = dir + "/admin-token";
    std::string token, error;
    // The first call finds no file, so it creates one with a new token; the second call must read
    // back the same token.
    ASSERT_TRUE(LoadAdminToken(file, token, error)) << error;
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_GE(token.size(), 32u);
    std::string again;
    ASSERT_TRUE(LoadAdminToken(file, again, error)) << error;
    EXPECT_EQ(again, token);
    std::string other;
    // A second path gets a token different from the first, so tokens are made per file and not
    // from a fixed value.
    ASSERT_TRUE(LoadAdminToken(dir + "/second", other, error)) << error;
    EXPECT_NE(other, token) << "each service makes a token of its own";

    // After the file is widened to 0644, loading must narrow it back to 0600 and still return the
    // same token.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(LoadAdminToken(file, again, error)) << error;
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(again, token);

    // A file holding only a newline counts as having no token and is refused with "no token" in
    // the error.
    std::ofstream(dir + "/empty") << "\n";
    EXPECT_FALSE(LoadAdminToken(dir + "/empty", again, error));
    EXPECT_NE(error.find("no token"), std::string::npos) << error;
    // A symbolic link to the valid token file is refused, even though the file it points to would
    // load.
    ASSERT_EQ(::symlink(file.c_str(), (dir + "/link").c_str()), 0);
    EXPECT_FALSE(LoadAdminToken(dir + "/link", again, error));
    // Changing a file's owner needs root, so the refusal of a file owned by another user is
    // checked only when running as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(LoadAdminToken(file, again, error));
        EXPECT_NE(error.find("own user"), std::string::npos) << error;
    }
    ::umask(saved);

    // What a request must carry.
    EXPECT_TRUE(CarriesAdminToken("Bearer " + token, "", token));
    // The scheme word is accepted in lower case too, and the token may also come as a "token="
    // parameter after "&" in the query.
    EXPECT_TRUE(CarriesAdminToken("bearer " + token, "", token));
    EXPECT_TRUE(CarriesAdminToken("", "x=1&token=" + token, token));
    EXPECT_FALSE(CarriesAdminToken("", "", token));
    // One extra character after the token is refused, so the match is exact and not by prefix.
    EXPECT_FALSE(CarriesAdminToken("Bearer " + token + "0", "", token));
    EXPECT_FALSE(CarriesAdminToken("Basic " + token, "", token));
    // "xtoken=" is refused, so the parameter name must match as a whole word.
    EXPECT_FALSE(CarriesAdminToken("", "xtoken=" + token, token));
    // With an expected token that is empty, empty values are refused, so an empty token never
    // admits a request.
    EXPECT_FALSE(CarriesAdminToken("Bearer ", "token=", ""));
}

TEST_F(DamagedRowTest, AValueOfTheWrongKindEndsItsRequestWithAClearError)
{
    // Damage is raw SQL run against the database, Request is then sent with Password, and Column
    // is the name the logged error must quote.
    const struct
    {
        const char* What;
        const char* Table; // copied without constraints first, when set
        std::string Damage;
        std::string Request;
        std::string Password;
        const char* Column;
    } cases[] = {
        {"credits as text", nullptr,
         "UPDATE customers SET credits = 'viel' WHERE email = 'kunde@example.org'",
         "GET_SMS_CREDITS", "geheim", "credits"},
        {"credits beyond an int", nullptr,
         "UPDATE customers SET credits = 99999999999 WHERE email = 'kunde@example.org'",
         "GET_SMS_CREDITS", "geheim", "credits"},
        // Read as an empty text, a lost password would let anybody in with an empty one.
        {"password NULL", "customers",
         "UPDATE customers SET password = NULL WHERE email = 'kunde@example.org'",
         "GET_SMS_CREDITS", "", "password"},
        {"birth date as a blob", nullptr,
         "UPDATE customers SET birthdate = x'00ff' WHERE email = 'kunde@example.org'",
         "GET_CUSTOMER", "geheim", "birthdate"},
        {"send date as text", nullptr, "UPDATE messages SET sent_date = 'gestern'",
         "LOAD_SMS_HISTORY", "geheim", "sent_date"},
        {"statement date out of every calendar", nullptr,
         "UPDATE credit_changes SET date = 1e300 WHERE customer_id = "
         "(SELECT id FROM customers WHERE email = 'kunde@example.org')",
         "LOAD_CREDIT_CHANGES", "geheim", "date"},
        {"message text NULL", "messages", "UPDATE messages SET text = NULL", "LOAD_SMS_HISTORY",
         "geheim", "text"},
    };
    for (const auto& c : cases) {
        SetUp(); // a new database for each case, with something in every table read below
        MakeCustomer("kunde@example.org");
        MakeCustomer("andere@example.org");
        auto send = Login("kunde@example.org");
        send.push_back(TCSParam::Text("sms_text", "hallo"));
        send.push_back(TCSParam::Text("sms_sender", "K"));
        send.push_back(TCSParam::Table(
            "receivers", Table({"receiver_id", "receiver_number"}, {"1", "+491725555555"})));
        // The sent message puts rows into the tables that the later cases damage; rslt 0 means it
        // went through.
        ASSERT_EQ(Answer(Request("SEND_SMS", std::move(send))).GetParam("rslt").AsInt(), 0);
        m_core->WithDb([&](TServiceDb& db) {
            // Constraints are dropped first only for the NULL cases, since the intact schema would
            // reject an UPDATE to NULL.
            if (c.Table)
                DropConstraints(db, c.Table);
            db.Exec(c.Damage);
        });
        // In the "password NULL" case the login uses an empty password, and the request must still
        // end with rslt 1 instead of being let in.
        const auto answer = Answer(Request(c.Request, Login("kunde@example.org", c.Password)));
        EXPECT_EQ(answer.GetParam("rslt").AsInt(), 1) << c.What;
        // Exactly one parameter means only rslt is answered, with no partly filled values.
        EXPECT_EQ(answer.Params.size(), 1u) << c.What << ": nothing half-read is answered";
        const std::string error = LastError();
        EXPECT_NE(error.find("damaged row"), std::string::npos) << c.What << ": " << error;
        // The column name must appear in double quotes, e.g. "credits" for the first two cases.
        EXPECT_NE(error.find(std::string("\"") + c.Column + "\""), std::string::npos)
            << c.What << ": " << error;
        // The service goes on for everybody else.
        EXPECT_EQ(Answer(Request(c.Request, Login("andere@example.org"))).GetParam("rslt").AsInt(),
                  0)
            << c.What;
    }
}

TEST_F(DamagedRowTest, TheSchedulerLeavesADamagedRowAloneAndDoesTheRest)
{
    MakeCustomer("kunde@example.org");
    MakeCustomer("andere@example.org");
    const double now = TServiceCore::Now();
    for (const char* email : {"kunde@example.org", "andere@example.org"}) {
        auto p = Login(email);
        // Only remind_with_email is set to 1, so a due reminder becomes an outbox row of kind
        // 'event' addressed to the customer.
        for (const char* o : {"remind_birthdays", "remind_with_sms", "remind_with_email",
                              "remind_birthday_with_sms", "remind_birthday_with_email"})
            p.push_back(TCSParam::Int(o, std::string(o) == "remind_with_email" ? 1 : 0));
        TCSTable list = Table({"datetime", "description", "remind_when"}, {"", email, ""});
        list.CurrentCell(0).SetDateTime(now + 2);
        list.CurrentCell(2).SetFloat(1);
        p.push_back(TCSParam::Table("reminder_list", list));
        ASSERT_EQ(Answer(Request("SAVE_REMINDER_LIST", std::move(p))).GetParam("rslt").AsInt(), 0);
    }
    m_core->WithDb([](TServiceDb& db) {
        db.Exec("UPDATE reminders SET datetime = 'bald' WHERE description = 'kunde@example.org'");
    });
    // The run at now + 1.5 lies between now + 1 and the event at now + 2; the damaged reminder
    // must give exactly one fault that names "datetime", while the other reminder is still
    // handled.
    const auto faults = m_core->RunScheduler(now + 1.5);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("\"datetime\""), std::string::npos) << faults[0];
    // Starting at -1 tells a read that never happened apart from a count of 0.
    int mails = -1;
    m_core->WithDb([&](TServiceDb& db) {
        auto st = db.Prepare("SELECT COUNT(*) FROM outbox WHERE kind = 'event' AND "
                             "recipient = 'andere@example.org'");
        st.Step();
        mails = st.Int(0);
    });
    EXPECT_EQ(mails, 1) << "the undamaged reminder went out";
}

class RequestLogTest : public CoreTest
{
protected:
    // A bound of 6 rows makes the trimming visible after only a few requests.
    void Configure(TServiceOptions& options) override { options.RequestLogRows = 6; }

    std::vector<std::pair<std::string, std::string>> Log()
    {
        std::vector<std::pair<std::string, std::string>> rows;
        m_core->WithDb([&](TServiceDb& db) {
            auto st = db.Prepare("SELECT name, message FROM request_log ORDER BY id");
            while (st.Step())
                rows.emplace_back(st.Text(0), st.Text(1));
        });
        return rows;
    }
};

TEST_F(RequestLogTest, PasswordsAreMaskedWhereverTheyStand)
{
    // The secret holds bytes above ASCII, so masking must also find passwords that are not plain
    // ASCII.
    const std::string secret = "Pa\xDF-w\xF6rt";
    // The password stands under names in differing case (PassWord, PASSWORD, password), inside
    // tables, as a login parameter and in a message that fails to decode.
    const std::vector<std::string> texts = {
        Request("ADD_CUSTOMER",
                {TCSParam::Table("custdata", Table({"email_address", "PassWord", "first_name"},
                                                   {"neu@example.org", secret, "N"}))}),
        Request("GET_SMS_CREDITS", Login("neu@example.org", secret)),
        Request("GET_SMS_CREDITS", {TCSParam::Text("email_address", "neu@example.org"),
                                    TCSParam::Text("PASSWORD", secret)}),
        Request("CHANGE_CUSTOMER",
                [&] {
                    auto p = Login("neu@example.org", secret);
                    p.push_back(TCSParam::Table("custdata", Table({"email_address", "password"},
                                                                  {"n@example.org", secret})));
                    return p;
                }()),
        // A message that does not decode.
        "<ZK TYPE=\"RQST\" NAME=\"GET_SMS_CREDITS\">email_address=neu@example.org\\ppassword=" +
            secret + "\\pkaputt\\p</ZK>",
    };
    for (const auto& text : texts)
        Answer(text);
    const auto log = Log();
    // Each of the five requests, the undecodable one included, leaves one log row.
    ASSERT_EQ(log.size(), texts.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].second.find(secret), std::string::npos) << log[i].second;
        EXPECT_NE(log[i].second.find("neu@example.org"), std::string::npos) << log[i].second;
        EXPECT_NE(log[i].second.find("***"), std::string::npos) << log[i].second;
    }
    // What was masked still reads as the request it was.
    TCSDataString added;
    // The ADD_CUSTOMER row decodes back into a message, and its password cell, sent as "PassWord",
    // reads "***" under "password" while other cells keep their values.
    added.Decode(log[0].second);
    TCSTable custdata = added.GetParam("custdata").AsTable();
    custdata.First();
    EXPECT_EQ(custdata.CurrentCell("first_name").AsString(), "N");
    EXPECT_EQ(custdata.CurrentCell("password").AsString(), "***");
}

TEST_F(RequestLogTest, OnlyTheNewestRowsAreKept)
{
    // Twenty requests against a bound of 6 should leave only the rows for nr14 through nr19,
    // oldest first.
    for (int i = 0; i < 20; ++i)
        Answer(Request("GET_SMS_CREDITS", Login("nr" + std::to_string(i) + "@example.org")));
    const auto log = Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_NE(log.back().second.find("nr19@example.org"), std::string::npos);
    EXPECT_NE(log.front().second.find("nr14@example.org"), std::string::npos);
}

TEST_F(CoreTest, RequestsBeyondTheBoundAreRefusedBeforeTheyAreRead)
{
    MakeCustomer();
    // A request that would read well, but is larger than any request may be.
    auto params = Login("kunde@example.org");
    // The padding alone is kMaxRequestText long, so the whole message with the login parameters
    // goes past the bound.
    params.push_back(TCSParam::Text("padding", std::string(TServiceCore::kMaxRequestText, 'x')));
    const auto answer = Answer(Request("GET_SMS_CREDITS", std::move(params)));
    // Too large a request is answered with rslt 2 and carries no credits.
    EXPECT_EQ(answer.GetParam("rslt").AsInt(), 2);
    EXPECT_FALSE(answer.HasParam("credits"));
    // A raw text one byte over the bound, not even a message, gets HTTP status 400.
    const auto reply =
        m_core->HandleRequestText(std::string(TServiceCore::kMaxRequestText + 1, 'a'));
    EXPECT_EQ(reply.Status, 400);
    std::vector<std::string> errors;
    m_core->WithDb([&](TServiceDb& db) {
        // The two newest log rows are those of the two refusals, and each error must contain
        // "refused".
        auto st = db.Prepare("SELECT error FROM request_log ORDER BY id DESC LIMIT 2");
        while (st.Step())
            errors.push_back(st.Text(0));
    });
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors)
        EXPECT_NE(e.find("refused"), std::string::npos) << e;
    // The same request of an ordinary size is read.
    auto fits = Login("kunde@example.org");
    // With 1000 bytes of padding the same request succeeds, so it is the total size that is
    // refused and not the padding parameter.
    fits.push_back(TCSParam::Text("padding", std::string(1000, 'x')));
    EXPECT_EQ(Answer(Request("GET_SMS_CREDITS", std::move(fits))).GetParam("rslt").AsInt(), 0);
}

} // namespace
} // namespace riz::service
