#include "widgets/desktopnotifier.h"

#include "platform/trace.h"
#include "widgets/desktopidentity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace riz {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

TDesktopNotifier::TSender& Sender()
{
    static TDesktopNotifier::TSender sender;
    return sender;
}

bool SendOverTheBus(const QString& title, const QString& text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A service that runs, or one the bus starts when it is called.
    if (!bus.interface()->isServiceRegistered(kService).value() &&
        !bus.interface()->activatableServiceNames().value().contains(kService))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop finds the program's name and icon by its desktop entry.
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kApplicationId));
    call << QStringLiteral("RIZ Avivaze") << 0u << QString::fromLatin1(kApplicationId) << title
         << text << QStringList() << hints << -1;
    return bus.send(call);
}

} // namespace

bool TDesktopNotifier::Notify(const QString& title, const QString& text)
{
    const bool sent = Sender() ? Sender()(title, text) : SendOverTheBus(title, text);
    Trace(sent ? "message handed to the desktop's notification service"
               : "no notification service for the message");
    return sent;
}

void TDesktopNotifier::SetSender(TSender sender)
{
    Sender() = std::move(sender);
}

} // namespace riz
