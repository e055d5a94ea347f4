// The ringtone preview's player over Qt Multimedia, built as a module of its own
// (riz_mediaplayer) that the program loads on the first preview: Qt Multimedia, PulseAudio and
// the codec libraries behind it stay out of a program that never plays a ringtone.
#include "media/audioplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

using riz::IAudioPlayer;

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

IAudioPlayer::TStatus StatusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return IAudioPlayer::TStatus::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return IAudioPlayer::TStatus::Loading;
    case QMediaPlayer::InvalidMedia:
        return IAudioPlayer::TStatus::Invalid;
    default:
        return IAudioPlayer::TStatus::Loaded;
    }
}

class TQtAudioPlayer final : public IAudioPlayer
{
public:
    TQtAudioPlayer()
    {
        // Without a sound device Qt's FFmpeg backend fails on an output; the file then plays
        // without one.
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            m_output = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_output.get());
        }
        // The handlers are looked up at each signal: the owner sets them after making this.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (OnStatus)
                                 OnStatus(StatusOf(status));
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player, [this] {
            if (OnError)
                OnError();
        });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player, [this] {
            if (OnStateChanged)
                OnStateChanged();
        });
    }

    ~TQtAudioPlayer() override
    {
        // No handler runs for what the teardown reports.
        QObject::disconnect(&m_player, nullptr, nullptr, nullptr);
        m_player.stop();
        m_player.setAudioOutput(nullptr);
    }

    void SetSource(const QString& fileName) override
    {
        m_player.setSource(fileName.isEmpty() ? QUrl() : QUrl::fromLocalFile(fileName));
    }
    void Play() override { m_player.play(); }
    bool CanPlaySound() const override { return m_output != nullptr; }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    TState State() const override
    {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState:
            return TState::Playing;
        case QMediaPlayer::PausedState:
            return TState::Paused;
        default:
            return TState::Stopped;
        }
    }

private:
    std::unique_ptr<QAudioOutput> m_output;
    QMediaPlayer m_player;
};

} // namespace

// The program takes the returned player over (std::unique_ptr on its side).
extern "C" Q_DECL_EXPORT riz::IAudioPlayer* RizCreateAudioPlayer()
{
    ChooseMediaBackend(); // before the player, which settles on the backend
    return new TQtAudioPlayer();
}
