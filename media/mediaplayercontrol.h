#pragma once

#include "media/audioplayer.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace riz {

// A small player for a wave file with the buttons Play, Pause and Stop, disabled until a file
// is open. It remembers whether the user's last press was Play. Sound goes to the default
// output device; where there is none, the file plays without an output. The player behind it
// comes from the media module, loaded with the first Open (media/audioplayer.h); where that
// cannot be loaded, every file counts as unreadable and a line under the buttons says that
// nothing can be played.
class TMediaPlayerControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMediaPlayerControl)

public:
    explicit TMediaPlayerControl(QWidget* parent = nullptr);
    ~TMediaPlayerControl() override;

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    // Opens FileName, read again from the disk. The buttons are enabled once it has loaded and
    // stay disabled when it cannot be read.
    void Open();
    // Stops, releases the file and disables the buttons. The file name stays.
    void Close();
    bool IsOpen() const { return m_open; }

    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const;

    // Whether the user's last press on the buttons was Play.
    bool LastPressWasPlay() const { return m_lastPressWasPlay; }
    void SetLastPressWasPlay(bool value) { m_lastPressWasPlay = value; }

    QPushButton* BtnPlay = nullptr;
    QPushButton* BtnPause = nullptr;
    QPushButton* BtnStop = nullptr;
    // Shown when there is no player to play with (the media module cannot be loaded).
    QLabel* LNoPlayer = nullptr;

signals:
    // The file loaded (true) or could not be read (false).
    void Opened(bool ok);

private:
    // False when there is no player (the module could not be loaded).
    bool EnsurePlayer();
    void StatusChanged(IAudioPlayer::TStatus status);
    void PlayerFailed();
    void UpdateButtons();

    std::unique_ptr<IAudioPlayer> m_player; // made with the first Open
    bool m_noPlayer = false;                // the module could not give one
    QString m_fileName;
    bool m_open = false;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_lastPressWasPlay = false;
};

} // namespace riz
