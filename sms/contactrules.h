#pragma once

#include "platform/datetime.h"

#include <QString>

#include <string>

namespace riz {

// A contact as the contact dialog edits it (Windows-1252 texts).
struct TContactValues
{
    std::string Name;
    std::string Email;
    std::string CellPhone;
    std::string HomePhone;
    std::string WorkPhone;
    bool HasBirthday = false;
    TDateTime Birthday = 0; // as BIRTHDAY holds it (see EncodeBirthday)
};

// The birthday of the dialog's three fields and its "Jahr unbekannt" box.
struct TBirthdayFields
{
    std::string Day;
    std::string Month;
    std::string Year;
    bool YearUnknown = false;
};

// Reads the birthday fields. Returns 0 when they are valid (hasBirthday false when all three
// are empty), else the id of the message that says what is wrong: 11401 year, 11402 month,
// 11403 day, 11404 a known date after now.
int ReadBirthday(const TBirthdayFields& fields, TDateTime now, bool& hasBirthday,
                 TDateTime& birthday);
// The fields that show a birthday (none: all empty).
TBirthdayFields ShowBirthday(bool hasBirthday, TDateTime birthday);

// The check of a name for a contact or a list: 0 when it may be used, else 11023 (empty),
// 11507 (";") or 11031 (another contact or list has it). previousName empty: a new entry;
// otherwise the name is only checked against others when it differs from previousName without
// regard to case (a change of case only is allowed).
int CheckEntryName(const std::string& name, const std::string& previousName);
// The message that refuses a typed name with that error. A clash (11031) of a name that is
// not stored as typed (a Chinese name becomes "??", "Ayşe" "Ayse") names the typed name and
// what it becomes: two names that both become "??" are told apart.
QString EntryNameMessage(int error, const QString& typed);

// Whether a mobile number needs question 20802: not empty and not a number that splits.
bool CellPhoneNeedsQuestion(const std::string& cellPhone);

// Reads the contact of the current row of the address book.
TContactValues ReadContactRow();
// Appends a contact with these values and no lists, posted (not yet written to the file).
void AppendContact(const TContactValues& values);
// Writes the values to the current row (the table in Edit or Insert state); DISTRIBUTION_LIST
// is left alone.
void WriteContactRow(const TContactValues& values);

} // namespace riz
