/*
 * Tracks whether a notification area exists: the constructor asks the probe once, publishes the
 * answer to TDesktopIntegration and has it watch the tray host, calling Recheck on each change;
 * Recheck publishes and emits Changed only when the answer differs.
 */
#include "widgets/traypresence.h"

#include "platform/trace.h"
#include "widgets/desktopintegration.h"

namespace riz {

TTrayPresence::TTrayPresence(QObject* parent)
    : QObject(parent), m_probe(&TDesktopIntegration::TrayAvailable)
{
    m_present = m_probe();
    TDesktopIntegration::SetTrayPresent(m_present);
    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    connect(&desktop, &TDesktopIntegration::TrayHostChanged, this, &TTrayPresence::Recheck);
    desktop.WatchTrayHost();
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
    // The new probe answers at once, so Changed fires now if it disagrees with the last answer.
    Recheck();
}

} // namespace riz
