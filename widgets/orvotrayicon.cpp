#include "widgets/orvotrayicon.h"

#include "widgets/desktopnotifier.h"
#include "widgets/traypresence.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace riz {

TOrvoTrayIcon::TOrvoTrayIcon(QObject* parent)
    : QObject(parent), m_tray(std::make_unique<QSystemTrayIcon>()),
      m_presence(std::make_unique<TTrayPresence>()), m_icon(QApplication::windowIcon())
{
    connect(m_presence.get(), &TTrayPresence::Changed, this, [this](bool present) {
        // A tray that comes (back) gets the icon anew: a StatusNotifierItem host that started
        // after the icon was registered does not know it.
        if (present && m_visible) {
            m_tray->hide();
            m_tray->show();
        }
        emit TrayPresenceChanged(present);
    });
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    emit Clicked();
                    break;
                case QSystemTrayIcon::DoubleClick:
                    // The desktop reports the first click of a double click as a click
                    // already; both handlers run, as the main window expects.
                    emit DoubleClicked();
                    break;
                case QSystemTrayIcon::Context:
                    // With a context menu set, the tray opens it itself.
                    if (!m_tray->contextMenu())
                        ShowMenu();
                    break;
                default:
                    break;
                }
            });
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, &TOrvoTrayIcon::ShowNextMessage);
    // A click on the message closes it: the next one may come.
    connect(m_tray.get(), &QSystemTrayIcon::messageClicked, this, &TOrvoTrayIcon::ShowNextMessage);
    Update();
}

TOrvoTrayIcon::~TOrvoTrayIcon()
{
    m_tray->hide();
}

void TOrvoTrayIcon::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_tray->setVisible(visible);
}

void TOrvoTrayIcon::SetHint(const QString& hint)
{
    if (hint == m_hint || hint.size() >= kMaxHintLength)
        return;
    m_hint = hint;
    m_tray->setToolTip(m_hint);
}

void TOrvoTrayIcon::SetPopupMenu(QMenu* menu)
{
    m_popup = menu;
    m_tray->setContextMenu(menu);
}

void TOrvoTrayIcon::SetIcons(const QList<QIcon>* icons)
{
    m_icons = icons;
    SetIconIndex(m_iconIndex);
}

void TOrvoTrayIcon::SetIconIndex(int index)
{
    m_iconIndex = index;
    if (m_icons && index >= 0 && index < m_icons->size())
        m_icon = m_icons->at(index);
    Update();
}

void TOrvoTrayIcon::SetDefaultIcon()
{
    m_icon = QApplication::windowIcon();
    Update();
}

bool TOrvoTrayIcon::TrayPresent() const
{
    return m_presence->Present();
}

bool TOrvoTrayIcon::ShowMessage(const QString& title, const QString& text)
{
    if (!m_visible)
        return false;
    // No balloon without a tray: the desktop's notification service carries it. With a tray it
    // does too, under the program's one name and desktop entry (Qt's own message for a
    // StatusNotifierItem tray goes out under the application's name, and its balloon for an
    // X11 tray stands in the screen's corner); Qt's balloon only where there is no service.
    if (!TrayPresent())
        return TDesktopNotifier::Notify(title, text);
    if (m_messagesByNotifier && TDesktopNotifier::Notify(title, text))
        return true;
    m_messages.emplace_back(title, text);
    if (!m_messageTimer.isActive())
        ShowNextMessage();
    return true;
}

void TOrvoTrayIcon::ShowNextMessage()
{
    m_messageTimer.stop();
    if (m_messages.empty() || !m_visible)
        return;
    const auto [title, text] = m_messages.front();
    m_messages.pop_front();
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, m_messageMs);
    m_messageTimer.start(m_messageMs);
}

void TOrvoTrayIcon::Update()
{
    m_tray->setIcon(m_icon);
}

void TOrvoTrayIcon::ShowMenu(const QPoint& at)
{
    if (QWidget* active = QApplication::activeWindow())
        active->activateWindow();
    if (m_popup)
        m_popup->popup(at);
}

void TOrvoTrayIcon::ShowMenu()
{
    ShowMenu(QCursor::pos());
}

void TOrvoTrayIcon::EndSession()
{
    m_tray->hide();
}

} // namespace riz
