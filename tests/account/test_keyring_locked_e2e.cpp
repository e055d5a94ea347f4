// A secret store that is locked and stays locked (the user declines to unlock it): GNOME
// Keyring on a private session bus, locked by the test. A program of its own, as nothing can
// unlock the keyring again here.
#include "account/formuserlogin.h"
#include "account/login.h"
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/account/keyringtest.h"
#include "tests/support/clientinstall.h"
#include "tests/support/credentialsfixtures.h"
#include "tests/support/filesearch.h"
#include "tests/support/qtapp.h"
#include "tests/support/secretservice.h"
#include "tests/support/serviceprocess.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace riz;

TEST(KeyringLocked, PasswordIsAskedForAndNewPasswordsStayInTheFilesWithOneNotice)
{
    ModalHook::Clear();
    ModalHook::ClearHistory();
    DialogDriver::Clear();
    test::PrivateSecretService& keyring = test::PrivateSecretService::Shared();
    ASSERT_TRUE(keyring.Running()) << keyring.Error();
    test::EnsureApp();
    test::ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string email = "anna@example.de";
    const int id = static_cast<int>(service.CreateCustomer(email, "geheim-1"));

    auto scope = std::make_unique<TCredentialsScope>(
        MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>()));
    test::ClientInstall client(service.Host(), service.Port());
    client.AddProfile(email, "geheim-1", id); // into the store while it is open
    AppParam->SetDefaultUser(email);
    ASSERT_TRUE(keyring.Lock());

    // The next start: the store answers, but gives nothing while locked.
    int told = 0;
    SetCredentialsFallbackHandler([&] { ++told; });
    scope = std::make_unique<TCredentialsScope>(
        MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>()));
    client.Reopen();
    ASSERT_TRUE(Credentials().UsesSecretStore());

    // The password is remembered, but cannot be had: the prompt asks for it.
    DialogDriver::Push("TFormUserLogin", [](QDialog& d) {
        auto& f = static_cast<TFormUserLogin&>(d);
        f.BtnLogin->click(); // nothing typed: 10602
        f.EditPassword->setText(QStringLiteral("geheim-1"));
        f.BtnLogin->click();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    test::NoWindowLoginHost host;
    ASSERT_TRUE(LoginAtStart(host, false));
    std::vector<std::string> shown;
    for (const auto& r : ModalHook::History())
        shown.push_back(r.kind + ": " + r.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"TFormUserLogin: Parvion RIZ Avivaze - Anmeldung",
                                               "error: " + LoadStr(10602)}));
    EXPECT_EQ(DataModuleCust->LoggedInPassword, "geheim-1");
    ASSERT_EQ(client.Execute(50452), 1);
    EXPECT_EQ(client.ResultCode(), 0);
    // What was typed stays in memory: it was checked by nobody.
    EXPECT_EQ(test::FilesContaining(client.ProgramDir(), "geheim-1"), std::vector<std::string>{});

    // A new password cannot go into the locked store: it stays in the files, as before, and
    // the program says so once.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(id + 1);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("ben@example.de");
    c.FieldByName("PASSWORD").SetAsString("zwei-2222");
    c.Post();
    DataModuleCust->CommitCustomerTables();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Credentials().FellBackToFiles());
    EXPECT_EQ(test::FilesContaining(client.ProgramDir() + "/db", "zwei-2222").size(), 1u);
    AppParam->SetProxyInfo(test::Socks5Proxy("Socken-5"));
    EXPECT_NE(test::IniText(client.ProgramDir()).find("sProxyPassword=Socken-5"),
              std::string::npos);
    EXPECT_EQ(told, 1);
    SetCredentialsFallbackHandler({});
}
