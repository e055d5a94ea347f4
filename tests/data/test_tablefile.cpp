#include "data/clientdataset.h"
#include "data/tablefile.h"
#include "data/valueconv.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RIZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIZ_TEST_ASAN 1
#endif
#endif
#ifndef RIZ_TEST_ASAN
#define RIZ_TEST_ASAN 0
#endif
#if RIZ_TEST_ASAN
// The sanitizer's runtime gives its allocator's count (declared here: GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace riz;

namespace {

// Bytes the heap has handed out and not had back: glibc's count, or the address sanitizer's,
// whose allocator glibc's count does not see.
std::size_t HeapBytesInUse()
{
#if RIZ_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that must not read: loading it raises 19020 naming it, the table keeps the row it
// had, a write to that file is refused (19022) and the file stays byte for byte; other files
// are written as usual.
void ExpectUnreadableAndKept(const std::string& dir, const std::string& name,
                             const std::string& bytes)
{
    const std::string path = dir + "/" + name;
    WriteBytes(path, bytes);
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID")};
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(5);
    ds.Post();
    try {
        ds.LoadFromFile(path);
        ADD_FAILURE() << name << " was read";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19020) << name;
        EXPECT_EQ(e.Path(), path) << name;
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << name;
    }
    EXPECT_EQ(ds.RecordCount(), 1) << name;
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5) << name;
    try {
        ds.SaveToFile(path);
        ADD_FAILURE() << name << " was overwritten";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19022) << name;
    }
    EXPECT_EQ(ReadBytes(path), bytes) << name << " changed";
    ds.SaveToFile(dir + "/elsewhere.cds");
}

TFieldDefs AllTypes()
{
    return {IntField("I"),       StrField("S", 30),
            MemoField("M"),      BlobField("B"),
            GraphicField("G"),   DateField("D"),
            DateTimeField("DT"), FloatField("F"),
            BoolField("BO"),     NestedField("SUB", {IntField("K"), StrField("V", 10)}, "K")};
}

TEST(TableFile, RoundTripKeepsTypesNullsBytesAndNestedRows)
{
    const std::string path = test::TempDir("riz-tf") + "/all.0.1.cds";
    TClientDataSet ds("ALL");
    ds.FieldDefs = AllTypes();
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("I").SetAsInteger(-2147483647 - 1);
    ds.FieldByName("S").SetAsString("Gr\xfc\xdf"
                                    "e \x80"); // Windows-1252 bytes
    ds.FieldByName("M").SetAsString("");       // empty, not null
    ds.FieldByName("B").SetAsString(std::string("\0\x01\x02\xff", 4));
    ds.FieldByName("D").SetAsDateTime(EncodeDate(9999, 5, 17));
    ds.FieldByName("DT").SetAsDateTime(37249.75);
    ds.FieldByName("F").SetAsFloat(0.1);
    ds.FieldByName("BO").SetAsBoolean(false);
    ds.Post();
    for (int k : {2, 1}) {
        TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
        sub.Append();
        sub.FieldByName("K").SetAsInteger(k);
        sub.FieldByName("V").SetAsString("v" + std::to_string(k));
        sub.Post();
    }
    ds.Append();
    ds.Post(); // a row of nulls
    ds.SaveToFile(path);

    TClientDataSet back("ALL");
    back.FieldDefs = AllTypes();
    back.LoadFromFile(path);
    ASSERT_EQ(back.RecordCount(), 2);
    ASSERT_EQ(back.FieldCount(), 10);
    for (int i = 0; i < back.FieldCount(); ++i) {
        EXPECT_EQ(back.Defs()[i].Name, ds.Defs()[i].Name);
        EXPECT_EQ(back.Defs()[i].DataType, ds.Defs()[i].DataType);
        EXPECT_EQ(back.Defs()[i].Size, ds.Defs()[i].Size);
    }
    back.First();
    ds.First();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(back.Fields(i).Value(), ds.Fields(i).Value()) << back.Defs()[i].Name;
    EXPECT_FALSE(back.FieldByName("M").IsNull());
    EXPECT_TRUE(back.FieldByName("G").IsNull());
    TClientDataSet& sub = back.FieldByName("SUB").NestedDataSet();
    ASSERT_EQ(sub.RecordCount(), 2);
    sub.First();
    EXPECT_EQ(sub.FieldByName("V").AsString(), "v1"); // kept order by K
    back.Next();
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(back.Fields(i).IsNull());
    EXPECT_EQ(back.FieldByName("SUB").NestedDataSet().RecordCount(), 0);
    EXPECT_FALSE(back.HasChanges());
}

// Writes after each kind of change and compares the file's content with the table's.
TEST(TableFile, ChangeWritesReachTheFile)
{
    const std::string path = test::TempDir("riz-tf") + "/t.0.1.cds";
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID"), StrField("NAME", 20), NestedField("SUB", {StrField("V", 10)})};
    ds.CreateDataSet();
    for (int i = 1; i <= 5; ++i) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(i);
        ds.Post();
    }
    ds.SaveToFile(path);

    auto fileRows = [&path]() {
        TClientDataSet f("F");
        f.LoadFromFile(path);
        std::string s;
        for (f.First(); !f.Eof(); f.Next()) {
            s += f.FieldByName("ID").AsString() + f.FieldByName("NAME").AsString();
            TClientDataSet& sub = f.FieldByName("SUB").NestedDataSet();
            for (sub.First(); !sub.Eof(); sub.Next())
                s += "/" + sub.FieldByName("V").AsString();
            s += " ";
        }
        return s;
    };
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"1 2 3 4 5 6 ",
         [&] {
             ds.Append();
             ds.FieldByName("ID").SetAsInteger(6);
             ds.Post();
         }},
        {"1 2x 3 4 5 6 ",
         [&] {
             ds.SetRecNo(2);
             ds.Edit();
             ds.FieldByName("NAME").SetAsString("x");
             ds.Post();
         }},
        {"1 2x 4 5 6 ",
         [&] {
             ds.SetRecNo(3);
             ds.Delete();
         }},
        {"1 2x/a/b 4 5 6 ",
         [&] {
             ds.SetRecNo(2);
             for (const char* v : {"a", "b"}) {
                 TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
                 sub.Append();
                 sub.FieldByName("V").SetAsString(v);
                 sub.Post();
             }
         }},
        {"1 2x/b 4 5 6 ",
         [&] {
             ds.SetRecNo(2);
             TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
             sub.First();
             sub.Delete();
         }},
        {"1 4 5 6 7/c ",
         [&] {
             ds.SetRecNo(2);
             ds.Delete();
             ds.Append();
             ds.FieldByName("ID").SetAsInteger(7);
             ds.Post();
             TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
             sub.Append();
             sub.FieldByName("V").SetAsString("c");
             sub.Post();
         }},
        {"1 4 5 6 7/c ",
         [&] {
             ds.Append();
             ds.Post();
             ds.Delete();
         }}, // inserted and gone
        {"1 4 6 7/c ",
         [&] {
             ds.SetFilter(FieldEquals("ID", 5));
             ds.DeleteVisibleRows();
             ds.ClearFilter();
         }},
        {"", [&] { ds.EmptyDataSet(); }},
    };
    for (const auto& [expected, change] : changes) {
        change();
        ds.SaveToFile(path);
        EXPECT_FALSE(ds.HasChanges());
        EXPECT_EQ(fileRows(), expected);
    }
}

namespace {

ino_t InodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every row with its id, values and nested rows, in table order.
std::string Content(TClientDataSet& ds)
{
    const TFilter filter = ds.Filter();
    ds.ClearFilter();
    std::string s;
    for (const auto& row : ds.Rows()) {
        s += std::to_string(row->Id);
        for (std::size_t i = 0; i < row->Values.size(); ++i) {
            if (ds.Defs()[i].DataType != TFieldType::Nested)
                s += "|" + ValueToString(row->Values[i], ds.Defs()[i].DataType);
        }
        for (std::size_t k = 0; k < row->NestedCount(); ++k) {
            for (const auto& child : row->NestedAt(k)->Rows())
                s += "/" + std::to_string(child->Id) + ":" +
                     ValueToString(child->Values[0], TFieldType::Memo);
        }
        s += "\n";
    }
    ds.SetFilter(filter);
    return s;
}

} // namespace

// A change that replaces most rows (a history loaded anew) is written as a whole new file put in
// place of the old one; the rows the change did not touch (another profile's, nested ones) are
// in it, and the next small change is again written in place.
TEST(TableFile, ChangeOfMostRowsIsWrittenWhole)
{
    const std::string dir = test::TempDir("riz-tf");
    const std::string path = dir + "/h.0.1.cds";
    TClientDataSet ds("H");
    ds.FieldDefs = {IntField("CUSTOMER_ID"), MemoField("TEXT"),
                    NestedField("SUB", {MemoField("V")})};
    ds.CreateDataSet();
    const auto append = [&ds](int customer, const std::string& text, bool withSub) {
        ds.Append();
        ds.FieldByName("CUSTOMER_ID").SetAsInteger(customer);
        ds.FieldByName("TEXT").SetAsString(text);
        ds.Post();
        if (withSub) {
            TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
            sub.Append();
            sub.FieldByName("V").SetAsString("zu " + text);
            sub.Post();
        }
    };
    for (int i = 0; i < 2000; ++i)
        append(1 + i % 2, "alt " + std::to_string(i), i % 50 == 0);
    ds.SaveToFile(path);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool whole;
    };
    const std::vector<Step> steps = {
        {"profile 2 replaced by more rows",
         [&] {
             ds.SetFilter(FieldEquals("CUSTOMER_ID", 2));
             ds.DeleteVisibleRows();
             for (int i = 0; i < 1500; ++i)
                 append(2, "neu " + std::to_string(i), i % 70 == 0);
             ds.ClearFilter();
         },
         true},
        {"one row edited",
         [&] {
             ds.First();
             ds.Edit();
             ds.FieldByName("TEXT").SetAsString("bearbeitet");
             ds.Post();
         },
         false},
        {"a thousand rows appended to 2,500",
         [&] {
             for (int i = 0; i < 1000; ++i)
                 append(3, "dazu " + std::to_string(i), false);
         },
         false},
        {"every row edited",
         [&] {
             for (ds.First(); !ds.Eof(); ds.Next()) {
                 ds.Edit();
                 ds.FieldByName("TEXT").SetAsString(ds.FieldByName("TEXT").AsString() + "!");
                 ds.Post();
             }
         },
         true},
        {"every row deleted", [&] { ds.EmptyDataSet(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // A second name keeps the file before the write alive, so that its inode number cannot
        // come back as the new file's.
        const std::string before = dir + "/before";
        ASSERT_EQ(link(path.c_str(), before.c_str()), 0);
        ds.SaveToFile(path);
        EXPECT_FALSE(ds.HasChanges());
        EXPECT_EQ(InodeOf(path) != InodeOf(before), step.whole) << "written whole";
        unlink(before.c_str());
        TClientDataSet back("H");
        back.LoadFromFile(path);
        EXPECT_EQ(Content(back), Content(ds));
        EXPECT_FALSE(std::filesystem::exists(dir + "/.~h.0.1.cds.tmp"));
    }
}

// Whether a change is written whole counts the rows it touches, each once however often the
// record names it: a row edited again and again is one row, rows put in and taken out again
// count, and a nested row counts its parent.
TEST(TableFile, WholeWriteCountsEachTouchedRowOnce)
{
    const std::string dir = test::TempDir("riz-tf");
    struct Case
    {
        const char* name;
        int rows;
        std::function<void(TClientDataSet&)> change;
        bool whole;
    };
    // Edits `count` rows from the first on, each `times` times over.
    const auto edit = [](int count, int times) {
        return [count, times](TClientDataSet& ds) {
            for (int t = 0; t < times; ++t) {
                ds.First();
                for (int i = 0; i < count; ++i, ds.Next()) {
                    ds.Edit();
                    ds.FieldByName("TEXT").SetAsString("neu " + std::to_string(t));
                    ds.Post();
                }
            }
        };
    };
    const auto append = [](TClientDataSet& ds, int count) {
        for (int i = 0; i < count; ++i) {
            ds.Append();
            ds.FieldByName("TEXT").SetAsString("dazu");
            ds.Post();
        }
    };
    const auto deleteLast = [](TClientDataSet& ds, int count) {
        for (int i = 0; i < count; ++i) {
            ds.Last();
            ds.Delete();
        }
    };
    const std::vector<Case> cases = {
        {"one row edited 3,000 times", 2000, edit(1, 3000), false},
        {"1,023 of 2,046 rows edited three times", 2046, edit(1023, 3), false},
        {"1,024 of 2,048 rows edited twice", 2048, edit(1024, 2), true},
        {"1,024 of 2,049 rows edited", 2049, edit(1024, 1), false},
        {"1,100 rows put in and taken out of 2,000", 2000,
         [&](TClientDataSet& ds) {
             append(ds, 1100);
             deleteLast(ds, 1100);
         },
         true},
        {"a nested row in 1,024 of 2,048 rows", 2048,
         [](TClientDataSet& ds) {
             ds.First();
             for (int i = 0; i < 1024; ++i, ds.Next()) {
                 TClientDataSet& sub = ds.FieldByName("SUB").NestedDataSet();
                 sub.Append();
                 sub.FieldByName("V").SetAsString("zu " + std::to_string(i));
                 sub.Post();
             }
         },
         true},
        {"600 rows of 2,400 edited, 600 deleted, 600 put in", 2400,
         [&](TClientDataSet& ds) {
             edit(600, 1)(ds);
             deleteLast(ds, 600);
             append(ds, 600);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/c.cds";
        std::filesystem::remove(path);
        TClientDataSet ds("C");
        ds.FieldDefs = {MemoField("TEXT"), NestedField("SUB", {MemoField("V")})};
        ds.CreateDataSet();
        for (int i = 0; i < c.rows; ++i) {
            ds.Append();
            ds.FieldByName("TEXT").SetAsString("alt " + std::to_string(i));
            ds.Post();
        }
        ds.SaveToFile(path);
        c.change(ds);
        const std::string before = dir + "/before";
        ASSERT_EQ(link(path.c_str(), before.c_str()), 0);
        ds.SaveToFile(path);
        EXPECT_EQ(InodeOf(path) != InodeOf(before), c.whole) << "written whole";
        unlink(before.c_str());
        TClientDataSet back("C");
        back.LoadFromFile(path);
        EXPECT_EQ(Content(back), Content(ds));
    }
}

// Files written before whole writes used pages of 16 KiB have pages of 4 KiB and a rollback
// journal: they read, take change writes in place and are replaced by a whole write.
TEST(TableFile, FilesOfFourKiBPagesReadAndTakeWrites)
{
    const std::string path = test::TempDir("riz-tf") + "/old.0.1.cds";
    TClientDataSet ds("O");
    ds.FieldDefs = {IntField("ID"), MemoField("TEXT")};
    ds.CreateDataSet();
    const auto append = [&ds](int id) {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(id);
        ds.FieldByName("TEXT").SetAsString(std::string(300, static_cast<char>('a' + id % 26)));
        ds.Post();
    };
    for (int i = 0; i < 500; ++i)
        append(i);
    ds.SaveToFile(path);
    const auto pragma = [&path](const char* sql) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        int value = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    };
    EXPECT_EQ(pragma("PRAGMA page_size"), 16384);
    {
        // The file as an earlier version wrote it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; VACUUM",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(pragma("PRAGMA page_size"), 4096);

    TClientDataSet old("O");
    old.LoadFromFile(path);
    ASSERT_EQ(old.RecordCount(), 500);
    old.First();
    old.Edit();
    old.FieldByName("TEXT").SetAsString("neu");
    old.Post();
    old.SaveToFile(path); // in place
    EXPECT_EQ(pragma("PRAGMA page_size"), 4096);
    {
        TClientDataSet back("O");
        back.LoadFromFile(path);
        EXPECT_EQ(Content(back), Content(old));
    }
    old.EmptyDataSet();
    for (int i = 0; i < 1100; ++i) {
        old.Append();
        old.FieldByName("ID").SetAsInteger(1000 + i);
        old.Post();
    }
    old.SaveToFile(path); // whole
    EXPECT_EQ(pragma("PRAGMA page_size"), 16384);
    TClientDataSet back("O");
    back.LoadFromFile(path);
    EXPECT_EQ(Content(back), Content(old));
}

TEST(TableFile, CancelUpdatesReturnsToTheLastWrite)
{
    const std::string path = test::TempDir("riz-tf") + "/t.0.1.cds";
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID")};
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(1);
    ds.Post();
    ds.SaveToFile(path);
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.Post();
    ds.First();
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 2u);
    ds.CancelUpdates();
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.First();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    ds.SaveToFile(path); // nothing to write; the file stays valid
    TClientDataSet f("F");
    f.LoadFromFile(path);
    EXPECT_EQ(f.RecordCount(), 1);
}

// Files that are no table files: each load fails with 19020, the table keeps what it had, and
// it then refuses to write over that file (19022), which stays byte for byte as it was.
TEST(TableFile, UnreadableFileIsReportedAndNeverOverwritten)
{
    const std::string dir = test::TempDir("riz-tf");
    // A real table file cut in half.
    TClientDataSet big("BIG");
    big.FieldDefs = {IntField("ID"), MemoField("TEXT")};
    big.CreateDataSet();
    for (int i = 0; i < 2000; ++i) {
        big.Append();
        big.FieldByName("ID").SetAsInteger(i);
        big.FieldByName("TEXT").SetAsString(std::string(100, 'x'));
        big.Post();
    }
    big.SaveToFile(dir + "/whole.cds");
    const std::string whole = ReadBytes(dir + "/whole.cds");
    std::string foreignDb;
    {
        // An SQLite file of someone else's layout.
        TClientDataSet other("O");
        other.FieldDefs = {IntField("X")};
        other.CreateDataSet();
        other.SaveToFile(dir + "/other.cds");
    }

    const std::vector<std::pair<std::string, std::string>> files = {
        {"garbage.cds", "this is not a table file at all\n"},
        {"truncated.cds", whole.substr(0, whole.size() / 2)},
        {"header-only.cds", whole.substr(0, 100)},
    };
    for (const auto& [name, bytes] : files)
        ExpectUnreadableAndKept(dir, name, bytes);
    // A directory where the file should be.
    std::filesystem::create_directory(dir + "/folder.cds");
    TClientDataSet ds("T");
    EXPECT_THROW(ds.LoadFromFile(dir + "/folder.cds"), ETableFileError);
    EXPECT_THROW(ds.LoadFromFile(dir + "/missing.cds"), ETableFileError);
}

namespace {

// The child rewrites the table again and again: generation g sets G to g in the first
// changedRows rows (every row when negative) and adds one row with g, so a consistent file has
// n0 + g rows whose changed rows and last row carry g. Every third generation is a whole-file
// write, the others are change writes (a change of most rows is written whole as well). The
// parent kills the child at different moments and each time finds a readable file with the old
// or the new generation.
void ExpectKilledWriterLeavesOldOrNewRows(int changedRows)
{
    const std::string dir = test::TempDir("riz-kill");
    const std::string path = dir + "/kill.0.1.cds";
    constexpr int kInitialRows = 3000;
    {
        TClientDataSet ds("K");
        ds.FieldDefs = {IntField("G"), MemoField("PAD")};
        ds.CreateDataSet();
        for (int i = 0; i < kInitialRows; ++i) {
            ds.Append();
            ds.FieldByName("G").SetAsInteger(0);
            ds.FieldByName("PAD").SetAsString(std::string(200, static_cast<char>('a' + i % 26)));
            ds.Post();
        }
        ds.SaveToFile(path);
    }

    int lastSeen = 0;
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            try {
                TClientDataSet ds("K");
                ds.LoadFromFile(path);
                int g = 0;
                for (ds.First(); !ds.Eof(); ds.Next())
                    g = ds.FieldByName("G").AsInteger();
                for (;;) {
                    ++g;
                    int changed = 0;
                    for (ds.First(); !ds.Eof() && changed != changedRows; ds.Next(), ++changed) {
                        ds.Edit();
                        ds.FieldByName("G").SetAsInteger(g);
                        ds.Post();
                    }
                    ds.Append();
                    ds.FieldByName("G").SetAsInteger(g);
                    ds.Post();
                    if (g % 3 == 0)
                        ds.ForgetFile();
                    ds.SaveToFile(path);
                    const char one = 1;
                    if (write(fds[1], &one, 1) != 1)
                        _exit(3);
                }
            } catch (...) {
                _exit(2);
            }
        }
        close(fds[1]);
        // Let the child finish a few writes, then kill it a little later each round.
        char c;
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(read(fds[0], &c, 1), 1) << "child ended early";
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round + 150));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;

        TClientDataSet back("K");
        ASSERT_NO_THROW(back.LoadFromFile(path)) << "round " << round;
        ASSERT_GT(back.RecordCount(), 0);
        back.First();
        const int g = back.FieldByName("G").AsInteger();
        EXPECT_GE(g, lastSeen + 2) << "the writes the child reported must be in the file";
        EXPECT_EQ(back.RecordCount(), kInitialRows + g) << "round " << round;
        int mixed = 0;
        for (int row = 0; !back.Eof(); back.Next(), ++row) {
            if (changedRows < 0 || row < changedRows || row + 1 == back.RecordCount())
                mixed += back.FieldByName("G").AsInteger() != g;
        }
        EXPECT_EQ(mixed, 0) << "round " << round;
        lastSeen = g;
    }
    // No temporary file is left where the upgrade could take it for an older table.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "kill.0.1.cds" || name.rfind(".~", 0) == 0) << name;
    }
}

} // namespace

TEST(TableFile, KilledWriterLeavesOldOrNewRows)
{
    ExpectKilledWriterLeavesOldOrNewRows(-1);
}

// Three rows and one new one a generation: the change writes stay in place, in the log.
TEST(TableFile, KilledSmallChangeWriterLeavesOldOrNewRows)
{
    ExpectKilledWriterLeavesOldOrNewRows(3);
}

TEST(TableFile, WrittenFilesAreOwnerOnly)
{
    const std::string path = test::TempDir("riz-tf") + "/t.0.1.cds";
    TClientDataSet ds("T");
    ds.FieldDefs = {IntField("ID")};
    ds.CreateDataSet();
    ds.SaveToFile(path);
    struct stat st
    {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The rows a whole write replaced (those deleted, the old values of those changed) are freed
// once the file holds the table, when there are many on a thread of their own: the heap gives
// their room back, the change record is empty, and the table goes on from what was written.
TEST(TableFile, RowsReplacedByAWholeWriteAreFreed)
{
    const std::string path = test::TempDir("riz-tf") + "/f.cds";
    const auto heapBytes = [] { return static_cast<long long>(HeapBytesInUse()); };
    TClientDataSet ds("F");
    ds.FieldDefs = {MemoField("TEXT")};
    ds.CreateDataSet();
    const auto append = [&ds](int count, std::size_t bytes) {
        for (int i = 0; i < count; ++i) {
            ds.Append();
            ds.FieldByName("TEXT").SetAsString(std::string(bytes, 'a' + i % 26));
            ds.Post();
        }
    };
    append(3000, 4000);
    ds.SaveToFile(path);

    ds.First();
    for (int i = 0; i < 1500; ++i) { // the old values of half the rows
        ds.Edit();
        ds.FieldByName("TEXT").SetAsString("kurz");
        ds.Post();
        ds.Next();
    }
    for (int i = 0; i < 1500; ++i) { // the other half deleted
        ds.Last();
        ds.Delete();
    }
    append(1500, 10);
    const long long beforeTheWrite = heapBytes();
    ds.SaveToFile(path);
    EXPECT_FALSE(ds.HasChanges());
    // 3,000 texts of 4,000 bytes go (the old values of the edited rows and the deleted rows); a
    // thread that frees them may still be on its way.
    const long long expected = beforeTheWrite - 11'000'000;
    for (int wait = 0; wait < 200 && heapBytes() > expected; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(heapBytes(), expected);

    ds.CancelUpdates(); // nothing to take back
    ds.First();
    ds.Edit();
    ds.FieldByName("TEXT").SetAsString("danach");
    ds.Post();
    ds.SaveToFile(path);
    TClientDataSet back("F");
    back.LoadFromFile(path);
    EXPECT_EQ(Content(back), Content(ds));
    EXPECT_EQ(back.RecordCount(), 3000);
    back.First();
    EXPECT_EQ(back.FieldByName("TEXT").AsString(), "danach");
    back.Last();
    EXPECT_EQ(back.FieldByName("TEXT").AsString().size(), 10u);
}

// A whole write holds the file it replaces open across the rename and lets it go afterwards (a
// large one on a thread of its own): whatever the size, no descriptor stays open and the space
// of the replaced files is given back.
TEST(TableFile, ReplacedFilesAreLetGo)
{
    const std::string dir = test::TempDir("riz-tf");
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    // Files that still take space although no name leads to them.
    const auto deletedOpen = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const auto target = std::filesystem::read_symlink(e.path(), ec).string();
            n += target.find("(deleted)") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    for (const int textBytes : {10, 3000}) {
        SCOPED_TRACE(textBytes);
        const std::string path = dir + "/r" + std::to_string(textBytes) + ".cds";
        TClientDataSet ds("R");
        ds.FieldDefs = {MemoField("TEXT")};
        ds.CreateDataSet();
        for (int i = 0; i < 1000; ++i) {
            ds.Append();
            ds.FieldByName("TEXT").SetAsString(std::string(textBytes, 'a'));
            ds.Post();
        }
        ds.SaveToFile(path);
        const auto before = openFiles();
        const int deletedBefore = deletedOpen();
        for (int round = 0; round < 4; ++round) {
            ds.ForgetFile();
            ds.SaveToFile(path);
        }
        if (textBytes > 1000) {
            EXPECT_GT(std::filesystem::file_size(path), 1u << 20) << "a file closed aside";
        }
        // A thread that closes a file may still be on its way.
        for (int wait = 0; wait < 200 && (openFiles() != before || deletedOpen() != deletedBefore);
             ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(openFiles(), before);
        EXPECT_EQ(deletedOpen(), deletedBefore);
        TClientDataSet back("R");
        back.LoadFromFile(path);
        EXPECT_EQ(back.RecordCount(), 1000);
    }
}

// A table file whose format row holds no value (found by fuzzing: it used to end the program
// with a segmentation fault) and files with a value of the wrong kind or none at all where
// the format always writes one: each raises the table file error naming the file, the table
// keeps its rows and the file stays as it was.
// A written file that cannot be synced to the disk is an error, not a finished write; a folder
// that cannot be opened for its sync took the rename all the same.
TEST(TableFile, FileThatCannotBeSyncedIsAWriteError)
{
    const std::string dir = test::TempDir("riz-tf");
    {
        std::ofstream(dir + "/written.cds") << "rows";
    }
    EXPECT_NO_THROW(SyncToDisk(dir + "/written.cds", false));
    EXPECT_NO_THROW(SyncToDisk(dir, true));
    EXPECT_NO_THROW(SyncToDisk(dir + "/no-folder", true));
    try {
        SyncToDisk(dir + "/gone.cds", false);
        FAIL() << "a file that is not there was taken as synced";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19021);
        EXPECT_EQ(e.Path(), dir + "/gone.cds");
    }
}

TEST(TableFile, MissingOrMistypedValuesAreATableFileError)
{
    const std::string dir = test::TempDir("riz-tf");
    TClientDataSet model("M");
    model.FieldDefs = {IntField("ID"), FloatField("F"), MemoField("TEXT"),
                       NestedField("SUB", {IntField("K"), StrField("V", 10)}, "K"),
                       DateTimeField("WHEN")};
    model.CreateDataSet();
    model.Append();
    model.FieldByName("ID").SetAsInteger(1);
    model.FieldByName("F").SetAsFloat(2.5);
    model.FieldByName("TEXT").SetAsString("eins");
    model.FieldByName("WHEN").SetAsDateTime(46000.5);
    model.Post();
    TClientDataSet& sub = model.FieldByName("SUB").NestedDataSet();
    sub.Append();
    sub.FieldByName("K").SetAsInteger(1);
    sub.FieldByName("V").SetAsString("x");
    sub.Post();
    model.SaveToFile(dir + "/model.cds");
    const std::string good = ReadBytes(dir + "/model.cds");

    struct Case
    {
        const char* name;
        const char* sql; // applied to a copy of the good file
    };
    const std::vector<Case> cases = {
        {"format-null", "UPDATE riz_info SET value = NULL WHERE key = 'format'"},
        {"format-number", "UPDATE riz_info SET value = 7 WHERE key = 'format'"},
        // The definitions table without its NOT NULL rules, as a damaged file may read.
        {"field-name-null", "CREATE TABLE f AS SELECT * FROM riz_fields; DROP TABLE riz_fields;"
                            "ALTER TABLE f RENAME TO riz_fields;"
                            "UPDATE riz_fields SET name = NULL WHERE pos = 1 AND tbl = ''"},
        {"field-type-null", "CREATE TABLE f AS SELECT * FROM riz_fields; DROP TABLE riz_fields;"
                            "ALTER TABLE f RENAME TO riz_fields;"
                            "UPDATE riz_fields SET type = NULL WHERE pos = 0 AND tbl = ''"},
        {"field-size-text", "UPDATE riz_fields SET size = 'zehn' WHERE pos = 0 AND tbl = ''"},
        {"field-size-huge", "UPDATE riz_fields SET size = 99999999999 WHERE pos = 0 AND tbl = ''"},
        {"nested-in-nested",
         "UPDATE riz_fields SET type = 'nested' WHERE tbl = '/SUB' AND pos = 1"},
        {"integer-as-bytes", "UPDATE t SET c0 = x'41'"},
        {"integer-too-large", "UPDATE t SET c0 = 4294967296"},
        {"float-as-text", "UPDATE t SET c1 = 'zwei'"},
        {"date-far-out", "UPDATE t SET c4 = 4.5e257"}, // found by fuzzing
        {"text-as-number", "UPDATE t SET c2 = 12"},
        {"nested-value-as-real", "UPDATE n3 SET c0 = 1.5"},
    };
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    files.emplace_back("null-format.cds", ReadBytes(test::DataFile("tablefile/null-format.cds")));
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name + ".cds";
        WriteBytes(path, good);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, &err), SQLITE_OK) << c.name << err;
        ASSERT_EQ(sqlite3_changes(db), 1) << c.name;
        sqlite3_close(db);
        files.emplace_back(std::string(c.name) + ".cds", ReadBytes(path));
    }
    for (const auto& [name, bytes] : files)
        ExpectUnreadableAndKept(dir, name, bytes);
    // The field definitions alone are read through the same checks.
    try {
        TTableFile::ReadFieldDefs(dir + "/null-format.cds");
        ADD_FAILURE() << "the format row without a value was read";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19020);
        EXPECT_NE(e.Reason().find("riz_info.format"), std::string::npos) << e.Reason();
    }
    // A null value in a field is a null value, not damage.
    WriteBytes(dir + "/null-value.cds", good);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/null-value.cds").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "UPDATE t SET c0 = NULL, c1 = NULL, c2 = NULL", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    TClientDataSet back("T");
    back.LoadFromFile(dir + "/null-value.cds");
    ASSERT_EQ(back.RecordCount(), 1);
    back.First();
    EXPECT_TRUE(back.FieldByName("ID").IsNull());
    EXPECT_TRUE(back.FieldByName("F").IsNull());
    EXPECT_TRUE(back.FieldByName("TEXT").IsNull());
    EXPECT_EQ(back.FieldByName("SUB").NestedDataSet().RecordCount(), 1);
}

} // namespace
