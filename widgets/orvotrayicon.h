#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace riz {

class TTrayPresence;

// The program's icon in the notification area. Visible, Hint and IconIndex act at once;
// a left click emits Clicked, a double click DoubleClicked (after Clicked), and the context
// menu is the popup menu when one is set.
class TOrvoTrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOrvoTrayIcon)

public:
    // Tips of this many characters or more are refused.
    static constexpr int kMaxHintLength = 64;

    explicit TOrvoTrayIcon(QObject* parent = nullptr);
    ~TOrvoTrayIcon() override;

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    QMenu* PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu* menu);
    // The icon list is not owned; IconIndex picks the icon shown from it.
    const QList<QIcon>* Icons() const { return m_icons; }
    void SetIcons(const QList<QIcon>* icons);
    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int index);
    // Back to the application's icon.
    void SetDefaultIcon();
    // The icon shown now.
    QIcon Icon() const { return m_icon; }

    // Opens the popup menu at the position (the cursor's when none is given); nothing
    // happens without a popup menu.
    void ShowMenu(const QPoint& at);
    void ShowMenu();
    // A notification beside the icon; nothing while the icon is hidden (false). The desktop's
    // notification service carries it, with or without a tray (one name and desktop entry for
    // all the program's notices); false without a tray when there is no service either. With a
    // tray and no service, Qt's balloon shows it: it stands MessageMs, and one that comes
    // meanwhile waits its turn (the next would replace it unread).
    bool ShowMessage(const QString& title, const QString& text);
    // Whether messages go to the notification service while a tray is there (true; tests that
    // watch Qt's balloons set false).
    void SetMessagesByNotifier(bool byNotifier) { m_messagesByNotifier = byNotifier; }
    // Whether the desktop has a notification area now; TrayPresenceChanged tells when that
    // changes (a panel that ends or starts while the program runs).
    bool TrayPresent() const;
    TTrayPresence& Presence() const { return *m_presence; }
    static constexpr int kMessageMs = 10000;
    void SetMessageTime(int ms) { m_messageMs = ms; } // tests shorten it
    // Messages waiting for the one that stands.
    int WaitingMessages() const { return static_cast<int>(m_messages.size()); }
    // Removes the icon at the end of the session.
    void EndSession();

    // The tray underneath, for tests that act as the desktop.
    QSystemTrayIcon* Native() const { return m_tray.get(); }

signals:
    void Clicked();
    void DoubleClicked();
    void TrayPresenceChanged(bool present);

private:
    void Update();
    void ShowNextMessage();

    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<TTrayPresence> m_presence;
    bool m_visible = false;
    QString m_hint;
    QMenu* m_popup = nullptr;
    const QList<QIcon>* m_icons = nullptr;
    int m_iconIndex = 0;
    QIcon m_icon;
    std::deque<std::pair<QString, QString>> m_messages; // title, text
    QTimer m_messageTimer;                              // runs while a message stands
    int m_messageMs = kMessageMs;
    bool m_messagesByNotifier = true;
};

} // namespace riz
