// The browser of the home and help pages, built as a module of its own (riz_webengine) that the
// program loads the first time a page is shown: Qt WebEngine, its helper processes and the
// OpenGL stack it brings stay out of a program that only waits in the tray.
#include "platform/text.h"
#include "shell/webpage.h"

#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class TWebEngineView final : public riz::IWebView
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
        m_view->setUrl(QUrl::fromUserInput(riz::ToQString(address)));
    }
    void Reload() override { m_view->triggerPageAction(QWebEnginePage::ReloadAndBypassCache); }
    void ShowHtml(const QString& html) override { m_view->setHtml(html); }

private:
    QWebEngineView* m_view; // owned by the page through its parent
    QMetaObject::Connection m_loaded;
};

} // namespace

// The program takes the returned view over (std::unique_ptr on its side).
extern "C" Q_DECL_EXPORT riz::IWebView* RizCreateWebEngineView(QWidget* parent)
{
    return new TWebEngineView(parent);
}
