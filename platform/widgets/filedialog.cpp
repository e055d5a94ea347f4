#include "platform/widgets/filedialog.h"

#include "platform/modalhook.h"
#include "platform/text.h"

#include <QFileDialog>

namespace riz {

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter)
{
    const std::string kind = "file-open";
    ModalHook::Note(kind, FromQString(caption));
    int answer = 0;
    std::string text;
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
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

} // namespace riz
