#include "widgets/desktopnotifier.h"

#include "widgets/desktopintegration.h"

namespace riz {

bool TDesktopNotifier::Notify(const QString& title, const QString& text)
{
    return TDesktopIntegration::Get().Notify(title, text);
}

void TDesktopNotifier::SetSender(TSender sender)
{
    // One sender for the whole program; an empty one sends over the session bus again.
    TDesktopIntegration::SetSender(std::move(sender));
}

} // namespace riz
