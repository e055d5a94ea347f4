// The passwords against a real secret store: GNOME Keyring on a private session bus, started
// for this program and ended with it.
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "tests/data/dataenv.h"
#include "tests/support/credentialsfixtures.h"
#include "tests/support/filesearch.h"
#include "tests/support/secretservice.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace riz;

namespace {

// A service name of the tests' own, so that nothing here could meet the program's secrets.
const char* const kService = "RIZ Avivaze keyring test";

void EnsureCoreApp()
{
    static int argc = 1;
    static char name[] = "test_data_keyring";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the program
}

class KeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApp();
        ASSERT_TRUE(keyring.Running()) << keyring.Error();
        dir = test::TempDir("riz-keyring-data");
    }
    void TearDown() override
    {
        env.reset();
        scope.reset();
    }

    // A program start: the credentials ask the store first, as the program's do.
    void Start(bool withStore)
    {
        env.reset();
        scope.reset();
        scope = std::make_unique<TCredentialsScope>(
            withStore ? MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>(kService))
                      : std::make_unique<TFileCredentials>());
        env = std::make_unique<test::TDataEnvironment>(dir);
        env->Start(/*profileFinished=*/true);
    }

    // What the keyring holds for a key, read by a store that knows nothing of the program.
    static std::string InKeyring(const std::string& key)
    {
        TKeychainSecretStore store(kService);
        std::string secret;
        const ISecretStore::TResult r = store.Read(key, secret);
        return r == ISecretStore::TResult::Ok ? secret : "<" + std::to_string(int(r)) + ">";
    }

    void AddProfile(const std::string& email, const std::string& password)
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(c.TotalRecordCount() + 1);
        c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
        c.FieldByName("PASSWORD").SetAsString(password);
        c.Post();
        DataModuleCust->CommitCustomerTables();
    }

    test::PrivateSecretService& keyring = test::PrivateSecretService::Shared();
    std::string dir;
    std::unique_ptr<TCredentialsScope> scope;
    std::unique_ptr<test::TDataEnvironment> env;
};

const std::string kNotFound = "<" + std::to_string(int(ISecretStore::TResult::NotFound)) + ">";

} // namespace

TEST_F(KeyringTest, SecretsKeepEveryByteAndAreNotInTheKeyringFilesAsText)
{
    TKeychainSecretStore store(kService);
    // Windows-1252 bytes, as the program's texts are: umlauts, the euro sign, a blank.
    const std::string secret = "P\xE4sswort \x80 Zebrafink";
    ASSERT_EQ(store.Write("lena@example.de", secret), ISecretStore::TResult::Ok);
    EXPECT_EQ(InKeyring("lena@example.de"), secret);
    EXPECT_EQ(InKeyring("LENA@example.de"), kNotFound); // keys are the store's: exact
    EXPECT_EQ(test::FilesContaining(keyring.KeyringFolder(), "Zebrafink"),
              std::vector<std::string>{});
    EXPECT_EQ(store.Remove("lena@example.de"), ISecretStore::TResult::Ok);
    EXPECT_EQ(InKeyring("lena@example.de"), kNotFound);
    EXPECT_EQ(store.Remove("lena@example.de"), ISecretStore::TResult::Ok); // gone already
}

TEST_F(KeyringTest, PlainTextProfileMovesInLogsInAfterARestartAndLeavesWithItsProfile)
{
    const std::string email = "Anna.Berg@example.de";
    const std::string password = "Sommer-2026";
    Start(/*withStore=*/false); // an older installation: the password in the customer file
    AddProfile(email, password);
    AddProfile("ben@example.de", "Winter-77");
    ASSERT_FALSE(test::FilesContaining(dir, password).empty());

    Start(/*withStore=*/true);
    ASSERT_TRUE(Credentials().UsesSecretStore());
    EXPECT_EQ(InKeyring("anna.berg@example.de"), password);
    EXPECT_EQ(InKeyring("ben@example.de"), "Winter-77");
    EXPECT_EQ(test::FilesContaining(dir, password), std::vector<std::string>{});
    EXPECT_EQ(test::FilesContaining(dir, "Winter-77"), std::vector<std::string>{});

    Start(/*withStore=*/true);
    DataModuleCust->LoginCustomer(email);
    EXPECT_EQ(DataModuleCust->LoggedInPassword, password);

    DataModuleCust->LoginCustomer("ben@example.de");
    DataModuleCust->DeleteCustomer(email);
    EXPECT_EQ(InKeyring("anna.berg@example.de"), kNotFound);
    EXPECT_EQ(InKeyring("ben@example.de"), "Winter-77");
    DataModuleCust->DeleteCustomer("ben@example.de");
}

TEST_F(KeyringTest, ProxyPasswordMovesInFollowsTheSettingsAndLeavesWithTheProxy)
{
    Start(/*withStore=*/false);
    TProxyInfo proxy = test::Socks5Proxy("Socken-5");
    AppParam->SetProxyInfo(proxy);
    ASSERT_FALSE(test::FilesContaining(dir, "Socken-5").empty());

    Start(/*withStore=*/true);
    EXPECT_EQ(InKeyring("proxy"), "Socken-5");
    EXPECT_EQ(test::FilesContaining(dir, "Socken-5"), std::vector<std::string>{});
    EXPECT_EQ(AppParam->ProxyInfo.Password, "Socken-5");

    proxy.Password = "Socken-6";
    AppParam->SetProxyInfo(proxy);
    Start(/*withStore=*/true);
    EXPECT_EQ(AppParam->ProxyInfo.Password, "Socken-6");
    EXPECT_EQ(test::FilesContaining(dir, "Socken-6"), std::vector<std::string>{});

    AppParam->SetProxyInfo(TProxyInfo{}); // "Nein" in the settings
    EXPECT_EQ(InKeyring("proxy"), kNotFound);
}
