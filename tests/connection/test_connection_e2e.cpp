// Against a real riz-service: a customer whose only way out is a proxy sends an SMS after
// "Automatisch konfigurieren", and profiles added from the settings dialog.
#include "account/formnewuserormember.h"
#include "connection/formconnectionerror.h"
#include "connection/formsettings.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/connection/detectionwatch.h"
#include "tests/connection/proxysourcefixture.h"
#include "tests/connection/settingstest.h"
#include "tests/support/clientinstall.h"
#include "tests/support/proxyprocess.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/tcpgate.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;
using riz::test::Line;
using Lines = std::vector<std::string>;

namespace {

// Each test gets a fresh service process. SetUp asserts that it runs, so a service that failed to
// start ends the test with its error instead of leaving the steps below to fail against a dead
// address.
class ConnectionE2E : public test::SettingsTest
{
protected:
    void SetUp() override
    {
        // The base runs first so that the config folder, the answer queue and the dialog drivers
        // are reset before the service is started.
        SettingsTest::SetUp();
        service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(service->Running()) << service->Error();
    }

    // The fixture owns the service, so it lives for the whole test. The client sits in the base
    // and is reset in its TearDown.
    std::unique_ptr<test::ServiceProcess> service;
};

// The driver is queued before the click because the new-user dialog opens modally inside click()
// and the driver runs as soon as it is up. FirstStart is expected false because the dialog is
// reached from the settings, not at start-up.
void RegisterFromSettings(TFormSettings& f, const std::string& email)
{
    DialogDriver::Push("TFormNewUserOrMember", [email](QDialog& d) {
        auto& n = static_cast<TFormNewUserOrMember&>(d);
        EXPECT_FALSE(n.FirstStart);
        n.EEmailAddress->setText(QString::fromStdString(email));
        n.EPassword->setText(QStringLiteral("Sommer"));
        n.EPasswordConfirmation->setText(QStringLiteral("Sommer"));
        n.EFirstName->setText(QStringLiteral("Ben"));
        n.ELastName->setText(QStringLiteral("Acker"));
        n.BtnOK->click();     // registers; 30211 is answered by the test
        n.BtnCancel->click(); // the optional page: "Abbrechen" ends with OK
    });
    f.BtnNewUser->click();
}

} // namespace

TEST_F(ConnectionE2E, AutomaticConfigurationLeadsAProxyOnlyCustomerToAWorkingSend)
{
    // The service is reachable at host:80 only through the firewall, which lets the proxy's
    // connections through and resets everyone else's.
    const std::string host = test::RandomLoopbackHost();
    // The proxy's connections leave from this second address. The gate lets only that address
    // through to the service, so the client's direct tries are reset.
    const std::string outgoing = test::RandomLoopbackHost();
    // The gate listens on host:80 and forwards to the real service. When it cannot listen here the
    // test is skipped, not failed.
    test::TcpGate gate(host, 80, outgoing, service->Host(), service->Port());
    if (!gate.Listening())
        GTEST_SKIP() << gate.Why();
    test::ProxyProcess proxy(test::ProxyProcess::Kind::Http, outgoing);
    if (proxy.Unavailable())
        GTEST_SKIP() << proxy.Why();
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    // The home is empty and the only proxy source is http_proxy, so the search can find this proxy
    // in the environment alone.
    const auto sources = test::FixtureSources(
        "", {{"http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port())}});
    InstallProxySources(&sources);

    // The client is set to host:80, so its first direct attempt meets the gate and fails, which
    // opens the connection-error dialog.
    client = std::make_unique<test::ClientInstall>(host, 80);
    // The maker's notice page lies behind the same firewall.
    AppParam->sWebsiteHome = "http://" + host + "/";
    const std::string email = "nur.proxy@example.de";
    const int id = static_cast<int>(service->CreateCustomer(email, "Proxy1", 1000));
    client->AddProfile(email, "Proxy1", id);
    // The send reads its receivers from this data set. The one row carries the number whose inbox
    // is checked at the end.
    TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
    r.Append();
    r.FieldByName("RECEIVER_ID").SetAsInteger(1);
    r.FieldByName("RECEIVER_NUMBER").SetAsString("+491727654321");
    r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
    r.Post();
    DataModuleSMS->SmsText = "Gesendet durch den Proxy";
    DataModuleSMS->SmsSender = "Anna";

    // The watch is armed before Execute, so it catches the detection dialog that the auto-config
    // button opens later inside that call.
    test::DetectionWatch watch;
    watch.Arm();
    // The driver checks the dialog's text against string 10906 and picks the automatic
    // configuration, which starts the search.
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        auto& e = static_cast<TFormConnectionError&>(d);
        EXPECT_EQ(e.LabelError->text(), LoadQStr(10906));
        e.BtnAutoConfig->click();
    });
    ModalHook::PushAnswer("info", TMsgBox::mrOk); // 30101
    // The failed direct send, the error dialog, the search, the info box and the send through the
    // found proxy all run inside this one call.
    ASSERT_EQ(client->Execute(50441), 1);
    EXPECT_EQ(client->ResultCode(), 0);

    // Five log lines are expected. The fourth names the proxy's address and port, which the search
    // took from http_proxy.
    EXPECT_EQ(watch.log, (Lines{Line(50501), Line(50534), Line(50511),
                                Line(50513, "127.0.0.1", proxy.Port()), Line(50531)}));
    EXPECT_EQ(AppParam->ProxyInfo, (TProxyInfo{true, "HTTP", "127.0.0.1", proxy.Port(), "", ""}));
    const auto inbox = service->PhoneInbox("+491727654321");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].Text, "Gesendet durch den Proxy");
    EXPECT_GE(gate.Refused(), 2) << "the send and the notice tried the direct way first";
    EXPECT_EQ(gate.Passed(), 2) << "the echo and the send went through the proxy";
}

// Two profiles are added in turn from the settings: the first with Cancel, the second with OK. The
// test checks when the start choice and the current customer change.
TEST_F(ConnectionE2E, NewProfilesFromTheSettingsSwitchToTheListWithOkOnly)
{
    client = std::make_unique<test::ClientInstall>(service->Host(), service->Port());
    const std::string first = "anna@example.de";
    client->AddProfile(first, "Winter1",
                       static_cast<int>(service->CreateCustomer(first, "Winter1")));
    // With a default user set, the dialog opens with RadioButtonDefault checked, which both
    // drivers below assert.
    AppParam->SetDefaultUser(first);
    std::vector<std::string> welcomed;
    TFormSettings::RunWelcomeCredits = [&] {
        welcomed.push_back(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString());
    };

    // A second profile: the start choice turns to the list, but "Abbrechen" keeps it out of the
    // parameters; the profile itself stays.
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        EXPECT_TRUE(f.RadioButtonDefault->isChecked());
        RegisterFromSettings(f, "ben@example.de");
        EXPECT_TRUE(f.RadioButtonPrompt->isChecked());
        EXPECT_EQ(f.ListBoxUsers->count(), 2);
        f.BtnCancel->click();
    });
    EXPECT_EQ(TFormSettings::ShowSettings(), QDialog::Rejected);
    EXPECT_FALSE(AppParam->bPromptForUser);
    EXPECT_EQ(welcomed, Lines{"ben@example.de"});
    EXPECT_EQ(DataModuleCust->LoggedInEmail, first);
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString(), first);

    // A third one, confirmed with "OK".
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    // RadioButtonDefault is checked again, so the switch to the list made during the cancelled
    // dialog was not stored.
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        EXPECT_TRUE(f.RadioButtonDefault->isChecked());
        RegisterFromSettings(f, "carla@example.de");
        EXPECT_EQ(f.ListBoxUsers->count(), 3);
        f.BtnOK->click();
    });
    EXPECT_EQ(TFormSettings::ShowSettings(), QDialog::Accepted);
    // OK stores the prompt choice, but the default user is left as it was.
    EXPECT_TRUE(AppParam->bPromptForUser);
    EXPECT_EQ(AppParam->sDefaultUser, first);
    EXPECT_EQ(welcomed, (Lines{"ben@example.de", "carla@example.de"}));
    EXPECT_EQ(DataModuleCust->LoggedInEmail, first);
    // The third registration reached the service, which now knows the address.
    EXPECT_TRUE(service->CustomerId("carla@example.de") > 0);
}
