#include "media/audioplayer.h"

#include "platform/programmodule.h"
#include "platform/trace.h"

namespace riz {
namespace {

using CreateAudioPlayer = IAudioPlayer* (*)();

#ifndef RIZ_MEDIAPLAYER_MODULE
#define RIZ_MEDIAPLAYER_MODULE ""
#endif

AudioPlayerFactory& Factory()
{
    static AudioPlayerFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IAudioPlayer> MakeAudioPlayer(std::string* error)
{
    if (Factory())
        return Factory()(error);
    // Looked for once: a module that is missing stays missing for the run.
    static std::string why;
    static const auto create = [] {
        std::string path;
        auto fn = reinterpret_cast<CreateAudioPlayer>(
            LoadModuleEntry(QStringLiteral("libriz_mediaplayer.so"), RIZ_MEDIAPLAYER_MODULE,
                            "RizCreateAudioPlayer", &why, &path));
        Trace(fn ? "media module: " + path : "media module not loaded: " + why);
        return fn;
    }();
    if (!create) {
        if (error)
            *error = why;
        return nullptr;
    }
    return std::unique_ptr<IAudioPlayer>(create()); // the module hands over a new player
}

void SetAudioPlayerFactory(AudioPlayerFactory factory)
{
    Factory() = std::move(factory);
}

} // namespace riz
