/*
 * Turns the receiver text of the SMS page into receiver rows. While the user types,
 * EReceiverChange tracks whether the field still holds what the chooser dialog produced. On
 * leaving the field, EReceiverExit normalises the text and replaces each entry with a contact's or
 * group's stored name where that is unambiguous. At sending, CheckReceivers offers "+" forms,
 * ResolveReceivers rebuilds CDSSMSReceiver from the entries and asks about names matching more
 * than one contact or group, and unknown or repeated numbers are then reported. The current
 * TRecipients, the chooser hook and NumberResolvedNames are the state these steps share.
 */
#include "sms/recipients.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulesms.h"
#include "data/phonenumber.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "sms/formselectreceiver.h"
#include "sms/formsmsaddressbook.h"
#include "sms/smspage.h"
#include "tasks/numberfields.h"

#include <algorithm>
#include <unordered_map>

namespace riz {
namespace {

// The newest live TRecipients. Each instance remembers the one before it, and destroying it
// restores that one.
TRecipients* g_recipients = nullptr;
// When set, ChooseReceiver calls it instead of showing TFormSelectReceiver.
TReceiverChooser g_chooser;

// The entries of a text: the pieces before each ";" (text after the last ";" is none).
std::vector<std::string> Entries(const std::string& text)
{
    // "anna;;bert;rest" gives "anna", "" and "bert": empty pieces are kept and "rest" is dropped.
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos;
         start = end + 1, end = text.find(';', start))
        entries.push_back(text.substr(start, end - start));
    return entries;
}

// Whether a list of names (each followed by ";") holds the name: at its start or after a ";".
// Both texts are compared as given; callers lower-case them for a comparison without case.
bool NameListHolds(const std::string& list, const std::string& name)
{
    // In the list "anna;bert;", "anna" is found at the start and "bert" through ";bert;". "ert" is
    // not found, as neither of its forms occurs.
    const std::string item = name + ";";
    return list.compare(0, item.size(), item) == 0 || list.find(";" + item) != std::string::npos;
}

bool NameListHoldsIgnoringCase(const std::string& list, const std::string& name)
{
    return NameListHolds(AnsiLowerCase(list), AnsiLowerCase(name));
}

void AddReceiverRow(TClientDataSet& rows, int& id, const std::string& name,
                    const std::string& number)
{
    rows.Append();
    rows.FieldByName("RECEIVER_ID").SetAsInteger(++id);
    rows.FieldByName("RECEIVER_NAME").SetAsString(name);
    rows.FieldByName("RECEIVER_NUMBER").SetAsString(InternationalNumber(number));
    rows.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
    rows.Post();
}

} // namespace

TRecipients* Recipients()
{
    return g_recipients;
}

std::string ProtectNamesWithComma(const std::string& text)
{
    // A text without a comma, or with no open address book, comes back as given.
    if (text.find(',') == std::string::npos || !DataModuleAddresses ||
        !DataModuleAddresses->CDSAddressBook.Active())
        return text;
    // The names of contacts and lists that hold a ",": few, so each is looked for in the text.
    std::vector<std::string> names;
    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    for (const TAddressBookIndex::TContact& c : index.Contacts())
        if (c.LowerName.find(',') != std::string::npos)
            names.push_back(c.LowerName);
    for (const std::string& group : index.GroupNames())
        if (group.find(',') != std::string::npos)
            names.push_back(AnsiLowerCase(group));
    if (names.empty())
        return text;
    // The longest first: "Meier, Hans-Peter" before "Meier, Hans".
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    const auto separator = [](char c) { return c == ';' || c == ',' || c == ' ' || c == '\t'; };
    const std::string lower = AnsiLowerCase(text);
    std::string out = text;
    for (const std::string& name : names) {
        // Each match must stand between separators or the ends of the text, so "meier, hans"
        // inside "obermeier, hans" is not touched. Only the commas inside a match become
        // kCommaInName.
        for (std::size_t at = lower.find(name); at != std::string::npos;
             at = lower.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if ((at > 0 && !separator(lower[at - 1])) ||
                (end < lower.size() && !separator(lower[end])))
                continue;
            for (std::size_t k = at; k < end; ++k)
                if (out[k] == ',')
                    out[k] = kCommaInName;
        }
    }
    return out;
}

std::string NormaliseReceiverText(const std::string& text)
{
    std::string out;
    bool inRun = false;
    bool runHasSemicolon = false;
    // Commas become ";", and every run of spaces and semicolons collapses to one ";" if it holds
    // one, else to one space. A run at either end is dropped, and one ";" closes a non-empty
    // result. So " anna ,  bert 0171 1234" becomes "anna;bert 0171 1234;".
    for (char ch : ProtectNamesWithComma(text)) {
        if (ch == ',')
            ch = ';';
        if (ch == ' ' || ch == ';') {
            inRun = true;
            runHasSemicolon = runHasSemicolon || ch == ';';
            continue;
        }
        // A run between two entries; one at the start is dropped.
        if (inRun && !out.empty())
            out += runHasSemicolon ? ';' : ' ';
        inRun = false;
        runHasSemicolon = false;
        out += ch;
    }
    if (!out.empty())
        out += ';';
    std::replace(out.begin(), out.end(), kCommaInName, ',');
    return out;
}

std::string InternationalNumber(const std::string& number)
{
    std::string national, country;
    SplitPhoneNumber(number, '0', "49", national, country);
    return "+" + country + national;
}

TRecipients::TRecipients(TSMSPage& page) : m_page(page)
{
    m_previous = g_recipients;
    g_recipients = this;
}

TRecipients::~TRecipients()
{
    // Only the newest instance restores its predecessor; destroying an older one leaves the
    // pointer alone.
    if (g_recipients == this)
        g_recipients = m_previous;
}

void TRecipients::SetFieldDetached(const std::string& text)
{
    // The page's field is written directly and EReceiverChange is not run, so callers set
    // ReceiverChosen and ChosenReceiverText themselves.
    m_page.EReceiver.Text = text;
    m_page.RecountReceivers();
}

void TRecipients::EReceiverChange()
{
    const std::string& field = m_page.EReceiver.Text;
    // ReceiverChosen holds only while the field is non-empty and equal to the text the chooser
    // produced.
    DataModuleSMS->ReceiverChosen = !field.empty() && field == ChosenReceiverText;
    // Once the field differs from what the last exit made of it, that result is forgotten, and the
    // next exit clears NumberResolvedNames.
    if (field != m_exitResult)
        m_exitResult.clear();
}

void TRecipients::EReceiverExit()
{
    const std::string field = m_page.EReceiver.Text;
    // Nothing happens for an empty field, for a text the chooser settled, or while an exit is
    // already running.
    if (field.empty() || DataModuleSMS->ReceiverChosen || m_inExit)
        return;
    // The message below takes the focus; leaving the field again must not start over.
    m_inExit = true;
    const std::string normalised = NormaliseReceiverText(field);
    TDataModuleAddresses& addresses = *DataModuleAddresses;
    // Names found from typed numbers stay known while the field holds what the last
    // normalisation made of it: normalising it again at the send must not offer them for
    // choice after all.
    if (normalised != m_exitResult)
        addresses.NumberResolvedNames.clear();

    const TAddressBookIndex index(addresses.CDSAddressBook);
    const std::vector<TAddressBookIndex::TContact>& contacts = index.Contacts();
    std::string result;
    std::string lowerResult;
    bool repeats = false;
    for (const std::string& entry : Entries(normalised)) {
        const std::string lowerEntry = AnsiLowerCase(entry);
        std::string national, country;
        const bool isNumber = SplitPhoneNumber(entry, '0', "49", national, country);
        // One walk over the contacts: names containing the entry, and the first contact whose
        // mobile number is the entry's number.
        int candidate = -1;
        int byNumber = -1;
        bool ambiguous = false;
        // The walk ends early once the entry is ambiguous, that is, when a further name match has
        // a cell phone after a candidate was already found.
        for (std::size_t i = 0; i < contacts.size() && !ambiguous; ++i) {
            const TAddressBookIndex::TContact& c = contacts[i];
            if (isNumber && byNumber < 0 && index.HasNumber(static_cast<int>(i), country, national))
                byNumber = static_cast<int>(i);
            if (!TAddressBookIndex::NameHolds(c, lowerEntry))
                continue;
            if (candidate >= 0 && TAddressBookIndex::HasCellPhone(c))
                ambiguous = true;
            else
                candidate = static_cast<int>(i);
        }
        std::string group = entry;
        // The group text is taken as the name only when exactly one group matches.
        const int groups = index.CountMatchingGroups(group);

        std::string name = entry;
        // The entry is replaced only in clear cases: one group and no contact; one contact and no
        // group; or no name match but a contact with the entry's number, whose name is then
        // remembered. Anything else stays as typed, for ResolveReceivers to settle.
        if (!ambiguous && candidate < 0 && groups == 1) {
            name = group;
        } else if (!ambiguous && candidate >= 0 && groups == 0) {
            name = contacts[static_cast<std::size_t>(candidate)].Name;
        } else if (candidate < 0 && groups == 0 && byNumber >= 0) {
            name = contacts[static_cast<std::size_t>(byNumber)].Name;
            if (!NameListHoldsIgnoringCase(addresses.NumberResolvedNames, name))
                addresses.NumberResolvedNames += name + ";";
        }

        // If "anna" and "ANNA" both resolve to the contact "Anna Meier", the name is kept once,
        // and one error message follows the loop.
        if (NameListHolds(lowerResult, AnsiLowerCase(name))) {
            repeats = true;
            continue;
        }
        result += name + ";";
        lowerResult += AnsiLowerCase(name) + ";";
    }
    if (repeats)
        MsgBox().Error(11019);
    m_page.SetReceiverText(result);
    m_exitResult = result;
    m_inExit = false;
}

void TRecipients::BtnToClick()
{
    TDataModuleAddresses& addresses = *DataModuleAddresses;
    // The chooser is handed the field through ReceiverText, and afterwards the field takes
    // whatever ReceiverText holds. An empty field counts as chosen before the dialog opens.
    addresses.ReceiverText = m_page.EReceiver.Text;
    if (addresses.ReceiverText.empty())
        DataModuleSMS->ReceiverChosen = true;
    TFormSMSAddressBook::ChooseReceivers();
    SetFieldDetached(addresses.ReceiverText);
    // The text is remembered only if ReceiverChosen is still set after the dialog.
    ChosenReceiverText = DataModuleSMS->ReceiverChosen ? addresses.ReceiverText : std::string();
}

void TRecipients::BtnSendSMSToContactClick(const std::vector<TAddressRow>& selected)
{
    if (selected.empty()) {
        MsgBox().Error(11029);
        return;
    }
    // The field is emptied first, so it is also empty when none of the selected rows can take a
    // message.
    SetFieldDetached(std::string());
    std::string collected;
    // Groups are always taken; contacts only if they have a cell phone number.
    for (const TAddressRow& row : selected)
        if (row.IsGroup || !row.CellPhone.empty())
            collected += row.Name + ";";
    if (collected.empty()) {
        MsgBox().Error(11030);
        return;
    }
    SetFieldDetached(collected);
    ChosenReceiverText = collected;
    DataModuleSMS->ReceiverChosen = true;
    if (m_hooks.ShowSMSPage)
        m_hooks.ShowSMSPage();
}

bool TRecipients::CheckReceivers(const std::string& given, TReceiverText origin)
{
    // A number beginning with "00" would go to the service as +4900...: its "+" form is
    // offered first, and the receiver field takes it.
    const bool fromField = origin == TReceiverText::Field && given == m_page.EReceiver.Text;
    // Each entry passes OfferPlusForm, which may rewrite it; a refusal stops the check.
    std::string receivers;
    for (std::string entry : Entries(given)) {
        if (!OfferPlusForm(entry))
            return false;
        receivers += entry + ";";
    }
    // Text after the last ";" is kept as it was, and a text with no ";" has no entries and passes
    // whole. "a;b" gives "a;" plus "b".
    if (const std::size_t last = given.rfind(';'); last != std::string::npos)
        receivers += given.substr(last + 1);
    else
        receivers = given;
    // The field takes the rewritten text only if it was the source and still holds that text.
    if (fromField && receivers != m_page.EReceiver.Text)
        m_page.EReceiver.Text = receivers;
    if (!ResolveReceivers(receivers, origin))
        return false;
    const std::string unknown = CollectUnknownReceivers();
    if (!unknown.empty()) {
        MsgBox().Error(Format(LoadStr(11011), unknown));
        return false;
    }
    // Repeated receivers are already removed at this point; the user's answer decides whether the
    // send goes on.
    const std::string repeated = RemoveDuplicateReceivers();
    if (!repeated.empty())
        return MsgBox().Question(Format(LoadStr(20601), repeated));
    return true;
}

bool ResolveReceivers(const std::string& text, TReceiverText origin)
{
    // "An..." settled the field, not a queue row that is sent while the field holds its choice.
    const bool chosen = origin == TReceiverText::Field && DataModuleSMS->ReceiverChosen;
    TClientDataSet& rows = DataModuleSMS->CDSSMSReceiver;
    // The receiver rows live only until the send's answer is read and are never written to a
    // file, so their change record is dropped with them: emptying would keep every deleted row
    // of every earlier send in it for as long as the program runs.
    rows.CreateDataSet();
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // The address book's current record is restored at the end, if it is still in range.
    const int current = book.RecNo();
    const TAddressBookIndex index(book);
    const std::vector<TAddressBookIndex::TContact>& contacts = index.Contacts();
    int id = 0;
    bool resolved = true;
    for (std::string entry : Entries(text)) {
        if (entry.empty())
            continue;
        // When the field's text came from the chooser, no entry is checked for several matches.
        if (!chosen) {
            const std::string lowerEntry = AnsiLowerCase(entry);
            int matches = 0;
            for (std::size_t i = 0; i < contacts.size() && matches < 2; ++i)
                if (TAddressBookIndex::NameHolds(contacts[i], lowerEntry))
                    ++matches;
            std::string group = entry;
            const int groups = index.CountMatchingGroups(group);
            // Two contacts, two groups, or one of each leave the entry open, and ChooseReceiver
            // may rewrite it. A refusal stops the loop with no further rows. Counting stops at
            // two, which is enough to tell.
            if ((matches == 2 || groups == 2 || (matches == 1 && groups == 1)) &&
                !ChooseReceiver(entry, origin)) {
                resolved = false;
                break;
            }
        }
        // A contact's number stored with "00" (imported, or kept from before) is offered in its
        // "+" form for this send, as a typed one is.
        if (index.IsGroup(entry)) {
            // A group gives one row per member with a cell phone; members without one are skipped.
            for (const int member : index.GroupMembers(entry)) {
                const TAddressBookIndex::TContact& c = contacts[static_cast<std::size_t>(member)];
                if (!TAddressBookIndex::HasCellPhone(c))
                    continue;
                std::string number = c.CellPhone;
                if (!OfferPlusForm(number)) {
                    resolved = false;
                    break;
                }
                AddReceiverRow(rows, id, c.Name, number);
            }
            if (!resolved)
                break;
        } else if (const int contact = index.FindContact(entry); contact >= 0) {
            std::string number = contacts[static_cast<std::size_t>(contact)].CellPhone;
            if (!OfferPlusForm(number)) {
                resolved = false;
                break;
            }
            AddReceiverRow(rows, id, entry, number);
        } else {
            // An entry that is neither a group nor a contact becomes its own number under its own
            // name. CollectUnknownReceivers reports it later if it is not a number.
            AddReceiverRow(rows, id, entry, entry);
        }
    }
    if (current > 0 && current <= book.RecordCount())
        book.SetRecNo(current);
    return resolved;
}

bool ChooseReceiver(std::string& entry, TReceiverText origin)
{
    // A name the last exit found from a typed number is not offered for choice again when the text
    // came from the field.
    if (origin == TReceiverText::Field &&
        NameListHoldsIgnoringCase(DataModuleAddresses->NumberResolvedNames, entry))
        return true;
    if (g_chooser)
        return g_chooser(entry);
    return TFormSelectReceiver::Choose(entry);
}

TReceiverChooser SetReceiverChooser(TReceiverChooser chooser)
{
    // Returns the chooser that was set before, so the caller can put it back.
    std::swap(g_chooser, chooser);
    return chooser;
}

std::vector<TReceiverCandidate> ReceiverCandidates(const std::string& entry)
{
    std::vector<TReceiverCandidate> out;
    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    const std::string lower = AnsiLowerCase(entry);
    for (const TAddressBookIndex::TContact& c : index.Contacts())
        if (TAddressBookIndex::NameHolds(c, lower))
            out.push_back({c.Name, c.CellPhone, false});
    // Only as many of the group name's first characters as the entry has are compared with it,
    // ignoring case.
    for (const std::string& group : index.GroupNames())
        if (StoredNameMatches(AnsiLowerCase(group).substr(0, lower.size()), lower, true))
            out.push_back({group, std::string(), true});
    return out;
}

std::string CollectUnknownReceivers()
{
    TClientDataSet& rows = DataModuleSMS->CDSSMSReceiver;
    std::string unknown;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string number = rows.FieldByName("RECEIVER_NUMBER").AsString();
        std::string national, country;
        std::string stripped = number;
        // A row whose number is a phone number keeps its place. If stripping separators changed
        // the number, the stripped form is written back.
        if (SplitPhoneNumber(number, '0', "49", national, country) &&
            StripPhoneSeparators(stripped)) {
            if (stripped != number) {
                rows.Edit();
                rows.FieldByName("RECEIVER_NUMBER").SetAsString(stripped);
                rows.Post();
            }
            continue;
        }
        const std::string name = rows.FieldByName("RECEIVER_NAME").AsString();
        if (!NameListHoldsIgnoringCase(unknown, name))
            unknown += name + ";";
    }
    return unknown;
}

std::string RemoveDuplicateReceivers()
{
    TClientDataSet& rows = DataModuleSMS->CDSSMSReceiver;
    // Numbers in the order of their first row, with the name of the first row deleted for it.
    std::vector<std::string> order;
    std::unordered_map<std::string, std::string> deletedName;
    // recNo advances only past kept rows, because after a Delete the next row takes the deleted
    // one's place.
    for (int recNo = 1; recNo <= rows.RecordCount();) {
        rows.SetRecNo(recNo);
        const std::string number = rows.FieldByName("RECEIVER_NUMBER").AsString();
        const auto [it, first] = deletedName.try_emplace(number);
        if (first) {
            order.push_back(number);
            ++recNo;
            continue;
        }
        // Only the first deleted name for each number is reported. Rows Anna +49171, Bert +49172,
        // Carl +49171 and Dora +49171 keep Anna and Bert, delete Carl and Dora, and give "Carl;".
        if (it->second.empty())
            it->second = rows.FieldByName("RECEIVER_NAME").AsString() + ";";
        rows.Delete();
    }
    std::string repeated;
    for (const std::string& number : order)
        repeated += deletedName[number];
    return repeated;
}

} // namespace riz
