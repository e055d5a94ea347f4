#include "platform/widgets/dialogdriver.h"

#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/textfit.h"
#include "platform/widgets/msgbox.h"

#include <QTimer>
#include <QWindow>

#include <deque>
#include <utility>

namespace riz {
namespace {
std::deque<std::pair<std::string, DialogDriver::Driver>>& Drivers()
{
    static std::deque<std::pair<std::string, DialogDriver::Driver>> drivers;
    return drivers;
}

// A dialog made without a parent (opened from the tray menu, or by a part that had none to give)
// still belongs to the window the user works in, as a message box does (TMsgBox::BoxParent):
// the window system learns it as the dialog's parent (on Wayland xdg_toplevel's parent, on X11
// WM_TRANSIENT_FOR), so that the compositor places it over that window and keeps it there.
// Only the window system's parent is set: the dialog's owner stays its owner.
void StandOverTheWindow(QDialog& dialog)
{
    if (dialog.parentWidget())
        return;
    QWidget* over = MsgBox().BoxParent();
    if (!over || over->window() == &dialog || !over->isVisible())
        return;
    QWindow* parent = over->window()->windowHandle();
    dialog.winId(); // the dialog's window, for its parent
    if (QWindow* window = dialog.windowHandle(); window && parent)
        window->setTransientParent(parent);
}

} // namespace

void DialogDriver::Push(const std::string& kind, Driver driver)
{
    Drivers().emplace_back(kind, std::move(driver));
}

bool DialogDriver::HasPending(const std::string& kind)
{
    for (const auto& d : Drivers())
        if (d.first == kind)
            return true;
    return false;
}

void DialogDriver::Clear()
{
    Drivers().clear();
}

int DialogDriver::Exec(QDialog& dialog, const std::string& kind)
{
    ModalHook::Note(kind, FromQString(dialog.windowTitle()));
    // Every dialog's single-line fields take pasted values as their forms read them.
    FitTypedText(&dialog);
    for (auto it = Drivers().begin(); it != Drivers().end(); ++it) {
        if (it->first != kind)
            continue;
        Driver driver = std::move(it->second);
        Drivers().erase(it);
        QTimer::singleShot(0, &dialog, [driver, &dialog] { driver(dialog); });
        StandOverTheWindow(dialog);
        return dialog.exec();
    }
    int answer = 0;
    if (ModalHook::TakeAnswer(kind, answer))
        return answer;
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({kind, FromQString(dialog.windowTitle())});
        return QDialog::Rejected;
    }
    StandOverTheWindow(dialog);
    return dialog.exec();
}

} // namespace riz
