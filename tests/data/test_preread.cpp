// The table files read ahead on a thread of their own while the program starts, and taken by
// the open step of the start instead of reading the files again.
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "data/datamodulespreread.h"
#include "data/tablefile.h"
#include "platform/clock.h"
#include "tests/data/dataenv.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace riz;

namespace {

// Returns the file's bytes, or an empty string when the file cannot be opened.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Walks the table from `First` to `Eof` in its current order and filter, and leaves the cursor at
// `Eof`.
std::vector<std::string> Column(TClientDataSet& ds, const std::string& field)
{
    std::vector<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values.push_back(ds.FieldByName(field).AsString());
    return values;
}

// Spoils the file's first bytes (the SQLite header) and puts its time stamp back: the file
// looks unchanged to a stat, but reading it again fails.
void SpoilKeepingTheStamp(const std::string& path)
{
    // Zero-initialised, so an unsuccessful stat leaves no stray values.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    {
        // Opened for in and out, which keeps the file's length and overwrites only the first 16
        // bytes.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.write("not a table file", 16);
    }
    // Puts back the access and modification times captured before the write.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class TablePreread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        Clock::SetNow(EncodeDate(2003, 6, 15) + 0.25);
    }
    void TearDown() override
    {
        // Ends any read ahead a test left running before the environment stops.
        StopTablePreread();
        env.Stop();
        Clock::Reset();
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string DbFile(const std::string& name) const { return env.DataFile(name); }
    std::string History() const { return DbFile(TDataModuleSMS::kHistoryFileName); }

    // A profile with two addresses (written out of their kept order), `messages` history
    // rows, two contacts and a reminder, written by the modules themselves.
    void Fill(int messages)
    {
        env.Start(true);
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(1);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
        c.Post();
        // Written as 2 then 1, so reading them back proves the kept order.
        for (const int id : {2, 1}) {
            TClientDataSet& a = DataModuleCust->CDSCustAddr();
            a.Append();
            a.FieldByName("ADDRESS_ID").SetAsInteger(id);
            a.FieldByName("NICK_NAME").SetAsString("Adresse " + std::to_string(id));
            a.Post();
        }
        DataModuleCust->CommitCustomerTables();
        // Selecting the profile makes the history rows carry its id.
        DataModuleCust->GoToCustomer("anna@example.de");
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        for (int i = 0; i < messages; ++i) {
            h.Append();
            h.FieldByName("RECEIVER").SetAsString("0170" + std::to_string(i));
            h.Post();
        }
        DataModuleSMS->CommitMessageTables();
        for (const char* name : {"Ben", "Carla"}) {
            TClientDataSet& b = DataModuleAddresses->CDSAddressBook;
            b.Append();
            b.FieldByName("NAME").SetAsString(name);
            b.Post();
        }
        DataModuleAddresses->CommitAddressBook();
        TClientDataSet& r = DataModuleReminder->CDSReminder;
        r.Append();
        r.FieldByName("DESCRIPTION").SetAsString("Zahnarzt");
        r.Post();
        DataModuleReminder->CommitReminderList();
        // Stopping lets the next start read the files afresh.
        env.Stop();
    }

    // What the tables hold after the start (every profile's rows).
    void ExpectTheFilledTables(int messages)
    {
        // The filter is not applied yet, so the counts cover every profile's rows.
        EXPECT_EQ(Column(DataModuleCust->CDSCustomer, "EMAIL_ADDRESS"),
                  std::vector<std::string>{"anna@example.de"});
        DataModuleCust->GoToCustomer("anna@example.de");
        EXPECT_EQ(Column(DataModuleCust->CDSCustAddr(), "NICK_NAME"),
                  (std::vector<std::string>{"Adresse 1", "Adresse 2"}))
            << "nested rows in the order the program keeps them";
        EXPECT_EQ(DataModuleSMS->CDSSMSHistory.TotalRecordCount(), messages);
        EXPECT_EQ(Column(DataModuleAddresses->CDSAddressBook, "NAME"),
                  (std::vector<std::string>{"Ben", "Carla"}));
        EXPECT_EQ(Column(DataModuleReminder->CDSReminder, "DESCRIPTION"),
                  std::vector<std::string>{"Zahnarzt"});
    }

    std::string home = test::TempDir("riz-preread");
    test::TDataEnvironment env{home};
};

TEST_F(TablePreread, TheStartTakesTheRowsReadAheadAndReadsNoFileAgain)
{
    Fill(300);
    // The folder is accepted with a trailing slash here and without one elsewhere.
    TTablePreread* preread = StartTablePreread(home + "/", 0);
    ASSERT_NE(preread, nullptr);
    // Waits until the thread has read everything.
    preread->Wait();
    // The open step is left out here and runs at `OpenAllTables` below, so the files can be spoilt
    // in between.
    env.Start(true, false);
    // The files read ahead are the ones the modules open.
    EXPECT_EQ(PrereadFiles(home),
              (std::vector<std::string>{DataModuleCust->CustomerFile(), DataModuleSMS->HistoryFile,
                                        DataModuleAddresses->AddressBookFile(),
                                        DataModuleReminder->ReminderFile()}));
    // Read again, each of them would now fail; taken from the read ahead, they open.
    for (const std::string& path : PrereadFiles(home))
        SpoilKeepingTheStamp(path);
    OpenAllTables();
    ExpectTheFilledTables(300);

    // The read ahead went with the open step: the next start reads the files, spoilt now.
    try {
        // The customer file is the first one read and the first to fail.
        env.Start(true);
        ADD_FAILURE() << "the spoilt files were not read";
    } catch (const ETableFileError& e) {
        EXPECT_EQ(e.Code, 19020);
        EXPECT_EQ(e.Path(), DataModuleCust->CustomerFile());
    }
}

TEST_F(TablePreread, AFileChangedAfterItWasReadAheadIsReadAsItIsNow)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> change;
        int rows; // history rows after the change
    };
    std::unique_ptr<TClientDataSet> kept;
    const Case cases[] = {
        {"replaced whole",
         [](const std::string& path) {
             TClientDataSet ds("H");
             ds.LoadFromFile(path);
             ds.First();
             ds.Delete();
             ds.ForgetFile(); // written whole, to a new file put in place
             ds.SaveToFile(path);
         },
         19},
        {"changed in place, its log not folded in yet",
         [&kept](const std::string& path) {
             // Held in `kept` until after `env.Stop`, so the write-ahead log still holds the
             // change while the start reads.
             kept = std::make_unique<TClientDataSet>("H"); // its connection keeps the log
             kept->LoadFromFile(path);
             kept->Append();
             kept->Post();
             kept->SaveToFile(path);
             // Confirms that the change sits in the log file and not yet in the main file.
             ASSERT_TRUE(TTableFile::ExistsNotEmpty(path + "-wal"));
         },
         21},
        {"changed in place and closed",
         [](const std::string& path) {
             TClientDataSet ds("H");
             ds.LoadFromFile(path);
             ds.Append();
             ds.Post();
             ds.SaveToFile(path);
         },
         21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder.
        std::filesystem::remove_all(home);
        Fill(20);
        StartTablePreread(home, 0)->Wait();
        c.change(History());
        env.Start(true);
        // The start must see the changed file and not the rows read ahead.
        EXPECT_EQ(DataModuleSMS->CDSSMSHistory.TotalRecordCount(), c.rows);
        env.Stop();
        kept.reset();
    }
}

TEST_F(TablePreread, AFileThatDoesNotReadFailsAsWithoutTheReadAhead)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::string& p) {
             // Only the text before the embedded null character reaches the file.
             std::ofstream(p, std::ios::binary) << "SQLite format 3\0 but not really";
         }},
        {"cut off", [](const std::string& p) { std::filesystem::resize_file(p, 1000); }},
        {"a database of another program",
         [](const std::string& p) {
             std::filesystem::remove(p);
             TClientDataSet other("X");
             other.FieldDefs = {IntField("A")};
             other.CreateDataSet();
             other.SaveToFile(p);
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             std::string bytes = ReadBytes(p);
             // Overwrites the table tag with another of the same length (11 bytes), so the file
             // remains a database but not one this program wrote.
             const auto at = bytes.find("riz-table-1");
             ASSERT_NE(at, std::string::npos);
             f.seekp(static_cast<std::streamoff>(at));
             f.write("xyz-table-1", 11);
         }},
        {"a folder",
         [](const std::string& p) {
             // Puts a non-empty folder where the history file belongs.
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
             std::ofstream(p + "/inside") << "x";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        Fill(5);
        c.make(History());
        // A folder has no bytes to compare.
        const bool folder = std::filesystem::is_directory(History());
        const std::string before = folder ? std::string() : ReadBytes(History());

        // The same start twice: as the tests of the modules do it, then with the read ahead.
        std::string errors[2];
        for (int withPreread = 0; withPreread < 2; ++withPreread) {
            if (withPreread)
                StartTablePreread(home, 0);
            try {
                env.Start(true);
                ADD_FAILURE() << "the start did not report the file";
            } catch (const ETableFileError& e) {
                EXPECT_EQ(e.Code, 19020);
                EXPECT_EQ(e.Path(), History());
                // The messages of both runs must match; the read ahead must not change the error.
                errors[withPreread] = e.what();
            }
            // The other tables opened; the history stays empty and will not write over it.
            EXPECT_EQ(DataModuleAddresses->CDSAddressBook.TotalRecordCount(), 2);
            EXPECT_EQ(DataModuleReminder->CDSReminder.TotalRecordCount(), 1);
            EXPECT_TRUE(DataModuleSMS->CDSSMSHistory.Active());
            EXPECT_EQ(DataModuleSMS->CDSSMSHistory.TotalRecordCount(), 0);
            try {
                DataModuleSMS->CommitMessageTables();
                ADD_FAILURE() << "the file was written over";
            } catch (const ETableFileError& e) {
                EXPECT_EQ(e.Code, 19022);
            }
            if (!folder) {
                EXPECT_EQ(ReadBytes(History()), before);
            }
            env.Stop();
        }
        EXPECT_EQ(errors[1], errors[0]);
    }
}

TEST_F(TablePreread, WithoutAFinishedProfileNothingReadAheadReachesATable)
{
    // The same start without and with the read ahead; the latter not waited for, so that the
    // step sets the history aside and writes it anew while the thread may still be reading it.
    std::vector<std::string> files[2];
    for (int withPreread = 0; withPreread < 2; ++withPreread) {
        std::filesystem::remove_all(home);
        // 20000 rows keep the thread reading long enough to overlap the start.
        Fill(20000);
        if (withPreread)
            StartTablePreread(home, 0);
        env.Start(false);
        EXPECT_TRUE(DataModuleCust->CDSCustomer.IsEmpty());
        EXPECT_TRUE(DataModuleSMS->CDSSMSHistory.IsEmpty());
        env.Stop();
        // The start wrote the message tables; the history went aside first.
        TClientDataSet aside("A");
        aside.LoadFromFile(
            DbFile(std::string(".~") + TDataModuleSMS::kHistoryFileName + ".unread"));
        // The set-aside copy holds all 20000 rows, so writing the new history did not cut it
        // short.
        EXPECT_EQ(aside.TotalRecordCount(), 20000);
        // Nothing else differs in the folder either.
        for (const auto& f : std::filesystem::directory_iterator(home + "/db"))
            files[withPreread].push_back(f.path().filename().string());
        std::sort(files[withPreread].begin(), files[withPreread].end());
    }
    // The folder ends with the same file names with and without the read ahead.
    EXPECT_EQ(files[1], files[0]);
}

TEST_F(TablePreread, SmallFilesAreNotReadAhead)
{
    Fill(30);
    // With the default settings, a file of a few KiB starts no thread and returns `nullptr`.
    EXPECT_EQ(StartTablePreread(home), nullptr) << "a few KiB: no thread";
    for (const std::string& path : PrereadFiles(home))
        SpoilKeepingTheStamp(path);
    // Nothing was read ahead: the start reads the (spoilt) files itself.
    EXPECT_THROW(env.Start(true), ETableFileError);
}

TEST_F(TablePreread, ALargeFileReadInHalvesGivesWhatAWholeReadGives)
{
    struct Case
    {
        const char* name;
        const char* damage; // SQL run on the file after it was written
    };
    const Case cases[] = {
        {"as written", ""},
        {"gaps in the ids", "DELETE FROM t WHERE id % 7 = 0 OR id < 40 OR id > 1900"},
        {"a text where a number belongs, in the upper half",
         "UPDATE t SET c0 = 'x' WHERE id = (SELECT max(id) FROM t)"},
        {"the same in the lower half", "UPDATE t SET c0 = 'x' WHERE id = (SELECT min(id) FROM t)"},
        {"a single row", "DELETE FROM t WHERE id <> (SELECT min(id) FROM t)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        Fill(2000);
        // The first case leaves the file as written.
        if (*c.damage) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(History().c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        std::string wholeError;
        std::optional<TTableFileContent> whole;
        try {
            // Records the whole read's error, if any, for comparison with the halves.
            whole = TTableFile::Read(History());
        } catch (const ETableFileError& e) {
            wholeError = e.what();
        }
        TTablePreread preread({History()}, 0); // every file in halves
        try {
            // `Take` must either return the same rows as the whole read, or throw the same
            // message.
            const auto halves = preread.Take(History());
            ASSERT_TRUE(halves.has_value());
            ASSERT_TRUE(whole.has_value()) << "the halves read what a whole read refuses";
            EXPECT_EQ(halves->MaxId, whole->MaxId);
            ASSERT_EQ(halves->Rows.size(), whole->Rows.size());
            for (std::size_t i = 0; i < whole->Rows.size(); ++i) {
                // Compares ids and values row by row, in order.
                ASSERT_EQ(halves->Rows[i]->Id, whole->Rows[i]->Id);
                EXPECT_EQ(halves->Rows[i]->Values.ToVector(), whole->Rows[i]->Values.ToVector());
            }
        } catch (const ETableFileError& e) {
            EXPECT_EQ(e.what(), wholeError);
        }
    }
}

TEST_F(TablePreread, ContentIsHandedOverOnceAndErrorsOnTheTakersThread)
{
    Fill(3);
    const std::string broken = DbFile("broken.cds");
    std::ofstream(broken, std::ios::binary) << "garbage that is no table file";
    std::string direct;
    try {
        TTableFile::Read(broken);
    } catch (const ETableFileError& e) {
        direct = e.what();
    }
    ASSERT_FALSE(direct.empty());

    // Four paths: a valid file, a broken one, a missing one and one made empty next.
    TTablePreread preread({History(), broken, DbFile("missing.cds"), DbFile("empty.cds")});
    std::ofstream(DbFile("empty.cds")); // may be made before or after the thread looks
    // The first take of a valid file hands over its 3 rows.
    const auto first = preread.Take(History());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Rows.size(), 3u);
    // A second take of the same file returns nothing.
    EXPECT_FALSE(preread.Take(History()).has_value()) << "handed over twice";
    // A path never given to the read ahead returns nothing.
    EXPECT_FALSE(preread.Take(DbFile("other.cds")).has_value());
    // Missing and empty files give no content to take.
    EXPECT_FALSE(preread.Take(DbFile("missing.cds")).has_value());
    EXPECT_FALSE(preread.Take(DbFile("empty.cds")).has_value());
    std::string taken;
    // Takes the broken file on another thread. The read error is raised there, where it is taken,
    // with code 19020 and the same text as a direct read.
    std::thread([&] {
        try {
            preread.Take(broken);
        } catch (const ETableFileError& e) {
            EXPECT_EQ(e.Code, 19020);
            taken = e.what();
        }
    }).join();
    EXPECT_EQ(taken, direct);
    // The error is raised only once; a later take returns nothing.
    EXPECT_FALSE(preread.Take(broken).has_value()) << "the error raised once";
}

TEST_F(TablePreread, EndingBeforeTheOpenStepJoinsTheThreadAtAnyPoint)
{
    Fill(20000);
    // Ended before, while and after the history is read; nothing is left for the open step.
    for (const int afterUs : {0, 200, 2000, 20000, 200000}) {
        SCOPED_TRACE(afterUs);
        StartTablePreread(home, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(afterUs));
        // Stopping joins the thread, wherever it had got to.
        StopTablePreread();
    }
    for (const std::string& path : PrereadFiles(home))
        SpoilKeepingTheStamp(path);
    // No content was left over, so the start reads the spoilt files and fails.
    EXPECT_THROW(env.Start(true), ETableFileError) << "a read ahead was left over";
}

} // namespace
