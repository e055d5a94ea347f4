// The logo page and the media selection: choosing a logo, the kind to send it as, the
// confirmation text that stands for it, cancelling, restoring a queue entry, and what the send
// task's request then carries.
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/logopage.h"
#include "media/mediaselection.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/media/mediatest.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <map>

using namespace riz;
using namespace riz::test;

namespace {

// The SMS page as the logo page sees it.
struct FakeSmsPage final : TSmsPageHost
{
    void ShowSmsPage(const std::string& name) override { page = name; }
    void ApplySendOptions(const TSendOptions& o) override { options = o; }
    bool FreeSmsChecked() const override { return freeChecked; }
    void SetMessageText(const std::string& t) override { text = t; }

    std::string page = "sms";
    TSendOptions options;
    bool freeChecked = false;
    std::string text = "Hallo";
};

class LogoPage : public MediaUnit
{
protected:
    void SetUp() override
    {
        MediaUnit::SetUp();
        page = std::make_unique<TLogoPage>(host);
        // A fixed size on a shown page gives the layout that the geometry checks in the first test
        // rely on.
        page->resize(549, 300);
        page->show();
        TDataModuleSMS& sms = *DataModuleSMS;
        sms.SendOption = "sms";
        sms.SmsText = "Hallo";
        sms.SmsSender = "Anna";
    }
    void TearDown() override
    {
        // The page is destroyed before the base fixture's own teardown runs, so it is gone before
        // whatever that teardown clears.
        page.reset();
        MediaUnit::TearDown();
    }

    // Sends to one German mobile number; the request's parameters by name.
    std::map<std::string, std::string> Send()
    {
        // Each send goes to exactly one receiver, since any receivers left from an earlier send
        // are emptied first. RESPONSE_CODE starts at -1, the same value the end-to-end test
        // expects to find after a successful send.
        TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
        r.EmptyDataSet();
        r.Append();
        r.FieldByName("RECEIVER_ID").SetAsInteger(1);
        r.FieldByName("RECEIVER_NUMBER").SetAsString("+491725555555");
        r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
        r.Post();
        // The canned answer carries result code 0, two int values and a table that pairs receiver
        // 1 with the queue ids "17,".
        const std::string answer =
            AnswerText(0, {TCSParam::Int("have_free", 5), TCSParam::Int("remaining_credits", 900),
                           TCSParam::Table("sms_queue_ids", CellTable({"receiver_id", "queue_ids"},
                                                                      {{I(1), T("17,")}}))});
        // Runs send task 50441 against that canned answer and expects result code 0 from it.
        EXPECT_EQ(Run(50441, answer), 0);
        std::map<std::string, std::string> params;
        const TCSDataString request = LastRequest();
        // receivers is recorded with an empty value, so tests can only check that it is present.
        // own_logo_data is read as a stream because it carries the picture bytes compared with
        // LogoBitmap below. Every other parameter is read as a string.
        for (const auto& p : request.Params)
            params[p->Name] = p->Name == "receivers"       ? ""
                              : p->Name == "own_logo_data" ? request.GetParam(p->Name).AsStream()
                                                           : request.GetParam(p->Name).AsString();
        return params;
    }
    static void SelectLogo(std::int32_t id, const std::string& name, bool own = false,
                           const std::string& ownData = {})
    {
        // Sets the module values the chooser dialogs would set, without opening them. By default
        // the logo comes from the catalog and has no picture of its own.
        TDataModuleSMS& sms = *DataModuleSMS;
        sms.SendOption = "logo";
        sms.OptionId = id;
        sms.OptionName = name;
        sms.OwnLogo = own;
        sms.OwnLogoData = ownData;
    }
    // Loads a queue entry into the send values, as the send flow does.
    static void LoadQueueEntry(const std::string& option, const std::string& type, bool own,
                               const std::string& name, const std::string& data = {})
    {
        // QUEUE_ID is the record count plus one, so entries appended within one test stay
        // distinct. OPTION_ID is always 77, which is the id the restore test stores with PutItem.
        TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
        q.Append();
        q.FieldByName("QUEUE_ID").SetAsInteger(q.RecordCount() + 1);
        q.FieldByName("SMS_TEXT").SetAsString("aus der Warteschlange");
        q.FieldByName("SEND_OPTION").SetAsString(option);
        q.FieldByName("OPTION_ID").SetAsInteger(77);
        q.FieldByName("OPTION_TYPE").SetAsString(type);
        q.FieldByName("OPTION_NAME").SetAsString(name);
        q.FieldByName("OWN_LOGO").SetAsBoolean(own);
        q.FieldByName("OWN_LOGO_DATA").SetAsString(data);
        q.Post();
        // Copies the current queue record into the module's send values. Restore is called only
        // after this step.
        DataModuleSMS->LoadQueueEntry();
    }
    bool PreviewShown() const
    {
        // A null pixmap means no picture was loaded. That happens for an empty picture and for a
        // logo that cannot be found.
        const QPixmap p = page->ImageLogo->pixmap();
        return !p.isNull();
    }

    FakeSmsPage host;
    std::unique_ptr<TLogoPage> page;
};

TEST_F(LogoPage, HerzChosenAsGroupGraphicIsSentWithItsConfirmationText)
{
    // The categories are marked as updated at kNow, so the dialog works from the category put
    // here.
    AppParam->dtLogoCategoriesLastUpdated = kNow;
    PutCategory({1, "NOL_NGG", "Liebe", ""}, kNow);
    PutItem(1, {55, "NOL", "Herz", LogoBitmap(30)});
    // Free SMS starts checked, so the options check below shows that choosing a logo turns it off
    // anyway.
    host.freeChecked = true;
    // Dialog handlers are queued in the order the dialogs open: the category list first, then the
    // logo list. Each handler clicks the first entry, under a RejectAtEnd guard.
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogoCategory&>(d);
        ClickItem(f.LVCategory1, f.LVCategory1->model()->index(0, 0));
    });
    DialogDriver::Push("TFormLogo", [](QDialog& d) {
        RejectAtEnd close{d};
        auto& f = static_cast<TFormLogo&>(d);
        ClickItem(f.LVLogo, f.LVLogo->model()->index(0, 0));
    });
    ASSERT_TRUE(page->ChooseLogo());
    EXPECT_EQ(DataModuleSMS->SendOption, "logo");
    EXPECT_EQ(host.page, "logo");
    EXPECT_EQ(page->LLogoName->text(), QStringLiteral("Herz"));
    // The free SMS is unchecked and closed, the formatting too.
    EXPECT_EQ(host.options, (TSendOptions{false, false, false}));
    // The logo lies on the phone's display, its white transparent.
    EXPECT_EQ(page->ImagePhone->size(), QSize(112, 88));
    EXPECT_EQ(page->ImageLogo->geometry(), QRect(20, 27, 72, 14));
    ASSERT_TRUE(PreviewShown());
    const QImage logo = page->ImageLogo->pixmap().toImage();
    // One probe pixel is expected fully opaque and the other fully transparent, the second
    // standing for white in the test bitmap.
    EXPECT_EQ(logo.pixelColor(5, 6).alpha(), 255);
    EXPECT_EQ(logo.pixelColor(60, 1).alpha(), 0);

    // The radio button is checked after the dialogs close. PrepareSend reads it at that point,
    // giving type NGG even though the item was stored as NOL.
    page->RBGroupGraphic->setChecked(true);
    const std::string expected = "Gruppengrafik \"Herz\" versendet.";
    EXPECT_EQ(page->PrepareSend(), expected);
    // The text resource holds a %s placeholder that PrepareSend fills with the logo name.
    EXPECT_EQ(LoadStr(52032), "Gruppengrafik \"%s\" versendet.");
    EXPECT_EQ(DataModuleSMS->OptionType, "NGG");
    EXPECT_EQ(DataModuleSMS->SmsText, expected);
    EXPECT_EQ(host.text, expected);

    // A catalog logo is sent by its item id 55 and carries no own_logo_data.
    const auto params = Send();
    EXPECT_EQ(params.at("sms_text"), expected);
    EXPECT_EQ(params.at("send_option"), "logo");
    EXPECT_EQ(params.at("option_id"), "55");
    EXPECT_EQ(params.at("logo_type"), "NGG");
    EXPECT_EQ(params.count("own_logo_data"), 0u);
}

TEST_F(LogoPage, ConfirmationTextsStandForTheMessage)
{
    struct Case
    {
        const char* option;
        bool own;
        bool operatorLogo;
        const char* name;
        std::string text; // empty: the message text stays
        const char* type;
    };
    // Own logos show only the part after the last backslash, and a % in a name stays as it is. A
    // sound has no logo type, so OptionType stays "-". For sms and text the message text is kept.
    const Case cases[] = {
        {"logo", false, true, "Sonne", "Operatorlogo \"Sonne\" versendet.", "NOL"},
        {"logo", false, false, "Sonne", "Gruppengrafik \"Sonne\" versendet.", "NGG"},
        {"logo", true, true, "C:\\Bilder\\mein.bmp", "Eigenes Logo \"mein.bmp\" versendet.", "NOL"},
        {"logo", true, false, "mein 100%.bmp", "Eigenes Logo \"mein 100%.bmp\" versendet.", "NGG"},
        {"sound", false, false, "F\xFCr Elise", "Klingelton \"F\xFCr Elise\" versendet.", "-"},
        {"sms", false, false, "Sonne", "", "-"},
        {"text", false, true, "Sonne", "", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.name);
        SelectLogo(3, c.name, c.own);
        // SendOption is set after SelectLogo, because SelectLogo always sets it to "logo".
        DataModuleSMS->SendOption = c.option;
        // OptionType is reset to "-" in each round, so a type written by PrepareSend shows up.
        DataModuleSMS->OptionType = "-";
        DataModuleSMS->SmsText = "Hallo";
        host.text = "Hallo";
        (c.operatorLogo ? page->RBOperatorLogo : page->RBGroupGraphic)->setChecked(true);
        EXPECT_EQ(page->PrepareSend(), c.text);
        EXPECT_EQ(DataModuleSMS->SmsText, c.text.empty() ? "Hallo" : c.text);
        EXPECT_EQ(host.text, c.text.empty() ? "Hallo" : c.text);
        EXPECT_EQ(DataModuleSMS->OptionType, c.type);
    }
}

TEST_F(LogoPage, RestoredLogoChecksGroupGraphicForAnyKindButNol)
{
    struct Case
    {
        const char* option;
        const char* type;
        bool logoPage;
        bool operatorLogo;
        TSendOptions options;
    };
    // Only the exact upper-case "NOL" checks the operator logo, while lower case, empty and NGG
    // check the group graphic. sound and sms never open the logo page, and sms gets its options
    // with free SMS on.
    const Case cases[] = {
        {"logo", "NOL", true, true, {false, false, false}},
        {"logo", "NGG", true, false, {false, false, false}},
        {"logo", "", true, false, {false, false, false}},
        {"logo", "nol", true, false, {false, false, false}},
        {"sound", "NOL", false, false, {false, false, false}},
        {"sms", "NOL", false, false, {true, true, false}},
    };
    // Item 77 matches the OPTION_ID that LoadQueueEntry writes, so each restored logo is found
    // together with its picture.
    PutItem(1, {77, "NOL", "Herz", LogoBitmap(30)});
    host.freeChecked = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.type);
        // Page and name are reset in each round, so a restore that changes nothing is noticed.
        host.page = "sms";
        page->LLogoName->clear();
        // The other radio button is checked before, so that a restore must change it.
        (c.operatorLogo ? page->RBGroupGraphic : page->RBOperatorLogo)->setChecked(true);
        LoadQueueEntry(c.option, c.type, false, "Herz");
        page->Restore();
        EXPECT_EQ(host.page, c.logoPage ? "logo" : "sms");
        EXPECT_EQ(host.options, c.options);
        if (!c.logoPage)
            continue;
        EXPECT_EQ(page->RBOperatorLogo->isChecked(), c.operatorLogo);
        EXPECT_EQ(page->RBGroupGraphic->isChecked(), !c.operatorLogo);
        EXPECT_EQ(page->LLogoName->text(), QStringLiteral("Herz"));
        EXPECT_TRUE(PreviewShown());
    }
}

TEST_F(LogoPage, CancelGoesBackToTextAndTheNextSendCarriesNoLogo)
{
    PutItem(1, {55, "NOL", "Herz", LogoBitmap(30)});
    SelectLogo(55, "Herz");
    host.page = "logo";
    // ShowLogo and SetSendOptions leave the page in the state ChooseLogo would, without running
    // the dialogs.
    page->ShowLogo();
    page->SetSendOptions();
    ASSERT_EQ(host.options, (TSendOptions{false, false, false}));

    // Cancel switches back to the sms page and empties the message text in both the module and the
    // host. The options it applies, {true,false,true}, are those SendOptionsFor gives "sms" with
    // free SMS unchecked.
    page->BtnCancel->click();
    EXPECT_EQ(host.page, "sms");
    EXPECT_EQ(DataModuleSMS->SendOption, "sms");
    EXPECT_EQ(DataModuleSMS->SmsText, "");
    EXPECT_EQ(host.text, "");
    EXPECT_EQ(host.options, (TSendOptions{true, false, true}));

    DataModuleSMS->SmsText = "Bis heute Abend";
    const auto params = Send();
    EXPECT_EQ(params.at("sms_text"), "Bis heute Abend");
    // Once the option is sms again, none of the four logo parameters are sent.
    for (const char* name : {"send_option", "option_id", "logo_type", "own_logo_data"})
        EXPECT_EQ(params.count(name), 0u) << name;
}

TEST_F(LogoPage, OwnLogoFromTheQueueSendsItsPictureAndNoId)
{
    // An empty picture: an empty preview, and the send carries no catalog id.
    LoadQueueEntry("logo", "NOL", true, "C:\\Eigene Bilder\\mein.bmp");
    // The queue entry's empty OWN_LOGO_DATA leaves no preview, yet the name is still cut down to
    // the file name.
    page->Restore();
    EXPECT_EQ(host.page, "logo");
    EXPECT_EQ(page->LLogoName->text(), QStringLiteral("mein.bmp"));
    EXPECT_FALSE(PreviewShown());
    EXPECT_EQ(page->PrepareSend(), "Eigenes Logo \"mein.bmp\" versendet.");
    auto params = Send();
    // The own logo carries no option_id even though the queue entry held 77. own_logo_data is sent
    // even when it is empty.
    EXPECT_EQ(params.count("option_id"), 0u);
    EXPECT_EQ(params.at("send_option"), "logo");
    EXPECT_EQ(params.at("logo_type"), "NOL");
    EXPECT_EQ(params.at("own_logo_data"), "");

    // With a picture it is shown and sent.
    const std::string picture = LogoBitmap(50);
    LoadQueueEntry("logo", "NGG", true, "mein.bmp", picture);
    page->Restore();
    EXPECT_TRUE(PreviewShown());
    EXPECT_TRUE(page->RBGroupGraphic->isChecked());
    // PrepareSend writes the NGG type before the send. Its return text is not checked here.
    page->PrepareSend();
    params = Send();
    EXPECT_EQ(params.count("option_id"), 0u);
    EXPECT_EQ(params.at("own_logo_data"), picture);
    EXPECT_EQ(params.at("logo_type"), "NGG");

    // "Anderes Logo auswählen", and the catalog cancelled: still the own logo, shown and sent.
    AppParam->dtLogoCategoriesLastUpdated = kNow;
    PutCategory({1, "NOL_NGG", "Liebe", ""}, kNow);
    // The category dialog is cancelled at once. HasPending being false afterwards shows that the
    // dialog did open and used this handler.
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) { d.reject(); });
    page->BtnOtherLogo->click();
    EXPECT_FALSE(DialogDriver::HasPending("TFormLogoCategory"));
    EXPECT_EQ(host.page, "logo");
    EXPECT_TRUE(DataModuleSMS->OwnLogo);
    EXPECT_EQ(page->PrepareSend(), "Eigenes Logo \"mein.bmp\" versendet.");
    params = Send();
    EXPECT_EQ(params.count("option_id"), 0u);
    EXPECT_EQ(params.at("own_logo_data"), picture);
}

TEST_F(LogoPage, ALogoNoLongerInTheCacheShowsNothingAndIsSentAllTheSame)
{
    // The two items sit in categories 2 and 3.
    PutItem(2, {21, "NOL", "Sonne", LogoBitmap(20)});
    PutItem(3, {31, "NOL", "Leer", ""});
    // Found whatever category the item table shows.
    DataModuleSMS->SetCategoryFilter(3);
    // The filter is set to category 3, yet ShowLogo still finds id 21 in category 2 and leaves the
    // filter empty.
    SelectLogo(21, "Sonne");
    page->ShowLogo();
    EXPECT_TRUE(PreviewShown());
    EXPECT_TRUE(DataModuleSMS->CDSLogos.Filter().Empty());
    // An item with an empty picture, and one that is gone.
    for (std::int32_t id : {31, 999}) {
        SelectLogo(id, "Weg");
        page->ShowLogo();
        EXPECT_FALSE(PreviewShown()) << id;
    }
    // The last selection, 999, is still sent with its id and type NOL.
    page->PrepareSend();
    const auto params = Send();
    EXPECT_EQ(params.at("option_id"), "999");
    EXPECT_EQ(params.at("logo_type"), "NOL");
}

TEST(MediaSelection, SendOptionsQueueValuesAndSendErrorTexts)
{
    struct OptionsCase
    {
        const char* option;
        bool freeChecked;
        TSendOptions expected;
    };
    // logo and sound clear all three options whatever the free SMS state is. sms gives
    // {true,true,false} with free SMS checked and {true,false,true} without. text is treated like
    // sms with free SMS unchecked.
    const OptionsCase options[] = {
        {"logo", true, {false, false, false}}, {"sound", false, {false, false, false}},
        {"sms", true, {true, true, false}},    {"sms", false, {true, false, true}},
        {"text", false, {true, false, true}},
    };
    for (const OptionsCase& c : options)
        EXPECT_EQ(SendOptionsFor(c.option, c.freeChecked), c.expected) << c.option;

    // text is queued as sms, and the other options are queued unchanged.
    EXPECT_EQ(QueueSendOption("sms"), "sms");
    EXPECT_EQ(QueueSendOption("text"), "sms");
    EXPECT_EQ(QueueSendOption("logo"), "logo");
    EXPECT_EQ(QueueSendOption("sound"), "sound");

    // Codes 104 and 105 map to text ids, while 83 and -1 map to 0.
    EXPECT_EQ(MediaSendErrorTextId(104), 11609);
    EXPECT_EQ(MediaSendErrorTextId(105), 11610);
    EXPECT_EQ(MediaSendErrorTextId(83), 0);
    EXPECT_EQ(MediaSendErrorTextId(-1), 0);
    // rfind at position 0 checks that the text begins with this sentence.
    EXPECT_EQ(
        LoadStr(11610).rfind("Das Logo kann nicht zu diesem Empf\xE4nger gesendet werden.", 0), 0u);
}

TEST_F(LogoPage, SelectionSurvivesTheQueue)
{
    struct Case
    {
        const char* option;
        bool own;
        const char* stored;
    };
    // text is stored as sms. A picture is stored only for own logos.
    const Case cases[] = {{"text", false, "sms"},
                          {"logo", true, "logo"},
                          {"logo", false, "logo"},
                          {"sound", false, "sound"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << c.own);
        SelectLogo(42, "Drei Herzen", c.own, c.own ? LogoBitmap(12) : "");
        DataModuleSMS->SendOption = c.option;
        DataModuleSMS->OptionType = "NGG";
        TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
        q.Append();
        // StoreMediaSelection writes into the appended record before Post.
        StoreMediaSelection(q);
        q.Post();
        EXPECT_EQ(q.FieldByName("SEND_OPTION").AsString(), c.stored);
        EXPECT_EQ(q.FieldByName("OWN_LOGO_DATA").AsString().empty(), !c.own);
        // The module values are cleared, so LoadQueueEntry must bring each one back from the
        // stored record.
        SelectLogo(0, "", false);
        DataModuleSMS->OptionType.clear();
        DataModuleSMS->LoadQueueEntry();
        EXPECT_EQ(DataModuleSMS->SendOption, c.stored);
        EXPECT_EQ(DataModuleSMS->OptionId, 42);
        EXPECT_EQ(DataModuleSMS->OptionName, "Drei Herzen");
        EXPECT_EQ(DataModuleSMS->OptionType, "NGG");
        EXPECT_EQ(DataModuleSMS->OwnLogo, c.own);
        EXPECT_EQ(DataModuleSMS->OwnLogoData, c.own ? LogoBitmap(12) : "");
    }
}

} // namespace
