// The balance request end to end: the runner, the framework and the transport against a real
// riz-service, and the balance stored in the customer table and its file.
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "tasks/datacollectionencryption.h"
#include "tests/service/serviceclient.h"
#include "tests/support/clientinstall.h"
#include "tests/support/serviceprocess.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace riz;

TEST(CreditsEndToEnd, BalanceIsStoredInTheCustomerRowAndItsFile)
{
    ModalHook::Clear();
    ModalHook::ClearHistory();
    test::ServiceProcess service({.LatestVersion = "0.97.05"});
    ASSERT_TRUE(service.Running()) << service.Error();
    test::ServiceClient helper(service.Host(), service.Port());
    const int id = helper.Register("anna@example.de", "Sommer2026");
    ASSERT_GT(id, 0);
    service.SetCredits("anna@example.de", 1234);

    test::ClientInstall client(service.Host(), service.Port());
    client.AddProfile("anna@example.de", "Sommer2026", id);
    ASSERT_EQ(client.Execute(50452), 1);
    EXPECT_EQ(client.ResultCode(), 0);
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CREDITS").AsInteger(), 1234);
    // The announced version reached the parameters.
    EXPECT_EQ(AppParam->sLatestVersion, "0.97.05");

    // What the service received.
    const auto requests = service.Requests("GET_SMS_CREDITS");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Email, "anna@example.de");
    EXPECT_NE(requests[0].Message.find("my_version=0.97.01\\p</ZK>"), std::string::npos);

    // It was written: the tables read from their files hold the balance.
    client.Reopen();
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CREDITS").AsInteger(), 1234);
    EXPECT_TRUE(ModalHook::History().empty());
}

TEST(CreditsEndToEnd, WrongPasswordIsResultElevenAndChangesNothing)
{
    ModalHook::Clear();
    test::ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    test::ServiceClient helper(service.Host(), service.Port());
    const int id = helper.Register("ben@example.de", "richtig");
    service.SetCredits("ben@example.de", 500);

    test::ClientInstall client(service.Host(), service.Port());
    client.AddProfile("ben@example.de", "falsch", id);
    ASSERT_EQ(client.Execute(50452), 1);
    EXPECT_EQ(client.ResultCode(), 11);
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("CREDITS").AsInteger(), 0);
}

// A key file the INI names and that cannot be used: every request is refused before it is made,
// with the file and the reason, and the service receives nothing (before, the request went out
// under the compiled-in development key).
TEST(CreditsEndToEnd, AKeyFileThatCannotBeUsedSendsNothing)
{
    test::ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    test::ServiceClient helper(service.Host(), service.Port());
    const int id = helper.Register("carla@example.de", "Sommer2026");
    test::ClientInstall client(service.Host(), service.Port());
    client.AddProfile("carla@example.de", "Sommer2026", id);
    const std::string notAKey = client.ProgramDir() + "/kein-schluessel.pub";
    std::ofstream(notAKey) << "# RIZ Avivaze service key\nmodulus=xyz\n";
    const struct
    {
        const char* What;
        std::string File;
    } cases[] = {
        {"a file that is not there", client.ProgramDir() + "/fehlt.pub"},
        {"a file that holds no key", notAKey},
        {"a folder", client.ProgramDir()},
    };
    TDataCollectionEncryption* usable = DataCollectionEncryption;
    const size_t before = service.Requests().size();
    for (const auto& c : cases) {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        TDataCollectionEncryption refused(1, c.File);
        ASSERT_FALSE(refused.KeyError().empty()) << c.What;
        DataCollectionEncryption = &refused;
        const std::string shown = client.ExecuteExpectingError(50452);
        DataCollectionEncryption = usable;
        EXPECT_EQ(shown, Format(LoadStr(11880), c.File, refused.KeyError())) << c.What;
        EXPECT_EQ(service.Requests().size(), before) << c.What << ": nothing reached the service";
    }
    // The holder's own key still works.
    ASSERT_EQ(client.Execute(50452), 1);
    EXPECT_EQ(service.Requests().size(), before + 1);
}
