#pragma once

#include "data/tablefile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace riz {

// Reads table files on a thread of its own, so that their rows are read while the main thread
// builds the application, and hands each file's rows to the table that loads it
// (TTableFile::Load, through a TTableFile::TReadAheadScope). It only reads: it makes no folder
// and no file, and no table sees its rows until the table's own thread takes them.
//
// A file's content is handed over at most once. It is not handed over when the file was
// changed on disk since it was read (replaced, written, its log grown): Load then reads the
// file as it is now. An error of the read is raised by Take, on the taker's thread, as Load
// would have raised it.
class TTablePreread final : public TTableFile::IReadAhead
{
public:
    // Starts reading the files, in the order given; one that is missing or empty is skipped
    // (the open step does not read it either). A file of at least halvesFrom bytes is read in
    // two halves at once, the upper one on a second thread.
    static constexpr std::uintmax_t kHalvesFrom = 4 << 20;
    explicit TTablePreread(std::vector<std::string> paths, std::uintmax_t halvesFrom = kHalvesFrom);
    // Ends the thread: the file being read is finished, the ones after it are not started.
    ~TTablePreread() override;
    TTablePreread(const TTablePreread&) = delete;
    TTablePreread& operator=(const TTablePreread&) = delete;

    // Waits for the file when it is not read yet; see the class.
    std::optional<TTableFileContent> Take(const std::string& path) override;
    // Waits until the thread has nothing left to do.
    void Wait();

    // What is known of a file to tell that it changed: the file and its write-ahead log.
    struct TStamp
    {
        bool Exists = false;
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        long long ModifiedNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TFileStamp
    {
        TStamp File;
        TStamp Log;
        bool operator==(const TFileStamp&) const = default;
    };
    static TFileStamp StampOf(const std::string& path);

private:
    struct TEntry
    {
        std::string Path;
        bool Done = false;
        bool Read = false; // false: skipped or never started
        std::optional<TTableFileContent> Content;
        std::exception_ptr Error;
        // Before and after the read: a file that changed meanwhile (another process, or
        // SQLite folding in a log a crashed write left) is not handed over.
        TFileStamp Before;
        TFileStamp After;
    };

    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TEntry> m_entries;
    std::uintmax_t m_halvesFrom;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace riz
