#pragma once

#include <functional>

class QObject;

namespace riz {

class TFormRIZAvivaze;

// Runs the action once, at the first check (every 500 ms) at which a profile is logged in and
// no modal dialog is open: where the developer aids start their work.
void RunWhenLoggedInAndIdle(QObject* context, std::function<void()> action);

// A developer aid for tools/screenshot.sh: when RIZ_AVIVAZE_SCREENSHOT_DIR names a folder,
// the program shows its main window after the start, saves "main-window.png" (the window)
// and "tray-menu.png" (the screen with the tray menu open over the window) there, and ends.
// Without the variable nothing happens.
void ArmScreenshots(TFormRIZAvivaze& form);

} // namespace riz
