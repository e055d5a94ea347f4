// A table element as carried in a parameter: decode, look columns up, re-encode; the fast
// paths (a cell decoded in place, a table coded for its parameter in one pass, a table read
// from its parameter's text in one pass, the table writer) must give what the plain ones give,
// and a decoded table's cells read in place what they read as parameters, also after the
// table was given a row.
#include "protocol/cserror.h"
#include "protocol/cstable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The table's names and cells, or the fault's code. Every other cell is first read in place,
// then as a parameter, the rest the other way round; both must agree.
std::vector<std::string> Contents(const riz::TCSTable& t)
{
    std::vector<std::string> out = {std::to_string(t.RowCount()), std::to_string(t.CurrentRow())};
    for (int c = 0; c < t.ColumnCount(); ++c)
        out.push_back(t.ColumnName(c));
    for (int r = 0; r < t.RowCount(); ++r) {
        for (int c = 0; c < t.ColumnCount(); ++c) {
            const std::string inPlace((r + c) % 2 ? t.CodedCell(r, c) : std::string_view());
            out.push_back(t.Cell(r, c).Value);
            if (t.CodedCell(r, c) != out.back() || ((r + c) % 2 && inPlace != out.back()))
                __builtin_trap();
        }
    }
    return out;
}

template <typename F> std::vector<std::string> Read(F&& decode)
{
    riz::TCSTable t;
    try {
        decode(t);
    } catch (const riz::ECSError& e) {
        return {"fault", std::to_string(e.Code)};
    }
    return Contents(t);
}

// The one-pass reading of a parameter's text against unescaping it and decoding the element.
void CheckOnePass(const std::string& coded)
{
    const auto twoPasses = Read([&](riz::TCSTable& t) {
        try {
            t.Decode(riz::coding::DecodeText(coded));
        } catch (const riz::ECSError& e) {
            throw riz::ECSError(e.Code);
        }
    });
    if (Read([&](riz::TCSTable& t) { t.DecodeCoded(coded); }) != twoPasses)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The input as a parameter's text, and the input as the element coded into one.
    CheckOnePass(input);
    CheckOnePass(riz::coding::CodeText(input));

    riz::TCSTable t;
    try {
        t.Decode(input);
    } catch (const riz::ECSError&) {
        return 0;
    }
    t.First();
    for (int r = 0; r < t.RowCount(); ++r) {
        for (int c = 0; c < t.ColumnCount(); ++c) {
            const riz::TCSParam& cell = t.CurrentCell(c);
            std::string plain, scratch;
            bool plainFault = false, viewFault = false;
            try {
                plain = cell.AsString();
            } catch (const riz::ECSError&) {
                plainFault = true;
            }
            try {
                if (riz::coding::DecodedTextView(cell.Value, scratch) != plain)
                    __builtin_trap();
            } catch (const riz::ECSError&) {
                viewFault = true;
            }
            if (plainFault != viewFault)
                __builtin_trap();
            try {
                (void)t.CurrentCell(t.ColumnName(c)).AsString();
            } catch (const riz::ECSError&) {
            }
        }
        t.Next();
    }
    const std::string coded = t.CodedText();
    if (coded != riz::coding::CodeText(t.EncodedText()))
        __builtin_trap();
    // The writer, fed the same names and cells, writes the same text.
    std::vector<std::string> names;
    for (int c = 0; c < t.ColumnCount(); ++c)
        names.push_back(t.ColumnName(c));
    riz::TCSTableWriter writer(names);
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColumnCount(); ++c)
            writer.AddCoded(t.Cell(r, c).Value);
    if (writer.Finish("t").Value != coded)
        __builtin_trap();
    riz::TCSTable again;
    again.Decode(t.EncodedText()); // a decoded table must survive its own encoding
    // A row given to a decoded table keeps its cells.
    riz::TCSTable grown = riz::TCSParam("t", again).AsTable();
    grown.AddRow();
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColumnCount(); ++c)
            if (grown.CodedCell(r, c) != t.CodedCell(r, c))
                __builtin_trap();
    return 0;
}
