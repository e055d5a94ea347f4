/*
 * Carries out TContactTakeOver's import rules. Each incoming name is fitted, looked up in a
 * TAddressBookNames index built from the book, and then added, replaced or skipped according to
 * the clash answer. The index, the replace-all and ignore-all flags and the count last for one
 * run. The book is committed once at the end, or rolled back to the run's save point on a cancel
 * or an exception.
 */
#include "sms/contacttakeover.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "platform/busywork.h"
#include "sms/importprogress.h"

#include <algorithm>

namespace riz {

TContactTakeOver::TContactTakeOver(TAsk ask, IImportProgress* progress)
    : m_ask(std::move(ask)), m_progress(progress)
{}

TTakeOverCount TContactTakeOver::Run(int total,
                                     const std::function<TIncomingContact(int index)>& contactAt)
{
    TTakeOverCount count;
    // Without a loaded address book, the run takes nothing and returns zeros.
    if (!DataModuleAddresses)
        return count;
    // The progress window lets the event loop run between contacts; nothing else that writes
    // the address book (a command of the command line) starts meanwhile.
    const TBusyWork busy;
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const auto fit = [this](const std::string& name) { return FitName ? FitName(name) : name; };
    // Everything taken goes back on a failure or an "Abbruch", also the lists removed.
    const TClientDataSet::TSavePoint before = book.SavePoint();
    try {
        TAddressBookNames names(book);
        bool replaceAll = false;
        bool ignoreAll = false;
        for (int i = 0; i < total; ++i) {
            if (m_progress) {
                m_progress->ShowCount(i, total);
                if (m_progress->CancelConfirmed()) {
                    book.RollbackTo(before);
                    count = {};
                    count.Undone = true;
                    return count;
                }
            }
            const TIncomingContact contact = contactAt(i);
            std::string name = fit(contact.Name);
            bool replacing = false;
            if (names.IsGroup(name) || names.IsContact(name)) {
                const bool group = names.IsGroup(name);
                TClashChoice choice = TClashChoice::Ignore;
                // Ignore-all beats replace-all. A list's name is never covered by replace-all, so
                // only ignore-all or a fresh answer decides it. Without an ask hook the choice
                // stays Ignore and the contact is skipped.
                if (ignoreAll)
                    choice = TClashChoice::Ignore;
                else if (replaceAll && !group)
                    choice = TClashChoice::Replace;
                else if (m_ask) {
                    choice = m_ask(name, group);
                    // The answer may hold a newly typed name, which is fitted like the incoming
                    // one.
                    name = fit(name);
                }
                if (choice == TClashChoice::Stop) {
                    count.Stopped = true;
                    // Stop leaves the loop but still reaches the commit, so the contacts taken so
                    // far stay.
                    break;
                }
                if (choice == TClashChoice::IgnoreAll)
                    ignoreAll = true;
                if (choice == TClashChoice::ReplaceAll)
                    replaceAll = true;
                if (choice != TClashChoice::Replace && choice != TClashChoice::ReplaceAll) {
                    ++count.Skipped;
                    continue;
                }
                // The list of that name goes (the user saw it named), so that the name stays
                // one thing; a typed new name may be free or name a contact.
                if (names.IsGroup(name)) {
                    DataModuleAddresses->RemoveGroupFromAll(name);
                    names.GroupRemoved(name);
                }
                replacing = names.IsContact(name);
            }
            std::string oldLists;
            // A typed name that is free, or a row that cannot be located, is appended instead and
            // counted as added.
            if (replacing && book.Locate("NAME", TValue(name), true)) {
                oldLists = book.FieldByName("DISTRIBUTION_LIST").AsString();
                book.Edit();
            } else {
                replacing = false;
                book.Append();
            }
            // A new contact gets the source's lists or none. A replaced one keeps its old lists
            // unless the source gives some: old "Chor;" stays when Lists holds no value.
            const std::string lists = contact.Lists.value_or(oldLists);
            // WriteFields runs before NAME and DISTRIBUTION_LIST are set, so these two always end
            // with the values chosen here.
            if (contact.WriteFields)
                contact.WriteFields();
            book.FieldByName("NAME").SetAsString(name);
            book.FieldByName("DISTRIBUTION_LIST").SetAsString(lists);
            book.Post();
            names.ContactStored(name, oldLists, lists);
            ++(replacing ? count.Replaced : count.Added);
        }
        if (m_progress)
            m_progress->ShowCount(total, total);
        DataModuleAddresses->CommitAddressBook();
    } catch (...) {
        // Rolls back to whichever is earlier, the run's save point or the current one, and then
        // lets the exception go on.
        book.RollbackTo(std::min(before, book.SavePoint()));
        throw;
    }
    return count;
}

} // namespace riz
