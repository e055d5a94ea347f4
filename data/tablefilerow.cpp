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

TTableFileRow::TTableFileRow(sqlite3_stmt* statement, const std::string& path)
    : m_statement(statement), m_path(path)
{}

void TTableFileRow::Damaged(int column, const char* what, const char* problem) const
{
    throw ETableFileError(19020, m_path,
                          std::string(problem) + " (" + what + ", Spalte " +
                              std::to_string(column) + ")");
}

int TTableFileRow::TypeOf(int column) const
{
    if (column < 0 || column >= sqlite3_column_count(m_statement))
        throw ETableFileError(19020, m_path, "Spalte " + std::to_string(column) + " fehlt");
    return sqlite3_column_type(m_statement, column);
}

std::string TTableFileRow::BytesOf(int column) const
{
    const void* p = sqlite3_column_blob(m_statement, column);
    const int n = sqlite3_column_bytes(m_statement, column);
    // An empty BLOB comes back as a null pointer with length 0.
    if (!p || n <= 0)
        return std::string();
    return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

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

std::int64_t TTableFileRow::Int64(int column, const char* what) const
{
    const int type = TypeOf(column);
    if (type == SQLITE_NULL)
        Damaged(column, what, "fehlender Wert");
    if (type != SQLITE_INTEGER)
        Damaged(column, what, "Wert ist keine ganze Zahl");
    return sqlite3_column_int64(m_statement, column);
}

std::int32_t TTableFileRow::Int32(int column, const char* what) const
{
    const std::int64_t v = Int64(column, what);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        Damaged(column, what, "Zahl außerhalb des Bereichs");
    return static_cast<std::int32_t>(v);
}

std::optional<std::int64_t> TTableFileRow::OptionalInt64(int column, const char* what) const
{
    if (TypeOf(column) == SQLITE_NULL)
        return std::nullopt;
    return Int64(column, what);
}

TValue TTableFileRow::Value(int column, TFieldType type, const char* what) const
{
    const int stored = TypeOf(column);
    if (stored == SQLITE_NULL)
        return TValue();
    switch (type) {
    case TFieldType::Integer:
        return Int32(column, what);
    case TFieldType::Boolean:
        return Int64(column, what) != 0;
    case TFieldType::Date:
    case TFieldType::DateTime: {
        if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER)
            Damaged(column, what, "Wert ist keine Zahl");
        // A date between the years 1 and 9999, as the program writes and shows them; a value
        // far outside is damage, and no calendar routine could take it apart.
        const double days = sqlite3_column_double(m_statement, column);
        if (!(days >= kFirstDay && days < kLastDay + 1.0))
            Damaged(column, what, "Datum außerhalb des Bereichs");
        return days;
    }
    case TFieldType::Float:
        if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER)
            Damaged(column, what, "Wert ist keine Zahl");
        return sqlite3_column_double(m_statement, column);
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Blob:
    case TFieldType::Graphic:
        return Text(column, what);
    case TFieldType::Nested:
        break;
    }
    Damaged(column, what, "verschachtelte Tabelle als Wert");
}

} // namespace riz
