#pragma once

#include <string>

namespace riz {

// How German users look names up (DIN 5007, dictionary order): without regard to case, an
// umlaut or accented letter with its base letter ("Ä" with "A", "ß" as "ss"); where that makes
// two names equal, the plain letter comes before the marked one, then AnsiCompareText and the
// bytes decide. <0, 0 (same bytes only), >0.
int CompareGermanText(const std::string& a, const std::string& b);

// Whether a name holds what was typed in a name search, as the order above treats letters:
// without regard to case and marks ("oz" finds "Özil", "ss" and "oss" find "Ößmann", "mul"
// finds "Müller"), and with the umlauts also as they are spelt without them ("mue" finds
// "Müller", "Groesse" finds "Größe"). atStart: the name begins with it.
bool GermanSearchMatch(const std::string& name, const std::string& typed, bool atStart);

} // namespace riz
