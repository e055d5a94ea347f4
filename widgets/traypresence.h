#pragma once

#include <QObject>

#include <functional>

namespace riz {

// Whether the desktop has a notification area for the tray icon, now and as it changes: a
// StatusNotifierItem host (the watcher on the session bus comes or goes) or an X11 tray (its
// window comes or goes). GNOME as Debian ships it has none; a panel may also end while the
// program runs. Changed fires when the answer changes.
class TTrayPresence final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrayPresence)

public:
    explicit TTrayPresence(QObject* parent = nullptr);
    ~TTrayPresence() override;

    bool Present() const { return m_present; }
    // Tests answer for the desktop: the probe replaces QSystemTrayIcon::isSystemTrayAvailable.
    void SetProbe(std::function<bool()> probe);

public slots:
    // Asks again (the desktop's signals call it); Changed fires when the answer changed.
    void Recheck();

signals:
    void Changed(bool present);

private:
    std::function<bool()> m_probe;
    bool m_present = false;
};

} // namespace riz
