#pragma once

#include <cstdint>
#include <string>

namespace riz {

class TClientDataSet;

// The preview file of a ringtone: "temp1.wav" in the data folder, replaced for each preview.
std::string RingtonePreviewFile();

// Builds the preview of the catalog item: its tune synthesised at 22050 Hz, 16 bit, written to
// the file. False when there is no preview: no such item among the table's rows, an empty data
// field, a text that does not parse, a tune without notes or one that cannot be played, or a
// file that cannot be written. The file is then left as it was, and must not be played.
bool BuildRingtonePreview(TClientDataSet& items, std::int32_t id, const std::string& path);

} // namespace riz
