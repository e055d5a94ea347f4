#pragma once

#include <QToolButton>

class QMenu;

namespace riz {

// A button that opens a menu it does not own (the main window's "Menü" opens the tray's own
// menu). A mouse press opens it at the mouse, as the old label did; Space, Enter, Return,
// Down and Alt+Down open it below the button with its first item chosen, so that the arrow
// keys and Enter go on from there. It takes the focus by Tab and by click and shows it.
class TMenuButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMenuButton)

public:
    explicit TMenuButton(QWidget* parent = nullptr);

    // The menu to open (not owned; also the button's menu for accessibility).
    void SetMenu(QMenu* menu);
    // Opens the menu at a global position; fromKeyboard chooses its first item.
    void OpenMenu(const QPoint& at, bool fromKeyboard);
    // Where the keyboard opens it: below the button's left edge.
    QPoint KeyboardMenuPosition() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace riz
