#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QPushButton;

namespace riz {

// A small player for a wave file with the buttons Play, Pause and Stop, disabled until a file
// is open. It remembers whether the user's last press was Play. Sound goes to the default
// output device; where there is none, the file plays without an output.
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

signals:
    // The file loaded (true) or could not be read (false).
    void Opened(bool ok);

private:
    void EnsurePlayer();
    void UpdateButtons();

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player; // made with the first Open
    QString m_fileName;
    bool m_open = false;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_lastPressWasPlay = false;
};

} // namespace riz
