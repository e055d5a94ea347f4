#pragma once

class QCoreApplication;

namespace riz {

// Qt's own texts (the buttons of standard dialogs, the file dialog, the context menus of text
// fields) in German, like the rest of the program. Qt's German translations come from the
// system's Qt translation folder; without them the texts stay English and this returns false.
bool InstallQtGermanTexts(QCoreApplication& app);

} // namespace riz
