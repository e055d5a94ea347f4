#pragma once

#include "platform/datetime.h"

namespace riz {

// The free SMS count of a send answer for the logged-in profile, on the day of now:
// DataModuleSMS's FreeSmsLeft and FreeSmsDay, kept in the parameters too (with the profile they
// belong to), so that a later start shows them again.
void SetFreeSmsCount(int left, TDateTime now);

} // namespace riz
