#pragma once

#include "outlook/desktopstores.h"
#include "outlook/outlookimport.h"
#include "platform/eventturns.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace riz {

// The progress window of a reading run: caption and heading name what is read, a bar and
// "Gelesen: i von n", and "Abbruch" (asked with 20001). It starts reading a moment after it
// is shown; when something of the wanted kind was found it shows the selection dialog and
// closes with that dialog's result, else it closes cancelled.
class TFormOutlookProgress final : public QDialog, private IReadProgress
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOutlookProgress)

public:
    TFormOutlookProgress(TImportKind kind, TParvionOutlookReader& reader,
                         QWidget* parent = nullptr);

    QLabel* LHeading = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* LCount = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Read();
    void ShowCount(int done, int total) override;
    bool CancelConfirmed() override { return m_cancelled; }

    TImportKind m_kind;
    TParvionOutlookReader& m_reader;
    // The count is shown and the user interface runs in steps of time, not for every item.
    TEventTurns m_turns;
    bool m_started = false;
    bool m_reading = false;
    bool m_cancelled = false;
};

// What the two "importieren" buttons run: for the calendar the notice 30507 first; the file
// dialog for vCard or iCalendar files ("Abbrechen" reads only the desktop's stores); the
// progress window over the chosen files and the stores found at the places given. True when
// something was taken over: the caller refreshes its lists.
bool RunOutlookImport(TImportKind kind, QWidget* parent = nullptr,
                      const TDesktopPlaces& places = TDesktopPlaces::FromEnvironment());

} // namespace riz
