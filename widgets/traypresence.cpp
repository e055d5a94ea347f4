#include "widgets/traypresence.h"

#include "platform/trace.h"
#include "widgets/desktopintegration.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSystemTrayIcon>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>

namespace riz {

TTrayPresence::TTrayPresence(QObject* parent)
    : QObject(parent), m_probe([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    m_present = m_probe();
    TDesktopIntegration::SetTrayPresent(m_present);
    // A StatusNotifierItem tray: Qt uses it while the watcher is on the session bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(
            QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
            this);
        // A moment later: Qt asks the bus itself, and the new owner needs a moment to answer.
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
                [this] { QTimer::singleShot(200, this, &TTrayPresence::Recheck); });
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TTrayPresence::Recheck);
    }
    // An X11 tray: the X11 platform tells when the tray's window changes (a panel that ends
    // or starts); other platforms have no such signal.
    if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface()) {
        const int signal = native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)");
        if (signal >= 0) {
            const int slot = metaObject()->indexOfSlot("Recheck()");
            if (slot >= 0)
                connect(native, native->metaObject()->method(signal), this,
                        metaObject()->method(slot));
        }
    }
}

TTrayPresence::~TTrayPresence() = default;

void TTrayPresence::Recheck()
{
    const bool present = m_probe();
    if (present == m_present)
        return;
    m_present = present;
    TDesktopIntegration::SetTrayPresent(present);
    Trace(present ? "a notification area is there" : "the notification area has gone");
    emit Changed(present);
}

void TTrayPresence::SetProbe(std::function<bool()> probe)
{
    m_probe = std::move(probe);
    Recheck();
}

} // namespace riz
