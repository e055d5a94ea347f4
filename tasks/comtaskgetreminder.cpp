/*
 * Loads the reminder list. The request is the header and the login only. A successful answer
 * becomes a TReminderBackup of option flags and events. That backup is either held in
 * DataModuleReminder's LoadedBackup or stored through StoreReminderBackup, which writes the
 * options into the customer row, replaces the events and commits both files.
 */
#include "tasks/comtaskgetreminder.h"

#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datasetutils.h"
#include "platform/text.h"
#include "tasks/answertable.h"
#include "tasks/comtasksetreminder.h"

#include <array>

namespace riz {

void StoreReminderBackup(const TReminderBackup& backup)
{
    TClientDataSet& customer = DataModuleCust->CDSCustomer;
    const auto& names = ReminderOptionNames();
    customer.Edit();
    for (std::size_t i = 0; i < names.size(); ++i)
        customer.FieldByName(AnsiUpperCase(names[i])).SetAsBoolean(backup.Options[i]);
    customer.Post();
    DataModuleReminder->ReplaceEvents(backup.Events);
    // Written once everything is stored: a fault above leaves both files as they were.
    DataModuleCust->CommitCustomerTables();
    DataModuleReminder->CommitReminderList();
}

void TComTaskGetReminder::AssembleDataString(TCSDataString& message)
{
    SetHeader(message, "LOAD_REMINDER_LIST", "1.00");
    AddLogin(message);
}

void TComTaskGetReminder::AnalyseResult(TCSDataString& answer)
{
    const int r = answer.GetParam("rslt").AsInt();
    if (r == 0) {
        TReminderBackup backup;
        const auto& names = ReminderOptionNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            backup.Options[i] = answer.GetParam(names[i]).AsInt() == 1;
        const TCSTable list = answer.GetParam("reminder_list").AsTable();
        const std::int32_t cDate = RequiredColumn(list, "datetime");
        const std::int32_t cDescription = RequiredColumn(list, "description");
        const std::int32_t cWhen = RequiredColumn(list, "remind_when");
        for (std::int32_t i = 0; i < list.RowCount(); ++i)
            backup.Events.push_back({list.Cell(i, cDate).AsDateTime(),
                                     list.Cell(i, cDescription).AsString(),
                                     list.Cell(i, cWhen).AsFloat()});
        // While loads are held, nothing is stored or committed, and LoadedBackup is replaced as a
        // whole.
        if (DataModuleReminder->HoldLoadedBackup)
            DataModuleReminder->LoadedBackup = std::move(backup);
        else
            StoreReminderBackup(backup);
        // The version is stored only after the backup was kept without a fault.
        CheckLatestVersion(answer);
    }
    ReportDone(r);
}

} // namespace riz
