#pragma once

#include <QFunctionPointer>
#include <QString>

#include <string>

namespace riz {

// Finds one of the program's own modules (a shared library it loads on first use, so that the
// libraries behind a feature stay out of a program that never uses it) and resolves its entry.
// The module is looked for beside the program (a build tree's executable, a copied folder), in
// the installed library folder relative to the program (packaging/CMakeLists.txt installs it
// there) and at builtPath (the module's path in the build tree, for the tests' executables);
// the first that loads and has the entry wins. The module stays loaded for the rest of the run.
// Null when none does; error then says why. path gets the module's path when it loaded (both
// for the trace).
QFunctionPointer LoadModuleEntry(const QString& fileName, const char* builtPath, const char* entry,
                                 std::string* error = nullptr, std::string* path = nullptr);

} // namespace riz
