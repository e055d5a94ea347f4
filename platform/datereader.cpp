/*
 * Reads typed or pasted dates and years into parts. ReadDate trims the text and reads an ISO date
 * directly, with any time cut off. Other forms are split into digit groups by SplitGroups and read
 * as day, month and year, or as year, month and day when the first group has four digits.
 * Two-digit years go through ReadYear and its century rule. Make is the final check, so out is
 * written only for a real date in the years 1 to 9999.
 */
#include "platform/datereader.h"

#include "platform/datetime.h"
#include "platform/strings.h"

#include <cctype>
#include <vector>

namespace riz {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Every caller passes at most four digits, so the value cannot overflow.
int Number(const std::string& digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string TrimBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool IsSeparator(char c)
{
    return c == '.' || c == ',' || c == '/' || c == '-' || c == ' ' || c == '\t';
}

// The groups of digits between separators; false for any other character, or a separator
// at the start. A run of separators counts as one ("5. 3. 2027"); one at the end is dropped.
bool SplitGroups(const std::string& text, std::vector<std::string>& groups)
{
    groups.clear();
    std::string current;
    for (const char c : text) {
        if (IsDigit(c)) {
            current += c;
        } else if (IsSeparator(c)) {
            // An empty current group means a separator at the start, which is refused, or a second
            // separator in a row, which is skipped.
            if (current.empty()) {
                if (groups.empty())
                    return false;
                continue;
            }
            groups.push_back(current);
            current.clear();
        } else {
            return false;
        }
    }
    if (!current.empty())
        groups.push_back(current);
    return true;
}

bool Make(int year, int month, int day, TDateParts& out)
{
    if (year < 1 || year > 9999 || !IsValidDate(year, month, day))
        return false;
    out = TDateParts{year, month, day};
    return true;
}

} // namespace

std::string DateRefusal(const std::string& fieldName, const std::string& typed)
{
    // The message text is loaded by its number and filled with the field name and the trimmed
    // input.
    return Format(LoadStr(11840), fieldName, TrimBlanks(typed));
}

bool ReadYear(const std::string& text, TYearRule rule, int thisYear, int& year)
{
    const std::string t = TrimBlanks(text);
    if (!AllDigits(t))
        return false;
    // A four-digit year is taken as it stands, and 0000 is refused.
    if (t.size() == 4) {
        year = Number(t);
        return year >= 1;
    }
    if (t.size() != 2)
        return false;
    const int yy = Number(t);
    // With thisYear 2026 the century is 2000. Under Past, 70 gives 2070, which is later than 2026,
    // so it becomes 1970. Under Future, 25 stays 2025, since it is within 50 years back, and 80
    // gives 2080, which is beyond 2075, so it becomes 1980.
    const int century = thisYear - thisYear % 100;
    int y = century + yy;
    if (rule == TYearRule::Past && y > thisYear)
        y -= 100;
    if (rule == TYearRule::Future && y < thisYear - 50)
        y += 100;
    if (rule == TYearRule::Future && y > thisYear + 49)
        y -= 100;
    // Values outside 1 to 9999 arise only near the ends of the range, for example thisYear 50 with
    // Past and 70 gives -30.
    if (y < 1 || y > 9999)
        return false;
    year = y;
    return true;
}

bool ReadDate(const std::string& text, TYearRule rule, int thisYear, TDateParts& out)
{
    std::string t = TrimBlanks(text);
    // A pasted ISO date-time ("2027-03-05T10:00" or "2027-03-05 10:00"): its date.
    if (t.size() > 10 && t[4] == '-' && t[7] == '-' && (t[10] == 'T' || t[10] == ' '))
        t.resize(10);
    if (t.size() == 10 && AllDigits(t.substr(0, 4)) && t[4] == '-' && AllDigits(t.substr(5, 2)) &&
        t[7] == '-' && AllDigits(t.substr(8, 2)))
        return Make(Number(t.substr(0, 4)), Number(t.substr(5, 2)), Number(t.substr(8, 2)), out);

    std::vector<std::string> groups;
    if (!SplitGroups(t, groups))
        return false;
    if (groups.size() == 1) {
        // Day, month and year typed without separators: two digits each, the year two or four.
        const std::string& digits = groups[0];
        if (digits.size() != 6 && digits.size() != 8)
            return false;
        // For example, 050327 splits into 05, 03 and 27, and 05032027 into 05, 03 and 2027.
        groups = {digits.substr(0, 2), digits.substr(2, 2), digits.substr(4)};
    }
    if (groups.size() != 3)
        return false;
    // Year first, as ISO writes it with other separators ("2027/03/05").
    if (groups[0].size() == 4 && groups[1].size() <= 2 && groups[2].size() <= 2)
        return Make(Number(groups[0]), Number(groups[1]), Number(groups[2]), out);
    // A day or month of three or more digits is no date. For example, 5/123/27 stops here.
    if (groups[0].size() > 2 || groups[1].size() > 2)
        return false;
    int year = 0;
    if (!ReadYear(groups[2], rule, thisYear, year))
        return false;
    // The groups are day, month and year, so Make receives them in reverse order.
    return Make(year, Number(groups[1]), Number(groups[0]), out);
}

} // namespace riz
