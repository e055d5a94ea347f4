/*
 * Turns the contact dialog's fields into stored values and back, and checks them. Birthdays go
 * through ReadBirthday and ShowBirthday, and names through CheckEntryName and EntryNameMessage.
 * ReadContactRow, WriteContactRow and AppendContact move a TContactValues to and from the current
 * row of CDSAddressBook; only AppendContact posts, and none of them writes the file.
 */
#include "sms/contactrules.h"

#include "data/datamoduleaddresses.h"
#include "data/phonenumber.h"
#include "data/valueconv.h"
#include "platform/datereader.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <cstdio>

namespace riz {
namespace {

// The year stored for a birthday whose year is not known; it also lifts the after-now check.
constexpr int kUnknownYear = 9999;

// February has 29 days in leap years and in the unknown year.
int DaysOfMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        // Example: 2000 and 2024 give 29, while 1900 and 2023 give 28. 9999 gives 29 only through
        // the unknown-year clause, so 29.02. is accepted without a year.
        return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) || year == kUnknownYear ? 29
                                                                                               : 28;
    }
}

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

int ReadBirthday(const TBirthdayFields& fields, TDateTime now, bool& hasBirthday,
                 TDateTime& birthday)
{
    hasBirthday = false;
    birthday = 0;
    if (fields.Day.empty() && fields.Month.empty() && fields.Year.empty())
        return 0;
    // The year is read first because the day's upper bound depends on both it and the month.
    std::int32_t year = kUnknownYear;
    // A birthday lies in the past: "70" is 1970.
    if (!fields.YearUnknown &&
        !ReadYear(fields.Year, TYearRule::Past, DecodeDateTime(now).year, year))
        return 11401;
    std::int32_t month = 0;
    if (!TryStrToInt(fields.Month, month) || month < 1 || month > 12)
        return 11402;
    std::int32_t day = 0;
    if (!TryStrToInt(fields.Day, day) || day < 1 || day > DaysOfMonth(year, month))
        return 11403;
    TDateTime value = 0;
    if (!EncodeBirthday(year, month, day, value))
        return 11403;
    // Only a known year can be refused for lying after now; an unknown year never gets 11404.
    if (year != kUnknownYear && value > now)
        return 11404;
    hasBirthday = true;
    birthday = value;
    return 0;
}

TBirthdayFields ShowBirthday(bool hasBirthday, TDateTime birthday)
{
    TBirthdayFields fields;
    if (!hasBirthday)
        return fields;
    int year = 0, month = 0, day = 0;
    DecodeBirthday(birthday, year, month, day);
    // Two digits each, so day 5 shows as "05". An unknown year leaves Year empty and sets the box
    // instead.
    fields.Day = TwoDigits(day);
    fields.Month = TwoDigits(month);
    fields.YearUnknown = year == kUnknownYear;
    if (!fields.YearUnknown)
        fields.Year = std::to_string(year);
    return fields;
}

int CheckEntryName(const std::string& name, const std::string& previousName)
{
    if (name.empty())
        return 11023;
    // Refused before the clash lookup, because DISTRIBUTION_LIST keeps list names joined by ";".
    if (name.find(';') != std::string::npos)
        return 11507;
    // A change of case of the entry's own name skips the lookup: previousName "anna" with name
    // "Anna" gives 0.
    if (previousName.empty() || !AnsiSameText(name, previousName)) {
        if (DataModuleAddresses->IsContact(name) || DataModuleAddresses->IsGroup(name))
            return 11031;
    }
    return 0;
}

QString EntryNameMessage(int error, const QString& typed)
{
    const std::string stored = FromQString(typed);
    // A round trip through the stored text shows whether the name survives it; only a clash of a
    // name that does not survive gets the message naming both forms.
    if (error != 11031 || ToQString(stored) == typed)
        return LoadQStr(error);
    // The typed name goes in after the formatting: the code page cannot carry it.
    const QChar mark(1);
    // Example: typed "Ayşe" is stored as "Ayse". The format gets the marker and "Ayse", and the
    // marker is then swapped for the typed text.
    QString text = ToQString(Format(LoadStr(53140), std::string(1, '\x01'), stored));
    return text.replace(mark, typed);
}

bool CellPhoneNeedsQuestion(const std::string& cellPhone)
{
    std::string national, country;
    // An empty number never needs the question.
    return !cellPhone.empty() && !SplitPhoneNumber(cellPhone, '0', "49", national, country);
}

TContactValues ReadContactRow()
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    TContactValues v;
    v.Name = book.FieldByName("NAME").AsString();
    v.Email = book.FieldByName("EMAIL_ADDRESS").AsString();
    v.CellPhone = book.FieldByName("CELL_PHONE").AsString();
    v.HomePhone = book.FieldByName("HOME_PHONE").AsString();
    v.WorkPhone = book.FieldByName("WORK_PHONE").AsString();
    const TField birthday = book.FieldByName("BIRTHDAY");
    v.HasBirthday = !birthday.IsNull();
    if (v.HasBirthday)
        v.Birthday = birthday.AsDateTime();
    return v;
}

void WriteContactRow(const TContactValues& values)
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    book.FieldByName("NAME").SetAsString(values.Name);
    book.FieldByName("EMAIL_ADDRESS").SetAsString(values.Email);
    book.FieldByName("CELL_PHONE").SetAsString(values.CellPhone);
    book.FieldByName("HOME_PHONE").SetAsString(values.HomePhone);
    book.FieldByName("WORK_PHONE").SetAsString(values.WorkPhone);
    // Without a birthday the field is cleared to null rather than set to 0, which is what
    // ReadContactRow treats as none.
    if (values.HasBirthday)
        book.FieldByName("BIRTHDAY").SetAsDateTime(values.Birthday);
    else
        book.FieldByName("BIRTHDAY").Clear();
}

} // namespace riz

namespace riz {

void AppendContact(const TContactValues& values)
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // Append comes first so the writes land on the new row; DISTRIBUTION_LIST starts empty, and
    // Post ends the insert.
    book.Append();
    WriteContactRow(values);
    book.FieldByName("DISTRIBUTION_LIST").SetAsString(std::string());
    book.Post();
}

} // namespace riz
