#pragma once

#include "outlook/importsource.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace riz {

// iCalendar (RFC 5545): the file's lines and components are read here, libical interprets only
// the pieces it is needed for (a VTIMEZONE, a recurrence rule, durations). libical is loaded
// with the first Open (outlook/icalapi.h); without it Open fails with EImportSourceError. Every
// VEVENT is an appointment, VTODO and VJOURNAL are items of other classes. An appointment gives:
// - Start: DTSTART in local time. A TZID is looked up in the file's VTIMEZONE components, then
//   in the system's zone database; a time in UTC is converted; a floating time and a date (an
//   all-day event, at 00:00) are taken as local time.
// - ReminderMinutesBeforeStart: the first VALARM whose TRIGGER is relative, related to the
//   start and not after it (none: 0).
// - Subject: SUMMARY.
// - A recurring event (RRULE) gives its next occurrence whose reminder still lies ahead of now;
//   EXDATE and occurrences moved by their own VEVENT (RECURRENCE-ID) are left out. When no
//   occurrence lies ahead, the first one.
// A VEVENT whose DTSTART is missing or unreadable is an item that cannot be read.
class TICalendarSource final : public IImportSource
{
public:
    TICalendarSource(std::string path, TDateTime now);
    // Reads a calendar the caller holds; name stands in for the path in messages.
    static std::unique_ptr<TICalendarSource> FromText(std::string name, std::string text,
                                                      TDateTime now);
    ~TICalendarSource() override;
    TICalendarSource(const TICalendarSource&) = delete;
    TICalendarSource& operator=(const TICalendarSource&) = delete;

    std::string Name() const override { return m_path; }
    void Open() override;
    int Count() const override { return static_cast<int>(m_items.size()); }
    TImportItem Item(int index) override;

private:
    std::string m_path;
    std::string m_text;
    bool m_haveText = false;
    TDateTime m_now;

public:
    struct TDocument;

private:
    std::unique_ptr<TDocument> m_doc;
    // The components that are items, as indexes into the document.
    std::vector<int> m_items;
    // Per UID, the original starts of occurrences that have a VEVENT of their own.
    std::map<std::string, std::vector<TDateTime>> m_moved;
};

} // namespace riz
