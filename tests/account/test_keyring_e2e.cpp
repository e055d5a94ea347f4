// The login password in a real secret store (GNOME Keyring on a private session bus) through
// the account flows against riz-service: registration, the login after a restart, the tasks'
// login, the general-data and the address change.
#include "account/customerdata.h"
#include "account/formnewuserormember.h"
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
#include "tests/support/filesearch.h"
#include "tests/support/modalhistory.h"
#include "tests/support/qtapp.h"
#include "tests/support/secretservice.h"
#include "tests/support/serviceprocess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;

namespace {

class KeyringE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        ASSERT_TRUE(keyring.Running()) << keyring.Error();
        test::EnsureApp(); // the store's calls wait in the application's event loop
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
        // Restart runs while client is still null, so its Reopen step is skipped and the
        // credentials scope is in place before the installation is created on the next line.
        Restart();
        client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    }
    void TearDown() override
    {
        // The client is released before the scope, the reverse of the order they were made in, so
        // the installation closes while its credentials still exist.
        client.reset();
        scope.reset();
        // Each answer queued with PushAnswer must be taken by a message box; one left over means
        // the flow showed fewer messages than the test expected.
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }
    // The credentials as a new start of the program makes them (nothing remembered).
    void Restart()
    {
        // The old scope ends before the new one is built, so the new credentials start with
        // nothing carried over from the previous run.
        scope.reset();
        scope = std::make_unique<TCredentialsScope>(
            MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>()));
        // The later checks that no file holds a password only mean something if the credentials
        // really go through the secret store.
        ASSERT_TRUE(Credentials().UsesSecretStore());
        // Called from SetUp before the client exists; on later calls the installation reopens its
        // tables under the fresh credentials.
        if (client)
            client->Reopen();
    }
    // Lists the files under the client's program directory whose content includes the secret; an
    // empty result means the secret is on no disk file there.
    std::vector<std::string> FilesHolding(const std::string& secret) const
    {
        return test::FilesContaining(client->ProgramDir(), secret);
    }

    // One private secret service is used by all tests, so entries written by one test can still be
    // there in the next.
    test::PrivateSecretService& keyring = test::PrivateSecretService::Shared();
    std::unique_ptr<test::ServiceProcess> service;
    std::unique_ptr<TCredentialsScope> scope;
    std::unique_ptr<test::ClientInstall> client;
    // Collects the program's trace output; the first test searches it for the password.
    test::TraceCapture trace;
    test::NoWindowLoginHost host;
};

} // namespace

TEST_F(KeyringE2E, RegistrationLeavesNoPasswordInAnyFileAndLogsInAfterARestart)
{
    const std::string email = "lena.schmidt@example.de";
    const std::string password = "Sonne-2026";
    // With no finished profile the start takes the first-start path, which is why a new-user
    // dialog driver is pushed below.
    AppParam->SetOneUserProfileFinished(false);
    DialogDriver::Push("TFormNewUserOrMember", [&](QDialog& d) {
        auto& f = static_cast<TFormNewUserOrMember&>(d);
        f.RBNewUser->setChecked(true);
        f.EEmailAddress->setText(QString::fromStdString(email));
        f.EPassword->setText(QString::fromStdString(password));
        f.EPasswordConfirmation->setText(QString::fromStdString(password));
        f.EFirstName->setText(QStringLiteral("Lena"));
        f.ELastName->setText(QStringLiteral("Schmidt"));
        // The first OK registers the account; the dialog then goes on to its optional page.
        f.BtnOK->click();
        // The optional data go to the service with the stored password.
        f.EHomePhone->setText(QStringLiteral("040 123456"));
        // This second OK sends the phone number, so the service query below shows it only if the
        // stored password was accepted.
        f.BtnOK->click();
    });
    // Answers the single info notice that the registration shows.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_EQ(test::Shown("error"), std::vector<std::string>{});
    EXPECT_EQ(DataModuleCust->LoggedInEmail, email);
    EXPECT_EQ(test::InKeyring(email), password);
    EXPECT_EQ(FilesHolding(password), std::vector<std::string>{});
    EXPECT_EQ(service->Query("SELECT home_phone FROM customers WHERE email = ?1", {email}),
              (std::vector<std::vector<std::string>>{{"040 123456"}}));
    // Confirms the account at the service so that the task run at the end of the test is accepted.
    service->Confirm(email);

    // A restart with the password not remembered: the prompt checks against the store's.
    SetRememberPassword(false);
    Restart();
    DialogDriver::Push("TFormUserLogin", [&](QDialog& d) {
        auto& f = static_cast<TFormUserLogin&>(d);
        f.EditPassword->setText(QStringLiteral("Sonne-2025"));
        // The wrong password is refused with 10302; the error answer pushed below closes that
        // message and the dialog stays open for the second try.
        f.BtnLogin->click(); // 10302
        f.EditPassword->setText(QString::fromStdString(password));
        f.BtnLogin->click();
    });
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    ASSERT_TRUE(LoginAtStart(host, false));
    EXPECT_EQ(test::Shown("error"), std::vector<std::string>{LoadStr(10302)});
    // The customer table's password column stays empty: the password lives only in the store.
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("PASSWORD").AsString(), "");

    // Every task logs in with it.
    ASSERT_EQ(client->Execute(50452), 1);
    EXPECT_EQ(client->ResultCode(), 0);
    EXPECT_EQ(FilesHolding(password), std::vector<std::string>{});
    // Neither the files nor the trace output may contain the password after the task has logged
    // in.
    EXPECT_EQ(test::TraceCapture::Text().find(password), std::string::npos);
}

TEST_F(KeyringE2E, GeneralDataKeepThePasswordAndAnAddressChangeMovesTheSecret)
{
    const std::string email = "anna@example.de";
    // The service returns the new customer's id; AddProfile takes it as an int.
    const int id = static_cast<int>(service->CreateCustomer(email, "alt-1234"));
    client->AddProfile(email, "alt-1234", id);
    // AddProfile put the password into the keyring, not only into the tables.
    ASSERT_EQ(test::InKeyring(email), "alt-1234");
    AppParam->SetDefaultUser(email);

    // The general data carry the password too: an empty one would change it at the service.
    ASSERT_TRUE(SaveGeneralData({"040 1", "", "", "", "", "", "", "DE"}));
    // The service still has the old password, so saving general data sent the stored one rather
    // than an empty field.
    EXPECT_EQ(service->Query("SELECT password FROM customers WHERE id = ?1", {std::to_string(id)}),
              (std::vector<std::vector<std::string>>{{"alt-1234"}}));

    TEmailField focus = TEmailField::None;
    // The arguments are the new address, the current password and the new password twice; focus is
    // passed by reference and the call may set it.
    ASSERT_TRUE(SaveEmailChange({"anna@neu.de", "alt-1234", "neu-5678", "neu-5678"}, focus));
    EXPECT_EQ(test::Shown("error"), std::vector<std::string>{});
    EXPECT_EQ(test::InKeyring(email), "<none>");
    EXPECT_EQ(test::InKeyring("anna@neu.de"), "neu-5678");
    EXPECT_EQ(AppParam->sDefaultUser, "anna@neu.de");
    for (const std::string& secret : {std::string("alt-1234"), std::string("neu-5678")})
        EXPECT_EQ(FilesHolding(secret), std::vector<std::string>{}) << secret;

    // After a restart nothing is remembered in memory, so the password here can only come from the
    // store entry under the new address.
    Restart();
    DataModuleCust->LoginCustomer("anna@neu.de");
    EXPECT_EQ(DataModuleCust->LoggedInPassword, "neu-5678");
    ASSERT_EQ(client->Execute(50452), 1);
    EXPECT_EQ(client->ResultCode(), 0);
}
