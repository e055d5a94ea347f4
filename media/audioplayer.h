#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace riz {

// The sound side of the ringtone preview: a player of one file. The real one lives in the media
// module (libriz_mediaplayer.so, over Qt Multimedia), which the program loads on the first
// preview, so that Qt Multimedia and the sound and codec libraries behind it stay out of a
// program that never plays a ringtone.
class IAudioPlayer
{
public:
    enum class TStatus
    {
        NoMedia,
        Loading,
        Loaded,
        Invalid
    };
    enum class TState
    {
        Stopped,
        Playing,
        Paused
    };

    virtual ~IAudioPlayer() = default;
    // An empty name releases the file.
    virtual void SetSource(const QString& fileName) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual TState State() const = 0;
    // False when there is no sound device to play on: the file loads and "plays", unheard.
    virtual bool CanPlaySound() const { return true; }

    std::function<void(TStatus)> OnStatus;
    std::function<void()> OnError;
    std::function<void()> OnStateChanged;
};

// A new player from the media module, loaded on the first call; null when the module cannot be
// loaded (error then says why). A factory put in by a test is asked instead.
std::unique_ptr<IAudioPlayer> MakeAudioPlayer(std::string* error = nullptr);

using AudioPlayerFactory = std::function<std::unique_ptr<IAudioPlayer>(std::string* error)>;
// Tests put in their own player, or one that fails as a missing module does; an empty factory
// restores the module's.
void SetAudioPlayerFactory(AudioPlayerFactory factory);

} // namespace riz
