/*
 * Converts field values between the alternatives of TValue, writing and reading numbers in German
 * form with a decimal comma and dates as short date texts. ConvertValue picks the target
 * alternative by field type and hands off to ValueToInt, ValueToFloat, ValueToBool or
 * ValueToString. Those in turn use the text parsers TryStrToInt and TryStrToFloat. CompareValues
 * orders values for sorting: nulls first, strings after all other values, everything else
 * numerically through ValueToFloat.
 */
#include "data/valueconv.h"

#include "platform/calendar.h"
#include "platform/germanorder.h"
#include "platform/text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace riz {
namespace {

std::string DateTimeText(double v, TFieldType type)
{
    // A Date field always shows the date alone. A DateTime whose time part is zero shows the same
    // text, so 45000.0 and 45000.5 differ only in the second.
    if (type == TFieldType::Date)
        return FormatShortDate(v);
    // Like the date-time texts of the German regional settings: no time at midnight.
    if (TimeOf(v) == 0)
        return FormatShortDate(v);
    return FormatShortDateTime(v);
}

[[noreturn]] void Fail(const std::string& text, const char* what)
{
    throw EConvertError("\"" + text + "\" ist kein gültiger " + what);
}

} // namespace

// %.15g keeps at most 15 significant digits, then the point becomes a comma: 2.5 gives "2,5", 1e20
// gives "1e+20".
std::string FloatToStr(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    for (char& c : s) {
        if (c == '.')
            c = ',';
    }
    return s;
}

// Commas become points, so "1,5" and "1.5" both give 1.5, while "1.234,5" becomes "1.234.5" and
// fails. The whole trimmed text must be consumed, and a result strtod flags with ERANGE or that is
// infinite or NaN is refused.
bool TryStrToFloat(const std::string& text, double& out)
{
    std::string s = Trim(text);
    if (s.empty())
        return false;
    for (char& c : s) {
        if (c == ',')
            c = '.';
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Base 10 with leading and trailing blanks trimmed: " 42 " gives 42, "2147483648" fits a long long
// but fails the int32 range check.
bool TryStrToInt(const std::string& text, std::int32_t& out)
{
    const std::string s = Trim(text);
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (end != s.c_str() + s.size() || errno == ERANGE ||
        v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string ValueToString(const TValue& value, TFieldType type)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::to_string(*i);
    // The field type decides whether a double is shown as a date or as a number.
    if (const auto* d = std::get_if<double>(&value)) {
        if (type == TFieldType::Date || type == TFieldType::DateTime)
            return DateTimeText(*d, type);
        return FloatToStr(*d);
    }
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? "True" : "False";
    // The null value becomes an empty string.
    return std::string();
}

std::int32_t ValueToInt(const TValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN fails both
        // comparisons and raises.
        const double r = std::round(*d);
        if (!(r >= std::numeric_limits<std::int32_t>::min() &&
              r <= std::numeric_limits<std::int32_t>::max()))
            throw EConvertError(FloatToStr(*d) + " ist keine gültige Ganzzahl");
        return static_cast<std::int32_t>(r);
    }
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::int32_t v = 0;
        if (!TryStrToInt(*s, v))
            Fail(*s, "Ganzzahlwert");
        return v;
    }
    // The null value converts to 0.
    return 0;
}

double ValueToFloat(const TValue& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        double v = 0;
        // A number text is tried before a date text, so "12,5" gives 12.5, while a short date-time
        // text gives its day number with the time as fraction.
        if (TryStrToFloat(*s, v))
            return v;
        TDateTime dt = 0;
        if (TryParseShortDateTime(Trim(*s), dt))
            return dt;
        Fail(*s, "Gleitkommawert");
    }
    return 0;
}

bool ValueToBool(const TValue& value)
{
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&value))
        return *d != 0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        // The words True and False are matched first, then an integer text, where any nonzero
        // number is true; anything else raises.
        if (AnsiSameText(*s, "True"))
            return true;
        if (AnsiSameText(*s, "False"))
            return false;
        std::int32_t v = 0;
        if (TryStrToInt(*s, v))
            return v != 0;
        Fail(*s, "boolescher Wert");
    }
    return false;
}

TValue ConvertValue(const TValue& value, TFieldType type, int size)
{
    // Null stays null whatever the target type.
    if (std::holds_alternative<std::monostate>(value))
        return value;
    switch (type) {
    case TFieldType::Integer:
        return ValueToInt(value);
    case TFieldType::String: {
        std::string s = ValueToString(value, type);
        // A size of 0 or less means no limit; with size 3, "Berlin" becomes "Ber".
        if (size > 0 && s.size() > static_cast<std::size_t>(size))
            s.resize(static_cast<std::size_t>(size));
        return s;
    }
    case TFieldType::Memo:
    case TFieldType::Blob:
    case TFieldType::Graphic:
        return ValueToString(value, type);
    case TFieldType::Date:
        // The time of day is cut off toward zero: 45000.75 gives 45000.
        return std::trunc(ValueToFloat(value));
    case TFieldType::DateTime:
    case TFieldType::Float:
        return ValueToFloat(value);
    case TFieldType::Boolean:
        return ValueToBool(value);
    case TFieldType::Nested:
        return TValue();
    }
    return TValue();
}

// A string bound for a text field is trimmed or moved in place instead of copied. Any other value
// or target goes through the const overload.
TValue ConvertValue(TValue&& value, TFieldType type, int size)
{
    auto* s = std::get_if<std::string>(&value);
    if (!s)
        return ConvertValue(static_cast<const TValue&>(value), type, size);
    switch (type) {
    case TFieldType::String:
        if (size > 0 && s->size() > static_cast<std::size_t>(size))
            s->resize(static_cast<std::size_t>(size));
        return std::move(value);
    case TFieldType::Memo:
    case TFieldType::Blob:
    case TFieldType::Graphic:
        return std::move(value);
    default:
        return ConvertValue(static_cast<const TValue&>(value), type, size);
    }
}

int CompareValues(const TValue& a, const TValue& b)
{
    const bool an = std::holds_alternative<std::monostate>(a);
    const bool bn = std::holds_alternative<std::monostate>(b);
    // Null sorts before every other value, and two nulls are equal.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto* as = std::get_if<std::string>(&a);
    const auto* bs = std::get_if<std::string>(&b);
    if (as && bs) {
        // Names stand where German users look for them ("Ärzte" with "A", not after "Z").
        return CompareGermanText(*as, *bs);
    }
    // A string sorts after any non-string value.
    if (as || bs)
        return as ? 1 : -1;
    // The remaining values compare as numbers, so true, 1 and 1.0 are equal.
    const double x = ValueToFloat(a);
    const double y = ValueToFloat(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace riz
