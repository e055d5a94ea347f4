#pragma once

#include "platform/busywork.h"
#include "platform/eventturns.h"

#include "sms/importprogress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace riz {

// The progress window of an import that takes contacts into the address book: caption and
// heading (52140, 52141), a bar with "Übernommen: i von n" (52142, 51701) and "Abbruch"
// (asked with 20001, as the reading window does). It blocks the other windows while it is
// open; it appears once the import has run a moment (a short import never shows it) and then
// takes input between two contacts. Before it appears, only what is not input (timers, painting)
// runs between contacts.
class TFormImportProgress final : public QDialog, public IImportProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormImportProgress)

public:
    explicit TFormImportProgress(QWidget* parent = nullptr);

    QLabel* LHeading = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* LCount = nullptr;
    QPushButton* BtnCancel = nullptr;

    void ShowCount(int done, int total) override;
    // While the import's files are read: the window appears as ShowCount makes it appear (its
    // bar moving, without a count) and the user interface runs; false once "Abbruch" is
    // confirmed.
    bool KeepWaiting();
    bool CancelConfirmed() override { return m_cancelled; }

    void BtnCancelClick();
    void reject() override;

    // How long the import runs before the window appears, in milliseconds; it lets the user
    // interface run every TEventTurns::kEveryMs.
    static constexpr int kShowAfterMs = 300;

private:
    void ShowAndLetRun();
    void LetRun();

    // From its making to its end, before it shows too: the import is under way.
    TBusyWork m_busy;
    QElapsedTimer m_running;
    TEventTurns m_turns;
    bool m_cancelled = false;
};

} // namespace riz
