/*
 * Removes a customer profile after checks and a yes/no question, then commits the data modules
 * that are loaded, and picks the default profile once one is gone. RemoveProfile must not be
 * called for the logged-in profile; it reports that case itself. DefaultChoiceAfterRemoval only
 * changes a default that named the removed profile.
 */
#include "data/profiles.h"

#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "platform/strings.h"

namespace riz {

TRemoveProfileResult RemoveProfile(const std::string& selectedEmail, const TAskQuestion& ask,
                                   const TShowError& showError)
{
    if (selectedEmail.empty()) {
        showError(10201);
        return TRemoveProfileResult::NoneSelected;
    }
    if (selectedEmail == DataModuleCust->LoggedInEmail) {
        showError(10202);
        return TRemoveProfileResult::LoggedIn;
    }
    // A declined question returns before anything is deleted.
    if (!ask(20201, Format(LoadStr(20201), selectedEmail)))
        return TRemoveProfileResult::Declined;

    DataModuleCust->DeleteCustomer(selectedEmail);
    // The profile leaves this PC for good: its rows leave the files now, not with some
    // later write.
    if (DataModuleSMS) {
        DataModuleSMS->CommitMessageTables();
        DataModuleSMS->CommitDraft();
    }
    if (DataModuleAddresses)
        DataModuleAddresses->CommitAddressBook();
    if (DataModuleReminder)
        DataModuleReminder->CommitReminderList();
    // When someone is logged in, their customer is made current again after the deletion.
    if (!DataModuleCust->LoggedInEmail.empty())
        DataModuleCust->GoToLoggedInCustomer();
    return TRemoveProfileResult::Removed;
}

TDefaultProfileChoice DefaultChoiceAfterRemoval(const std::vector<std::string>& remaining,
                                                const std::string& removed,
                                                const TDefaultProfileChoice& before)
{
    TDefaultProfileChoice after = before;
    // A default that already prompts, or names another profile, stays as it was.
    if (before.PromptForUser || before.Chosen != removed)
        return after;
    // Example: removed "a" was chosen and "b","c" remain, so Chosen becomes "b" with a prompt;
    // with none left, Chosen is empty.
    after.Chosen = remaining.empty() ? std::string() : remaining.front();
    if (remaining.size() > 1)
        after.PromptForUser = true;
    return after;
}

} // namespace riz
