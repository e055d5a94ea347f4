#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace riz {

// What the home and help tabs need of a browser: go to an address, reload the shown page
// without the cache, show a page of our own, and tell when an address has loaded or failed.
class IWebView
{
public:
    virtual ~IWebView() = default;
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const std::string& address) = 0;
    virtual void Reload() = 0;
    // Shows the page's HTML text in place of the address that failed.
    virtual void ShowHtml(const QString& html) { (void)html; }
    // Called when an address (not a page of ours) has loaded (true) or failed (false).
    std::function<void(bool ok)> OnLoadFinished;
};

using WebViewFactory = std::function<std::unique_ptr<IWebView>(QWidget* parent)>;
// Tests put a recording view in place of the browser; an empty factory restores it.
void SetWebViewFactory(WebViewFactory factory);

// A tab's page that holds a browser filling it. The browser is made the first time the page
// is shown (it is heavy, and most runs stay in the tray), from a module loaded then; an address
// given before that is loaded then. An address that does not load shows the program's own offline
// page instead of the browser's error page; a reload then tries the address again.
class TWebPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebPage)

public:
    explicit TWebPage(QWidget* parent = nullptr);
    ~TWebPage() override;

    void Navigate(const std::string& address);
    // Reloads the shown page without the cache; before the browser exists, nothing to do.
    void Reload();
    bool HasBrowser() const { return m_view != nullptr; }
    // Makes the browser now (the page is about to be shown).
    void EnsureBrowser();
    // Lets the browser go (the window has been hidden a while); the address stays and is
    // loaded again when the page is next shown.
    void ReleaseBrowser();
    const std::string& Address() const { return m_address; }
    // True while the offline page stands in for the address.
    bool ShowsOfflinePage() const { return m_offline; }
    // True while the browser has the keyboard focus: the page draws a focus frame around it,
    // which the browser itself does not.
    bool ShowsFocus() const { return m_focused; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadFinished(bool ok);

    std::unique_ptr<IWebView> m_view;
    std::string m_address;
    bool m_offline = false;
    bool m_focused = false;
};

} // namespace riz
