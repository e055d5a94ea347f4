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
// The file to write, asked the same way (kind "file-save": answer 1 with the path as its
// text); proposed is the folder and name the dialog starts with.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter);

} // namespace riz
