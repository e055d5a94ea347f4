#pragma once

#include "platform/datetime.h"

#include <string>
#include <vector>

namespace riz {

// The logged-in profile's events in CDSReminder (DataModuleReminder), without a window. The
// reminder page and the calendar import add, change and remove events through these; none of
// them writes the table file, the caller commits once it is done.

// One event as the event dialog edits it.
struct TEventValues
{
    TDateTime When = 0;      // when the event takes place (local time)
    std::string Description; // one line, at most 200 characters (Windows-1252)
    double RemindBefore = 0; // days
};

// An event is expired when its reminder time, the event minus the remind-before, is not after
// now.
bool IsExpiredEvent(TDateTime when, double remindBefore, TDateTime now);

// The description of an event: every line break (CR LF, or a CR or LF alone) becomes one blank.
std::string EventDescription(const std::string& typed);

// What the event dialog's "OK" refuses, checked in this order: a remind-before text that cannot
// be read (11116), a reminder time before now (11115), a description without any text (11117).
// 0 when the entry is fine; remindBefore then holds the value of the text.
int CheckEventEntry(TDateTime when, const std::string& remindBeforeText,
                    const std::string& description, TDateTime now, double& remindBefore);

// 1 + the largest REMINDER_ID of the profile's events; 1 for the first.
int NextReminderId();
// Appends an event with the next id; the description goes through EventDescription. Returns
// the id.
int AddEvent(const TEventValues& event);
// The same with the id given: a run that adds many events finds the next id once, not once an
// event (NextReminderId looks through the whole table).
int AddEvent(const TEventValues& event, int id);
// The profile's events as their values, in table order: one pass over the table.
std::vector<TEventValues> EventValuesOfProfile();
// The event of that id; false when there is none.
bool FindEvent(int id, TEventValues& event);
// Stores new values for the event of that id (the id stays); false when there is none.
bool ChangeEvent(int id, const TEventValues& event);
// Deletes the events of these ids; returns how many were found.
int DeleteEvents(const std::vector<int>& ids);
// The ids of the expired events, in table order.
std::vector<int> ExpiredEventIds(TDateTime now);

// One line of the event list, in the texts the list shows.
struct TEventRow
{
    int Id = 0;
    TDateTime When = 0;
    std::string Date; // dd.mm.yyyy
    std::string Time; // hh:nn:ss
    std::string Description;
    std::string RemindBefore; // RemindBeforeToText

    bool operator==(const TEventRow&) const = default;
};
// The profile's events, earliest first (equal times in table order).
std::vector<TEventRow> EventRows();

// One line of the birthday list.
struct TBirthdayRow
{
    std::string Key;  // hidden sort key, "%04d"
    std::string Date; // "%02d. %02d." day and month
    std::string Name;

    bool operator==(const TBirthdayRow&) const = default;
};
// The sort key of a birthday seen from a day: (month x 100 + day) of the birthday minus that of
// today, plus 5000 when negative, as four digits. Today's birthdays come first, then those of
// the rest of the year, then those already past.
std::string BirthdaySortKey(int month, int day, int todayMonth, int todayDay);
// The birthdays of the logged-in profile's contacts (CDSAddressBook), sorted by their key seen
// from today; contacts without a birthday are left out. The table's current row is not moved.
std::vector<TBirthdayRow> BirthdayRows(TDateTime today);

} // namespace riz
