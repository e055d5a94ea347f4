#pragma once

namespace riz {

class TFormRIZAvivaze;

// Connects the parts that live above the task layer to the main window: the task context
// over the parameters and tables with the connection problem dialog, the session's cipher,
// and the login, log-off, new-profile and your-account dialogs in the window's hooks, and the
// window's pages: made now, or when the window's contents are first made (the program's start,
// which then reaches the tray without them). Undone by RemoveProgramParts.
enum class TPages
{
    Now,
    WithTheWindow
};
void InstallProgramParts(TFormRIZAvivaze& form, TPages pages = TPages::Now);
void RemoveProgramParts();

} // namespace riz
