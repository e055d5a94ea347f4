#include "protocol/csparam.h"

#include "platform/calendar.h"
#include "protocol/cserror.h"
#include "protocol/cstable.h"
#include "protocol/scan.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace riz {
namespace coding {

void AppendCodedText(std::string& out, std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    // Plain runs are copied whole, and an escape goes before each special byte.
    while (p < end) {
        const char* special = scan::FindSpecial(p, end);
        out.append(p, special);
        if (special == end)
            break;
        out += '\\';
        out += *special;
        p = special + 1;
    }
}

std::string CodeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 4);
    AppendCodedText(out, text);
    return out;
}

namespace {

inline bool IsSpecial(unsigned char c)
{
    return c == '\\' || c == '<' || c == '>';
}

// Appends the unescaped value to out.
void UnescapeInto(std::string& out, std::string_view value, bool bytes)
{
    // Unescaping never lengthens; the text is written in place and cut to its length.
    const size_t base = out.size();
    out.resize(base + value.size());
    char* o = out.data() + base;
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end) {
        // Plain runs are copied whole; most values have few escapes or none.
        const char* run = p;
        p = scan::FindSpecial(p, end);
        std::memcpy(o, run, static_cast<size_t>(p - run));
        o += p - run;
        if (p == end)
            break;
        if (*p != '\\')
            throw ECSError(1003); // an unescaped "<" or ">"
        if (p + 1 == end)
            break; // a backslash at the very end is dropped
        const char e = p[1];
        if (IsSpecial(static_cast<unsigned char>(e)))
            *o++ = e;
        else if (bytes && e == '0')
            *o++ = '\0';
        else
            throw ECSError(1003);
        p += 2;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

std::string Unescape(std::string_view value, bool bytes)
{
    std::string out;
    UnescapeInto(out, value, bytes);
    return out;
}

} // namespace

void AppendDecodedText(std::string& out, std::string_view value)
{
    UnescapeInto(out, value, false);
}

std::string_view DecodedTextView(std::string_view value, std::string& scratch)
{
    const char* const end = value.data() + value.size();
    if (scan::FindSpecial(value.data(), end) == end)
        return value;
    scratch.clear();
    UnescapeInto(scratch, value, false);
    return scratch;
}

std::string DecodeText(std::string_view value)
{
    // Most values have nothing to unescape.
    if (scan::FindSpecial(value.data(), value.data() + value.size()) == value.data() + value.size())
        return std::string(value);
    return Unescape(value, false);
}

std::string CodeBytes(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4 + 4);
    for (char c : bytes) {
        if (c == '\0') {
            out += "\\0";
            continue;
        }
        if (c == '\\' || c == '<' || c == '>')
            out += '\\';
        out += c;
    }
    return out;
}

std::string DecodeBytes(std::string_view value)
{
    return Unescape(value, true);
}

std::string CodeInt(std::int32_t value)
{
    return std::to_string(value);
}

std::int32_t DecodeInt(std::string_view value)
{
    // The longest leading decimal integer after blanks and an optional sign, as atol reads it.
    size_t i = 0;
    const size_t n = value.size();
    while (i < n && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    long long v = 0;
    while (i < n && value[i] >= '0' && value[i] <= '9') {
        if (v < 10000000000LL)
            v = v * 10 + (value[i] - '0');
        ++i;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::string CodeFloat(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    return std::string(buf, res.ptr);
}

double DecodeFloat(std::string_view value)
{
    // atof: leading blanks, then the longest number it can read; 0 when there is none.
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    const char* first = value.data() + i;
    const char* last = value.data() + value.size();
    if (first < last && *first == '+')
        ++first;
    double out = 0;
    auto res = std::from_chars(first, last, out, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves out untouched on overflow; atof gives infinity or zero.
        return std::strtod(std::string(first, last).c_str(), nullptr);
    }
    if (res.ec != std::errc())
        return 0;
    return out;
}

std::size_t FormatDateTime(double value, char* out)
{
    // A value without a day count the calendar can hold (not finite, or so large that the
    // count overflows its integer) is written as day 0, like an empty date.
    if (!std::isfinite(value) || std::fabs(value) > 1e18)
        value = 0;
    // The time of day is taken to the millisecond (which absorbs the binary fraction's error)
    // and then cut to whole seconds, as the format's seconds field does: 14:03:09.6 is 14:03:09.
    double dayPart = std::trunc(value);
    long long ms = std::llround(std::fabs(value - dayPart) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        dayPart += value >= 0 ? 1 : -1;
    }
    const long long secs = ms / 1000;
    int y = 0, m = 0, d = 0;
    calendar::CivilFromDays(static_cast<long long>(dayPart) + calendar::kEpochOffset, y, m, d);
    const int hour = static_cast<int>(secs / 3600);
    const int minute = static_cast<int>(secs / 60 % 60);
    const int second = static_cast<int>(secs % 60);
    if (y < 0 || y > 9999) {
        const int n = std::snprintf(out, kDateTimeRoom, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                                    hour, minute, second);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The usual years written by hand: the same digits as the format above, at a tenth of
    // its cost (a history answer writes one per row).
    const auto two = [](char* o, int v) {
        o[0] = static_cast<char>('0' + v / 10);
        o[1] = static_cast<char>('0' + v % 10);
    };
    two(out, y / 100);
    two(out + 2, y % 100);
    out[4] = '-';
    two(out + 5, m);
    out[7] = '-';
    two(out + 8, d);
    out[10] = ' ';
    two(out + 11, hour);
    out[13] = ':';
    two(out + 14, minute);
    out[16] = ':';
    two(out + 17, second);
    out[19] = '\0';
    return 19;
}

std::string CodeDateTime(double value)
{
    char buf[kDateTimeRoom];
    return std::string(buf, FormatDateTime(value, buf));
}

namespace {
int StrToInt(std::string_view value, size_t pos, size_t len)
{
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        const char c = value[i];
        if (c < '0' || c > '9')
            throw EConvertError("'" + std::string(value.substr(pos, len)) +
                                "' ist kein gültiger Integerwert");
        v = v * 10 + (c - '0');
    }
    return v;
}
} // namespace

double DecodeDateTime(std::string_view value)
{
    if (value.size() != 19 && value.size() != 10)
        return 0;
    const int year = StrToInt(value, 0, 4);
    const int month = StrToInt(value, 5, 2);
    const int day = StrToInt(value, 8, 2);
    if (!calendar::IsValidDate(year, month, day))
        throw EConvertError("Ungültiges Datum: " + std::string(value));
    double result = calendar::DateValue(year, month, day);
    if (value.size() == 19) {
        const int hour = StrToInt(value, 11, 2);
        const int minute = StrToInt(value, 14, 2);
        const int second = StrToInt(value, 17, 2);
        if (hour > 23 || minute > 59 || second > 59)
            throw EConvertError("Ungültige Uhrzeit: " + std::string(value));
        const double time = ((hour * 60.0 + minute) * 60.0 + second) / 86400.0;
        result = result >= 0 ? result + time : result - time;
    }
    return result;
}

} // namespace coding

TCSParam::TCSParam(std::string name, const std::string& text)
    : Name(std::move(name)), Value(coding::CodeText(text))
{}

TCSParam::TCSParam(std::string name, const char* text)
    : Name(std::move(name)), Value(coding::CodeText(text ? text : ""))
{}

TCSParam::TCSParam(std::string name, std::int32_t value)
    : Name(std::move(name)), Value(coding::CodeInt(value))
{}

TCSParam::TCSParam(std::string name, const TCSTable& table) : Name(std::move(name))
{
    SetTable(table);
}

TCSParam TCSParam::Text(std::string name, const std::string& text)
{
    return TCSParam(std::move(name), text);
}

TCSParam TCSParam::Int(std::string name, std::int32_t value)
{
    return TCSParam(std::move(name), value);
}

TCSParam TCSParam::Float(std::string name, double value)
{
    TCSParam p;
    p.Name = std::move(name);
    p.SetFloat(value);
    return p;
}

TCSParam TCSParam::DateTime(std::string name, double value)
{
    TCSParam p;
    p.Name = std::move(name);
    p.SetDateTime(value);
    return p;
}

TCSParam TCSParam::Table(std::string name, const TCSTable& table)
{
    return TCSParam(std::move(name), table);
}

TCSParam TCSParam::Stream(std::string name, const std::string& bytes)
{
    TCSParam p;
    p.Name = std::move(name);
    p.SetStream(bytes);
    return p;
}

void TCSParam::SetString(const std::string& text)
{
    // Coded into the value's own buffer: no temporary string, and none allocated at all when
    // the value had room (a cell set again).
    if (&text == &Value) {
        Value = coding::CodeText(text);
        return;
    }
    Value.clear();
    Value.reserve(text.size() + text.size() / 8 + 4);
    coding::AppendCodedText(Value, text);
}

void TCSParam::SetInt(std::int32_t value)
{
    Value = coding::CodeInt(value);
}

void TCSParam::SetFloat(double value)
{
    Value = coding::CodeFloat(value);
}

void TCSParam::SetDateTime(double value)
{
    Value = coding::CodeDateTime(value);
}

void TCSParam::SetTable(const TCSTable& table)
{
    Value = table.CodedText();
}

void TCSParam::SetStream(const std::string& bytes)
{
    Value = coding::CodeBytes(bytes);
}

std::string TCSParam::AsString() const
{
    return coding::DecodeText(Value);
}

std::int32_t TCSParam::AsInt() const
{
    return coding::DecodeInt(Value);
}

double TCSParam::AsFloat() const
{
    return coding::DecodeFloat(Value);
}

double TCSParam::AsDateTime() const
{
    return coding::DecodeDateTime(Value);
}

TCSTable TCSParam::AsTable() const
{
    TCSTable table;
    try {
        table.DecodeCoded(Value);
    } catch (const ECSError& e) {
        throw ECSError(e.Code);
    }
    return table;
}

std::string TCSParam::AsStream() const
{
    return coding::DecodeBytes(Value);
}

std::string TCSParam::Encode() const
{
    std::string out;
    out.reserve(Name.size() + 1 + Value.size());
    out += Name;
    out += '=';
    out += Value;
    return out;
}

void TCSParam::Decode(std::string_view text)
{
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        throw ECSError(1001);
    if (eq == 0)
        throw ECSError(1002);
    Name.assign(text.substr(0, eq));
    Value.assign(text.substr(eq + 1));
}

} // namespace riz
