#include "data/tablefile.h"

#include "data/tablefilerow.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <variant>

namespace riz {
namespace {

constexpr int kReadError = 19020;
constexpr int kWriteError = 19021;
constexpr const char* kFormat = "riz-table-1";
// A change write that touches at least this many rows, and as many as half the table holds,
// writes the whole file instead.
constexpr std::size_t kWholeWriteMinRows = 1024;

// The table's own rows live in "t"; the rows of a nested field at position p in "n<p>".
std::string NestedTableName(int fieldPos)
{
    return "n" + std::to_string(fieldPos);
}
std::string Col(std::size_t i)
{
    return "c" + std::to_string(i);
}

class Stmt
{
public:
    Stmt(sqlite3* db, const std::string& sql, int errorCode, const std::string& path)
        : m_code(errorCode), m_path(path), m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw ETableFileError(m_code, m_path, sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_ROW or SQLITE_DONE; anything else raises.
    int Step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw ETableFileError(m_code, m_path, sqlite3_errmsg(m_db));
        return rc;
    }
    void Run()
    {
        Step();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // For a statement whose every parameter is bound again before each run: the bindings
    // (texts bound in place) are overwritten by the next row's instead of cleared.
    void RunRebound()
    {
        Step();
        sqlite3_reset(m_stmt);
    }

private:
    int m_code;
    const std::string& m_path;
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void Exec(sqlite3* db, const std::string& sql, int code, const std::string& path)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw ETableFileError(code, path, msg);
    }
}

struct Db
{
    sqlite3* h = nullptr;
    ~Db()
    {
        if (h)
            sqlite3_close_v2(h);
    }
};

void OpenDb(Db& db, const std::string& path, int flags, int code)
{
    // A connection is only ever used by the thread that opened it: no locking inside SQLite.
    if (sqlite3_open_v2(path.c_str(), &db.h, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string msg = db.h ? sqlite3_errmsg(db.h) : "kein Speicher";
        throw ETableFileError(code, path, msg);
    }
    sqlite3_extended_result_codes(db.h, 1);
    sqlite3_busy_timeout(db.h, 2000);
}

void BindValue(sqlite3_stmt* st, int i, const TValue& v)
{
    switch (v.index()) {
    case 1:
        sqlite3_bind_int(st, i, *std::get_if<std::int32_t>(&v));
        break;
    case 2:
        sqlite3_bind_double(st, i, *std::get_if<double>(&v));
        break;
    case 3:
        sqlite3_bind_int(st, i, *std::get_if<bool>(&v) ? 1 : 0);
        break;
    case 4: {
        // Texts are Windows-1252 bytes: stored as blobs, so that no byte is reinterpreted.
        const std::string& s = *std::get_if<std::string>(&v);
        sqlite3_bind_blob(st, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()),
                          SQLITE_STATIC);
        break;
    }
    default:
        sqlite3_bind_null(st, i);
        break;
    }
}
static_assert(std::is_same_v<std::variant_alternative_t<1, TValue>, std::int32_t> &&
                  std::is_same_v<std::variant_alternative_t<2, TValue>, double> &&
                  std::is_same_v<std::variant_alternative_t<3, TValue>, bool> &&
                  std::is_same_v<std::variant_alternative_t<4, TValue>, std::string>,
              "BindValue's cases follow TValue's alternatives");

// Columns of a table without the nested fields, which live in tables of their own.
std::vector<std::size_t> PlainColumns(const TFieldDefs& defs)
{
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].DataType != TFieldType::Nested)
            cols.push_back(i);
    }
    return cols;
}

std::string InsertSql(const std::string& table, const TFieldDefs& defs, bool withParent)
{
    std::string sql = "INSERT INTO " + table + "(id";
    std::string vals = "?";
    if (withParent) {
        sql += ",parent";
        vals += ",?";
    }
    for (std::size_t i : PlainColumns(defs)) {
        sql += "," + Col(i);
        vals += ",?";
    }
    return sql + ") VALUES(" + vals + ")";
}

void InsertRow(Stmt& st, const TRow& row, const TFieldDefs& defs, const std::int64_t* parent)
{
    int k = 1;
    sqlite3_bind_int64(st.get(), k++, row.Id);
    if (parent)
        sqlite3_bind_int64(st.get(), k++, *parent);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].DataType != TFieldType::Nested)
            BindValue(st.get(), k++, row.Values[i]);
    }
    st.RunRebound();
}

void InsertNestedRows(sqlite3* db, const std::string& path, const TFieldDefs& defs, const TRow& row,
                      std::map<int, std::unique_ptr<Stmt>>& stmts)
{
    int nested = 0;
    for (std::size_t p = 0; p < defs.size(); ++p) {
        if (defs[p].DataType != TFieldType::Nested)
            continue;
        const TClientDataSet& child = *row.NestedAt(nested++);
        auto& st = stmts[static_cast<int>(p)];
        if (!st)
            st = std::make_unique<Stmt>(
                db, InsertSql(NestedTableName(static_cast<int>(p)), defs[p].ChildDefs, true),
                kWriteError, path);
        for (const auto& c : child.Rows())
            InsertRow(*st, *c, defs[p].ChildDefs, &row.Id);
    }
}

void CreateSchema(sqlite3* db, const std::string& path, const TClientDataSet& ds)
{
    Exec(db,
         "CREATE TABLE riz_info(key TEXT PRIMARY KEY, value TEXT);"
         "CREATE TABLE riz_fields(tbl TEXT NOT NULL, pos INTEGER NOT NULL, name TEXT NOT NULL,"
         " type TEXT NOT NULL, size INTEGER NOT NULL, calc INTEGER NOT NULL, PRIMARY KEY(tbl, "
         "pos));",
         kWriteError, path);
    {
        Stmt info(db, "INSERT INTO riz_info VALUES(?, ?)", kWriteError, path);
        sqlite3_bind_text(info.get(), 1, "format", -1, SQLITE_STATIC);
        sqlite3_bind_text(info.get(), 2, kFormat, -1, SQLITE_STATIC);
        info.Run();
        sqlite3_bind_text(info.get(), 1, "table", -1, SQLITE_STATIC);
        sqlite3_bind_blob(info.get(), 2, ds.Name().data(), static_cast<int>(ds.Name().size()),
                          SQLITE_STATIC);
        info.Run();
    }
    Stmt field(db, "INSERT INTO riz_fields VALUES(?, ?, ?, ?, ?, ?)", kWriteError, path);
    auto addDefs = [&](const std::string& tbl, const TFieldDefs& defs) {
        for (std::size_t i = 0; i < defs.size(); ++i) {
            sqlite3_bind_text(field.get(), 1, tbl.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(field.get(), 2, static_cast<int>(i));
            sqlite3_bind_blob(field.get(), 3, defs[i].Name.data(),
                              static_cast<int>(defs[i].Name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(field.get(), 4, FieldTypeName(defs[i].DataType), -1, SQLITE_STATIC);
            sqlite3_bind_int(field.get(), 5, defs[i].Size);
            sqlite3_bind_int(field.get(), 6, defs[i].InternalCalc ? 1 : 0);
            field.Run();
        }
    };
    const TFieldDefs& defs = ds.Defs();
    addDefs("", defs);
    std::string sql = "CREATE TABLE t(id INTEGER PRIMARY KEY";
    for (std::size_t i : PlainColumns(defs))
        sql += "," + Col(i);
    Exec(db, sql + ")", kWriteError, path);
    for (std::size_t p = 0; p < defs.size(); ++p) {
        if (defs[p].DataType != TFieldType::Nested)
            continue;
        for (const TFieldDef& c : defs[p].ChildDefs) {
            if (c.DataType == TFieldType::Nested)
                throw ETableFileError(kWriteError, path,
                                      "verschachtelte Tabellen in verschachtelten Tabellen");
        }
        // The nested field's name identifies its definitions.
        addDefs("/" + defs[p].Name, defs[p].ChildDefs);
        const std::string n = NestedTableName(static_cast<int>(p));
        std::string nsql = "CREATE TABLE " + n + "(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL";
        for (std::size_t i : PlainColumns(defs[p].ChildDefs))
            nsql += "," + Col(i);
        Exec(db, nsql + "); CREATE INDEX " + n + "_parent ON " + n + "(parent)", kWriteError, path);
    }
}

TFieldDefs ReadDefs(sqlite3* db, const std::string& path)
{
    {
        Stmt fmt(db, "SELECT value FROM riz_info WHERE key = 'format'", kReadError, path);
        if (fmt.Step() != SQLITE_ROW ||
            TTableFileRow(fmt.get(), path).Text(0, "riz_info.format") != kFormat)
            throw ETableFileError(kReadError, path, "unbekanntes Dateiformat");
    }
    std::map<std::string, TFieldDefs> byTable;
    Stmt st(db, "SELECT tbl, name, type, size, calc FROM riz_fields ORDER BY tbl, pos", kReadError,
            path);
    while (st.Step() == SQLITE_ROW) {
        const TTableFileRow row(st.get(), path);
        TFieldDef d;
        const std::string tbl = row.Text(0, "riz_fields.tbl");
        d.Name = row.Bytes(1, "riz_fields.name");
        if (!FieldTypeFromName(row.Text(2, "riz_fields.type"), d.DataType))
            throw ETableFileError(kReadError, path, "unbekannter Feldtyp");
        d.Size = row.Int32(3, "riz_fields.size");
        d.InternalCalc = row.Int64(4, "riz_fields.calc") != 0;
        if (!tbl.empty() && d.DataType == TFieldType::Nested)
            throw ETableFileError(kReadError, path,
                                  "verschachtelte Tabellen in verschachtelten Tabellen");
        byTable[tbl].push_back(std::move(d));
    }
    TFieldDefs defs = byTable[""];
    if (defs.empty())
        throw ETableFileError(kReadError, path, "keine Felddefinitionen");
    for (TFieldDef& d : defs) {
        if (d.DataType == TFieldType::Nested)
            d.ChildDefs = byTable["/" + d.Name];
    }
    return defs;
}

} // namespace

void SyncToDisk(const std::string& path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        // A folder that cannot be opened for reading still took the rename; only its entry's
        // sync is lost, as on a file system that cannot sync folders.
        if (directory)
            return;
        throw ETableFileError(kWriteError, path, std::strerror(errno));
    }
    int rc = 0;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int error = rc != 0 ? errno : 0;
    ::close(fd);
    // Some file systems cannot sync a folder at all (EINVAL): its entries are as durable there
    // as they get.
    if (rc != 0 && !(directory && error == EINVAL))
        throw ETableFileError(kWriteError, path, std::strerror(error));
}

namespace {

// Starts the disk writing the pages SQLite has handed to the system so far, while the rows
// after them are still being made, so that the sync at the end waits for less. The sync is
// what makes the file durable; this only lets the disk begin early.
class TEarlyWriteback final
{
public:
    // Rows between two starts: for the history's rows about 1.5 MB.
    static constexpr std::size_t kRows = 2048;

    explicit TEarlyWriteback(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {}
    ~TEarlyWriteback()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TEarlyWriteback(const TEarlyWriteback&) = delete;
    TEarlyWriteback& operator=(const TEarlyWriteback&) = delete;

    void Start()
    {
        if (m_fd >= 0)
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

private:
    int m_fd;
};

// Runs work that nothing waits for on a thread of its own, or here when no thread can be had.
// The work must touch nothing but what it owns: a program that ends first leaves it undone.
template <typename F> void RunAside(F work)
{
    std::shared_ptr<F> held;
    try {
        held = std::make_shared<F>(std::move(work));
    } catch (const std::bad_alloc&) {
        work(); // not moved: the allocation failed first
        return;
    }
    try {
        std::thread([held] { (*held)(); }).detach();
    } catch (const std::system_error&) {
        (*held)();
    }
}

// Closes the last descriptor of a file that a rename has replaced; the file system then gives
// its blocks back. For a large file that takes a while (ext4 mounted with `discard` trims the
// blocks right there: 10-20 ms for 20 MB), and the write is complete without it, so a large
// file is closed aside; a program that ends first leaves the closing to the system.
void ReleaseReplacedFile(int fd)
{
    constexpr off_t kCloseAsideBytes = 1 << 20;
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && info.st_size >= kCloseAsideBytes)
        RunAside([fd] { ::close(fd); });
    else
        ::close(fd);
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// The file a whole write builds before it is renamed over the table file. Its name starts
// with ".~" so that it never matches the "base.*" pattern of the table upgrade.
std::string TempPathFor(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / (".~" + p.filename().string() + ".tmp")).string();
}

} // namespace

ETableFileError::ETableFileError(int code, const std::string& path, const std::string& reason)
    : EZKError(code, 0, path + ": " + reason), m_path(path), m_reason(reason)
{}

TTableFile::TTableFile(std::string path) : m_path(std::move(path)) {}

TTableFile::~TTableFile()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool TTableFile::Exists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

bool TTableFile::ExistsNotEmpty(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

namespace {
// False only for a table file that reads and has no row; anything in doubt may hold rows.
bool MayHoldRows(const std::string& path)
{
    try {
        Db db;
        OpenDb(db, path, SQLITE_OPEN_READONLY, kReadError);
        ReadDefs(db.h, path);
        Stmt st(db.h, "SELECT 1 FROM t LIMIT 1", kReadError, path);
        return st.Step() == SQLITE_ROW;
    } catch (const ETableFileError&) {
        return true;
    }
}
} // namespace

void TTableFile::SetAside(const std::string& path)
{
    if (!ExistsNotEmpty(path) || !MayHoldRows(path))
        return;
    const std::filesystem::path p(path);
    const std::string base = ".~" + p.filename().string() + ".unread";
    for (int n = 1; n < 1000; ++n) {
        const std::string aside =
            (p.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n))).string();
        // link() never replaces a name that exists; where the file system has no links, a
        // rename to a name that is free does the same.
        bool moved = false;
        if (::link(path.c_str(), aside.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                const int error = errno;
                ::unlink(aside.c_str());
                throw ETableFileError(kWriteError, path,
                                      std::string("nicht beiseitegelegt: ") + std::strerror(error));
            }
            moved = true;
        } else if (errno == EEXIST) {
            continue;
        } else if (!Exists(aside)) {
            if (::rename(path.c_str(), aside.c_str()) != 0)
                throw ETableFileError(kWriteError, path,
                                      std::string("nicht beiseitegelegt: ") + std::strerror(errno));
            moved = true;
        }
        if (moved) {
            // A log not yet folded into the file belongs to it; the index beside it is rebuilt.
            if (Exists(path + "-wal"))
                ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
            ::unlink((path + "-shm").c_str());
            return;
        }
    }
    throw ETableFileError(kWriteError, path, "nicht beiseitegelegt: zu viele alte Dateien");
}

TFieldDefs TTableFile::ReadFieldDefs(const std::string& path)
{
    if (!Exists(path))
        throw ETableFileError(kReadError, path, "die Datei fehlt");
    Db db;
    OpenDb(db, path,
           ::access(path.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
           kReadError);
    return ReadDefs(db.h, path);
}

namespace {
std::atomic<TTableFile::IReadAhead*> g_readAhead{nullptr};
} // namespace

TTableFile::TReadAheadScope::TReadAheadScope(IReadAhead& source)
    : m_previous(g_readAhead.exchange(&source))
{}

TTableFile::TReadAheadScope::~TReadAheadScope()
{
    g_readAhead.store(m_previous);
}

void TTableFile::Load(const std::string& path, TClientDataSet& ds)
{
    std::optional<TTableFileContent> ahead;
    if (IReadAhead* source = g_readAhead.load())
        ahead = source->Take(path);
    Adopt(path, ahead ? std::move(*ahead) : Read(path), ds);
}

namespace {

// A whole read, or with part the rows whose ids lie in [part->first, part->second).
TTableFileContent ReadContent(const std::string& path,
                              const std::pair<std::int64_t, std::int64_t>* part)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        throw ETableFileError(kReadError, path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw ETableFileError(kReadError, path, "keine Datei");
    Db db;
    // Read-write, so that SQLite can take in the log a crashed write left behind.
    if (::access(path.c_str(), W_OK) == 0)
        OpenDb(db, path, SQLITE_OPEN_READWRITE, kReadError);
    else
        OpenDb(db, path, SQLITE_OPEN_READONLY, kReadError);
    Exec(db.h, "BEGIN", kReadError, path);

    TTableFileContent content;
    content.Defs = ReadDefs(db.h, path);
    const TFieldDefs& defs = content.Defs;
    const std::vector<std::size_t> cols = PlainColumns(defs);
    const std::size_t nestedCount = defs.size() - cols.size();
    std::vector<std::unique_ptr<TRow>>& rows = content.Rows;
    std::int64_t& maxId = content.MaxId;
    if (part && nestedCount != 0)
        throw ETableFileError(kReadError, path, "verschachtelte Tabellen nicht in Teilen lesbar");
    if (part) {
        rows.reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(part->second - part->first, 0, 1 << 20)));
    } else {
        // The greatest id bounds the row count and costs one look into the index.
        Stmt count(db.h, "SELECT max(id) FROM t", kReadError, path);
        if (count.Step() == SQLITE_ROW) {
            const auto most = TTableFileRow(count.get(), path).OptionalInt64(0, "t.id");
            // The reservation is a hint: a forged id must not reserve without limit.
            rows.reserve(
                static_cast<std::size_t>(std::clamp<std::int64_t>(most.value_or(0), 0, 1 << 20)));
        }
    }
    {
        std::string sql = "SELECT id";
        for (std::size_t i : cols)
            sql += "," + Col(i);
        Stmt st(db.h,
                sql + (part ? " FROM t WHERE id >= ? AND id < ?" : " FROM t") + " ORDER BY id",
                kReadError, path);
        if (part) {
            sqlite3_bind_int64(st.get(), 1, part->first);
            sqlite3_bind_int64(st.get(), 2, part->second);
        }
        while (st.Step() == SQLITE_ROW) {
            const TTableFileRow values(st.get(), path);
            auto row = TRow::Create(defs.size(), nestedCount);
            row->Id = values.Int64(0, "t.id");
            maxId = std::max(maxId, row->Id);
            int k = 1;
            for (std::size_t i : cols)
                values.ReadInto(row->Values[i], k++, defs[i].DataType, "t");
            rows.push_back(std::move(row));
        }
    }

    if (nestedCount != 0) {
        std::unordered_map<std::int64_t, TRow*> byId;
        for (auto& row : rows)
            byId.emplace(row->Id, row.get());
        for (std::size_t p = 0; p < defs.size(); ++p) {
            if (defs[p].DataType != TFieldType::Nested)
                continue;
            const TFieldDefs& cdefs = defs[p].ChildDefs;
            const std::vector<std::size_t> ccols = PlainColumns(cdefs);
            std::string sql = "SELECT id, parent";
            for (std::size_t i : ccols)
                sql += "," + Col(i);
            const std::string table = NestedTableName(static_cast<int>(p));
            Stmt st(db.h, sql + " FROM " + table + " ORDER BY id", kReadError, path);
            auto& children = content.NestedRows.emplace_back();
            while (st.Step() == SQLITE_ROW) {
                const TTableFileRow values(st.get(), path);
                auto row = TRow::Create(cdefs.size());
                row->Id = values.Int64(0, table.c_str());
                maxId = std::max(maxId, row->Id);
                const auto it = byId.find(values.Int64(1, table.c_str()));
                if (it == byId.end())
                    continue; // an orphan cannot be shown anywhere
                int k = 2;
                for (std::size_t i : ccols)
                    values.ReadInto(row->Values[i], k++, cdefs[i].DataType, table.c_str());
                children[it->second].push_back(std::move(row));
            }
        }
    }
    Exec(db.h, "COMMIT", kReadError, path);
    return content;
}

} // namespace

TTableFileContent TTableFile::Read(const std::string& path)
{
    return ReadContent(path, nullptr);
}

TTableFileContent TTableFile::ReadPart(const std::string& path, std::int64_t fromId,
                                       std::int64_t toId)
{
    const std::pair<std::int64_t, std::int64_t> part(fromId, toId);
    return ReadContent(path, &part);
}

std::optional<std::pair<std::int64_t, std::int64_t>> TTableFile::RowIdRange(const std::string& path)
{
    if (!ExistsNotEmpty(path))
        return std::nullopt;
    Db db;
    OpenDb(db, path,
           ::access(path.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
           kReadError);
    for (const TFieldDef& d : ReadDefs(db.h, path)) {
        if (d.DataType == TFieldType::Nested)
            return std::nullopt;
    }
    Stmt st(db.h, "SELECT min(id), max(id) FROM t", kReadError, path);
    if (st.Step() != SQLITE_ROW)
        return std::nullopt;
    const TTableFileRow row(st.get(), path);
    const auto first = row.OptionalInt64(0, "t.id");
    const auto last = row.OptionalInt64(1, "t.id");
    if (!first || !last)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

void TTableFile::Adopt(const std::string& path, TTableFileContent content, TClientDataSet& ds)
{
    TFieldDefs& defs = content.Defs;
    // The kept order of nested rows is the program's, not the file's.
    for (TFieldDef& d : defs) {
        for (const TFieldDef& own : ds.FieldDefs) {
            if (own.DataType == TFieldType::Nested && own.Name == d.Name)
                d.ChildIndexField = own.ChildIndexField;
        }
    }
    std::size_t nested = 0;
    for (const TFieldDef& d : defs) {
        if (d.DataType != TFieldType::Nested)
            continue;
        for (auto& row : content.Rows) {
            auto child = std::make_unique<TClientDataSet>(d.Name);
            child->FieldDefs = d.ChildDefs;
            child->SetIndexFieldName(d.ChildIndexField);
            child->CreateDataSet();
            row->SetNested(nested, std::move(child));
        }
        if (nested < content.NestedRows.size()) {
            for (auto& [parent, crows] : content.NestedRows[nested])
                parent->NestedAt(nested)->AdoptLoadedRows(std::move(crows), 0);
        }
        ++nested;
    }

    // Everything is read; only now does the table give up its old content.
    ds.FieldDefs = std::move(defs);
    ds.CreateDataSet();
    ds.AdoptLoadedRows(std::move(content.Rows), content.MaxId);
    ds.m_boundFile = path;
    ds.m_file = std::make_unique<TTableFile>(path);
}

void TTableFile::WriteAll(const std::string& path, const TClientDataSet& ds)
{
    const std::string temp = TempPathFor(path);
    // A write that was cut off may have left its file and a journal of the switch below.
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(temp + side);
    {
        Db db;
        OpenDb(db, temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kWriteError);
        try {
            // The new file is invisible until it is renamed; a journal would only cost time.
            // Pages of 16 KiB: a quarter of the writes of the default 4 KiB for the same rows
            // (the history load's write took a tenth less time); files of any page size read.
            Exec(db.h,
                 "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN",
                 kWriteError, path);
            CreateSchema(db.h, path, ds);
            Stmt ins(db.h, InsertSql("t", ds.Defs(), false), kWriteError, path);
            std::map<int, std::unique_ptr<Stmt>> nestedStmts;
            TEarlyWriteback writeback(temp);
            std::size_t written = 0;
            for (const auto& row : ds.Rows()) {
                InsertRow(ins, *row, ds.Defs(), nullptr);
                if (row->NestedCount() != 0)
                    InsertNestedRows(db.h, path, ds.Defs(), *row, nestedStmts);
                if (++written % TEarlyWriteback::kRows == 0)
                    writeback.Start();
            }
            nestedStmts.clear();
            Exec(db.h, "COMMIT", kWriteError, path);
            // The file goes in place in the log mode of the change writes already, so that the
            // first of them need not switch it: a transaction of its own, with syncs and a
            // journal beside the table file that a kill can leave behind.
            Exec(db.h, "PRAGMA journal_mode=WAL", kWriteError, path);
        } catch (...) {
            sqlite3_close_v2(db.h);
            db.h = nullptr;
            std::filesystem::remove(temp);
            throw;
        }
    }
    ::chmod(temp.c_str(), 0600);
    // A file the disk did not take is no file: the old one stays, and the write is an error.
    try {
        SyncToDisk(temp, false);
    } catch (...) {
        std::filesystem::remove(temp);
        throw;
    }

    // A crashed change write may have left a log or journal for the old file; it must not be
    // applied to the new one. Opening the old file folds it in (or rolls it back), closing
    // it removes it; whatever remains is dropped.
    const std::string sides[] = {path + "-wal", path + "-journal", path + "-shm"};
    if (ExistsNotEmpty(sides[0]) || ExistsNotEmpty(sides[1])) {
        Db old;
        if (sqlite3_open_v2(path.c_str(), &old.h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(old.h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    for (const std::string& side : sides)
        std::filesystem::remove(side);

    // The old file is held open across the rename, so that its blocks are not given back
    // inside it: see ReleaseReplacedFile.
    const int replaced = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        if (replaced >= 0)
            ::close(replaced);
        std::filesystem::remove(temp);
        throw ETableFileError(kWriteError, path, reason);
    }
    // The new file is in place; a failed sync of its folder is still an error, so that the
    // table's change record is kept and the next write writes it again.
    try {
        SyncToDisk(FolderOf(path), true);
    } catch (...) {
        if (replaced >= 0)
            ::close(replaced);
        throw;
    }
    if (replaced >= 0)
        ReleaseReplacedFile(replaced);
}

void TTableFile::Open()
{
    if (m_db)
        return;
    if (!Exists(m_path))
        throw ETableFileError(kWriteError, m_path, "die Datei fehlt");
    Db db;
    OpenDb(db, m_path, SQLITE_OPEN_READWRITE, kWriteError);
    // Write-ahead log with full syncing: a commit is one append to the log and one sync, so
    // its cost follows the change; a write that is cut off leaves the log's earlier commits,
    // and a finished one survives a power cut. The log and its index ("-wal", "-shm") live
    // beside the file while it is open and are folded back when the last connection closes.
    Exec(db.h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", kWriteError, m_path);
    m_db = db.h;
    db.h = nullptr;
}

namespace {

// The rows a change record touches, found by their ids: open addressing over a table of at
// least twice as many slots as ids, so that a record of tens of thousands of entries (a history
// loaded anew) is indexed without a heap block per row.
class TRowIdIndex final
{
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit TRowIdIndex(std::size_t atMost)
    {
        int bits = 4;
        while ((std::size_t{1} << bits) < atMost * 2)
            ++bits;
        m_slots.assign(std::size_t{1} << bits, Slot{0, kNone});
        m_shift = 64 - bits;
    }
    // The position stored for the id; the id is stored with `position` when it is new.
    std::size_t FindOrAdd(std::int64_t id, std::size_t position)
    {
        Slot& slot = m_slots[SlotOf(id)];
        if (slot.position == kNone)
            slot = Slot{id, position};
        return slot.position;
    }
    // The position stored for the id, or kNone.
    std::size_t Find(std::int64_t id) const { return m_slots[SlotOf(id)].position; }
    // Asks for the memory of the id's first slot ahead of a FindOrAdd.
    void Prefetch(std::int64_t id) const { __builtin_prefetch(&m_slots[Home(id)]); }

private:
    struct Slot
    {
        std::int64_t id;
        std::size_t position;
    };
    std::size_t Home(std::int64_t id) const
    {
        return (static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> m_shift;
    }
    // The id's slot, or the free one where it goes: the table is never more than half full.
    std::size_t SlotOf(std::int64_t id) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = Home(id);
        while (m_slots[i].position != kNone && m_slots[i].id != id)
            i = (i + 1) & mask;
        return i;
    }

    std::vector<Slot> m_slots;
    int m_shift = 60;
};

} // namespace

void TTableFile::ReleaseChangeRecord(TClientDataSet& ds)
{
    // The record has done its work once the file holds the table (SaveToFile would clear it).
    // The rows it owns, those deleted and the old values of those changed, are freed aside:
    // after a history loaded anew they are tens of thousands, all over the heap, and freeing
    // them took 10-12 ms. A row with nested tables is freed with the record, here.
    try {
        std::vector<std::unique_ptr<TRow>> rows;
        rows.reserve(ds.m_log.size());
        for (auto& e : ds.m_log) {
            if (e.Owned && e.Owned->NestedCount() == 0)
                rows.push_back(std::move(e.Owned));
        }
        ds.m_log.clear();
        if (rows.size() >= kWholeWriteMinRows)
            RunAside([held = std::move(rows)]() mutable { held.clear(); });
    } catch (const std::bad_alloc&) {
        // The file is written: the rows are freed here instead, whatever the record still holds.
        ds.m_log.clear();
    }
}

void TTableFile::WriteChanges(TClientDataSet& ds)
{
    // What the record did to each row it touches, in the order the rows were first touched.
    struct State
    {
        std::int64_t id = 0;
        bool inFile = false;
        bool exists = false;
        bool modified = false;
        TRow* row = nullptr;
    };
    const auto& log = ds.m_log;
    std::vector<State> states;
    states.reserve(log.size());
    TRowIdIndex index(log.size());
    std::set<TRow*> nestedDirty;
    // The rows of a large record lie all over the heap (a deleted row has not been touched
    // since): each row is asked for a few entries ahead, and its id's slot a few entries later.
    constexpr std::size_t kRowAhead = 16;
    constexpr std::size_t kSlotAhead = 8;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (i + kRowAhead < log.size())
            __builtin_prefetch(log[i + kRowAhead].Row);
        if (i + kSlotAhead < log.size() && log[i + kSlotAhead].Owner == &ds)
            index.Prefetch(log[i + kSlotAhead].Row->Id);
        const auto& e = log[i];
        if (e.Owner != &ds) {
            nestedDirty.insert(e.Owner->m_parentRow);
            continue;
        }
        const std::size_t at = index.FindOrAdd(e.Row->Id, states.size());
        if (at == states.size())
            states.push_back(State{e.Row->Id, e.Kind != TClientDataSet::TChange::Inserted, false,
                                   false, nullptr});
        State& s = states[at];
        s.exists = e.Kind != TClientDataSet::TChange::Deleted;
        s.modified |= e.Kind == TClientDataSet::TChange::Modified;
        s.row = e.Row;
    }

    // A change that touches most of the table (a history loaded anew replaces every row) is
    // cheaper written whole: the log would carry every page twice, once into the log and once
    // back into the file, with the deletions' tree work on top. A small one stays in place.
    const std::size_t touched = states.size() + nestedDirty.size();
    if (touched >= kWholeWriteMinRows && touched * 2 >= ds.m_rows.size()) {
        // Our connection is closed first: that folds its log into the file, and the rename
        // must not leave a connection on the old file behind. Open() makes the next one.
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (!Exists(m_path))
            throw ETableFileError(kWriteError, m_path, "die Datei fehlt");
        WriteAll(m_path, ds);
        ReleaseChangeRecord(ds);
        return;
    }
    Open();

    const TFieldDefs& defs = ds.Defs();
    std::vector<int> nestedPos;
    for (std::size_t p = 0; p < defs.size(); ++p) {
        if (defs[p].DataType == TFieldType::Nested)
            nestedPos.push_back(static_cast<int>(p));
    }
    const std::vector<std::size_t> plainCols = PlainColumns(defs);

    Exec(m_db, "BEGIN IMMEDIATE", kWriteError, m_path);
    try {
        std::unique_ptr<Stmt> ins, upd, del;
        std::map<int, std::unique_ptr<Stmt>> nestedIns, nestedDel;
        auto deleteNested = [&](std::int64_t parent) {
            for (int p : nestedPos) {
                auto& st = nestedDel[p];
                if (!st)
                    st = std::make_unique<Stmt>(
                        m_db, "DELETE FROM " + NestedTableName(p) + " WHERE parent = ?",
                        kWriteError, m_path);
                sqlite3_bind_int64(st->get(), 1, parent);
                st->Run();
            }
        };
        for (const State& s : states) {
            const std::int64_t id = s.id;
            if (s.inFile && !s.exists) {
                if (!del)
                    del = std::make_unique<Stmt>(m_db, "DELETE FROM t WHERE id = ?", kWriteError,
                                                 m_path);
                sqlite3_bind_int64(del->get(), 1, id);
                del->Run();
                deleteNested(id);
            } else if (!s.inFile && s.exists) {
                if (!ins)
                    ins = std::make_unique<Stmt>(m_db, InsertSql("t", defs, false), kWriteError,
                                                 m_path);
                InsertRow(*ins, *s.row, defs, nullptr);
                if (!nestedPos.empty())
                    InsertNestedRows(m_db, m_path, defs, *s.row, nestedIns);
            } else if (s.inFile && s.exists && s.modified) {
                if (!upd) {
                    std::string sql = "UPDATE t SET ";
                    bool first = true;
                    for (std::size_t i : plainCols) {
                        sql += (first ? "" : ",") + Col(i) + " = ?";
                        first = false;
                    }
                    upd = std::make_unique<Stmt>(m_db, sql + " WHERE id = ?", kWriteError, m_path);
                }
                int k = 1;
                for (std::size_t i : plainCols)
                    BindValue(upd->get(), k++, s.row->Values[i]);
                sqlite3_bind_int64(upd->get(), k, id);
                upd->RunRebound();
            }
        }
        // Nested tables of rows that were in the file and still are: written anew per row.
        for (TRow* parent : nestedDirty) {
            const std::size_t at = index.Find(parent->Id);
            if (at != TRowIdIndex::kNone && (!states[at].inFile || !states[at].exists))
                continue;
            deleteNested(parent->Id);
            InsertNestedRows(m_db, m_path, defs, *parent, nestedIns);
        }
        ins.reset();
        upd.reset();
        del.reset();
        nestedIns.clear();
        nestedDel.clear();
        Exec(m_db, "COMMIT", kWriteError, m_path);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace riz
