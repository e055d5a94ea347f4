/*
 * Shows a modal sponsor dialog: a caption, the sponsor's picture and link, and a progress bar
 * driven by TBannerCountdown. A QTimer ticks the countdown, and UpdateProgress moves the bar
 * forward. When the countdown ends, the close button takes the bar's place. The window's close
 * button and Escape both go through CanClose, so the dialog is not dismissed before that.
 * ShowBanner lets ModalHook answer or refuse the dialog before it is shown.
 */
#include "shell/formbanner.h"

#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "widgets/dialogfont.h"
#include "widgets/dialogstyle.h"
#include "widgets/orvobanner.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace riz {

TFormBanner::TFormBanner(const TBannerShow& show, QWidget* parent)
    : QDialog(parent), m_countdown(show.WaitTime)
{
    setWindowTitle(QStringLiteral("Parvion RIZ Avivaze - SMS Provider"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ApplyDialogStyle(this);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(6);
    auto* text = new QLabel(QStringLiteral("Diese SMS wurde gesponsort von:"), this);
    layout->addWidget(text);
    m_picture = new TOrvoBanner(this);
    m_picture->SetPicture(show.Picture);
    // Without a picture the banner still keeps a 240 by 60 area, so the dialog's size does not
    // collapse.
    if (show.Picture.isNull())
        m_picture->setFixedSize(240, 60);
    m_picture->SetURL(show.Link);
    if (!show.Link.empty()) {
        m_picture->setToolTip(ToQString(show.Link));
        // The pointing-hand cursor is set on the whole dialog, not just the picture, whenever a
        // link is present.
        setCursor(Qt::PointingHandCursor);
    }
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    // A range of 0 to 0 would turn QProgressBar into a busy indicator; a wait of 0 gives 0 to 1
    // instead.
    m_progress->setRange(0, qMax(1, m_countdown.Wait()));
    layout->addWidget(m_progress);
    m_btnClose = new QPushButton(LoadQStr(52161), this);
    m_btnClose->setVisible(false);
    layout->addWidget(m_btnClose, 0, Qt::AlignHCenter);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Sized to the picture, but never so narrow that the caption is cut in the title bar, nor
    // so low that the text, the progress bar or the button get less than they need.
    // The button takes the progress bar's place when the countdown ends.
    const QSize pic = m_picture->size();
    const QSize least = layout->totalMinimumSize();
    // The extra height the button needs over the bar, for example a 30 px button against a 20 px
    // bar gives 10 px, so the later swap does not squeeze the layout.
    const int swap = std::max(0, m_btnClose->sizeHint().height() - m_progress->sizeHint().height());
    setFixedSize(std::max({pic.width() + 8, CaptionWidth(windowTitle()), least.width()}),
                 std::max(pic.height() + 60, least.height() + swap));

    m_timer.setInterval(TBannerCountdown::kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &TFormBanner::TimerTick);
    UpdateProgress();
    // With nothing to wait for, UpdateProgress has already shown the button and no timer runs.
    if (!m_countdown.Finished())
        m_timer.start();
}

void TFormBanner::TimerTick()
{
    m_countdown.Tick();
    UpdateProgress();
    if (m_countdown.Finished())
        m_timer.stop();
}

void TFormBanner::UpdateProgress()
{
    if (m_countdown.Finished()) {
        m_progress->setVisible(false);
        m_btnClose->setVisible(true);
        m_btnClose->setDefault(true);
    } else {
        // The bar shows time elapsed: a wait of 10 with 7 left gives 3.
        m_progress->setValue(m_countdown.Wait() - m_countdown.Left());
    }
}

void TFormBanner::closeEvent(QCloseEvent* event)
{
    if (CanClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// QDialog calls reject on Escape without a close event, so the check is needed here as well as in
// closeEvent.
void TFormBanner::reject()
{
    if (CanClose())
        QDialog::reject();
}

void TFormBanner::ShowBanner(const TBannerShow& show, QWidget* parent)
{
    const char* kind = "TFormBanner";
    ModalHook::Note(kind, show.Link);
    int answer = 0;
    // A scripted answer skips the dialog entirely; its value is not used.
    if (ModalHook::TakeAnswer(kind, answer))
        return;
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({kind, show.Link});
        return;
    }
    TFormBanner form(show, parent);
    form.exec();
}

} // namespace riz
