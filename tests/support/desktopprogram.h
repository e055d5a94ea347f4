#pragma once
// The program's own objects on a test desktop, made as riz-avivaze makes them, for the tests
// that run the program in their process (tests/shell/test_desktop.cpp, test_keyboard_walk.cpp).

#include <string>

namespace riz {
class TFormRIZAvivaze;
class TRizApplication;
} // namespace riz

namespace riz::test {

class ServiceProcess;

// The application object with riz-avivaze's name, desktop entry name, and life without
// windows (a tray program).
TRizApplication* MakeProgramApplication();

// The program's objects in the order of riz-avivaze's start, over a fresh installation in the
// folder that knows the service: the pictures, the tasks, the main window, the data modules,
// the program's parts and the communication screen. The start itself runs from the event loop,
// as in the program. The web pages stay empty (no browser).
TFormRIZAvivaze* StartProgramWindow(const std::string& dir, const ServiceProcess& service);

} // namespace riz::test
