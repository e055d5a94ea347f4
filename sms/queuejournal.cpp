#include "sms/queuejournal.h"

#include "data/datamodulesms.h"
#include "platform/inifile.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace riz {
namespace {

constexpr const char* kSection = "sending";

} // namespace

std::optional<TQueueSending> TQueueJournal::Read() const
{
    std::error_code error;
    if (!std::filesystem::exists(m_path, error))
        return std::nullopt;
    const TIniFile file(m_path);
    TQueueSending sending;
    sending.CustomerId = file.ReadInteger(kSection, "customer", -1);
    sending.QueueId = file.ReadInteger(kSection, "queue_id", 0);
    // The time with every digit: the request is built from it again.
    const std::string stamp = file.ReadString(kSection, "stamp", "");
    const auto [end, ec] =
        std::from_chars(stamp.data(), stamp.data() + stamp.size(), sending.Stamp);
    if (sending.CustomerId < 0 || sending.QueueId <= 0 || ec != std::errc() ||
        end != stamp.data() + stamp.size())
        return std::nullopt;
    return sending;
}

void TQueueJournal::Write(const TQueueSending& sending)
{
    TIniFile file(m_path);
    file.WriteInteger(kSection, "customer", sending.CustomerId);
    file.WriteInteger(kSection, "queue_id", sending.QueueId);
    char stamp[32];
    const auto [end, ec] = std::to_chars(stamp, stamp + sizeof stamp, sending.Stamp);
    file.WriteString(kSection, "stamp", std::string(stamp, ec == std::errc() ? end : stamp));
    file.UpdateFile(); // a synced replace
}

void TQueueJournal::Clear()
{
    std::error_code error;
    std::filesystem::remove(m_path, error);
}

TQueueJournal QueueJournal()
{
    // One per profile: a profile's queue run leaves another's unfinished row alone.
    return TQueueJournal(DataModuleSMS->FilePath(
        "sending." + std::to_string(DataModuleSMS->CustomerId) + ".journal"));
}

} // namespace riz
