#pragma once

#include <string>

namespace riz {

// Which century a two-digit year belongs to. A birthday or a statement's date lies in the
// past: "70" is the last year ending in 70 up to this year (1970). An event, a send time or a
// card's expiry lies ahead: "27" is 2027, the year ending so nearest to this one (up to 49
// years ahead, else up to 50 back), so that a year just passed ("25" in 2026) is read as the
// passed year, for the field's check to refuse, and not as a send a century ahead.
enum class TYearRule
{
    Past,
    Future
};

struct TDateParts
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

// The one reader of dates as people type or paste them, for every date field:
//   "5.3.2027", "05.03.2027", "5/3/2027", "5-3-2027", "5 3 2027"  day, month, year;
//   "05032027" (eight digits) or "050327" (six)                    day, month, year;
//   "5.3.27"                                                       two-digit year by the rule;
//   "2027-03-05" (also with a time after it, as pasted)            year, month, day.
// Blanks around the text are ignored. False for anything else, a day the month lacks, or a
// year outside 1..9999; out is left alone then.
bool ReadDate(const std::string& text, TYearRule rule, int thisYear, TDateParts& out);

// What a date field says of a text it cannot read: names the field and what was typed
// (Windows-1252 texts).
std::string DateRefusal(const std::string& fieldName, const std::string& typed);

// A year field on its own: "2027", or "27" by the rule. False for anything else.
bool ReadYear(const std::string& text, TYearRule rule, int thisYear, int& year);

} // namespace riz
