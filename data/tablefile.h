#pragma once

#include "data/clientdataset.h"
#include "platform/ezkerror.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;

namespace riz {

// A table file that could not be read (19020), could not be written (19021), or that is not
// written over because it could not be read at start (19022). DetailString holds the path and
// the reason.
class ETableFileError : public EZKError
{
public:
    ETableFileError(int code, const std::string& path, const std::string& reason);

    const std::string& Path() const { return m_path; }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

// Syncs a written file (or a folder's entries, directory) to the disk; raises 19021 when the
// file cannot be opened or synced. A folder that cannot be opened, or whose file system cannot
// sync folders, counts as synced.
void SyncToDisk(const std::string& path, bool directory);

// What a table file holds, read apart from any table: its field definitions and rows, the rows
// of each nested field by their parent row (in field order; orphans are left out) and the
// greatest row id. Made on any thread; only TTableFile::Adopt hands it to a table.
struct TTableFileContent
{
    TFieldDefs Defs;
    std::vector<std::unique_ptr<TRow>> Rows;
    std::vector<std::unordered_map<TRow*, std::vector<std::unique_ptr<TRow>>>> NestedRows;
    std::int64_t MaxId = 0;
};

// One table file: an SQLite database holding the field definitions and the rows of one
// table, its nested tables beside it. A whole write builds a new file next to the old one and
// renames it over; a change write applies the table's change record in one transaction on
// the open file, or writes the file whole when the change touches most of the table. Either
// way a crash leaves the old or the new content.
class TTableFile final
{
public:
    explicit TTableFile(std::string path);
    ~TTableFile();
    TTableFile(const TTableFile&) = delete;
    TTableFile& operator=(const TTableFile&) = delete;

    // Whether a file (of any size) is there.
    static bool Exists(const std::string& path);
    // Whether a file is there and holds at least one byte.
    static bool ExistsNotEmpty(const std::string& path);
    // Puts a file that was not read out of the way of a write that is about to replace it:
    // renamed to ".~<name>.unread" beside it (".~<name>.unread-2" ... when that is taken).
    // A table file that reads and holds no row is left to be replaced. Raises 19021 when the
    // file cannot be moved, so that the write does not go ahead.
    static void SetAside(const std::string& path);

    // Replaces the table's field definitions and rows by the file's; the file's own rows are
    // then the table's baseline (no change record). Raises ETableFileError 19020. While a
    // read-ahead source is set, the rows it read of the file are taken instead of reading it.
    static void Load(const std::string& path, TClientDataSet& ds);
    // The reading half of Load: touches no table, so it may run on another thread. Raises
    // ETableFileError 19020.
    static TTableFileContent Read(const std::string& path);
    // The same for the rows whose ids lie in [fromId, toId) of a file without nested fields
    // (else 19020), for a read in parts on several threads: parts of consecutive ranges, their
    // rows put one after the other, make what Read makes (MaxId the greatest of the parts').
    static TTableFileContent ReadPart(const std::string& path, std::int64_t fromId,
                                      std::int64_t toId);
    // The first and the last id of the rows of a file without nested fields; nothing for a
    // file without rows or with nested fields. Raises ETableFileError 19020.
    static std::optional<std::pair<std::int64_t, std::int64_t>> RowIdRange(const std::string& path);
    // The other half: the table gives up its old content for the one read and is bound to
    // the file (on the table's thread).
    static void Adopt(const std::string& path, TTableFileContent content, TClientDataSet& ds);

    // Table files read ahead (on another thread) that Load takes instead of reading them.
    class IReadAhead
    {
    public:
        virtual ~IReadAhead() = default;
        // The content read of the file, handed over once; nothing when it was not read ahead
        // (or not as it is now), and Load reads the file itself. Raises the error of the read.
        virtual std::optional<TTableFileContent> Take(const std::string& path) = 0;
    };
    // Makes Load ask the source first for as long as the scope lasts.
    class TReadAheadScope final
    {
    public:
        explicit TReadAheadScope(IReadAhead& source);
        ~TReadAheadScope();
        TReadAheadScope(const TReadAheadScope&) = delete;
        TReadAheadScope& operator=(const TReadAheadScope&) = delete;

    private:
        IReadAhead* m_previous;
    };
    // The field definitions of a file. Raises ETableFileError 19020.
    static TFieldDefs ReadFieldDefs(const std::string& path);
    // Writes every row to a new file and puts it in place. Raises ETableFileError 19021.
    static void WriteAll(const std::string& path, const TClientDataSet& ds);

    // Applies the table's change record to this file in one transaction (a change of at least
    // 1,024 rows and half the table's rows is written whole instead). Raises 19021; the file
    // and the change record then stay as they were.
    void WriteChanges(TClientDataSet& ds);

private:
    void Open();
    // Empties the table's change record after a whole write; the rows it owns are freed on a
    // thread of their own when there are many.
    static void ReleaseChangeRecord(TClientDataSet& ds);

    std::string m_path;
    sqlite3* m_db = nullptr;
};

} // namespace riz
