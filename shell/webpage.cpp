#include "shell/webpage.h"

#include "platform/programmodule.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "shell/offlinepage.h"
#include "widgets/formimages.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

// Qt's own (exported, not in a public header): the context every shared context joins.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace riz {
namespace {

// Stands in for the browser when its module does not load (not installed, or a Qt WebEngine
// that does not start): every address reports a failed load, so the page shows the offline
// page, whose "Erneut versuchen" tries again.
class TNoEngineView final : public IWebView
{
public:
    explicit TNoEngineView(QWidget* parent) : m_browser(new QTextBrowser(parent))
    {
        m_browser->setOpenLinks(false);
        QObject::connect(m_browser, &QTextBrowser::anchorClicked, m_browser,
                         [this](const QUrl& url) { Navigate(url.toString().toStdString()); });
    }
    QWidget* Widget() override { return m_browser; }
    void Navigate(const std::string& address) override { ReportFailure(); }
    void Reload() override { ReportFailure(); }
    void ShowHtml(const QString& html) override { m_browser->setHtml(html); }

private:
    // From the event loop, as a browser reports its loads.
    void ReportFailure()
    {
        QTimer::singleShot(0, m_browser, [this] {
            if (OnLoadFinished)
                OnLoadFinished(false);
        });
    }

    QTextBrowser* m_browser; // owned by the page through its parent
};

using CreateWebEngineView = IWebView* (*)(QWidget* parent);

#ifndef RIZ_WEBENGINE_MODULE
#define RIZ_WEBENGINE_MODULE ""
#endif

QOpenGLContext* g_sharedContext = nullptr;

void DeleteSharedContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_sharedContext;
    g_sharedContext = nullptr;
}

// Qt WebEngine draws through an OpenGL context shared with Qt's own, which Qt makes at start
// in a program that asks for it (Qt::AA_ShareOpenGLContexts). Asking at start would load the
// OpenGL stack (with software rendering, some 50 MiB) into a program that mostly waits in
// the tray; so the context is made here, when the first page is shown, before the module.
void PrepareSharedContext()
{
    if (qt_gl_global_share_context())
        return;
    g_sharedContext = new QOpenGLContext;
    if (!g_sharedContext->create())
        Trace("no OpenGL context for the web pages");
    qt_gl_set_global_share_context(g_sharedContext);
    qAddPostRoutine(DeleteSharedContext);
}

// The web engine builds an accessibility tree of its pages only when told so at its start;
// otherwise the home and help pages are empty to a screen reader. Building it costs with
// every page, so it is switched on only when an assistive technology is listening when the
// engine starts (the first page shown); one that starts later finds the pages after the
// program's next start. An explicit setting of the variable stays as it is.
void EnableWebAccessibilityIfAsked()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY") &&
        QAccessible::isActive()) {
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        Trace("web pages with their accessibility tree: an assistive technology listens");
    }
}

// The browser module: beside the program, in the installed library folder, else where this
// build made it. Loaded once, on the
// first page shown, and kept: Qt WebEngine cannot be started a second time in one process.
CreateWebEngineView WebEngineModule()
{
    static const CreateWebEngineView create = []() -> CreateWebEngineView {
        PrepareSharedContext();
        EnableWebAccessibilityIfAsked();
        std::string why;
        std::string path;
        auto fn = reinterpret_cast<CreateWebEngineView>(
            LoadModuleEntry(QStringLiteral("libriz_webengine.so"), RIZ_WEBENGINE_MODULE,
                            "RizCreateWebEngineView", &why, &path));
        Trace(fn ? "web page module: " + path
                 : "web page module not loaded (" + why + "), the pages show the offline page");
        return fn;
    }();
    return create;
}

std::unique_ptr<IWebView> MakeBrowser(QWidget* parent)
{
    if (CreateWebEngineView create = WebEngineModule())
        return std::unique_ptr<IWebView>(create(parent)); // the module hands over a new view
    return std::make_unique<TNoEngineView>(parent);
}

QByteArray LogoPng()
{
    QByteArray png;
    if (FormImages() && !FormImages()->ImageLogo().isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        FormImages()->ImageLogo().save(&buffer, "PNG");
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
    // Room for the focus frame around the browser, a Tab stop that shows no focus of its own.
    layout->setContentsMargins(2, 2, 2, 2);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool focused = now && now != this && isAncestorOf(now);
        if (focused != m_focused) {
            m_focused = focused;
            update();
        }
    });
}

void TWebPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_focused)
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The page is not the focus widget itself; styles draw the frame only for one.
    focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    focus.rect = rect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

TWebPage::~TWebPage() = default;

void TWebPage::EnsureBrowser()
{
    if (m_view)
        return;
    QElapsedTimer made;
    made.start();
    m_view = Factory() ? Factory()(this) : MakeBrowser(this);
    Trace("web page " + FromQString(objectName()) + ": browser made in " +
          std::to_string(made.elapsed()) + " ms");
    m_view->OnLoadFinished = [this](bool ok) { LoadFinished(ok); };
    // The browser is a Tab stop: a screen reader calls it by this name, not a bare "filler".
    QWidget* widget = m_view->Widget();
    widget->setAccessibleName(LoadQStr(53048));
    if (QWidget* proxy = widget->focusProxy())
        proxy->setAccessibleName(widget->accessibleName());
    layout()->addWidget(widget);
    if (!m_address.empty())
        m_view->Navigate(m_address);
}

void TWebPage::ReleaseBrowser()
{
    if (!m_view)
        return;
    // The view's widget goes with it; the address stays for the next showing, which loads it
    // afresh (also after the offline page).
    std::unique_ptr<IWebView> view = std::move(m_view);
    QWidget* widget = view->Widget();
    view.reset();
    delete widget;
    m_offline = false;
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
