#pragma once

#include "tasks/comtask.h"

namespace riz {

struct TReminderBackup;

// The service's reminder list in place of the logged-in profile's: its options into the
// customer row, its events in place of the profile's; both files written.
void StoreReminderBackup(const TReminderBackup& backup);

// LOAD_REMINDER_LIST: the reminder options into the customer row and the server's events in
// place of the logged-in profile's (StoreReminderBackup), or into DataModuleReminder's
// LoadedBackup while it holds loads.
class TComTaskGetReminder final : public TComTaskZK
{
public:
    using TComTaskZK::TComTaskZK;

protected:
    void AssembleDataString(TCSDataString& message) override;
    void AnalyseResult(TCSDataString& answer) override;
};

} // namespace riz
