/*
 * Turns a catalog ringtone into a wave file for listening: the item's DATA text is parsed,
 * synthesised and saved, and any failure along the way returns false.
 */
#include "media/ringtonepreview.h"

#include "data/datamodulesms.h"
#include "media/nokiaringtone.h"
#include "media/wave.h"

#include <exception>

namespace riz {

std::string RingtonePreviewFile()
{
    return DataModuleSMS->FilePath("temp1.wav");
}

bool BuildRingtonePreview(TClientDataSet& items, std::int32_t id, const std::string& path)
{
    if (!items.Locate("ID", TValue(id)))
        return false;
    std::string text = items.FieldByName("DATA").AsString();
    // A field padded with zero bytes gives only the text before the first of them.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (text.empty())
        return false;
    try {
        const TNokiaRingTone tone(text);
        const auto wave = MakeWave(tone, 22050, true);
        return wave && wave->SaveToFile(path);
    } catch (const std::exception&) {
        // A tune that does not parse or cannot be played simply has no preview.
        return false;
    }
}

} // namespace riz
