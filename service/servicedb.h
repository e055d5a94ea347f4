#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace riz::service {

class EServiceDbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement; binds by position (1-based) and steps through rows.
//
// Every value is read through a reader that checks it first: there must be a current row, the
// column must exist, and the value must be of the kind the reader gives (NULL only where a
// reader allows it). A value that is not raises EServiceDbError naming the column, so a
// damaged row ends its request with a clear error instead of a wrong result or a crash.
class TStatement final
{
public:
    TStatement(sqlite3* db, const std::string& sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, std::int64_t value);
    TStatement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    TStatement& Bind(int index, double value);
    TStatement& Bind(int index, const std::string& value);
    TStatement& Bind(int index, const char* value) { return Bind(index, std::string(value)); }
    TStatement& BindBlob(int index, const std::string& bytes);
    TStatement& BindNull(int index);

    // Advances to the next row; false when there is none.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    // Back to before the first row, with the bindings cleared, to run it again.
    void Reset();

    // An integer.
    std::int64_t Int64(int column) const;
    // An integer within the range of int.
    int Int(int column) const;
    // A number (integer or real), finite.
    double Double(int column) const;
    // A date-time as days since 1899-12-30: a number between the years 100 and 9999, or 0.
    double Date(int column) const;
    // A text or a blob, as bytes.
    std::string Text(int column) const;
    // The same, with NULL read as the empty text (columns that may be NULL).
    std::string TextOrEmpty(int column) const;
    // Any value as text, NULL empty: for showing, never for deciding.
    std::string Display(int column) const;
    bool IsNull(int column) const;
    bool IsNumber(int column) const;

private:
    // The value's type after checking that there is a row and such a column.
    int TypeOf(int column) const;
    [[noreturn]] void Damaged(int column, const char* wanted) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_onRow = false;
};

// The collation that compares texts as the client does: Windows-1252 letters, accented ones
// included, without regard to case ("COLLATE CP1252_NOCASE").
inline constexpr const char* kAnsiNoCase = "CP1252_NOCASE";

// The service's database: one connection, used under the core's lock. The file and its
// journal files are readable by their owner only, as they hold passwords.
class TServiceDb final
{
public:
    explicit TServiceDb(const std::string& path);
    ~TServiceDb();
    TServiceDb(const TServiceDb&) = delete;
    TServiceDb& operator=(const TServiceDb&) = delete;

    void Exec(const std::string& sql);
    TStatement Prepare(const std::string& sql) { return TStatement(m_db, sql); }
    // A statement prepared once and kept, reset and without bindings: for statements run over
    // and over (a row per receiver). Each use must be run to its end before the same text is
    // asked for again.
    TStatement& Cached(const std::string& sql);
    std::int64_t LastInsertId() const;
    // Rows changed by the last statement.
    int Changes() const;
    // First column of the first row, or nothing.
    std::optional<std::int64_t> ScalarInt(const std::string& sql);

    void Begin() { Exec("BEGIN IMMEDIATE"); }
    void Commit() { Exec("COMMIT"); }
    void Rollback();

    sqlite3* Handle() const { return m_db; }

private:
    void CreateSchema();
    static void MakeOwnerOnly(const std::string& path);

    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<TStatement>> m_cached;
};

// Commits on Commit(), rolls back when left without it (an exception on the way).
class TTransaction final
{
public:
    explicit TTransaction(TServiceDb& db) : m_db(db) { m_db.Begin(); }
    ~TTransaction()
    {
        if (!m_done)
            m_db.Rollback();
    }
    void Commit()
    {
        m_db.Commit();
        m_done = true;
    }

private:
    TServiceDb& m_db;
    bool m_done = false;
};

} // namespace riz::service
