// The command riz-avivaze run as a user or a cron job runs it, against riz-service: a send to
// a contact and a number reaches the phones and the history, and each refusal has its exit
// status and its message; the queue, the balance, the exports; --json parses; while the
// program runs, the command hands its work to it.
#include "data/appparam.h"
#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "platform/instancechannel.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/data/dataenv.h"
#include "tests/service/serviceclient.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/standinserver.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace riz {
namespace {

constexpr const char* kEmail = "sabine@example.de";
constexpr const char* kPassword = "Winter2026";

struct TRun
{
    int Exit = -1;
    std::string Out, Err;
};

class CommandLineE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        test::ServiceClient helper(service->Host(), service->Port());
        const auto id = helper.Register(kEmail, kPassword);
        ASSERT_GT(id, 0);
        service->Confirm(kEmail);
        service->SetCredits(kEmail, 1000);

        dir = test::TempDir("riz-cli");
        test::TDataEnvironment env(dir);
        env.Start(true);
        AppParam->ServerNames.SetServerList(service->Host() + "*;");
        AppParam->SetHttpPort(service->Port());
        AddProfile(kEmail, kPassword, static_cast<int>(id), true);
        // A second profile that does not remember its password.
        AddProfile("ohne@example.de", "", 99, false);
        AppParam->SetDefaultUser(kEmail);
        DataModuleCust->LoginCustomer(kEmail);
        test::AddContact("Hans Meier", "0172 5555555", "Chor;");
        test::AddContact("Anna Meier", "0172 6666666", "");
        test::AddContact(Utf8ToCp1252("Jürgen Größ"), "0160 1234567", "Chor;");
        DataModuleAddresses->CommitAddressBook();
        // The user has seen that the passwords are kept in the program's files (without a
        // tray, the running program would say so in a box that waits for them).
        AppParam->SetPasswordsInFilesNoticed(true);
        AppParam->Save();
    }

    static void AddProfile(const std::string& email, const std::string& password, int id,
                           bool remember)
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(id);
        c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
        c.FieldByName("PASSWORD").SetAsString(password);
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(remember);
        c.Post();
        DataModuleCust->CommitCustomerTables();
    }

    // The program's command, in a process of its own for this program folder.
    TRun Run(const QStringList& args, const std::string& input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(dir));
        // No desktop secret store here: the passwords stay in the program's files.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(QByteArray::fromStdString(input));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        TRun r;
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = p.readAllStandardOutput().toStdString();
        r.Err = p.readAllStandardError().toStdString();
        return r;
    }

    // What the program's files hold for the profile: its history rows as "receiver: text".
    std::vector<std::string> History()
    {
        test::TDataEnvironment env(dir);
        env.Start(true);
        DataModuleCust->LoginCustomer(kEmail);
        std::vector<std::string> rows;
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        for (h.First(); !h.Eof(); h.Next())
            rows.push_back(Cp1252ToUtf8(h.FieldByName("RECEIVER").AsString()) + ": " +
                           Cp1252ToUtf8(h.FieldByName("SMS_TEXT").AsString()));
        return rows;
    }

    std::vector<std::string> Phone(const std::string& number)
    {
        std::vector<std::string> texts;
        for (const test::PhoneSms& sms : service->PhoneInbox(number))
            texts.push_back(sms.Text);
        return texts;
    }

    std::unique_ptr<test::ServiceProcess> service;
    std::string dir;
};

TEST_F(CommandLineE2E, SendToAContactAndANumberReachesPhonesAndHistory)
{
    const TRun r = Run({"send", "-t", "Hans Meier;0160 7777777", "Probe", "um", "acht"});
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "gesendet: Hans Meier (+491725555555)\n"
                     "gesendet: 0160 7777777 (+491607777777)\n"
                     "SMS wurde erfolgreich gesendet.\n");
    EXPECT_EQ(Phone("+491725555555"), std::vector<std::string>{"Probe um acht"});
    EXPECT_EQ(Phone("+491607777777"), std::vector<std::string>{"Probe um acht"});
    EXPECT_EQ(History(), (std::vector<std::string>{"Hans Meier: Probe um acht",
                                                   "0160 7777777: Probe um acht"}));

    // A list, the text from standard input with umlauts and a line break, as JSON.
    const TRun json = Run({"send", "--json", "-t", "chor"}, "Grüße\nvom Chor\n");
    ASSERT_EQ(json.Exit, 0) << json.Out << json.Err;
    QJsonParseError error{};
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.Out;
    EXPECT_EQ(o.value("status").toString(), "ok");
    EXPECT_EQ(o.value("viaProgram").toBool(), false);
    const QJsonArray receivers = o.value("receivers").toArray();
    ASSERT_EQ(receivers.size(), 2);
    EXPECT_EQ(receivers[0].toObject().value("name").toString(), "Hans Meier");
    EXPECT_EQ(receivers[1].toObject().value("name").toString(), QString::fromUtf8("Jürgen Größ"));
    EXPECT_TRUE(receivers[1].toObject().value("sent").toBool());
    // For later: taken by the service, not yet on the phone; the history has its time.
    const TRun later =
        Run({"send", "-t", "Anna Meier", "--later", "2030-01-02 10:30", "Neujahrsgruss"});
    EXPECT_EQ(later.Exit, 0) << later.Err;
    EXPECT_TRUE(Phone("+491726666666").empty());
    {
        test::TDataEnvironment env(dir);
        env.Start(true);
        DataModuleCust->LoginCustomer(kEmail);
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        h.Last();
        EXPECT_EQ(Cp1252ToUtf8(h.FieldByName("SMS_TEXT").AsString()), "Neujahrsgruss");
        EXPECT_EQ(FormatShortDateTime(h.FieldByName("SENT_DATE").AsDateTime()),
                  "02.01.2030 10:30:00");
    }
    // The service keeps the message in the protocol's Windows-1252.
    EXPECT_EQ(Phone("+491601234567"), std::vector<std::string>{Utf8ToCp1252("Grüße\r\nvom Chor")});
}

// A text with characters Windows-1252 lacks is sent as the window would send it (it was refused
// with 64); standard error says what was replaced, standard output has the result as always.
TEST_F(CommandLineE2E, CharactersOutsideTheCodePageAreSentAsTheirClosestForm)
{
    const TRun r = Run({"send", "-t", "Hans Meier", QString::fromUtf8("Łódź 😀 um 8")});
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "gesendet: Hans Meier (+491725555555)\n"
                     "SMS wurde erfolgreich gesendet.\n");
    EXPECT_EQ(r.Err, "Im Text ersetzt, da eine SMS diese Zeichen nicht übertragen kann: "
                     "„Ł“ durch „L“, „ź“ durch „z“, „😀“ entfernt\n");
    EXPECT_EQ(Phone("+491725555555"), std::vector<std::string>{Utf8ToCp1252("Lódz  um 8")});
    EXPECT_EQ(History(), std::vector<std::string>{"Hans Meier: Lódz  um 8"});
}

TEST_F(CommandLineE2E, RefusalsHaveTheirExitStatusAndMessage)
{
    struct Case
    {
        QStringList args;
        int exit;
        std::string output; // the beginning of what the command says (on standard error)
    };
    const Case cases[] = {
        // An entry several contacts contain: the candidates, nothing sent.
        {{"send", "-t", "meier", "Hallo"},
         3,
         "Der Empfänger \"meier\" ist nicht eindeutig. Gemeint sein können:\n"
         "  Anna Meier (0172 6666666)\n  Hans Meier (0172 5555555)\n"},
        // A number nobody can read, beside a contact: nothing sent.
        {{"send", "-t", "Hans Meier;zwölf", "Hallo"},
         3,
         "Es wurden unbekannte Empfänger eingetragen.\n\nFolgende Einträge konnten nicht "
         "gefunden werden bzw. die eingetragene Nummer ist nicht korrekt:\n\nzwölf;\n"},
        // The service refuses one receiver of two, and the only one.
        {{"send", "-t", "Hans Meier;0171 123", "Hallo"},
         2,
         "gesendet: Hans Meier (+491725555555)\nabgelehnt: 0171 123 (+49171123): "},
        {{"send", "-t", "0171 123", "Hallo"}, 3, "abgelehnt: 0171 123 (+49171123): "},
        // A profile that keeps no password, and one that does not exist.
        {{"send", "--profile", "ohne@example.de", "-t", "Hans Meier", "Hallo"},
         5,
         "Für das Profil ohne@example.de ist kein Passwort gespeichert."},
        {{"send", "--profile", "wer@example.de", "-t", "Hans Meier", "Hallo"},
         5,
         "Das Profil wer@example.de gibt es nicht. Vorhandene Profile:\n  sabine@example.de\n"
         "  ohne@example.de\n"},
        {{"send", "-t", "Hans Meier", "--password", "x", "Hallo"},
         64,
         "Falscher Aufruf: unbekannte Option --password\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun r = Run(c.args);
        EXPECT_EQ(r.Exit, c.exit) << r.Out << r.Err;
        EXPECT_EQ(r.Err.substr(0, c.output.size()), c.output) << r.Err;
    }
    // Only the one receiver the service took got the message; the history has its row only.
    EXPECT_EQ(Phone("+491725555555"), std::vector<std::string>{"Hallo"});
    EXPECT_EQ(History(), std::vector<std::string>{"Hans Meier: Hallo"});

    // Too few credits: the service's 86; nothing sent.
    service->SetCredits(kEmail, 0);
    TRun r = Run({"send", "-t", "Anna Meier", "Hallo"});
    EXPECT_EQ(r.Exit, 4) << r.Out << r.Err;
    EXPECT_EQ(r.Err, Cp1252ToUtf8(LoadStr(11001)) + "\n");

    // The service stopped: a connection failure, nothing stored as sent.
    service->Stop();
    r = Run({"send", "--json", "-t", "Anna Meier", "Hallo"});
    EXPECT_EQ(r.Exit, 6) << r.Out << r.Err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    EXPECT_EQ(o.value("status").toString(), "connection") << r.Out;
    EXPECT_FALSE(o.value("message").toString().isEmpty());
    EXPECT_TRUE(Phone("+491726666666").empty());
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(CommandLineE2E, QueueBalanceAndExports)
{
    TRun r = Run({"send", "--queue", "-t", "Anna Meier", "erste"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    r = Run({"send", "--queue", "-t", "Hans Meier", "zweite"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "Die SMS ist gelagert (Gelagerte SMS, Lager: 2).\n");
    EXPECT_TRUE(Phone("+491726666666").empty());

    r = Run({"send", "--send-queue"});
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("2 von 2 gelagerten SMS gesendet."), std::string::npos) << r.Out;
    EXPECT_EQ(Phone("+491726666666"), std::vector<std::string>{"erste"});
    EXPECT_EQ(Phone("+491725555555"), std::vector<std::string>{"zweite"});

    service->SetCredits(kEmail, 125);
    r = Run({"send", "--balance"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // In the user's decimal notation, as the program shows it.
    EXPECT_EQ(r.Out, "Kontostand: " + Cp1252ToUtf8(FormatCredits(125)) + " Credits\n");

    // The book out as CSV and back with "replace": the same three contacts, none new.
    const std::string csv = dir + "/buch.csv";
    r = Run({"export-contacts", QString::fromStdString(csv)});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    r = Run({"import-contacts", "--replace", "--json", QString::fromStdString(csv)});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    EXPECT_EQ(o.value("count").toInt(), 3);
    EXPECT_EQ(o.value("details").toArray().size(), 3); // "Ersetzt: ..." for each
    r = Run(
        {"export-history", QString::fromStdString(dir + "/sms.csv"), "--folder", "Gesendete SMS"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    std::ifstream in(dir + "/sms.csv", std::ios::binary);
    const std::string history((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(history.find(";Anna Meier;;erste\r\n"), std::string::npos) << history;
    r = Run({"export-history", QString::fromStdString(dir + "/x.csv"), "--folder", "Urlaub"});
    EXPECT_EQ(r.Exit, 64) << r.Err;
}

TEST_F(CommandLineE2E, AnswerTheProgramCannotReadEndsTheCommandWithItsError)
{
    // The runner reports such a fault in a box and then waits for someone to cancel it; a
    // command has nobody to do that and must not hang.
    test::StandInServer standIn("127.0.0.1", 0);
    test::StandInServer::Reply noResult;
    noResult.message = "<ZK>credits=250\\p</ZK>"; // no result code
    standIn.SetReply(noResult);
    {
        test::TDataEnvironment env(dir);
        env.Start(true);
        AppParam->ServerNames.SetServerList("127.0.0.1*;");
        AppParam->SetHttpPort(standIn.Port());
        AppParam->Save();
    }
    const TRun r = Run({"send", "--balance"});
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("- Code: 2002"), std::string::npos) << r.Err;
    EXPECT_FALSE(standIn.Requests().empty());
}

// Starts the program (offscreen) for the test's folder and waits until it listens; its standard
// error goes to program.log.
void StartProgram(QProcess& program, const std::string& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(dir));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(env);
    program.setStandardErrorFile(QString::fromStdString(dir + "/program.log"));
    program.start(QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The program logs the default profile in with its remembered password and listens.
    const QString socket = QString::fromStdString(InstanceSocketPath(dir));
    for (int i = 0; i < 600 && !QFile::exists(socket); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(QFile::exists(socket));
}

TEST_F(CommandLineE2E, SameCommandWhileTheProgramRunsGoesThroughIt)
{
    QProcess program;
    const std::string log = dir + "/program.log";
    const auto programLog = [&log] {
        std::ifstream in(log, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, dir));

    const TRun r = Run({"send", "--json", "-t", "Hans Meier;0160 7777777", "über das Programm"});
    ASSERT_EQ(r.Exit, 0) << r.Out << r.Err << programLog();
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    EXPECT_EQ(o.value("status").toString(), "ok") << r.Out;
    EXPECT_TRUE(o.value("viaProgram").toBool()) << r.Out;
    EXPECT_EQ(o.value("receivers").toArray().size(), 2);
    EXPECT_EQ(Phone("+491725555555"), std::vector<std::string>{Utf8ToCp1252("über das Programm")});
    EXPECT_EQ(Phone("+491607777777"), std::vector<std::string>{Utf8ToCp1252("über das Programm")});

    // The program's history, as its organizer reads it, has the rows without a restart: the
    // export, carried out by the program as well, lists them.
    const std::string csv = dir + "/verlauf.csv";
    const TRun exported = Run({"export-history", "--json", QString::fromStdString(csv)});
    ASSERT_EQ(exported.Exit, 0) << exported.Out << exported.Err;
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(exported.Out))
                    .object()
                    .value("viaProgram")
                    .toBool())
        << exported.Out;
    std::ifstream in(csv, std::ios::binary);
    const std::string history((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(history.find(";Hans Meier;;über das Programm\r\n"), std::string::npos) << history;
    EXPECT_NE(history.find(";0160 7777777;;über das Programm\r\n"), std::string::npos) << history;

    // A refusal through the program has its exit status and message, as alone.
    const TRun ambiguous = Run({"send", "-t", "meier", "Hallo"});
    EXPECT_EQ(ambiguous.Exit, 3) << ambiguous.Out << ambiguous.Err;
    EXPECT_EQ(ambiguous.Err.rfind("Der Empfänger \"meier\" ist nicht eindeutig.", 0), 0u)
        << ambiguous.Err;

    EXPECT_EQ(program.state(), QProcess::Running) << "the program runs on";
    program.kill();
    program.waitForFinished(10000);
    EXPECT_NE(programLog().find("the command line asks for: send"), std::string::npos);
    // The program wrote the rows to its files as it sent: nothing waits for its end.
    EXPECT_EQ(History(), (std::vector<std::string>{"Hans Meier: über das Programm",
                                                   "0160 7777777: über das Programm"}));
}

// An import the program carries out whose remarks and name clashes would fill many megabytes:
// the command reports its outcome, with the first of them and how many more, instead of an
// answer too long for the program's socket.
TEST_F(CommandLineE2E, AnImportWithEndlessRemarksThroughTheProgramReportsItsOutcome)
{
    const std::string csv = dir + "/viele.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        out << "Name;E-Mail\n";
        const std::string address(20000, 'a');
        for (int i = 0; i < 1000; ++i)
            out << "Kontakt " << i << ";" << address << "@example.de\n";
    }
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, dir));
    TRun r = Run({"import-contacts", "--json", QString::fromStdString(csv)});
    ASSERT_EQ(r.Exit, 0) << r.Out.substr(0, 2000) << r.Err.substr(0, 2000);
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    EXPECT_TRUE(o.value("viaProgram").toBool());
    EXPECT_EQ(o.value("count").toInt(), 1000);
    QJsonArray details = o.value("details").toArray();
    ASSERT_EQ(details.size(), 101);
    EXPECT_EQ(details.last().toString().toStdString(), Cp1252ToUtf8(Format(LoadStr(51937), 900)));
    EXPECT_LT(r.Out.size(), 100000u);

    // Again with "replace": 1,000 names the book has, named up to a hundred.
    r = Run({"import-contacts", "--replace", "--json", QString::fromStdString(csv)});
    ASSERT_EQ(r.Exit, 0) << r.Out.substr(0, 2000) << r.Err.substr(0, 2000);
    o = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    EXPECT_EQ(o.value("count").toInt(), 1000);
    details = o.value("details").toArray();
    ASSERT_EQ(details.size(), 202);
    EXPECT_EQ(details.at(100).toString().toStdString(), Cp1252ToUtf8(Format(LoadStr(52143), 900)));
    program.kill();
    program.waitForFinished(10000);
}

// A service with a key pair of its own (riz-keygen, as its package makes one): the program
// reaches it once its INI file names the pair's public half, and not with its compiled-in key.
TEST_F(CommandLineE2E, AServiceWithAKeyPairOfItsOwnIsReachedThroughItsPublicKeyFile)
{
    const std::string keys = test::TempDir("riz-keys");
    QProcess keygen;
    keygen.start(QString::fromStdString(test::BinaryDir() + "/tools/riz-keygen"),
                 {"--key", QString::fromStdString(keys + "/service.key"), "--public",
                  QString::fromStdString(keys + "/service.pub")});
    ASSERT_TRUE(keygen.waitForFinished(60000));
    ASSERT_EQ(keygen.exitCode(), 0) << keygen.readAllStandardError().toStdString();
    test::ServiceOptions options;
    options.KeyPath = keys + "/service.key";
    test::ServiceProcess own(options);
    ASSERT_TRUE(own.Running()) << own.Error();
    own.CreateCustomer("eigen@example.de", "Sommer2026", 250);
    // A program folder of its own, with this service's customer as its only profile.
    dir = test::TempDir("riz-cli-own-key");
    {
        test::TDataEnvironment env(dir);
        env.Start(true);
        AppParam->ServerNames.SetServerList(own.Host() + "*;");
        AppParam->SetHttpPort(own.Port());
        AddProfile("eigen@example.de", "Sommer2026",
                   static_cast<int>(own.CustomerId("eigen@example.de")), true);
        AppParam->SetDefaultUser("eigen@example.de");
        AppParam->SetPasswordsInFilesNoticed(true);
        AppParam->Save();
    }
    // The compiled-in key is the development key's: the service cannot open the request.
    TRun r = Run({"send", "--balance"});
    EXPECT_EQ(r.Exit, 6) << r.Out << r.Err;
    {
        TIniFile ini(dir + "/RIZAvivaze.ini");
        ini.WriteString("servers", "sServiceKeyFile", keys + "/service.pub");
        ini.UpdateFile();
    }
    r = Run({"send", "--balance"});
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "Kontostand: " + Cp1252ToUtf8(FormatCredits(250)) + " Credits\n");
    // A key file that cannot be used: nothing goes out (not under the compiled-in development
    // key either), and the command says which file and why.
    {
        TIniFile ini(dir + "/RIZAvivaze.ini");
        ini.WriteString("servers", "sServiceKeyFile", keys + "/fehlt.pub");
        ini.UpdateFile();
    }
    const size_t requests = own.Requests().size();
    r = Run({"send", "--balance"});
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find(keys + "/fehlt.pub"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("sServiceKeyFile"), std::string::npos) << r.Err;
    EXPECT_EQ(own.Requests().size(), requests) << "no request reached the service";
}

} // namespace
} // namespace riz
