#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDBusPendingCallWatcher;
class QGuiApplication;
class QSocketNotifier;
class QWidget;
class QWindow;

namespace riz {

class TWaylandActivation;

// The program's one way to the desktop: its identity (name, desktop entry, Wayland application
// id), the notification area's coming and going, the desktop's notification service, the
// compositor's window activation and the end of the session (SIGTERM, SIGINT, SIGHUP and the
// session manager). The rest of the program asks this class and knows neither Wayland nor X11
// nor D-Bus nor signals.
//
// One object for the application's life: Get() makes it when first asked for, and it is released
// while the application object goes, before the window system's connection does (the Wayland
// objects it holds must go with the display still there; released after main, they crashed
// the program at every end).
class TDesktopIntegration final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDesktopIntegration)

public:
    static TDesktopIntegration& Get();
    // Releases the object now (the application object's end does it too).
    static void Release();

    // The program's name wherever the desktop shows it (notices, the application's name), the
    // desktop entry's Name.
    static QString DisplayName();
    // Sets the application's name and desktop entry (the Wayland application id and X11's
    // desktop file hint, by which docks and task switchers find the program's name and icon).
    static void ApplyIdentity(QGuiApplication& app);

    // --- Tray ---------------------------------------------------------------------------------
    // Whether Qt finds a notification area for the program's icon now (a StatusNotifierItem
    // host or an X11 tray; QSystemTrayIcon::isSystemTrayAvailable).
    static bool TrayAvailable();
    // Watches the desktop for a notification area that comes or goes (the StatusNotifierItem
    // watcher on the session bus, the X11 tray's window): TrayHostChanged follows each change.
    // Set up once, when first asked for.
    void WatchTrayHost();
    // Whether the desktop has a notification area for the program's icon now (TTrayPresence,
    // which follows TrayHostChanged, tells it here; true until told otherwise).
    static bool TrayPresent();
    static void SetTrayPresent(bool present);
    // Of two texts that send the user to the program's menu, the one for this desktop: the tray
    // icon's menu where there is a tray, else the window's "Menü" button.
    static int MenuText(int withTray, int withoutTray);

    // --- Notices -----------------------------------------------------------------------------
    // Hands a notice to the desktop's notification service without waiting for its answer;
    // false when the desktop has none (nor can start one). The text is escaped where the
    // service reads markup.
    bool Notify(const QString& title, const QString& text);
    // Whether the service is there (asked once in the background; the answer is waited for only
    // when the first notice comes before it).
    bool HasNotificationService();
    // Tests stand in for the bus: the sender gets what would be sent (title, body as the service
    // gets it) and says whether a service took it. Empty: the session bus.
    using TSender = std::function<bool(const QString& title, const QString& body)>;
    static void SetSender(TSender sender);
    // Markup escaping of the body for services that read markup (public for tests).
    static QString NoticeBody(const QString& text, bool serviceReadsMarkup);

    // --- Activation --------------------------------------------------------------------------
    // Whether the program runs on a Wayland compositor.
    static bool OnWayland();
    // Whether the window has its surface on the compositor (always true off Wayland).
    static bool HasSurface(QWidget* window);
    // Whether the compositor offers xdg-activation (always false off Wayland).
    bool CanActivateOnWayland();
    // A token of the program's own for the window's surface from the compositor ("" when none
    // is given, or the window has no surface yet).
    std::string RequestActivationToken(QWidget* window);
    // Asks the compositor to activate the window's surface with the token; false when the
    // window has no surface or the compositor no xdg-activation.
    bool ActivateWithToken(QWidget* window, const std::string& token);
    // Tells the compositor that a modal window with a parent (a message box, a dialog run by
    // exec) is a modal dialog, where it offers GNOME's gtk_shell1: mutter places only dialogs
    // over their parent, and a Wayland toplevel is one only when told so (GTK does; Qt 6.4 does
    // not: its boxes stood beside their dialog). Done for every such window as it first shows
    // (an event filter on the application); true when told.
    bool MarkModalWindow(QWindow* window);

    // --- The session's end -------------------------------------------------------------------
    // SIGTERM (the session's end, systemctl --user stop, kill), SIGINT (Ctrl+C) and SIGHUP (a
    // closed terminal) end the program as "Beenden" does: EndRequested comes from the event loop.
    // Installed once; the default actions come back when the object is released. A second
    // signal (the end got stuck) or one that comes before anyone listens ends the event loop
    // at once.
    void WatchEndSignals();
    // Takes part in the session manager of a GNOME session (org.gnome.SessionManager, asked in
    // the background; nothing where there is none): its end of the session ends the program as
    // "Beenden" does, and the session manager learns that the program is ready to go. KDE and
    // other desktops end their programs with SIGTERM (above), X11's session managers through
    // Qt (SessionEnding).
    void JoinSessionManager();
    // The session manager's client path once registered ("" before and without one).
    const QString& SessionClientPath() const { return m_sessionClient; }
signals:
    // The desktop asks the program to end (a signal above); the program ends as "Beenden" does.
    void EndRequested(const QString& why);
    // The session ends (the session manager's request): store what must not be lost.
    void SessionEnding();
    // A notification area may have come or gone: ask TrayAvailable again.
    void TrayHostChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void TrayWindowChanged();
    void SessionQueryEnd(quint32 flags);
    void SessionEnd(quint32 flags);
    void SessionStop();

private:
    TDesktopIntegration();
    void SessionRespond();
    ~TDesktopIntegration() override;
    void AskForNotificationService();
    void ReadEndSignals();
    TWaylandActivation* Wayland();

    std::unique_ptr<TWaylandActivation> m_wayland;
    bool m_waylandAsked = false;
    // The notification service: whether it is there and whether it reads markup.
    std::optional<bool> m_notifierThere;
    bool m_notifierMarkup = false;
    QDBusPendingCallWatcher* m_pending = nullptr; // the question under way
    std::unique_ptr<QSocketNotifier> m_endNotifier;
    int m_endSignals = 0;
    QString m_sessionClient;
    bool m_sessionAsked = false;
    bool m_trayWatched = false;
};

} // namespace riz
