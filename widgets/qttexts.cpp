#include "widgets/qttexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace riz {

bool InstallQtGermanTexts(QCoreApplication& app)
{
    // "qtbase_de" holds the widgets' and dialogs' texts; the application owns the translator.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace riz
