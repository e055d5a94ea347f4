// Where the passwords go: the customer table and the INI file with and without a secret store
// (a store in memory here; tests/data/test_credentials_keyring.cpp runs GNOME Keyring).
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/inifile.h"
#include "tests/data/dataenv.h"
#include "tests/support/credentialsfixtures.h"
#include "tests/support/filesearch.h"
#include "tests/support/mappedlibraries.h"
#include "tests/support/memorysecretstore.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace riz;

namespace {

const std::string kAnna = "anna.berg@example.de";
const std::string kAnnaPassword = "Sommer-2026";
const std::string kBen = "ben@example.de";
const std::string kBenPassword = "Winter-77";

void AddProfile(const std::string& email, const std::string& password)
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(static_cast<int>(c.TotalRecordCount()) + 1);
    c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
    c.FieldByName("PASSWORD").SetAsString(password);
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
    c.Post();
    DataModuleCust->CommitCustomerTables();
}

std::string RowPasswordInMemory(const std::string& email)
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    EXPECT_TRUE(c.Locate("EMAIL_ADDRESS", TValue(email), true)) << email;
    return c.FieldByName("PASSWORD").AsString();
}

// A program folder whose credentials are a store in memory; the store outlives restarts.
class CredentialsTest : public ::testing::Test
{
protected:
    void SetUp() override { dir = test::TempDir("riz-credentials"); }
    void TearDown() override
    {
        env.reset();
        scope.reset();
        SetCredentialsFallbackHandler({});
    }

    // A start of the program: its credentials are made first, then parameters and tables.
    void Start(bool withStore)
    {
        env.reset();
        scope.reset();
        if (withStore)
            scope = std::make_unique<TCredentialsScope>(std::make_unique<TStoreCredentials>(store));
        env = std::make_unique<test::TDataEnvironment>(dir);
        env->Start(/*profileFinished=*/true);
    }

    std::vector<std::string> DataFilesHolding(const std::string& secret) const
    {
        return test::FilesContaining(dir, secret);
    }

    std::string dir;
    test::MemorySecretStore store;
    std::unique_ptr<TCredentialsScope> scope;
    std::unique_ptr<test::TDataEnvironment> env;
};

} // namespace

TEST_F(CredentialsTest, WithoutStoreThePasswordsStayInTheFilesAsBefore)
{
    Start(/*withStore=*/false);
    AddProfile(kAnna, kAnnaPassword);
    AppParam->SetProxyInfo(test::Socks5Proxy("proxy-secret"));
    EXPECT_FALSE(DataFilesHolding(kAnnaPassword).empty());
    EXPECT_NE(test::IniText(dir).find("sProxyPassword=proxy-secret"), std::string::npos);

    Start(/*withStore=*/false);
    DataModuleCust->LoginCustomer(kAnna);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, kAnnaPassword);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "proxy-secret");
    EXPECT_EQ(store.Calls, 0);
}

TEST_F(CredentialsTest, NewProfilePasswordGoesToTheStoreAndNeverIntoAFile)
{
    Start(/*withStore=*/true);
    AddProfile(kAnna, kAnnaPassword);
    EXPECT_EQ(store.Secrets, (std::map<std::string, std::string>{{kAnna, kAnnaPassword}}));
    EXPECT_EQ(RowPasswordInMemory(kAnna), "");
    EXPECT_EQ(DataFilesHolding(kAnnaPassword), std::vector<std::string>{});

    // After a restart the password comes from the store, for the login and for the tasks.
    Start(/*withStore=*/true);
    DataModuleCust->LoginCustomer(kAnna);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, kAnnaPassword);
    EXPECT_EQ(CurrentProfilePassword(), kAnnaPassword);
    EXPECT_EQ(Credentials().ProfilePassword("ANNA.Berg@example.de"), kAnnaPassword);
}

TEST_F(CredentialsTest, PlainTextProfilesAndProxyPasswordMoveIntoTheStoreAtTheNextStart)
{
    Start(/*withStore=*/false);
    AddProfile(kAnna, kAnnaPassword);
    AddProfile(kBen, kBenPassword);
    AppParam->SetProxyInfo(test::Socks5Proxy("proxy-secret"));
    ASSERT_FALSE(DataFilesHolding(kAnnaPassword).empty());

    Start(/*withStore=*/true);
    EXPECT_EQ(store.Secrets,
              (std::map<std::string, std::string>{
                  {kAnna, kAnnaPassword}, {kBen, kBenPassword}, {"proxy", "proxy-secret"}}));
    // The customer file was written anew: no page of the old one keeps a password.
    for (const std::string& secret : {kAnnaPassword, kBenPassword, std::string("proxy-secret")})
        EXPECT_EQ(DataFilesHolding(secret), std::vector<std::string>{}) << secret;
    EXPECT_NE(test::IniText(dir).find("sProxyPassword=\n"), std::string::npos);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "proxy-secret");
    DataModuleCust->LoginCustomer(kBen);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, kBenPassword);

    // Nothing left to move: a further start writes nothing to the store.
    const int calls = store.Calls;
    Start(/*withStore=*/true);
    EXPECT_EQ(store.Calls, calls + 1); // the proxy password is read, nothing written
    EXPECT_EQ(AppParam->ProxyInfo.Password, "proxy-secret");
}

TEST_F(CredentialsTest, PasswordPrecedenceRowThenThisRunThenStore)
{
    Start(/*withStore=*/true);
    AddProfile(kAnna, kAnnaPassword); // now in the store, the row empty
    TCredentials& credentials = Credentials();

    credentials.SetSessionPassword(kAnna, "typed-at-login");
    EXPECT_EQ(credentials.ProfilePassword(kAnna), "typed-at-login");

    // A row being changed holds the new password, which counts before it is written.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    ASSERT_TRUE(c.Locate("EMAIL_ADDRESS", TValue(kAnna), true));
    c.Edit();
    c.FieldByName("PASSWORD").SetAsString("changed-now");
    EXPECT_EQ(CurrentProfilePassword(), "changed-now");
    c.Post();
    EXPECT_EQ(credentials.ProfilePassword(kAnna), "changed-now");
    DataModuleCust->CommitCustomerTables();
    EXPECT_EQ(store.Secrets.at(kAnna), "changed-now");

    EXPECT_EQ(credentials.ProfilePassword("nobody@example.de"), "");
    EXPECT_EQ(credentials.ProfilePassword(""), "");
}

TEST_F(CredentialsTest, RemovingAProfileRemovesItsSecretOnly)
{
    Start(/*withStore=*/true);
    AddProfile(kAnna, kAnnaPassword);
    AddProfile(kBen, kBenPassword);
    DataModuleCust->DeleteCustomer("BEN@example.de");
    EXPECT_EQ(store.Secrets, (std::map<std::string, std::string>{{kAnna, kAnnaPassword}}));
    EXPECT_EQ(Credentials().ProfilePassword(kBen), "");
}

TEST_F(CredentialsTest, RenamingMovesTheSecretUnlessTheNewAddressHasOne)
{
    Start(/*withStore=*/true);
    AddProfile(kAnna, kAnnaPassword);
    Credentials().RenameProfile(kAnna, "anna@neu.de");
    EXPECT_EQ(store.Secrets, (std::map<std::string, std::string>{{"anna@neu.de", kAnnaPassword}}));

    // The e-mail change writes the new password under the new address first; the rename then
    // only takes the old secret away.
    store.Secrets["anna@alt.de"] = "old";
    store.Secrets["anna@neu.de"] = "new";
    TStoreCredentials fresh(store);
    fresh.RenameProfile("anna@alt.de", "anna@neu.de");
    EXPECT_EQ(store.Secrets, (std::map<std::string, std::string>{{"anna@neu.de", "new"}}));
}

TEST_F(CredentialsTest, ProxyPasswordLeavesTheIniFileAndFollowsEveryChange)
{
    Start(/*withStore=*/true);
    AppParam->SetProxyInfo(test::Socks5Proxy("proxy-secret"));
    EXPECT_EQ(store.Secrets.at("proxy"), "proxy-secret");
    EXPECT_EQ(test::IniText(dir).find("proxy-secret"), std::string::npos);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "proxy-secret");

    // Saving for other reasons does not write the unchanged secret again.
    const int calls = store.Calls;
    AppParam->SetHttpPort(8080);
    AppParam->SetProxyInfo(test::Socks5Proxy("proxy-secret"));
    EXPECT_EQ(store.Calls, calls);

    AppParam->SetProxyInfo(test::Socks5Proxy("changed"));
    EXPECT_EQ(store.Secrets.at("proxy"), "changed");
    Start(/*withStore=*/true);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "changed");

    // "Nein" in the settings stores an empty proxy: the secret goes.
    AppParam->SetProxyInfo(TProxyInfo{});
    EXPECT_EQ(store.Secrets.count("proxy"), 0u);
    Start(/*withStore=*/true);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "");
}

TEST_F(CredentialsTest, AStoreThatRefusesTurnsTheRunToTheFilesAndSaysSoOnce)
{
    int told = 0;
    SetCredentialsFallbackHandler([&] { ++told; });
    Start(/*withStore=*/true);
    AddProfile(kAnna, kAnnaPassword);
    ASSERT_EQ(store.Secrets.count(kAnna), 1u);

    store.Refusing = true; // locked, and the user declined to unlock it
    AddProfile(kBen, kBenPassword);
    EXPECT_TRUE(Credentials().FellBackToFiles());
    EXPECT_FALSE(Credentials().UsesSecretStore());
    EXPECT_EQ(told, 1);
    // Ben's password is kept as before: in the customer file.
    EXPECT_FALSE(DataFilesHolding(kBenPassword).empty());
    AppParam->SetProxyInfo(test::Socks5Proxy("proxy-secret"));
    EXPECT_NE(test::IniText(dir).find("sProxyPassword=proxy-secret"), std::string::npos);

    // The store is not asked again in this run: no second prompt, no second message.
    const int calls = store.Calls;
    DataModuleCust->DeleteCustomer(kAnna);
    Credentials().ProfilePassword("nobody@example.de");
    EXPECT_EQ(store.Calls, calls);
    EXPECT_EQ(told, 1);

    // Next start with the store answering again: Ben's password moves, and nothing is lost.
    store.Refusing = false;
    Start(/*withStore=*/true);
    EXPECT_EQ(store.Secrets.at(kBen), kBenPassword);
    EXPECT_EQ(store.Secrets.at("proxy"), "proxy-secret");
    EXPECT_EQ(DataFilesHolding(kBenPassword), std::vector<std::string>{});
    DataModuleCust->LoginCustomer(kBen);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, kBenPassword);
}

TEST(DesktopCredentials, TheStoreIsUsedWhenItAnswersTheFirstQuestion)
{
    struct Case
    {
        bool refusing;
        bool usesStore;
        bool fellBack;
    };
    for (const Case c : {Case{false, true, false}, Case{true, false, true}}) {
        auto store = std::make_unique<test::MemorySecretStore>();
        store->Refusing = c.refusing;
        const test::MemorySecretStore* probe = store.get();
        const std::unique_ptr<TCredentials> credentials = MakeDesktopCredentials(std::move(store));
        EXPECT_EQ(credentials->UsesSecretStore(), c.usesStore) << c.refusing;
        EXPECT_EQ(credentials->FellBackToFiles(), c.fellBack) << c.refusing;
        if (c.usesStore)
            EXPECT_TRUE(probe->Secrets.empty()); // asking wrote nothing
    }
}

TEST(DesktopCredentials, WithoutASessionBusTheFilesAreUsedAtOnce)
{
    // No bus, and no display through which one could be started.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("DISPLAY");
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);

    TKeychainSecretStore keychain("RIZ Avivaze test", 5000);
    std::string secret = "unchanged";
    EXPECT_EQ(keychain.Read("anna@example.de", secret), ISecretStore::TResult::Failed);
    EXPECT_EQ(secret, "unchanged");
    EXPECT_EQ(keychain.Write("anna@example.de", "x"), ISecretStore::TResult::Failed);

    const auto credentials =
        MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>("RIZ Avivaze test", 5000));
    EXPECT_FALSE(credentials->UsesSecretStore());
    EXPECT_TRUE(credentials->FellBackToFiles());
    EXPECT_EQ(credentials->ProxyPasswordForFile("proxy-secret"), "proxy-secret");
    // Nothing was asked: QtKeychain and what it brings were not loaded for it.
    EXPECT_FALSE(test::Mapped("keychain"));
}

// A bus is there when its address is given or the user session's socket is in its place; a
// file of that name is no bus.
TEST(DesktopCredentials, ASessionBusIsFoundByItsAddressOrItsSocket)
{
    const std::string dir = test::TempDir("riz-bus");
    const std::string withSocket = dir + "/socket";
    const std::string withFile = dir + "/file";
    std::filesystem::create_directories(withSocket);
    std::filesystem::create_directories(withFile);
    std::ofstream(withFile + "/bus") << "not a socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = withSocket + "/bus";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case
    {
        const char* busAddress; // null: unset
        std::string runtimeDir; // empty: unset
        bool reachable;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", "", true},
        {nullptr, withSocket, true},
        {"", withSocket, true},
        {nullptr, withFile, false},
        {nullptr, dir + "/missing", false},
        {nullptr, "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.busAddress ? c.busAddress : "(unset)") + " / " + c.runtimeDir);
        if (c.busAddress)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.runtimeDir.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
        EXPECT_EQ(SessionBusReachable(), c.reachable);
    }
    ::close(fd);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
}
