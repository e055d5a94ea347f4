#include "media/mediaplayercontrol.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace riz {
namespace {

// Qt 6.4 on Linux picks GStreamer, which crashes on the first player when the desktop lacks
// its plugins for wave files and sound output; the FFmpeg backend comes with Qt Multimedia
// itself (and is the default from Qt 6.5 on). A backend the user chose is kept.
void ChooseMediaBackend()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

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
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BtnPlay);
    layout->addWidget(BtnPause);
    layout->addWidget(BtnStop);
    layout->addStretch();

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

void TMediaPlayerControl::EnsurePlayer()
{
    if (m_player)
        return;
    // Made with the first preview: the multimedia backend loads then, not with every dialog.
    ChooseMediaBackend();
    m_player = std::make_unique<QMediaPlayer>();
    // Without a sound device Qt's FFmpeg backend fails on an output; the file then plays
    // without one.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
    }
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // Qt 6.4's FFmpeg backend reports a file it could not open as an error
                // followed by "loaded": the error stands.
                if (!m_open || m_failed || status == QMediaPlayer::NoMedia ||
                    status == QMediaPlayer::LoadingMedia)
                    return;
                const bool loaded = status != QMediaPlayer::InvalidMedia;
                if (loaded == m_loaded)
                    return;
                m_loaded = loaded;
                UpdateButtons();
                emit Opened(loaded);
            });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] {
        if (!m_open || m_failed)
            return;
        m_failed = true;
        m_player->stop();
        m_loaded = false;
        UpdateButtons();
        emit Opened(false);
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            &TMediaPlayerControl::UpdateButtons);
}

TMediaPlayerControl::~TMediaPlayerControl()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setAudioOutput(nullptr);
}

void TMediaPlayerControl::Open()
{
    Close();
    EnsurePlayer();
    m_open = true;
    m_player->setSource(QUrl::fromLocalFile(m_fileName));
}

void TMediaPlayerControl::Close()
{
    m_open = false;
    m_loaded = false;
    m_failed = false;
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    UpdateButtons();
}

void TMediaPlayerControl::Play()
{
    if (m_open && !m_failed)
        m_player->play();
}

void TMediaPlayerControl::Pause()
{
    if (m_open)
        m_player->pause();
}

void TMediaPlayerControl::Stop()
{
    if (m_open)
        m_player->stop();
}

bool TMediaPlayerControl::IsPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void TMediaPlayerControl::UpdateButtons()
{
    const bool ready = m_open && m_loaded;
    BtnPlay->setEnabled(ready);
    BtnPause->setEnabled(ready && IsPlaying());
    BtnStop->setEnabled(ready && m_player &&
                        m_player->playbackState() != QMediaPlayer::StoppedState);
}

} // namespace riz
