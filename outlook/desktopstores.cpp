/*
 * Finds the desktop's address books and calendars under the home folder and turns each into an
 * import source. SQLite stores are opened through TReadOnlyDatabase, so they are never written.
 * Address books are loaded whole on Open and converted one row per Item. The calendar database is
 * rebuilt as iCalendar text and handed to a TICalendarSource, which then serves Count and Item, so
 * Open has to run first. ContactSources and CalendarSources list the chosen files first, then each
 * store found at its usual place; the Has functions build those lists without files.
 */
#include "outlook/desktopstores.h"

#include "outlook/icalreader.h"
#include "outlook/vcardreader.h"
#include "platform/inifile.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>
#include <QUrl>

#include <sqlite3.h>

#include <map>

namespace riz {
namespace {

// Empty files count as absent, so a store left at zero bytes adds no source.
bool IsFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.size() > 0;
}

// A store of another program, opened so that nothing is ever written to it: read only, and
// when that fails (a WAL database of a running program in a folder we may not touch, a lock),
// as an immutable file.
class TReadOnlyDatabase final
{
public:
    explicit TReadOnlyDatabase(const std::string& path) : m_path(path)
    {
        // The path becomes a percent-encoded file: URI so the query options below can be appended
        // without characters of the path being read as URI syntax.
        const std::string base =
            QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
        // Read-only is tried first, and the immutable form, which lets SQLite skip locking, is the
        // fallback. Each attempt is proven by a query on sqlite_master, because an open alone can
        // succeed on a file that cannot be read.
        for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
            // Drops a handle left by the previous attempt; sqlite3_open_v2 can hand back a handle
            // even when it fails.
            Close();
            const std::string uri = base + mode;
            if (sqlite3_open_v2(uri.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                nullptr) != SQLITE_OK)
                continue;
            // Waits up to two seconds for a lock held by the other program before a statement
            // fails as busy.
            sqlite3_busy_timeout(m_db, 2000);
            if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                             nullptr) == SQLITE_OK)
                return;
        }
        Close();
        // When both attempts fail, a source error names the path, converted with Utf8ToCp1252 for
        // the message.
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(path)));
    }
    ~TReadOnlyDatabase() { Close(); }
    TReadOnlyDatabase(const TReadOnlyDatabase&) = delete;
    TReadOnlyDatabase& operator=(const TReadOnlyDatabase&) = delete;

    // Runs a query, handing each row to the visitor; false when the query cannot run (a table
    // or column this version of the program does not have).
    template <typename Visit> bool Query(const char* sql, Visit visit)
    {
        sqlite3_stmt* stmt = nullptr;
        // A prepare failure is the only false result, so the caller decides whether a missing
        // table matters.
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            visit(stmt);
        sqlite3_finalize(stmt);
        // A step error after some rows were visited still throws, so a half-read table is never
        // taken as complete.
        if (rc != SQLITE_DONE)
            throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(m_path)));
        return true;
    }

private:
    void Close()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

    std::string m_path;
    sqlite3* m_db = nullptr;
};

std::string Text(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before the byte count so the length is that of the text form; NULL gives
    // an empty string, which only IsNull tells apart from empty text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

bool IsNull(sqlite3_stmt* stmt, int column)
{
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

// A text value of an iCalendar property, escaped.
std::string EscapeText(const std::string& text)
{
    // Backslash, semicolon and comma get a backslash, LF becomes the two characters \n and CR is
    // dropped, so a CR LF ends as one \n; for example a;b CR LF c becomes a\;b\nc.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
        case ';':
        case ',':
            out.push_back('\\');
            out.push_back(c);
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A Thunderbird time (microseconds since 1970 with its zone name) as an iCalendar property:
// all-day events as a date; "floating" times hold their wall clock as if it were UTC; zoned
// times are the UTC moment, written in their zone so that a recurrence keeps its wall clock.
std::string TimeProperty(const char* name, sqlite3_stmt* stmt, int valueColumn, int zoneColumn,
                         bool allDay)
{
    if (IsNull(stmt, valueColumn))
        return {};
    // Dividing by 1000 gives the milliseconds Qt takes, truncating the sub-millisecond part.
    const qint64 msecs = sqlite3_column_int64(stmt, valueColumn) / 1000;
    const std::string zone = Text(stmt, zoneColumn);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    // All-day events take the date of the UTC moment: 1700000000000000 microseconds is 2023-11-14
    // 22:13:20 UTC, written as VALUE=DATE:20231114.
    if (allDay)
        return std::string(name) + ";VALUE=DATE:" + utc.toString("yyyyMMdd").toStdString() + "\r\n";
    // Floating times are written without Z or TZID, so a reader keeps the stored wall clock as
    // local time.
    if (zone == "floating")
        return std::string(name) + ":" + utc.toString("yyyyMMdd'T'HHmmss").toStdString() + "\r\n";
    // An empty zone, UTC or a zone name Qt does not know all fall through to the UTC form ending
    // in Z.
    if (!zone.empty() && zone != "UTC") {
        const QTimeZone tz(QByteArray::fromStdString(zone));
        if (tz.isValid())
            return std::string(name) + ";TZID=" + zone + ":" +
                   utc.toTimeZone(tz).toString("yyyyMMdd'T'HHmmss").toStdString() + "\r\n";
    }
    return std::string(name) + ":" + utc.toString("yyyyMMdd'T'HHmmss'Z'").toStdString() + "\r\n";
}

std::string WithLineEnd(std::string text)
{
    // Strips all trailing CR and LF and adds exactly one CR LF, so joined fragments each stay on
    // their own lines; an empty text becomes a bare CR LF.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text + "\r\n";
}

int ToInt(const std::string& text)
{
    bool ok = false;
    // Surrounding blanks are ignored; anything that is not a whole integer reads as 0, which the
    // birthday check treats as missing.
    const int v = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

TDesktopPlaces TDesktopPlaces::FromEnvironment()
{
    // Starts from the home defaults and replaces the data folder only when XDG_DATA_HOME is set
    // and absolute.
    TDesktopPlaces places = ForHome(QDir::homePath().toStdString());
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // Relative values are invalid and to be ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
        places.XdgDataHome = QString::fromLocal8Bit(xdg).toStdString();
    return places;
}

TDesktopPlaces TDesktopPlaces::ForHome(const std::string& home)
{
    // The data folder defaults to home/.local/share, the XDG default.
    return {home, home + "/.local/share"};
}

std::string TDesktopPlaces::EvolutionAddressBook() const
{
    return XdgDataHome + "/evolution/addressbook/system/contacts.db";
}

std::string TDesktopPlaces::EvolutionCalendar() const
{
    return XdgDataHome + "/evolution/calendar/system/calendar.ics";
}

std::string TDesktopPlaces::ThunderbirdProfile() const
{
    const QString root = QString::fromStdString(Home) + "/.thunderbird";
    const QString ini = root + "/profiles.ini";
    // Without profiles.ini there is no profile and the path is empty.
    if (!QFileInfo(ini).isFile())
        return {};
    QSettings settings(ini, QSettings::IniFormat);
    auto resolve = [&](const QString& path, bool relative) {
        return (relative ? root + "/" + path : path).toStdString();
    };
    // The installation's default profile (newer versions), a path relative to the folder.
    for (const QString& group : settings.childGroups()) {
        if (!group.startsWith("Install"))
            continue;
        const QString path = settings.value(group + "/Default").toString();
        if (!path.isEmpty())
            return resolve(path, !QDir::isAbsolutePath(path));
    }
    QString only;
    bool onlyRelative = true;
    int profiles = 0;
    // Otherwise a Profile group with Default=1 wins, with IsRelative taken as 1 when absent.
    // Without one, a profile is chosen only when exactly one has a path; two or more give an empty
    // path.
    for (const QString& group : settings.childGroups()) {
        if (!group.startsWith("Profile"))
            continue;
        const QString path = settings.value(group + "/Path").toString();
        const bool relative = settings.value(group + "/IsRelative", 1).toInt() != 0;
        if (path.isEmpty())
            continue;
        if (settings.value(group + "/Default").toInt() == 1)
            return resolve(path, relative);
        ++profiles;
        only = path;
        onlyRelative = relative;
    }
    return profiles == 1 ? resolve(only, onlyRelative) : std::string();
}

std::string TEvolutionAddressBook::Name() const
{
    return "Evolution";
}

void TEvolutionAddressBook::Open()
{
    // The database closes when db leaves scope; every row is copied into members first, so Item
    // works without the file open.
    TReadOnlyDatabase db(m_path);
    m_cards.clear();
    m_present.clear();
    // A NULL vcard is recorded in m_present so Item can reject that row while indexes stay aligned
    // with table rows.
    if (!db.Query("SELECT vcard FROM folder_id", [&](sqlite3_stmt* stmt) {
            m_present.push_back(!IsNull(stmt, 0));
            m_cards.push_back(Text(stmt, 0));
        }))
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(m_path)));
}

TImportItem TEvolutionAddressBook::Item(int index)
{
    const auto i = static_cast<std::size_t>(index);
    // at throws std::out_of_range for an index past the rows.
    if (!m_present.at(i))
        throw EImportItemError("address book row without a vCard");
    std::string text = m_cards[i];
    // Line ends are normalised before splitting; only the first vCard of the row is read, with its
    // span's Complete flag passed on.
    NormaliseLineEnds(text);
    const auto spans = SplitVCards(text);
    if (spans.empty())
        throw EImportItemError("address book row without a vCard");
    TImportItem item;
    item.MessageClass = kContactClass;
    item.Contact =
        ReadVCard(std::string_view(text).substr(spans[0].Begin, spans[0].End - spans[0].Begin),
                  spans[0].Complete);
    return item;
}

std::string TThunderbirdAddressBook::Name() const
{
    return "Thunderbird";
}

void TThunderbirdAddressBook::Open()
{
    TReadOnlyDatabase db(m_path);
    m_cards.clear();
    // Rows are grouped by their card column in first-seen order: index maps a card to its slot in
    // m_cards, and each card keeps its properties in row order.
    std::map<std::string, std::size_t> index;
    if (!db.Query("SELECT card, name, value FROM properties ORDER BY rowid",
                  [&](sqlite3_stmt* stmt) {
                      const std::string card = Text(stmt, 0);
                      auto [it, added] = index.emplace(card, m_cards.size());
                      if (added)
                          m_cards.emplace_back();
                      m_cards[it->second].Properties.emplace_back(Text(stmt, 1), Text(stmt, 2));
                  }))
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(m_path)));
}

TImportItem TThunderbirdAddressBook::Item(int index)
{
    const TCard& card = m_cards.at(static_cast<std::size_t>(index));
    // The map range constructor keeps the first value of a repeated name, and operator[] below
    // gives empty text for names that are absent.
    std::map<std::string, std::string> p(card.Properties.begin(), card.Properties.end());
    TImportItem item;
    item.MessageClass = kContactClass;
    TImportContact& c = item.Contact;
    // Newer versions keep the whole card as a vCard; its values come first.
    auto vcard = p.find("_vCard");
    // A non-empty _vCard property makes the card's other properties go unread.
    if (vcard != p.end() && !vcard->second.empty()) {
        NormaliseLineEnds(vcard->second);
        const auto spans = SplitVCards(vcard->second);
        if (spans.empty())
            throw EImportItemError("address book card with a broken vCard");
        c = ReadVCard(
            std::string_view(vcard->second).substr(spans[0].Begin, spans[0].End - spans[0].Begin),
            spans[0].Complete);
        return item;
    }
    // The name falls back from DisplayName to first and last name, then Company; with only
    // LastName set, the outer Trim drops the leading blank.
    c.FullName = Trim(p["DisplayName"]);
    if (c.FullName.empty())
        c.FullName = Trim(Trim(p["FirstName"]) + " " + Trim(p["LastName"]));
    if (c.FullName.empty())
        c.FullName = Trim(p["Company"]);
    if (c.FullName.empty())
        throw EImportItemError("address book card without a name");
    c.Email1Address = Trim(p["PrimaryEmail"]);
    c.HomeTelephoneNumber = Trim(p["HomePhone"]);
    c.BusinessTelephoneNumber = Trim(p["WorkPhone"]);
    c.MobileTelephoneNumber = Trim(p["CellularNumber"]);
    const int month = ToInt(p["BirthMonth"]);
    const int day = ToInt(p["BirthDay"]);
    // A missing year becomes 9999, and the day is then checked against February of 2000, so 29
    // February is kept without a year; with year 2001 it fails, and the birthday fields stay as
    // initialised.
    int year = ToInt(p["BirthYear"]);
    if (year == 0)
        year = 9999;
    if (month >= 1 && month <= 12 && day >= 1 && year >= 1 && year <= 9999 &&
        day <= DaysInMonth(year == 9999 ? 2000 : year, month)) {
        c.BirthYear = year;
        c.BirthMonth = month;
        c.BirthDay = day;
    }
    return item;
}

std::string TThunderbirdCalendar::Name() const
{
    return "Thunderbird";
}

void TThunderbirdCalendar::Open()
{
    TReadOnlyDatabase db(m_path);
    using TKey = std::pair<std::string, std::string>; // calendar, item
    // Keys are calendar and item id, so equal item ids in two calendars stay apart; several rows
    // of one key are joined, each on its own line.
    std::map<TKey, std::string> recurrence, alarms;
    // Older versions keep the recurrence in columns of their own; their events are read
    // without it.
    db.Query("SELECT cal_id, item_id, icalString FROM cal_recurrence", [&](sqlite3_stmt* s) {
        recurrence[{Text(s, 0), Text(s, 1)}] += WithLineEnd(Text(s, 2));
    });
    // Only alarms of whole items are gathered, not those of single occurrences.
    db.Query("SELECT cal_id, item_id, icalString FROM cal_alarms WHERE recurrence_id IS NULL",
             [&](sqlite3_stmt* s) {
                 alarms[{Text(s, 0), Text(s, 1)}] += WithLineEnd(Text(s, 2));
             });

    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:riz-avivaze-import\r\n";
    constexpr int kAllDay = 8;
    if (!db.Query("SELECT cal_id, id, title, flags, event_start, event_start_tz, event_end, "
                  "event_end_tz, recurrence_id, recurrence_id_tz FROM cal_events ORDER BY rowid",
                  [&](sqlite3_stmt* s) {
                      const TKey key{Text(s, 0), Text(s, 1)};
                      // kAllDay is tested as a bit of the flags column.
                      const bool allDay = (sqlite3_column_int(s, 3) & kAllDay) != 0;
                      text += "BEGIN:VEVENT\r\nUID:" + EscapeText(key.second) + "\r\n";
                      text += "SUMMARY:" + EscapeText(Text(s, 2)) + "\r\n";
                      text += TimeProperty("DTSTART", s, 4, 5, allDay);
                      text += TimeProperty("DTEND", s, 6, 7, allDay);
                      // A row with a recurrence id is one occurrence of a series: it gets
                      // RECURRENCE-ID, and neither the series' rules nor its alarms, which go only
                      // to the row without one.
                      if (!IsNull(s, 8)) {
                          text += TimeProperty("RECURRENCE-ID", s, 8, 9, allDay);
                      } else {
                          auto r = recurrence.find(key);
                          if (r != recurrence.end())
                              text += r->second;
                      }
                      auto a = alarms.find(key);
                      if (a != alarms.end() && IsNull(s, 8))
                          text += a->second;
                      text += "END:VEVENT\r\n";
                  }))
        throw EImportSourceError(Format(LoadStr(11697), Utf8ToCp1252(m_path)));
    text += "END:VCALENDAR\r\n";
    // The text is kept in m_calendarText and also moved into the iCalendar source, whose Open
    // parses it; Count stays 0 until that source exists.
    m_calendarText = text;
    m_events = TICalendarSource::FromText(m_path, std::move(text), m_now);
    m_events->Open();
}

int TThunderbirdCalendar::Count() const
{
    return m_events ? m_events->Count() : 0;
}

TImportItem TThunderbirdCalendar::Item(int index)
{
    // Relies on Open having set m_events.
    return m_events->Item(index);
}

TImportSources ContactSources(const QStringList& files, const TDesktopPlaces& places)
{
    TImportSources sources;
    // Files picked by the user come first, then the desktop stores in a fixed order; a store that
    // is missing or empty adds nothing.
    for (const QString& file : files)
        sources.push_back(std::make_unique<TVCardFileSource>(file.toStdString()));
    if (IsFile(places.EvolutionAddressBook()))
        sources.push_back(std::make_unique<TEvolutionAddressBook>(places.EvolutionAddressBook()));
    const std::string profile = places.ThunderbirdProfile();
    if (!profile.empty() && IsFile(profile + "/abook.sqlite"))
        sources.push_back(std::make_unique<TThunderbirdAddressBook>(profile + "/abook.sqlite"));
    return sources;
}

TImportSources CalendarSources(const QStringList& files, const TDesktopPlaces& places,
                               TDateTime now)
{
    TImportSources sources;
    for (const QString& file : files)
        sources.push_back(std::make_unique<TICalendarSource>(file.toStdString(), now));
    if (IsFile(places.EvolutionCalendar()))
        sources.push_back(std::make_unique<TICalendarSource>(places.EvolutionCalendar(), now));
    const std::string profile = places.ThunderbirdProfile();
    if (!profile.empty() && IsFile(profile + "/calendar-data/local.sqlite"))
        sources.push_back(
            std::make_unique<TThunderbirdCalendar>(profile + "/calendar-data/local.sqlite", now));
    return sources;
}

bool HasDesktopContacts(const TDesktopPlaces& places)
{
    // The list is built with no files and discarded: only whether a store was found counts, and no
    // database is opened.
    return !ContactSources({}, places).empty();
}

bool HasDesktopCalendars(const TDesktopPlaces& places)
{
    // now is passed as 0 because the sources are never opened.
    return !CalendarSources({}, places, 0).empty();
}

} // namespace riz
