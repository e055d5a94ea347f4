#pragma once

#include "data/clientdataset.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace riz {

class TDataModuleCust;

// The reminder list of every profile.
// An event of the reminder list as the service's backup holds it.
struct TReminderEvent
{
    TDateTime RemindDate = 0;
    std::string Description;
    double RemindWhen = 0; // days before
    bool operator==(const TReminderEvent&) const = default;
    auto operator<=>(const TReminderEvent&) const = default;
};

// The reminder list as the service's backup sends it: the five reminder options of the
// profile (in the order of ReminderOptionNames) and the events.
struct TReminderBackup
{
    std::array<bool, 5> Options{};
    std::vector<TReminderEvent> Events;
};

class TDataModuleReminder final
{
public:
    TDataModuleReminder(const std::string& dataDir, TDataModuleCust& cust);
    ~TDataModuleReminder();
    TDataModuleReminder(const TDataModuleReminder&) = delete;
    TDataModuleReminder& operator=(const TDataModuleReminder&) = delete;

    static const char* const kReminderFileName; // "reminder_list.0.94.1cds"

    TClientDataSet CDSReminder{"CDSReminder"};

    // Opens the reminder list; after an upgrade the file is written at once.
    void OpenReminderList();
    void CommitReminderList();

    const std::string& ReminderFile() const { return m_file; }

    int CustomerId = -1;

    // The logged-in profile's events in their order.
    std::vector<TReminderEvent> Events() const;
    // The logged-in profile's events become these, numbered 1, 2, 3 ... in their order, so
    // that the reminder page tells them apart by REMINDER_ID. Not written.
    void ReplaceEvents(const std::vector<TReminderEvent>& events);
    // While set, a load of the service's backup (50462) changes neither the events nor the
    // options and keeps what the service sent in LoadedBackup, for a caller that decides
    // itself whether it replaces the local list.
    bool HoldLoadedBackup = false;
    std::optional<TReminderBackup> LoadedBackup;

    // The largest REMINDER_ID of the profile's events, as NextReminderId (organizer) worked it
    // out while CDSReminder's Generation was the one kept here; any other change of the table
    // makes it look again. AddEvent keeps it up to date across its own post.
    struct TKnownId
    {
        std::uint64_t Generation = ~std::uint64_t(0);
        int Largest = 0;
    };
    TKnownId KnownLargestId;

private:
    void CustomerSelected(int customerId);
    void CustomerDeleted(int customerId);

    TDataModuleCust& m_cust;
    std::string m_file;
};

extern TDataModuleReminder* DataModuleReminder;

} // namespace riz
