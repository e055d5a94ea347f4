#pragma once

#include "outlook/importsource.h"
#include "sms/importprogress.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace riz {

// The import of contacts and appointments without a window: the reader over the sources, the
// reading run with its progress, the rows of the selection dialogs, the moves between their two
// lists and the take-over into the address book and the event list.

enum class TImportKind
{
    Contacts,
    Calendar
};

// Wraps the sources of one run. Connecting opens each; a source that cannot be read is dropped
// and its message kept. There is nothing to attach to or quit: the sources are files.
class TParvionOutlookReader final
{
public:
    explicit TParvionOutlookReader(TImportSources sources);

    // False when there was no source to read at all, or none of them could be opened.
    bool Connect();
    // The messages of the sources that could not be opened (Windows-1252), in their order.
    const std::vector<std::string>& SourceErrors() const { return m_errors; }
    bool HadSources() const { return m_hadSources; }

    int Count() const;
    // Item 0 .. Count() - 1 across the sources; EImportItemError when it cannot be read,
    // EImportCancelled when keepGoing stopped it.
    TImportItem Item(int index);
    // Given to every source (IImportSource::SetKeepGoing).
    void SetKeepGoing(const std::function<bool()>& keepGoing);
    // What the user knows the source of item index by (a file's path, "Evolution").
    std::string SourceName(int index) const;
    // Releases the sources.
    void Disconnect();

private:
    TImportSources m_sources;
    std::vector<std::string> m_errors;
    bool m_hadSources = false;
};

// One row of the contacts dialog; texts in Windows-1252.
struct TFoundContact
{
    std::string Name;
    std::string Email;
    std::string HomePhone;
    std::string WorkPhone;
    std::string CellPhone;
    std::string Birthday; // "dd.mm.yyyy" (9999 when the year is unknown), empty for none
    int BirthYear = 0, BirthMonth = 0, BirthDay = 0;
    bool LostCharacters = false; // a text lost characters the code page lacks (FitToCp1252)

    bool operator==(const TFoundContact&) const = default;
};

// One row of the calendar dialog.
struct TFoundAppointment
{
    std::string Date;         // "dd.mm.yyyy"
    std::string Time;         // "hh:nn:ss"
    std::string Subject;      // as the source has it (line breaks kept)
    std::string RemindBefore; // RemindBeforeToText
    TDateTime Start = 0;
    bool LostCharacters = false; // the subject lost characters the code page lacks

    bool operator==(const TFoundAppointment&) const = default;
};

// A contact item as its row. The birthday is kept only when it lies strictly between 1 January
// 1850 and now (a birthday without a year always).
TFoundContact FoundContactOf(const TImportContact& contact, TDateTime now);
// An appointment item as its row, when it is to be listed: its reminder time (start minus the
// remind-before) is not before now, the remind-before is not negative and the subject is not
// empty.
bool FoundAppointmentOf(const TImportAppointment& appointment, TDateTime now,
                        TFoundAppointment& row);

// The window that shows the reading: the count i of n, and whether the user has confirmed
// "Abbruch" (the window lets the user interface run while it is asked).
class IReadProgress
{
public:
    virtual ~IReadProgress() = default;
    virtual void ShowCount(int done, int total) = 0;
    virtual bool CancelConfirmed() = 0;
};

struct TReadResult
{
    enum TOutcome
    {
        Cancelled,    // no source, an empty source, or the user cancelled: nothing to show
        NothingFound, // no item of the wanted class: the dialog is not shown
        Found         // the selection dialog is to be shown with these rows
    };
    TOutcome Outcome = Cancelled;
    std::vector<TFoundContact> Contacts;
    std::vector<TFoundAppointment> Appointments;
    int Unreadable = 0;     // items skipped because they could not be read
    int LostCharacters = 0; // rows whose texts lost characters the code page lacks
    // The items skipped, by source, in the order of the sources: its name and the number.
    std::vector<std::pair<std::string, int>> UnreadableBySource;
};

// One line per source with items that could not be read: how many, and the source's name
// (11760); empty when every item was read.
std::string UnreadableText(const TReadResult& result);

// The reading run: connect (the messages of unreadable sources, 11701 when there is nothing to
// read), count (11702 / 11703 when there is nothing in the sources), read item by item with the
// progress, disconnect. Items that cannot be read are skipped and counted by source; when no
// item of the wanted kind was found, UnreadableText says what was skipped. Messages go
// through MsgBox.
TReadResult ReadOutlookItems(TImportKind kind, TParvionOutlookReader& reader,
                             IReadProgress& progress, TDateTime now);

// The two lists of a selection dialog. The receiving list of every move is sorted by its first
// column: names alphabetically, dates as dates. The order comes from a key made once per row
// and sort (names compare through the German collation, which is costly to run per pair).
template <typename TRow, typename TKey> class TImportSelection
{
public:
    using TMakeKey = TKey (*)(const TRow&);
    using TKeyLess = bool (*)(const TKey&, const TKey&);

    TImportSelection(TMakeKey key, TKeyLess less) : m_key(key), m_less(less) {}

    std::vector<TRow> Left;
    std::vector<TRow> Right;

    // Moves the rows of these indices (of the left or right list).
    void MoveRight(const std::vector<int>& rows) { Move(Left, Right, rows); }
    void MoveLeft(const std::vector<int>& rows) { Move(Right, Left, rows); }
    void MoveAllRight()
    {
        MoveIf(Left, Right, [](const TRow&) { return true; });
    }
    void MoveAllLeft()
    {
        MoveIf(Right, Left, [](const TRow&) { return true; });
    }
    template <typename Pred> void MoveRightIf(Pred pred) { MoveIf(Left, Right, pred); }
    void SortLeft() { Sort(Left); }

private:
    void Sort(std::vector<TRow>& rows) const
    {
        std::vector<std::pair<TKey, std::size_t>> keys;
        keys.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys.emplace_back(m_key(rows[i]), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [this](const auto& a, const auto& b) { return m_less(a.first, b.first); });
        std::vector<TRow> sorted;
        sorted.reserve(rows.size());
        for (const auto& k : keys)
            sorted.push_back(std::move(rows[k.second]));
        rows = std::move(sorted);
    }
    void Move(std::vector<TRow>& from, std::vector<TRow>& to, std::vector<int> rows)
    {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::vector<TRow> kept;
        std::size_t next = 0;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (next < rows.size() && rows[next] == static_cast<int>(i)) {
                to.push_back(std::move(from[i]));
                ++next;
            } else {
                kept.push_back(std::move(from[i]));
            }
        }
        from = std::move(kept);
        Sort(to);
    }
    template <typename Pred> void MoveIf(std::vector<TRow>& from, std::vector<TRow>& to, Pred pred)
    {
        std::vector<int> rows;
        for (std::size_t i = 0; i < from.size(); ++i)
            if (pred(from[i]))
                rows.push_back(static_cast<int>(i));
        Move(from, to, rows);
    }

    TMakeKey m_key;
    TKeyLess m_less;
};

// Names in the order of the lists (the German collation, without regard to case).
class TContactSelection final : public TImportSelection<TFoundContact, QCollatorSortKey>
{
public:
    TContactSelection();
};
// Earliest first.
class TCalendarSelection final : public TImportSelection<TFoundAppointment, TDateTime>
{
public:
    TCalendarSelection();
};

// The answers of the name clash dialog (the values of its results).
enum TClashAnswer
{
    caReplace = 1,    // "Bestehenden Kontakt ersetzen", or "OK" after renaming
    caCancel = 2,     // the dialog closed otherwise: the contact is not taken
    caIgnore = 5,     // "Den neuen Kontakt ignorieren"
    caIgnoreAll = 9,  // "Alle ignorieren"
    caReplaceAll = 10 // "Alle ersetzen"
};
// Asks what to do with a contact whose name the address book already has (as a contact, or as
// a distribution list when group is true); offerAll: "Alle ersetzen" and "Alle ignorieren" are
// offered. name may come back renamed. Returns a TClashAnswer.
using TAskNameClash = std::function<int(std::string& name, bool group, bool offerAll)>;

// "Übernehmen" of the contacts dialog: each row becomes a contact of the logged-in profile in
// list order; a name the address book already has goes through ask. ";" in names becomes ","
// (it separates the names of distribution lists). Writes the address book. Returns the number
// of contacts added or replaced. With a progress window, it is told of each row, and a
// confirmed "Abbruch" undoes the take-over (kTakeOverUndone). Whatever fails on the way leaves
// the address book as it was and is raised to the caller.
inline constexpr int kTakeOverUndone = -1;
int TakeOverContacts(const std::vector<TFoundContact>& rows, const TAskNameClash& ask,
                     IImportProgress* progress = nullptr);

// "Übernehmen" of the calendar dialog: each row becomes an event of the logged-in profile
// unless the event list already has the same one (its time and its remind-before within 1e-7
// days, the same description); the ids count on from the largest. Writes the event table when
// something was added. Returns the number of events added.
int TakeOverAppointments(const std::vector<TFoundAppointment>& rows);

} // namespace riz
