/*
 * Reads and writes reminder events in DataModuleReminder's CDSReminder and builds the rows of the
 * event and birthday lists. An event is found by REMINDER_ID through Locate, which makes the found
 * row current for the Edit, Delete or field reads after it. Adding and changing store the date,
 * the description with line breaks turned into blanks, and the lead time. New ids are one above
 * the largest id; KnownLargestId keeps that largest id with the table generation it was found at,
 * so the table is scanned again only when the generation no longer matches. Birthday rows come
 * from the address book and are ordered by how soon each birthday comes after today.
 */
#include "organizer/reminderevents.h"

#include "data/datamoduleaddresses.h"
#include "data/datamodulereminder.h"
#include "organizer/remindbefore.h"
#include "platform/strings.h"

#include <algorithm>
#include <cstdint>
#include <variant>

namespace riz {
namespace {

TClientDataSet& Events()
{
    return DataModuleReminder->CDSReminder;
}

// Date and lead-time cells may hold a double or an int32; any other value, such as an empty cell,
// reads as 0.
double RealOf(const TValue& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    return 0;
}

int IntOf(const TValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    return 0;
}

std::string TextOf(const TValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return {};
}

// An inactive table finds nothing; on success the event's row is current.
bool LocateEvent(int id)
{
    return Events().Active() && Events().Locate("REMINDER_ID", TValue(std::int32_t(id)));
}

// Writes into the current row, which the caller has put into Append or Edit state and posts
// afterwards.
void StoreValues(TClientDataSet& t, const TEventValues& event)
{
    t.FieldByName("REMIND_DATE").SetAsDateTime(event.When);
    t.FieldByName("DESCRIPTION").SetAsString(EventDescription(event.Description));
    t.FieldByName("REMIND_WHEN").SetAsFloat(event.RemindBefore);
}

} // namespace

bool IsExpiredEvent(TDateTime when, double remindBefore, TDateTime now)
{
    // Written as a negation, so a reminder time equal to now counts as expired, and so does a NaN.
    // Example: an event at 12:00 with 15 minutes' lead and now at 11:45 is expired.
    return !(when - remindBefore > now);
}

std::string EventDescription(const std::string& typed)
{
    std::string out;
    out.reserve(typed.size());
    // A CR LF pair becomes one blank, a lone CR or LF a blank each: "a\r\nb\n" becomes "a b ".
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Returns the string id of the first failing check, or 0; remindBefore is set even on failure, to
// -1 for an unreadable text.
int CheckEventEntry(TDateTime when, const std::string& remindBeforeText,
                    const std::string& description, TDateTime now, double& remindBefore)
{
    remindBefore = TextToRemindBefore(remindBeforeText);
    if (remindBefore < 0)
        return 11116;
    // Strictly earlier only, so a reminder time exactly at now passes this check.
    if (when - remindBefore < now)
        return 11115;
    // Blanks and line breaks alone would make a reminder that says nothing.
    if (description.find_first_not_of(" \t\r\n") == std::string::npos)
        return 11117;
    return 0;
}

int NextReminderId()
{
    TClientDataSet& t = Events();
    TDataModuleReminder::TKnownId& known = DataModuleReminder->KnownLargestId;
    // The cached largest id belongs to another generation: the visible rows are scanned again, and
    // an empty table gives 0, so the next id is 1.
    if (known.Generation != t.Generation()) {
        const int idColumn = t.FindField("REMINDER_ID");
        int largest = 0;
        for (int i = 0; i < t.RecordCount(); ++i)
            largest = std::max(largest, IntOf(t.VisibleRow(i).Values[idColumn]));
        known = {t.Generation(), largest};
    }
    return known.Largest + 1;
}

int AddEvent(const TEventValues& event)
{
    return AddEvent(event, NextReminderId());
}

int AddEvent(const TEventValues& event, int id)
{
    TClientDataSet& t = Events();
    TDataModuleReminder::TKnownId& known = DataModuleReminder->KnownLargestId;
    // Checked before the post: a cache that was already out of date stays so, and NextReminderId
    // scans again.
    const bool wasKnown = known.Generation == t.Generation();
    t.Append();
    t.FieldByName("REMINDER_ID").SetAsInteger(id);
    StoreValues(t, event);
    t.Post();
    // The largest id stays known across this event's post, so the next one is found without a
    // pass over the table.
    if (wasKnown)
        known = {t.Generation(), std::max(known.Largest, id)};
    return id;
}

bool FindEvent(int id, TEventValues& event)
{
    if (!LocateEvent(id))
        return false;
    TClientDataSet& t = Events();
    // The event is filled in only when the id was found.
    event.When = t.FieldByName("REMIND_DATE").AsDateTime();
    event.Description = t.FieldByName("DESCRIPTION").AsString();
    event.RemindBefore = t.FieldByName("REMIND_WHEN").AsFloat();
    return true;
}

bool ChangeEvent(int id, const TEventValues& event)
{
    if (!LocateEvent(id))
        return false;
    TClientDataSet& t = Events();
    t.Edit();
    StoreValues(t, event);
    t.Post();
    return true;
}

// Ids that are not found are skipped; the result counts only the rows deleted.
int DeleteEvents(const std::vector<int>& ids)
{
    int deleted = 0;
    for (int id : ids) {
        if (!LocateEvent(id))
            continue;
        Events().Delete();
        ++deleted;
    }
    return deleted;
}

std::vector<int> ExpiredEventIds(TDateTime now)
{
    std::vector<int> ids;
    const TClientDataSet& t = Events();
    const int idColumn = t.FindField("REMINDER_ID");
    const int dateColumn = t.FindField("REMIND_DATE");
    const int whenColumn = t.FindField("REMIND_WHEN");
    for (int i = 0; i < t.RecordCount(); ++i) {
        const TRow& row = t.VisibleRow(i);
        // Lead time and date come through RealOf, so an empty cell counts as 0.
        if (IsExpiredEvent(RealOf(row.Values[dateColumn]), RealOf(row.Values[whenColumn]), now))
            ids.push_back(IntOf(row.Values[idColumn]));
    }
    return ids;
}

std::vector<TEventValues> EventValuesOfProfile()
{
    std::vector<TEventValues> values;
    const TClientDataSet& t = Events();
    // Unlike ExpiredEventIds, an inactive table gives an empty list here.
    if (!t.Active())
        return values;
    const int dateColumn = t.FindField("REMIND_DATE");
    const int descriptionColumn = t.FindField("DESCRIPTION");
    const int whenColumn = t.FindField("REMIND_WHEN");
    values.reserve(static_cast<std::size_t>(t.RecordCount()));
    for (int i = 0; i < t.RecordCount(); ++i) {
        const TRow& row = t.VisibleRow(i);
        TEventValues& v = values.emplace_back();
        v.When = RealOf(row.Values[dateColumn]);
        v.Description = TextOf(row.Values[descriptionColumn]);
        v.RemindBefore = RealOf(row.Values[whenColumn]);
    }
    return values;
}

std::vector<TEventRow> EventRows()
{
    std::vector<TEventRow> rows;
    const TClientDataSet& t = Events();
    if (!t.Active())
        return rows;
    const int idColumn = t.FindField("REMINDER_ID");
    const int dateColumn = t.FindField("REMIND_DATE");
    const int descriptionColumn = t.FindField("DESCRIPTION");
    const int whenColumn = t.FindField("REMIND_WHEN");
    for (int i = 0; i < t.RecordCount(); ++i) {
        const TRow& row = t.VisibleRow(i);
        TEventRow r;
        r.Id = IntOf(row.Values[idColumn]);
        r.When = RealOf(row.Values[dateColumn]);
        r.Date = FormatShortDate(r.When);
        r.Time = FormatLongTime(r.When);
        r.Description = TextOf(row.Values[descriptionColumn]);
        r.RemindBefore = RemindBeforeToText(RealOf(row.Values[whenColumn]));
        rows.push_back(std::move(r));
    }
    // The list sorts by its date column, which keeps the order of a day's events: so they
    // come in by their time.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TEventRow& a, const TEventRow& b) { return a.When < b.When; });
    return rows;
}

std::string BirthdaySortKey(int month, int day, int todayMonth, int todayDay)
{
    // The month-day difference from today, as MMDD. Today 12-20: a birthday on 12-24 gives 4
    // ("0004"); one on 01-05 gives 105 - 1220 = -1115, plus 5000 = 3885, so birthdays already past
    // this year come after all later ones, and the zero padding makes the text order match the
    // numbers.
    int key = (month * 100 + day) - (todayMonth * 100 + todayDay);
    if (key < 0)
        key += 5000;
    return Format("%04d", key);
}

std::vector<TBirthdayRow> BirthdayRows(TDateTime today)
{
    std::vector<TBirthdayRow> rows;
    // No address module or an inactive book gives no rows.
    if (!DataModuleAddresses)
        return rows;
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    if (!book.Active())
        return rows;
    const DateTimeFields now = DecodeDateTime(today);
    const int nameColumn = book.FindField("NAME");
    const int birthdayColumn = book.FindField("BIRTHDAY");
    for (int i = 0; i < book.RecordCount(); ++i) {
        const TRow& row = book.VisibleRow(i);
        const TValue& birthday = row.Values[birthdayColumn];
        // Contacts without a birthday are left out.
        if (std::holds_alternative<std::monostate>(birthday))
            continue;
        // Only day and month count; the year may be 9999 (not known).
        const DateTimeFields b = DecodeDateTime(RealOf(birthday));
        TBirthdayRow r;
        r.Key = BirthdaySortKey(b.month, b.day, now.month, now.day);
        // Day before month, e.g. "05. 01.".
        r.Date = Format("%02d. %02d.", b.day, b.month);
        r.Name = TextOf(row.Values[nameColumn]);
        rows.push_back(std::move(r));
    }
    // Stable, so birthdays on the same day keep their address-book order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TBirthdayRow& a, const TBirthdayRow& b) { return a.Key < b.Key; });
    return rows;
}

} // namespace riz
