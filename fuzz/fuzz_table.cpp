// A table element as carried in a parameter: decode, look columns up, re-encode; the fast
// paths (a cell decoded in place, a table coded for its parameter in one pass) must give what
// the plain ones give.
#include "protocol/cserror.h"
#include "protocol/cstable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    riz::TCSTable t;
    try {
        t.Decode(std::string(reinterpret_cast<const char*>(data), size));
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
    if (t.CodedText() != riz::coding::CodeText(t.EncodedText()))
        __builtin_trap();
    riz::TCSTable again;
    again.Decode(t.EncodedText()); // a decoded table must survive its own encoding
    return 0;
}
