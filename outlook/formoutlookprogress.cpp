/*
 * Runs one import read in a progress window. RunOutlookImport asks for files, builds the reader
 * over those files and the desktop stores, and execs the window. showEvent schedules Read once,
 * and Read calls ReadOutlookItems with the window as its progress sink. ShowCount updates the
 * label and bar and lets the event loop run, so "Abbruch" can be clicked mid-read; a confirmed
 * cancel sets the flag that CancelConfirmed returns. After a read that found something, the window
 * hides and execs the contacts or calendar selection dialog, closing with its result.
 */
#include "outlook/formoutlookprogress.h"

#include "outlook/formoutlookselection.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "widgets/dialogstyle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace riz {

TFormOutlookProgress::TFormOutlookProgress(TImportKind kind, TParvionOutlookReader& reader,
                                           QWidget* parent)
    : QDialog(parent), m_kind(kind), m_reader(reader)
{
    const bool contacts = kind == TImportKind::Contacts;
    const TProgressControls c =
        SetUpProgressDialog(this, LoadQStr(contacts ? 52101 : 52111),
                            LoadQStr(contacts ? 52102 : 52112), QStringLiteral("Gelesen:"));
    LHeading = c.Heading;
    ProgressBar = c.Bar;
    LCount = c.Count;
    BtnCancel = c.Cancel;
    connect(BtnCancel, &QPushButton::clicked, this, &TFormOutlookProgress::BtnCancelClick);
    ShowCount(0, 0);
}

void TFormOutlookProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    if (m_started)
        return;
    m_started = true;
    // The read starts from the event loop after the window is on screen, not inside show;
    // m_started keeps a second show from reading again.
    QTimer::singleShot(1, this, &TFormOutlookProgress::Read);
}

void TFormOutlookProgress::ShowCount(int done, int total)
{
    // Between two items, once a step of time has passed: a turn of the event loop costs a
    // hundred times a card.
    const bool first = done == 0;
    // The first call (done 0) and the last (done equals total) always draw; calls in between draw
    // only when m_turns says a step of time is due. Example: 0 of 500 draws, 1 of 500 may be
    // skipped, 500 of 500 draws.
    if (m_reading && !first && done < total && !m_turns.Due())
        return;
    LCount->setText(ToQString(Format(LoadStr(51701), done, total)));
    // A total of zero gives the range 0 to 1, so the bar never turns into a busy indicator.
    ProgressBar->setRange(0, std::max(total, 1));
    ProgressBar->setValue(done);
    // Input (the "Abbruch" button) is taken then.
    if (m_reading)
        m_turns.Run();
}

void TFormOutlookProgress::BtnCancelClick()
{
    // Outside a read the button just closes the window; during one, it only sets the flag after
    // confirmation, which the reader can query through CancelConfirmed.
    if (!m_reading) {
        QDialog::reject();
        return;
    }
    if (MsgBox().Question(20001))
        m_cancelled = true;
}

void TFormOutlookProgress::reject()
{
    // Escape and the frame's close button are "Abbruch".
    BtnCancelClick();
}

void TFormOutlookProgress::Read()
{
    m_reading = true;
    TReadResult result;
    try {
        result = ReadOutlookItems(m_kind, m_reader, *this, Clock::Now());
    } catch (const std::exception& e) {
        // Nothing was taken; the program goes on.
        m_reading = false;
        m_reader.Disconnect();
        MsgBox().Error(ImportFailureText(e));
        done(QDialog::Rejected);
        return;
    }
    m_reading = false;
    // Any outcome other than Found closes the window cancelled, without a selection dialog.
    if (result.Outcome != TReadResult::Found) {
        done(QDialog::Rejected);
        return;
    }
    hide();
    int answer = QDialog::Rejected;
    if (m_kind == TImportKind::Contacts) {
        TFormOutlookContacts dialog(std::move(result.Contacts), parentWidget());
        dialog.SetUnreadable(UnreadableText(result), result.LostCharacters);
        answer = dialog.Execute();
    } else {
        TFormOutlookCalendar dialog(std::move(result.Appointments), parentWidget());
        dialog.SetUnreadable(UnreadableText(result), result.LostCharacters);
        answer = dialog.Execute();
    }
    done(answer == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
}

bool RunOutlookImport(TImportKind kind, QWidget* parent, const TDesktopPlaces& places)
{
    const bool contacts = kind == TImportKind::Contacts;
    if (!contacts)
        MsgBox().Info(30507);
    // The folder of the last chosen file, for this run of the program.
    static QString lastFolder;
    // The static keeps the folder across calls within one run of the program; the first call
    // starts at the home folder.
    if (lastFolder.isEmpty())
        lastFolder = QString::fromStdString(places.Home);
    const QStringList files = GetOpenFileNames(parent, LoadQStr(contacts ? 52103 : 52107),
                                               lastFolder, LoadQStr(contacts ? 52104 : 52108));
    if (!files.isEmpty())
        lastFolder = QFileInfo(files.front()).absolutePath();
    TParvionOutlookReader reader(contacts ? ContactSources(files, places)
                                          : CalendarSources(files, places, Clock::Now()));
    TFormOutlookProgress progress(kind, reader, parent);
    return progress.exec() == QDialog::Accepted;
}

} // namespace riz
