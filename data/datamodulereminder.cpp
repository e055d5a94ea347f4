/*
 * Keeps every profile's reminder events in one table file and shows only the selected profile's
 * rows. The constructor defines the five fields, stamps each inserted row with CustomerId and
 * subscribes to the customer module's selected and deleted notices, which the destructor
 * withdraws. CustomerSelected filters the table, so Events and ReplaceEvents see the selected
 * profile's visible rows. CustomerDeleted drops a profile's rows. Both notices do nothing until
 * OpenReminderList has made the table active.
 */
#include "data/datamodulereminder.h"

#include "data/datamodulecust.h"
#include "data/datasetutils.h"
#include "data/tablesupport.h"

namespace riz {

TDataModuleReminder* DataModuleReminder = nullptr;

const char* const TDataModuleReminder::kReminderFileName = "reminder_list.0.94.1cds";

TDataModuleReminder::TDataModuleReminder(const std::string& dataDir, TDataModuleCust& cust)
    : m_cust(cust), m_file(dataDir + "/" + kReminderFileName)
{
    CDSReminder.FieldDefs = {IntField("REMINDER_ID"), IntField("CUSTOMER_ID"),
                             DateTimeField("REMIND_DATE"), StrField("DESCRIPTION", 200),
                             FloatField("REMIND_WHEN")};
    // CustomerId is read when a row is inserted, not when the hook is set, so a new row carries
    // the profile selected at that moment, or -1 before any selection.
    CDSReminder.AfterInsert = [this](TClientDataSet& t) {
        t.FieldByName("CUSTOMER_ID").SetAsInteger(CustomerId);
    };
    m_cust.AddCustomerSelectedListener([this](int id) { CustomerSelected(id); }, this);
    m_cust.AddCustomerDeletedListener([this](int id) { CustomerDeleted(id); }, this);
}

TDataModuleReminder::~TDataModuleReminder()
{
    // The lambdas given to the customer module capture this, so they must be withdrawn here, or a
    // later notice would call into a destroyed module.
    m_cust.RemoveListeners(this);
}

void TDataModuleReminder::OpenReminderList()
{
    // A true result marks a file upgraded on reading, which is written back at once.
    if (OpenWrittenTable(CDSReminder, m_file))
        CommitReminderList();
}

void TDataModuleReminder::CommitReminderList()
{
    CDSReminder.SaveToFile(m_file);
}

std::vector<TReminderEvent> TDataModuleReminder::Events() const
{
    std::vector<TReminderEvent> events;
    // Before the table is opened the list is empty.
    if (!CDSReminder.Active())
        return events;
    const int date = CDSReminder.FindField("REMIND_DATE");
    const int description = CDSReminder.FindField("DESCRIPTION");
    const int when = CDSReminder.FindField("REMIND_WHEN");
    for (int i = 0; i < CDSReminder.RecordCount(); ++i) {
        const TRow& row = CDSReminder.VisibleRow(i);
        TReminderEvent& event = events.emplace_back();
        // A cell not holding the expected kind of value leaves the event's default 0 or empty
        // text.
        if (const auto* d = std::get_if<double>(&row.Values[date]))
            event.RemindDate = *d;
        if (const auto* text = std::get_if<std::string>(&row.Values[description]))
            event.Description = *text;
        if (const auto* days = std::get_if<double>(&row.Values[when]))
            event.RemindWhen = *days;
    }
    return events;
}

void TDataModuleReminder::ReplaceEvents(const std::vector<TReminderEvent>& events)
{
    DeleteAllRows(CDSReminder);
    // Numbering restarts on each call, so three events become REMINDER_ID 1, 2, 3 whatever ids the
    // rows had before. CUSTOMER_ID comes from the AfterInsert hook, and nothing is written until
    // CommitReminderList.
    std::int32_t id = 0;
    for (const TReminderEvent& event : events) {
        CDSReminder.Append();
        CDSReminder.FieldByName("REMINDER_ID").SetAsInteger(++id);
        CDSReminder.FieldByName("REMIND_DATE").SetAsDateTime(event.RemindDate);
        CDSReminder.FieldByName("DESCRIPTION").SetAsString(event.Description);
        CDSReminder.FieldByName("REMIND_WHEN").SetAsFloat(event.RemindWhen);
        CDSReminder.Post();
    }
}

void TDataModuleReminder::CustomerSelected(int customerId)
{
    // The id is kept even while the table is inactive, so rows inserted later still get it.
    CustomerId = customerId;
    if (CDSReminder.Active())
        CDSReminder.SetFilter(FieldEquals("CUSTOMER_ID", customerId));
}

void TDataModuleReminder::CustomerDeleted(int customerId)
{
    // Only the table in memory changes; the file is written by CommitReminderList.
    if (CDSReminder.Active())
        DeleteCustomerRows(CDSReminder, customerId);
}

} // namespace riz
