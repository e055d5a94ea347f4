// Writing the history's table file beside its floor, in the same run:
//  - the floor: a plain SQLite write of the same rows from plain structs, with the same schema,
//    the same pragmas and the same steps that make it durable (a new file beside the old one,
//    one transaction, the switch to WAL, its sync, the rename, the folder's sync), through one
//    prepared INSERT in a loop;
//  - our whole write of the same table (TTableFile::WriteAll);
//  - the write after every row was replaced, as a history loaded anew has it: the table bound to
//    its file, all rows deleted and as many appended, then SaveToFile (the change record looked
//    at, the file written whole, the record freed).
// The rows: 29,326 history rows with texts of about 600 bytes (about 18 MB), the size of the
// history load's write in bench_history. At the end, the three in alternating rounds, medians of
// wall and CPU time, with the ratios to the floor.
#include "bench/benchtimes.h"
#include "data/clientdataset.h"
#include "data/datasetutils.h"
#include "data/tablefile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace riz;
using namespace riz::bench;

namespace {

constexpr int kRows = 29326;

const std::string& BenchDir()
{
    static const std::string dir = [] {
        std::string templ =
            (std::filesystem::temp_directory_path() / "riz-bench-write-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            std::abort();
        return templ;
    }();
    return dir;
}

struct PlainHistoryRow
{
    std::int64_t id = 0;
    int customerId = 0;
    std::string sender, receiver, text;
    double sentDate = 0;
    std::string queueIds, tree;
};

// Rows shaped like a loaded history: messages of 4 to 12 parts, each part's text about 75
// bytes, the parts' ids in QUEUE_IDS.
const std::vector<PlainHistoryRow>& HistoryRows()
{
    static const std::vector<PlainHistoryRow> rows = [] {
        std::vector<PlainHistoryRow> out;
        out.reserve(kRows);
        std::int64_t part = 1000000;
        for (int i = 0; i < kRows; ++i) {
            PlainHistoryRow r;
            r.id = i + 1;
            r.customerId = 1 + i % 3;
            r.sender = "Anna";
            r.receiver = "+4917212" + std::to_string(i % 100000);
            const int parts = 4 + i % 9;
            for (int p = 0; p < parts; ++p, ++part) {
                r.text += (p ? " " : "") + std::string("Teil ") + std::to_string(p + 1) +
                          " der Nachricht " + std::to_string(i) +
                          ": Wir treffen uns um acht am Bahnhof <Gleis 3> \\o/";
                r.queueIds += std::to_string(part) + ",";
            }
            r.sentDate = 46000.25 + i * 0.001;
            r.tree = i % 7 ? "" : "Privat;Familie;";
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rows;
}

TFieldDefs HistoryFields()
{
    return {IntField("CUSTOMER_ID"), StrField("SMS_SENDER", 140), MemoField("RECEIVER"),
            MemoField("SMS_TEXT"),   DateTimeField("SENT_DATE"),  MemoField("QUEUE_IDS"),
            MemoField("TREE")};
}

void AppendRows(TClientDataSet& ds)
{
    for (const PlainHistoryRow& r : HistoryRows()) {
        ds.Append();
        ds.Fields(0).SetAsInteger(r.customerId);
        ds.Fields(1).SetAsString(r.sender);
        ds.Fields(2).SetAsString(r.receiver);
        ds.Fields(3).SetAsString(r.text);
        ds.Fields(4).SetAsDateTime(r.sentDate);
        ds.Fields(5).SetAsString(r.queueIds);
        ds.Fields(6).SetAsString(r.tree);
        ds.Post();
    }
}

void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

void Exec(sqlite3* db, const char* sql)
{
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

void SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    ::fsync(fd);
    ::close(fd);
}

// The floor: the same file, written by plain SQLite calls from plain structs.
void PlainWrite(const std::string& path, const std::vector<PlainHistoryRow>& rows)
{
    const std::string temp = path + ".plain.tmp";
    std::filesystem::remove(temp);
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(temp.c_str(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          db, "open");
    Exec(db, "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    Exec(db, "CREATE TABLE riz_info(key TEXT PRIMARY KEY, value TEXT);"
             "CREATE TABLE riz_fields(tbl TEXT NOT NULL, pos INTEGER NOT NULL, name TEXT NOT "
             "NULL, type TEXT NOT NULL, size INTEGER NOT NULL, calc INTEGER NOT NULL, PRIMARY "
             "KEY(tbl, pos));"
             "INSERT INTO riz_info VALUES('format', 'riz-table-1'), ('table', "
             "CAST('CDSSMSHistory' AS BLOB));"
             "INSERT INTO riz_fields VALUES('', 0, CAST('CUSTOMER_ID' AS BLOB), 'int', 0, 0),"
             "('', 1, CAST('SMS_SENDER' AS BLOB), 'string', 140, 0),"
             "('', 2, CAST('RECEIVER' AS BLOB), 'memo', 0, 0),"
             "('', 3, CAST('SMS_TEXT' AS BLOB), 'memo', 0, 0),"
             "('', 4, CAST('SENT_DATE' AS BLOB), 'datetime', 0, 0),"
             "('', 5, CAST('QUEUE_IDS' AS BLOB), 'memo', 0, 0),"
             "('', 6, CAST('TREE' AS BLOB), 'memo', 0, 0);"
             "CREATE TABLE t(id INTEGER PRIMARY KEY,c0,c1,c2,c3,c4,c5,c6)");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t(id,c0,c1,c2,c3,c4,c5,c6) VALUES(?,?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db, "prepare");
    const auto blob = [st](int i, const std::string& s) {
        sqlite3_bind_blob(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    };
    for (const PlainHistoryRow& r : rows) {
        sqlite3_bind_int64(st, 1, r.id);
        sqlite3_bind_int(st, 2, r.customerId);
        blob(3, r.sender);
        blob(4, r.receiver);
        blob(5, r.text);
        sqlite3_bind_double(st, 6, r.sentDate);
        blob(7, r.queueIds);
        blob(8, r.tree);
        Check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT; PRAGMA journal_mode=WAL");
    sqlite3_close(db);
    ::chmod(temp.c_str(), 0600);
    SyncPath(temp, O_RDWR);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        std::abort();
    SyncPath(BenchDir(), O_RDONLY | O_DIRECTORY);
}

const TClientDataSet& HistoryTable()
{
    static const std::unique_ptr<TClientDataSet> ds = [] {
        auto t = std::make_unique<TClientDataSet>("CDSSMSHistory");
        t->FieldDefs = HistoryFields();
        t->CreateDataSet();
        AppendRows(*t);
        return t;
    }();
    return *ds;
}

// A table bound to its file, every row deleted and as many appended: what a history loaded
// anew hands to SaveToFile.
struct TReplaced
{
    explicit TReplaced(const std::string& path) : path(path)
    {
        ds.FieldDefs = HistoryFields();
        ds.CreateDataSet();
        AppendRows(ds);
        ds.SaveToFile(path);
    }
    void ReplaceEveryRow()
    {
        DeleteAllRows(ds);
        AppendRows(ds);
    }
    std::string path;
    TClientDataSet ds{"CDSSMSHistory"};
};

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = BenchDir() + "/plain.cds";
    for (auto _ : state)
        PlainWrite(path, HistoryRows());
    // The floor writes a file of ours: it reads back as the same table.
    TClientDataSet back("CDSSMSHistory");
    back.LoadFromFile(path);
    if (back.RecordCount() != kRows || back.Defs().size() != HistoryFields().size())
        std::abort();
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_WriteAll(benchmark::State& state)
{
    const std::string path = BenchDir() + "/whole.cds";
    const TClientDataSet& ds = HistoryTable();
    for (auto _ : state)
        TTableFile::WriteAll(path, ds);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_WriteAll)->Unit(benchmark::kMillisecond);

void BM_WriteReplacedRows(benchmark::State& state)
{
    TReplaced table(BenchDir() + "/replaced.cds");
    for (auto _ : state) {
        state.PauseTiming();
        table.ReplaceEveryRow();
        state.ResumeTiming();
        table.ds.SaveToFile(table.path);
    }
}
BENCHMARK(BM_WriteReplacedRows)->Unit(benchmark::kMillisecond);

// The floor and our two writes in alternating rounds, so that the machine's load falls on all
// of them alike.
void PrintSummary(int rounds)
{
    const std::string plainPath = BenchDir() + "/summary-plain.cds";
    const std::string wholePath = BenchDir() + "/summary-whole.cds";
    TReplaced replaced(BenchDir() + "/summary-replaced.cds");
    const TClientDataSet& table = HistoryTable();
    std::vector<TTimes> plain, whole, change;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(Timed([&] { PlainWrite(plainPath, HistoryRows()); }));
        whole.push_back(Timed([&] { TTableFile::WriteAll(wholePath, table); }));
        replaced.ReplaceEveryRow();
        change.push_back(Timed([&] { replaced.ds.SaveToFile(replaced.path); }));
    }
    const TTimes p = Median(plain), w = Median(whole), c = Median(change);
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("\nWriting %d history rows (%.1f MB), medians of %d alternating rounds, load "
                "average %.2f:\n",
                kRows, static_cast<double>(std::filesystem::file_size(wholePath)) / 1e6, rounds,
                load[0]);
    std::printf("  %-44s %8s %8s %12s %12s\n", "", "wall ms", "CPU ms", "wall / floor",
                "CPU / floor");
    std::printf("  %-44s %8.1f %8.1f %12s %12s\n", "plain SQLite write (floor)", p.wallMs, p.cpuMs,
                "1.00", "1.00");
    std::printf("  %-44s %8.1f %8.1f %12.2f %12.2f\n", "our whole write (WriteAll)", w.wallMs,
                w.cpuMs, w.wallMs / p.wallMs, w.cpuMs / p.cpuMs);
    std::printf("  %-44s %8.1f %8.1f %12.2f %12.2f\n", "every row replaced, then SaveToFile",
                c.wallMs, c.cpuMs, c.wallMs / p.wallMs, c.cpuMs / p.cpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(9);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(BenchDir(), ec);
    return 0;
}
