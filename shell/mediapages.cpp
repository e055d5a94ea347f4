#include "shell/mediapages.h"

#include "media/formlogocategory.h"
#include "media/logopage.h"
#include "shell/formrizavivaze.h"
#include "shell/screenshot.h"
#include "sms/formsmspage.h"

#include <QVBoxLayout>

namespace riz {
namespace {

// The SMS page as the logo page sees it; it lives in the stack page beside the logo page.
class TSMSPageMediaHost final : public QObject, public TSmsPageHost
{
public:
    TSMSPageMediaHost(TFormSMSPage& form, QObject* parent) : QObject(parent), m_form(form) {}

    void ShowSmsPage(const std::string& name) override
    {
        m_form.Page().ShowStackPage(name);
        m_form.UpdateView();
    }
    void ApplySendOptions(const TSendOptions& options) override
    {
        TSMSPage& page = m_form.Page();
        if (page.CBFree.Checked && !options.FreeChecked) {
            // Through the page's handler, so that the free mode gives back the sender, the
            // send time and the part length it had taken.
            page.CBFree.Checked = false;
            page.CBFreeClick();
        }
        page.CBFree.Enabled = options.FreeEnabled;
        page.LFree.Enabled = options.FreeEnabled;
        page.CBDontCutLastWord.Enabled = options.FormatEnabled;
        m_form.UpdateView();
    }
    bool FreeSmsChecked() const override { return m_form.Page().CBFree.Checked; }
    void SetMessageText(const std::string& text) override
    {
        m_form.Page().SetMessageText(text);
        m_form.UpdateView();
    }

private:
    TFormSMSPage& m_form;
};

} // namespace

TLogoPage* InstallMediaPages(TFormSMSPage& smsPage, TSMSPage::THooks& hooks)
{
    QWidget* stackPage = smsPage.StackPage("logo");
    auto* host = new TSMSPageMediaHost(smsPage, stackPage);
    auto* logoPage = new TLogoPage(*host, stackPage);
    auto* layout = new QVBoxLayout(stackPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logoPage);
    hooks.BtnLogos = [logoPage] { logoPage->ChooseLogo(); };
    return logoPage;
}

void ArmRingtoneCatalog(TFormRIZAvivaze& form)
{
    if (qEnvironmentVariableIsEmpty("RIZ_AVIVAZE_RINGTONE_CATALOG"))
        return;
    TFormRIZAvivaze* f = &form;
    RunWhenLoggedInAndIdle(f, [f] {
        f->ShowMainWindow();
        TFormLogoCategory catalog(TCatalogMode::Ringtone, f);
        catalog.Run();
    });
}

} // namespace riz
