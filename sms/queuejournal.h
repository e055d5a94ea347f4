#pragma once

#include "platform/datetime.h"

#include <optional>
#include <string>

namespace riz {

// The queue row a queue run is sending: whose, which, and the request time of the try.
struct TQueueSending
{
    int CustomerId = -1;
    int QueueId = 0;
    TDateTime Stamp = 0;
};

// A small file beside the tables that names the queue row whose send is under way. It is
// written (and synced) before the request leaves and removed once the row's history row and
// the queue without it are written; a run that dies in between leaves it behind, and the next
// run sends that row again with the same request time.
class TQueueJournal final
{
public:
    explicit TQueueJournal(std::string path) : m_path(std::move(path)) {}

    std::optional<TQueueSending> Read() const;
    // Throws std::runtime_error when the file cannot be written.
    void Write(const TQueueSending& sending);
    void Clear();

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The journal of the logged-in profile in the data folder (DataModuleSMS's files).
TQueueJournal QueueJournal();

} // namespace riz
