/*
 * Routes both file dialogs through Ask. Ask notes the caption with ModalHook, then takes a queued
 * answer if there is one. In an unattended run it reports the dialog and cancels. Only otherwise
 * does it call the desktop dialog passed as a callback.
 */
#include "platform/widgets/filedialog.h"

#include "platform/modalhook.h"
#include "platform/text.h"

#include <QFileDialog>
#include <functional>

namespace riz {

namespace {

// The queued answer's lines, or the desktop's dialog.
QStringList Ask(const std::string& kind, const QString& caption,
                const std::function<QStringList()>& showDialog)
{
    ModalHook::Note(kind, FromQString(caption));
    int answer = 0;
    std::string text;
    // The answer's text is read as UTF-8, one path per line, and empty lines are skipped. So
    // "a\n\nb\n" gives two files, and answer 0 gives none.
    if (ModalHook::TakeAnswer(kind, answer, &text)) {
        if (answer == 0)
            return {};
        QStringList files;
        for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
            files << line;
        return files;
    }
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({kind, FromQString(caption)});
        return {};
    }
    return showDialog();
}

} // namespace

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter)
{
    return Ask("file-open", caption,
               [&] { return QFileDialog::getOpenFileNames(parent, caption, folder, filter); });
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter)
{
    const QStringList files = Ask("file-save", caption, [&] {
        const QString file = QFileDialog::getSaveFileName(parent, caption, proposed, filter);
        // A cancelled save dialog returns an empty string, which becomes an empty list so both
        // paths through Ask mean cancel the same way. Of a queued answer's lines only the first is
        // kept.
        return file.isEmpty() ? QStringList() : QStringList{file};
    });
    return files.isEmpty() ? QString() : files.front();
}

} // namespace riz
