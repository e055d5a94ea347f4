#include "shell/webpage.h"

#include "platform/text.h"
#include "platform/trace.h"
#include "shell/offlinepage.h"
#include "widgets/formimages.h"

#include <QBuffer>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace riz {
namespace {

class TWebEngineView final : public IWebView
{
public:
    explicit TWebEngineView(QWidget* parent) : m_view(new QWebEngineView(parent))
    {
        // No English error page of the engine's: a failed load shows ours.
        m_view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        m_loaded = QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            // Our own page is shown from a data address; only real addresses are reported.
            if (m_view->url().scheme() == QLatin1String("data"))
                return;
            if (OnLoadFinished)
                OnLoadFinished(ok);
        });
    }
    // The view outlives this object by a moment (its parent deletes it).
    ~TWebEngineView() override { QObject::disconnect(m_loaded); }
    QWidget* Widget() override { return m_view; }
    void Navigate(const std::string& address) override
    {
        m_view->setUrl(QUrl::fromUserInput(ToQString(address)));
    }
    void Reload() override { m_view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache); }
    void ShowHtml(const QString& html) override { m_view->setHtml(html); }

private:
    QWebEngineView* m_view; // owned by the page through its parent
    QMetaObject::Connection m_loaded;
};

QByteArray LogoPng()
{
    QByteArray png;
    if (FormImages() && !FormImages()->ImageLogo.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        FormImages()->ImageLogo.save(&buffer, "PNG");
    }
    return png;
}

WebViewFactory& Factory()
{
    static WebViewFactory factory;
    return factory;
}

} // namespace

void SetWebViewFactory(WebViewFactory factory)
{
    Factory() = std::move(factory);
}

TWebPage::TWebPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TWebPage::~TWebPage() = default;

void TWebPage::EnsureBrowser()
{
    if (m_view)
        return;
    m_view = Factory() ? Factory()(this) : std::make_unique<TWebEngineView>(this);
    m_view->OnLoadFinished = [this](bool ok) { LoadFinished(ok); };
    layout()->addWidget(m_view->Widget());
    if (!m_address.empty())
        m_view->Navigate(m_address);
}

void TWebPage::Navigate(const std::string& address)
{
    m_address = address;
    m_offline = false;
    if (m_view)
        m_view->Navigate(address);
}

void TWebPage::Reload()
{
    if (!m_view)
        return;
    if (m_offline) {
        // The offline page has nothing to reload: try the address again.
        m_offline = false;
        m_view->Navigate(m_address);
        return;
    }
    m_view->Reload();
}

void TWebPage::LoadFinished(bool ok)
{
    if (ok) {
        m_offline = false; // loaded, also after "Erneut versuchen" on the offline page
        return;
    }
    Trace("page not loaded: " + m_address);
    m_offline = true;
    m_view->ShowHtml(OfflinePageHtml(m_address, LogoPng()));
}

} // namespace riz
