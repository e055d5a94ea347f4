#include "outlook/icalreader.h"

#include "outlook/icalapi.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace riz {

namespace {

// libical, loaded by the first Open; nothing else here calls it before an Open succeeded.
const TIcalApi* g_ical = nullptr;

const TIcalApi& Ical()
{
    return *g_ical;
}

// The user's message for a calendar that cannot be read for want of libical (Windows-1252).
constexpr const char* kNoLibical =
    "Der Kalender \"%s\" kann nicht gelesen werden: die Bibliothek libical fehlt (%s).";

// A time of the calendar as a local date-time; false when it is not a valid time.
bool ToLocal(icaltimetype t, TDateTime& out)
{
    if (Ical().icaltime_is_null_time(t) || !Ical().icaltime_is_valid_time(t))
        return false;
    if (t.year < 1 || t.year > 9999 || !IsValidDate(t.year, t.month, t.day))
        return false;
    if (t.is_date)
        return TryEncodeDate(t.year, t.month, t.day, out);
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        return false;
    if (t.zone && t.year >= 1970 && t.year < 2038) {
        // The zone's offset at that wall-clock time, taken off by hand: what libical's
        // conversion to a time_t does, without its round through normalising the fields.
        icaltimetype wall = t;
        const int offset =
            Ical().icaltimezone_get_utc_offset(const_cast<icaltimezone*>(t.zone), &wall, nullptr);
        const auto days = static_cast<std::int64_t>(EncodeDate(t.year, t.month, t.day)) - 25569;
        out = LocalFromUnixTime(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - offset);
        return true;
    }
    if (t.zone) {
        const time_t unix = Ical().icaltime_as_timet_with_zone(t, t.zone);
        out = LocalFromUnixTime(static_cast<std::int64_t>(unix));
        return true;
    }
    DateTimeFields f{t.year, t.month, t.day, t.hour, t.minute, std::min(t.second, 59), 0};
    out = EncodeDateTime(f);
    return true;
}

// The same second: iCalendar times have whole seconds, and days as a double carry rounding.
// (A tolerance of a whole second let an excluded date exclude its neighbour as well, which a
// rule by the second has.)
constexpr double kHalfSecond = 0.5 / 86400.0;

bool Near(TDateTime a, TDateTime b)
{
    return std::fabs(a - b) < kHalfSecond;
}

// Whether an ordered list holds a moment Near this one.
bool Excluded(const std::vector<TDateTime>& sorted, TDateTime local)
{
    const auto it = std::upper_bound(sorted.begin(), sorted.end(), local - kHalfSecond);
    return it != sorted.end() && Near(*it, local);
}

// Names of components, properties and parameters are compared without regard to case.
bool SameName(std::string_view name, std::string_view upper)
{
    if (name.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

// Joins folded lines: a line break followed by a blank or a tab continues the line before.
// Works in place from a position on, the text only shrinks.
void Unfold(std::string& s, std::size_t from)
{
    const std::size_t n = s.size();
    std::size_t read = from;
    std::size_t write = from;
    while (read < n) {
        const void* found = std::memchr(s.data() + read, '\n', n - read);
        const std::size_t at =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - s.data()) : n;
        const bool fold = found && at + 1 < n && (s[at + 1] == ' ' || s[at + 1] == '\t');
        std::size_t copyEnd = found ? at + 1 : n;
        if (fold)
            copyEnd = at > read && s[at - 1] == '\r' ? at - 1 : at;
        if (write != read)
            std::memmove(s.data() + write, s.data() + read, copyEnd - read);
        write += copyEnd - read;
        read = fold ? at + 2 : copyEnd;
    }
    s.resize(write);
}

// The value of a property's parameter (the first of that name), without its quotes.
bool Parameter(std::string_view params, std::string_view upperName, std::string_view& out)
{
    std::size_t i = 0;
    const std::size_t n = params.size();
    while (i < n) {
        ++i; // the ';'
        const std::size_t nameBegin = i;
        while (i < n && params[i] != '=' && params[i] != ';')
            ++i;
        const std::string_view name = params.substr(nameBegin, i - nameBegin);
        std::string_view value;
        if (i < n && params[i] == '=') {
            const std::size_t valueBegin = ++i;
            bool quoted = false;
            while (i < n && (quoted || params[i] != ';')) {
                if (params[i] == '"')
                    quoted = !quoted;
                ++i;
            }
            value = params.substr(valueBegin, i - valueBegin);
        }
        if (SameName(name, upperName)) {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            out = value;
            return true;
        }
    }
    return false;
}

// A TEXT value with its escapes resolved: \n and \N a line break, \, \; \" \\ the character,
// \t \r \b \f their control characters, anything else after a backslash a blank.
std::string Unescape(std::string_view v)
{
    if (v.find('\\') == std::string_view::npos)
        return std::string(v);
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        if (++i == v.size())
            break;
        switch (v[i]) {
        case 'n':
        case 'N':
            out += '\n';
            break;
        case 't':
        case 'T':
            out += '\t';
            break;
        case 'r':
        case 'R':
            out += '\r';
            break;
        case 'b':
        case 'B':
            out += '\b';
            break;
        case 'f':
        case 'F':
            out += '\f';
            break;
        case ',':
        case ';':
        case '"':
        case '\\':
            out += v[i];
            break;
        default:
            out += ' ';
        }
    }
    return out;
}

bool Digits(std::string_view v, std::size_t from, std::size_t count, int& out)
{
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (v[i] < '0' || v[i] > '9')
            return false;
        n = n * 10 + (v[i] - '0');
    }
    out = n;
    return true;
}

// A DATE or DATE-TIME value. The usual forms are read here; any other goes to libical's reader.
bool ParseTime(std::string_view v, icaltimetype& t)
{
    t = Ical().icaltime_null_time();
    if (v.size() == 8 && Digits(v, 0, 4, t.year) && Digits(v, 4, 2, t.month) &&
        Digits(v, 6, 2, t.day)) {
        t.is_date = 1;
        return !Ical().icaltime_is_null_time(t);
    }
    if ((v.size() == 15 || (v.size() == 16 && v[15] == 'Z')) && v[8] == 'T' &&
        Digits(v, 0, 4, t.year) && Digits(v, 4, 2, t.month) && Digits(v, 6, 2, t.day) &&
        Digits(v, 9, 2, t.hour) && Digits(v, 11, 2, t.minute) && Digits(v, 13, 2, t.second)) {
        if (v.size() == 16)
            t.zone = Ical().icaltimezone_get_utc_timezone();
        return !Ical().icaltime_is_null_time(t);
    }
    t = Ical().icaltime_from_string(std::string(v).c_str());
    return !Ical().icaltime_is_null_time(t);
}

// A trigger's duration in seconds. The plain forms ("-PT15M", "P1DT2H", "-P1W") are read here;
// any other goes to libical's reader. False when it is no duration.
bool DurationSeconds(std::string_view v, int& seconds)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    bool plain = i < v.size() && v[i] == 'P';
    long long total = 0;
    bool inTime = false;
    bool any = false;
    bool timeAny = false;
    int lastUnit = 0; // units in order: W D, then T H M S
    for (++i; plain && i < v.size();) {
        if (v[i] == 'T' && !inTime) {
            inTime = true;
            ++i;
            continue;
        }
        long long n = 0;
        std::size_t digits = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && digits < 9) {
            n = n * 10 + (v[i++] - '0');
            ++digits;
        }
        if (digits == 0 || i >= v.size()) {
            plain = false;
            break;
        }
        const char unit = v[i++];
        int order = 0;
        long long factor = 0;
        if (!inTime && unit == 'W')
            order = 1, factor = 7 * 86400;
        else if (!inTime && unit == 'D')
            order = 2, factor = 86400;
        else if (inTime && unit == 'H')
            order = 3, factor = 3600;
        else if (inTime && unit == 'M')
            order = 4, factor = 60;
        else if (inTime && unit == 'S')
            order = 5, factor = 1;
        if (order <= lastUnit || (lastUnit == 1 && order == 2)) {
            plain = false;
            break;
        }
        lastUnit = order;
        total += n * factor;
        any = true;
        timeAny = timeAny || inTime;
    }
    if (plain && any && (!inTime || timeAny) && total <= 0x7FFFFFFF) {
        seconds = static_cast<int>(negative ? -total : total);
        return true;
    }
    const icaldurationtype d = Ical().icaldurationtype_from_string(std::string(v).c_str());
    if (Ical().icaldurationtype_is_bad_duration(d))
        return false;
    seconds = Ical().icaldurationtype_as_int(d);
    return true;
}

// How many occurrences of a rule are looked at before giving up (a rule by the second over
// decades); the first occurrence is taken then.
constexpr int kMaxOccurrences = 200000;
// How often a long expansion asks whether to go on ("Abbruch" in the progress window).
constexpr int kCheckEvery = 4096;

} // namespace

// The names the import looks at, sorted out once while the file is read.
enum class TName : std::uint8_t
{
    Other,
    // components
    VCalendar,
    VEvent,
    VTodo,
    VJournal,
    VAlarm,
    VTimezone,
    // properties
    DtStart,
    DtEnd,
    Summary,
    Uid,
    RRule,
    RecurrenceId,
    ExDate,
    Trigger,
    TzId,
};

// The file read into its content lines and components. Names, parameter lists and values are
// offsets into the unfolded text; components and properties are linked through indexes, so the
// whole calendar lives in a few buffers whatever its size.
struct TICalendarSource::TDocument
{
    struct Span
    {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    struct Property
    {
        Span params; // ";NAME=value;..." as written, or empty
        Span value;
        std::int32_t next = -1; // the component's next property
        TName name = TName::Other;
    };
    struct Component
    {
        std::size_t begin = 0; // its BEGIN line ...
        std::size_t end = 0;   // ... up to after its END line
        int parent = -1;
        int firstChild = -1;
        int lastChild = -1;
        int next = -1; // the parent's next child
        int firstProperty = -1;
        int lastProperty = -1;
        TName name = TName::Other;
    };
    struct OwnZone
    {
        int component;
        std::string_view tzid;
        bool built = false;
        icaltimezone* zone = nullptr; // null: libical could not make a zone of it
    };

    std::string text;
    std::vector<Property> properties;
    std::vector<Component> components;
    std::vector<int> roots;
    std::vector<OwnZone> ownZones; // the VTIMEZONE components, few in any file
    // Set by Read when the text holds more than kMaxImportItems events, to-dos and journal
    // entries in calendars; the reading stops at the first beyond.
    bool tooMany = false;

    TDocument() = default;
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;
    ~TDocument()
    {
        for (OwnZone& z : ownZones)
            if (z.zone)
                Ical().icaltimezone_free(z.zone, 1);
    }

    void Read(std::string content);
    std::string_view View(Span s) const { return {text.data() + s.begin, s.size}; }
    std::string_view Value(const Property& p) const { return View(p.value); }
    bool Is(int component, TName name) const
    {
        return components[static_cast<std::size_t>(component)].name == name;
    }
    const Property* First(int component, TName name) const;
    const Property* Next(const Property* p, TName name) const;
    bool Time(std::string_view params, std::string_view value, int component, icaltimetype& t);
    bool FirstTime(int component, TName name, icaltimetype& t)
    {
        return TimeFrom(First(component, name), component, t);
    }
    bool TimeFrom(const Property* first, int component, icaltimetype& t);
    // The first property of each name, for a component whose properties are looked at in turn.
    using TFirsts = std::array<const Property*, static_cast<std::size_t>(TName::TzId) + 1>;
    TFirsts Firsts(int component) const
    {
        TFirsts firsts{};
        for (int p = components[static_cast<std::size_t>(component)].firstProperty; p >= 0;
             p = properties[static_cast<std::size_t>(p)].next) {
            const Property& prop = properties[static_cast<std::size_t>(p)];
            const Property*& slot = firsts[static_cast<std::size_t>(prop.name)];
            if (!slot)
                slot = &prop;
        }
        return firsts;
    }
    icaltimezone* ZoneOf(std::string_view params, int component);
    bool RulesRepeatYearly(int vtimezone) const;
    icaltimezone* SystemZone(std::string_view tzid);
    std::pair<std::string_view, icaltimezone*> lastSystemZone;
    int ReminderMinutes(int event) const;
};

namespace {

TName ComponentName(std::string_view n)
{
    if (n.size() < 5 || (n[0] != 'V' && n[0] != 'v'))
        return TName::Other;
    if (SameName(n, "VEVENT"))
        return TName::VEvent;
    if (SameName(n, "VALARM"))
        return TName::VAlarm;
    if (SameName(n, "VCALENDAR"))
        return TName::VCalendar;
    if (SameName(n, "VTODO"))
        return TName::VTodo;
    if (SameName(n, "VJOURNAL"))
        return TName::VJournal;
    if (SameName(n, "VTIMEZONE"))
        return TName::VTimezone;
    return TName::Other;
}

TName PropertyName(std::string_view n)
{
    if (n.empty())
        return TName::Other;
    switch (n[0] | 0x20) {
    case 'd':
        if (SameName(n, "DTSTART"))
            return TName::DtStart;
        if (SameName(n, "DTEND"))
            return TName::DtEnd;
        break;
    case 's':
        if (SameName(n, "SUMMARY"))
            return TName::Summary;
        break;
    case 'u':
        if (SameName(n, "UID"))
            return TName::Uid;
        break;
    case 'r':
        if (SameName(n, "RRULE"))
            return TName::RRule;
        if (SameName(n, "RECURRENCE-ID"))
            return TName::RecurrenceId;
        break;
    case 'e':
        if (SameName(n, "EXDATE"))
            return TName::ExDate;
        break;
    case 't':
        if (SameName(n, "TRIGGER"))
            return TName::Trigger;
        if (SameName(n, "TZID"))
            return TName::TzId;
        break;
    default:
        break;
    }
    return TName::Other;
}

} // namespace

void TICalendarSource::TDocument::Read(std::string content)
{
    text = std::move(content);
    properties.clear();
    components.clear();
    roots.clear();
    ownZones.clear();
    tooMany = false;
    std::size_t items = 0;
    // Content lines are rarely shorter than 16 bytes, components rarely than 32; what is
    // reserved and not used is never touched, so it costs no memory.
    properties.reserve(std::min<std::size_t>(text.size() / 16, 1u << 20));
    components.reserve(std::min<std::size_t>(text.size() / 32, 1u << 19));
    std::vector<int> open;
    std::size_t size = text.size();
    std::size_t pos = 0;
    bool unfolded = false;
    while (pos < size) {
        const void* found = std::memchr(text.data() + pos, '\n', size - pos);
        std::size_t lineEnd =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : size;
        if (!unfolded && lineEnd + 1 < size &&
            (text[lineEnd + 1] == ' ' || text[lineEnd + 1] == '\t')) {
            // The first folded line: the rest of the text is unfolded in one go, what lies
            // before keeps its offsets.
            Unfold(text, pos);
            unfolded = true;
            size = text.size();
            found = std::memchr(text.data() + pos, '\n', size - pos);
            lineEnd = found
                          ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                          : size;
        }
        const std::size_t next = found ? lineEnd + 1 : size;
        std::size_t end = lineEnd;
        if (end > pos && text[end - 1] == '\r')
            --end;
        const std::string_view line(text.data() + pos, end - pos);
        const std::size_t lineBegin = pos;
        pos = next;

        // NAME *(;PARAM=value) : value; a ':' or ';' inside a quoted parameter value is text.
        std::size_t i = 0;
        while (i < line.size() && line[i] != ';' && line[i] != ':')
            ++i;
        const std::string_view name = line.substr(0, i);
        const std::size_t paramsBegin = i;
        if (i < line.size() && line[i] == ';') {
            // The value begins at the first ':' unless a quote opens before it.
            const auto* colon =
                static_cast<const char*>(std::memchr(line.data() + i, ':', line.size() - i));
            const std::size_t colonAt =
                colon ? static_cast<std::size_t>(colon - line.data()) : line.size();
            if (std::memchr(line.data() + i, '"', colonAt - i)) {
                bool quoted = false;
                while (i < line.size() && (quoted || line[i] != ':')) {
                    if (line[i] == '"')
                        quoted = !quoted;
                    ++i;
                }
            } else {
                i = colonAt;
            }
        }
        if (i >= line.size())
            continue; // no value: not a content line
        const std::string_view value = line.substr(i + 1);

        if (SameName(name, "BEGIN")) {
            const int index = static_cast<int>(components.size());
            Component c;
            c.name = ComponentName(value);
            c.begin = lineBegin;
            c.parent = open.empty() ? -1 : open.back();
            if ((c.name == TName::VEvent || c.name == TName::VTodo || c.name == TName::VJournal) &&
                c.parent >= 0 && Is(c.parent, TName::VCalendar) && ++items > kMaxImportItems) {
                tooMany = true;
                return;
            }
            components.push_back(c);
            if (c.parent < 0) {
                roots.push_back(index);
            } else {
                Component& parent = components[static_cast<std::size_t>(c.parent)];
                if (parent.lastChild < 0)
                    parent.firstChild = index;
                else
                    components[static_cast<std::size_t>(parent.lastChild)].next = index;
                parent.lastChild = index;
            }
            open.push_back(index);
        } else if (SameName(name, "END")) {
            // Closes the innermost open component, whatever name the line gives.
            if (!open.empty()) {
                components[static_cast<std::size_t>(open.back())].end = next;
                open.pop_back();
            }
        } else if (!open.empty()) {
            const int index = static_cast<int>(properties.size());
            Property p;
            p.name = PropertyName(name);
            p.params = {static_cast<std::uint32_t>(lineBegin + paramsBegin),
                        static_cast<std::uint32_t>(i - paramsBegin)};
            p.value = {static_cast<std::uint32_t>(lineBegin + i + 1),
                       static_cast<std::uint32_t>(value.size())};
            properties.push_back(p);
            Component& owner = components[static_cast<std::size_t>(open.back())];
            if (owner.lastProperty < 0)
                owner.firstProperty = index;
            else
                properties[static_cast<std::size_t>(owner.lastProperty)].next = index;
            owner.lastProperty = index;
        }
    }
    // A file cut off inside a component: what is open ends with the text, and the component at
    // the top that was never closed is no calendar to read (libical's reading refused such a
    // file as a whole).
    for (int c : open)
        components[static_cast<std::size_t>(c)].end = size;
    if (!open.empty())
        roots.erase(std::find(roots.begin(), roots.end(), open.front()));

    for (std::size_t c = 0; c < components.size(); ++c) {
        if (components[c].name != TName::VTimezone)
            continue;
        if (const Property* tzid = First(static_cast<int>(c), TName::TzId))
            ownZones.push_back({static_cast<int>(c), Value(*tzid)});
    }
}

const TICalendarSource::TDocument::Property* TICalendarSource::TDocument::First(int component,
                                                                                TName name) const
{
    for (int p = components[static_cast<std::size_t>(component)].firstProperty; p >= 0;
         p = properties[static_cast<std::size_t>(p)].next)
        if (properties[static_cast<std::size_t>(p)].name == name)
            return &properties[static_cast<std::size_t>(p)];
    return nullptr;
}

const TICalendarSource::TDocument::Property* TICalendarSource::TDocument::Next(const Property* prop,
                                                                               TName name) const
{
    for (int p = prop->next; p >= 0; p = properties[static_cast<std::size_t>(p)].next)
        if (properties[static_cast<std::size_t>(p)].name == name)
            return &properties[static_cast<std::size_t>(p)];
    return nullptr;
}

// The zone named by a property's TZID: a VTIMEZONE of the component or one around it, else
// the system's zone database. Null for none (a floating or UTC time, or a name nobody knows).
icaltimezone* TICalendarSource::TDocument::ZoneOf(std::string_view params, int component)
{
    std::string_view tzid;
    if (!Parameter(params, "TZID", tzid) || tzid.empty())
        return nullptr;
    for (int c = component; c >= 0 && !ownZones.empty();
         c = components[static_cast<std::size_t>(c)].parent) {
        for (OwnZone& own : ownZones) {
            if (components[static_cast<std::size_t>(own.component)].parent != c || own.tzid != tzid)
                continue;
            if (!own.built && !RulesRepeatYearly(own.component)) {
                // libical works out a zone's changes from 1970 on, one rule occurrence at a
                // time: a rule "every 7 seconds" held the import for minutes and 2 GB. Zones
                // change their offsets once or twice a year; such a zone is not used.
                own.built = true;
            } else if (!own.built) {
                // libical reads the VTIMEZONE on its own and makes the zone of it.
                own.built = true;
                const Component& vtz = components[static_cast<std::size_t>(own.component)];
                const std::string piece = text.substr(vtz.begin, vtz.end - vtz.begin);
                icalcomponent* parsed = Ical().icalparser_parse_string(piece.c_str());
                if (parsed && Ical().icalcomponent_isa(parsed) == ICAL_VTIMEZONE_COMPONENT) {
                    own.zone = Ical().icaltimezone_new();
                    if (!Ical().icaltimezone_set_component(own.zone, parsed)) {
                        Ical().icaltimezone_free(own.zone, 1);
                        own.zone = nullptr;
                        Ical().icalcomponent_free(parsed);
                    }
                } else if (parsed) {
                    Ical().icalcomponent_free(parsed);
                }
            }
            if (own.zone)
                return own.zone;
        }
    }
    return SystemZone(tzid);
}

// Whether every rule of the zone's observances (STANDARD, DAYLIGHT) repeats yearly, as the
// rules of real zones do.
bool TICalendarSource::TDocument::RulesRepeatYearly(int vtimezone) const
{
    for (int c = components[static_cast<std::size_t>(vtimezone)].firstChild; c >= 0;
         c = components[static_cast<std::size_t>(c)].next) {
        for (const Property* rule = First(c, TName::RRule); rule; rule = Next(rule, TName::RRule)) {
            std::string value(Value(*rule));
            for (char& ch : value)
                if (ch >= 'a' && ch <= 'z')
                    ch = static_cast<char>(ch - 'a' + 'A');
            if (value.find("FREQ=YEARLY") == std::string::npos)
                return false;
        }
    }
    return true;
}

// A zone of the system's database by its name; null for a name it does not know.
icaltimezone* TICalendarSource::TDocument::SystemZone(std::string_view tzid)
{
    // Most events of a file name the same zone.
    if (lastSystemZone.first == tzid && !lastSystemZone.first.empty())
        return lastSystemZone.second;
    // The system's zones live as long as the program; looking one up by name walks the whole
    // zone list, so each name is looked up once.
    static std::map<std::string, icaltimezone*, std::less<>> builtin;
    auto known = builtin.find(tzid);
    if (known != builtin.end()) {
        lastSystemZone = {tzid, known->second};
        return known->second;
    }
    const std::string name(tzid);
    icaltimezone* zone = Ical().icaltimezone_get_builtin_timezone_from_tzid(name.c_str());
    if (!zone)
        zone = Ical().icaltimezone_get_builtin_timezone(name.c_str());
    builtin.emplace(name, zone);
    lastSystemZone = {tzid, zone};
    return zone;
}

// The time a date-time value holds, with the zone of its TZID attached.
bool TICalendarSource::TDocument::Time(std::string_view params, std::string_view value,
                                       int component, icaltimetype& t)
{
    if (!ParseTime(value, t))
        return false;
    if (!t.is_date && !Ical().icaltime_is_utc(t))
        if (icaltimezone* zone = ZoneOf(params, component))
            t.zone = zone;
    return true;
}

// The first property of that name whose value is a time (one that is not is passed over).
bool TICalendarSource::TDocument::TimeFrom(const Property* first, int component, icaltimetype& t)
{
    if (!first)
        return false;
    for (const Property* p = first; p; p = Next(p, first->name))
        if (Time(View(p->params), Value(*p), component, t))
            return true;
    return false;
}

int TICalendarSource::TDocument::ReminderMinutes(int event) const
{
    for (int alarm = components[static_cast<std::size_t>(event)].firstChild; alarm >= 0;
         alarm = components[static_cast<std::size_t>(alarm)].next) {
        if (!Is(alarm, TName::VAlarm))
            continue;
        // The first TRIGGER that reads as a duration or a time.
        const Property* trigger = nullptr;
        int seconds = 0;
        bool absolute = false;
        for (const Property* p = First(alarm, TName::Trigger); p && !trigger;
             p = Next(p, TName::Trigger)) {
            std::string_view type;
            const bool dateTime =
                Parameter(View(p->params), "VALUE", type) && SameName(type, "DATE-TIME");
            icaltimetype t;
            if (!dateTime) {
                if (DurationSeconds(Value(*p), seconds)) {
                    trigger = p;
                    continue;
                }
            }
            if (ParseTime(Value(*p), t)) {
                trigger = p;
                absolute = true;
            }
        }
        if (!trigger || absolute)
            continue;
        std::string_view related;
        if (Parameter(View(trigger->params), "RELATED", related) && SameName(related, "END"))
            continue;
        if (seconds > 0)
            continue; // after the start
        return -seconds / 60;
    }
    return 0;
}

TICalendarSource::TICalendarSource(std::string path, TDateTime now)
    : m_path(std::move(path)), m_now(now)
{}

std::unique_ptr<TICalendarSource> TICalendarSource::FromText(std::string name, std::string text,
                                                             TDateTime now)
{
    auto source = std::make_unique<TICalendarSource>(std::move(name), now);
    source->m_text = std::move(text);
    source->m_haveText = true;
    return source;
}

TICalendarSource::~TICalendarSource() = default;

void TICalendarSource::Open()
{
    // libical comes with the first calendar; without it no calendar can be read.
    std::string why;
    g_ical = IcalApi(&why);
    if (!g_ical)
        throw EImportSourceError(Format(kNoLibical, Utf8ToCp1252(m_path), why));
    if (!m_haveText) {
        m_text = ReadImportFile(m_path, KeepGoing());
        m_haveText = true;
    }
    m_text = ImportTextAsUtf8(std::move(m_text));
    const std::string error = Format(LoadStr(11699), Utf8ToCp1252(m_path));
    // Offsets into the text are 32 bits; no calendar comes near 4 GB.
    if (m_text.find('\0') != std::string::npos || m_text.size() >= 0xFFFFFFFFu)
        throw EImportSourceError(error);
    m_doc = std::make_unique<TDocument>();
    m_doc->Read(std::move(m_text));
    m_text.clear();
    if (m_doc->tooMany) {
        m_doc.reset();
        throw EImportSourceError(
            Format(LoadStr(11871), Utf8ToCp1252(m_path), static_cast<int>(kMaxImportItems)));
    }
    TDocument& doc = *m_doc;

    // The calendars: those at the top of the file, and those inside another component there.
    std::vector<int> calendars;
    for (int root : doc.roots) {
        if (doc.Is(root, TName::VCalendar)) {
            calendars.push_back(root);
            continue;
        }
        for (int c = doc.components[static_cast<std::size_t>(root)].firstChild; c >= 0;
             c = doc.components[static_cast<std::size_t>(c)].next)
            if (doc.Is(c, TName::VCalendar))
                calendars.push_back(c);
    }
    // A file without a calendar in it is not one.
    if (calendars.empty())
        throw EImportSourceError(error);
    m_items.clear();
    m_moved.clear();
    for (int calendar : calendars) {
        for (int c = doc.components[static_cast<std::size_t>(calendar)].firstChild; c >= 0;
             c = doc.components[static_cast<std::size_t>(c)].next) {
            const bool event = doc.Is(c, TName::VEvent);
            if (!event && !doc.Is(c, TName::VTodo) && !doc.Is(c, TName::VJournal))
                continue;
            m_items.push_back(c);
            if (!event)
                continue;
            icaltimetype t;
            TDateTime local = 0;
            if (!doc.FirstTime(c, TName::RecurrenceId, t) || !ToLocal(t, local))
                continue;
            if (const TDocument::Property* uid = doc.First(c, TName::Uid))
                m_moved[Unescape(doc.Value(*uid))].push_back(local);
        }
    }
    // In order, for the lookups of each occurrence (Excluded).
    for (auto& [uid, starts] : m_moved)
        std::sort(starts.begin(), starts.end());
}

TImportItem TICalendarSource::Item(int index)
{
    const int event = m_items.at(static_cast<std::size_t>(index));
    TDocument& doc = *m_doc;
    TImportItem item;
    if (doc.Is(event, TName::VTodo)) {
        item.MessageClass = "IPM.Task";
        return item;
    }
    if (doc.Is(event, TName::VJournal)) {
        item.MessageClass = "IPM.Activity";
        return item;
    }
    item.MessageClass = kAppointmentClass;
    TImportAppointment& a = item.Appointment;

    const TDocument::TFirsts first = doc.Firsts(event);
    const auto firstOf = [&first](TName name) { return first[static_cast<std::size_t>(name)]; };
    icaltimetype start;
    if (!doc.TimeFrom(firstOf(TName::DtStart), event, start) || !ToLocal(start, a.Start))
        throw EImportItemError("VEVENT without a readable DTSTART");
    icaltimetype end;
    if (!doc.TimeFrom(firstOf(TName::DtEnd), event, end) || !ToLocal(end, a.End))
        a.End = a.Start;
    a.ReminderMinutesBeforeStart = doc.ReminderMinutes(event);
    if (const TDocument::Property* summary = firstOf(TName::Summary))
        a.Subject = Unescape(doc.Value(*summary));

    // The first rule libical can read.
    icalrecurrencetype rule;
    bool recurring = false;
    for (const TDocument::Property* p = firstOf(TName::RRule); p && !recurring;
         p = doc.Next(p, TName::RRule)) {
        rule = Ical().icalrecurrencetype_from_string(std::string(doc.Value(*p)).c_str());
        recurring = rule.freq != ICAL_NO_RECURRENCE;
    }
    icaltimetype rid;
    if (!recurring || doc.TimeFrom(firstOf(TName::RecurrenceId), event, rid))
        return item;

    // Occurrences left out: EXDATE (each of a list), and those that a VEVENT of their own moved,
    // each list in order to be looked up by halving: an event may exclude a hundred thousand
    // dates, each looked up for every occurrence.
    std::vector<TDateTime> excluded;
    std::size_t values = 0;
    for (const TDocument::Property* p = firstOf(TName::ExDate); p; p = doc.Next(p, TName::ExDate)) {
        std::string_view rest = doc.Value(*p);
        while (true) {
            if (++values % kCheckEvery == 0)
                CheckKeepGoing();
            const std::size_t comma = rest.find(',');
            icaltimetype t;
            TDateTime local = 0;
            if (doc.Time(doc.View(p->params), rest.substr(0, comma), event, t) && ToLocal(t, local))
                excluded.push_back(local);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::sort(excluded.begin(), excluded.end());
    const std::vector<TDateTime>* moved = nullptr;
    if (const TDocument::Property* uid = firstOf(TName::Uid)) {
        const auto found = m_moved.find(Unescape(doc.Value(*uid)));
        if (found != m_moved.end())
            moved = &found->second;
    }
    const double remind = a.ReminderMinutesBeforeStart / 1440.0;
    const double length = a.End - a.Start;
    const std::unique_ptr<icalrecur_iterator, decltype(Ical().icalrecur_iterator_free)> it(
        Ical().icalrecur_iterator_new(rule, start), Ical().icalrecur_iterator_free);
    if (!it)
        return item;
    for (int n = 0; n < kMaxOccurrences; ++n) {
        if (n % kCheckEvery == kCheckEvery - 1)
            CheckKeepGoing();
        icaltimetype next = Ical().icalrecur_iterator_next(it.get());
        if (Ical().icaltime_is_null_time(next))
            break;
        if (!next.zone && !next.is_date)
            next.zone = start.zone;
        TDateTime local = 0;
        if (!ToLocal(next, local))
            break;
        if (local - remind < m_now || Excluded(excluded, local) ||
            (moved && Excluded(*moved, local)))
            continue;
        a.Start = local;
        a.End = local + length;
        break;
    }
    return item;
}

} // namespace riz
