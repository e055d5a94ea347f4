#pragma once

#include <functional>
#include <optional>
#include <string>

namespace riz {

class IImportProgress;

// What to do with a contact whose name the address book has already (a contact or a list).
enum class TClashChoice
{
    Replace,    // "Bestehenden Kontakt ersetzen" (or OK after a new name was typed)
    ReplaceAll, // "Alle ersetzen"
    Ignore,     // "Den neuen Kontakt ignorieren"
    IgnoreAll,  // "Alle ignorieren"
    Stop        // the dialog closed: the import ends, what was taken stays
};

struct TTakeOverCount
{
    int Added = 0;
    int Replaced = 0;
    int Skipped = 0;
    bool Stopped = false; // TClashChoice::Stop
    bool Undone = false;  // "Abbruch" in the progress window: the book is as before
};

// One contact of an import.
struct TIncomingContact
{
    std::string Name;
    // Writes the contact's fields but NAME and DISTRIBUTION_LIST into the book's current row.
    std::function<void()> WriteFields;
    // Its lists ("Chor;Familie;"); none when the source has none, and a contact it replaces
    // keeps its own.
    std::optional<std::string> Lists;
};

// Takes contacts into the logged-in profile's address book, for every import: the CSV files
// (the "Adressen" page and the command line), vCard files and the desktop's address books.
// One set of rules:
// - a name the book does not have is added;
// - a name it has is asked about; "Alle ersetzen" and "Alle ignorieren" answer for the later
//   contacts of the run, but a distribution list is removed only when the user answered for
//   its very name: a list's name is asked about every time (a caller that cannot ask keeps
//   the list and skips the contact);
// - a replaced contact keeps its lists unless the source gives some;
// - the name index is kept up to date here, as contacts and lists come and go;
// - one save point: "Abbruch" in the progress window or a failure undoes the whole run; one
//   write of the address book at the end.
class TContactTakeOver final
{
public:
    // name may be changed by the answer (a new name typed for the contact).
    using TAsk = std::function<TClashChoice(std::string& name, bool isGroup)>;

    TContactTakeOver(TAsk ask, IImportProgress* progress);

    // The name as the address book keeps it (cut, ";" replaced): applied to every name before
    // it is compared, also to a name typed in answer to a clash. Unset: the name as it is.
    std::function<std::string(const std::string&)> FitName;

    // Takes contactAt(0) ... contactAt(total - 1).
    TTakeOverCount Run(int total, const std::function<TIncomingContact(int index)>& contactAt);

private:
    TAsk m_ask;
    IImportProgress* m_progress;
};

} // namespace riz
