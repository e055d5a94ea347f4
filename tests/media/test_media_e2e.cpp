// Logos and ringtones against a real riz-service with its seeded catalog: a logo chosen in
// the dialogs reaches the simulated phone, the cache ages decide what the service is asked
// for, and the preview of a seeded tune plays.
#include "data/datamodulecust.h"
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/formring.h"
#include "media/logopage.h"
#include "media/mediaplayercontrol.h"
#include "media/nokiaringtone.h"
#include "media/ringtonepreview.h"
#include "media/wave.h"
#include "platform/text.h"
#include "tests/media/mediatest.h"
#include "tests/service/serviceclient.h"
#include "tests/support/serviceprocess.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

using namespace riz;
using namespace riz::test;

namespace {

struct PageStub final : TSmsPageHost
{
    // Records only the page and the text. Send options are ignored and free SMS always reads
    // unchecked.
    void ShowSmsPage(const std::string& name) override { page = name; }
    void ApplySendOptions(const TSendOptions&) override {}
    bool FreeSmsChecked() const override { return false; }
    void SetMessageText(const std::string& t) override { text = t; }
    std::string page, text;
};

// The entry with that caption in a list, or an invalid index.
QModelIndex Find(QAbstractItemView* view, const QString& caption)
{
    // Matches the display text exactly and returns the first hit only, searching from row 0.
    const auto found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                            Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// Clicks the category of that name in whichever of the two lists holds it.
void ClickCategory(TFormLogoCategory& f, const QString& name)
{
    // Categories can be split across two lists. The test fails when neither list holds the name.
    for (QListWidget* list : {f.LVCategory1, f.LVCategory2}) {
        const QModelIndex at = Find(list, name);
        if (at.isValid()) {
            ClickItem(list, at);
            return;
        }
    }
    ADD_FAILURE() << "no category " << name.toStdString();
}

class MediaE2E : public ::testing::Test
{
protected:
    static constexpr const char* kEmail = "lena@example.de";
    static constexpr const char* kPassword = "Herbst2026";
    // The clock counts in days, and the cache test adds whole days to this start value.
    static constexpr double kStart = 46000.5;

    void SetUp() override
    {
        // Hooks, dialogs and the fake clock are reset first. Then a service process is started and
        // an account is registered, confirmed and given 1000 credits on it. Finally a client
        // profile is set up for that account.
        EnsureApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::Reset();
        service = std::make_unique<ServiceProcess>();
        // Stops the test when the service could not start, printing the service's error.
        ASSERT_TRUE(service->Running()) << service->Error();
        ServiceClient helper(service->Host(), service->Port());
        const auto id = helper.Register(kEmail, kPassword);
        ASSERT_GT(id, 0);
        service->Confirm(kEmail);
        service->SetCredits(kEmail, 1000);
        client = std::make_unique<ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, static_cast<int>(id));
        SetCommunicationScreen(&client->Screen());
    }
    void TearDown() override
    {
        // The screen is unhooked before the client is destroyed, so no pointer to its screen stays
        // set.
        SetCommunicationScreen(nullptr);
        client.reset();
        Clock::Reset();
        EXPECT_FALSE(ModalHook::HasPending());
        DialogDriver::Clear();
    }
    // Counts the requests of that name that the service has received.
    std::size_t Requests(const std::string& name) const { return service->Requests(name).size(); }

    // Opens the logo catalog at the category of that name and goes back without choosing.
    void LookIntoCategory(const QString& name, int expectedLogos = -1)
    {
        // An expectedLogos of -1 skips the count check. Both dialogs end rejected, so Run must
        // return Rejected and nothing is chosen.
        DialogDriver::Push("TFormLogoCategory", [name](QDialog& d) {
            RejectAtEnd close{d};
            ClickCategory(static_cast<TFormLogoCategory&>(d), name);
        });
        DialogDriver::Push("TFormLogo", [expectedLogos](QDialog& d) {
            RejectAtEnd close{d};
            if (expectedLogos >= 0) {
                EXPECT_EQ(static_cast<TFormLogo&>(d).LVLogo->count(), expectedLogos);
            }
        });
        TFormLogoCategory form(TCatalogMode::Logo);
        EXPECT_EQ(form.Run(), QDialog::Rejected);
    }

    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ClientInstall> client;
};

TEST_F(MediaE2E, LogoChosenInTheCatalogReachesThePhoneAsThatLogo)
{
    PageStub host;
    TLogoPage page(host);
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogoCategory&>(d);
        // The seeded logo categories, no ringtone category.
        EXPECT_EQ(f.LVCategory1->count() + f.LVCategory2->count(), 3);
        EXPECT_FALSE(Find(f.LVCategory1, QStringLiteral("Klassik")).isValid());
        EXPECT_FALSE(Find(f.LVCategory2, QStringLiteral("Klassik")).isValid());
        ClickCategory(f, QStringLiteral("Liebe"));
    });
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogo&>(d);
        const QModelIndex herzen = Find(f.LVLogo, QStringLiteral("Herzen"));
        ASSERT_TRUE(herzen.isValid());
        // The entry has an icon, so its picture was loaded from the service.
        EXPECT_FALSE(f.LVLogo->item(herzen.row())->icon().isNull());
        ClickItem(f.LVLogo, herzen);
    });
    ASSERT_TRUE(page.ChooseLogo());
    EXPECT_EQ(host.page, "logo");
    EXPECT_FALSE(page.ImageLogo->pixmap().isNull());
    // The id the client chose is compared with the id in the service's database.
    const auto herzen = service->Query("SELECT id FROM logos WHERE name = 'Herzen'");
    ASSERT_EQ(herzen.size(), 1u);
    EXPECT_EQ(std::to_string(DataModuleSMS->OptionId), herzen[0][0]);

    page.RBGroupGraphic->setChecked(true);
    const std::string confirmation = page.PrepareSend();
    EXPECT_EQ(confirmation, "Gruppengrafik \"Herzen\" versendet.");
    TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
    r.Append();
    r.FieldByName("RECEIVER_ID").SetAsInteger(1);
    r.FieldByName("RECEIVER_NUMBER").SetAsString("+491725555555");
    r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
    r.Post();
    // Runs send task 50441 against the live service, not a canned answer.
    ASSERT_EQ(client->Execute(50441), 1);
    ASSERT_EQ(client->ResultCode(), 0);
    EXPECT_EQ(r.FieldByName("RESPONSE_CODE").AsInteger(), -1);

    // The simulated phone got exactly one logo message, shown by its group graphic name.
    const auto inbox = service->PhoneInbox("+491725555555");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].Kind, "logo");
    EXPECT_EQ(inbox[0].Text, "[Gruppengrafik Herzen]");
    // The service's history keeps the confirmation text for the message.
    const auto stored = service->Query("SELECT text, sms_type, option_id, logo_type FROM messages");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{confirmation, "logo", herzen[0][0], "NGG"}));
    // This one logo message took 30 credits.
    EXPECT_EQ(service->Credits(kEmail), 1000 - 30);
}

TEST_F(MediaE2E, CacheAgesDecideWhatTheServiceIsAskedFor)
{
    Clock::SetNow(kStart);
    // The seeded catalog holds 3 logos in Natur and 2 in Spaß. On the first look, one request of
    // each kind is made.
    LookIntoCategory(QStringLiteral("Natur"), 3);
    EXPECT_EQ(Requests("LOAD_LOGO_CATEGORIES"), 1u);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 1u);

    // Two days on: categories and items come from the cache.
    Clock::SetNow(kStart + 2);
    LookIntoCategory(QStringLiteral("Natur"), 3);
    EXPECT_EQ(Requests("LOAD_LOGO_CATEGORIES"), 1u);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 1u);

    // Four days on the items are fetched again; a category without cached items always is.
    Clock::SetNow(kStart + 4);
    LookIntoCategory(QStringLiteral("Natur"), 3);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 2u);
    // Spaß has no cached items yet, so its items are fetched now.
    LookIntoCategory(QStringLiteral("Spa\u00DF"), 2);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 3u);
    EXPECT_EQ(Requests("LOAD_LOGO_CATEGORIES"), 1u);

    // Eight days on the categories are fetched again, and with them go the cached items: the
    // items of "Natur", fetched four days ago, are fetched once more.
    Clock::SetNow(kStart + 8);
    LookIntoCategory(QStringLiteral("Natur"), 3);
    EXPECT_EQ(Requests("LOAD_LOGO_CATEGORIES"), 2u);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 4u);
}

TEST_F(MediaE2E, PreviewOfASeededTunePlaysAndOkChoosesIt)
{
    const auto elise = service->Query("SELECT id, data FROM logos WHERE name = 'F\xFCr Elise'");
    ASSERT_EQ(elise.size(), 1u);
    // The tune data stored by the service is turned into the wave expected for the preview at
    // 22050 Hz. Its size is later compared with the preview file.
    const auto expectedWave = MakeWave(TNokiaRingTone(elise[0][1]), 22050, true);
    ASSERT_TRUE(expectedWave);

    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogoCategory&>(d);
        EXPECT_EQ(f.LVCategory1->count() + f.LVCategory2->count(), 2); // ringtone categories
        ClickCategory(f, QStringLiteral("Klassik"));
    });
    bool played = false;
    DialogDriver::Push("TFormRing", [&](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormRing&>(d);
        const QModelIndex row = Find(f.LVRing, QStringLiteral("Für Elise"));
        ASSERT_TRUE(row.isValid());
        ClickItem(f.LVRing, row, true);
        // WaitFor polls until the player is playing. The result is checked after Run returns, so a
        // failure here does not stop the handler before it presses OK.
        played = WaitFor([&] { return f.MPlayer->IsPlaying(); });
        const std::string path = RingtonePreviewFile();
        EXPECT_EQ(std::filesystem::file_size(path), expectedWave->Size());
        // OK accepts both dialogs, so Run returns Accepted and the tune's id and name are set.
        f.BtnOK->click();
    });
    TFormLogoCategory form(TCatalogMode::Ringtone);
    EXPECT_EQ(form.Run(), QDialog::Accepted);
    EXPECT_TRUE(played) << "the player did not reach the playing state";
    EXPECT_EQ(std::to_string(DataModuleSMS->OptionId), elise[0][0]);
    EXPECT_EQ(DataModuleSMS->OptionName, "F\xFCr Elise");
    // The player has stopped once the dialog closed.
    EXPECT_FALSE(form.FormRing().MPlayer->IsPlaying());
    // Ringtones are loaded through the same two requests as logos, one of each.
    EXPECT_EQ(Requests("LOAD_LOGO_CATEGORIES"), 1u);
    EXPECT_EQ(Requests("LOAD_LOGOS"), 1u);
}

} // namespace
