#pragma once

#include <libical/ical.h>

#include <string>

namespace riz {

// The libical functions the calendar reader calls, resolved from libical.so.3 on the first
// calendar read rather than linked: libical stays out of a program that never imports a
// calendar. Each member is named and typed as libical's function of the same name.
#define RIZ_ICAL_FUNCTIONS(X)                                                                      \
    X(icalerror_set_errors_are_fatal)                                                              \
    X(icaltime_null_time)                                                                          \
    X(icaltime_is_null_time)                                                                       \
    X(icaltime_is_valid_time)                                                                      \
    X(icaltime_is_utc)                                                                             \
    X(icaltime_from_string)                                                                        \
    X(icaltime_as_timet_with_zone)                                                                 \
    X(icaldurationtype_from_string)                                                                \
    X(icaldurationtype_is_bad_duration)                                                            \
    X(icaldurationtype_as_int)                                                                     \
    X(icalparser_parse_string)                                                                     \
    X(icalcomponent_isa)                                                                           \
    X(icalcomponent_free)                                                                          \
    X(icaltimezone_new)                                                                            \
    X(icaltimezone_set_component)                                                                  \
    X(icaltimezone_free)                                                                           \
    X(icaltimezone_get_utc_offset)                                                                 \
    X(icaltimezone_get_utc_timezone)                                                               \
    X(icaltimezone_get_builtin_timezone)                                                           \
    X(icaltimezone_get_builtin_timezone_from_tzid)                                                 \
    X(icalrecurrencetype_from_string)                                                              \
    X(icalrecur_iterator_new)                                                                      \
    X(icalrecur_iterator_next)                                                                     \
    X(icalrecur_iterator_free)

struct TIcalApi
{
#define RIZ_ICAL_MEMBER(name) decltype(&::name) name = nullptr;
    RIZ_ICAL_FUNCTIONS(RIZ_ICAL_MEMBER)
#undef RIZ_ICAL_MEMBER
};

// libical, loaded on the first call and set up for the reader (its errors are not fatal); null
// when it cannot be loaded or lacks a function, with the reason in error (the same reason on
// every later call).
const TIcalApi* IcalApi(std::string* error = nullptr);

// The library IcalApi loads (libical.so.3). Only before the first IcalApi call: the tests' way
// to read calendars without libical.
void SetIcalLibraryName(std::string soname);

} // namespace riz
