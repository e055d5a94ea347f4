#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace riz {

// The program's file dialogs. Each asks ModalHook first (kind "file-open"): a queued answer 1
// gives the files of its text, one path per line (UTF-8), an answer 0 is "Abbrechen". Without
// an answer the desktop's dialog is shown (in an unattended run: reported, and cancelled).
// Empty when the user cancels.
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter);

} // namespace riz
