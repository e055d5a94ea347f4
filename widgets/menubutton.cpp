/*
 * A tool button styled as an underlined link that opens the menu given to SetMenu. A mouse press
 * and the listed keys both go through OpenMenu, which pops the menu at a global point. For
 * keyboard use it also makes the menu's first usable action active.
 */
#include "widgets/menubutton.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace riz {

TMenuButton::TMenuButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // Looks like the underlined label it replaces; the focus shows as a dotted frame.
    setStyleSheet(QStringLiteral(
        "riz--TMenuButton { border: 1px solid transparent; padding: 0px 2px; background: "
        "transparent; }"
        "riz--TMenuButton:focus { border: 1px dotted palette(text); }"
        "riz--TMenuButton::menu-indicator { image: none; width: 0px; }"));
}

void TMenuButton::SetMenu(QMenu* menu)
{
    setMenu(menu);
}

QPoint TMenuButton::KeyboardMenuPosition() const
{
    // The bottom-left corner in global coordinates, so the menu opens right under the button.
    return mapToGlobal(QPoint(0, height()));
}

void TMenuButton::OpenMenu(const QPoint& at, bool fromKeyboard)
{
    QMenu* m = menu();
    if (!m)
        return;
    // popup returns at once, so the active action is set on a menu that is already showing.
    m->popup(at);
    if (fromKeyboard) {
        for (QAction* a : m->actions()) {
            // Separators, hidden and disabled actions are skipped; if none is left, nothing is
            // selected.
            if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
                m->setActiveAction(a);
                break;
            }
        }
    }
}

void TMenuButton::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // QToolButton's press handler is not called, so the menu opens here only, at the press point.
    OpenMenu(event->globalPosition().toPoint(), false);
    event->accept();
}

void TMenuButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Auto-repeat of a held key does not reopen the menu; repeats go on to QToolButton.
        // Modifiers are not checked, so Alt+Down opens it too.
        if (!event->isAutoRepeat()) {
            OpenMenu(KeyboardMenuPosition(), true);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QToolButton::keyPressEvent(event);
}

} // namespace riz
