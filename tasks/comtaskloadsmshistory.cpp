#include "tasks/comtaskloadsmshistory.h"

#include "data/datamodulesms.h"
#include "data/datasetutils.h"
#include "platform/strings.h"
#include "protocol/cserror.h"
#include "tasks/answertable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace riz {

void TComTaskLoadSMSHistory::AssembleDataString(TCSDataString& message)
{
    SetHeader(message, "LOAD_SMS_HISTORY", "1.00");
    AddLogin(message);
}

namespace {

constexpr std::uint32_t kNoRow = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kBadText = static_cast<std::uint32_t>(-1);

// What a walk along a chain asks of a row. The walk jumps all over the answer, one row after
// the other, each step waiting for the one before: these 16 bytes a row stay in the cache,
// where the rest of the row would not.
struct TLink
{
    std::uint32_t First = 0;        // the first row with this row's id
    std::uint32_t Next = kNoRow;    // the row of the next part; none at the end or not answered
    std::uint32_t Chain = kNoRow;   // the row that starts the message which took this row
    std::uint32_t Message = kNoRow; // the message this row starts, when its chain had no loop
};

// The rest of a row: where its id and its text lie in the buffers of ids and texts, fetched
// while the chain is walked, read when the message is put together.
struct TPart
{
    std::uint64_t TextBegin = 0; // the decoded text in the texts buffer
    std::uint64_t IdBegin = 0;   // the decoded id in the ids buffer
    std::uint64_t Number = 0;    // the id's value, when it is a plain number
    std::uint32_t TextSize = 0;  // kBadText when the text does not decode
    std::uint32_t IdSize = 0;
    bool Plain = false; // the id is a plain number
};

// An id of digits only, without a leading zero, as its value: the service's ids are such
// numbers, and their coded text is their text. Anything else gives false.
bool PlainNumber(std::string_view id, std::uint64_t& value)
{
    constexpr std::size_t kMaxDigits = 18; // below 2^63
    if (id.empty() || id.size() > kMaxDigits || (id[0] == '0' && id.size() > 1))
        return false;
    std::uint64_t v = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    value = v;
    return true;
}

// The rows' ids and texts, decoded, each in a buffer of its own in the answer's order, every
// id followed by "," and every text by a blank: just as they stand in a message. A message
// whose parts follow one another in the answer (as the service lists them) is then one piece
// of each buffer.
class TParts final
{
public:
    TParts(std::size_t rows, std::size_t idChars, std::size_t textChars) : m_parts(rows)
    {
        m_ids.reserve(idChars + rows);
        m_texts.reserve(textChars + rows);
    }

    TPart& operator[](std::uint32_t row) { return m_parts[row]; }
    const TPart& operator[](std::uint32_t row) const { return m_parts[row]; }

    // The row's id from its coded text; raises when it does not decode.
    void AddId(std::uint32_t row, std::string_view coded)
    {
        TPart& p = m_parts[row];
        p.IdBegin = m_ids.size();
        p.Plain = PlainNumber(coded, p.Number);
        if (p.Plain)
            m_ids.append(coded);
        else
            coding::AppendDecodedText(m_ids, coded);
        p.IdSize = static_cast<std::uint32_t>(m_ids.size() - p.IdBegin);
        m_ids += ',';
    }
    // The row's text from its coded text; one that does not decode is marked.
    void AddText(std::uint32_t row, std::string_view coded)
    {
        TPart& p = m_parts[row];
        p.TextBegin = m_texts.size();
        try {
            coding::AppendDecodedText(m_texts, coded);
            p.TextSize = static_cast<std::uint32_t>(m_texts.size() - p.TextBegin);
        } catch (const ECSError&) {
            m_texts.resize(p.TextBegin);
            p.TextSize = kBadText;
        }
        m_texts += ' ';
    }

    std::string_view Id(std::uint32_t row) const
    {
        return std::string_view(m_ids).substr(m_parts[row].IdBegin, m_parts[row].IdSize);
    }
    const char* TextData(std::uint32_t row) const
    {
        return m_texts.data() + m_parts[row].TextBegin;
    }

    // Appends the texts of the rows joined by blanks, and their ids each followed by ",": rows
    // that follow one another in the answer in one piece each.
    void AppendMessage(const std::vector<std::uint32_t>& rows, std::string& text,
                       std::string& ids) const
    {
        std::size_t k = 0;
        while (k < rows.size()) {
            const TPart& first = m_parts[rows[k]];
            std::size_t end = k + 1;
            while (end < rows.size() && rows[end] == rows[end - 1] + 1)
                ++end;
            const TPart& last = m_parts[rows[end - 1]];
            if (k != 0)
                text += ' ';
            text.append(m_texts, first.TextBegin, last.TextBegin + last.TextSize - first.TextBegin);
            ids.append(m_ids, first.IdBegin, last.IdBegin + last.IdSize + 1 - first.IdBegin);
            k = end;
        }
    }

private:
    std::vector<TPart> m_parts;
    std::string m_ids;
    std::string m_texts;
};

// An id as a number for the hash index: an id of digits only is its value and its length, so
// that "007" and "7" stay apart; no other id has the top bit clear. Any other id is its hash
// with the top bit set, and equal keys are then confirmed by the texts.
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

// The rows by their ids, giving the first row of an id, as a search from the top of the answer
// would find it. Ids that are all plain numbers lying close together (the service counts them
// up) are looked up in an array by their value, whose slots stay in the cache; any other ids
// through open addressing over their keys.
class TIdIndex final
{
public:
    TIdIndex(const TParts& parts, std::uint32_t rows) : m_parts(parts)
    {
        std::uint64_t low = UINT64_MAX, high = 0;
        bool plain = rows != 0;
        for (std::uint32_t row = 0; row < rows && plain; ++row) {
            plain = parts[row].Plain;
            low = std::min(low, parts[row].Number);
            high = std::max(high, parts[row].Number);
        }
        if (plain && high - low < 4 * static_cast<std::uint64_t>(rows) + 1024) {
            m_low = low;
            m_byValue.assign(static_cast<std::size_t>(high - low + 1), kNoRow);
            return;
        }
        std::size_t size = 16;
        while (size < std::size_t{rows} * 2)
            size *= 2;
        m_slots.assign(size, TSlot{});
        m_mask = size - 1;
    }

    // The first row with the id of row; row itself when it is the first.
    std::uint32_t FirstOrAdd(std::uint32_t row)
    {
        if (!m_byValue.empty()) {
            std::uint32_t& slot = m_byValue[static_cast<std::size_t>(m_parts[row].Number - m_low)];
            if (slot == kNoRow)
                slot = row;
            return slot;
        }
        const std::string_view id = m_parts.Id(row);
        const TIdKey key = KeyOf(id);
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & m_mask) {
            TSlot& s = m_slots[slot];
            if (s.row == kNoRow) {
                s = TSlot{key.Value, row};
                return row;
            }
            if (s.key == key.Value && (key.Exact || m_parts.Id(s.row) == id))
                return s.row;
        }
    }

    // Whether the rows are looked up by the ids' values: then every id the answer holds is a
    // plain number, and no other id is found.
    bool ByValue() const { return !m_byValue.empty(); }
    std::uint32_t FindNumber(std::uint64_t value) const
    {
        if (value < m_low || value - m_low >= m_byValue.size())
            return kNoRow;
        return m_byValue[static_cast<std::size_t>(value - m_low)];
    }

    std::uint32_t Find(std::string_view id) const
    {
        if (!m_byValue.empty()) {
            std::uint64_t value = 0;
            return PlainNumber(id, value) ? FindNumber(value) : kNoRow;
        }
        const TIdKey key = KeyOf(id);
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & m_mask) {
            const TSlot& s = m_slots[slot];
            if (s.row == kNoRow)
                return kNoRow;
            if (s.key == key.Value && (key.Exact || m_parts.Id(s.row) == id))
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

    const TParts& m_parts;
    std::uint64_t m_low = 0;
    std::vector<std::uint32_t> m_byValue;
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

    // One pass down the answer: each row's id and its decoded text, so that the cells are read
    // once and in order. A text that does not decode is a fault only when its row is used; an
    // id that does not decode is one at once.
    std::size_t idChars = 0, textChars = 0; // coded sizes, which the decoded ones do not exceed
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(rows); ++row) {
        idChars += history.CodedCell(row, cId).size();
        textChars += history.CodedCell(row, cText).size();
    }
    TParts p(rows, idChars, textChars);
    std::vector<TLink> links(rows);
    for (std::uint32_t i = 0; i < rows; ++i) {
        const std::int32_t row = static_cast<std::int32_t>(i);
        p.AddId(i, history.CodedCell(row, cId));
        p.AddText(i, history.CodedCell(row, cText));
    }
    std::string scratch;
    const auto textSize = [&p](std::uint32_t row) -> std::size_t {
        if (p[row].TextSize == kBadText)
            throw ECSError(1003);
        return p[row].TextSize;
    };

    TIdIndex index(p, rows);
    for (std::uint32_t i = 0; i < rows; ++i)
        links[i].First = index.FirstOrAdd(i);
    for (std::uint32_t i = 0; i < rows; ++i) {
        // Where the next part is; none when the answer does not hold it.
        const std::string_view coded = history.CodedCell(static_cast<std::int32_t>(i), cNext);
        std::uint64_t number = 0;
        if (index.ByValue() && PlainNumber(coded, number))
            links[i].Next = index.FindNumber(number);
        else if (const std::string_view next = coding::DecodedTextView(coded, scratch);
                 !next.empty())
            links[i].Next = index.Find(next);
    }

    // A row that starts a message is the first row of its id (a later row with the same id finds
    // that first row taken), and a chain leads to first rows only. So "taken" (the mark of any
    // message's chain) and "in this chain" (this message's mark) can be kept on the rows, and a
    // row met twice in one chain is a loop.
    //
    // A chain that reaches the first row of a message built before, whose chain ended without a
    // loop, goes on exactly as that message (none of its rows can be in this chain's part before
    // it, or that message would have looped back): its texts and ids are taken over as they
    // stand in that message, in one piece each, instead of part by part from all over the
    // answer. Answers listing later parts before their first part have many such chains.
    std::vector<std::uint32_t> chain;
    std::vector<THistoryMessage> messages;
    for (std::uint32_t i = 0; i < rows; ++i) {
        if (links[links[i].First].Chain != kNoRow)
            continue; // a later part of a message already taken
        // The chain first, so that the message's texts are sized once; the parts and their
        // texts are fetched into the cache on the way.
        chain.assign(1, i);
        links[i].Chain = i;
        std::size_t size = textSize(i);
        std::size_t idsSize = p[i].IdSize + 1;
        std::uint32_t rest = kNoRow; // the message this chain goes on as
        std::uint32_t row = links[i].Next;
        for (; row != kNoRow && links[row].Chain != i; row = links[row].Next) {
            TLink& link = links[row];
            if (link.Message != kNoRow) {
                rest = link.Message;
                break;
            }
            link.Chain = i;
            chain.push_back(row);
            __builtin_prefetch(&p[row]);
        }
        for (std::size_t k = 1; k < chain.size(); ++k) {
            const TPart& part = p[chain[k]];
            size += 1 + textSize(chain[k]);
            idsSize += part.IdSize + 1;
            __builtin_prefetch(p.TextData(chain[k]));
        }
        if (rest != kNoRow) {
            size += 1 + messages[rest].Text.size();
            idsSize += messages[rest].QueueIds.size();
        }
        THistoryMessage m;
        m.FirstRow = static_cast<std::int32_t>(i);
        m.Text.reserve(size);
        m.QueueIds.reserve(idsSize);
        p.AppendMessage(chain, m.Text, m.QueueIds);
        if (rest != kNoRow) {
            m.Text += ' ';
            m.Text += messages[rest].Text;
            m.QueueIds += messages[rest].QueueIds;
        }
        if (row == kNoRow || rest != kNoRow)
            links[i].Message = static_cast<std::uint32_t>(messages.size());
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
