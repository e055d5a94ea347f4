/*
 * Reads checked values out of the current row of an SQLite statement over a table file, so that
 * any damage in the file surfaces as ETableFileError 19020 rather than as a wrong value. TypeOf is
 * asked first for every column: it bounds-checks the index and returns the storage class. The
 * typed readers build on it: Text, Int64, Int32, OptionalInt64 and ReadInto. Every rejection goes
 * through Damaged, which always throws, so a reader never returns after a failed check.
 */
#include "data/tablefilerow.h"

#include "data/tablefile.h"

#include <sqlite3.h>

#include <limits>

namespace riz {
namespace {
// 0001-01-01 and 9999-12-31 as days since 1899-12-30.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;
} // namespace

// The path is kept only as a reference, so the caller's string must outlive this row object.
TTableFileRow::TTableFileRow(sqlite3_stmt* statement, const std::string& path)
    : m_statement(statement), m_path(path), m_columns(sqlite3_column_count(statement))
{}

// The message names the problem, the value read and the column index, so a damaged file can be
// found by path and column.
void TTableFileRow::Damaged(int column, const char* what, const char* problem) const
{
    throw ETableFileError(19020, m_path,
                          std::string(problem) + " (" + what + ", Spalte " +
                              std::to_string(column) + ")");
}

// An index outside the statement's columns raises 19020 before any sqlite3_column_* call is made
// with it.
int TTableFileRow::TypeOf(int column) const
{
    if (column < 0 || column >= m_columns)
        throw ETableFileError(19020, m_path, "Spalte " + std::to_string(column) + " fehlt");
    return sqlite3_column_type(m_statement, column);
}

// The blob pointer is fetched before the length, the order SQLite needs for the byte count to
// match the returned bytes.
std::string TTableFileRow::BytesOf(int column) const
{
    const void* p = sqlite3_column_blob(m_statement, column);
    const int n = sqlite3_column_bytes(m_statement, column);
    // An empty BLOB comes back as a null pointer with length 0.
    if (!p || n <= 0)
        return std::string();
    return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

// TEXT is read through the blob accessor, so its bytes come back without any text conversion.
std::string TTableFileRow::Text(int column, const char* what) const
{
    const int type = TypeOf(column);
    if (type == SQLITE_NULL)
        Damaged(column, what, "fehlender Wert");
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        Damaged(column, what, "Wert ist kein Text");
    return BytesOf(column);
}

std::string TTableFileRow::Bytes(int column, const char* what) const
{
    return Text(column, what);
}

// A REAL is rejected rather than truncated, so 3.7 stored where an integer belongs marks the file
// as damaged.
std::int64_t TTableFileRow::Int64(int column, const char* what) const
{
    const int type = TypeOf(column);
    if (type == SQLITE_NULL)
        Damaged(column, what, "fehlender Wert");
    if (type != SQLITE_INTEGER)
        Damaged(column, what, "Wert ist keine ganze Zahl");
    return sqlite3_column_int64(m_statement, column);
}

// For example, 2147483648 passes Int64 but raises here.
std::int32_t TTableFileRow::Int32(int column, const char* what) const
{
    const std::int64_t v = Int64(column, what);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        Damaged(column, what, "Zahl außerhalb des Bereichs");
    return static_cast<std::int32_t>(v);
}

// Only NULL yields nothing; any other class goes through Int64's checks, so a REAL still raises.
std::optional<std::int64_t> TTableFileRow::OptionalInt64(int column, const char* what) const
{
    if (TypeOf(column) == SQLITE_NULL)
        return std::nullopt;
    return Int64(column, what);
}

void TTableFileRow::ReadInto(TValue& cell, int column, TFieldType type, const char* what) const
{
    // One look at the storage class per cell; the checks are those of Value.
    const int stored = TypeOf(column);
    // NULL is the null value for every field type, Nested included.
    if (stored == SQLITE_NULL) {
        cell = TValue();
        return;
    }
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Blob:
    case TFieldType::Graphic: {
        if (stored != SQLITE_TEXT && stored != SQLITE_BLOB)
            Damaged(column, what, "Wert ist kein Text");
        const void* p = sqlite3_column_blob(m_statement, column);
        const int n = sqlite3_column_bytes(m_statement, column);
        // As in BytesOf, an empty BLOB arrives as a null pointer and becomes an empty string.
        if (!p || n <= 0)
            cell.emplace<std::string>();
        else
            cell.emplace<std::string>(static_cast<const char*>(p), static_cast<std::size_t>(n));
        return;
    }
    case TFieldType::Integer: {
        if (stored != SQLITE_INTEGER)
            Damaged(column, what, "Wert ist keine ganze Zahl");
        const std::int64_t v = sqlite3_column_int64(m_statement, column);
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            Damaged(column, what, "Zahl außerhalb des Bereichs");
        cell = static_cast<std::int32_t>(v);
        return;
    }
    case TFieldType::Date:
    case TFieldType::DateTime:
    case TFieldType::Float: {
        // An INTEGER is accepted and read as a double, so 45000 stored as an integer reads as
        // 45000.0.
        if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER)
            Damaged(column, what, "Wert ist keine Zahl");
        const double v = sqlite3_column_double(m_statement, column);
        // Dates may carry a time of day up to the end of the last day: 2958465.5 passes, 2958466.0
        // raises, and NaN fails both comparisons and raises.
        if (type != TFieldType::Float && !(v >= kFirstDay && v < kLastDay + 1.0))
            Damaged(column, what, "Datum außerhalb des Bereichs");
        cell = v;
        return;
    }
    case TFieldType::Boolean:
        if (stored != SQLITE_INTEGER)
            Damaged(column, what, "Wert ist keine ganze Zahl");
        // Any nonzero integer is true; 2 reads as true.
        cell = sqlite3_column_int64(m_statement, column) != 0;
        return;
    case TFieldType::Nested:
        break;
    }
    // Reached only for Nested or a type outside the switch, since every other case returns or
    // throws first.
    Damaged(column, what, "verschachtelte Tabelle als Wert");
}

TValue TTableFileRow::Value(int column, TFieldType type, const char* what) const
{
    TValue value;
    ReadInto(value, column, type, what);
    return value;
}

} // namespace riz
