#pragma once

#include <string>
#include <vector>

namespace riz {

// How long before an event its reminder comes: days as a real number (5 minutes = 5 / 1440),
// shown and typed as a whole number, a blank and a unit ("15 Minuten", "1 Stunde", "2 Tage",
// "1 Woche"); the units come from the string table (51401 to 51408).

// The text of a value: whole minutes, written in the largest unit that divides them.
std::string RemindBeforeToText(double days);
// The value of a text, or -1 when the text cannot be read: it needs a blank that is not its last
// character, a decimal number before the first blank and one of the eight unit texts (without
// regard to case) after it.
double TextToRemindBefore(const std::string& text);

// The choices of the event dialog, in order: 0, 5, 10, 15, 30 minutes; 1 to 6 and 12 hours;
// 1 and 2 days.
const std::vector<double>& RemindBeforeChoices();
// What a new event starts with: 15 minutes.
double DefaultRemindBefore();

} // namespace riz
