#pragma once

#include <cstdint>
#include <string>

namespace riz {

// A credit amount held in tenths of a credit, as the user reads it: whole credits without a
// fraction ("2"), others with one decimal and the user's decimal separator ("1,5" on a
// German system). Windows-1252 text.
std::string FormatCredits(std::int64_t tenths);

} // namespace riz
