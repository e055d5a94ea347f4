#pragma once

#include "data/clientdataset.h"

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_stmt;

namespace riz {

// The one way the table file reads a value: the current row of a statement over the file,
// every column checked before use. A value that is missing (NULL) where the format always
// writes one, or that has another storage class than the format writes, marks a damaged file
// (a disk fault, an interrupted copy, another program) and raises ETableFileError 19020 with
// the file's path and the column in question, never a null pointer or a guess.
class TTableFileRow final
{
public:
    TTableFileRow(sqlite3_stmt* statement, const std::string& path);

    // A text column (TEXT, or a BLOB of the same bytes).
    std::string Text(int column, const char* what) const;
    // Bytes of a name or value the writer stores as a BLOB (TEXT is read the same).
    std::string Bytes(int column, const char* what) const;
    // An INTEGER column; Int32 also checks the range.
    std::int64_t Int64(int column, const char* what) const;
    std::int32_t Int32(int column, const char* what) const;
    // An INTEGER column that may be NULL (an aggregate over no rows).
    std::optional<std::int64_t> OptionalInt64(int column, const char* what) const;
    // A field's value: NULL is the null value; otherwise the storage class must fit the type
    // (integers and booleans INTEGER, reals and dates REAL or INTEGER, texts and blobs BLOB or
    // TEXT), and a date must lie between the years 1 and 9999.
    TValue Value(int column, TFieldType type, const char* what) const;
    // The same, written into a cell in place (a text is built right in the cell).
    void ReadInto(TValue& cell, int column, TFieldType type, const char* what) const;

private:
    [[noreturn]] void Damaged(int column, const char* what, const char* problem) const;
    int TypeOf(int column) const;
    std::string BytesOf(int column) const;

    sqlite3_stmt* m_statement;
    const std::string& m_path;
    int m_columns; // the statement's column count, asked once
};

} // namespace riz
