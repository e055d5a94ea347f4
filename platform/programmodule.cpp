/*
 * Searches an ordered list of candidate module paths and returns the first resolved entry point.
 * Through its optional out-parameters it reports where the entry was found, or why nothing was.
 */
#include "platform/programmodule.h"

#include "platform/text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace riz {

QFunctionPointer LoadModuleEntry(const QString& fileName, const char* builtPath, const char* entry,
                                 std::string* error, std::string* path)
{
    // Without an application object (a test, a command beside the window) only the build
    // tree's path is known.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    QStringList candidates;
    if (!programDir.isEmpty()) {
        candidates << programDir + QLatin1Char('/') + fileName;
#ifdef RIZ_MODULE_DIR_INSTALLED
        candidates << programDir + QStringLiteral("/" RIZ_MODULE_DIR_INSTALLED "/") + fileName;
#endif
    }
    if (builtPath && *builtPath)
        candidates << QString::fromUtf8(builtPath);
    std::string why = FromQString(fileName) + " not found";
    for (const QString& candidate : candidates) {
        // A missing candidate leaves why untouched, so when no file exists the error stays "<name>
        // not found".
        if (!QFileInfo::exists(candidate))
            continue;
        QLibrary module(candidate);
        if (QFunctionPointer fn = module.resolve(entry)) {
            if (path)
                *path = FromQString(candidate);
            return fn;
        }
        // A later failing candidate overwrites an earlier message, so the error names the last
        // existing file that could not give the entry.
        why = FromQString(module.errorString());
    }
    if (error)
        *error = why;
    return nullptr;
}

} // namespace riz
