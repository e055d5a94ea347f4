#pragma once

#include "sms/smspage.h"

namespace riz {

class TFormRIZAvivaze;
class TFormSMSPage;
class TLogoPage;

// Puts the logo page into the SMS page's stack (page "logo") and gives "Logos" its hook: the
// logo catalog, after which the page shows the chosen logo. The send flow calls the page's
// PrepareSend before it takes the message text, and its Restore after it loaded a queue entry
// or an organizer message into the send values.
TLogoPage* InstallMediaPages(TFormSMSPage& smsPage, TSMSPage::THooks& hooks);

// A developer aid: with RIZ_AVIVAZE_RINGTONE_CATALOG set, the program opens the ringtone
// catalog once a profile is logged in and no other dialog is open, so that the previews can be
// heard; a ringtone chosen there is not sent. The main window offers logos only.
void ArmRingtoneCatalog(TFormRIZAvivaze& form);

} // namespace riz
