#include "shell/organizerbutton.h"

#include "account/formconfirmregistration.h"
#include "data/datamodulesms.h"
#include "organizer/formorganizer.h"
#include "organizer/organizerseams.h"
#include "sms/formsmspage.h"
#include "sms/sendflow.h"
#include "widgets/shellrequests.h"

namespace riz {

void InstallOrganizer(TFormSMSPage& smsPage, TSMSPage::THooks& hooks)
{
    OrganizerSeams().ConfirmRegistration = [] { return ConfirmRegistration(); };
    TFormSMSPage* page = &smsPage;
    hooks.BtnOrganizer = [page] { RunOrganizer(*page); };
}

void RunOrganizer(TFormSMSPage& smsPage)
{
    TOrganizerResult result = TOrganizerResult::Cancel;
    std::string text;
    {
        TFormOrganizer organizer(smsPage.window());
        result = organizer.Run();
        text = organizer.MessageText();
    }
    TSMSPage& page = smsPage.Page();
    if (result == TOrganizerResult::SendAgain) {
        // The text replaces the page's message, which the flow keeps first.
        if (TSendFlow* flow = SendFlow())
            flow->PutSentText(text);
        else
            page.SetMessageText(text);
    } else if (result == TOrganizerResult::EditStored && OrganizerSeams().EditStoredMessage)
        OrganizerSeams().EditStoredMessage();
    DataModuleSMS->CommitMessageTables();
    const TSMSPage::THooks& hooks = page.Hooks();
    if (hooks.UpdateQueueCounter)
        hooks.UpdateQueueCounter();
    // "Auto Ordner" loads an empty address book from the service.
    if (hooks.FillAddressBookList)
        hooks.FillAddressBookList();
    // Deleting a scheduled message fetched the balance, which may have credits back.
    if (hooks.UpdateCreditLabel)
        hooks.UpdateCreditLabel();
    smsPage.UpdateView();
    RequestUpdateCheck(1);
}

} // namespace riz
