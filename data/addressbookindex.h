#pragma once

#include "data/clientdataset.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace riz {

// The text a cell holds; empty for null and for values that are no text.
inline const std::string& ValueText(const TValue& value)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : empty;
}

// The distribution list names of a contact's DISTRIBUTION_LIST text: the pieces before each
// ";" in their order. Text after the last ";" is no name; empty pieces are left out.
std::vector<std::string> SplitGroupList(const std::string& lists);
// Whether the text names the list, as its first item or between two ";", without regard to
// case.
bool ListTextHoldsGroup(const std::string& lists, const std::string& group);
// The text with the list's name added once: nothing when it names the list already. A text
// whose last name lacks its ";" gets it first, so that the two names stay apart.
std::string ListTextWithGroup(const std::string& lists, const std::string& group);
// The text without the list's name (every occurrence, without regard to case); what else it
// holds stays as it was.
std::string ListTextWithoutGroup(const std::string& lists, const std::string& group);

// Whether a lower-cased stored name is (whole) or holds the lower-cased typed text. A "?" in the
// stored name also stands for one letter: an earlier version stored each character Windows-1252
// lacks as "?", where the fields now keep its closest form, so "Ay?e" is found by "Ayşe" (which
// the field keeps as "Ayse") as well as by "Ay?e". Every lookup of a name goes through it.
bool StoredNameMatches(const std::string& stored, const std::string& typed, bool whole);

// A snapshot of the visible rows of the address book (the logged-in profile's contacts) made
// for many lookups in a row: names lower-cased once, the lists and their members collected
// once. It copies what it needs, so the table may change afterwards; the snapshot then no
// longer follows it. Name comparisons ignore case in the Windows-1252 code page.
class TAddressBookIndex final
{
public:
    struct TContact
    {
        std::string Name;
        std::string LowerName;
        std::string CellPhone; // as stored; empty when null
        std::string Lists;     // DISTRIBUTION_LIST as stored
    };

    explicit TAddressBookIndex(const TClientDataSet& book);

    // The contacts in address book order.
    const std::vector<TContact>& Contacts() const { return m_contacts; }
    // Every list name, each distinct name (compared exactly) once, in order of first
    // appearance.
    const std::vector<std::string>& GroupNames() const { return m_groups; }

    // A contact has a mobile number when its CELL_PHONE holds a text that is not empty; a
    // null value and an empty text both count as none.
    static bool HasCellPhone(const TContact& contact) { return !contact.CellPhone.empty(); }

    // Whether the contact's name holds the lower-cased text (StoredNameMatches).
    static bool NameHolds(const TContact& contact, const std::string& lowerText)
    {
        return StoredNameMatches(contact.LowerName, lowerText, false);
    }

    bool IsGroup(const std::string& name) const;
    // The first contact of that name; -1 when there is none.
    int FindContact(const std::string& name) const;
    bool IsContact(const std::string& name) const { return FindContact(name) >= 0; }
    // Lists whose name contains the text: 0, 1 or 2 (two or more). On 1 the text becomes that
    // list's name.
    int CountMatchingGroups(std::string& text) const;
    // The members of a list (contacts naming it), in address book order, each once.
    const std::vector<int>& GroupMembers(const std::string& group) const;
    void GetGroupMembers(const std::string& group, std::vector<std::string>& names,
                         std::vector<std::string>& numbers) const;
    // The first contact whose mobile number is the same number as the text (both split with
    // trunk prefix "0" and country code "49"); -1 when the text does not split or no contact
    // has it.
    int FindContactByNumber(const std::string& number) const;
    // Whether the contact's mobile number splits into this country code and national number.
    bool HasNumber(int contact, const std::string& country, const std::string& national) const;

private:
    struct TSplit
    {
        bool Done = false;
        bool Ok = false;
        std::string Country;
        std::string National;
    };

    std::vector<TContact> m_contacts;
    std::vector<std::string> m_groups;
    std::vector<std::string> m_lowerGroups;
    std::unordered_map<std::string, int> m_contactByName;        // lower-cased name
    std::unordered_map<std::string, std::vector<int>> m_members; // lower-cased list name
    std::vector<int> m_legacyContacts; // contacts whose name holds "?" (an earlier version's)
    // The list key (lower-cased) of a name, also of one stored with "?"; empty when none.
    std::string GroupKey(const std::string& name) const;
    mutable std::vector<TSplit> m_splits; // mobile numbers, split once
};

// The names of the visible rows' contacts and lists, for a run that looks names up and changes
// the book row after row (an import): made once and then told of every change the run makes,
// where a TAddressBookIndex would have to be made anew from the whole book for each row.
// Names compare without regard to case in the Windows-1252 code page.
class TAddressBookNames final
{
public:
    explicit TAddressBookNames(const TClientDataSet& book);

    bool IsContact(const std::string& name) const;
    bool IsGroup(const std::string& name) const;

    // A contact of that name was added (oldLists empty) or overwritten: its lists were oldLists
    // and are newLists now (DISTRIBUTION_LIST texts).
    void ContactStored(const std::string& name, const std::string& oldLists,
                       const std::string& newLists);
    // The list was taken out of every contact's lists.
    void GroupRemoved(const std::string& group);

private:
    void CountLists(const std::string& lists, int step);

    std::unordered_set<std::string> m_contacts;          // lower-cased names
    std::unordered_map<std::string, int> m_groupMembers; // lower-cased list name: its members
};

} // namespace riz
