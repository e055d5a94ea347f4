// The desktop's own stores: an Evolution and a Thunderbird home built here as these programs
// lay them out (their SQLite tables and files), found at their places and read without being
// changed.
#include "outlook/desktopstores.h"
#include "outlook/outlookimport.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

namespace riz {
namespace {

// Writes the text byte for byte after making any missing parent folders, because QFile::open does
// not create folders. The file is not opened in text mode, so line ends stay as given. A failed
// open ends only this helper through ASSERT_TRUE, and the calling test then fails later.
void WriteFile(const std::string& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A database made by running SQL statements.
void MakeDatabase(const std::string& path, const std::string& sql)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is missing, so the folders made above are all a new
    // store needs.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs the whole string statement by statement and stops at the first one that
    // fails. error then holds a message that SQLite allocated.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // EXPECT rather than ASSERT, so a failing statement still reaches the free and close below.
    // sqlite3_free accepts a null pointer.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Records a file's state as its SHA-256 digest followed by its modification time in milliseconds
// as decimal text. A rewrite with the same bytes therefore still shows up. A file that cannot be
// opened gives an empty array.
QByteArray Fingerprint(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) +
           QByteArray::number(QFileInfo(f).lastModified().toMSecsSinceEpoch());
}

// Fixed to Monday 1 June 2026 at 10:00, so year-less birthdays and repeating events resolve to the
// same dates on every run.
TDateTime TestNow()
{
    return EncodeDateTime({2026, 6, 1, 10, 0, 0, 0});
}

// Microseconds since 1970 of a UTC time, as Thunderbird stores times.
std::string PrTime(int y, int mo, int d, int h, int mi)
{
    const QDateTime t(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
    // Milliseconds times 1000. For example, 1970-01-01 00:01 UTC gives 60000 ms and so "60000000".
    return std::to_string(t.toMSecsSinceEpoch() * 1000);
}

// Evolution: the system address book's SQLite summary (one vCard per row in "vcard") and the
// system calendar's iCalendar file, below $XDG_DATA_HOME/evolution.
void MakeEvolution(const TDesktopPlaces& places)
{
    // folders.folder_id holds 'folder_id', the name of the table the rows go into. pas-id-1 is a
    // complete vCard with an escaped comma in its file-as line. pas-id-2 has a NULL vcard and
    // becomes an item that fails to convert. pas-id-3 has only FN and a work TEL, yet it still
    // yields a contact.
    MakeDatabase(places.EvolutionAddressBook(),
                 "CREATE TABLE folders (folder_id TEXT PRIMARY KEY, version INTEGER, "
                 "multivalues TEXT, lc_collate TEXT, countrycode VARCHAR(2));"
                 "INSERT INTO folders VALUES ('folder_id', 12, 'email;tel', 'de_DE.UTF-8', 'DE');"
                 "CREATE TABLE keys (key TEXT PRIMARY KEY, value TEXT, folder_id TEXT);"
                 "CREATE TABLE folder_id (uid TEXT PRIMARY KEY, Rev TEXT, file_as TEXT, "
                 "full_name TEXT, email_1 TEXT, is_list INTEGER, vcard TEXT, bdata TEXT);"
                 "INSERT INTO folder_id (uid, Rev, file_as, full_name, vcard) VALUES "
                 "('pas-id-1', '2026-01-01T00:00:00Z(1)', 'Kraus, Eva', 'Eva Kraus', "
                 "'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:pas-id-1\r\nFN:Eva Kraus\r\nN:Kraus;Eva;;;\r\n"
                 "EMAIL;TYPE=HOME:eva@example.de\r\nTEL;TYPE=CELL:0172 3334444\r\n"
                 "TEL;TYPE=HOME:06221 12345\r\nBDAY:1979-08-21\r\n"
                 "X-EVOLUTION-FILE-AS:Kraus\\, Eva\r\nEND:VCARD');"
                 "INSERT INTO folder_id (uid, Rev, vcard) VALUES ('pas-id-2', 'x', NULL);"
                 "INSERT INTO folder_id (uid, Rev, vcard) VALUES ('pas-id-3', 'x', "
                 "'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Otto Lang\r\nTEL;TYPE=WORK:0711 99\r\n"
                 "END:VCARD');");
    // One event at 14:15 local time, under a TZID with a path before Europe/Berlin, and a display
    // alarm 15 minutes before its start. The calendar test expects 14:15 and 15 Minuten, so the
    // wall time is read unchanged.
    WriteFile(
        places.EvolutionCalendar(),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ximian//NONSGML Evolution Calendar//EN\r\n"
        "BEGIN:VEVENT\r\nUID:evo-1\r\nDTSTART;TZID=/freeassociation.sourceforge.net/"
        "Europe/Berlin:20260612T141500\r\nSUMMARY:Elternabend\r\nBEGIN:VALARM\r\n"
        "ACTION:DISPLAY\r\nTRIGGER;VALUE=DURATION;RELATED=START:-PT15M\r\nEND:VALARM\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

// Thunderbird: profiles.ini naming the default profile, its address book (properties of each
// card; a newer card also as "_vCard") and its local calendar with recurrence and alarms.
std::string MakeThunderbird(const TDesktopPlaces& places)
{
    const std::string root = places.Home + "/.thunderbird";
    // Profile1 comes first in the file, but only Profile0's Path matches the Default of the
    // Install section. The tests expect that folder, so the first profile listed must not win.
    WriteFile(root + "/profiles.ini",
              "[Profile1]\nName=alt\nIsRelative=1\nPath=old.alt\n\n"
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=ab12cd34.default-release\n\n"
              "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
              "[Install4F96D1932A9F858E]\nDefault=ab12cd34.default-release\nLocked=1\n");
    const std::string profile = root + "/ab12cd34.default-release";
    // Cards are spread over name/value rows keyed by card id. c1 has a birthday with day and month
    // only, which the test expects with year 9999. c2's home TEL and leap-day BDAY come from its
    // _vCard. c3 has no name field and is the second failing item. List l1 adds no item: the count
    // of six is three rows plus three cards.
    MakeDatabase(profile + "/abook.sqlite",
                 "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                 "CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, "
                 "description TEXT);"
                 "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));"
                 "INSERT INTO properties VALUES ('c1', 'FirstName', 'Paul'), "
                 "('c1', 'LastName', 'Wagner'), ('c1', 'PrimaryEmail', 'paul@example.com'), "
                 "('c1', 'CellularNumber', '0176 5556666'), ('c1', 'WorkPhone', '030 880'), "
                 "('c1', 'BirthDay', '3'), ('c1', 'BirthMonth', '11'), "
                 "('c2', 'DisplayName', 'Ilse Vogt'), ('c2', '_vCard', "
                 "'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ilse Vogt\r\n"
                 "TEL;TYPE=home;VALUE=TEXT:0941 2020\r\nBDAY;VALUE=DATE:19640229\r\nEND:VCARD'), "
                 "('c3', 'LastModifiedDate', '0');"
                 "INSERT INTO lists VALUES ('l1', 'Verein', '', '');"
                 "INSERT INTO list_cards VALUES ('l1', 'c1');");
    const std::string week = "RRULE:FREQ=WEEKLY;BYDAY=WE";
    // Times are microseconds in UTC, with the zone name stored beside them. tb-3 starts at 18:00
    // UTC on 7 January, which is 19:00 in Berlin at UTC+1. Its expected next occurrence is 3 June
    // at 19:00, which is 17:00 UTC in summer. So the series keeps its Berlin wall time across the
    // clock change.
    MakeDatabase(
        profile + "/calendar-data/local.sqlite",
        "CREATE TABLE cal_events (cal_id TEXT, id TEXT, time_created INTEGER, "
        "last_modified INTEGER, title TEXT, priority INTEGER, privacy TEXT, ical_status TEXT, "
        "flags INTEGER, event_start INTEGER, event_end INTEGER, event_stamp INTEGER, "
        "event_start_tz TEXT, event_end_tz TEXT, recurrence_id INTEGER, recurrence_id_tz TEXT, "
        "alarm_last_ack INTEGER, offline_journal INTEGER);"
        "CREATE TABLE cal_alarms (cal_id TEXT, item_id TEXT, recurrence_id INTEGER, "
        "recurrence_id_tz TEXT, icalString TEXT);"
        "CREATE TABLE cal_recurrence (item_id TEXT, cal_id TEXT, icalString TEXT);"
        // 20 June 2026, 09:30 in Berlin (07:30 UTC), a reminder 15 minutes before.
        "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, "
        "event_start_tz, event_end_tz) VALUES ('home', 'tb-1', 'Friseur', 256, " +
            PrTime(2026, 6, 20, 7, 30) + ", " + PrTime(2026, 6, 20, 8, 30) +
            ", 'Europe/Berlin', 'Europe/Berlin');"
            "INSERT INTO cal_alarms VALUES ('home', 'tb-1', NULL, NULL, "
            "'BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM');"
            // All day on 3 July 2026 (flag 8), kept as the date at 00:00 "UTC".
            "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, "
            "event_start_tz, event_end_tz) VALUES ('home', 'tb-2', 'Urlaub; erster Tag', 8, " +
            PrTime(2026, 7, 3, 0, 0) + ", " + PrTime(2026, 7, 4, 0, 0) +
            ", 'floating', 'floating');"
            // Every Wednesday at 19:00 in Berlin since January (17:00 UTC in winter):
            // the next one after Monday 1 June is 3 June, 19:00 (summer time).
            "INSERT INTO cal_events (cal_id, id, title, flags, event_start, event_end, "
            "event_start_tz, event_end_tz) VALUES ('home', 'tb-3', 'Sport', 16, " +
            PrTime(2026, 1, 7, 18, 0) + ", " + PrTime(2026, 1, 7, 19, 0) +
            ", 'Europe/Berlin', 'Europe/Berlin');"
            "INSERT INTO cal_recurrence VALUES ('tb-3', 'home', '" +
            week + "');");
    return profile;
}

// In the empty home both source lists are empty and no profile is found, and nothing is reported
// as an error. A profiles.ini whose profile lacks abook.sqlite still resolves the profile but
// reports no desktop contacts. So the address book file decides, not the profile.
TEST(DesktopStores, AbsentStoresAreLeftOutSilently)
{
    const auto places = TDesktopPlaces::ForHome(test::TempDir("home"));
    EXPECT_TRUE(ContactSources({}, places).empty());
    EXPECT_TRUE(CalendarSources({}, places, TestNow()).empty());
    EXPECT_EQ(places.ThunderbirdProfile(), "");
    // A profiles.ini whose profile has no address book.
    WriteFile(places.Home + "/.thunderbird/profiles.ini",
              "[Profile0]\nName=default\nIsRelative=1\nPath=x.default\nDefault=1\n");
    // places is const and unchanged, yet the answer changes once profiles.ini exists. The profile
    // is therefore looked up on each call, not when ForHome runs.
    EXPECT_EQ(places.ThunderbirdProfile(), places.Home + "/.thunderbird/x.default");
    EXPECT_FALSE(HasDesktopContacts(places));
}

TEST(DesktopStores, EvolutionAndThunderbirdContactsAreFoundAndRead)
{
    const auto places = TDesktopPlaces::ForHome(test::TempDir("home"));
    MakeEvolution(places);
    const std::string profile = MakeThunderbird(places);
    EXPECT_EQ(places.ThunderbirdProfile(), profile);
    const std::string evolution = places.EvolutionAddressBook();
    const std::string abook = profile + "/abook.sqlite";
    const QByteArray evolutionBefore = Fingerprint(evolution);
    const QByteArray abookBefore = Fingerprint(abook);

    TParvionOutlookReader reader(ContactSources({}, places));
    ASSERT_TRUE(reader.Connect());
    EXPECT_TRUE(reader.SourceErrors().empty());
    // Every row and card becomes an item, readable or not. A bad one shows only when
    // FoundContactOf throws.
    ASSERT_EQ(reader.Count(), 6); // 3 Evolution rows, 3 Thunderbird cards
    std::vector<TFoundContact> rows;
    int unreadable = 0;
    // An EImportItemError is counted instead of ending the loop, so one bad item does not hide the
    // items after it.
    for (int i = 0; i < reader.Count(); ++i) {
        try {
            rows.push_back(FoundContactOf(reader.Item(i).Contact, TestNow()));
        } catch (const EImportItemError&) {
            ++unreadable;
        }
    }
    reader.Disconnect();
    EXPECT_EQ(unreadable, 2) << "a row without a vCard, a card without a name";
    // Items keep source order: the Evolution rows in table order, then the Thunderbird cards. The
    // fields are name, email, home phone, work phone, mobile, birthday text, and then the year,
    // month and day.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TFoundContact{"Eva Kraus", "eva@example.de", "06221 12345", "",
                                      "0172 3334444", "21.08.1979", 1979, 8, 21}));
    EXPECT_EQ(rows[1].Name, "Otto Lang");
    EXPECT_EQ(rows[1].WorkPhone, "0711 99");
    // Thunderbird's properties; a birthday without a year.
    EXPECT_EQ(rows[2], (TFoundContact{"Paul Wagner", "paul@example.com", "", "030 880",
                                      "0176 5556666", "03.11.9999", 9999, 11, 3}));
    // The vCard a newer Thunderbird keeps.
    EXPECT_EQ(rows[3],
              (TFoundContact{"Ilse Vogt", "", "0941 2020", "", "", "29.02.1964", 1964, 2, 29}));

    EXPECT_EQ(Fingerprint(evolution), evolutionBefore);
    EXPECT_EQ(Fingerprint(abook), abookBefore);
    // Nor is a -journal file left beside abook.sqlite; SQLite uses such a file for write
    // transactions in rollback mode.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(abook + "-journal")));
}

TEST(DesktopStores, EvolutionAndThunderbirdCalendarsAreFoundAndRead)
{
    const auto places = TDesktopPlaces::ForHome(test::TempDir("home"));
    MakeEvolution(places);
    const std::string profile = MakeThunderbird(places);
    const std::string local = profile + "/calendar-data/local.sqlite";
    const QByteArray before = Fingerprint(local);

    TParvionOutlookReader reader(CalendarSources({}, places, TestNow()));
    ASSERT_TRUE(reader.Connect());
    ASSERT_EQ(reader.Count(), 4);
    std::vector<std::string> listed;
    for (int i = 0; i < reader.Count(); ++i) {
        TFoundAppointment row;
        ASSERT_TRUE(FoundAppointmentOf(reader.Item(i).Appointment, TestNow(), row)) << i;
        listed.push_back(row.Date + " " + row.Time + " " + row.Subject + " / " + row.RemindBefore);
    }
    // The list is in source order, not date order, so 3 July comes before 3 June. Events without
    // an alarm show 0 Minuten, and the all-day event shows midnight of its date.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "12.06.2026 14:15:00 Elternabend / 15 Minuten",
                          "20.06.2026 09:30:00 Friseur / 15 Minuten",
                          "03.07.2026 00:00:00 Urlaub; erster Tag / 0 Minuten",
                          "03.06.2026 19:00:00 Sport / 0 Minuten",
                      }));
    EXPECT_EQ(Fingerprint(local), before);
}

TEST(DesktopStores, ChosenFilesComeFirstAndABadOneIsReportedByName)
{
    const auto places = TDesktopPlaces::ForHome(test::TempDir("home"));
    MakeEvolution(places);
    const QStringList files{QString::fromStdString(test::DataFile("outlook/vcard40.vcf")),
                            QString::fromStdString(test::DataFile("outlook/not-a-vcard.vcf"))};
    // The chosen files are read before the desktop stores. The unreadable file does not stop
    // Connect and is reported once, by its file name.
    TParvionOutlookReader reader(ContactSources(files, places));
    ASSERT_TRUE(reader.Connect());
    ASSERT_EQ(reader.SourceErrors().size(), 1u);
    EXPECT_NE(reader.SourceErrors()[0].find("not-a-vcard.vcf"), std::string::npos);
    // No Thunderbird home exists here, so the three Evolution rows follow the single card from
    // vcard40.vcf.
    ASSERT_EQ(reader.Count(), 4); // one card of the file, three Evolution rows
    EXPECT_EQ(reader.Item(0).Contact.FullName, "Clara Weiß");
    EXPECT_EQ(reader.Item(1).Contact.FullName, "Eva Kraus");
}

} // namespace
} // namespace riz
