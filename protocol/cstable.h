#pragma once

#include "protocol/csparam.h"
#include "protocol/tagcoderdecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace riz {

// Parameters kept at fixed addresses while more are added (in chunks), so that a reference
// handed out stays valid until Clear.
class TCSParamStore final
{
public:
    TCSParamStore() = default;
    TCSParamStore(const TCSParamStore& other);
    TCSParamStore& operator=(const TCSParamStore& other);
    TCSParamStore(TCSParamStore&& other) noexcept;
    TCSParamStore& operator=(TCSParamStore&& other) noexcept;
    ~TCSParamStore() { Clear(); }

    // A new empty parameter at the end; gives its index.
    std::size_t Add();
    TCSParam& operator[](std::size_t i) { return At(i); }
    const TCSParam& operator[](std::size_t i) const { return At(i); }
    std::size_t Size() const { return m_size; }
    void Clear();

private:
    // Chunks of 256 parameters (16 KiB), each made when its first parameter is added; nothing
    // of a chunk is touched before its parameters are added.
    static constexpr std::size_t kChunkBits = 8;
    static constexpr std::size_t kChunkMask = (std::size_t{1} << kChunkBits) - 1;
    struct TChunk
    {
        alignas(TCSParam) unsigned char Bytes[sizeof(TCSParam) << kChunkBits];
    };

    TCSParam& At(std::size_t i) const
    {
        return reinterpret_cast<TCSParam*>(m_chunks[i >> kChunkBits]->Bytes)[i & kChunkMask];
    }

    std::vector<std::unique_ptr<TChunk>> m_chunks;
    std::size_t m_size = 0;
};

// A table of named columns and rows of coded cells, carried as the value of a parameter:
// <TBL ROWS="r" COLS="c">name\;...cell\;...</TBL>
//
// A table that is built (AddRow, then its cells set through CurrentCell or Cell) holds a
// TCSParam per cell. A decoded table keeps its cells' coded values in one buffer, its copy of
// the content, each cell an offset and a size into it; CodedCell reads a cell there without a
// copy. Cell on a decoded table makes the cell's TCSParam the first time the cell is asked
// for, and from then on that parameter is the cell (changes through it are the cell's); its
// address stays until the table is decoded, cleared or given a row. AddRow on a decoded table
// turns every cell into a TCSParam first. Making a cell changes the table's storage, also
// through the const Cell: a table is not for two threads at once, not even for reading.
class TCSTable final : public TCSTagCoderDecoder
{
public:
    TCSTable() : TCSTagCoderDecoder("TBL") {}

    void Decode(const std::string& text) override; // raises 3002, 3003, 4001..4005
    void Decode(std::string&& text);               // the same, taking the text over
    // Decodes the table from the coded text of the parameter that carries it: what
    // Decode(coding::DecodeText(value)) gives, with the same faults (1003 included), read in
    // one pass without an unescaped copy. Text is left empty.
    void DecodeCoded(std::string_view value);

    void SetColumnCount(std::int32_t n);
    std::int32_t ColumnCount() const { return m_cols; }
    std::string& ColumnName(std::int32_t i); // raises 3003
    const std::string& ColumnName(std::int32_t i) const;
    // Index of the first column named name, ignoring case; -1 when there is none.
    std::int32_t ColumnIndex(const std::string& name) const;

    void AddRow();
    TCSParam& Cell(std::int32_t row, std::int32_t column); // raises 3003
    const TCSParam& Cell(std::int32_t row, std::int32_t column) const;
    // A cell's coded value (what Cell(row, column).Value holds) without making a parameter;
    // valid until the table or the cell is changed. Raises 3003.
    std::string_view CodedCell(std::int32_t row, std::int32_t column) const
    {
        if (row < 0 || row >= m_rows || column < 0 || column >= m_cols)
            ThrowOutOfRange();
        return CodedAt(static_cast<std::size_t>(row) * static_cast<std::size_t>(m_cols) +
                       static_cast<std::size_t>(column));
    }
    std::int32_t RowCount() const { return m_rows; }

    void First() { m_current = 0; }
    void Next()
    {
        if (m_current + 1 < m_rows)
            ++m_current;
    }
    std::int32_t CurrentRow() const { return m_current; }
    TCSParam& CurrentCell(std::int32_t i);          // raises 3003
    TCSParam& CurrentCell(const std::string& name); // raises 3004
    const TCSParam& CurrentCell(const std::string& name) const;

    void Clear();

    // The coded element without touching Text; what Encode() writes.
    std::string EncodedText() const;
    // The element coded as a parameter's text value, CodeText(EncodedText()), in one pass.
    std::string CodedText() const;

protected:
    void AddAttributes() override;
    void EncodeContent() override;

private:
    // Where a cell's coded value is: Size bytes at Offset of m_buffer, or, when Size is kMade,
    // the parameter m_made[Offset].
    struct TSlot
    {
        std::uint32_t Offset = 0;
        std::uint32_t Size = 0;
    };
    static constexpr std::uint32_t kMade = UINT32_MAX;

    [[noreturn]] static void ThrowOutOfRange();
    std::size_t CellCount() const { return m_decoded ? m_slots.size() : m_cells.size(); }
    std::string_view CodedAt(std::size_t cell) const
    {
        if (!m_decoded)
            return m_cells[cell].Value;
        const TSlot s = m_slots[cell];
        if (s.Size == kMade)
            return m_made[s.Offset].Value;
        return std::string_view(m_buffer.data() + s.Offset, s.Size);
    }
    // The cell as a parameter; a decoded cell's is made on first use.
    TCSParam& ParamAt(std::size_t cell) { return m_decoded ? MadeAt(cell) : m_cells[cell]; }
    TCSParam& MadeAt(std::size_t cell) const;
    // Turns a decoded table into a built one: a TCSParam for every cell.
    void ToParams();
    // Empties the cells and makes the table a decoded one with `cells` empty cells.
    void StartDecoded(std::size_t cells);
    TSlot Made(std::string_view value) const;
    // Sets a cell to the size bytes at offset of m_buffer (a parameter of its own for a cell
    // beyond what a slot can address).
    void PutCell(std::size_t cell, std::size_t offset, std::size_t size);
    void AppendContent(std::string& out) const;
    void DecodeText();
    bool TryDecodeCoded(std::string_view value);
    // The names and cells of the coded content in [p, end) of m_buffer; false for a form the
    // one pass does not take.
    bool ReadCodedContent(char* p, char* end, size_t cols);

    std::int32_t m_cols = -1;
    std::int32_t m_rows = 0;
    std::int32_t m_current = 0;
    std::vector<std::string> m_names;
    // The cells, row after row, m_cols cells each: of a built table in m_cells, of a decoded
    // one in m_slots (into m_buffer, its copy of the content, or m_made). Cells made on first
    // use change the slots, also for a const table.
    bool m_decoded = false;
    std::vector<TCSParam> m_cells;
    mutable std::vector<TSlot> m_slots;
    mutable TCSParamStore m_made;
    std::string m_buffer;
};

// Writes a table straight into the text of the parameter that carries it, cell after cell
// and row after row, into one buffer: Finish gives what TCSParam::Table(name, table) gives for
// the same table, without a table of cells or a string per cell in between. For answers of
// many rows, written as they are read.
class TCSTableWriter final
{
public:
    explicit TCSTableWriter(const std::vector<std::string>& columns);

    // The cells of a row, in column order; a row is complete after ColumnCount() cells.
    void AddText(std::string_view text);
    void AddInt(std::int32_t value);
    void AddDateTime(double value);
    // A value already coded (what TCSParam::Value holds).
    void AddCoded(std::string_view value);

    std::int32_t ColumnCount() const { return m_cols; }
    std::int32_t RowCount() const { return m_rows; }

    // The parameter; raises 3002 when the last row is not complete. Called once, at the end.
    TCSParam Finish(std::string name);

private:
    char* Room(size_t n);
    void EndCell(char* o);

    std::string m_out; // m_size bytes written, after a gap for the element's start tag
    size_t m_size = 0;
    std::int32_t m_cols = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_column = 0;
};

} // namespace riz
