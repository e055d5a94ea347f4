/*
 * Converts a reminder's lead time between days as a real number and the text "number unit".
 * RemindBeforeToText rounds to whole minutes and writes them in the first of weeks, days and hours
 * that divides them, else in minutes. TextToRemindBefore splits at the first blank, reads a 32-bit
 * number and matches the rest against the eight unit texts. The dialog's choices are built once;
 * the default is a fixed value.
 */
#include "organizer/remindbefore.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace riz {
namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

struct TUnit
{
    int SingularId;
    int PluralId;
    std::int64_t Minutes;
};
// Largest first: a value is written in the largest unit that divides it.
constexpr TUnit kUnits[] = {{51407, 51408, 10080}, {51405, 51406, 1440}, {51403, 51404, 60}};

} // namespace

std::string RemindBeforeToText(double days)
{
    // Whole minutes, e.g. 0.5 days gives 720: weeks and days do not divide it, hours do, so it is
    // written as 12 with the plural hour text.
    const double rounded = std::round(days * kMinutesPerDay);
    // Far beyond anything the dialog accepts; written as minutes without overflowing.
    if (!std::isfinite(rounded) || std::fabs(rounded) > 9.0e15)
        return Format("%.0f %s", rounded, LoadStr(51402));
    const auto minutes = static_cast<std::int64_t>(rounded);
    // Without this, zero would pass the weeks test (0 % 10080 == 0) and come out in weeks.
    if (minutes == 0)
        return Format("0 %s", LoadStr(51402));
    for (const TUnit& unit : kUnits) {
        if (minutes % unit.Minutes != 0)
            continue;
        const std::int64_t n = minutes / unit.Minutes;
        if (n == 1)
            return Format("1 %s", LoadStr(unit.SingularId));
        return Format("%lld %s", static_cast<long long>(n), LoadStr(unit.PluralId));
    }
    // No unit divided the value, e.g. 90 minutes, which is written as 90 with the plural text
    // 51402.
    if (minutes == 1)
        return Format("1 %s", LoadStr(51401));
    return Format("%lld %s", static_cast<long long>(minutes), LoadStr(51402));
}

double TextToRemindBefore(const std::string& text)
{
    // For "15 Minuten" the number is "15" and the unit "Minuten"; a second blank stays in the unit
    // text, so that text matches no unit.
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos || blank + 1 == text.size())
        return -1;
    const std::string number = text.substr(0, blank);
    const std::string unit = text.substr(blank + 1);
    // A 32-bit number as the old program read it; counted in 64 bits, so weeks cannot overflow.
    std::int32_t n = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // from_chars takes no leading '+', so it is skipped here; a lone "+" leaves nothing to read
    // and gives -1.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, n);
    // Trailing characters such as "15x" leave end short of last and are refused.
    if (first == last || error != std::errc() || end != last)
        return -1;
    static const std::pair<int, std::int64_t> kUnitTexts[] = {
        {51401, 1},    {51402, 1},    {51403, 60},    {51404, 60},
        {51405, 1440}, {51406, 1440}, {51407, 10080}, {51408, 10080}};
    for (const auto& [id, minutes] : kUnitTexts)
        if (AnsiSameText(unit, LoadStr(id)))
            return static_cast<double>(n * minutes) / kMinutesPerDay;
    return -1;
}

const std::vector<double>& RemindBeforeChoices()
{
    // Built on the first call only and shared afterwards.
    static const std::vector<double> choices = [] {
        std::vector<double> v;
        for (int minutes : {0, 5, 10, 15, 30, 60, 120, 180, 240, 300, 360, 720, 1440, 2880})
            v.push_back(minutes / static_cast<double>(kMinutesPerDay));
        return v;
    }();
    return choices;
}

double DefaultRemindBefore()
{
    return 15.0 / kMinutesPerDay;
}

} // namespace riz
