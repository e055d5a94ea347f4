#pragma once

#include "platform/datetime.h"
#include "sms/pagemessage.h"

#include <optional>
#include <string>
#include <vector>

namespace riz {

// One send whose answer has not been stored yet: whose, which queue row (0: a message sent
// from the page or the command line), the request time of its first try, and what the request
// carried (a digest of the send values and receiver rows). Page sends also keep their message,
// so that the next start can put it where the user finds it.
struct TQueueSending
{
    int CustomerId = -1;
    int QueueId = 0;
    TDateTime Stamp = 0;
    std::string Fingerprint; // empty in a file of an older version: the queue row alone names it
    // "Abbrechen" was chosen while the answer was awaited: the user decides what happens next.
    bool Cancelled = false;
    // Of a send that was no queue row: the queue row it becomes at the next start.
    TPageMessage Message;
};

// A small file beside the tables that records every send under way. A record is written (and
// synced) before the request leaves and removed once the answer is stored: a send that dies in
// between, or whose answer was lost and the wait cancelled, leaves it behind, and the next send
// of the same message goes with the same request time, which the service answers from its
// record of answered requests instead of carrying it out twice.
class TQueueJournal final
{
public:
    explicit TQueueJournal(std::string path) : m_path(std::move(path)) {}

    std::vector<TQueueSending> ReadAll() const;
    // The first record, as an older version wrote its only one.
    std::optional<TQueueSending> Read() const;
    // Adds the record, replacing one of the same fingerprint (or of the same queue row without
    // one). Throws std::runtime_error when the file cannot be written.
    void Write(const TQueueSending& sending);
    // Removes the records of that fingerprint, or of that queue row.
    void Remove(const std::string& fingerprint);
    void RemoveQueueRow(int customerId, int queueId);
    void Clear();

    const std::string& Path() const { return m_path; }

private:
    void WriteAll(const std::vector<TQueueSending>& records);

    std::string m_path;
};

// The journal of the logged-in profile in the data folder (DataModuleSMS's files).
TQueueJournal QueueJournal();

} // namespace riz
