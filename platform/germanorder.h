#pragma once

#include <string>

namespace riz {

// How German users look names up (DIN 5007, dictionary order): without regard to case, an
// umlaut or accented letter with its base letter ("Ä" with "A", "ß" as "ss"); where that makes
// two names equal, the plain letter comes before the marked one, then AnsiCompareText and the
// bytes decide. <0, 0 (same bytes only), >0.
int CompareGermanText(const std::string& a, const std::string& b);

} // namespace riz
