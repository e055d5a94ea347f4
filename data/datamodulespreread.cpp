#include "data/datamodulespreread.h"

#include "platform/trace.h"

#include <sys/stat.h>

#include <limits>
#include <malloc.h>

namespace riz {
namespace {

// A large file read in two halves, the upper one on a second thread of its own. Anything that
// is not plain (nested fields, too few rows, an error in either half, no second thread) is read
// whole instead, so that the rows and the error are what a whole read gives.
TTableFileContent ReadInHalves(const std::string& path)
{
    std::optional<std::pair<std::int64_t, std::int64_t>> ids;
    try {
        ids = TTableFile::RowIdRange(path);
    } catch (const std::exception&) {
    }
    if (!ids || ids->second - ids->first < 2)
        return TTableFile::Read(path);
    const std::int64_t middle = ids->first + (ids->second - ids->first) / 2 + 1;
    std::optional<TTableFileContent> upper;
    bool upperFailed = false;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                upper =
                    TTableFile::ReadPart(path, middle, std::numeric_limits<std::int64_t>::max());
            } catch (...) {
                upperFailed = true;
            }
        });
    } catch (const std::exception&) {
        return TTableFile::Read(path);
    }
    std::optional<TTableFileContent> lower;
    try {
        lower = TTableFile::ReadPart(path, std::numeric_limits<std::int64_t>::min(), middle);
    } catch (...) {
    }
    helper.join();
    if (!lower || upperFailed || !upper)
        return TTableFile::Read(path);
    lower->Rows.reserve(lower->Rows.size() + upper->Rows.size());
    for (auto& row : upper->Rows)
        lower->Rows.push_back(std::move(row));
    lower->MaxId = std::max(lower->MaxId, upper->MaxId);
    return std::move(*lower);
}

} // namespace

TTablePreread::TFileStamp TTablePreread::StampOf(const std::string& path)
{
    auto stamp = [](const std::string& p) {
        TStamp s;
        struct stat info
        {
        };
        if (::stat(p.c_str(), &info) != 0)
            return s;
        s.Exists = true;
        s.Device = info.st_dev;
        s.Inode = info.st_ino;
        s.Size = info.st_size;
        s.ModifiedNs =
            static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
        return s;
    };
    return {stamp(path), stamp(path + "-wal")};
}

TTablePreread::TTablePreread(std::vector<std::string> paths, std::uintmax_t halvesFrom)
    : m_halvesFrom(halvesFrom)
{
    m_entries.reserve(paths.size());
    for (std::string& p : paths) {
        TEntry& e = m_entries.emplace_back();
        e.Path = std::move(p);
    }
    // The entries are fixed from here on: the thread and Take only change their fields, under
    // the mutex.
    m_thread = std::thread([this] { Run(); });
}

TTablePreread::~TTablePreread()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TTablePreread::Run()
{
    for (TEntry& e : m_entries) {
        std::string path;
        {
            std::lock_guard lock(m_mutex);
            path = e.Path;
        }
        TFileStamp before;
        std::optional<TTableFileContent> content;
        std::exception_ptr error;
        bool read = false;
        if (!m_stop) {
            before = StampOf(path);
            // The open step reads only a file with content (else it starts the table empty).
            if (before.File.Exists && before.File.Size > 0 && TTableFile::ExistsNotEmpty(path)) {
                read = true;
                try {
                    content = static_cast<std::uintmax_t>(before.File.Size) >= m_halvesFrom
                                  ? ReadInHalves(path)
                                  : TTableFile::Read(path);
                } catch (...) {
                    error = std::current_exception();
                }
            }
        }
        const TFileStamp after = read ? StampOf(path) : TFileStamp();
        {
            std::lock_guard lock(m_mutex);
            e.Read = read;
            e.Content = std::move(content);
            e.Error = std::move(error); // no reference of this thread outlives the lock
            e.Before = before;
            e.After = after;
            e.Done = true;
        }
        m_changed.notify_all();
    }
    // The readers' freed memory (SQLite's page caches, the halves' row lists) lies in the heaps
    // of these threads, which nothing else allocates from: its pages go back to the system.
    ::malloc_trim(0);
}

void TTablePreread::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        for (const TEntry& e : m_entries) {
            if (!e.Done)
                return false;
        }
        return true;
    });
}

std::optional<TTableFileContent> TTablePreread::Take(const std::string& path)
{
    std::unique_lock lock(m_mutex);
    TEntry* entry = nullptr;
    for (TEntry& e : m_entries) {
        if (e.Path == path)
            entry = &e;
    }
    if (!entry)
        return std::nullopt;
    m_changed.wait(lock, [entry] { return entry->Done; });
    // Handed over once: whatever happens below, the entry is spent.
    std::optional<TTableFileContent> content = std::move(entry->Content);
    const std::exception_ptr error = std::move(entry->Error);
    const bool read = entry->Read;
    const TFileStamp before = entry->Before;
    const TFileStamp after = entry->After;
    entry->Content.reset();
    entry->Error = nullptr; // moved from; the entry is spent either way
    entry->Read = false;
    lock.unlock();

    if (!read)
        return std::nullopt;
    if (!(before == after) || !(StampOf(path) == after)) {
        Trace("table file changed since it was read ahead, read again: " + path);
        return std::nullopt;
    }
    if (error)
        std::rethrow_exception(error);
    return content;
}

} // namespace riz
