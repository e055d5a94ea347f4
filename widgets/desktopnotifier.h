#pragma once

#include <QString>

#include <functional>

namespace riz {

// The desktop's notification service (org.freedesktop.Notifications on the session bus), which
// carries the tray icon's messages: TDesktopIntegration's notices.
class TDesktopNotifier final
{
public:
    // Sends the message, not waiting for the service's answer; false when no service is
    // there (nor can be started by the bus) to show it.
    static bool Notify(const QString& title, const QString& text);

    // Tests stand in for the bus: the sender gets the title and the body as the service gets
    // it (escaped for its markup) and says whether a service took it. Empty: the session bus.
    using TSender = std::function<bool(const QString& title, const QString& text)>;
    static void SetSender(TSender sender);
};

} // namespace riz
