// The HTTP face: echo, notice, pages, /admin, answers in the clear, redirects, and requests
// that are broken at the HTTP or envelope level.

#include "tests/service/servicefixture.h"

#include "protocol/serverenvelope.h"
#include "tests/support/testpaths.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace riz::test {
namespace {

// Fixture for the tests below that need bytes the ServiceClient never sends: hand-made heads,
// chosen or doubled Host and Authorization headers, pipelined requests and oversized lines. Raw
// talks to the fixture service's own host and port, whatever the Host header says.
class HttpTest : public ServiceTest
{
protected:
    // Sends raw bytes on a new connection and reads until the peer closes or 3 s pass.
    std::string Raw(const std::string& bytes, bool closeAfterSend = false)
    {
        // The socket blocks, and the receive timeout set below is what ends the read loop when the
        // service keeps the connection open. A keep-alive answer therefore returns after about 3 s
        // instead of hanging the test.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(Service().Port()));
        inet_pton(AF_INET, Service().Host().c_str(), &addr.sin_addr);
        timeval tv{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string answer;
        // If connect fails, nothing is sent and an empty string comes back. Callers then compare
        // an empty status line and fail on it.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            size_t sent = 0;
            // send may take only part of the buffer, as with the 1.1 MB request line, so the loop
            // resumes at the offset. MSG_NOSIGNAL turns a peer that closed mid-send into an error
            // return instead of a SIGPIPE that would end the test process.
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                // The service may refuse and close while bytes are still going out. Stopping here
                // still lets the loop below collect any answer it already sent.
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            // Half-closing tells the service that no more bytes follow. Cases without a
            // Connection: close header rely on this, or on the 3 s timeout, to end the read below.
            if (closeAfterSend)
                ::shutdown(fd, SHUT_WR);
            char buf[4096];
            ssize_t n;
            // recv returns 0 on an orderly close and -1 when the receive timeout runs out; either
            // ends the loop. The answer may hold several responses, as in the pipelined test.
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                answer.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        return answer;
    }
};

// Goes through the fixed routes with the ordinary client, then the admin page's token and Host
// checks with raw requests, then a second service that has a notice and no admin page.
TEST_F(HttpTest, EchoPagesNoticeAndAdmin)
{
    ServiceClient client = Client();
    // The echo route returns the query string as the body. The later tests use it as a probe that
    // the service still answers.
    auto echo = client.Get("/VORaradi/VORaradi.dll/ECHO?test");
    EXPECT_EQ(echo.Status, 200);
    EXPECT_EQ(echo.Body, "test");
    // Each listed page must exist and be the German page; the lang attribute is what tells it
    // apart.
    for (const char* page : {"home.html", "help.html", "support.html"}) {
        auto r = client.Get(std::string("/riz-avivaze/client-sites/") + page);
        EXPECT_EQ(r.Status, 200) << page;
        EXPECT_NE(r.Body.find("<html lang=\"de\">"), std::string::npos) << page;
    }
    // Only the listed pages exist. The fixture service has no interruption notice, so its notice
    // path gives 404 until a service is started with one at the end of this test.
    EXPECT_EQ(client.Get("/riz-avivaze/client-sites/other.html").Status, 404);
    EXPECT_EQ(client.Get("/riz-avivaze/messages/service_interruption[de].txt").Status, 404);

    // The name carries a non-ASCII byte, and the admin page must show it re-encoded as the two
    // UTF-8 bytes checked below. The 1234 given here must appear on the page as 123.4.
    const std::string email = NewCustomer("admin\xFC", 1234);
    const std::string token = Service().AdminToken();
    // Both wrong tokens below are built from the token's length: one is a different string of the
    // same length, the other is the token without its first character. This shows that neither a
    // same-length value nor a partial match is let through.
    ASSERT_GE(token.size(), 16u);
    // Without its token, or with another, the page shows nothing.
    EXPECT_EQ(client.Get("/admin").Status, 401);
    EXPECT_EQ(client.Get("/admin?token=" + std::string(token.size(), '0')).Status, 401);
    EXPECT_EQ(client.Get("/admin?token=" + token.substr(1)).Status, 401);
    auto admin = client.Get("/admin?token=" + token);
    ASSERT_EQ(admin.Status, 200);
    EXPECT_NE(admin.Body.find("admin\xC3\xBC"), std::string::npos) << "customers, in UTF-8";
    EXPECT_NE(admin.Body.find("123.4"), std::string::npos) << "with their credits";
    EXPECT_NE(admin.Body.find(Service().RegistrationCode(email)), std::string::npos)
        << "the outbox with its codes";
    // An unused code buys credits: never shown whole.
    const std::string unused = Service().UnusedCode("<0190-50>");
    // Pool codes must appear only as their first two characters followed by "...". The search for
    // the whole code must therefore fail, even though this page needs the token.
    EXPECT_EQ(admin.Body.find(unused), std::string::npos) << "the code pool shows " << unused;
    EXPECT_NE(admin.Body.find("<td>" + unused.substr(0, 2) + "...</td>"), std::string::npos);

    // Only for a name of this machine: a page elsewhere could reach a loopback peer through a
    // name its DNS points at 127.0.0.1, and the answer would count as that page's own.
    const std::string port = std::to_string(Service().Port());
    // Here the token travels in an Authorization header, so the raw cases exercise the header form
    // alongside the query form used above.
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    // Each case is a request head without its final blank line, plus the whole status line it must
    // get. Raw adds Connection: close and the blank line.
    const struct
    {
        const char* What;
        std::string Request;
        std::string Starts;
    } hosts[] = {
        {"loopback address", "GET /admin HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + bearer,
         "HTTP/1.1 200 OK"},
        {"localhost", "GET /admin HTTP/1.1\r\nHost: localhost:" + port + "\r\n" + bearer,
         "HTTP/1.1 200 OK"},
        {"no token", "GET /admin HTTP/1.1\r\nHost: localhost:" + port + "\r\n",
         "HTTP/1.1 401 Unauthorized"},
        {"two tokens", "GET /admin HTTP/1.1\r\nHost: localhost:" + port + "\r\n" + bearer + bearer,
         "HTTP/1.1 400 Bad Request"},
        {"another name", "GET /admin HTTP/1.1\r\nHost: rebind.example:" + port + "\r\n" + bearer,
         "HTTP/1.1 403 Forbidden"},
        {"a name that starts like an address",
         "GET /admin HTTP/1.1\r\nHost: 127.0.0.1.rebind.example\r\n" + bearer,
         "HTTP/1.1 403 Forbidden"},
        {"another name in the target",
         "GET http://rebind.example/admin HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer,
         "HTTP/1.1 403 Forbidden"},
        {"no name at all", "GET /admin HTTP/1.0\r\n" + bearer, "HTTP/1.1 403 Forbidden"},
    };
    for (const auto& h : hosts) {
        // Connection: close makes the service close after answering, so Raw returns at once
        // instead of waiting out its 3 s timeout.
        const std::string answer = Raw(h.Request + "Connection: close\r\n\r\n");
        // The status line whole: its reason phrase too.
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), h.Starts) << h.What;
        // What the admin route answered, page or refusal, no cache keeps (the parser's own
        // refusal of a malformed head never reaches it).
        const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        // Of these cases, only "two tokens" expects a status containing " 400 ", so it alone skips
        // the no-store check. The 200, 401 and 403 answers must all carry it.
        if (h.Starts.find(" 400 ") == std::string::npos)
            EXPECT_NE(head.find("\r\nCache-Control: no-store"), std::string::npos) << h.What;
    }

    // A service started without a token file has no admin page at all.
    ServiceOptions options;
    // The notice text must be served verbatim at the notice path, which gave 404 on the fixture
    // service above.
    options.InterruptionNotice = "Wartung bis 18 Uhr.";
    options.Admin = false;
    // A separate service process with its own port and database. Running and Error report whether
    // it came up.
    ServiceProcess noticed(options);
    ASSERT_TRUE(noticed.Running()) << noticed.Error();
    ServiceClient other(noticed.Host(), noticed.Port());
    auto notice = other.Get("/riz-avivaze/messages/service_interruption[de].txt");
    EXPECT_EQ(notice.Status, 200);
    EXPECT_EQ(notice.Body, "Wartung bis 18 Uhr.");
    // Without the admin option the route does not exist at all, so the answer is 404 rather than
    // 401, even with the first service's valid token.
    EXPECT_EQ(other.Get("/admin").Status, 404);
    EXPECT_EQ(other.Get("/admin?token=" + token).Status, 404);
}

// After each malformed request, an echo on the same client must still succeed. One bad request
// must neither stop the service nor spoil the requests that follow.
TEST_F(HttpTest, BrokenRequestsGetAnErrorAndTheServiceGoesOn)
{
    ServiceClient client = Client();
    const std::string email = NewCustomer("broken", 0);
    // A valid envelope to spoil.
    TCSDataString m;
    // A real GET_SMS_CREDITS message, encoded and encrypted the way the client does it. Each
    // spoiled variant below differs from an accepted request by one change.
    m.Type = "RQST";
    m.Name = "GET_SMS_CREDITS";
    m.AddParam(TCSParam::Text("email_address", email));
    m.AddParam(TCSParam::Text("password", "geheim"));
    m.Encode();
    const std::string envelope = client.Crypt().EncryptRequest(m.Text, 40000);
    // good is exactly what follows "r=" in an accepted request: the request prefix, then the
    // envelope.
    const std::string good = std::string(kRequestPrefix) + envelope;
    std::string tampered = good;
    // Changes the character three from the end, turning 'a' into 'b' and anything else into 'a',
    // so it always differs. The "wrong digest" case expects this to be refused.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'a' ? 'b' : 'a';
    std::string badKey = good;
    // The same flip at offset 40, which the "wrong key block" case expects to be refused as well.
    badKey[40] = badKey[40] == 'a' ? 'b' : 'a';

    // Each case gives the request target and the HTTP status it must get; only the first is well
    // formed.
    const struct
    {
        const char* What;
        std::string Target;
        int Status;
    } cases[] = {
        {"valid", "/VORaradi/VORaradi.dll/ZK?r=" + good, 200},
        {"no query", "/VORaradi/VORaradi.dll/ZK", 400},
        {"other parameter", "/VORaradi/VORaradi.dll/ZK?q=" + good, 400},
        {"no prefix", "/VORaradi/VORaradi.dll/ZK?r=" + envelope, 400},
        {"prefix only", std::string("/VORaradi/VORaradi.dll/ZK?r=") + kRequestPrefix, 400},
        {"wrong digest", "/VORaradi/VORaradi.dll/ZK?r=" + tampered, 400},
        {"wrong key block", "/VORaradi/VORaradi.dll/ZK?r=" + badKey, 400},
        {"characters outside the alphabet",
         "/VORaradi/VORaradi.dll/ZK?r=" + good.substr(0, 60) + "%25%00" + good.substr(60), 400},
        {"truncated", "/VORaradi/VORaradi.dll/ZK?r=" + good.substr(0, good.size() - 5), 400},
        {"long tail", "/VORaradi/VORaradi.dll/ZK?r=" + good + std::string(200000, 'a'), 400},
        {"unknown path", "/VORaradi/VORaradi.dll/XX?r=" + good, 404},
    };
    for (const auto& c : cases) {
        auto r = client.Get(c.Target);
        EXPECT_EQ(r.Status, c.Status) << c.What;
        // Sent on the same client after every case, so a service that died or lost track of the
        // connection fails here and names the case.
        auto after = client.Get("/VORaradi/VORaradi.dll/ECHO?test");
        EXPECT_EQ(after.Body, "test") << "after " << c.What;
    }
    // A readable request that lacks a parameter, or has one that does not read, is answered
    // with a code, not an HTTP error.
    auto missing =
        client.Call("SEND_SMS", {TCSParam::Text("sms_text", "x")}, email, "geheim", "1.01");
    // This SEND_SMS lacks the sender and receivers parameters that the call below supplies. It
    // still decodes, and the fault is reported as result code 2 inside the answer.
    ASSERT_TRUE(missing.Decoded);
    EXPECT_EQ(missing.Rslt(), 2);
    TCSParam unreadable;
    unreadable.Name = "receivers";
    // A receivers value that opens a one-row table and stops there, so it cannot be read as a
    // table.
    unreadable.Value = "\\<TBL ROWS=\\\"1\\\"\\>";
    auto garbage = client.Call(
        "SEND_SMS",
        {TCSParam::Text("sms_text", "x"), TCSParam::Text("sms_sender", "y"), unreadable}, email,
        "geheim", "1.01");
    ASSERT_TRUE(garbage.Decoded);
    EXPECT_EQ(garbage.Rslt(), 2);

    // CallText sends the plain message text built above. Its result 0 shows that the spoiled
    // variants failed only through the changes made to them.
    auto ok = client.CallText(m.Text);
    ASSERT_TRUE(ok.Decoded);
    EXPECT_EQ(ok.Rslt(), 0);
    // The request log's last entry must be this call, with the customer's email and the exact
    // plain text. The log therefore holds the decrypted message, not the envelope.
    const auto log = Service().Requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().Name, "GET_SMS_CREDITS");
    EXPECT_EQ(log.back().Email, email);
    EXPECT_EQ(log.back().Message, m.Text);
}

TEST_F(HttpTest, LargeQueriesUpToTheCapAndHttpDetails)
{
    // An address book of 300 contacts travels in a query of some 50 KB.
    const std::string email = NewCustomer("big", 0);
    // 300 rows of seven columns, each with its own name, email and cell phone number, so a lost,
    // duplicated or reordered row shows in the comparison below.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"Kontakt Nummer " + std::to_string(i),
                        "k" + std::to_string(i) + "@example.org", "030 1234567", "",
                        "0172 55555" + std::to_string(100 + i), "1970-01-01 00:00:00", ""});
    // Column names of the address-book table, in the order of the values in each row.
    const std::vector<std::string> book = {
        "name",       "email_address", "home_phone",       "office_phone",
        "cell_phone", "birthday",      "distribution_list"};
    ServiceClient client = Client();
    // The whole book goes in as one table parameter. The encrypted query comes to about 50 KB, far
    // below the 1 MB cap tested next.
    auto save =
        client.Call("SAVE_SMS_ADDRESS_BOOK",
                    {TCSParam::Table("address_book", MakeTextTable(book, rows))}, email, "geheim");
    ASSERT_TRUE(save.Decoded);
    EXPECT_EQ(save.Rslt(), 0);
    // Loading must return every row, in the same order, so nothing of the large query was cut.
    EXPECT_EQ(TableRows(client.Call("LOAD_SMS_ADDRESS_BOOK", {}, email, "geheim").Message,
                        "address_book", book),
              rows);

    // Beyond 1 MB the request line is refused.
    const std::string huge = Raw("GET /VORaradi/VORaradi.dll/ZK?r=" + std::string(1100000, 'a') +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Over the cap, the service may answer 414 or close before sending anything; an empty answer
    // covers the second case. rfind with position 0 is a prefix test.
    EXPECT_TRUE(huge.empty() || huge.rfind("HTTP/1.1 414", 0) == 0) << huge.substr(0, 40);

    // Each request is sent with the write side shut. Only the first 12 characters, "HTTP/1.1 " and
    // the code, are compared, so reason phrases are not checked here.
    const struct
    {
        const char* What;
        std::string Request;
        std::string Starts;
    } cases[] = {
        {"post",
         "POST /VORaradi/VORaradi.dll/ECHO?test HTTP/1.1\r\nHost: h\r\n"
         "Content-Length: 3\r\n\r\nabc",
         "HTTP/1.1 405"},
        {"head",
         "HEAD /VORaradi/VORaradi.dll/ECHO?test HTTP/1.1\r\nHost: h\r\n"
         "Connection: close\r\n\r\n",
         "HTTP/1.1 200"},
        {"encoded path", "GET /riz-avivaze/client-sites/%68ome.html HTTP/1.0\r\n\r\n",
         "HTTP/1.1 200"},
        {"absolute form", "GET http://127.0.0.1/VORaradi/VORaradi.dll/ECHO?test HTTP/1.0\r\n\r\n",
         "HTTP/1.1 200"},
        {"no version", "GET /\r\n\r\n", "HTTP/1.1 400"},
        {"version cut short", "GET / HTTP/1.\r\nHost: h\r\n\r\n", "HTTP/1.1 400"},
        {"version 2", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", "HTTP/1.1 505"},
        {"1.1 without host", "GET /VORaradi/VORaradi.dll/ECHO?test HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400"},
        {"chunked", "GET / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 501"},
        {"big body", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999\r\n\r\n",
         "HTTP/1.1 413"},
        {"bad length", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400"},
        {"lengths that differ",
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 400"},
        {"headers over the cap",
         "GET / HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(70000, 'x') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"binary", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\r\n\r\n", 12), "HTTP/1.1 400"},
    };
    // The "big body" and "lengths that differ" cases send less body than they declare. The
    // half-close is what lets them end without waiting for the timeout.
    for (const auto& c : cases)
        EXPECT_EQ(Raw(c.Request, true).substr(0, 12), c.Starts) << c.What;

    // Two requests on one connection, sent at once, are answered in order.
    const std::string two = Raw("GET /VORaradi/VORaradi.dll/ECHO?eins HTTP/1.1\r\nHost: h\r\n\r\n"
                                "GET /VORaradi/VORaradi.dll/ECHO?zwei HTTP/1.1\r\nHost: h\r\n"
                                "Connection: close\r\n\r\n");
    // Each echo body directly follows the blank line that ends its head. Searching for "zwei" from
    // the first match shows that the second answer came after the first.
    const size_t first = two.find("\r\n\r\neins");
    ASSERT_NE(first, std::string::npos) << two;
    EXPECT_NE(two.find("\r\n\r\nzwei", first), std::string::npos) << two;

    // A peer that connects and says nothing does not hold up the others.
    std::thread silent([this] { Raw(""); });
    // Gives the silent peer 100 ms to connect before the probe, so the probe runs while that
    // connection is open and has sent nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client.Get("/VORaradi/VORaradi.dll/ECHO?test").Body, "test");
    // Waits until the service closes the silent connection or Raw's 3 s receive timeout ends it.
    silent.join();
}

TEST_F(HttpTest, ARealServiceMasksPasswordsAndBoundsItsLog)
{
    ServiceOptions options;
    // The service is started with password logging turned off, so the checks below expect masked
    // values.
    options.LogPasswords = false;
    // Extra command-line arguments that cap the request log at three rows.
    options.ExtraArgs = {"--request-log-rows", "3"};
    ServiceProcess real(options);
    ASSERT_TRUE(real.Running()) << real.Error();
    ServiceClient client(real.Host(), real.Port());
    ASSERT_GT(client.Register("echt@example.org", "streng-geheim"), 0);
    // Four credit calls against a cap of three rows. Exactly three rows must remain, all of them
    // credit calls, so the log is bounded and does not grow.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(client.Call("GET_SMS_CREDITS", {}, "echt@example.org", "streng-geheim").Rslt(),
                  0);
    const auto log = real.Requests();
    ASSERT_EQ(log.size(), 3u);
    for (const auto& r : log) {
        EXPECT_EQ(r.Name, "GET_SMS_CREDITS");
        EXPECT_EQ(r.Message.find("streng-geheim"), std::string::npos) << r.Message;
        // The password value must appear as three asterisks. The expected text includes the
        // backslash-p that follows the value in the message.
        EXPECT_NE(r.Message.find("password=***\\p"), std::string::npos) << r.Message;
    }
    // Nothing of it for other users of the machine.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // Checked for the database and for the "-wal" and "-shm" files beside it, which SQLite
        // creates in write-ahead-log mode. Each must exist.
        struct stat st
        {
        };
        ASSERT_EQ(::stat((real.DbPath() + suffix).c_str(), &st), 0) << suffix;
        // Masking with 077 keeps the group and other permission bits. All of them must be zero, so
        // only the owner has any access.
        EXPECT_EQ(st.st_mode & 077, 0u) << suffix;
    }
}

TEST_F(HttpTest, PlainAnswersAndRedirects)
{
    ServiceOptions plainOptions;
    // With plain answers the service replies without encrypting.
    plainOptions.PlainAnswers = true;
    ServiceProcess plain(plainOptions);
    ASSERT_TRUE(plain.Running()) << plain.Error();
    ServiceClient client(plain.Host(), plain.Port());
    // Credentials that were never registered. They get result code 11 here and again in the
    // shared-port test.
    auto r = client.Call("GET_SMS_CREDITS", {}, "x@example.org", "y");
    ASSERT_TRUE(r.Decoded);
    // The body starts with a 16-character header whose first four digits are 0000 for a plain
    // answer and 0001 for an encrypted one, as the next call shows. The message itself follows
    // from offset 16, starting with "<ZK ".
    EXPECT_EQ(r.Body.substr(0, 16), "0000------------");
    EXPECT_EQ(r.Body.substr(16, 4), "<ZK ");
    EXPECT_EQ(r.Rslt(), 11);

    // Client() talks to the fixture service, which encrypts, so the ZK tag must appear nowhere in
    // the body.
    auto encrypted = Client().Call("GET_SMS_CREDITS", {}, "x@example.org", "y");
    EXPECT_EQ(encrypted.Body.substr(0, 16), "0001------------");
    EXPECT_EQ(encrypted.Body.find("<ZK"), std::string::npos);

    ServiceOptions redirectOptions;
    redirectOptions.Redirect = true;
    // The list must come back verbatim, including the asterisk and the trailing semicolon.
    redirectOptions.ServerList = "127.0.0.2;127.0.0.3*;";
    ServiceProcess redirect(redirectOptions);
    ASSERT_TRUE(redirect.Running()) << redirect.Error();
    ServiceClient moved(redirect.Host(), redirect.Port());
    // A credits query, a registration and a send each get code 6 with the configured server list,
    // whatever the request asks for.
    for (const char* name : {"GET_SMS_CREDITS", "ADD_CUSTOMER", "SEND_SMS"}) {
        auto a = moved.Call(name, {}, "x@example.org", "y");
        ASSERT_TRUE(a.Decoded) << name;
        EXPECT_EQ(a.Rslt(), 6) << name;
        EXPECT_EQ(a.Message.GetParam("server_list").AsString(), "127.0.0.2;127.0.0.3*;");
    }
}

TEST_F(HttpTest, TwoServicesShareOnePortOnDifferentLoopbackAddresses)
{
    ServiceOptions second;
    second.Host = "127.0.0.2";
    // The same port as the fixture service, on another loopback address. Both binds succeed
    // because each service binds its own address rather than all addresses.
    second.Port = Service().Port();
    ServiceProcess other(second);
    ASSERT_TRUE(other.Running()) << other.Error();
    // The second service really got that port and did not fall back to another.
    EXPECT_EQ(other.Port(), Service().Port());
    ServiceClient a = Client();
    ServiceClient b(other.Host(), other.Port());
    EXPECT_GT(a.Register(NewEmail("twin"), "pw12"), 0);
    // A registration on the fixture service leaves the second service's request log empty.
    EXPECT_EQ(other.Requests().size(), 0u) << "each service keeps its own database";
    auto r = b.Call("GET_SMS_CREDITS", {}, "x@example.org", "y");
    // The second service answers the unknown credentials with 11, and its log now holds one entry,
    // so the request reached it.
    EXPECT_EQ(r.Rslt(), 11);
    EXPECT_EQ(other.Requests().size(), 1u);
}

TEST_F(HttpTest, CommandLineHelpAndLoopbackOnly)
{
    // Runs the service binary with the given arguments, merges stderr into stdout, appends all
    // output to out and returns the exit code.
    auto run = [](const std::string& args, std::string& out) {
        const std::string cmd = ServiceProcess::BinaryPath() + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // pclose returns the child's wait status; WEXITSTATUS takes the exit code out of it.
        return WEXITSTATUS(pclose(p));
    };
    std::string help;
    EXPECT_EQ(run("--help", help), 0);
    for (const char* option : {"--listen", "--db", "--key", "--plain-answers", "--server-list",
                               "--redirect", "--latest-version", "--seed", "--interruption-notice"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    std::string refused;
    // Listening on the wildcard address must end with a nonzero exit and a message that mentions
    // loopback, even with a key file and a database path given.
    EXPECT_NE(
        run("--listen 0.0.0.0:0 --db /tmp/x.sqlite --key " + SourceDir() + "/keys/dev-service.key",
            refused),
        0);
    EXPECT_NE(refused.find("loopback"), std::string::npos) << refused;
    std::string unknown;
    // An unknown option must also end with a nonzero exit.
    EXPECT_NE(run("--bogus", unknown), 0);
}

} // namespace
} // namespace riz::test
