// The logo page in the SMS page's stack: "Logos" opens the catalog, the chosen logo takes the
// stack and closes the free and formatting options, cancelling gives the text message back.
#include "data/datamodulesms.h"
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/logopage.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "shell/mediapages.h"
#include "sms/formsmspage.h"
#include "tests/data/dataenv.h"
#include "tests/sms/smstest.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace riz {
namespace {

// One fixed moment is given both to Clock::SetNow and to the catalog's update stamps, so the clock
// and the catalog agree on the same time.
constexpr double kNow = 46000.5;

// Clicks the centre of row 0 in the viewport, so the list reacts to a real mouse click, as a
// user's would, rather than just having its current row set; it assumes the list already shows a
// row.
void ClickFirst(QListWidget* list)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
}

class MediaPages : public ::testing::Test
{
protected:
    // The Qt application exists before any widget, and the catalog rows are in place before the
    // form is built and refreshed.
    void SetUp() override
    {
        test::GuiApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::SetNow(kNow);
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-mediapages"));
        env->Start(true);
        test::LogInProfile("+49 172 5555555");
        // A catalog fetched today: the dialogs need no server.
        AppParam->dtLogoCategoriesLastUpdated = kNow;
        // One category with ID 1 and one logo whose CATEGORY 1 points at it, so the first row of
        // each dialog is "Liebe" and then "Herz".
        TClientDataSet& c = DataModuleSMS->CDSLogoCategory;
        c.Append();
        c.FieldByName("ID").SetAsInteger(1);
        c.FieldByName("TYPE").SetAsString("NOL_NGG");
        c.FieldByName("NAME").SetAsString("Liebe");
        c.FieldByName("LAST_UPDATED").SetAsDateTime(kNow);
        c.Post();
        TClientDataSet& l = DataModuleSMS->CDSLogos;
        l.Append();
        l.FieldByName("ID").SetAsInteger(55);
        l.FieldByName("NAME").SetAsString("Herz");
        l.FieldByName("CATEGORY").SetAsInteger(1);
        l.Post();

        form = std::make_unique<TFormSMSPage>();
        TSMSPage::THooks hooks;
        // InstallMediaPages fills the hooks and returns the logo page; only afterwards are the
        // hooks moved into the page.
        logoPage = InstallMediaPages(*form, hooks);
        form->Page().InstallHooks(std::move(hooks));
        form->resize(549, 322);
        form->show();
        // Reset, then refresh, so each test starts from the plain text-message state.
        form->ResetSMSPage();
        form->RefreshSMSPage();
    }
    void TearDown() override
    {
        // The form goes before the data environment it was built on.
        form.reset();
        env.reset();
        Clock::Reset();
        // An answer queued with ModalHook but never used fails the test.
        EXPECT_FALSE(ModalHook::HasPending());
        DialogDriver::Clear();
    }
    // Queues one handler per dialog class, catalog first, then logo; each clicks its first row and
    // rejects only if that click left the dialog open.
    void ChooseHerzInTheCatalog()
    {
        DialogDriver::Push("TFormLogoCategory", [](QDialog& d) {
            ClickFirst(static_cast<TFormLogoCategory&>(d).LVCategory1);
            if (d.isVisible())
                d.reject();
        });
        DialogDriver::Push("TFormLogo", [](QDialog& d) {
            ClickFirst(static_cast<TFormLogo&>(d).LVLogo);
            if (d.isVisible())
                d.reject();
        });
    }
    // The page on top of the notebook's stack.
    QWidget* Shown() const { return form->Notebook->currentWidget(); }

    std::unique_ptr<test::TDataEnvironment> env;
    std::unique_ptr<TFormSMSPage> form;
    // Set by InstallMediaPages; the test checks that it is the widget inside the "logo" stack
    // page.
    TLogoPage* logoPage = nullptr;
};

TEST_F(MediaPages, ChosenLogoTakesTheStackAndCancelGivesTheTextBack)
{
    QTest::keyClicks(form->MMessage, QStringLiteral("Hallo"));
    // The free mode on: a logo must take it off again, sender and send time included.
    form->CBFree->click();
    ASSERT_TRUE(form->CBFree->isChecked());
    // With the free mode on, a part holds 130 characters; choosing a logo must bring this back to
    // 160 and check RBMySelf.
    ASSERT_EQ(DataModuleSMS->CharsPerPart, 130);
    ASSERT_FALSE(form->CBDontCutLastWord->isEnabled());
    ASSERT_TRUE(form->BtnLogos->isEnabled());

    ChooseHerzInTheCatalog();
    // The handlers were queued beforehand, since the catalog opens modally inside this click.
    form->BtnLogos->click();
    EXPECT_EQ(Shown(), form->StackPage("logo"));
    EXPECT_EQ(Shown()->findChild<TLogoPage*>(), logoPage);
    EXPECT_EQ(DataModuleSMS->SendOption, "logo");
    EXPECT_EQ(logoPage->LLogoName->text(), QStringLiteral("Herz"));
    EXPECT_FALSE(form->CBFree->isChecked());
    EXPECT_FALSE(form->CBFree->isEnabled());
    EXPECT_FALSE(form->LFree->isEnabled());
    EXPECT_FALSE(form->CBDontCutLastWord->isEnabled());
    EXPECT_EQ(DataModuleSMS->CharsPerPart, 160);
    EXPECT_TRUE(form->RBMySelf->isChecked());

    // Before the send flow starts: the confirmation text becomes the message.
    logoPage->RBGroupGraphic->setChecked(true);
    // PrepareSend writes the confirmation both into the page's MMessage model and into the visible
    // editor.
    logoPage->PrepareSend();
    EXPECT_EQ(form->Page().MMessage.Text, "Gruppengrafik \"Herz\" versendet.");
    EXPECT_EQ(form->MMessage->toPlainText(), QStringLiteral("Gruppengrafik \"Herz\" versendet."));

    logoPage->BtnCancel->click();
    EXPECT_EQ(Shown(), form->StackPage("sms"));
    EXPECT_EQ(DataModuleSMS->SendOption, "sms");
    // The confirmation text had replaced "Hallo"; after the cancel the field is empty and the
    // counter is back at the full 160.
    EXPECT_TRUE(form->MMessage->toPlainText().isEmpty());
    EXPECT_EQ(form->LLeft->text(), QStringLiteral("160"));
    EXPECT_TRUE(form->CBFree->isEnabled());
    EXPECT_TRUE(form->LFree->isEnabled());
    EXPECT_TRUE(form->CBDontCutLastWord->isEnabled());
}

TEST_F(MediaPages, ACatalogClosedWithoutChoiceLeavesTheTextMessage)
{
    // The catalog is rejected without a click, so the logo dialog never opens and needs no
    // handler.
    DialogDriver::Push("TFormLogoCategory", [](QDialog& d) { d.reject(); });
    QTest::keyClicks(form->MMessage, QStringLiteral("Hallo"));
    form->BtnLogos->click();
    EXPECT_EQ(Shown(), form->StackPage("sms"));
    EXPECT_EQ(DataModuleSMS->SendOption, "sms");
    EXPECT_EQ(form->MMessage->toPlainText(), QStringLiteral("Hallo"));
    EXPECT_TRUE(form->CBFree->isEnabled());
}

} // namespace
} // namespace riz
