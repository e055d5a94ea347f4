#include "widgets/desktopintegration.h"

#include "platform/programmodule.h"
#include "platform/trace.h"
#include "widgets/desktopidentity.h"
#include "widgets/waylandactivation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace riz {

// The compositor's xdg-activation through the Wayland module, loaded on a Wayland display only.
class TWaylandActivation final
{
public:
    TWaylandActivation(const TWaylandActivationApi& api, void* display)
        : m_api(api), m_activation(api.Create(display))
    {}
    ~TWaylandActivation()
    {
        if (m_activation)
            m_api.Destroy(m_activation);
    }
    TWaylandActivation(const TWaylandActivation&) = delete;
    TWaylandActivation& operator=(const TWaylandActivation&) = delete;

    bool Ready() const { return m_activation && m_api.Ready(m_activation); }
    bool HasSeat() const { return m_activation && m_api.HasSeat(m_activation); }
    std::string RequestToken(void* surface, unsigned serial, void* seat)
    {
        char token[4096];
        return m_api.RequestToken(m_activation, surface, serial, seat, kApplicationId, token,
                                  sizeof token) > 0
                   ? std::string(token)
                   : std::string();
    }
    void Activate(const std::string& token, void* surface)
    {
        m_api.Activate(m_activation, token.c_str(), surface);
    }
    bool MarkModal(void* surface) { return m_activation && m_api.MarkModal(m_activation, surface); }

private:
    const TWaylandActivationApi& m_api;
    void* m_activation;
};

namespace {

TDesktopIntegration* g_instance = nullptr;

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kSessionClient = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

TDesktopIntegration::TSender& Sender()
{
    static TDesktopIntegration::TSender sender;
    return sender;
}

// The signals' end of the self-pipe: a signal handler may do no more than write a byte, the
// event loop reads it.
int g_endPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnEndSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_endPipe[1], &byte, 1);
    errno = saved;
}

void* SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native && window && window->handle() ? native->nativeResourceForWindow("surface", window)
                                                : nullptr;
}

void* SurfaceOf(QWidget* window)
{
    return window ? SurfaceOf(window->windowHandle()) : nullptr;
}

} // namespace

TDesktopIntegration& TDesktopIntegration::Get()
{
    if (!g_instance) {
        g_instance = new TDesktopIntegration();
        // Called while the application object goes, before Qt's platform (the Wayland display)
        // does.
        qAddPostRoutine(&TDesktopIntegration::Release);
    }
    return *g_instance;
}

void TDesktopIntegration::Release()
{
    if (!g_instance)
        return;
    qRemovePostRoutine(&TDesktopIntegration::Release);
    delete std::exchange(g_instance, nullptr);
}

TDesktopIntegration::TDesktopIntegration()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // X11's session management: the session ends.
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { emit SessionEnding(); });
        // Every modal window as it first comes on the screen (MarkModalWindow).
        if (OnWayland())
            app->installEventFilter(this);
    }
    if (!QCoreApplication::instance()) {
        m_notifierThere = false; // no bus without the application object
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A notification service that comes or goes (a desktop's shell restarting).
        auto* watcher = new QDBusServiceWatcher(kNotifications, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { AskForNotificationService(); });
    }
    AskForNotificationService();
}

TDesktopIntegration::~TDesktopIntegration()
{
    // Qt's display is still connected here (see Get).
    m_wayland.reset();
    if (m_endNotifier) {
        for (int signal : kEndSignals)
            std::signal(signal, SIG_DFL);
        m_endNotifier.reset();
        ::close(g_endPipe[0]);
        ::close(g_endPipe[1]);
        g_endPipe[0] = g_endPipe[1] = -1;
    }
}

QString TDesktopIntegration::DisplayName()
{
    return QStringLiteral("RIZ Avivaze");
}

void TDesktopIntegration::ApplyIdentity(QGuiApplication& app)
{
    app.setApplicationName(QStringLiteral("Parvion RIZ Avivaze"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

// --- Tray ------------------------------------------------------------------------------------

namespace {
bool g_trayPresent = true;
} // namespace

bool TDesktopIntegration::TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TDesktopIntegration::WatchTrayHost()
{
    if (m_trayWatched || !QCoreApplication::instance())
        return;
    m_trayWatched = true;
    // A StatusNotifierItem tray: Qt uses it while the watcher is on the session bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(
            QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
            this);
        // A moment later: Qt asks the bus itself, and the new owner needs a moment to answer.
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
                [this] { QTimer::singleShot(200, this, &TDesktopIntegration::TrayHostChanged); });
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                &TDesktopIntegration::TrayHostChanged);
    }
    // An X11 tray: the X11 platform tells when the tray's window changes (a panel that ends
    // or starts); other platforms have no such signal.
    if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface()) {
        const int signal = native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)");
        const int slot = metaObject()->indexOfSlot("TrayWindowChanged()");
        if (signal >= 0 && slot >= 0)
            connect(native, native->metaObject()->method(signal), this, metaObject()->method(slot));
    }
}

void TDesktopIntegration::TrayWindowChanged()
{
    emit TrayHostChanged();
}

bool TDesktopIntegration::TrayPresent()
{
    return g_trayPresent;
}

void TDesktopIntegration::SetTrayPresent(bool present)
{
    g_trayPresent = present;
}

int TDesktopIntegration::MenuText(int withTray, int withoutTray)
{
    return g_trayPresent ? withTray : withoutTray;
}

// --- Notices ---------------------------------------------------------------------------------

void TDesktopIntegration::AskForNotificationService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_notifierThere = false;
        return;
    }
    m_notifierThere.reset();
    const auto ask = [this, bus](const QDBusMessage& call, auto then) {
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        m_pending = watcher;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, then](QDBusPendingCallWatcher*) {
                    watcher->deleteLater();
                    if (m_pending == watcher)
                        m_pending = nullptr;
                    then(watcher->reply());
                });
    };
    // Which markup the running service reads.
    const auto capabilities = [this, ask]() {
        ask(QDBusMessage::createMethodCall(kNotifications,
                                           QStringLiteral("/org/freedesktop/Notifications"),
                                           kNotifications, QStringLiteral("GetCapabilities")),
            [this](const QDBusMessage& reply) {
                const QStringList caps = reply.arguments().value(0).toStringList();
                m_notifierMarkup = caps.contains(QStringLiteral("body-markup"));
                m_notifierThere = reply.type() == QDBusMessage::ReplyMessage;
            });
    };
    const auto bus1 = [](const char* method) {
        return QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
    };
    QDBusMessage hasOwner = bus1("NameHasOwner");
    hasOwner << kNotifications;
    ask(hasOwner, [this, ask, bus1, capabilities](const QDBusMessage& reply) {
        if (reply.arguments().value(0).toBool()) {
            capabilities();
            return;
        }
        // A service the bus starts when it is called: it is asked for its markup then.
        ask(bus1("ListActivatableNames"), [this](const QDBusMessage& names) {
            m_notifierThere = names.arguments().value(0).toStringList().contains(kNotifications);
            m_notifierMarkup = true; // what the usual services read
        });
    });
}

bool TDesktopIntegration::HasNotificationService()
{
    if (Sender())
        return true;
    // The answer is normally in long before the first notice.
    for (int i = 0; i < 4 && !m_notifierThere && m_pending; ++i)
        m_pending->waitForFinished();
    return m_notifierThere.value_or(false);
}

QString TDesktopIntegration::NoticeBody(const QString& text, bool serviceReadsMarkup)
{
    if (!serviceReadsMarkup)
        return text;
    // The notification markup's own characters; quotes are plain text there.
    QString body;
    body.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            body += QStringLiteral("&amp;");
        else if (c == u'<')
            body += QStringLiteral("&lt;");
        else if (c == u'>')
            body += QStringLiteral("&gt;");
        else
            body += c;
    }
    return body;
}

bool TDesktopIntegration::Notify(const QString& title, const QString& text)
{
    bool sent = false;
    if (Sender()) {
        sent = Sender()(title, NoticeBody(text, true));
    } else if (HasNotificationService()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kNotifications, QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
            QStringLiteral("Notify"));
        QVariantMap hints;
        // The desktop finds the program's name and icon by its desktop entry.
        hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kApplicationId));
        call << DisplayName() << 0u << QString::fromLatin1(kApplicationId) << title
             << NoticeBody(text, m_notifierMarkup) << QStringList() << hints << -1;
        sent = QDBusConnection::sessionBus().send(call);
    }
    Trace(sent ? "message handed to the desktop's notification service"
               : "no notification service for the message");
    return sent;
}

void TDesktopIntegration::SetSender(TSender sender)
{
    Sender() = std::move(sender);
}

// --- Activation ------------------------------------------------------------------------------

bool TDesktopIntegration::OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TWaylandActivation* TDesktopIntegration::Wayland()
{
    if (!m_waylandAsked && OnWayland()) {
        m_waylandAsked = true;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        void* display = native ? native->nativeResourceForIntegration("wl_display") : nullptr;
        std::string why;
        std::string path;
        const auto api = reinterpret_cast<WaylandActivationApiCall>(
            LoadModuleEntry(QStringLiteral("libriz_wayland.so"), RIZ_WAYLAND_MODULE,
                            "RizWaylandActivationApi", &why, &path));
        if (!api)
            Trace("Wayland module not loaded (" + why +
                  "): windows are marked as wanting attention instead of activated");
        else if (display)
            m_wayland = std::make_unique<TWaylandActivation>(*api(), display);
    }
    return m_wayland.get();
}

// A window's first expose comes before its first picture, which maps it: the compositor then
// knows it as a modal dialog when it places it. A window shown again is told again (Qt gives it
// a new surface).
bool TDesktopIntegration::eventFilter(QObject* object, QEvent* event)
{
    // Once per showing: Qt 6.4 destroys a window's surface when it is hidden and makes a new
    // one when it shows again, and the surface must be told once (twice ends the connection).
    static const char* const kTold = "rizModalTold";
    if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) {
        if (auto* window = qobject_cast<QWindow*>(object)) {
            if (event->type() == QEvent::Hide)
                window->setProperty(kTold, QVariant());
            else if (!window->property(kTold).toBool() && MarkModalWindow(window))
                window->setProperty(kTold, true);
        }
    }
    return QObject::eventFilter(object, event);
}

bool TDesktopIntegration::MarkModalWindow(QWindow* window)
{
    if (!window || window->modality() == Qt::NonModal || !window->transientParent() || !Wayland())
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    void* surface = native ? native->nativeResourceForWindow("surface", window) : nullptr;
    return surface && m_wayland->MarkModal(surface);
}

bool TDesktopIntegration::HasSurface(QWidget* window)
{
    return !OnWayland() || SurfaceOf(window) != nullptr;
}

bool TDesktopIntegration::CanActivateOnWayland()
{
    return Wayland() && m_wayland->Ready();
}

std::string TDesktopIntegration::RequestActivationToken(QWidget* window)
{
    if (!CanActivateOnWayland())
        return {};
    // Asked for as Qt's and GTK's own requests are: for the surface that has the user's input
    // (the program's focused window), with the serial of the user's last input event and its
    // seat, by which a compositor knows the request follows the user's action (GNOME gives a
    // usable token only then; wlroots refuses a serial whose surface lost the keyboard focus,
    // so without the focus the request carries none). Qt 6.4's Wayland platform gives the
    // serial and the seat of its first input device by name; it asks for that device without
    // looking whether there is one, so only where the compositor offers a seat.
    QWindow* focus = QGuiApplication::focusWindow();
    void* surface = focus ? SurfaceOf(focus) : nullptr;
    unsigned serial = 0;
    void* seat = nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (surface && native && m_wayland->HasSeat()) {
        seat = native->nativeResourceForIntegration("wl_seat");
        serial = static_cast<unsigned>(
            reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    } else {
        surface = SurfaceOf(window);
    }
    Trace(serial != 0 ? "activation token asked for with the serial of the last input (" +
                            std::to_string(serial) + ")"
                      : std::string("activation token asked for without an input serial"));
    return surface ? m_wayland->RequestToken(surface, serial, seat) : std::string();
}

bool TDesktopIntegration::ActivateWithToken(QWidget* window, const std::string& token)
{
    void* surface = CanActivateOnWayland() ? SurfaceOf(window) : nullptr;
    if (!surface || token.empty())
        return false;
    m_wayland->Activate(token, surface);
    return true;
}

// --- The session's end -----------------------------------------------------------------------

void TDesktopIntegration::WatchEndSignals()
{
    if (m_endNotifier)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_endPipe) != 0) {
        Trace("no pipe for the end signals: SIGTERM ends the program without its end");
        return;
    }
    m_endNotifier = std::make_unique<QSocketNotifier>(g_endPipe[0], QSocketNotifier::Read);
    connect(m_endNotifier.get(), &QSocketNotifier::activated, this,
            &TDesktopIntegration::ReadEndSignals);
    struct sigaction action
    {
    };
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals)
        ::sigaction(signal, &action, nullptr);
}

void TDesktopIntegration::ReadEndSignals()
{
    unsigned char byte = 0;
    QString why;
    while (::read(g_endPipe[0], &byte, 1) == 1)
        why = byte == SIGINT   ? QStringLiteral("SIGINT")
              : byte == SIGHUP ? QStringLiteral("SIGHUP")
                               : QStringLiteral("SIGTERM");
    if (why.isEmpty())
        return;
    // A second signal, or none who listens (no window yet): the event loop ends at once.
    if (++m_endSignals > 1 ||
        !isSignalConnected(QMetaMethod::fromSignal(&TDesktopIntegration::EndRequested))) {
        Trace(why.toStdString() + ": the program ends now");
        QCoreApplication::exit(0);
        return;
    }
    Trace(why.toStdString() + ": the program ends as \"Beenden\" ends it");
    emit EndRequested(why);
}

void TDesktopIntegration::JoinSessionManager()
{
    if (m_sessionAsked || !QCoreApplication::instance())
        return;
    m_sessionAsked = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The id the session manager gave an autostarted program; no program started from here
    // may take it.
    const QString startupId = qEnvironmentVariable("DESKTOP_AUTOSTART_ID");
    qunsetenv("DESKTOP_AUTOSTART_ID");
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSessionManager, QStringLiteral("/org/gnome/SessionManager"),
                                       kSessionManager, QStringLiteral("RegisterClient"));
    call << QString::fromLatin1(kApplicationId) << startupId;
    call.setAutoStartService(false); // where there is none, none is started
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError())
            return; // no GNOME session manager
        m_sessionClient = reply.value().path();
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kSessionManager, m_sessionClient, kSessionClient,
                    QStringLiteral("QueryEndSession"), this, SLOT(SessionQueryEnd(quint32)));
        bus.connect(kSessionManager, m_sessionClient, kSessionClient, QStringLiteral("EndSession"),
                    this, SLOT(SessionEnd(quint32)));
        bus.connect(kSessionManager, m_sessionClient, kSessionClient, QStringLiteral("Stop"), this,
                    SLOT(SessionStop()));
        Trace("registered with the session manager as " + m_sessionClient.toStdString());
    });
}

void TDesktopIntegration::SessionRespond()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kSessionManager, m_sessionClient, kSessionClient, QStringLiteral("EndSessionResponse"));
    call << true << QString();
    // Waited for: the program may end right after, and the session manager waits for this.
    QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

void TDesktopIntegration::SessionQueryEnd(quint32)
{
    // Nothing keeps the session: what must not be lost is stored at its end.
    SessionRespond();
}

void TDesktopIntegration::SessionEnd(quint32)
{
    Trace("the session ends: the program ends as \"Beenden\" ends it");
    emit EndRequested(QStringLiteral("the end of the session"));
    SessionRespond();
}

void TDesktopIntegration::SessionStop()
{
    emit EndRequested(QStringLiteral("the session manager"));
}

} // namespace riz
