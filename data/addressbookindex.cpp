/*
 * Splits and edits the ";"-terminated DISTRIBUTION_LIST texts and builds two lookup structures
 * over the address book's visible rows. TAddressBookIndex copies each row once and maps
 * lower-cased names to contact indexes and lists to their members. Its lookups try the exact
 * lower-cased key first and fall back to StoredNameMatches only for names holding "?". Mobile
 * numbers are split lazily, on the first HasNumber for a contact, into the mutable m_splits.
 * TAddressBookNames keeps only name sets and per-list member counts, which the caller updates
 * through ContactStored and GroupRemoved as it changes rows.
 */
#include "data/addressbookindex.h"

#include "data/phonenumber.h"
#include "platform/text.h"

#include <unordered_set>

namespace riz {
namespace {

// Calls piece(start, length) for each name before a ";" (empty ones included).
template <typename F> void ForEachPiece(const std::string& lists, F&& piece)
{
    // For "A;;B;C" the pieces are (0,1), (2,0) and (3,1). The trailing "C" has no ";" after it, so
    // it is never passed on.
    std::size_t start = 0;
    for (std::size_t end = lists.find(';'); end != std::string::npos;
         start = end + 1, end = lists.find(';', start))
        piece(start, end - start);
}

} // namespace

std::vector<std::string> SplitGroupList(const std::string& lists)
{
    std::vector<std::string> names;
    ForEachPiece(lists, [&](std::size_t start, std::size_t length) {
        if (length > 0)
            names.push_back(lists.substr(start, length));
    });
    return names;
}

bool ListTextHoldsGroup(const std::string& lists, const std::string& group)
{
    // Without this test an empty group would match every empty piece, such as the one between
    // ";;".
    if (group.empty())
        return false;
    bool found = false;
    ForEachPiece(lists, [&](std::size_t start, std::size_t length) {
        if (!found && length == group.size() && AnsiSameText(lists.substr(start, length), group))
            found = true;
    });
    return found;
}

std::string ListTextWithGroup(const std::string& lists, const std::string& group)
{
    std::string out = lists;
    // The ";" is added before the search so that an unterminated last name is counted. For
    // example, "A;B" with "b" becomes "A;B;", and is returned without a second entry.
    if (!out.empty() && out.back() != ';')
        out += ';';
    if (ListTextHoldsGroup(out, group))
        return out;
    return out + group + ";";
}

std::string ListTextWithoutGroup(const std::string& lists, const std::string& group)
{
    if (group.empty())
        return lists;
    std::string out;
    std::size_t rest = 0;
    ForEachPiece(lists, [&](std::size_t start, std::size_t length) {
        if (!(length == group.size() && AnsiSameText(lists.substr(start, length), group)))
            out.append(lists, start, length + 1);
        rest = start + length + 1;
    });
    out.append(lists, rest, std::string::npos);
    return out;
}

TAddressBookIndex::TAddressBookIndex(const TClientDataSet& book)
{
    // An inactive book leaves every member empty, m_splits included, which matches the zero
    // contacts.
    if (!book.Active())
        return;
    const int nameColumn = book.FindField("NAME");
    const int cellColumn = book.FindField("CELL_PHONE");
    const int listColumn = book.FindField("DISTRIBUTION_LIST");
    const int count = book.RecordCount();
    m_contacts.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> seenGroups;
    for (int i = 0; i < count; ++i) {
        const TRow& row = book.VisibleRow(i);
        TContact& c = m_contacts.emplace_back();
        c.Name = ValueText(row.Values[nameColumn]);
        c.LowerName = AnsiLowerCase(c.Name);
        c.CellPhone = ValueText(row.Values[cellColumn]);
        c.Lists = ValueText(row.Values[listColumn]);
        // emplace keeps an existing key, so for duplicate names the map holds the first index.
        m_contactByName.emplace(c.LowerName, i);
        if (c.LowerName.find('?') != std::string::npos)
            m_legacyContacts.push_back(i);
        if (c.Lists.empty())
            continue;
        for (const std::string& group : SplitGroupList(c.Lists)) {
            // seenGroups compares exactly, so "Team" and "team" both enter m_groups but share one
            // m_members entry under the lower-cased key.
            if (seenGroups.insert(group).second) {
                m_groups.push_back(group);
                m_lowerGroups.push_back(AnsiLowerCase(group));
            }
            std::vector<int>& members = m_members[AnsiLowerCase(group)];
            // Indexes only grow, so checking the last member is enough to add a contact once even
            // when its text names a list twice, in any case.
            if (members.empty() || members.back() != i)
                members.push_back(i);
        }
    }
    // One cache slot per contact, filled by HasNumber on first use.
    m_splits.resize(m_contacts.size());
}

namespace {

// A letter of the code page (lower case, as the names compare), or "?" itself.
bool MayStandForQuestionMark(unsigned char c)
{
    // Beyond "?" and a to z, a fixed set of high code-page bytes counts. Upper-case ASCII is left
    // out because the typed text is lower-cased.
    if (c == '?' || (c >= 'a' && c <= 'z'))
        return true;
    if (c == 0x9A || c == 0x9C || c == 0x9E || c == 0xFF || c == 0xB5)
        return true;
    return c >= 0xDF && c != 0xF7;
}

// The caller guarantees at + typed.size() <= stored.size().
bool MatchesAt(const std::string& stored, std::size_t at, const std::string& typed)
{
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char s = stored[at + i];
        const char t = typed[i];
        if (s != t && !(s == '?' && MayStandForQuestionMark(static_cast<unsigned char>(t))))
            return false;
    }
    return true;
}

} // namespace

bool StoredNameMatches(const std::string& stored, const std::string& typed, bool whole)
{
    // A name without "?" needs only equality or a substring search. An empty typed text is found
    // in every name when whole is false.
    if (stored.find('?') == std::string::npos)
        return whole ? stored == typed : stored.find(typed) != std::string::npos;
    if (whole)
        return stored.size() == typed.size() && MatchesAt(stored, 0, typed);
    if (typed.size() > stored.size())
        return false;
    for (std::size_t at = 0; at + typed.size() <= stored.size(); ++at)
        if (MatchesAt(stored, at, typed))
            return true;
    return false;
}

std::string TAddressBookIndex::GroupKey(const std::string& name) const
{
    const std::string lower = AnsiLowerCase(name);
    if (m_members.count(lower) > 0)
        return lower;
    for (const std::string& group : m_lowerGroups)
        if (group.find('?') != std::string::npos && StoredNameMatches(group, lower, true))
            return group;
    return {};
}

bool TAddressBookIndex::IsGroup(const std::string& name) const
{
    return !GroupKey(name).empty();
}

int TAddressBookIndex::FindContact(const std::string& name) const
{
    const std::string lower = AnsiLowerCase(name);
    const auto it = m_contactByName.find(lower);
    if (it != m_contactByName.end())
        return it->second;
    // Only names holding "?" are scanned, in address book order, so the first matching contact
    // wins.
    for (const int i : m_legacyContacts)
        if (StoredNameMatches(m_contacts[static_cast<std::size_t>(i)].LowerName, lower, true))
            return i;
    return -1;
}

int TAddressBookIndex::CountMatchingGroups(std::string& text) const
{
    const std::string lower = AnsiLowerCase(text);
    int found = -1;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (!StoredNameMatches(m_lowerGroups[i], lower, false))
            continue;
        // The scan stops at the second match; text is rewritten only on exactly one match, to the
        // list's stored spelling.
        if (found >= 0)
            return 2;
        found = static_cast<int>(i);
    }
    if (found < 0)
        return 0;
    text = m_groups[static_cast<std::size_t>(found)];
    return 1;
}

const std::vector<int>& TAddressBookIndex::GroupMembers(const std::string& group) const
{
    // A static empty vector lets an unknown list still be returned by reference.
    static const std::vector<int> none;
    const auto it = m_members.find(GroupKey(group));
    return it == m_members.end() ? none : it->second;
}

void TAddressBookIndex::GetGroupMembers(const std::string& group, std::vector<std::string>& names,
                                        std::vector<std::string>& numbers) const
{
    // Both outputs are parallel, so names[k] and numbers[k] belong to the same contact.
    names.clear();
    numbers.clear();
    for (const int i : GroupMembers(group)) {
        names.push_back(m_contacts[static_cast<std::size_t>(i)].Name);
        numbers.push_back(m_contacts[static_cast<std::size_t>(i)].CellPhone);
    }
}

bool TAddressBookIndex::HasNumber(int contact, const std::string& country,
                                  const std::string& national) const
{
    TSplit& split = m_splits[static_cast<std::size_t>(contact)];
    // A failed split is cached too, as Ok false, so it is never retried. contact must be a valid
    // index.
    if (!split.Done) {
        split.Ok = SplitPhoneNumber(m_contacts[static_cast<std::size_t>(contact)].CellPhone, '0',
                                    "49", split.National, split.Country);
        split.Done = true;
    }
    return split.Ok && split.Country == country && split.National == national;
}

int TAddressBookIndex::FindContactByNumber(const std::string& number) const
{
    std::string national, country;
    // The text is split with the same arguments as each contact's number, so both sides are
    // compared in the same normalized form.
    if (!SplitPhoneNumber(number, '0', "49", national, country))
        return -1;
    for (std::size_t i = 0; i < m_contacts.size(); ++i)
        if (HasNumber(static_cast<int>(i), country, national))
            return static_cast<int>(i);
    return -1;
}

TAddressBookNames::TAddressBookNames(const TClientDataSet& book)
{
    if (!book.Active())
        return;
    const int nameColumn = book.FindField("NAME");
    const int listColumn = book.FindField("DISTRIBUTION_LIST");
    const int count = book.RecordCount();
    m_contacts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TRow& row = book.VisibleRow(i);
        // Duplicate names collapse in the set, while every row still counts its lists once.
        m_contacts.insert(AnsiLowerCase(ValueText(row.Values[nameColumn])));
        CountLists(ValueText(row.Values[listColumn]), 1);
    }
}

bool TAddressBookNames::IsContact(const std::string& name) const
{
    return m_contacts.count(AnsiLowerCase(name)) > 0;
}

bool TAddressBookNames::IsGroup(const std::string& name) const
{
    return m_groupMembers.count(AnsiLowerCase(name)) > 0;
}

void TAddressBookNames::ContactStored(const std::string& name, const std::string& oldLists,
                                      const std::string& newLists)
{
    // Inserting an existing name changes nothing, so overwrites and additions are handled alike.
    m_contacts.insert(AnsiLowerCase(name));
    if (oldLists == newLists)
        return;
    // A list named in both texts drops by one and rises by one again, so its count is unchanged.
    CountLists(oldLists, -1);
    CountLists(newLists, 1);
}

void TAddressBookNames::GroupRemoved(const std::string& group)
{
    m_groupMembers.erase(AnsiLowerCase(group));
}

void TAddressBookNames::CountLists(const std::string& lists, int step)
{
    if (lists.empty())
        return;
    // A contact is one member of a list, however often its text names it.
    std::unordered_set<std::string> seen;
    for (const std::string& group : SplitGroupList(lists)) {
        std::string lower = AnsiLowerCase(group);
        // Example: "A;a;B;" with step 1 raises "a" once and "b" once.
        if (!seen.insert(lower).second)
            continue;
        auto it = m_groupMembers.try_emplace(std::move(lower), 0).first;
        it->second += step;
        // A list whose count falls to zero is erased, so IsGroup turns false once its last member
        // leaves it.
        if (it->second <= 0)
            m_groupMembers.erase(it);
    }
}

} // namespace riz
