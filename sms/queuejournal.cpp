/*
 * Keeps the send journal as an INI file with one section per record. Every change reads all
 * records with ReadAll, edits the list in memory and hands it to WriteAll. WriteAll rewrites the
 * whole file beside the old one and renames it into place, or deletes the file when no record is
 * left. Sections are renumbered on each write, so a record's section name says nothing lasting
 * about it. Texts that can hold line breaks are stored as hex and times in a round-trip form, so a
 * record reads back as it was written.
 */
#include "sms/queuejournal.h"

#include "data/datamodulesms.h"
#include "platform/inifile.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace riz {
namespace {

// The first record in the section an older version wrote its only one to, the others after.
constexpr const char* kSection = "sending";

// Index 0 gives "sending"; index 2 gives "sending.2".
std::string SectionName(std::size_t index)
{
    return index == 0 ? std::string(kSection) : std::string(kSection) + "." + std::to_string(index);
}

// Texts with line breaks and any byte, on one line of the file.
std::string Encoded(const std::string& text)
{
    return QByteArray::fromStdString(text).toHex().toStdString();
}

std::string Decoded(const std::string& text)
{
    return QByteArray::fromHex(QByteArray::fromStdString(text)).toStdString();
}

// A time with every digit: the request is built from it again.
std::string Exact(double value)
{
    char text[32];
    // to_chars writes the shortest form that reads back to the same double. If it fails, the
    // result is empty, which ReadExact rejects.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

bool ReadExact(const std::string& text, double& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a non-empty text that is a number up to its last character counts. "12.5x" fails even
    // though a number was read from its start.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool SameRecord(const TQueueSending& a, const TQueueSending& b)
{
    // Records of different customers never match. When both have fingerprints, those alone decide;
    // otherwise a shared non-zero queue id does. So two page sends without fingerprints (queue id
    // 0) never match.
    if (a.CustomerId != b.CustomerId)
        return false;
    if (!a.Fingerprint.empty() && !b.Fingerprint.empty())
        return a.Fingerprint == b.Fingerprint;
    return a.QueueId != 0 && a.QueueId == b.QueueId;
}

} // namespace

std::vector<TQueueSending> TQueueJournal::ReadAll() const
{
    std::vector<TQueueSending> records;
    std::error_code error;
    if (!std::filesystem::exists(m_path, error))
        return records;
    const TIniFile file(m_path);
    for (const std::string& section : file.Sections()) {
        // Any section whose name begins with "sending" is read, including the single section of an
        // older file.
        if (section.rfind(kSection, 0) != 0)
            continue;
        TQueueSending s;
        s.CustomerId = file.ReadInteger(section, "customer", -1);
        s.QueueId = file.ReadInteger(section, "queue_id", 0);
        s.Fingerprint = file.ReadString(section, "fingerprint", "");
        s.Cancelled = file.ReadBool(section, "cancelled", false);
        const bool stampRead = ReadExact(file.ReadString(section, "stamp", ""), s.Stamp);
        // A record is skipped if it has no usable customer, queue id or stamp, or if nothing
        // identifies it (queue id 0 and no fingerprint). Such a section disappears at the next
        // write.
        if (s.CustomerId < 0 || s.QueueId < 0 || !stampRead ||
            (s.QueueId == 0 && s.Fingerprint.empty()))
            continue;
        s.Message.Sender = Decoded(file.ReadString(section, "sender", ""));
        s.Message.Receiver = Decoded(file.ReadString(section, "receiver", ""));
        s.Message.Text = Decoded(file.ReadString(section, "text", ""));
        s.Message.SendOption = QueueSendOption(file.ReadString(section, "send_option", ""));
        s.Message.OptionType = file.ReadString(section, "option_type", "");
        s.Message.OptionName = Decoded(file.ReadString(section, "option_name", ""));
        s.Message.OwnLogoData = Decoded(file.ReadString(section, "own_logo_data", ""));
        // A missing or unreadable send date leaves 0, which the message reads as "send now".
        ReadExact(file.ReadString(section, "send_date", "0"), s.Message.SendDate);
        s.Message.DontSplit = file.ReadBool(section, "dont_split", false);
        s.Message.Free = file.ReadBool(section, "free", false);
        s.Message.OwnLogo = file.ReadBool(section, "own_logo", false);
        s.Message.OptionId = file.ReadInteger(section, "option_id", 0);
        records.push_back(std::move(s));
    }
    return records;
}

std::optional<TQueueSending> TQueueJournal::Read() const
{
    std::vector<TQueueSending> records = ReadAll();
    if (records.empty())
        return std::nullopt;
    return records.front();
}

void TQueueJournal::Write(const TQueueSending& sending)
{
    std::vector<TQueueSending> records = ReadAll();
    // A record for the same send is replaced. The new one goes to the end of the list, so its
    // section name may change.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const TQueueSending& r) { return SameRecord(r, sending); }),
                  records.end());
    records.push_back(sending);
    WriteAll(records);
}

void TQueueJournal::Remove(const std::string& fingerprint)
{
    std::vector<TQueueSending> records = ReadAll();
    // An empty fingerprint also matches the records of older files, which carry none.
    const auto end = std::remove_if(records.begin(), records.end(), [&](const TQueueSending& r) {
        return r.Fingerprint == fingerprint;
    });
    // If nothing matched, the file is left untouched.
    if (end == records.end())
        return;
    records.erase(end, records.end());
    WriteAll(records);
}

void TQueueJournal::RemoveQueueRow(int customerId, int queueId)
{
    std::vector<TQueueSending> records = ReadAll();
    const auto end = std::remove_if(records.begin(), records.end(), [&](const TQueueSending& r) {
        return r.CustomerId == customerId && r.QueueId == queueId;
    });
    if (end == records.end())
        return;
    records.erase(end, records.end());
    WriteAll(records);
}

void TQueueJournal::Clear()
{
    std::error_code error;
    // Errors are ignored, including a missing file.
    std::filesystem::remove(m_path, error);
}

void TQueueJournal::WriteAll(const std::vector<TQueueSending>& records)
{
    if (records.empty()) {
        Clear();
        return;
    }
    // Written whole beside the journal, synced, and then put in its place: a crash leaves the
    // old records or the new ones.
    const std::string next = m_path + ".new";
    std::error_code error;
    // A temporary file left over from an interrupted write is discarded first, so the new file
    // starts empty.
    std::filesystem::remove(next, error);
    {
        TIniFile file(next);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TQueueSending& s = records[i];
            const std::string section = SectionName(i);
            file.WriteInteger(section, "customer", s.CustomerId);
            file.WriteInteger(section, "queue_id", s.QueueId);
            file.WriteString(section, "stamp", Exact(s.Stamp));
            if (!s.Fingerprint.empty())
                file.WriteString(section, "fingerprint", s.Fingerprint);
            if (s.Cancelled)
                file.WriteBool(section, "cancelled", true);
            // Only page sends keep their message in the journal. A queue row's message stays in
            // the queue table, and reading such a record gives default message fields.
            if (s.QueueId == 0) {
                file.WriteString(section, "sender", Encoded(s.Message.Sender));
                file.WriteString(section, "receiver", Encoded(s.Message.Receiver));
                file.WriteString(section, "text", Encoded(s.Message.Text));
                file.WriteString(section, "send_date", Exact(s.Message.SendDate));
                file.WriteBool(section, "dont_split", s.Message.DontSplit);
                file.WriteBool(section, "free", s.Message.Free);
                file.WriteString(section, "send_option", s.Message.SendOption);
                file.WriteInteger(section, "option_id", s.Message.OptionId);
                file.WriteString(section, "option_type", s.Message.OptionType);
                file.WriteString(section, "option_name", Encoded(s.Message.OptionName));
                file.WriteBool(section, "own_logo", s.Message.OwnLogo);
                if (s.Message.OwnLogo)
                    file.WriteString(section, "own_logo_data", Encoded(s.Message.OwnLogoData));
            }
        }
        file.UpdateFile(); // a synced replace
    }
    // Only a failed rename is an error, and it throws. So Write never returns as if the record
    // were stored when it is not.
    std::filesystem::rename(next, m_path, error);
    if (error)
        throw std::runtime_error("the send journal cannot be written: " + error.message());
}

// For customer 7 the journal is "sending.7.journal" in the data folder.
TQueueJournal QueueJournal()
{
    // One per profile: a profile's queue run leaves another's unfinished row alone.
    return TQueueJournal(DataModuleSMS->FilePath(
        "sending." + std::to_string(DataModuleSMS->CustomerId) + ".journal"));
}

} // namespace riz
