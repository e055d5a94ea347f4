// A ringtone text as the catalog delivers it: parse it and synthesise its preview. Every tune
// either fails with one of the parse or wave errors or gives a wave whose samples stay inside
// its buffer.
#include "media/nokiaringtone.h"
#include "media/wave.h"
#include "platform/calendar.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const riz::TNokiaRingTone tone(text);
        // A low rate keeps the longest tune (ten minutes) small enough to fuzz quickly.
        for (const bool sixteenBit : {false, true}) {
            const auto wave = riz::MakeWave(tone, 2000, sixteenBit);
            if (wave && (wave->WritePosition() < riz::TWave::kHeaderSize ||
                         static_cast<std::size_t>(wave->WritePosition()) > wave->Size()))
                std::abort();
        }
    } catch (const riz::EConvertError&) {
    } catch (const riz::EZeroDivide&) {
    } catch (const riz::EWaveError&) {
    }
    return 0;
}
