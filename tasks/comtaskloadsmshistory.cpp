#include "tasks/comtaskloadsmshistory.h"

#include "data/datamodulesms.h"
#include "data/datasetutils.h"
#include "platform/strings.h"
#include "protocol/cserror.h"
#include "tasks/answertable.h"

#include <cstdint>
#include <string_view>

namespace riz {

void TComTaskLoadSMSHistory::AssembleDataString(TCSDataString& message)
{
    SetHeader(message, "LOAD_SMS_HISTORY", "1.00");
    AddLogin(message);
}

namespace {

constexpr std::uint32_t kNoRow = static_cast<std::uint32_t>(-1);

// Texts of the rows one after the other in one buffer, in the answer's order: a walk over them
// costs far less than one over the table's cells, which lie hundreds of bytes apart.
class TRowTexts final
{
public:
    explicit TRowTexts(std::size_t rows) { m_end.reserve(rows); }
    // Room for chars bytes, so that the buffer is not moved while it fills.
    void Reserve(std::size_t chars) { m_chars.reserve(chars); }

    std::string& Buffer() { return m_chars; }
    // Ends the text of the next row at the buffer's end.
    void EndRow() { m_end.push_back(m_chars.size()); }

    std::string_view operator[](std::size_t row) const
    {
        const std::size_t begin = row == 0 ? 0 : m_end[row - 1];
        return std::string_view(m_chars).substr(begin, m_end[row] - begin);
    }

private:
    std::string m_chars;
    std::vector<std::size_t> m_end;
};

// An id as a number for the index: an id of digits only (the service's ids are numbers) is
// its value and its length, so that "007" and "7" stay apart; no other id has the top bit
// clear. Any other id is its hash with the top bit set, and equal keys are then confirmed by
// the texts.
struct TIdKey
{
    std::uint64_t Value = 0;
    bool Exact = false; // equal keys are equal ids
};

TIdKey KeyOf(std::string_view id)
{
    constexpr std::size_t kMaxDigits = 17; // 10^17 * 32 stays below 2^62
    if (!id.empty() && id.size() <= kMaxDigits) {
        std::uint64_t value = 0;
        bool digits = true;
        for (const char c : id) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits)
            return {value * 32 + id.size(), true};
    }
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const char c : id)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return {h | (1ull << 63), false};
}

// The rows by their ids: open addressing over the keys, so that a probe touches the slots
// alone (and the id texts only for ids that are not plain numbers). Gives the first row of an
// id, as a search from the top of the answer would find it.
class TIdIndex final
{
public:
    TIdIndex(std::size_t rows, const TRowTexts& ids) : m_ids(ids)
    {
        std::size_t size = 16;
        while (size < rows * 2)
            size *= 2;
        m_slots.assign(size, TSlot{});
        m_mask = size - 1;
    }

    // The first row with the id of row; row itself when it is the first.
    std::uint32_t FirstOrAdd(std::uint32_t row)
    {
        const std::string_view id = m_ids[row];
        const TIdKey key = KeyOf(id);
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & m_mask) {
            TSlot& s = m_slots[slot];
            if (s.row == kNoRow) {
                s = TSlot{key.Value, row};
                return row;
            }
            if (s.key == key.Value && (key.Exact || m_ids[s.row] == id))
                return s.row;
        }
    }

    std::uint32_t Find(std::string_view id) const
    {
        const TIdKey key = KeyOf(id);
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & m_mask) {
            const TSlot& s = m_slots[slot];
            if (s.row == kNoRow)
                return kNoRow;
            if (s.key == key.Value && (key.Exact || m_ids[s.row] == id))
                return s.row;
        }
    }

private:
    struct TSlot
    {
        std::uint64_t key = 0;
        std::uint32_t row = kNoRow;
    };

    std::size_t SlotOf(const TIdKey& key) const
    {
        const std::uint64_t h = key.Value * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 32)) & m_mask;
    }

    const TRowTexts& m_ids;
    std::vector<TSlot> m_slots;
    std::size_t m_mask = 0;
};

} // namespace

std::vector<THistoryMessage> BuildHistoryMessages(const TCSTable& history)
{
    const std::int32_t cId = RequiredColumn(history, "queue_id");
    const std::int32_t cNext = RequiredColumn(history, "next_queue_id");
    const std::int32_t cText = RequiredColumn(history, "text");
    const std::uint32_t rows = static_cast<std::uint32_t>(history.RowCount());

    // One pass down the answer: each row's id, next id and text decoded into buffers of their
    // own, so that the cells are read once and in order. A text that does not decode is a
    // fault only when its row is used, as before; an id or next id that does not decode is
    // one at once.
    TRowTexts ids(rows), nexts(rows), texts(rows);
    {
        // The coded sizes, which the decoded texts do not exceed.
        std::size_t idChars = 0, nextChars = 0, textChars = 0;
        for (std::int32_t row = 0; row < static_cast<std::int32_t>(rows); ++row) {
            idChars += history.CodedCell(row, cId).size();
            nextChars += history.CodedCell(row, cNext).size();
            textChars += history.CodedCell(row, cText).size();
        }
        ids.Reserve(idChars);
        nexts.Reserve(nextChars);
        texts.Reserve(textChars);
    }
    std::vector<bool> badText(rows, false);
    for (std::uint32_t i = 0; i < rows; ++i) {
        const std::int32_t row = static_cast<std::int32_t>(i);
        coding::AppendDecodedText(ids.Buffer(), history.CodedCell(row, cId));
        ids.EndRow();
        coding::AppendDecodedText(nexts.Buffer(), history.CodedCell(row, cNext));
        nexts.EndRow();
        std::string& buffer = texts.Buffer();
        const std::size_t begin = buffer.size();
        try {
            coding::AppendDecodedText(buffer, history.CodedCell(row, cText));
        } catch (const ECSError&) {
            buffer.resize(begin);
            badText[i] = true;
        }
        texts.EndRow();
    }
    const auto text = [&](std::uint32_t row) {
        if (badText[row])
            throw ECSError(1003);
        return texts[row];
    };

    TIdIndex index(rows, ids);
    std::vector<std::uint32_t> first(rows); // the first row with the id of this row
    for (std::uint32_t i = 0; i < rows; ++i)
        first[i] = index.FirstOrAdd(i);
    std::vector<std::uint32_t> nextRow(rows, kNoRow); // the row of the next part; none at the end
    for (std::uint32_t i = 0; i < rows; ++i) {
        const std::string_view next = nexts[i];
        if (!next.empty())
            nextRow[i] = index.Find(next); // none when the next part is not in the answer
    }

    // A row that starts a message is the first row of its id (a later row with the same id finds
    // that first row taken), and a chain leads to first rows only. So "taken" and "in this chain"
    // can be marked on rows, and a row met twice in one chain is a loop.
    //
    // A chain that reaches the first row of a message built before, whose chain ended without a
    // loop, goes on exactly as that message (none of its rows can be in this chain's part before
    // it, or that message would have looped back): its texts and ids are taken over as they
    // stand in that message, in one piece each, instead of part by part from all over the
    // answer. Answers listing later parts before their first part have many such chains.
    std::vector<bool> taken(rows, false);
    std::vector<std::uint32_t> chainOf(rows, kNoRow);
    std::vector<std::uint32_t> messageAt(rows, kNoRow); // the message a row starts, loop-free
    std::vector<std::uint32_t> parts;
    std::vector<THistoryMessage> messages;
    for (std::uint32_t i = 0; i < rows; ++i) {
        if (taken[first[i]])
            continue; // a later part of a message already taken
        // The chain first, so that the message's texts are sized once.
        parts.assign(1, i);
        chainOf[i] = i;
        std::size_t textSize = text(i).size();
        std::size_t idsSize = ids[i].size() + 1;
        std::uint32_t rest = kNoRow; // the message this chain goes on as
        std::uint32_t row = nextRow[i];
        for (; row != kNoRow && chainOf[row] != i; row = nextRow[row]) {
            if (messageAt[row] != kNoRow) {
                rest = messageAt[row];
                textSize += 1 + messages[rest].Text.size();
                idsSize += messages[rest].QueueIds.size();
                break;
            }
            chainOf[row] = i;
            parts.push_back(row);
            textSize += 1 + text(row).size();
            idsSize += ids[row].size() + 1;
        }
        THistoryMessage m;
        m.FirstRow = static_cast<std::int32_t>(i);
        m.Text.reserve(textSize);
        m.QueueIds.reserve(idsSize);
        for (const std::uint32_t part : parts) {
            if (part != i)
                m.Text += ' ';
            m.Text.append(text(part));
            m.QueueIds.append(ids[part]).append(",");
            taken[part] = true;
        }
        if (rest != kNoRow) {
            m.Text += ' ';
            m.Text += messages[rest].Text;
            m.QueueIds += messages[rest].QueueIds;
        }
        if (row == kNoRow || rest != kNoRow)
            messageAt[i] = static_cast<std::uint32_t>(messages.size());
        messages.push_back(std::move(m));
    }
    return messages;
}

void StoreSMSHistory(const TCSTable& history)
{
    const std::int32_t cSender = RequiredColumn(history, "sender");
    const std::int32_t cReceiver = RequiredColumn(history, "receiver");
    const std::int32_t cType = RequiredColumn(history, "sms_type");
    const std::int32_t cTree = RequiredColumn(history, "tree");
    const std::int32_t cDate = RequiredColumn(history, "sent_date");
    std::vector<THistoryMessage> messages = BuildHistoryMessages(history);

    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& table = sms.CDSSMSHistory;
    // In one pass: one deletion after another moves the rows behind each, and another
    // profile's history usually lies behind this one's.
    DeleteAllRows(table);
    const std::string logoText = LoadStr(52035);
    const std::string soundText = LoadStr(52037);
    const std::string sentFolder = LoadStr(52003) + ";";
    const std::string birthdayFolder = LoadStr(52004) + ";";
    const std::string eventFolder = LoadStr(52005) + ";";
    const int fSender = table.FindField("SMS_SENDER");
    const int fReceiver = table.FindField("RECEIVER");
    const int fDate = table.FindField("SENT_DATE");
    const int fIds = table.FindField("QUEUE_IDS");
    const int fText = table.FindField("SMS_TEXT");
    const int fTree = table.FindField("TREE");
    // The texts are handed over as values of their own, not copied once more on the way.
    const auto set = [&table](int field, std::string text) {
        table.Fields(field).SetValue(TValue(std::move(text)));
    };
    std::string typeScratch;
    for (THistoryMessage& m : messages) {
        const std::int32_t row = m.FirstRow;
        const std::string_view type =
            coding::DecodedTextView(history.CodedCell(row, cType), typeScratch);
        std::string tree = coding::DecodeText(history.CodedCell(row, cTree));
        if (tree.empty()) {
            if (type == "event")
                tree = eventFolder;
            else if (type == "birthday")
                tree = birthdayFolder;
            else
                tree = sentFolder;
        }
        table.Append();
        set(fSender, coding::DecodeText(history.CodedCell(row, cSender)));
        set(fReceiver, coding::DecodeText(history.CodedCell(row, cReceiver)));
        table.Fields(fDate).SetAsDateTime(coding::DecodeDateTime(history.CodedCell(row, cDate)));
        set(fIds, std::move(m.QueueIds));
        if (type == "logo")
            table.Fields(fText).SetAsString(logoText);
        else if (type == "sound")
            table.Fields(fText).SetAsString(soundText);
        else
            set(fText, std::move(m.Text));
        set(fTree, std::move(tree));
        table.Post();
    }
    sms.RebuildFolderTable();
}

void TComTaskLoadSMSHistory::AnalyseResult(TCSDataString& answer)
{
    const int r = answer.GetParam("rslt").AsInt();
    if (r == 0) {
        StoreSMSHistory(answer.GetParam("history").AsTable());
        DataModuleSMS->CommitMessageTables();
        CheckLatestVersion(answer);
    }
    ReportDone(r);
}

} // namespace riz
