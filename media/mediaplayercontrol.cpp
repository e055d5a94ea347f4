/*
 * Builds a row of Play, Pause and Stop buttons above a hidden notice label, and drives an audio
 * player that is created only on the first Open. Open, Close and the button handlers set the flags
 * m_open, m_loaded and m_failed. The player's callbacks run StatusChanged, PlayerFailed and
 * UpdateButtons, which read those flags to set the buttons and to decide whether to emit Opened.
 * SetFileName must come before Open, because Open hands the stored name to the player.
 */
#include "media/mediaplayercontrol.h"

#include "platform/strings.h"
#include "platform/trace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace riz {
namespace {

// Each button starts disabled, and only UpdateButtons enables it once a file is open and loaded.
// The tooltip is also the accessible name, so the icon-only button still has a spoken label.
QPushButton* PlayerButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(36, 26);
    button->setEnabled(false);
    return button;
}

} // namespace

TMediaPlayerControl::TMediaPlayerControl(QWidget* parent) : QWidget(parent)
{
    BtnPlay = PlayerButton(this, QStyle::SP_MediaPlay, QStringLiteral("Abspielen"));
    BtnPause = PlayerButton(this, QStyle::SP_MediaPause, QStringLiteral("Pause"));
    BtnStop = PlayerButton(this, QStyle::SP_MediaStop, QStringLiteral("Stopp"));
    LNoPlayer = new QLabel(
        QStringLiteral("Die Vorschau kann auf diesem Rechner nicht abgespielt werden."), this);
    LNoPlayer->setObjectName(QStringLiteral("LNoPlayer"));
    LNoPlayer->setWordWrap(true);
    LNoPlayer->hide();
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addWidget(BtnPlay);
    buttons->addWidget(BtnPause);
    buttons->addWidget(BtnStop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(buttons);
    layout->addWidget(LNoPlayer);

    // The press is recorded before acting, so LastPressWasPlay follows the user's press even when
    // Play does nothing because no file is loaded.
    connect(BtnPlay, &QPushButton::clicked, this, [this] {
        m_lastPressWasPlay = true;
        Play();
    });
    connect(BtnPause, &QPushButton::clicked, this, [this] {
        m_lastPressWasPlay = false;
        Pause();
    });
    connect(BtnStop, &QPushButton::clicked, this, [this] {
        m_lastPressWasPlay = false;
        Stop();
    });
}

bool TMediaPlayerControl::EnsurePlayer()
{
    if (m_player)
        return true;
    // m_noPlayer makes a failed creation final: later calls return false at once and do not try
    // the module again.
    if (m_noPlayer)
        return false;
    // Made with the first preview: the media module and the sound libraries load then, not
    // with every dialog.
    std::string why;
    m_player = MakeAudioPlayer(&why);
    if (!m_player) {
        Trace("ringtone preview: no player (" + why + ")");
        m_noPlayer = true;
        LNoPlayer->show();
        return false;
    }
    if (!m_player->CanPlaySound()) {
        // The preview is made and can be chosen, but nobody would hear it: say so.
        Trace("ringtone preview: no sound device");
        LNoPlayer->setText(LoadQStr(52160));
        LNoPlayer->show();
    }
    m_player->OnStatus = [this](IAudioPlayer::TStatus status) { StatusChanged(status); };
    m_player->OnError = [this] { PlayerFailed(); };
    m_player->OnStateChanged = [this] { UpdateButtons(); };
    return true;
}

void TMediaPlayerControl::StatusChanged(IAudioPlayer::TStatus status)
{
    // Qt 6.4's FFmpeg backend reports a file it could not open as an error followed by
    // "loaded": the error stands.
    if (!m_open || m_failed || status == IAudioPlayer::TStatus::NoMedia ||
        status == IAudioPlayer::TStatus::Loading)
        return;
    // Every status other than Invalid, NoMedia and Loading counts as loaded. Only a change is
    // reported, so a second loaded status after the first emits no second Opened(true).
    const bool loaded = status != IAudioPlayer::TStatus::Invalid;
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    UpdateButtons();
    emit Opened(loaded);
}

void TMediaPlayerControl::PlayerFailed()
{
    if (!m_open || m_failed)
        return;
    // Setting m_failed here makes StatusChanged ignore the statuses that still follow the error,
    // so a later loaded status cannot enable the buttons again.
    m_failed = true;
    m_player->Stop();
    m_loaded = false;
    UpdateButtons();
    emit Opened(false);
}

TMediaPlayerControl::~TMediaPlayerControl()
{
    if (!m_player)
        return;
    // No handler of this control runs for what the player reports while it goes.
    m_player->OnStatus = nullptr;
    m_player->OnError = nullptr;
    m_player->OnStateChanged = nullptr;
    m_player->Stop();
}

void TMediaPlayerControl::Open()
{
    // Close stops and releases any earlier file and resets the flags. m_open is then set before
    // EnsurePlayer, because the queued lambda below emits only while m_open and m_failed both
    // still hold.
    Close();
    m_open = true;
    if (!EnsurePlayer()) {
        // Told as a file that cannot be read, after the caller has had the chance to listen,
        // as a player tells it.
        m_failed = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A Close before this runs clears both flags and drops the report. The call is
                // also dropped if this control is destroyed first, since it is the context object.
                if (m_open && m_failed)
                    emit Opened(false);
            },
            Qt::QueuedConnection);
        return;
    }
    // The result comes back through the OnStatus and OnError callbacks set in EnsurePlayer, which
    // call StatusChanged or PlayerFailed.
    m_player->SetSource(m_fileName);
}

void TMediaPlayerControl::Close()
{
    m_open = false;
    m_loaded = false;
    m_failed = false;
    if (m_player) {
        m_player->Stop();
        m_player->SetSource(QString());
    }
    UpdateButtons();
}

void TMediaPlayerControl::Play()
{
    // m_failed also covers the case without a player, since Open sets it whenever EnsurePlayer
    // fails; Pause and Stop check m_player directly instead.
    if (m_open && !m_failed)
        m_player->Play();
}

void TMediaPlayerControl::Pause()
{
    if (m_open && m_player)
        m_player->Pause();
}

void TMediaPlayerControl::Stop()
{
    if (m_open && m_player)
        m_player->Stop();
}

bool TMediaPlayerControl::IsPlaying() const
{
    return m_player && m_player->State() == IAudioPlayer::TState::Playing;
}

void TMediaPlayerControl::UpdateButtons()
{
    // Example: an open, loaded file that is paused enables Play and Stop but not Pause; while
    // stopped only Play is enabled; before loading or after Close all three are disabled.
    const bool ready = m_open && m_loaded;
    BtnPlay->setEnabled(ready);
    BtnPause->setEnabled(ready && IsPlaying());
    BtnStop->setEnabled(ready && m_player && m_player->State() != IAudioPlayer::TState::Stopped);
}

} // namespace riz
