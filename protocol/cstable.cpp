#include "protocol/cstable.h"

#include "protocol/ansicase.h"
#include "protocol/cserror.h"
#include "protocol/scan.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

namespace riz {
using ansi::SameText;

namespace {

// Room for n more bytes after the size bytes written to out; out grows by doubling and is cut
// to its size by the caller when done.
inline char* RoomIn(std::string& out, size_t size, size_t n)
{
    if (size + n > out.size())
        out.resize(std::max(out.size() * 2, size + n));
    return out.data() + size;
}

inline char* Put(char* o, std::string_view text)
{
    std::memcpy(o, text.data(), text.size());
    return o + text.size();
}

// Writes text with `escapes` backslashes before each special byte: one codes it once, three
// code it twice (as a cell and then as its table's parameter). o has room for
// (escapes + 1) times its size.
template <int escapes> char* PutEscaped(char* o, std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* special = scan::FindSpecial(p, end);
        std::memcpy(o, p, static_cast<size_t>(special - p));
        o += special - p;
        if (special == end)
            break;
        for (int i = 0; i < escapes; ++i)
            *o++ = '\\';
        *o++ = *special;
        p = special + 1;
    }
    return o;
}

inline char* PutCoded(char* o, std::string_view text)
{
    return PutEscaped<1>(o, text);
}

inline char* PutCodedTwice(char* o, std::string_view text)
{
    return PutEscaped<3>(o, text);
}

// The end of a name or cell, "\;", as it stands in the table's parameter.
constexpr std::string_view kCodedCellEnd = "\\\\;";

// "\<TBL ROWS="r" COLS="c"\>", the start tag as it stands in the table's parameter.
std::string CodedStartTag(std::int32_t rows, std::int32_t cols)
{
    std::string tag = "\\<TBL ROWS=\"";
    tag += std::to_string(rows);
    tag += "\" COLS=\"";
    tag += std::to_string(cols);
    tag += "\"\\>";
    return tag;
}

constexpr std::string_view kCodedEndTag = "\\</TBL\\>";

} // namespace

TCSParamStore::TCSParamStore(const TCSParamStore& other)
{
    for (std::size_t i = 0; i < other.m_size; ++i)
        (*this)[Add()] = other[i];
}

TCSParamStore& TCSParamStore::operator=(const TCSParamStore& other)
{
    if (this != &other) {
        TCSParamStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TCSParamStore::TCSParamStore(TCSParamStore&& other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_size(std::exchange(other.m_size, 0))
{
    other.m_chunks.clear();
}

TCSParamStore& TCSParamStore::operator=(TCSParamStore&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_chunks = std::move(other.m_chunks);
        other.m_chunks.clear();
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

std::size_t TCSParamStore::Add()
{
    const std::size_t i = m_size;
    if ((i >> kChunkBits) == m_chunks.size())
        m_chunks.push_back(std::make_unique_for_overwrite<TChunk>());
    std::construct_at(&At(i));
    ++m_size;
    return i;
}

void TCSParamStore::Clear()
{
    for (std::size_t i = 0; i < m_size; ++i)
        std::destroy_at(&At(i));
    m_chunks.clear();
    m_size = 0;
}

void TCSTable::ThrowOutOfRange()
{
    throw ECSError(3003);
}

TCSParam& TCSTable::MadeAt(std::size_t cell) const
{
    TSlot& s = m_slots[cell];
    if (s.Size != kMade)
        s = Made(std::string_view(m_buffer).substr(s.Offset, s.Size));
    return m_made[s.Offset];
}

TCSTable::TSlot TCSTable::Made(std::string_view value) const
{
    if (m_made.Size() >= kMade)
        throw std::length_error("TCSTable: too many cells");
    const std::size_t i = m_made.Add();
    if (!value.empty())
        m_made[i].Value.assign(value);
    return TSlot{static_cast<std::uint32_t>(i), kMade};
}

void TCSTable::ToParams()
{
    std::vector<TCSParam> cells(m_slots.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TSlot s = m_slots[i];
        if (s.Size == kMade)
            cells[i] = std::move(m_made[s.Offset]);
        else
            cells[i].Value.assign(m_buffer, s.Offset, s.Size);
    }
    m_cells = std::move(cells);
    m_slots.clear();
    m_made.Clear();
    m_buffer.clear();
    m_decoded = false;
}

void TCSTable::StartDecoded(std::size_t cells)
{
    m_cells.clear();
    m_made.Clear();
    m_slots.assign(cells, TSlot{});
    m_decoded = true;
}

void TCSTable::PutCell(std::size_t cell, std::size_t offset, std::size_t size)
{
    if (offset <= UINT32_MAX && size < kMade)
        m_slots[cell] = TSlot{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)};
    else
        m_slots[cell] = Made(std::string_view(m_buffer).substr(offset, size));
}

void TCSTable::SetColumnCount(std::int32_t n)
{
    m_cols = n;
    m_names.assign(n > 0 ? static_cast<size_t>(n) : 0, std::string());
}

std::string& TCSTable::ColumnName(std::int32_t i)
{
    if (i < 0 || i >= m_cols)
        throw ECSError(3003);
    return m_names[static_cast<size_t>(i)];
}

const std::string& TCSTable::ColumnName(std::int32_t i) const
{
    if (i < 0 || i >= m_cols)
        throw ECSError(3003);
    return m_names[static_cast<size_t>(i)];
}

std::int32_t TCSTable::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (SameText(m_names[i], name))
            return static_cast<std::int32_t>(i);
    return -1;
}

void TCSTable::AddRow()
{
    if (m_decoded)
        ToParams();
    if (m_cols > 0)
        m_cells.resize(m_cells.size() + static_cast<size_t>(m_cols));
    m_current = m_rows;
    ++m_rows;
}

TCSParam& TCSTable::Cell(std::int32_t row, std::int32_t column)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_cols)
        throw ECSError(3003);
    return ParamAt(static_cast<size_t>(row) * static_cast<size_t>(m_cols) +
                   static_cast<size_t>(column));
}

const TCSParam& TCSTable::Cell(std::int32_t row, std::int32_t column) const
{
    return const_cast<TCSTable*>(this)->Cell(row, column);
}

TCSParam& TCSTable::CurrentCell(std::int32_t i)
{
    if (i < 0 || i >= m_cols)
        throw ECSError(3003);
    return Cell(m_current, i);
}

TCSParam& TCSTable::CurrentCell(const std::string& name)
{
    const std::int32_t i = ColumnIndex(name);
    if (i < 0 || m_current >= m_rows)
        throw ECSError(3004, name);
    return ParamAt(static_cast<size_t>(m_current) * static_cast<size_t>(m_cols) +
                   static_cast<size_t>(i));
}

const TCSParam& TCSTable::CurrentCell(const std::string& name) const
{
    return const_cast<TCSTable*>(this)->CurrentCell(name);
}

void TCSTable::Clear()
{
    m_names.clear();
    m_cells.clear();
    m_slots.clear();
    m_made.Clear();
    m_buffer.clear();
    m_decoded = false;
    m_cols = -1;
    m_rows = 0;
    m_current = 0;
}

void TCSTable::AddAttributes()
{
    AddAttribute("ROWS", std::to_string(m_rows));
    AddAttribute("COLS", std::to_string(m_cols));
}

void TCSTable::AppendContent(std::string& out) const
{
    for (const std::string& name : m_names) {
        out += name;
        out += "\\;";
    }
    for (size_t i = 0; i < CellCount(); ++i) {
        out += CodedAt(i);
        out += "\\;";
    }
}

void TCSTable::EncodeContent()
{
    AppendContent(Text);
}

std::string TCSTable::EncodedText() const
{
    size_t size = 64;
    for (const std::string& name : m_names)
        size += name.size() + 2;
    for (size_t i = 0; i < CellCount(); ++i)
        size += CodedAt(i).size() + 2;
    std::string out;
    out.reserve(size);
    out += "<TBL ROWS=\"";
    out += std::to_string(m_rows);
    out += "\" COLS=\"";
    out += std::to_string(m_cols);
    out += "\">";
    AppendContent(out);
    out += "</TBL>";
    return out;
}

std::string TCSTable::CodedText() const
{
    // Escaping adds a byte per special one; most values have few, and the buffer doubles when
    // a value needs more room than the estimate left.
    const std::string start = CodedStartTag(m_rows, m_cols);
    size_t estimate = start.size() + kCodedEndTag.size();
    for (const std::string& name : m_names)
        estimate += name.size() + kCodedCellEnd.size();
    for (size_t i = 0; i < CellCount(); ++i) {
        const size_t n = CodedAt(i).size();
        estimate += n + n / 8 + kCodedCellEnd.size();
    }
    std::string out(estimate, '\0');
    size_t size = 0;
    const auto put = [&](std::string_view value) {
        char* o = RoomIn(out, size, 2 * value.size() + kCodedCellEnd.size());
        o = Put(PutCoded(o, value), kCodedCellEnd);
        size = static_cast<size_t>(o - out.data());
    };
    size = static_cast<size_t>(Put(out.data(), start) - out.data());
    for (const std::string& name : m_names)
        put(name);
    for (size_t i = 0; i < CellCount(); ++i)
        put(CodedAt(i));
    char* o = RoomIn(out, size, kCodedEndTag.size());
    size = static_cast<size_t>(Put(o, kCodedEndTag) - out.data());
    out.resize(size);
    return out;
}

void TCSTable::Decode(const std::string& text)
{
    Clear();
    Text = text;
    DecodeText();
}

void TCSTable::Decode(std::string&& text)
{
    Clear();
    Text = std::move(text);
    DecodeText();
}

void TCSTable::DecodeCoded(std::string_view value)
{
    // A text the one pass does not take (a fault, or a form it does not expect) goes the plain
    // way, which also gives the fault its code.
    bool done = false;
    try {
        done = TryDecodeCoded(value);
    } catch (const ECSError&) {
        done = false;
    }
    if (done)
        return;
    Clear();
    Text = coding::DecodeText(std::string(value));
    DecodeText();
}

bool TCSTable::TryDecodeCoded(std::string_view value)
{
    Clear();
    Text.clear();
    Content.clear();
    // The text is the element coded once more: every "\", "<" and ">" of the element stands as
    // an escape pair. Its start tag, up to the element's first ">", is unescaped apart and
    // read by the tag parser; its end tag must be the coded "</TBL>".
    constexpr std::string_view kCodedStart = "\\<TBL";
    if (value.substr(0, kCodedStart.size()) != kCodedStart || value.size() < kCodedEndTag.size() ||
        value.substr(value.size() - kCodedEndTag.size()) != kCodedEndTag)
        return false;
    const char* const end = value.data() + value.size() - kCodedEndTag.size();
    const char* p = value.data() + kCodedStart.size();
    std::string head = "<TBL";
    for (;;) {
        if (p >= end || *p == '<' || *p == '>')
            return false;
        if (*p != '\\') {
            head += *p++;
            continue;
        }
        if (end - p < 2)
            return false;
        const char e = p[1];
        if (e != '\\' && e != '<' && e != '>')
            return false;
        head += e;
        p += 2;
        if (e == '>')
            break;
    }
    head += "</TBL>";
    Text = std::move(head);
    ParseTag();
    Text.clear();
    const std::int32_t rows = coding::DecodeInt(GetAttribute("ROWS"));
    const std::int32_t cols = coding::DecodeInt(GetAttribute("COLS"));
    // The guard of DecodeText against a forged size, on the coded content (never shorter).
    const long long cells = static_cast<long long>(rows) * static_cast<long long>(cols);
    if (rows < 0 || cols <= 0 || (cells + cols) * 2 > static_cast<long long>(end - p))
        return false;

    SetColumnCount(cols);
    StartDecoded(static_cast<size_t>(cells));
    m_rows = rows;
    m_current = rows > 0 ? rows - 1 : 0;

    // The element's content: a name or cell ends at an element-level "\;", which stands here
    // as "\\;". Each is found first (every backslash here starts a pair, and a pair "\\" is
    // a backslash of the element, which pairs with the element's next byte); a cell without
    // escapes is then its place in the table's copy of the content, one with escapes is
    // unescaped where it stands in the copy (unescaping never lengthens).
    m_buffer.assign(p, end);
    char* const base = m_buffer.data();
    return ReadCodedContent(base, base + m_buffer.size(), static_cast<size_t>(cols));
}

bool TCSTable::ReadCodedContent(char* p, char* const end, size_t cols)
{
    char* const base = m_buffer.data();
    const size_t total = cols + m_slots.size();
    for (size_t k = 0; k < total; ++k) {
        char* const start = p;
        char* cellEnd = nullptr;
        bool escaped = false;
        while (!cellEnd) {
            char* q = const_cast<char*>(scan::FindSpecial(p, end));
            if (q == end || *q != '\\' || end - q < 3)
                return false; // no end, a bare "<" or ">", or a pair cut off
            const char e = q[1];
            if (e == '<' || e == '>') {
                p = q + 2;
                escaped = true;
                continue;
            }
            if (e != '\\')
                return false;
            // A backslash of the element; what follows it tells what its pair is.
            const char n = q[2];
            if (n == ';') {
                cellEnd = q;
                p = q + 3;
            } else if (n == '\\') {
                if (end - q < 4 || (q[3] != '\\' && q[3] != '<' && q[3] != '>'))
                    return false;
                p = q + 4;
                escaped = true;
            } else if (n == '<' || n == '>') {
                return false;
            } else {
                p = q + 3;
                escaped = true;
            }
        }
        // Unescaped in place: the value ends at o.
        char* o = cellEnd;
        if (escaped) {
            o = start;
            for (const char* r = start; r < cellEnd;) {
                const char* bs = scan::FindBackslash(r, cellEnd);
                std::memmove(o, r, static_cast<size_t>(bs - r));
                o += bs - r;
                if (bs == cellEnd)
                    break;
                *o++ = bs[1];
                r = bs + 2;
            }
        }
        if (k < cols)
            m_names[k].assign(start, o);
        else
            PutCell(k - cols, static_cast<size_t>(start - base), static_cast<size_t>(o - start));
    }
    // Text after the last cell is ignored, as DecodeText ignores it, when it is plain.
    return scan::FindSpecial(p, end) == end;
}

void TCSTable::DecodeText()
{
    // The cells are read from the table's copy of the content; Content is not filled.
    Content.clear();
    const std::string_view content = ParseTag();
    const std::int32_t rows = coding::DecodeInt(GetAttribute("ROWS"));
    const std::int32_t cols = coding::DecodeInt(GetAttribute("COLS"));

    // Every column name and every cell ends in "\;", so a content shorter than two characters
    // per name and cell cannot fill the table; refusing it here keeps a forged ROWS or COLS
    // from allocating without limit.
    const long long cells = static_cast<long long>(rows) * static_cast<long long>(cols);
    if (rows < 0 || cols < 0 || (cells + cols) * 2 > static_cast<long long>(content.size()))
        throw ECSError(3002);

    SetColumnCount(cols);
    StartDecoded(static_cast<size_t>(cells));
    m_rows = rows;
    m_current = rows > 0 ? rows - 1 : 0;

    // A cell's coded value is everything up to its "\;": other escape pairs belong to the
    // value unchanged, so it is its place in the copy.
    m_buffer.assign(content);
    std::int32_t r = -1;
    std::int32_t c = 0;
    size_t cell = 0;
    const char* const base = m_buffer.data();
    const char* start = base;
    const char* p = start;
    const char* const end = start + m_buffer.size();
    bool inEscape = false;
    while (p < end) {
        const char* bs = scan::FindBackslash(p, end);
        if (bs == end)
            break;
        if (bs + 1 == end) {
            inEscape = true;
            break;
        }
        if (bs[1] != ';') {
            p = bs + 2;
            continue;
        }
        if (r == -1) {
            ColumnName(c).assign(start, bs);
        } else {
            // The cells come in their storage order; one past the last is a cell too many.
            if (cell == m_slots.size())
                throw ECSError(3003);
            PutCell(cell++, static_cast<size_t>(start - base), static_cast<size_t>(bs - start));
        }
        if (++c >= cols) {
            ++r;
            c = 0;
        }
        start = p = bs + 2;
    }
    if (inEscape || r != rows || c != 0)
        throw ECSError(3002);
}

} // namespace riz

namespace riz {

namespace {
// Room kept before the written names and cells for the start tag, whose row count is known
// only at the end.
constexpr size_t kStartTagGap = 64;
} // namespace

TCSTableWriter::TCSTableWriter(const std::vector<std::string>& columns)
    : m_cols(static_cast<std::int32_t>(columns.size()))
{
    m_out.resize(4096);
    m_size = kStartTagGap;
    for (const std::string& name : columns) {
        char* o = RoomIn(m_out, m_size, 2 * name.size() + kCodedCellEnd.size());
        o = Put(PutCoded(o, name), kCodedCellEnd);
        m_size = static_cast<size_t>(o - m_out.data());
    }
}

char* TCSTableWriter::Room(size_t n)
{
    return RoomIn(m_out, m_size, n + kCodedCellEnd.size());
}

void TCSTableWriter::EndCell(char* o)
{
    o = Put(o, kCodedCellEnd);
    m_size = static_cast<size_t>(o - m_out.data());
    if (++m_column == m_cols) {
        m_column = 0;
        ++m_rows;
    }
}

void TCSTableWriter::AddText(std::string_view text)
{
    EndCell(PutCodedTwice(Room(4 * text.size()), text));
}

void TCSTableWriter::AddInt(std::int32_t value)
{
    char* o = Room(16);
    EndCell(std::to_chars(o, o + 16, value).ptr);
}

void TCSTableWriter::AddDateTime(double value)
{
    char* o = Room(coding::kDateTimeRoom);
    EndCell(o + coding::FormatDateTime(value, o));
}

void TCSTableWriter::AddCoded(std::string_view value)
{
    EndCell(PutCoded(Room(2 * value.size()), value));
}

TCSParam TCSTableWriter::Finish(std::string name)
{
    if (m_column != 0)
        throw ECSError(3002);
    const std::string start = CodedStartTag(m_rows, m_cols);
    char* o = RoomIn(m_out, m_size, kCodedEndTag.size());
    m_size = static_cast<size_t>(Put(o, kCodedEndTag) - m_out.data());
    m_out.resize(m_size);
    // The start tag goes at the end of the gap; the bytes before it are dropped.
    const size_t begin = kStartTagGap - start.size();
    std::memcpy(m_out.data() + begin, start.data(), start.size());
    m_out.erase(0, begin);
    TCSParam param;
    param.Name = std::move(name);
    param.Value = std::move(m_out);
    m_out.clear();
    m_size = 0;
    m_rows = 0;
    return param;
}

} // namespace riz
