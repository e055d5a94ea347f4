#pragma once
// Every window of the program in one list, for the checks that span all windows (layout,
// accessibility). Each entry opens its window as the program does (its own class, its Execute
// where it has one), filled with typical and with the longest texts the string table and the
// tables' field sizes allow, hands the shown top-level window to a visitor and closes it again.
// A new form class that no entry opens fails FormClassesWithoutEntry(), so it cannot stay out.
//
//   TWindowWorld world;              // program folder, data, logged-in profile, main window
//   for (const TWindowEntry& e : AllWindows())
//       e.Open(world, [](QWidget& window) { ... walk the window ... });
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace riz {
class TFormRIZAvivaze;
}

namespace riz::test {

// The program around the windows: a program folder of its own with the INI file, the data
// modules with a logged-in profile and rows in every table the windows show (typical and
// longest texts), the main window with all its parts, a fixed clock, the German locale, and
// the task runners answering without a server. One world at a time; it ends with the object.
class TWindowWorld final
{
public:
    TWindowWorld();
    ~TWindowWorld();
    TWindowWorld(const TWindowWorld&) = delete;
    TWindowWorld& operator=(const TWindowWorld&) = delete;

    TFormRIZAvivaze& MainWindow();
    const std::string& ProgramDir() const { return m_dir; }
    // Server tasks that a window asked for while it was open ("taskId"), since the last call.
    std::vector<int> TakeTasks();

private:
    struct TState;
    std::string m_dir;
    std::unique_ptr<TState> m_state;
};

// The shown window, with its layouts done, while the entry has it open.
using TWindowVisitor = std::function<void(QWidget& window)>;

struct TWindowEntry
{
    std::string Name;      // what the lists print: the form class and the state it is shown in
    std::string FormClass; // the form class it opens ("riz::TFormLogo"), or "QMessageBox"
    std::function<void(TWindowWorld& world, const TWindowVisitor& visit)> Open;
};

// All entries: every dialog (in each of its pages and modes), every page of the main window,
// the main window itself, and the message boxes with the longest error, question and
// information texts.
std::vector<TWindowEntry> AllWindows();

// The form classes (QDialog or QWidget subclasses) the source folders define, by their
// qualified names ("riz::TFormLogo"), read from the sources; controls that are parts of a
// window rather than windows are left out with their reason (kNotWindows).
std::set<std::string> FormClassesInSources();
// Those that no entry of AllWindows() names as its FormClass.
std::vector<std::string> FormClassesWithoutEntry();

// The dynamic type of a widget as a qualified name ("riz::TFormLogo").
std::string TypeName(const QWidget& widget);
// True when the widget or one of its descendants has that dynamic type.
bool ContainsType(const QWidget& window, const std::string& typeName);

} // namespace riz::test
