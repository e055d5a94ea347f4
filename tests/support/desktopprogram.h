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

// A program folder of its own whose profile (a new customer of the service with these credits)
// is remembered with its password in the program's files, so that a riz-avivaze started there
// logs in without a dialog. Uses the program's globals: made before the program's objects exist
// in this process, or in a process that has none. Needs a credentials scope of files.
std::string LoggedInFolder(ServiceProcess& service, const std::string& email, int credits = 1000);

} // namespace riz::test
