#include "tasks/comtaskloadsmshistory.h"

#include "data/datamodulesms.h"
#include "platform/strings.h"
#include "protocol/cserror.h"
#include "tasks/answertable.h"

#include <deque>
#include <string_view>

namespace riz {

void TComTaskLoadSMSHistory::AssembleDataString(TCSDataString& message)
{
    SetHeader(message, "LOAD_SMS_HISTORY", "1.00");
    AddLogin(message);
}

namespace {

// The rows' ids by their text: open addressing, each slot a row and the id's hash, the ids
// themselves compared in place. Gives the first row of an id, as a search from the top of the
// answer would find it.
class TIdIndex final
{
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit TIdIndex(const std::vector<std::string_view>& ids) : m_ids(ids)
    {
        std::size_t size = 16;
        while (size < ids.size() * 2)
            size *= 2;
        m_slots.assign(size, TSlot{});
        m_mask = size - 1;
    }

    // The first row with the id of row; row itself when it is the first.
    std::size_t FirstOrAdd(std::size_t row)
    {
        const std::string_view id = m_ids[row];
        const std::uint64_t hash = Hash(id);
        std::size_t slot = hash & m_mask;
        for (;; slot = (slot + 1) & m_mask) {
            TSlot& s = m_slots[slot];
            if (s.row == kNone) {
                s = TSlot{row, hash};
                return row;
            }
            if (s.hash == hash && m_ids[s.row] == id)
                return s.row;
        }
    }

    std::size_t Find(std::string_view id) const
    {
        const std::uint64_t hash = Hash(id);
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const TSlot& s = m_slots[slot];
            if (s.row == kNone)
                return kNone;
            if (s.hash == hash && m_ids[s.row] == id)
                return s.row;
        }
    }

private:
    struct TSlot
    {
        std::size_t row = kNone;
        std::uint64_t hash = 0;
    };

    // FNV-1a: the ids are short digit strings.
    static std::uint64_t Hash(std::string_view id)
    {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : id)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h ^ (h >> 29);
    }

    const std::vector<std::string_view>& m_ids;
    std::vector<TSlot> m_slots;
    std::size_t m_mask = 0;
};

} // namespace

std::vector<THistoryMessage> BuildHistoryMessages(const TCSTable& history)
{
    const std::int32_t cId = RequiredColumn(history, "queue_id");
    const std::int32_t cNext = RequiredColumn(history, "next_queue_id");
    const std::int32_t cText = RequiredColumn(history, "text");
    const std::size_t rows = static_cast<std::size_t>(history.RowCount());
    const auto cell = [&history](std::size_t row, std::int32_t column) -> const TCSParam& {
        return history.Cell(static_cast<std::int32_t>(row), column);
    };

    // Each id decoded once, and not copied where it has no escapes (the usual case): the index
    // then refers to the cells' own texts. It gives the first row of an id, as a search from
    // the top of the answer would find it.
    std::deque<std::string> escapedIds; // decoded ids that had escapes; the deque keeps them put
    std::string scratch;
    const auto idOf = [&](std::size_t row, std::int32_t column) -> std::string_view {
        const std::string_view id = coding::DecodedTextView(cell(row, column).Value, scratch);
        if (id.data() != scratch.data())
            return id;
        return escapedIds.emplace_back(id);
    };
    std::vector<std::string_view> ids(rows);
    for (std::size_t i = 0; i < rows; ++i)
        ids[i] = idOf(i, cId);
    TIdIndex index(ids);
    std::vector<std::size_t> first(rows); // the first row with the id of this row
    for (std::size_t i = 0; i < rows; ++i)
        first[i] = index.FirstOrAdd(i);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> nextRow(rows, kNone); // the row of the next part; none at the end
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string_view next = coding::DecodedTextView(cell(i, cNext).Value, scratch);
        if (next.empty())
            continue;
        nextRow[i] = index.Find(next); // none when the next part is not in the answer
    }
    // The texts decoded in one pass down the answer into one buffer: the chains then visit
    // the rows in the answer's order of parts, and a walk over the compact texts costs far
    // less than one over the table's cells.
    // A text that does not decode is a fault only when its row is used, as before.
    std::string texts;
    std::size_t codedSize = 0; // decoding never lengthens
    for (std::size_t i = 0; i < rows; ++i)
        codedSize += cell(i, cText).Value.size();
    texts.reserve(codedSize);
    std::vector<std::size_t> textEnd(rows);
    std::vector<bool> badText(rows, false);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t begin = texts.size();
        try {
            coding::AppendDecodedText(texts, cell(i, cText).Value);
        } catch (const ECSError&) {
            texts.resize(begin);
            badText[i] = true;
        }
        textEnd[i] = texts.size();
    }
    const auto text = [&](std::size_t row) {
        if (badText[row])
            throw ECSError(1003);
        const std::size_t begin = row == 0 ? 0 : textEnd[row - 1];
        return std::string_view(texts).substr(begin, textEnd[row] - begin);
    };

    // A row that starts a message is the first row of its id (a later row with the same id finds
    // that first row taken), and a chain leads to first rows only. So "taken" and "in this chain"
    // can be marked on rows, and a row met twice in one chain is a loop.
    std::vector<bool> taken(rows, false);
    std::vector<std::size_t> chainOf(rows, kNone);
    std::vector<std::size_t> parts;
    std::vector<THistoryMessage> messages;
    for (std::size_t i = 0; i < rows; ++i) {
        if (taken[first[i]])
            continue; // a later part of a message already taken
        // The chain first, so that the message's texts are sized once.
        parts.assign(1, i);
        chainOf[i] = i;
        std::size_t textSize = text(i).size();
        std::size_t idsSize = ids[i].size() + 1;
        for (std::size_t row = nextRow[i]; row != kNone && chainOf[row] != i; row = nextRow[row]) {
            chainOf[row] = i;
            parts.push_back(row);
            textSize += 1 + text(row).size();
            idsSize += ids[row].size() + 1;
        }
        THistoryMessage m;
        m.FirstRow = static_cast<std::int32_t>(i);
        m.Text.reserve(textSize);
        m.QueueIds.reserve(idsSize);
        for (const std::size_t row : parts) {
            if (row != i)
                m.Text += ' ';
            m.Text.append(text(row));
            m.QueueIds.append(ids[row]).append(",");
            taken[row] = true;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

namespace {

// Deletes the visible rows from the last one: each deletion then costs the same, whatever the
// size of the table.
void DeleteVisibleRowsFromLast(TClientDataSet& table)
{
    while (table.RecordCount() > 0) {
        table.Last();
        table.Delete();
    }
}

} // namespace

void StoreSMSHistory(const TCSTable& history)
{
    const std::int32_t cSender = RequiredColumn(history, "sender");
    const std::int32_t cReceiver = RequiredColumn(history, "receiver");
    const std::int32_t cType = RequiredColumn(history, "sms_type");
    const std::int32_t cTree = RequiredColumn(history, "tree");
    const std::int32_t cDate = RequiredColumn(history, "sent_date");
    const std::vector<THistoryMessage> messages = BuildHistoryMessages(history);

    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& table = sms.CDSSMSHistory;
    DeleteVisibleRowsFromLast(table);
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
    for (const THistoryMessage& m : messages) {
        const std::int32_t row = m.FirstRow;
        const std::string type = history.Cell(row, cType).AsString();
        std::string tree = history.Cell(row, cTree).AsString();
        if (tree.empty()) {
            if (type == "event")
                tree = eventFolder;
            else if (type == "birthday")
                tree = birthdayFolder;
            else
                tree = sentFolder;
        }
        table.Append();
        table.Fields(fSender).SetAsString(history.Cell(row, cSender).AsString());
        table.Fields(fReceiver).SetAsString(history.Cell(row, cReceiver).AsString());
        table.Fields(fDate).SetAsDateTime(history.Cell(row, cDate).AsDateTime());
        table.Fields(fIds).SetAsString(m.QueueIds);
        if (type == "logo")
            table.Fields(fText).SetAsString(logoText);
        else if (type == "sound")
            table.Fields(fText).SetAsString(soundText);
        else
            table.Fields(fText).SetAsString(m.Text);
        table.Fields(fTree).SetAsString(tree);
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
