#pragma once

#include "platform/datetime.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace riz {

// What the import reads from a source of contacts or appointments: items in the order the
// source holds them, each with a class ("IPM.Contact", "IPM.Appointment"; anything else is not
// taken) and the properties of its class. Texts are UTF-8 as the sources hold them.

struct TImportContact
{
    std::string FullName;
    std::string Email1Address;
    std::string HomeTelephoneNumber;
    std::string BusinessTelephoneNumber;
    std::string MobileTelephoneNumber;
    // The birthday's fields; BirthMonth 0 when the card has none. A birthday without a year
    // has BirthYear 9999, the address book's unknown year.
    int BirthYear = 0;
    int BirthMonth = 0;
    int BirthDay = 0;
};

struct TImportAppointment
{
    TDateTime Start = 0; // local time
    TDateTime End = 0;   // local time; read and not used
    int ReminderMinutesBeforeStart = 0;
    std::string Subject;
};

inline constexpr const char* kContactClass = "IPM.Contact";
inline constexpr const char* kAppointmentClass = "IPM.Appointment";

struct TImportItem
{
    std::string MessageClass;
    TImportContact Contact;
    TImportAppointment Appointment;
};

// One item of a source could not be read; the import skips it and goes on.
class EImportItemError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A source cannot be read at all (a file that is not vCard or iCalendar, a file that cannot be
// opened). The text is the message for the user, in Windows-1252.
class EImportSourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The user confirmed "Abbruch" while a source was at work on one item; nothing is taken.
class EImportCancelled : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class IImportSource
{
public:
    virtual ~IImportSource() = default;

    // Asked now and then while one item takes long (a rule that repeats every second, an item
    // with many exclusions): false stops the reading with EImportCancelled. The reading run
    // lets the user interface run there.
    void SetKeepGoing(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }

    // What the user knows the source by: a file's path, "Evolution", "Thunderbird".
    virtual std::string Name() const = 0;
    // Reads the source far enough to count its items; EImportSourceError when it cannot.
    virtual void Open() = 0;
    virtual int Count() const = 0;
    // Item 0 .. Count() - 1; EImportItemError when that item cannot be read.
    virtual TImportItem Item(int index) = 0;

protected:
    const std::function<bool()>& KeepGoing() const { return m_keepGoing; }
    // EImportCancelled when keepGoing says stop.
    void CheckKeepGoing() const
    {
        if (m_keepGoing && !m_keepGoing())
            throw EImportCancelled("the reading was stopped");
    }

private:
    std::function<bool()> m_keepGoing;
};

using TImportSources = std::vector<std::unique_ptr<IImportSource>>;

// The most items (cards, events) one file may hold, as many contacts as a CSV file may
// (kMaxCsvContacts): a file with more is refused whole, its reading stopped at the first item
// beyond, before millions of them are held.
inline constexpr std::size_t kMaxImportItems = 100000;

// Reads a whole file through ReadUserFile (platform/userfile.h); EImportSourceError naming it
// when it cannot be read, is larger than the import takes (256 MB) or is no regular file (a
// pipe, a device); EImportCancelled when keepGoing said stop while it was read.
std::string ReadImportFile(const std::string& path, const std::function<bool()>& keepGoing = {});

// A UTF-16 text (with its byte order mark) as UTF-8; other texts as they are, without a UTF-8
// byte order mark. NUL bytes are no part of either format's text and go (DropNulBytes): a
// damaged file keeps its cards and events with their names as written, and one saved as UTF-16
// without a byte order mark reads as its Latin letters.
std::string ImportTextAsUtf8(std::string bytes);

// A moment given as seconds since 1970 (UTC), in local time.
TDateTime LocalFromUnixTime(std::int64_t seconds);

} // namespace riz
