/*
 * Converts between the day-count TDateTime, calendar fields, Qt date-times and the program's text
 * forms. A date is encoded through the calendar helpers, and a time as a fraction of 86,400,000
 * ms. DecodeDateTime is the inverse, and the formatting functions and ToQDateTime build on it. The
 * encoders throw EConvertError on invalid fields, while TryEncodeDate and TryParseShortDateTime
 * return false instead.
 */
#include "platform/datetime.h"

#include <cmath>
#include <cstdio>

namespace riz {
namespace {
constexpr double kMsecPerDay = 86400000.0;
using calendar::CivilFromDays;
using calendar::kEpochOffset;
} // namespace

bool IsLeapYear(int year)
{
    return calendar::IsLeapYear(year);
}

int DaysInMonth(int year, int month)
{
    return calendar::DaysInMonth(year, month);
}

bool IsValidDate(int year, int month, int day)
{
    return calendar::IsValidDate(year, month, day);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (!IsValidDate(year, month, day))
        return false;
    out = calendar::DateValue(year, month, day);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Ungültiges Datum: %04d-%02d-%02d", year, month, day);
        throw EConvertError(buf);
    }
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw EConvertError("Ungültige Uhrzeit");
    // For example, 12:00:00.000 gives 43,200,000 / 86,400,000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsecPerDay;
}

TDateTime EncodeDateTime(const DateTimeFields& f)
{
    const double date = EncodeDate(f.year, f.month, f.day);
    const double time = EncodeTime(f.hour, f.minute, f.second, f.msec);
    // Below zero the time is subtracted so that the absolute value of the fraction is still the
    // time. For example, day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

DateTimeFields DecodeDateTime(TDateTime value)
{
    // Values out of range return these defaults, 1899-12-30 at 00:00.
    DateTimeFields f;
    // Far outside the years 1 to 9999 the day count does not fit the calendar arithmetic.
    if (!std::isfinite(value) || std::fabs(value) > 1e8)
        return f;
    double dayPart = std::trunc(value);
    double frac = std::fabs(value - dayPart);
    // The time comes from the absolute value of the fraction, so day -1 at 06:00 (-1.25) decodes
    // to 06:00.
    long long ms = std::llround(frac * kMsecPerDay);
    if (ms >= static_cast<long long>(kMsecPerDay)) {
        // Rounding reached midnight of the next day.
        ms -= static_cast<long long>(kMsecPerDay);
        // For a negative value the next day lies further from zero, so the day count moves by -1.
        dayPart += value >= 0 ? 1 : -1;
    }
    // kEpochOffset turns the count of days since 1899-12-30 into the count that CivilFromDays
    // expects.
    CivilFromDays(static_cast<long long>(dayPart) + kEpochOffset, f.year, f.month, f.day);
    f.hour = static_cast<int>(ms / 3600000);
    f.minute = static_cast<int>(ms / 60000 % 60);
    f.second = static_cast<int>(ms / 1000 % 60);
    f.msec = static_cast<int>(ms % 1000);
    return f;
}

int DayOfWeek(TDateTime value)
{
    const long long days = static_cast<long long>(std::trunc(value));
    // 1899-12-30 was a Saturday (7).
    long long r = ((days % 7) + 7 + 6) % 7; // 0 = Sunday
    return static_cast<int>(r) + 1;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    // The absolute value gives the time of a negative value as a positive fraction.
    return std::fabs(value - std::trunc(value));
}

QDateTime ToQDateTime(TDateTime value)
{
    const DateTimeFields f = DecodeDateTime(value);
    // Values out of range arrive here as the default fields.
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.msec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    DateTimeFields f{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    return EncodeDateTime(f);
}

std::string FormatShortDate(TDateTime value)
{
    const DateTimeFields f = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", f.day, f.month, f.year);
    return buf;
}

std::string FormatLongTime(TDateTime value)
{
    const DateTimeFields f = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", f.hour, f.minute, f.second);
    return buf;
}

std::string FormatShortDateTime(TDateTime value)
{
    return FormatShortDate(value) + " " + FormatLongTime(value);
}

std::string FormatIsoDateTime(TDateTime value)
{
    const DateTimeFields f = DecodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return buf;
}

bool TryParseShortDateTime(const std::string& text, TDateTime& out)
{
    int d = 0, m = 0, y = 0, hh = 0, nn = 0, ss = 0;
    char tail = 0;
    // n counts the fields read. 3 is a date alone, 5 adds hours and minutes, and 6 adds seconds. 4
    // (an hour without minutes) and 7 (a character after the seconds) are refused. Fields that are
    // not read stay 0, so a date alone is midnight.
    int n = std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d%c", &d, &m, &y, &hh, &nn, &ss, &tail);
    if (n < 3 || n == 4 || n == 7)
        return false;
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date))
        return false;
    // The time is checked here because EncodeTime would throw instead of returning false.
    if (hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59)
        return false;
    out = date + EncodeTime(hh, nn, ss, 0);
    return true;
}

} // namespace riz
