// The settings dialog driven as a user would: what "OK" stores and refuses, what "Abbrechen"
// leaves alone, the enabling of the proxy fields, the profile lists and their removal, the keys
// of the profile list, and the connection problem dialog's "Manuell konfigurieren".
#include "connection/formconnectionerror.h"
#include "connection/formsettings.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "platform/autostart.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tests/connection/settingstest.h"
#include "tests/support/modalhistory.h"
#include "widgets/formimages.h"
#include "widgets/orvobanner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace riz;

namespace {

// Reads the whole file into one string so that a test can compare the INI text before and after a
// dialog run. A file that cannot be opened yields an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Collects the row texts in display order, so that a test can compare a whole list, including its
// sort order, in one expectation.
std::vector<std::string> Items(const QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Collects the item texts of a combo box in index order. The tests compare the result with the
// list widget's items to show that both lists hold the same entries.
std::vector<std::string> Items(const QComboBox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

// Sends one key event synchronously, so the widget's handler has already run when this returns.
// Press and release are separate calls, so a test can pair a press of one key with the release of
// another.
void Key(QWidget* widget, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class Settings : public test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // This runs after the base SetUp, so the install is built on the environment the base
        // class prepared.
        client = std::make_unique<test::ClientInstall>("127.0.0.1", 80);
    }
    // A further profile row beside the logged-in one.
    static void AddRow(const std::string& email)
    {
        // Appends a customer row directly to the customer data set. No client install profile is
        // created for it, so it shows up in the lists only as an address.
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        // The ID is derived from the current row count, so each call gives the row an ID the
        // earlier calls did not use.
        c.FieldByName("CUSTOMER_ID").SetAsInteger(100 + c.RecordCount());
        c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
        c.Post();
        // The row is committed so that the dialog's lists, which read the customer tables, include
        // it.
        DataModuleCust->CommitCustomerTables();
        // Returning to the logged-in customer keeps the current row on that profile; the removal
        // test checks this after the dialog closes.
        DataModuleCust->GoToLoggedInCustomer();
    }
    // Runs the dialog with a driver; the dialog's result.
    static int Run(std::function<void(TFormSettings&)> drive)
    {
        // The driver is registered before the dialog is shown. The cast holds because the driver
        // is keyed by the settings dialog's kind.
        DialogDriver::Push("TFormSettings",
                           [drive](QDialog& d) { drive(static_cast<TFormSettings&>(d)); });
        // Returns whatever ShowSettings returns, which is Accepted or Rejected in these tests.
        return TFormSettings::ShowSettings();
    }
    std::string Ini() const { return FileText(AppParam->IniFileName()); }
};

} // namespace

TEST_F(Settings, ProxyPortAndAddressAreCheckedBeforeAnythingIsStored)
{
    struct Case
    {
        const char* address;
        const char* port;
        int error; // 0: stored
    };
    // 65535 is the highest port that is stored and 65536 the first one refused. An empty address
    // is refused with its own message even when the port is valid.
    const Case cases[] = {
        {"proxy.example", "65535", 0},
        {"proxy.example", "65536", 10204},
        {"proxy.example", "", 10204}, // no digits read as port 0, which no proxy has
        {"", "8080", 10203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + ":" + c.port);
        // The proxy and speed are reset for every case, so a stored case cannot change the next
        // case's starting INI text.
        AppParam->SetProxyInfo({false, "SOCKS4", "0.0.0.0", 0, "", ""});
        AppParam->SetConnectionSpeed(0);
        // Taken before the run so that a refused case can be shown to have written nothing at all.
        const std::string before = Ini();
        // The error box's answer is queued only for refused cases; a stored case shows no box.
        if (c.error)
            ModalHook::PushAnswer("error", TMsgBox::mrOk);
        const int result = Run([&](TFormSettings& f) {
            f.RBInetConnectionProxy->setChecked(true);
            f.RBProxyHttp->setChecked(true);
            f.EProxyAddress->setText(QString::fromUtf8(c.address));
            f.EProxyPort->setText(QString::fromUtf8(c.port));
            // Speed index 4 must reach iConnectionSpeed as 4 when the entries are accepted.
            f.DropDownListSpeed->setCurrentIndex(4);
            f.BtnOK->click();
            // After a refused OK the dialog stays open on tab 1, and Cancel is needed to end it
            // with Rejected.
            if (c.error) {
                EXPECT_TRUE(f.isVisible());
                EXPECT_EQ(f.PageControl->currentIndex(), 1);
                f.BtnCancel->click();
            }
        });
        if (c.error) {
            EXPECT_EQ(result, QDialog::Rejected);
            ASSERT_FALSE(ModalHook::History().empty());
            // The last modal shown is the error box, and its text is the message with number
            // c.error.
            EXPECT_EQ(ModalHook::History().back().text, LoadStr(c.error));
            EXPECT_EQ(Ini(), before);
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(AppParam->ProxyInfo,
                      (TProxyInfo{true, "HTTP", "proxy.example", 65535, "", ""}));
            EXPECT_EQ(AppParam->iConnectionSpeed, 4);
        }
    }
}

TEST_F(Settings, NoProxyStoresAnEmptyKindAndTheNextShowingChecksSocks4)
{
    // Starts from an enabled HTTP proxy with a login, so the next step shows that choosing Direct
    // clears all of it.
    AppParam->SetProxyInfo({true, "HTTP", "proxy.example", 8080, "u", "p"});
    Run([](TFormSettings& f) {
        EXPECT_TRUE(f.RBInetConnectionProxy->isChecked());
        EXPECT_TRUE(f.RBProxyHttp->isChecked());
        EXPECT_EQ(f.EProxyPort->text(), QStringLiteral("8080"));
        f.RBInetConnectionDirect->setChecked(true);
        f.BtnOK->click();
    });
    // Choosing Direct empties every proxy field, the login included, not just the enabled flag.
    EXPECT_EQ(AppParam->ProxyInfo, (TProxyInfo{false, "", "", 0, "", ""}));
    // The INI file keeps the key with an empty value rather than dropping it.
    EXPECT_NE(Ini().find("sProxyType=\n"), std::string::npos) << Ini();
    // On the next showing the empty kind selects the SOCKS4 button, and Direct disables the kind
    // and address fields.
    Run([](TFormSettings& f) {
        EXPECT_TRUE(f.RBInetConnectionDirect->isChecked());
        EXPECT_TRUE(f.RBProxySocks4->isChecked());
        EXPECT_TRUE(f.EProxyAddress->text().isEmpty());
        for (QWidget* w : std::initializer_list<QWidget*>{f.RBProxyHttp, f.RBProxySocks5,
                                                          f.EProxyAddress, f.EProxyPort})
            EXPECT_FALSE(w->isEnabled());
        f.BtnCancel->click();
    });
}

// User code and password are for the kinds that send a login (SOCKS5 either way and an HTTP
// proxy); the others disable them and keep their texts. SOCKS5h comes back as it was stored.
TEST_F(Settings, LoginFieldsFollowTheKindsThatSendALogin)
{
    // SOCKS5h with a login, to check that this kind is selected again on showing and that the
    // login fields follow each kind.
    AppParam->SetProxyInfo({true, "SOCKS5h", "socks.example", 1080, "anna", "geheim"});
    Run([](TFormSettings& f) {
        EXPECT_TRUE(f.RBProxySocks5h->isChecked());
        QWidget* const credentials[] = {f.LProxyUserCode, f.EProxyUserCode, f.LProxyPassword,
                                        f.EProxyPassword};
        // The password field shows its text in plain form rather than masked.
        EXPECT_EQ(f.EProxyPassword->echoMode(), QLineEdit::Normal);
        const std::pair<QRadioButton*, bool> kinds[] = {{f.RBProxySocks4, false},
                                                        {f.RBProxyHttp, true},
                                                        {f.RBProxySocks4a, false},
                                                        {f.RBProxySocks5, true},
                                                        {f.RBProxySocks5h, true}};
        // Each kind switches the four login widgets on or off. The address stays enabled, and the
        // typed user code is kept across the switches.
        for (const auto& [kind, login] : kinds) {
            kind->setChecked(true);
            for (QWidget* w : credentials)
                EXPECT_EQ(w->isEnabled(), login) << kind->text().toStdString();
            EXPECT_TRUE(f.EProxyAddress->isEnabled());
            EXPECT_EQ(f.EProxyUserCode->text(), QStringLiteral("anna"));
        }
        // HTTP also sends a login, so the user code and password are stored along with the kind.
        // The port stays at its shown value.
        f.RBProxyHttp->setChecked(true);
        f.BtnOK->click();
    });
    EXPECT_EQ(AppParam->ProxyInfo,
              (TProxyInfo{true, "HTTP", "socks.example", 1080, "anna", "geheim"}));
}

TEST_F(Settings, WithoutProfileTheStartChoiceIsDisabled)
{
    // As at a first start, when the connection problem dialog opens the settings.
    Run([](TFormSettings& f) {
        // With no profile the list is empty, the remove button is hidden and the start choice
        // cannot be used. Adding a new profile stays possible.
        EXPECT_EQ(f.ListBoxUsers->count(), 0);
        EXPECT_FALSE(f.BtnRemoveUser->isVisible());
        EXPECT_FALSE(f.RadioButtonPrompt->isEnabled());
        EXPECT_FALSE(f.RadioButtonDefault->isEnabled());
        EXPECT_FALSE(f.DropDownListUsers->isEnabled());
        EXPECT_TRUE(f.BtnNewUser->isEnabled());
        f.BtnOK->click();
    });
    // OK in this state stores no default user and no prompt.
    EXPECT_EQ(AppParam->sDefaultUser, "");
    EXPECT_FALSE(AppParam->bPromptForUser);
}

TEST_F(Settings, ProfileListsAreSortedAndTheStartChoiceIsStoredWithOkOnly)
{
    // The three addresses are added out of order, and the default user differs from the stored
    // address in case.
    client->AddProfile("Mia@example.de", "x", 1);
    AddRow("carl@example.de");
    AddRow("berta@example.de");
    AppParam->SetDefaultUser("mia@EXAMPLE.de");
    auto choose = [](TFormSettings& f) {
        // "Mia" sorts after "carl" even though uppercase letters sort before lowercase ones in
        // byte order, so the lists are sorted case-insensitively.
        EXPECT_EQ(
            Items(f.ListBoxUsers),
            std::vector<std::string>({"berta@example.de", "carl@example.de", "Mia@example.de"}));
        EXPECT_EQ(Items(f.DropDownListUsers), Items(f.ListBoxUsers));
        // The default is found despite the different case and is shown with its stored spelling.
        EXPECT_EQ(f.DropDownListUsers->currentText(), QStringLiteral("Mia@example.de"));
        EXPECT_TRUE(f.RadioButtonDefault->isChecked());
        EXPECT_TRUE(f.DropDownListUsers->isEnabled());
        // Choosing "prompt" disables the default combo box, yet a selection made in it afterwards
        // is still stored on OK.
        f.RadioButtonPrompt->setChecked(true);
        EXPECT_FALSE(f.DropDownListUsers->isEnabled());
        f.DropDownListUsers->setCurrentIndex(1);
        f.CBAutoStart->setChecked(true);
        f.DropDownListSpeed->setCurrentIndex(9);
    };
    // Escape leaves everything as it was.
    Run([&](TFormSettings& f) {
        choose(f);
        Key(&f, QEvent::KeyPress, Qt::Key_Escape);
    });
    EXPECT_EQ(AppParam->sDefaultUser, "mia@EXAMPLE.de");
    EXPECT_FALSE(AppParam->bPromptForUser);
    EXPECT_FALSE(AppParam->AutoStart);
    EXPECT_EQ(AppParam->iConnectionSpeed, 0);
    // Enter is "OK".
    Run([&](TFormSettings& f) {
        choose(f);
        Key(&f, QEvent::KeyPress, Qt::Key_Return);
    });
    // Return acts as OK and stores the combo box selection, the prompt choice, autostart and speed
    // together.
    EXPECT_EQ(AppParam->sDefaultUser, "carl@example.de");
    EXPECT_TRUE(AppParam->bPromptForUser);
    EXPECT_TRUE(AppParam->AutoStart);
    // Storing autostart also changes the platform's autostart entry, not just the parameter.
    EXPECT_TRUE(IsAutoStartEnabled());
    EXPECT_EQ(AppParam->iConnectionSpeed, 9);
}

TEST_F(Settings, RemovingAProfileLeavesBothListsAndMovesTheDefaultChoice)
{
    client->AddProfile("anna@example.de", "x", 1);
    AddRow("berta@example.de");
    AddRow("carl@example.de");
    AppParam->SetDefaultUser("berta@example.de");
    // The queued answers are consumed in the order the boxes appear, one per box of the given
    // kind.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);     // 10201: nothing selected
    ModalHook::PushAnswer("error", TMsgBox::mrOk);     // 10202: the logged-in profile
    ModalHook::PushAnswer("question", TMsgBox::mrNo);  // 20201 for carl: No
    ModalHook::PushAnswer("question", TMsgBox::mrYes); // 20201 for berta: Yes
    Run([](TFormSettings& f) {
        f.BtnRemoveUser->click();
        f.ListBoxUsers->setCurrentRow(0); // anna, logged in
        f.BtnRemoveUser->click();
        // Row 2 is carl. The answer No keeps him, so all three rows remain.
        f.ListBoxUsers->setCurrentRow(2);
        f.BtnRemoveUser->click();
        EXPECT_EQ(f.ListBoxUsers->count(), 3);
        // Row 1 is berta, the default. The answer Yes removes her from both lists at once.
        f.ListBoxUsers->setCurrentRow(1);
        f.BtnRemoveUser->click();
        EXPECT_EQ(Items(f.ListBoxUsers),
                  std::vector<std::string>({"anna@example.de", "carl@example.de"}));
        EXPECT_EQ(Items(f.DropDownListUsers), Items(f.ListBoxUsers));
        // The removed default gives way to the first remaining address, and with two left the
        // dialog asks for the list at start.
        EXPECT_EQ(f.DropDownListUsers->currentText(), QStringLiteral("anna@example.de"));
        EXPECT_TRUE(f.RadioButtonPrompt->isChecked());
        f.BtnCancel->click();
    });
    // Shown lists the texts of every box of the given kind in order, so this checks both the
    // messages and their sequence.
    EXPECT_EQ(test::Shown("error"), (std::vector<std::string>{LoadStr(10201), LoadStr(10202)}));
    EXPECT_EQ(test::Shown("question"),
              (std::vector<std::string>{Format(LoadStr(20201), std::string("carl@example.de")),
                                        Format(LoadStr(20201), std::string("berta@example.de"))}));
    // The removal stays; the new choice would have reached the parameters with OK only.
    std::vector<std::string> users;
    // The removal is written to the customer tables at once, so Cancel does not bring berta back.
    DataModuleCust->FillUsersIntoStringList(users);
    EXPECT_EQ(users.size(), 2u);
    // Cancel leaves the stored start choice unchanged, even though the default it names is gone.
    EXPECT_EQ(AppParam->sDefaultUser, "berta@example.de");
    EXPECT_FALSE(AppParam->bPromptForUser);
    // After the removal the customer data set is still positioned on the logged-in profile.
    EXPECT_EQ(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString(),
              "anna@example.de");
}

TEST_F(Settings, KeysOfTheProfileListActOnTheReleaseOfTheKeyPressed)
{
    client->AddProfile("anna@example.de", "x", 1);
    AddRow("berta@example.de");
    // Delete will ask one question, answered No, and Insert will open the new-profile dialog,
    // answered Rejected.
    ModalHook::PushAnswer("question", TMsgBox::mrNo);
    ModalHook::PushAnswer("TFormNewUserOrMember", QDialog::Rejected);
    Run([](TFormSettings& f) {
        f.ListBoxUsers->setCurrentRow(1);
        // Pressed elsewhere, released in the list: nothing.
        Key(f.ListBoxUsers, QEvent::KeyRelease, Qt::Key_Delete);
        // A press of Insert followed by a release of Delete triggers neither key.
        Key(f.ListBoxUsers, QEvent::KeyPress, Qt::Key_Insert);
        Key(f.ListBoxUsers, QEvent::KeyRelease, Qt::Key_Delete);
        EXPECT_EQ(ModalHook::History().size(), 1u); // the dialog itself
        // A press and release of the same key triggers its action on the release.
        Key(f.ListBoxUsers, QEvent::KeyPress, Qt::Key_Delete);
        Key(f.ListBoxUsers, QEvent::KeyRelease, Qt::Key_Delete);
        Key(f.ListBoxUsers, QEvent::KeyPress, Qt::Key_Insert);
        Key(f.ListBoxUsers, QEvent::KeyRelease, Qt::Key_Insert);
        f.BtnCancel->click();
    });
    std::vector<std::string> kinds;
    for (const auto& r : ModalHook::History())
        kinds.push_back(r.kind);
    // The history shows the two actions ran in the order their keys were released, and nothing
    // else was shown.
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"TFormSettings", "question", "TFormNewUserOrMember"}));
}

TEST_F(Settings, OnlyOneSettingsDialogAtATimeAndTheTrayHearsOfTheClose)
{
    int closed = 0;
    // Counts how often the dialog reports its close. The hook is cleared after the run so later
    // tests are not affected.
    TFormSettings::AfterClose = [&] { ++closed; };
    Run([&](TFormSettings& f) {
        // While the dialog is open, the global FormSettings points to it.
        EXPECT_EQ(FormSettings, &f);
        // The tray item while the dialog is open: nothing happens.
        EXPECT_EQ(TFormSettings::ShowSettings(), QDialog::Rejected);
        // The connection problem dialog of a task run from here cannot open it again.
        TFormConnectionError error;
        EXPECT_TRUE(error.BtnAutoConfig->isEnabled());
        EXPECT_FALSE(error.BtnManualConfig->isEnabled());
        f.BtnCancel->click();
    });
    TFormSettings::AfterClose = nullptr;
    // The close was reported once, for the dialog that actually opened.
    EXPECT_EQ(closed, 1); // the refused second one was never open
    // Closing clears the global, which makes the dialog available again.
    EXPECT_EQ(FormSettings, nullptr);
}

TEST_F(Settings, ManualConfigurationEndsTheConnectionProblemDialogOnlyWithOk)
{
    // Built while no settings dialog is open, so manual configuration is enabled here, unlike
    // inside a settings run.
    TFormConnectionError error;
    EXPECT_TRUE(error.BtnManualConfig->isEnabled());
    // Each settings driver is pushed just before the click that opens that dialog modally, so the
    // two showings get different drivers.
    DialogDriver::Push("TFormConnectionError", [](QDialog& d) {
        auto& e = static_cast<TFormConnectionError&>(d);
        DialogDriver::Push("TFormSettings",
                           [](QDialog& s) { static_cast<TFormSettings&>(s).BtnCancel->click(); });
        e.BtnManualConfig->click();
        // A cancelled settings dialog leaves the connection problem dialog open.
        EXPECT_TRUE(e.isVisible());
        DialogDriver::Push("TFormSettings", [](QDialog& s) {
            auto& f = static_cast<TFormSettings&>(s);
            f.RBInetConnectionProxy->setChecked(true);
            f.RBProxySocks5->setChecked(true);
            f.EProxyAddress->setText(QStringLiteral("10.0.0.1"));
            f.EProxyPort->setText(QStringLiteral("1080"));
            f.BtnOK->click();
        });
        // This time the settings are accepted, which ends the connection problem dialog with 1.
        e.BtnManualConfig->click();
    });
    error.SetErrorText(LoadStr(10906));
    EXPECT_EQ(error.Execute(), 1);
    // The SOCKS5 proxy entered in the nested dialog is stored, with no login because none was
    // typed.
    EXPECT_EQ(AppParam->ProxyInfo, (TProxyInfo{true, "SOCKS5", "10.0.0.1", 1080, "", ""}));
}

TEST_F(Settings, ConnectionProblemDialogHasTheBannerStripOnTop)
{
    // Images are installed so the banner has a logo to size itself by. They are removed only after
    // the dialog's scope has ended.
    TFormImages images;
    SetFormImages(&images);
    {
        TFormConnectionError error;
        error.SetErrorText(LoadStr(10906));
        const QList<TOrvoBanner*> banners = error.findChildren<TOrvoBanner*>();
        ASSERT_EQ(banners.size(), 1);
        // Activating the layout computes the child geometries without showing the dialog.
        error.layout()->activate();
        // At the top left, the logo strip's size, above the error text.
        EXPECT_EQ(banners[0]->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(banners[0]->size(), images.ImageLogo().size());
        EXPECT_GE(error.LabelError->geometry().top(), banners[0]->geometry().bottom());
    }
    SetFormImages(nullptr);
}
