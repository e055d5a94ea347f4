#pragma once

#include "sms/smspage.h"

namespace riz {

class TFormSMSPage;

// Gives the SMS page's "Organizer" its hook (RunOrganizer) and the organizer the registration
// confirmation of the account part.
void InstallOrganizer(TFormSMSPage& smsPage, TSMSPage::THooks& hooks);

// "Organizer": runs the organizer and takes over its result. SendAgain puts the organizer's
// message text into the message field; EditStored hands the located queue row to the send
// flow (OrganizerSeams().EditStoredMessage). Whatever the result, the message tables are
// written, the queue counter and the address book list brought up to date and a newer
// version offered.
void RunOrganizer(TFormSMSPage& smsPage);

} // namespace riz
