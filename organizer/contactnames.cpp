/*
 * Builds lookup maps once, in the constructor, from the visible address book rows: contacts by
 * their mobile number split into "country;national", and contacts by lower-cased name. The
 * logged-in customer's number is split the same way into m_ownKey. Lookups by sender and by
 * receiver are remembered in mutable caches, so a number that repeats in a listing is split only
 * once.
 */
#include "organizer/contactnames.h"

#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/phonenumber.h"
#include "organizer/folderpath.h"

#include <variant>

namespace riz {
namespace {

const std::string& TextOf(const TValue& value)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : empty;
}

// Country code and national number as one key; an empty key when the text cannot be split.
std::string NumberKey(const std::string& number)
{
    std::string national, country;
    SplitPhoneNumber(number, '0', "49", national, country);
    return country + ";" + national;
}

} // namespace

std::string ReceiverNumberText(const std::string& receiver)
{
    // Example: "4915112345" becomes "+4915112345", while "+4915112345" and "015112345" come back
    // unchanged; an empty receiver becomes "+".
    if (!receiver.empty() && (receiver.front() == '+' || receiver.front() == '0'))
        return receiver;
    return "+" + receiver;
}

TContactNames::TContactNames()
    : m_ownKey(NumberKey(DataModuleCust ? DataModuleCust->LoggedInCellPhone() : std::string()))
{
    if (!DataModuleAddresses || !DataModuleAddresses->CDSAddressBook.Active())
        return;
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int nameColumn = book.FindField("NAME");
    const int cellColumn = book.FindField("CELL_PHONE");
    // Counted before any row is checked, so HasContacts is true even when no row has a usable
    // number or name.
    m_contacts = book.RecordCount();
    for (int i = 0; i < book.RecordCount(); ++i) {
        const TRow& row = book.VisibleRow(i);
        const std::string& name = TextOf(row.Values[nameColumn]);
        std::string national, country;
        // A row whose cell phone cannot be split stays out of the number map, but can still be
        // found by its name below.
        if (SplitPhoneNumber(TextOf(row.Values[cellColumn]), '0', "49", national, country))
            m_byNumber.emplace(country + ";" + national, name); // the first contact wins
        // ";" ends every name in a folder path, so names holding it, and empty names, are kept out
        // of the name map.
        if (!name.empty() && name.find(';') == std::string::npos)
            m_byName.emplace(LowerPath(name), name);
    }
}

bool TContactNames::IsOwnNumber(const std::string& sender) const
{
    const auto cached = m_own.find(sender);
    if (cached != m_own.end())
        return cached->second;
    // Both sides are split alike, so "+4915112345" and "015112345" give the same key.
    const bool own = NumberKey(sender) == m_ownKey;
    m_own.emplace(sender, own);
    return own;
}

const std::string* TContactNames::NameOfNumber(const std::string& receiver) const
{
    // With no numbered contacts nothing is looked up and nothing is cached.
    if (m_byNumber.empty())
        return nullptr;
    const auto cached = m_cache.find(receiver);
    if (cached != m_cache.end())
        return cached->second;
    std::string national, country;
    const std::string* name = nullptr;
    if (SplitPhoneNumber(ReceiverNumberText(receiver), '0', "49", national, country)) {
        const auto found = m_byNumber.find(country + ";" + national);
        if (found != m_byNumber.end())
            name = &found->second;
    }
    // Misses are cached as nullptr too. The pointers into m_byNumber stay valid because that map
    // is only filled in the constructor.
    m_cache.emplace(receiver, name);
    return name;
}

const std::string* TContactNames::ContactOf(const std::string& receiver) const
{
    const std::string* name = NameOfNumber(receiver);
    // A number match whose name is empty or holds ";" falls through to the name lookup, where the
    // receiver is lower-cased as the name keys were.
    if (name && !name->empty() && name->find(';') == std::string::npos)
        return name;
    const auto byName = m_byName.find(LowerPath(receiver));
    return byName == m_byName.end() ? nullptr : &byName->second;
}

} // namespace riz
