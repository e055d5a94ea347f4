/*
 * Wraps SQLite for the service. TServiceDb first restricts the database file to its owner, then
 * opens it in WAL mode, registers a case-insensitive collation and creates the tables. TStatement
 * owns one prepared statement: bind, Step or Run, then read columns with typed readers. Each
 * reader checks the column's stored type and range and throws EServiceDbError with a "damaged row"
 * text on a misfit, so one bad row can be skipped. Cached keeps one reset statement per SQL text
 * for reuse. Statements are finalised before the connection closes.
 */
#include "service/servicedb.h"

#include "protocol/ansicase.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace riz::service {
namespace {

// Amounts of credit are tenths of a credit; date-times are days since 1899-12-30, local time.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password TEXT NOT NULL,
  gender TEXT NOT NULL DEFAULT '', first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '', home_phone TEXT NOT NULL DEFAULT '',
  work_phone TEXT NOT NULL DEFAULT '', cell_phone TEXT NOT NULL DEFAULT '',
  fax TEXT NOT NULL DEFAULT '', birthdate REAL NOT NULL DEFAULT 0,
  home_country_code TEXT NOT NULL DEFAULT '', language_code TEXT NOT NULL DEFAULT '',
  reseller_id INTEGER NOT NULL DEFAULT 0, bill_address_nick_name TEXT NOT NULL DEFAULT '',
  confirmed INTEGER NOT NULL DEFAULT 0, reg_code TEXT NOT NULL,
  credits INTEGER NOT NULL DEFAULT 0,
  welcome_code TEXT NOT NULL DEFAULT '', welcome_sent INTEGER NOT NULL DEFAULT 0,
  welcome_sent_to TEXT NOT NULL DEFAULT '', welcome_redeemed INTEGER NOT NULL DEFAULT 0,
  free_day INTEGER NOT NULL DEFAULT 0, free_used INTEGER NOT NULL DEFAULT 0,
  remind_birthdays INTEGER NOT NULL DEFAULT 1, remind_with_sms INTEGER NOT NULL DEFAULT 0,
  remind_with_email INTEGER NOT NULL DEFAULT 1, remind_birthday_with_sms INTEGER NOT NULL DEFAULT 0,
  remind_birthday_with_email INTEGER NOT NULL DEFAULT 1,
  recommended_by INTEGER, recommend_rewarded INTEGER NOT NULL DEFAULT 0,
  created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS addresses (
  customer_id INTEGER NOT NULL, pos INTEGER NOT NULL, nick_name TEXT NOT NULL,
  address1 TEXT, address2 TEXT, city TEXT, state TEXT, postal_code TEXT, country_code TEXT,
  norm_city_name TEXT, norm_quarter_name TEXT);
CREATE TABLE IF NOT EXISTS payments (
  customer_id INTEGER NOT NULL, pos INTEGER NOT NULL, nick_name TEXT NOT NULL,
  payment_type TEXT, cc_type TEXT, cc_name_on_card TEXT, cc_number TEXT,
  cc_exp_month TEXT, cc_exp_year TEXT, bez_account_owner TEXT, bez_account_number TEXT,
  bez_routing_number TEXT, bez_bank_name TEXT);
CREATE TABLE IF NOT EXISTS outbox (
  id INTEGER PRIMARY KEY, created REAL NOT NULL, recipient TEXT NOT NULL,
  subject TEXT NOT NULL, body TEXT NOT NULL, kind TEXT NOT NULL, code TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS phone_inbox (
  id INTEGER PRIMARY KEY, delivered REAL NOT NULL, number TEXT NOT NULL, sender TEXT NOT NULL,
  text TEXT NOT NULL, kind TEXT NOT NULL, queue_id INTEGER);
CREATE INDEX IF NOT EXISTS phone_inbox_number ON phone_inbox(number);
CREATE TABLE IF NOT EXISTS messages (
  queue_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, next_queue_id INTEGER,
  text TEXT NOT NULL, sender TEXT NOT NULL, receiver TEXT NOT NULL, sms_type TEXT NOT NULL,
  tree TEXT NOT NULL DEFAULT '', sent_date REAL NOT NULL, send_at REAL NOT NULL,
  delivered INTEGER NOT NULL DEFAULT 0, option_id INTEGER NOT NULL DEFAULT 0,
  logo_type TEXT NOT NULL DEFAULT '', free INTEGER NOT NULL DEFAULT 0,
  charged INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS messages_customer ON messages(customer_id);
CREATE INDEX IF NOT EXISTS messages_due ON messages(delivered, send_at);
CREATE TABLE IF NOT EXISTS credit_changes (
  id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL, change INTEGER NOT NULL,
  reason TEXT NOT NULL, date REAL NOT NULL);
CREATE INDEX IF NOT EXISTS credit_changes_customer ON credit_changes(customer_id);
CREATE TABLE IF NOT EXISTS address_book (
  customer_id INTEGER NOT NULL, pos INTEGER NOT NULL, name TEXT, email_address TEXT,
  home_phone TEXT, office_phone TEXT, cell_phone TEXT, birthday TEXT, distribution_list TEXT);
CREATE TABLE IF NOT EXISTS reminders (
  customer_id INTEGER NOT NULL, pos INTEGER NOT NULL, datetime REAL NOT NULL,
  description TEXT NOT NULL, remind_when REAL NOT NULL, sent INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS birthday_reminders_sent (
  customer_id INTEGER NOT NULL, name TEXT NOT NULL, day INTEGER NOT NULL, kind TEXT NOT NULL,
  UNIQUE(customer_id, name, day, kind));
CREATE TABLE IF NOT EXISTS neighborhoods (
  postal_code TEXT NOT NULL, city_name TEXT NOT NULL, norm_city_name TEXT NOT NULL,
  quarter_name TEXT NOT NULL, norm_quarter_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS logo_categories (
  id INTEGER PRIMARY KEY, type TEXT NOT NULL, name TEXT NOT NULL, icon BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS logos (
  id INTEGER PRIMARY KEY, category INTEGER NOT NULL, type TEXT NOT NULL, name TEXT NOT NULL,
  data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS text_categories (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS texts (
  id INTEGER PRIMARY KEY, category INTEGER NOT NULL, data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS code_pool (
  code TEXT PRIMARY KEY COLLATE NOCASE, option TEXT NOT NULL, used_by INTEGER, used_at REAL);
CREATE TABLE IF NOT EXISTS numbers_0190 (credits INTEGER NOT NULL, number TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS banners (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, data BLOB NOT NULL, file_type TEXT NOT NULL,
  link TEXT NOT NULL, wait_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS friends (
  id INTEGER PRIMARY KEY, recommender INTEGER NOT NULL, name TEXT NOT NULL,
  email TEXT NOT NULL COLLATE NOCASE, created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS answered_requests (
  key TEXT PRIMARY KEY, at REAL NOT NULL, answer TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS request_log (
  id INTEGER PRIMARY KEY, at REAL NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL,
  rslt INTEGER NOT NULL, message TEXT NOT NULL, error TEXT NOT NULL DEFAULT '');
)SQL";

// Compares bytes after ansi::Upper, so "abc" equals "ABC". A shorter text that is a prefix of the
// other sorts first: "abc" against "ABCD" gives -1.
int CompareAnsiNoCase(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    const int n = std::min(lengthA, lengthB);
    for (int i = 0; i < n; ++i) {
        const unsigned char cx = ansi::Upper(x[i]);
        const unsigned char cy = ansi::Upper(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// Names an SQLite storage type for the "damaged row" message; any other code counts as NULL.
const char* TypeName(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "an integer";
    case SQLITE_FLOAT:
        return "a real number";
    case SQLITE_TEXT:
        return "a text";
    case SQLITE_BLOB:
        return "a blob";
    default:
        return "NULL";
    }
}

// Days since 1899-12-30 of 0100-01-01 and 9999-12-31.
constexpr double kFirstDay = -657434;
// Date reads up to kLastDay + 1, so times within the last day pass: 2958465.75 is accepted,
// 2958466.5 is not.
constexpr double kLastDay = 2958465;

} // namespace

TStatement::TStatement(sqlite3* db, const std::string& sql) : m_db(db)
{
    // The error text includes the SQL. No statement object exists when the constructor throws.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr) !=
        SQLITE_OK)
        throw EServiceDbError(std::string("prepare: ") + sqlite3_errmsg(db) + " in " + sql);
}

TStatement::~TStatement()
{
    // The statement is finalised with its owner, so a TStatement must not outlive the connection
    // it was prepared on.
    sqlite3_finalize(m_stmt);
}

TStatement& TStatement::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

TStatement& TStatement::Bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

TStatement& TStatement::Bind(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
    // Bind.
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

TStatement& TStatement::BindBlob(int index, const std::string& bytes)
{
    sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

TStatement& TStatement::BindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

// m_onRow tracks whether a row is current, for the readers. Any code other than ROW or DONE, such
// as a constraint failure or a busy timeout, throws.
bool TStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    m_onRow = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw EServiceDbError(std::string("step: ") + sqlite3_errmsg(m_db));
}

// Steps until DONE and discards any rows; a failure still throws from Step.
void TStatement::Run()
{
    while (Step()) {
    }
}

void TStatement::Reset()
{
    // Bindings are cleared too, so a reused statement has every parameter NULL until it is bound
    // again.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_onRow = false;
}

// Always throws. The SQL is cut to 117 characters plus "..." so the message stays at most 120
// characters.
void TStatement::Damaged(int column, const char* wanted) const
{
    const char* name = sqlite3_column_name(m_stmt, column);
    const char* sql = sqlite3_sql(m_stmt);
    std::string statement = sql ? sql : "";
    if (statement.size() > 120)
        statement = statement.substr(0, 117) + "...";
    throw EServiceDbError("damaged row: column \"" + std::string(name ? name : "?") + "\" holds " +
                          TypeName(sqlite3_column_type(m_stmt, column)) + " where " + wanted +
                          " belongs (" + statement + ")");
}

int TStatement::TypeOf(int column) const
{
    // Reading before the first Step, after DONE or after Reset throws instead of returning
    // SQLite's default value.
    if (!m_onRow)
        throw EServiceDbError(std::string("no row to read (") + sqlite3_sql(m_stmt) + ")");
    if (column < 0 || column >= sqlite3_column_count(m_stmt))
        throw EServiceDbError("no column " + std::to_string(column) + " (" + sqlite3_sql(m_stmt) +
                              ")");
    return sqlite3_column_type(m_stmt, column);
}

std::int64_t TStatement::Int64(int column) const
{
    if (TypeOf(column) != SQLITE_INTEGER)
        Damaged(column, "an integer");
    return sqlite3_column_int64(m_stmt, column);
}

int TStatement::Int(int column) const
{
    // Values outside the int range throw; 3000000000 is refused rather than wrapped.
    const std::int64_t value = Int64(column);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EServiceDbError("damaged row: column \"" +
                              std::string(sqlite3_column_name(m_stmt, column)) + "\" holds " +
                              std::to_string(value) + ", beyond what it may hold");
    return static_cast<int>(value);
}

double TStatement::Double(int column) const
{
    const int type = TypeOf(column);
    // Integers are accepted as numbers. Non-finite values such as infinity are refused, so
    // arithmetic on dates and amounts stays finite.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        Damaged(column, "a number");
    const double value = sqlite3_column_double(m_stmt, column);
    if (!std::isfinite(value))
        Damaged(column, "a finite number");
    return value;
}

double TStatement::Date(int column) const
{
    const double value = Double(column);
    // A number outside 0100-01-01 to the end of 9999-12-31 is not taken as a date-time.
    if (value < kFirstDay || value > kLastDay + 1)
        throw EServiceDbError("damaged row: column \"" +
                              std::string(sqlite3_column_name(m_stmt, column)) +
                              "\" holds no date-time");
    return value;
}

std::string TStatement::Text(int column) const
{
    const int type = TypeOf(column);
    // Blobs are accepted as text. sqlite3_column_blob gives the raw bytes without conversion, and
    // zero length yields a null pointer, hence the empty string.
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        Damaged(column, "a text");
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string();
}

std::string TStatement::TextOrEmpty(int column) const
{
    // Only NULL becomes empty; numbers still count as damage through Text.
    return TypeOf(column) == SQLITE_NULL ? std::string() : Text(column);
}

std::string TStatement::Display(int column) const
{
    if (TypeOf(column) == SQLITE_NULL)
        return {};
    // Unlike Text, any non-NULL value is converted by SQLite; an integer 42 reads as "42".
    const auto* data = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size))
                : std::string();
}

bool TStatement::IsNull(int column) const
{
    return TypeOf(column) == SQLITE_NULL;
}

bool TStatement::IsNumber(int column) const
{
    const int type = TypeOf(column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

void TServiceDb::MakeOwnerOnly(const std::string& path)
{
    // In-memory databases and URI names have no plain file to restrict.
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0)
        return;
    // Created owner-only when missing; an older file readable by others is closed to them.
    // SQLite gives its journal files the permissions of the database file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct stat st
        {
        };
        const std::string journal = path + suffix;
        // lstat with S_ISREG passes over links and anything not a regular file, so chmod never
        // follows a link.
        if (::lstat(journal.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::chmod(journal.c_str(), st.st_mode & 0700);
    }
}

TServiceDb::TServiceDb(const std::string& path)
{
    MakeOwnerOnly(path);
    // SQLITE_OPEN_NOMUTEX leaves serialisation to the caller, which TServiceCore's mutex provides.
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may return a handle even when the open fails. Its message is read, then the
        // handle is closed before throwing.
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EServiceDbError("cannot open database " + path + ": " + msg);
    }
    // Waits up to 5000 ms for locks held by other connections before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_create_collation_v2(m_db, kAnsiNoCase, SQLITE_UTF8, nullptr, CompareAnsiNoCase,
                                nullptr);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    CreateSchema();
}

TServiceDb::~TServiceDb()
{
    // The cached statements are finalised first; SQLite does not close a connection with
    // statements still open.
    m_cached.clear();
    sqlite3_close(m_db);
}

TStatement& TServiceDb::Cached(const std::string& sql)
{
    // One statement per SQL text. A second Cached call with the same text resets the same object,
    // so the first caller must be done with it by then.
    auto& slot = m_cached[sql];
    if (!slot)
        slot = std::make_unique<TStatement>(m_db, sql);
    slot->Reset();
    return *slot;
}

void TServiceDb::Exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw EServiceDbError("exec: " + msg);
    }
}

void TServiceDb::Rollback()
{
    // The result is ignored, so this is harmless when no transaction is open.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::int64_t TServiceDb::LastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int TServiceDb::Changes() const
{
    return sqlite3_changes(m_db);
}

std::optional<std::int64_t> TServiceDb::ScalarInt(const std::string& sql)
{
    TStatement st(m_db, sql);
    // Reads the first column of the first row. No row or NULL gives nullopt; a non-integer value
    // throws through Int64.
    if (st.Step() && !st.IsNull(0))
        return st.Int64(0);
    return std::nullopt;
}

void TServiceDb::CreateSchema()
{
    // sqlite3_exec runs every statement in the schema text in turn. IF NOT EXISTS lets this run on
    // an existing file without changes.
    Exec(kSchema);
}

} // namespace riz::service
