#include "outlook/outlookimport.h"

#include "data/datamodulereminder.h"
#include "organizer/remindbefore.h"
#include "organizer/reminderevents.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/widgets/msgbox.h"

#include <QCollator>
#include <QLocale>

#include <cmath>
#include <string>
#include <unordered_set>

namespace riz {

TParvionOutlookReader::TParvionOutlookReader(TImportSources sources) : m_sources(std::move(sources))
{}

bool TParvionOutlookReader::Connect()
{
    m_errors.clear();
    m_hadSources = !m_sources.empty();
    TImportSources open;
    for (auto& source : m_sources) {
        try {
            source->Open();
            open.push_back(std::move(source));
        } catch (const EImportSourceError& e) {
            m_errors.emplace_back(e.what());
        }
    }
    m_sources = std::move(open);
    return !m_sources.empty();
}

int TParvionOutlookReader::Count() const
{
    int total = 0;
    for (const auto& source : m_sources)
        total += source->Count();
    return total;
}

TImportItem TParvionOutlookReader::Item(int index)
{
    for (auto& source : m_sources) {
        const int n = source->Count();
        if (index < n)
            return source->Item(index);
        index -= n;
    }
    throw EImportItemError("no such item");
}

void TParvionOutlookReader::SetKeepGoing(const std::function<bool()>& keepGoing)
{
    for (auto& source : m_sources)
        source->SetKeepGoing(keepGoing);
}

std::string TParvionOutlookReader::SourceName(int index) const
{
    for (const auto& source : m_sources) {
        const int n = source->Count();
        if (index < n)
            return source->Name();
        index -= n;
    }
    return {};
}

void TParvionOutlookReader::Disconnect()
{
    m_sources.clear();
}

namespace {
// Most values of a card are plain ASCII, the same bytes in both encodings. `lost` is set when
// characters the code page lacks went without a replacement (FitToCp1252).
std::string ToCp1252(const std::string& utf8, bool& lost)
{
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            TCp1252Fit fit = FitUtf8ToCp1252(utf8);
            lost = lost || fit.LostSomething();
            return std::move(fit.Text);
        }
    return utf8;
}
} // namespace

TFoundContact FoundContactOf(const TImportContact& contact, TDateTime now)
{
    TFoundContact row;
    row.Name = ToCp1252(contact.FullName, row.LostCharacters);
    if (row.LostCharacters) // "Anna" and an emoji is "Anna"
        row.Name = Trim(row.Name);
    row.Email = ToCp1252(contact.Email1Address, row.LostCharacters);
    row.HomePhone = ToCp1252(contact.HomeTelephoneNumber, row.LostCharacters);
    row.WorkPhone = ToCp1252(contact.BusinessTelephoneNumber, row.LostCharacters);
    row.CellPhone = ToCp1252(contact.MobileTelephoneNumber, row.LostCharacters);
    if (contact.BirthMonth != 0) {
        bool keep = contact.BirthYear == 9999;
        TDateTime date = 0;
        if (!keep && TryEncodeDate(contact.BirthYear, contact.BirthMonth, contact.BirthDay, date))
            keep = date > EncodeDate(1850, 1, 1) && date < now;
        if (keep) {
            row.BirthYear = contact.BirthYear;
            row.BirthMonth = contact.BirthMonth;
            row.BirthDay = contact.BirthDay;
            // "dd.mm.yyyy", written by hand: printf costs more than the rest of a card.
            const int y = contact.BirthYear, m = contact.BirthMonth, d = contact.BirthDay;
            row.Birthday = {char('0' + d / 10),   char('0' + d % 10),       '.',
                            char('0' + m / 10),   char('0' + m % 10),       '.',
                            char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                            char('0' + y % 10)};
        }
    }
    return row;
}

namespace {

// A row's date and time as FormatShortDate and FormatLongTime write them, decoded once and
// written without printf: a calendar of thousands of events spends most of its rows' time there.
void FormatRowDateTime(TDateTime value, std::string& date, std::string& time)
{
    const DateTimeFields f = DecodeDateTime(value);
    if (f.year < 1 || f.year > 9999) {
        date = FormatShortDate(value);
        time = FormatLongTime(value);
        return;
    }
    const auto two = [](char* out, int n) {
        out[0] = static_cast<char>('0' + n / 10);
        out[1] = static_cast<char>('0' + n % 10);
    };
    char d[10];
    two(d, f.day);
    d[2] = '.';
    two(d + 3, f.month);
    d[5] = '.';
    two(d + 6, f.year / 100);
    two(d + 8, f.year % 100);
    date.assign(d, sizeof d);
    char t[8];
    two(t, f.hour);
    t[2] = ':';
    two(t + 3, f.minute);
    t[5] = ':';
    two(t + 6, f.second);
    time.assign(t, sizeof t);
}

// RemindBeforeToText, remembered for the few lead times a calendar's events share.
std::string RemindBeforeText(double days)
{
    struct Entry
    {
        double days;
        std::string text;
    };
    thread_local std::vector<Entry> known;
    for (const Entry& e : known)
        if (e.days == days)
            return e.text;
    std::string text = RemindBeforeToText(days);
    if (known.size() < 16)
        known.push_back({days, text});
    return text;
}

} // namespace

std::string UnreadableText(const TReadResult& result)
{
    std::string text;
    for (const auto& [source, count] : result.UnreadableBySource)
        text += (text.empty() ? "" : "\n") +
                (count == 1 ? Format(LoadStr(11844), Utf8ToCp1252(source))
                            : Format(LoadStr(11760), count, Utf8ToCp1252(source)));
    return text;
}

bool FoundAppointmentOf(const TImportAppointment& appointment, TDateTime now,
                        TFoundAppointment& row)
{
    const double remind = appointment.ReminderMinutesBeforeStart / 1440.0;
    if (remind < 0 || appointment.Start - remind < now || appointment.Subject.empty())
        return false;
    row.Start = appointment.Start;
    FormatRowDateTime(appointment.Start, row.Date, row.Time);
    row.Subject = ToCp1252(appointment.Subject, row.LostCharacters);
    if (row.Subject.empty()) // nothing but emoji: no subject either
        return false;
    row.RemindBefore = RemindBeforeText(remind);
    return true;
}

TReadResult ReadOutlookItems(TImportKind kind, TParvionOutlookReader& reader,
                             IReadProgress& progress, TDateTime now)
{
    TReadResult result;
    const bool contacts = kind == TImportKind::Contacts;
    progress.ShowCount(0, 0);
    int n = 0;
    int current = 0;
    // An item that takes long, or a file that is slow to read, is asked about "Abbruch" while
    // it is read, not only after it.
    reader.SetKeepGoing([&progress, &current, &n] {
        progress.ShowCount(current, n);
        return !progress.CancelConfirmed();
    });
    bool connected = false;
    try {
        connected = reader.Connect();
    } catch (const EImportCancelled&) {
        reader.Disconnect();
        return TReadResult{};
    }
    for (const std::string& error : reader.SourceErrors())
        MsgBox().Error(error);
    if (!connected) {
        // Each unreadable source has had its message; with no source at all, say where the
        // import looks.
        if (!reader.HadSources())
            MsgBox().Error(11701);
        return result;
    }
    n = reader.Count();
    if (n == 0) {
        MsgBox().Error(contacts ? 11702 : 11703);
        reader.Disconnect();
        return result;
    }
    progress.ShowCount(0, n);
    const char* wanted = contacts ? kContactClass : kAppointmentClass;
    bool met = false;
    for (int i = 1; i <= n; ++i) {
        current = i;
        progress.ShowCount(i, n);
        if (progress.CancelConfirmed()) {
            reader.Disconnect();
            return TReadResult{};
        }
        TImportItem item;
        try {
            item = reader.Item(i - 1);
        } catch (const EImportCancelled&) {
            reader.Disconnect();
            return TReadResult{};
        } catch (const EImportItemError& e) {
            ++result.Unreadable;
            const std::string source = reader.SourceName(i - 1);
            auto& bySource = result.UnreadableBySource;
            if (bySource.empty() || bySource.back().first != source)
                bySource.emplace_back(source, 0);
            ++bySource.back().second;
            Trace(Format(std::string("import: item %d of %d skipped: %s"), i, n,
                         std::string(e.what())));
            continue;
        }
        if (item.MessageClass != wanted)
            continue;
        met = true;
        if (contacts) {
            TFoundContact row = FoundContactOf(item.Contact, now);
            if (row.Name.empty()) {
                // A name of emoji only: no name, as a card without one.
                ++result.Unreadable;
                Trace(Format(std::string("import: item %d of %d skipped: no name left"), i, n));
                continue;
            }
            result.LostCharacters += row.LostCharacters ? 1 : 0;
            result.Contacts.push_back(std::move(row));
        } else {
            TFoundAppointment row;
            if (FoundAppointmentOf(item.Appointment, now, row)) {
                result.LostCharacters += row.LostCharacters ? 1 : 0;
                result.Appointments.push_back(std::move(row));
            }
        }
    }
    reader.Disconnect();
    result.Outcome = met ? TReadResult::Found : TReadResult::NothingFound;
    // With something found the selection dialog tells it; without, nothing else would.
    if (!met && result.Unreadable > 0)
        MsgBox().Error(UnreadableText(result));
    return result;
}

namespace {

// The lists' collation: German, without regard to case (as ListViewCompareTexts compares).
const QCollator& ListCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

QCollatorSortKey ContactKey(const TFoundContact& row)
{
    return ListCollator().sortKey(ToQString(row.Name));
}

bool ContactKeyLess(const QCollatorSortKey& a, const QCollatorSortKey& b)
{
    return a.compare(b) < 0;
}

TDateTime AppointmentKey(const TFoundAppointment& row)
{
    return row.Start;
}

bool AppointmentKeyLess(const TDateTime& a, const TDateTime& b)
{
    return a < b;
}

} // namespace

TContactSelection::TContactSelection() : TImportSelection(ContactKey, ContactKeyLess) {}

TCalendarSelection::TCalendarSelection() : TImportSelection(AppointmentKey, AppointmentKeyLess) {}

int TakeOverAppointments(const std::vector<TFoundAppointment>& rows)
{
    // The profile's events, with the ones added in this run, as keys of what makes two events
    // the same (the time and the time before to the second, the description): one look-up a
    // row. Before, each row was compared with every known event, and each known event was
    // found by walking the table: 60,000 events took 20 s.
    const auto key = [](const TEventValues& e) {
        return std::to_string(std::llround(e.When * 86400.0)) + "|" +
               std::to_string(std::llround(e.RemindBefore * 86400.0)) + "|" + e.Description;
    };
    std::unordered_set<std::string> known;
    for (const TEventValues& values : EventValuesOfProfile())
        known.insert(key(values));
    TClientDataSet* events = DataModuleReminder ? &DataModuleReminder->CDSReminder : nullptr;
    const TClientDataSet::TSavePoint before = events ? events->SavePoint() : 0;
    try {
        int added = 0;
        int nextId = NextReminderId();
        for (const TFoundAppointment& row : rows) {
            TEventValues event;
            if (!TryParseShortDateTime(row.Date + " " + row.Time, event.When))
                continue;
            // The description as the event table keeps it: one line, at most 200 characters.
            event.Description = EventDescription(row.Subject).substr(0, 200);
            event.RemindBefore = TextToRemindBefore(row.RemindBefore);
            if (event.RemindBefore < 0)
                continue;
            if (!known.insert(key(event)).second)
                continue;
            AddEvent(event, nextId++);
            ++added;
        }
        if (added > 0 && DataModuleReminder)
            DataModuleReminder->CommitReminderList();
        return added;
    } catch (...) {
        // Whatever failed, the event list is as it was before.
        if (events)
            events->RollbackTo(std::min(before, events->SavePoint()));
        throw;
    }
}

} // namespace riz
