#pragma once

#include "protocol/csparam.h"
#include "protocol/tagcoderdecoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace riz {

// A table of named columns and rows of coded cells, carried as the value of a parameter:
// <TBL ROWS="r" COLS="c">name\;...cell\;...</TBL>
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
    void AppendContent(std::string& out) const;
    void DecodeText();
    bool TryDecodeCoded(std::string_view value);

    std::int32_t m_cols = -1;
    std::int32_t m_rows = 0;
    std::int32_t m_current = 0;
    std::vector<std::string> m_names;
    std::vector<TCSParam> m_cells; // row after row, m_cols cells each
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
