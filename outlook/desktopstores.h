#pragma once

#include "outlook/importsource.h"

#include <QStringList>

#include <string>

namespace riz {

// Where the desktop's own address books and calendars lie, and the sources that read them.
// Every store is opened read only and never written; one that is absent is left out without a
// message.
struct TDesktopPlaces
{
    std::string Home;        // the home folder
    std::string XdgDataHome; // $XDG_DATA_HOME, else Home/.local/share

    // The user's places from the environment ($HOME, $XDG_DATA_HOME).
    static TDesktopPlaces FromEnvironment();
    // The places below another home folder (tests, and a user who asks for one).
    static TDesktopPlaces ForHome(const std::string& home);

    // Evolution's system address book and calendar.
    std::string EvolutionAddressBook() const; // .../evolution/addressbook/system/contacts.db
    std::string EvolutionCalendar() const;    // .../evolution/calendar/system/calendar.ics
    // The folder of Thunderbird's default profile as profiles.ini names it: the installation's
    // default, else the profile marked Default=1, else the only profile. Empty when there is
    // none.
    std::string ThunderbirdProfile() const;
};

// Evolution's address book: one vCard per row of its summary table.
class TEvolutionAddressBook final : public IImportSource
{
public:
    explicit TEvolutionAddressBook(std::string path) : m_path(std::move(path)) {}
    std::string Name() const override;
    void Open() override;
    int Count() const override { return static_cast<int>(m_cards.size()); }
    TImportItem Item(int index) override;

private:
    std::string m_path;
    std::vector<std::string> m_cards; // empty for a row without a vCard
    std::vector<bool> m_present;
};

// Thunderbird's personal address book (abook.sqlite): the properties of each card, or the
// vCard that newer versions keep among them.
class TThunderbirdAddressBook final : public IImportSource
{
public:
    explicit TThunderbirdAddressBook(std::string path) : m_path(std::move(path)) {}
    std::string Name() const override;
    void Open() override;
    int Count() const override { return static_cast<int>(m_cards.size()); }
    TImportItem Item(int index) override;

private:
    struct TCard
    {
        std::vector<std::pair<std::string, std::string>> Properties;
    };
    std::string m_path;
    std::vector<TCard> m_cards;
};

// Thunderbird's local calendars (calendar-data/local.sqlite): each event row, with its
// recurrence and alarms, read as the iCalendar event it stands for.
class TThunderbirdCalendar final : public IImportSource
{
public:
    TThunderbirdCalendar(std::string path, TDateTime now) : m_path(std::move(path)), m_now(now) {}
    std::string Name() const override;
    void Open() override;
    int Count() const override;
    TImportItem Item(int index) override;

    // The calendar text the rows stand for (for tests and the fuzzer's corpus).
    const std::string& CalendarText() const { return m_calendarText; }

private:
    std::string m_path;
    TDateTime m_now;
    std::string m_calendarText;
    std::unique_ptr<IImportSource> m_events;
};

// The sources of one import run: the chosen files, then the desktop's stores that exist.
TImportSources ContactSources(const QStringList& files, const TDesktopPlaces& places);
TImportSources CalendarSources(const QStringList& files, const TDesktopPlaces& places,
                               TDateTime now);
// Whether any of the desktop's stores of that kind exists.
bool HasDesktopContacts(const TDesktopPlaces& places);
bool HasDesktopCalendars(const TDesktopPlaces& places);

} // namespace riz
