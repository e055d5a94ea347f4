#pragma once

#include <QObject>

#include <functional>

namespace riz {

// Whether the desktop has a notification area for the tray icon, now and as it changes (a
// StatusNotifierItem host or an X11 tray; TDesktopIntegration watches the desktop and tells
// when one may have come or gone). GNOME as Debian ships it has none; a panel may also end
// while the program runs. Changed fires when the answer changes.
class TTrayPresence final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrayPresence)

public:
    explicit TTrayPresence(QObject* parent = nullptr);
    ~TTrayPresence() override;

    bool Present() const { return m_present; }
    // Tests answer for the desktop: the probe replaces TDesktopIntegration::TrayAvailable.
    void SetProbe(std::function<bool()> probe);

public slots:
    // Asks again (TDesktopIntegration::TrayHostChanged calls it); Changed fires when the
    // answer changed.
    void Recheck();

signals:
    void Changed(bool present);

private:
    std::function<bool()> m_probe;
    bool m_present = false;
};

} // namespace riz
