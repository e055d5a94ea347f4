#include "outlook/icalreader.h"

#include "platform/strings.h"
#include "platform/text.h"

#include <libical/ical.h>

#include <cmath>
#include <mutex>

namespace riz {
namespace {

// libical's defaults abort on some malformed input in builds that make errors fatal; the
// import skips such items instead.
void PrepareLibical()
{
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

// The zone named by a property's TZID: the calendar's own VTIMEZONE, else the system's zone
// database. Null for none (a floating or UTC time, or a name nobody knows).
icaltimezone* ZoneOf(icalproperty* prop, icalcomponent* event)
{
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (!param)
        return nullptr;
    const char* tzid = icalparameter_get_tzid(param);
    if (!tzid || !*tzid)
        return nullptr;
    for (icalcomponent* c = event; c; c = icalcomponent_get_parent(c))
        if (icaltimezone* zone = icalcomponent_get_timezone(c, tzid))
            return zone;
    // The system's zones live as long as the program; looking one up by name walks the whole
    // zone list, so each name is looked up once.
    static std::map<std::string, icaltimezone*> builtin;
    auto known = builtin.find(tzid);
    if (known != builtin.end())
        return known->second;
    icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(tzid);
    builtin.emplace(tzid, zone);
    return zone;
}

// A time of the calendar as a local date-time; false when it is not a valid time.
bool ToLocal(icaltimetype t, TDateTime& out)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return false;
    if (t.year < 1 || t.year > 9999 || !IsValidDate(t.year, t.month, t.day))
        return false;
    if (t.is_date)
        return TryEncodeDate(t.year, t.month, t.day, out);
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        return false;
    if (t.zone) {
        const time_t unix = icaltime_as_timet_with_zone(t, t.zone);
        out = LocalFromUnixTime(static_cast<std::int64_t>(unix));
        return true;
    }
    DateTimeFields f{t.year, t.month, t.day, t.hour, t.minute, std::min(t.second, 59), 0};
    out = EncodeDateTime(f);
    return true;
}

// The time a date-time property holds, with its zone attached.
bool PropertyTime(icalproperty* prop, icalcomponent* event, icaltimetype& t)
{
    if (!prop)
        return false;
    t = icalvalue_get_datetime(icalproperty_get_value(prop));
    if (icaltime_is_null_time(t))
        return false;
    if (!t.is_date && !icaltime_is_utc(t))
        if (icaltimezone* zone = ZoneOf(prop, event))
            t.zone = zone;
    return true;
}

bool Near(TDateTime a, TDateTime b)
{
    return std::fabs(a - b) < 1.0 / 86400.0;
}

int ReminderMinutes(icalcomponent* event)
{
    for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype value = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(value.time))
            continue; // an absolute time
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            continue;
        const int seconds = icaldurationtype_as_int(value.duration);
        if (seconds > 0)
            continue; // after the start
        return -seconds / 60;
    }
    return 0;
}

std::string TextProperty(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* prop = icalcomponent_get_first_property(event, kind);
    if (!prop)
        return {};
    const char* text = icalproperty_get_summary(prop);
    return text ? std::string(text) : std::string();
}

// How many occurrences of a rule are looked at before giving up (a rule by the second over
// decades); the first occurrence is taken then.
constexpr int kMaxOccurrences = 200000;

} // namespace

TICalendarSource::TICalendarSource(std::string path, TDateTime now)
    : m_path(std::move(path)), m_now(now)
{
    PrepareLibical();
}

std::unique_ptr<TICalendarSource> TICalendarSource::FromText(std::string name, std::string text,
                                                             TDateTime now)
{
    auto source = std::make_unique<TICalendarSource>(std::move(name), now);
    source->m_text = std::move(text);
    source->m_haveText = true;
    return source;
}

TICalendarSource::~TICalendarSource()
{
    if (m_root)
        icalcomponent_free(m_root);
}

void TICalendarSource::Open()
{
    if (!m_haveText) {
        m_text = ReadImportFile(m_path);
        m_haveText = true;
    }
    m_text = ImportTextAsUtf8(std::move(m_text));
    // libical takes almost anything; a file without a calendar in it is not one.
    bool hasCalendar = false;
    for (std::size_t pos = m_text.find(':'); pos != std::string::npos && !hasCalendar;
         pos = m_text.find(':', pos + 1))
        hasCalendar = pos >= 5 && AnsiSameText(m_text.substr(pos - 5, 5), "BEGIN") &&
                      AnsiSameText(m_text.substr(pos + 1, 9), "VCALENDAR");
    const std::string error = Format(LoadStr(11699), Utf8ToCp1252(m_path));
    if (!hasCalendar || m_text.find('\0') != std::string::npos)
        throw EImportSourceError(error);
    if (m_root)
        icalcomponent_free(m_root);
    m_root = icalparser_parse_string(m_text.c_str());
    if (!m_root)
        throw EImportSourceError(error);
    std::string().swap(m_text);

    // The calendars: the root itself, or the calendars below an XROOT when the file holds
    // several.
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(m_root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(m_root);
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(m_root, ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(m_root, ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty())
        throw EImportSourceError(error);
    m_items.clear();
    m_moved.clear();
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT &&
                kind != ICAL_VJOURNAL_COMPONENT)
                continue;
            m_items.push_back(c);
            if (kind != ICAL_VEVENT_COMPONENT)
                continue;
            icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(c);
            icaltimetype t;
            TDateTime local = 0;
            if (rid && uid && PropertyTime(rid, c, t) && ToLocal(t, local))
                m_moved[uid].push_back(local);
        }
    }
}

TImportItem TICalendarSource::Item(int index)
{
    icalcomponent* event = m_items.at(static_cast<std::size_t>(index));
    TImportItem item;
    switch (icalcomponent_isa(event)) {
    case ICAL_VTODO_COMPONENT:
        item.MessageClass = "IPM.Task";
        return item;
    case ICAL_VJOURNAL_COMPONENT:
        item.MessageClass = "IPM.Activity";
        return item;
    default:
        break;
    }
    item.MessageClass = kAppointmentClass;
    TImportAppointment& a = item.Appointment;

    icaltimetype start;
    if (!PropertyTime(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY), event,
                      start) ||
        !ToLocal(start, a.Start))
        throw EImportItemError("VEVENT without a readable DTSTART");
    icaltimetype end;
    if (!PropertyTime(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY), event, end) ||
        !ToLocal(end, a.End))
        a.End = a.Start;
    a.ReminderMinutesBeforeStart = ReminderMinutes(event);
    a.Subject = TextProperty(event, ICAL_SUMMARY_PROPERTY);

    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (!rrule || icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        return item;

    // Occurrences left out: EXDATE, and those that a VEVENT of their own moved.
    std::vector<TDateTime> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        icaltimetype t;
        TDateTime local = 0;
        if (PropertyTime(p, event, t) && ToLocal(t, local))
            excluded.push_back(local);
    }
    if (const char* uid = icalcomponent_get_uid(event)) {
        auto moved = m_moved.find(uid);
        if (moved != m_moved.end())
            excluded.insert(excluded.end(), moved->second.begin(), moved->second.end());
    }
    const double remind = a.ReminderMinutesBeforeStart / 1440.0;
    const double length = a.End - a.Start;
    const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
    if (!it)
        return item;
    for (int n = 0; n < kMaxOccurrences; ++n) {
        icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next))
            break;
        if (!next.zone && !next.is_date)
            next.zone = start.zone;
        TDateTime local = 0;
        if (!ToLocal(next, local))
            break;
        bool skip = false;
        for (TDateTime x : excluded)
            if (Near(x, local))
                skip = true;
        if (skip || local - remind < m_now)
            continue;
        a.Start = local;
        a.End = local + length;
        break;
    }
    icalrecur_iterator_free(it);
    return item;
}

} // namespace riz
