#pragma once

#include <string>
#include <unordered_map>

namespace riz {

// The names the organizer shows for numbers: "Ich" for the logged-in customer's own mobile
// number, and the address book's contacts for receivers. Built once per listing from the
// customer row and the visible address book rows; numbers compare by country code and
// national number (SplitPhoneNumber with trunk prefix "0" and country code "49").
class TContactNames final
{
public:
    TContactNames();

    // The customer's own mobile number and the sender split alike; a text that cannot be split
    // counts as an empty country code and national number on either side.
    bool IsOwnNumber(const std::string& sender) const;
    // The contact whose mobile number is the receiver's number, the first in address book
    // order; nullptr when there is none.
    const std::string* NameOfNumber(const std::string& receiver) const;
    // The contact a message to this receiver belongs to: by number as NameOfNumber, else the
    // contact whose name the receiver is (messages sent from this program keep the contact's
    // name as their receiver). Names that cannot be folder names are left out.
    const std::string* ContactOf(const std::string& receiver) const;

    bool HasContacts() const { return m_contacts > 0; }

private:
    std::string m_ownKey;
    std::unordered_map<std::string, std::string> m_byNumber;             // "cc;national" -> name
    std::unordered_map<std::string, std::string> m_byName;               // lower-cased name -> name
    mutable std::unordered_map<std::string, const std::string*> m_cache; // receiver -> name
    mutable std::unordered_map<std::string, bool> m_own;                 // sender -> own
    int m_contacts = 0;
};

// The number text a receiver stands for: "+" and the receiver, as the service lists
// international numbers as digits only; a receiver that already starts with "+" or with the
// trunk prefix "0" is read as it stands.
std::string ReceiverNumberText(const std::string& receiver);

} // namespace riz
