#include "sms/formimportprogress.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "widgets/dialogstyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace riz {

TFormImportProgress::TFormImportProgress(QWidget* parent) : QDialog(parent)
{
    const TProgressControls c =
        SetUpProgressDialog(this, LoadQStr(52140), LoadQStr(52141), LoadQStr(52142));
    LHeading = c.Heading;
    ProgressBar = c.Bar;
    LCount = c.Count;
    BtnCancel = c.Cancel;
    connect(BtnCancel, &QPushButton::clicked, this, &TFormImportProgress::BtnCancelClick);
    // The import runs inside the handler that opened the window: nothing else may change the
    // address book meanwhile.
    setWindowModality(Qt::ApplicationModal);
    m_running.start();
}

void TFormImportProgress::ShowCount(int done, int total)
{
    if (!m_turns.Due() && done < total)
        return;
    LCount->setText(ToQString(Format(LoadStr(51701), done, total)));
    ProgressBar->setRange(0, std::max(total, 1));
    ProgressBar->setValue(done);
    if (done < total)
        ShowAndLetRun();
    else
        LetRun();
}

bool TFormImportProgress::KeepWaiting()
{
    if (!isVisible()) {
        LCount->clear();
        ProgressBar->setRange(0, 0);
    }
    ShowAndLetRun();
    return !m_cancelled;
}

void TFormImportProgress::ShowAndLetRun()
{
    if (!isVisible() && m_running.elapsed() >= kShowAfterMs) {
        show();
        // In the middle of the screen, as the import's other windows: the main window may be
        // hidden in the tray.
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    LetRun();
}

void TFormImportProgress::LetRun()
{
    // Until the window blocks the others, input waits.
    m_turns.Run(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void TFormImportProgress::BtnCancelClick()
{
    if (MsgBox().Question(20001))
        m_cancelled = true;
}

void TFormImportProgress::reject()
{
    // Escape and the frame's close button are "Abbruch".
    BtnCancelClick();
}

} // namespace riz
