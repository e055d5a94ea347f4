/*
 * Keeps an in-memory tree of folder nodes that mirrors the ";"-terminated TREE paths stored in
 * DataModuleSMS's folder, history and queue tables, and builds the list rows, memo and status text
 * of the shown folder. Each node owns its children through unique_ptr, and m_byPath maps the
 * lower-cased path of every node to that node, so any change to names or parents must be followed
 * by SetPaths and IndexFolders before FindFolder is used again. Creating, renaming, moving and
 * deleting folders or messages rewrites TREE texts or rows in the tables and then commits them. A
 * history deletion is made locally first and then sent as a server task through RunTask, and it is
 * rolled back to a save point when the task fails. The toolbar actions choose what to do by the
 * focus area, and the structure, content and selection version counters rise whenever views of
 * that state have to be rebuilt.
 */
#include "organizer/organizertree.h"

#include "data/appparam.h"
#include "data/clientdataset.h"
#include "data/credits.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/datasetutils.h"
#include "data/valueconv.h"
#include "organizer/contactnames.h"
#include "organizer/folderpath.h"
#include "organizer/formrenamefolder.h"
#include "organizer/organizerseams.h"
#include "platform/clock.h"
#include "platform/germanorder.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <variant>

namespace riz {
namespace {

constexpr int kStoredText = 52001;
constexpr int kSentText = 52003;
constexpr int kBirthdayText = 52004;
constexpr int kEventText = 52005;
// Messages of ours with no text in the old table: the send-flow hooks are not installed.
constexpr int kNoQueueSending = 11520;
constexpr int kNoQueueEditing = 11521;

// Task ids handed to OrganizerTaskRunner through RunTask.
constexpr int kBalanceTask = 50452;
constexpr int kLoadAddressBookTask = 50443;
constexpr int kLoadHistoryTask = 50445;
constexpr int kDeleteHistoryTask = 50446;
constexpr int kSaveTreeTask = 50447;

// How one program folder is made: the text id of its name, its picture, and the kind of rows that
// it and every folder below it list.
struct TProgramFolderDef
{
    int TextId;
    int Image;
    TFolderContent Content;
};
// The five program folders in the order they are created; it is their alphabetical order too.
constexpr TProgramFolderDef kProgramFolders[] = {
    {52002, kImageReceived, TFolderContent::Received},
    {kEventText, kImageEventReminder, TFolderContent::History},
    {kBirthdayText, kImageBirthdayReminder, TFolderContent::History},
    {kStoredText, kImageStored, TFolderContent::Queue},
    {kSentText, kImageSent, TFolderContent::History}};

// Returns a reference into the value itself, or to a static empty string when the value holds no
// text, so callers can bind the result to a const reference without copying; the reference lives
// only as long as the value.
const std::string& TextOf(const TValue& value)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : empty;
}

// A value that holds no double (a null field, for example) reads as 0.
double DateOf(const TValue& value)
{
    const auto* real = std::get_if<double>(&value);
    return real ? *real : 0;
}

// A date as the list shows it ("dd.mm.yyyy hh:nn:ss", as FormatShortDateTime writes it), and
// its key to the second, the precision of the list's date column; one decoding for both, as a
// folder may list tens of thousands of rows.
std::string ListDate(TDateTime value, std::int64_t& key)
{
    // Each field is scaled by one more than its largest value (13 for months 1..12, 32 for days
    // 1..31), so keys sort exactly as the dates do. The year alone, multiplied through to seconds,
    // is far beyond 32 bits, hence int64. Example: 05.03.2024 10:20:30 gives the key 72756181230.
    const DateTimeFields f = DecodeDateTime(value);
    key = ((((static_cast<std::int64_t>(f.year) * 13 + f.month) * 32 + f.day) * 24 + f.hour) * 60 +
           f.minute) *
              60 +
          f.second;
    // A year outside 1..9999 does not fit the four fixed digits, so the library formatter writes
    // that date instead; the key is still set.
    if (f.year < 1 || f.year > 9999)
        return FormatShortDateTime(value);
    // A fixed template filled in place two digits at a time; for example, day 5 writes "05" at
    // positions 0 and 1.
    std::string text = "00.00.0000 00:00:00";
    const auto two = [&text](std::size_t at, int v) {
        text[at] = static_cast<char>('0' + v / 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, f.day);
    two(3, f.month);
    // The year goes in as two halves: 2024 writes "20" at position 6 and "24" at position 8.
    two(6, f.year / 100);
    two(8, f.year % 100);
    two(11, f.hour);
    two(14, f.minute);
    two(17, f.second);
    return text;
}

// The server ids of a QUEUE_IDS text: each piece before a ","; a text after the last "," is no
// complete id.
void AppendQueueIds(const std::string& ids, std::vector<std::string>& out)
{
    // Example: "12,34," gives "12" and "34"; "12,34" gives only "12"; "" gives nothing; ",," gives
    // two empty ids.
    std::size_t start = 0;
    for (std::size_t comma = ids.find(','); comma != std::string::npos;
         comma = ids.find(',', start)) {
        out.push_back(ids.substr(start, comma - start));
        start = comma + 1;
    }
}

// The positions of the visible rows with these ids, from the last row to the first (so that
// deleting in this order leaves the positions still to come valid).
std::vector<int> PositionsOf(const TClientDataSet& table, const std::vector<std::int64_t>& ids)
{
    // A hash set, so each of the table's rows is tested in constant time however many rows are
    // selected.
    const std::unordered_set<std::int64_t> wanted(ids.begin(), ids.end());
    std::vector<int> positions;
    // Positions are 0-based indexes into the visible rows, collected in descending order.
    for (int i = table.RecordCount() - 1; i >= 0; --i) {
        if (wanted.count(table.VisibleRow(i).Id))
            positions.push_back(i);
    }
    return positions;
}

void SetTextAt(TClientDataSet& table, int position, int column, const std::string& value)
{
    // SetRecNo counts from 1 and positions from 0.
    table.SetRecNo(position + 1);
    table.Edit();
    table.Fields(column).SetAsString(value);
    table.Post();
}

// Deletes the visible rows whose TREE begins with the path, in one pass over the table.
void DeleteRowsBelow(TClientDataSet& table, const std::string& lowerPath)
{
    // The caller must pass a path that is already lower-cased, because PathBeginsWithLower
    // compares against it as given. The narrowing filter keeps the table's own filter (a copy of
    // it) and adds the path test, so only rows that were visible are deleted.
    const TFilter saved = table.Filter();
    const int column = table.FindField("TREE");
    TFilter below;
    below.Text = saved.Text + " below " + lowerPath;
    below.Accept = [saved, column, lowerPath](const TClientDataSet& t) {
        return (saved.Empty() || saved.Accept(t)) &&
               PathBeginsWithLower(TextOf(t.ValueAt(column)), lowerPath);
    };
    table.SetFilter(std::move(below));
    // The saved filter is restored both when DeleteAllRows throws and when it returns, so the
    // table is never left narrowed to the subtree.
    try {
        DeleteAllRows(table);
    } catch (...) {
        table.SetFilter(saved);
        throw;
    }
    table.SetFilter(saved);
}

// Shorthands for the three DataModuleSMS tables; DataModuleSMS must exist before any of them is
// called.
TClientDataSet& History()
{
    return DataModuleSMS->CDSSMSHistory;
}

TClientDataSet& Queue()
{
    return DataModuleSMS->CDSSMSQueue;
}

TClientDataSet& Folders()
{
    return DataModuleSMS->CDSTree;
}

// Posts the row without committing; committing the message tables is left to the caller.
void AppendFolderRow(const std::string& path)
{
    Folders().Append();
    Folders().FieldByName("TREE").SetAsString(path);
    Folders().Post();
}

// True only for rows that name exactly this folder (ignoring case), not for rows in folders below
// it.
bool HasHistoryRows(const std::string& path)
{
    const TClientDataSet& h = History();
    const int column = h.FindField("TREE");
    const std::string lower = LowerPath(path);
    for (int i = 0; i < h.RecordCount(); ++i) {
        if (SamePathLower(TextOf(h.VisibleRow(i).Values[column]), lower))
            return true;
    }
    return false;
}

// Whether a history row below the path (lower-cased) was sent for a time that has not come.
bool HasScheduledRowsBelow(const std::string& lowerPath)
{
    // Compares each SENT_DATE with a single reading of the clock taken before the loop.
    const TClientDataSet& h = History();
    const int cTree = h.FindField("TREE");
    const int cDate = h.FindField("SENT_DATE");
    const TDateTime now = Clock::Now();
    for (int i = 0; i < h.RecordCount(); ++i) {
        const TRow& row = h.VisibleRow(i);
        if (DateOf(row.Values[cDate]) > now &&
            PathBeginsWithLower(TextOf(row.Values[cTree]), lowerPath))
            return true;
    }
    return false;
}

// Makes the logged-in profile's row the current customer row, the one a task logs in with and
// stores the balance into.
void LocateLoggedInCustomer()
{
    // With a negative id nothing is located, and the task runs with whatever customer row is
    // current.
    if (DataModuleCust->LoggedInCustomerId >= 0)
        DataModuleCust->CDSCustomer.Locate(
            "CUSTOMER_ID", TValue(static_cast<std::int32_t>(DataModuleCust->LoggedInCustomerId)));
}

} // namespace

// Program folders are the roots, and only they have no Parent, so this walk ends at the program
// folder of the subtree.
const TFolderNode* TFolderNode::ProgramFolder() const
{
    const TFolderNode* node = this;
    while (node->Parent)
        node = node->Parent;
    return node;
}

// A linear, case-insensitive search that returns the first child whose name matches.
TFolderNode* TFolderNode::FindChild(std::string_view name) const
{
    const std::string lower = LowerPath(name);
    for (const auto& child : Children) {
        if (SamePathLower(child->Name, lower))
            return child.get();
    }
    return nullptr;
}

// Walks up from other through its parents; a node counts as containing itself.
bool TFolderNode::Contains(const TFolderNode* other) const
{
    for (const TFolderNode* node = other; node; node = node->Parent) {
        if (node == this)
            return true;
    }
    return false;
}

TOrganizerTree::TOrganizerTree() = default;
TOrganizerTree::~TOrganizerTree() = default;

// m_current is cleared before BuildTree so that no earlier path is restored. Sent is the default,
// and the remembered path replaces it only while that folder still exists.
void TOrganizerTree::Open()
{
    m_current = nullptr;
    BuildTree();
    m_current = ProgramFolder(kSentText);
    if (AppParam) {
        if (TFolderNode* last = FindFolder(AppParam->sLastSelectedNode))
            m_current = last;
    }
    ShowContent();
}

// Remembers the current folder by path, which Open looks up again.
void TOrganizerTree::Close()
{
    if (AppParam && m_current)
        AppParam->SetLastSelectedNode(m_current->Path);
}

// Discards every node, so m_current and m_shown would dangle; they are cleared first, and the
// current folder is found again afterwards by the path saved here.
void TOrganizerTree::BuildTree()
{
    const std::string currentPath = m_current ? m_current->Path : std::string();
    m_current = nullptr;
    m_shown = nullptr;
    m_roots.clear();
    m_byPath.clear();
    for (const TProgramFolderDef& def : kProgramFolders) {
        auto folder = std::make_unique<TFolderNode>();
        folder->Name = LoadStr(def.TextId);
        // A program folder named N gets the path "N;", the first level of every path below it.
        folder->Path = folder->Name + ";";
        folder->ImageIndex = def.Image;
        folder->TextId = def.TextId;
        folder->Content = def.Content;
        m_roots.push_back(std::move(folder));
    }
    // A stable sort, so names that compare equal keep the order of kProgramFolders.
    std::stable_sort(m_roots.begin(), m_roots.end(), [](const auto& a, const auto& b) {
        return CompareGermanText(a->Name, b->Name) < 0;
    });
    // The roots must be indexed before the rows below attach to them through FindFolder.
    IndexFolders();

    // By the depth of their paths, so that every parent is in place before its children,
    // wherever the rows stand in the table.
    const TClientDataSet& folders = Folders();
    const int column = folders.FindField("TREE");
    std::vector<std::pair<int, std::string>> rows;
    rows.reserve(static_cast<std::size_t>(folders.RecordCount()));
    for (int i = 0; i < folders.RecordCount(); ++i) {
        const std::string& path = TextOf(folders.VisibleRow(i).Values[column]);
        rows.emplace_back(FolderPathDepth(path), path);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    bool rowsAdded = false;
    for (const auto& row : rows) {
        const std::string& path = row.second;
        // Rows whose TREE is empty or does not end in ";" are skipped.
        if (path.empty() || path.back() != ';')
            continue;
        const std::vector<std::string> names = SplitFolderPath(path);
        if (names.size() < 2 ||
            std::any_of(names.begin(), names.end(), [](const auto& n) { return n.empty(); }))
            continue; // a program folder's row, or no path of a folder
        // The first level is looked up case-insensitively among the program folders, whatever case
        // the row uses.
        TFolderNode* node = FindFolder(names[0] + ";");
        if (!node)
            continue; // not below one of the program folders
        // Descends level by level and creates any level that is missing. The last level needs no
        // new row, because the row being read is its own.
        for (std::size_t i = 1; i < names.size(); ++i) {
            TFolderNode* child = node->FindChild(names[i]);
            if (!child) {
                child = AddChild(*node, names[i], kImageEmptyFolder);
                if (i + 1 < names.size()) {
                    // A parent without a row of its own (a history load makes rows only for
                    // folders that hold messages): it gets one, as every folder has.
                    AppendFolderRow(child->Path);
                    rowsAdded = true;
                }
            }
            node = child;
        }
    }
    // Commits only when parents without rows of their own were given one, so a plain rebuild
    // writes nothing.
    if (rowsAdded)
        DataModuleSMS->CommitMessageTables();
    RefreshAllIcons();
    // Null when the previous folder no longer exists; callers such as Refresh and AutoFolders then
    // fall back to the Sent folder.
    m_current = FindFolder(currentPath);
    ++m_structureVersion;
}

// Keys are lower-cased paths, so lookups ignore case.
TFolderNode* TOrganizerTree::FindFolder(std::string_view path) const
{
    const auto found = m_byPath.find(LowerPath(path));
    return found == m_byPath.end() ? nullptr : found->second;
}

TFolderNode* TOrganizerTree::ProgramFolder(int textId) const
{
    for (const auto& root : m_roots) {
        if (root->TextId == textId)
            return root.get();
    }
    return nullptr;
}

// upper_bound puts the new child after any sibling whose name compares equal, which keeps Children
// in German order. The child inherits its parent's content kind and is indexed at once. The table
// row is left to the caller.
TFolderNode* TOrganizerTree::AddChild(TFolderNode& parent, std::string name, int image)
{
    auto child = std::make_unique<TFolderNode>();
    child->Name = std::move(name);
    child->Parent = &parent;
    child->Path = parent.Path + child->Name + ";";
    child->ImageIndex = image;
    child->Content = parent.Content;
    TFolderNode* added = child.get();
    const auto at = std::upper_bound(parent.Children.begin(), parent.Children.end(), added,
                                     [](const TFolderNode* a, const auto& b) {
                                         return CompareGermanText(a->Name, b->Name) < 0;
                                     });
    parent.Children.insert(at, std::move(child));
    m_byPath[LowerPath(added->Path)] = added;
    return added;
}

// Used after a rename or a move, when only one child is out of place.
void TOrganizerTree::SortChildren(TFolderNode& parent)
{
    std::stable_sort(
        parent.Children.begin(), parent.Children.end(),
        [](const auto& a, const auto& b) { return CompareGermanText(a->Name, b->Name) < 0; });
}

// Recomputes the path of the folder and of every folder below it from their parents. m_byPath
// still holds the old keys afterwards, so IndexFolders must follow.
void TOrganizerTree::SetPaths(TFolderNode& folder)
{
    folder.Path = (folder.Parent ? folder.Parent->Path : std::string()) + folder.Name + ";";
    for (const auto& child : folder.Children)
        SetPaths(*child);
}

// Rebuilds the whole index with an explicit stack rather than recursion, so a deep tree cannot
// exhaust the call stack.
void TOrganizerTree::IndexFolders()
{
    m_byPath.clear();
    std::vector<TFolderNode*> stack;
    for (const auto& root : m_roots)
        stack.push_back(root.get());
    while (!stack.empty()) {
        TFolderNode* node = stack.back();
        stack.pop_back();
        m_byPath[LowerPath(node->Path)] = node;
        for (const auto& child : node->Children)
            stack.push_back(child.get());
    }
}

// Program folders keep their fixed pictures. Any other folder shows the folder picture when it has
// subfolders or history rows naming it exactly; queue rows are not counted.
void TOrganizerTree::RefreshIcon(TFolderNode* folder)
{
    if (!folder || folder->IsProgramFolder())
        return;
    folder->ImageIndex = !folder->Children.empty() || HasHistoryRows(folder->Path)
                             ? kImageFolder
                             : kImageEmptyFolder;
}

void TOrganizerTree::RefreshAllIcons()
{
    // The folders that hold messages, in one pass over the history. Most rows name their folder
    // exactly as the tree does; only the others need the comparison without regard to case.
    std::unordered_map<std::string_view, TFolderNode*> exact;
    std::vector<TFolderNode*> stack;
    for (const auto& root : m_roots)
        stack.push_back(root.get());
    std::vector<TFolderNode*> folders;
    while (!stack.empty()) {
        TFolderNode* node = stack.back();
        stack.pop_back();
        exact.emplace(node->Path, node);
        if (!node->IsProgramFolder())
            folders.push_back(node);
        for (const auto& child : node->Children)
            stack.push_back(child.get());
    }
    std::unordered_set<const TFolderNode*> used;
    const TClientDataSet& h = History();
    const int column = h.FindField("TREE");
    // A view into the previous row's value, which lets runs of rows with the same TREE be looked
    // up only once.
    std::string_view last;
    bool first = true;
    for (int i = 0; i < h.RecordCount(); ++i) {
        const std::string& tree = TextOf(h.VisibleRow(i).Values[column]);
        if (!first && tree == last)
            continue; // rows of one folder often follow each other
        first = false;
        last = tree;
        // An exact match is tried first; otherwise FindFolder matches without regard to case.
        const auto found = exact.find(tree);
        if (found != exact.end())
            used.insert(found->second);
        else if (const TFolderNode* node = FindFolder(tree))
            used.insert(node);
    }
    // Only folders below the program folders are repainted; the roots keep the pictures BuildTree
    // gave them.
    for (TFolderNode* node : folders) {
        node->ImageIndex =
            !node->Children.empty() || used.count(node) ? kImageFolder : kImageEmptyFolder;
    }
}

// Lists the rows again only when the folder differs from the one shown, so selecting the shown
// folder keeps its list and selection.
void TOrganizerTree::SelectFolder(TFolderNode* folder)
{
    m_current = folder;
    if (folder != m_shown)
        ShowContent();
}

// With no folder shown this reports Received, the kind with no rows.
TFolderContent TOrganizerTree::ShownContent() const
{
    return m_shown ? m_shown->Content : TFolderContent::Received;
}

bool TOrganizerTree::ListSortable() const
{
    return m_shown && m_shown->Content != TFolderContent::Received;
}

// Resets all list state and raises both version counters, even when no folder is shown. Only rows
// naming exactly this folder are listed, not rows of its subfolders.
void TOrganizerTree::ShowContent()
{
    m_shown = m_current;
    m_rows.clear();
    m_selection.clear();
    m_shownRow = 0;
    m_memo.clear();
    m_status.clear();
    m_nextScheduled = 0;
    ++m_contentVersion;
    ++m_selectionVersion;
    if (!m_shown)
        return;
    const std::string lower = LowerPath(m_shown->Path);
    switch (m_shown->Content) {
    case TFolderContent::Queue: {
        const TClientDataSet& q = Queue();
        const int cTree = q.FindField("TREE");
        const int cId = q.FindField("QUEUE_ID");
        const int cSender = q.FindField("SMS_SENDER");
        const int cReceiver = q.FindField("RECEIVER");
        const int cText = q.FindField("SMS_TEXT");
        const int cDate = q.FindField("SEND_DATE");
        // A queue row without a send date (0) shows text 51903 in the date column.
        const std::string now = LoadStr(51903);
        for (int i = 0; i < q.RecordCount(); ++i) {
            const TRow& row = q.VisibleRow(i);
            if (!SamePathLower(TextOf(row.Values[cTree]), lower))
                continue;
            TMessageRow r;
            r.RowId = row.Id;
            r.Sender = TextOf(row.Values[cSender]);
            r.Receiver = TextOf(row.Values[cReceiver]);
            const double date = DateOf(row.Values[cDate]);
            r.Date = date == 0 ? now : FormatShortDateTime(date);
            r.When = date;
            r.Message = TextOf(row.Values[cText]);
            // QUEUE_ID is read as int32; any other value type leaves Id empty.
            const auto* id = std::get_if<std::int32_t>(&row.Values[cId]);
            r.Id = id ? std::to_string(*id) : std::string();
            m_rows.push_back(std::move(r));
        }
        m_status = Format(LoadStr(52012), static_cast<int>(m_rows.size()));
        break;
    }
    // Received folders list nothing; their memo and status both hold text 30853.
    case TFolderContent::Received:
        m_memo = LoadStr(30853);
        m_status = m_memo;
        break;
    case TFolderContent::History: {
        const TClientDataSet& h = History();
        const int cTree = h.FindField("TREE");
        const int cIds = h.FindField("QUEUE_IDS");
        const int cSender = h.FindField("SMS_SENDER");
        const int cReceiver = h.FindField("RECEIVER");
        const int cText = h.FindField("SMS_TEXT");
        const int cDate = h.FindField("SENT_DATE");
        // Built once for the whole listing rather than once per row.
        const TContactNames names;
        const std::string me = LoadStr(52023);
        std::vector<std::int64_t> keys;
        for (int i = 0; i < h.RecordCount(); ++i) {
            const TRow& row = h.VisibleRow(i);
            if (!SamePathLower(TextOf(row.Values[cTree]), lower))
                continue;
            TMessageRow r;
            r.RowId = row.Id;
            const std::string& sender = TextOf(row.Values[cSender]);
            // Senders that are one of our own numbers show as text 52023; receivers show as their
            // contact name when one is known.
            r.Sender = names.IsOwnNumber(sender) ? me : sender;
            const std::string& receiver = TextOf(row.Values[cReceiver]);
            const std::string* name = names.NameOfNumber(receiver);
            r.Receiver = name ? *name : receiver;
            // keys runs in parallel with m_rows: the slot is pushed first and ListDate then writes
            // into it.
            keys.push_back(0);
            r.When = DateOf(row.Values[cDate]);
            r.Date = ListDate(r.When, keys.back());
            r.Message = TextOf(row.Values[cText]);
            r.Id = TextOf(row.Values[cIds]);
            m_rows.push_back(std::move(r));
        }
        // In date order; rows of the same second keep the table's order.
        std::vector<std::size_t> order(m_rows.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<TMessageRow> sorted;
        sorted.reserve(m_rows.size());
        for (const std::size_t i : order)
            sorted.push_back(std::move(m_rows[i]));
        m_rows = std::move(sorted);
        MarkScheduled();
        break;
    }
    }
}

// 0 in m_nextScheduled means that nothing is pending. Otherwise it holds the earliest future send
// time among the rows. The status uses text 52120 (count, scheduled) when any row is pending, and
// text 52011 (count) when none is.
void TOrganizerTree::MarkScheduled()
{
    m_nextScheduled = 0;
    if (!m_shown || m_shown->Content != TFolderContent::History)
        return;
    const TDateTime now = Clock::Now();
    int scheduled = 0;
    for (TMessageRow& r : m_rows) {
        r.Scheduled = r.When > now;
        if (!r.Scheduled)
            continue;
        ++scheduled;
        if (m_nextScheduled == 0 || r.When < m_nextScheduled)
            m_nextScheduled = r.When;
    }
    const int count = static_cast<int>(m_rows.size());
    m_status =
        scheduled > 0 ? Format(LoadStr(52120), count, scheduled) : Format(LoadStr(52011), count);
}

// Does nothing until the earliest pending time has passed. It then recomputes the flags and the
// status and raises the content version.
void TOrganizerTree::CheckScheduled()
{
    if (m_nextScheduled == 0 || Clock::Now() < m_nextScheduled)
        return;
    MarkScheduled();
    ++m_contentVersion;
}

// Compares against the clock now rather than the Scheduled flags, so a row whose time has just
// passed counts as already sent.
bool TOrganizerTree::SelectionScheduled(const std::vector<std::int64_t>& rowIds) const
{
    if (ShownContent() != TFolderContent::History)
        return false;
    const TDateTime now = Clock::Now();
    for (const std::int64_t id : rowIds) {
        const TMessageRow* row = RowById(id);
        if (row && row->When > now)
            return true;
    }
    return false;
}

// A linear search over the listed rows; it returns null for ids that are not in the current list.
const TMessageRow* TOrganizerTree::RowById(std::int64_t rowId) const
{
    for (const TMessageRow& row : m_rows) {
        if (row.RowId == rowId)
            return &row;
    }
    return nullptr;
}

// The server id text of the row shown in the memo, or empty when that row is not listed.
std::string TOrganizerTree::ShownMessage() const
{
    const TMessageRow* row = RowById(m_shownRow);
    return row ? row->Id : std::string();
}

// An empty selection clears the memo, except in Received folders, where the memo holds the fixed
// text. Otherwise the memo shows the clicked row when it is selected, and the first selected row
// when it is not.
void TOrganizerTree::SetSelection(std::vector<std::int64_t> rowIds, std::int64_t clicked)
{
    m_selection = std::move(rowIds);
    if (m_selection.empty()) {
        m_shownRow = 0;
        if (ShownContent() != TFolderContent::Received)
            m_memo.clear();
        return;
    }
    const bool clickedSelected =
        std::find(m_selection.begin(), m_selection.end(), clicked) != m_selection.end();
    const TMessageRow* row = RowById(clickedSelected ? clicked : m_selection.front());
    m_shownRow = row ? row->RowId : 0;
    m_memo = row ? row->Message : std::string();
}

std::string TOrganizerTree::RenameCaption() const
{
    return LoadStr(m_focus == TFocusArea::List ? 52021 : 52022);
}

// In the list this is the "Ändern" of stored messages, so it is enabled only while the Stored
// folder is current.
bool TOrganizerTree::RenameEnabled() const
{
    switch (m_focus) {
    case TFocusArea::Tree:
        return true;
    case TFocusArea::List:
        return m_current && m_current->TextId == kStoredText;
    case TFocusArea::Memo:
        return false;
    }
    return false;
}

// An outcome that is not completed is returned when the runner does not report 1. Code 5 repeats
// the task for as long as the registration confirmation is accepted. When the confirmation is
// refused, the outcome records that, and without the seam code 5 comes back as a plain result.
TOrganizerTree::TTaskOutcome TOrganizerTree::RunTask(int taskId)
{
    for (;;) {
        int code = 0;
        if (OrganizerTaskRunner()(taskId, code) != 1)
            return {};
        if (code == 5 && OrganizerSeams().ConfirmRegistration) {
            if (OrganizerSeams().ConfirmRegistration())
                continue;
            return {true, code, true};
        }
        return {true, code, false};
    }
}

// Only completed with code 0 succeeds. Code 11 shows error 10609, and other codes show 10901
// unless the user refused the confirmation. A task that did not complete shows nothing here.
bool TOrganizerTree::Succeeded(const TTaskOutcome& outcome) const
{
    if (!outcome.Completed)
        return false;
    if (outcome.Code == 0)
        return true;
    if (outcome.Code == 11)
        MsgBox().Error(10609);
    else if (!outcome.ConfirmationRefused)
        MsgBox().Error(10901);
    return false;
}

// Received folders have no table, so callers must check for null.
TClientDataSet* TOrganizerTree::TableOf(const TFolderNode* folder) const
{
    if (!folder)
        return nullptr;
    switch (folder->Content) {
    case TFolderContent::Queue:
        return &Queue();
    case TFolderContent::History:
        return &History();
    case TFolderContent::Received:
        return nullptr;
    }
    return nullptr;
}

// Asks again until the name is valid or the dialog is cancelled. Renaming to the same name, even
// with a different case, returns false as nothing to do. Duplicates are found case-insensitively,
// and ";" is refused because it separates path levels. An empty name brings the fallback back into
// the dialog.
bool TOrganizerTree::AskValidName(TFolderNode& parent, std::string& name,
                                  const std::string& fallback, const TFolderNode* renamed)
{
    for (;;) {
        if (!AskFolderName(name))
            return false;
        if (renamed && SamePath(name, renamed->Name))
            return false; // unchanged, also when only the case differs
        const TFolderNode* same = parent.FindChild(name);
        if (same && same != renamed) {
            MsgBox().Error(11501);
            continue;
        }
        if (name.find(';') != std::string::npos) {
            MsgBox().Error(11507);
            continue;
        }
        if (name.empty()) {
            MsgBox().Error(11509);
            name = fallback;
            continue;
        }
        return true;
    }
}

// The Stored folder cannot hold subfolders (error 11505). The proposal is the base text, then
// "base 2", "base 3" and so on: when the base and "base 2" exist, it proposes "base 3".
void TOrganizerTree::NewFolder()
{
    TFolderNode* parent = m_current;
    if (!parent) {
        MsgBox().Error(11502);
        return;
    }
    if (parent->TextId == kStoredText) {
        MsgBox().Error(11505);
        return;
    }
    const std::string base = LoadStr(52006);
    std::string proposal = base;
    for (int n = 2; parent->FindChild(proposal); ++n)
        proposal = Format("%s %d", base, n);
    std::string name = proposal;
    if (!AskValidName(*parent, name, proposal, nullptr))
        return;
    // The node, its row and the commit come first. The parent's icon then changes because it has a
    // child now, and the new folder becomes current and shown.
    TFolderNode* folder = AddChild(*parent, name, kImageEmptyFolder);
    AppendFolderRow(folder->Path);
    DataModuleSMS->CommitMessageTables();
    RefreshIcon(parent);
    ++m_structureVersion;
    m_current = folder;
    ShowContent();
}

// Rewrites every TREE that begins with path (ignoring case), passing the old path's length so the
// remainder is kept. For example, renaming "A;B;" to "A;C;" turns "A;B;D;" into "A;C;D;".
void TOrganizerTree::ReplaceTreePrefix(TClientDataSet& table, const std::string& path,
                                       const std::string& newPath)
{
    const std::string lower = LowerPath(path);
    const int column = table.FindField("TREE");
    for (int i = 0; i < table.RecordCount(); ++i) {
        const std::string& tree = TextOf(table.VisibleRow(i).Values[column]);
        if (PathBeginsWithLower(tree, lower))
            SetTextAt(table, i, column, ReplacePathPrefix(tree, path.size(), newPath));
    }
}

// The node is renamed first, then its subtree's paths, its siblings' order and the index are
// updated, and finally the tables are rewritten from oldPath, which is taken before SetPaths
// changes it.
void TOrganizerTree::RenameFolder()
{
    TFolderNode* folder = m_current;
    if (!folder) {
        MsgBox().Error(11502);
        return;
    }
    if (folder->IsProgramFolder()) {
        MsgBox().Error(11503);
        return;
    }
    std::string name = folder->Name;
    if (!AskValidName(*folder->Parent, name, folder->Name, folder))
        return;
    const std::string oldPath = folder->Path;
    folder->Name = name;
    SetPaths(*folder);
    SortChildren(*folder->Parent);
    IndexFolders();
    // Only the table of the folder's content kind holds its messages. The folder table is
    // rewritten for every kind.
    if (TClientDataSet* table = TableOf(folder))
        ReplaceTreePrefix(*table, oldPath, folder->Path);
    ReplaceTreePrefix(Folders(), oldPath, folder->Path);
    DataModuleSMS->CommitMessageTables();
    ++m_structureVersion;
}

// The logged-in customer is located first, because the task stores the balance into the current
// customer row. credits is written only on success.
TOrganizerTree::TTaskOutcome TOrganizerTree::FetchBalance(std::int64_t& credits)
{
    LocateLoggedInCustomer();
    const TTaskOutcome outcome = RunTask(kBalanceTask);
    if (outcome.Completed && outcome.Code == 0)
        credits = LoggedInCredits();
    return outcome;
}

// The rows are already deleted locally when this is called. Empty ids leave that local deletion as
// it is, and any failure rolls the history back to savePoint. For scheduled rows the balance is
// read before the deletion and reported afterwards.
bool TOrganizerTree::RunHistoryDeletion(std::size_t savePoint, std::vector<std::string> ids,
                                        bool scheduled)
{
    if (ids.empty())
        return true; // rows the service never had
    // What the service does with a message that has not gone out is its own affair: the balance
    // before the deletion is the measure of what comes back. Without it nothing is deleted, so
    // that nothing is withdrawn unseen.
    std::int64_t before = 0;
    if (scheduled && !Succeeded(FetchBalance(before))) {
        History().RollbackTo(savePoint);
        return false;
    }
    // The ids travel to the task through the data module and are cleared afterwards, so that no
    // later task sees them.
    DataModuleSMS->HistoryIdsToDelete = std::move(ids);
    const TTaskOutcome outcome = RunTask(kDeleteHistoryTask);
    DataModuleSMS->HistoryIdsToDelete.clear();
    if (!Succeeded(outcome)) {
        History().RollbackTo(savePoint);
        return false;
    }
    if (scheduled)
        ReportRefund(before);
    return true;
}

// Says what the balance shows after the deletion of scheduled messages, and nothing it does not.
void TOrganizerTree::ReportRefund(std::int64_t before)
{
    std::int64_t after = 0;
    // A failed reading shows only text 30922, without Succeeded's error; a higher balance reports
    // the difference and the new balance, and anything else reports the balance alone.
    const TTaskOutcome outcome = FetchBalance(after);
    if (!outcome.Completed || outcome.Code != 0)
        MsgBox().Info(30922);
    else if (after > before)
        MsgBox().Info(Format(LoadStr(30920), FormatCredits(after - before), FormatCredits(after)));
    else
        MsgBox().Info(Format(LoadStr(30921), FormatCredits(after)));
}

// The positions come last to first, so each Delete leaves the later positions valid. Ids are
// gathered by walking them in reverse, which gives list order. The save point is taken after the
// rows are read and before any is deleted.
bool TOrganizerTree::DeleteHistoryRows(const std::vector<std::int64_t>& rowIds)
{
    TClientDataSet& h = History();
    const int cIds = h.FindField("QUEUE_IDS");
    const int cDate = h.FindField("SENT_DATE");
    const std::vector<int> positions = PositionsOf(h, rowIds);
    const TDateTime now = Clock::Now();
    std::vector<std::string> ids;
    bool scheduled = false;
    // Collected in list order, deleted from the last row.
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        const TRow& row = h.VisibleRow(*p);
        AppendQueueIds(TextOf(row.Values[cIds]), ids);
        scheduled = scheduled || DateOf(row.Values[cDate]) > now;
    }
    const std::size_t point = h.SavePoint();
    for (const int position : positions) {
        h.SetRecNo(position + 1);
        h.Delete();
    }
    return RunHistoryDeletion(point, std::move(ids), scheduled);
}

// Covers the folder and every folder below it. With no matching rows it succeeds at once, without
// a save point or a task.
bool TOrganizerTree::DeleteHistoryFolderRows(const std::string& lowerPath)
{
    TClientDataSet& h = History();
    const int cTree = h.FindField("TREE");
    const int cIds = h.FindField("QUEUE_IDS");
    const int cDate = h.FindField("SENT_DATE");
    const TDateTime now = Clock::Now();
    std::vector<std::string> ids;
    bool any = false;
    bool scheduled = false;
    for (int i = 0; i < h.RecordCount(); ++i) {
        const TRow& row = h.VisibleRow(i);
        if (PathBeginsWithLower(TextOf(row.Values[cTree]), lowerPath)) {
            any = true;
            AppendQueueIds(TextOf(row.Values[cIds]), ids);
            scheduled = scheduled || DateOf(row.Values[cDate]) > now;
        }
    }
    if (!any)
        return true;
    const std::size_t point = h.SavePoint();
    DeleteRowsBelow(h, lowerPath);
    return RunHistoryDeletion(point, std::move(ids), scheduled);
}

// The question uses text 20941 when a history subtree holds scheduled rows, and 20921 otherwise.
// History rows go first through the service, and a failure keeps the whole folder. Queue rows are
// deleted only locally, and Received has no rows, so only its folder rows go.
void TOrganizerTree::DeleteFolder()
{
    TFolderNode* folder = m_current;
    if (!folder) {
        MsgBox().Error(11502);
        return;
    }
    if (folder->IsProgramFolder()) {
        MsgBox().Error(11504);
        return;
    }
    const std::string lower = LowerPath(folder->Path);
    const bool scheduled =
        folder->Content == TFolderContent::History && HasScheduledRowsBelow(lower);
    if (!MsgBox().Question(Format(LoadStr(scheduled ? 20941 : 20921), folder->Name)))
        return;
    switch (folder->Content) {
    case TFolderContent::History:
        // When the service did not delete the messages, they are back in the history: the
        // folder stays, so that no message points at a folder that does not exist.
        if (!DeleteHistoryFolderRows(lower))
            return;
        break;
    case TFolderContent::Queue:
        DeleteRowsBelow(Queue(), lower);
        break;
    case TFolderContent::Received:
        break;
    }
    DeleteRowsBelow(Folders(), lower);
    DataModuleSMS->CommitMessageTables();
    TFolderNode* parent = folder->Parent;
    // Erasing the node frees the whole subtree, so m_shown must not point into it afterwards.
    if (m_shown && folder->Contains(m_shown))
        m_shown = nullptr;
    const auto owned = std::find_if(parent->Children.begin(), parent->Children.end(),
                                    [folder](const auto& c) { return c.get() == folder; });
    // This destroys folder; m_current still points at it until it is replaced by the parent below.
    parent->Children.erase(owned);
    IndexFolders();
    RefreshIcon(parent);
    ++m_structureVersion;
    m_current = parent;
    ShowContent();
}

// Queue rows are deleted only locally. History rows go through the service, and nothing more
// happens when that fails, because the rows are back. The icon is refreshed because the folder may
// now be empty.
void TOrganizerTree::DeleteSelectedRows()
{
    if (!m_shown)
        return;
    switch (m_shown->Content) {
    case TFolderContent::Queue:
        for (const int position : PositionsOf(Queue(), m_selection)) {
            Queue().SetRecNo(position + 1);
            Queue().Delete();
        }
        DataModuleSMS->CommitMessageTables();
        ShowContent();
        break;
    case TFolderContent::Received:
        break;
    case TFolderContent::History: {
        if (!DeleteHistoryRows(m_selection))
            return;
        DataModuleSMS->CommitMessageTables();
        ShowContent();
        RefreshIcon(m_shown);
        break;
    }
    }
}

void TOrganizerTree::DeleteMessages()
{
    if (m_selection.empty()) {
        MsgBox().Error(11604);
        return;
    }
    // Text 20940 asks when a selected row is still scheduled, and 20801 asks otherwise.
    if (!MsgBox().Question(SelectionScheduled(m_selection) ? 20940 : 20801))
        return;
    DeleteSelectedRows();
}

void TOrganizerTree::DeleteShownMessage()
{
    if (!RowById(m_shownRow)) {
        MsgBox().Error(11604);
        return;
    }
    if (!MsgBox().Question(SelectionScheduled({m_shownRow}) ? 20940 : 20801))
        return;
    // The memo's row alone becomes the selection, and the selection version rises so views follow.
    m_selection = {m_shownRow};
    ++m_selectionVersion;
    DeleteSelectedRows();
}

// Messages may move only to another folder of the same program folder, so that they stay in the
// same table. Received folders and an empty selection accept nothing.
bool TOrganizerTree::AcceptsMessages(const TFolderNode* target) const
{
    return target && m_shown && !m_selection.empty() &&
           m_shown->Content != TFolderContent::Received && target != m_shown &&
           target->ProgramFolder() == m_shown->ProgramFolder();
}

// Sets TREE of every selected row to the target path. The shown folder is listed again because the
// rows have left it, and both icons may change.
void TOrganizerTree::MoveMessages(TFolderNode* target)
{
    if (!AcceptsMessages(target))
        return;
    TClientDataSet& table = *TableOf(m_shown);
    const int column = table.FindField("TREE");
    for (const int position : PositionsOf(table, m_selection))
        SetTextAt(table, position, column, target->Path);
    DataModuleSMS->CommitMessageTables();
    m_current = m_shown;
    ShowContent();
    RefreshIcon(m_shown);
    RefreshIcon(target);
}

// A program folder never moves. Moving onto itself or its own parent would change nothing, and
// moving into its own subtree would make a cycle. The target must lie below the same program
// folder.
bool TOrganizerTree::AcceptsFolder(const TFolderNode* folder, const TFolderNode* target) const
{
    return folder && target && !folder->IsProgramFolder() && target != folder &&
           target != folder->Parent && !folder->Contains(target) &&
           target->ProgramFolder() == folder->ProgramFolder();
}

void TOrganizerTree::MoveFolder(TFolderNode* folder, TFolderNode* target)
{
    if (!AcceptsFolder(folder, target))
        return;
    // A name clash is checked case-insensitively and reported with text 11506, formatted with the
    // target's name and the folder's name.
    if (target->FindChild(folder->Name)) {
        MsgBox().Error(Format(LoadStr(11506), target->Name, folder->Name));
        return;
    }
    const std::string oldPath = folder->Path;
    TFolderNode* oldParent = folder->Parent;
    const auto at = std::find_if(oldParent->Children.begin(), oldParent->Children.end(),
                                 [folder](const auto& c) { return c.get() == folder; });
    // The node is moved by ownership, so the node and its subtree keep their addresses and the
    // pointers held to them stay valid.
    std::unique_ptr<TFolderNode> owned = std::move(*at);
    oldParent->Children.erase(at);
    owned->Parent = target;
    target->Children.push_back(std::move(owned));
    SortChildren(*target);
    SetPaths(*folder);
    IndexFolders();
    // The paths and the index are updated before this, while oldPath still holds the text the
    // table rows carry.
    ReplaceTreePrefix(Folders(), oldPath, folder->Path);
    if (TClientDataSet* table = TableOf(folder))
        ReplaceTreePrefix(*table, oldPath, folder->Path);
    DataModuleSMS->CommitMessageTables();
    ++m_structureVersion;
    // Every folder keeps its own messages, so the list stays as it is (with its selection);
    // listing them again would only cost time with a big folder shown.
    RefreshIcon(oldParent);
    RefreshIcon(target);
    RefreshIcon(folder);
}

// The address book and the history are loaded from the server when they are empty. Once the
// history has been loaded, the tree is rebuilt even when a later step stops. Then each history row
// moves to a subfolder of its program folder named after the receiver's contact, or to the program
// folder itself when there is none.
void TOrganizerTree::AutoFolders()
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    bool historyLoaded = false;
    // A fresh history load may name folders the tree lacks, so every early return after it
    // rebuilds and shows the tree.
    const auto finishLoaded = [this, &historyLoaded] {
        if (!historyLoaded)
            return;
        BuildTree();
        if (!m_current)
            m_current = ProgramFolder(kSentText);
        ShowContent();
    };
    if (book.IsEmpty()) {
        const TTaskOutcome outcome = RunTask(kLoadAddressBookTask);
        if (!Succeeded(outcome))
            return;
    }
    if (History().IsEmpty()) {
        const TTaskOutcome outcome = RunTask(kLoadHistoryTask);
        if (!Succeeded(outcome))
            return;
        historyLoaded = true;
    }
    // Either one can still be empty after a successful load; that gives error 11511.
    if (book.IsEmpty() || History().IsEmpty()) {
        MsgBox().Error(11511);
        finishLoaded();
        return;
    }
    if (!MsgBox().Question(20923)) {
        finishLoaded();
        return;
    }
    // All folder rows are dropped here; RebuildFolderTable is called once the history rows hold
    // their new paths.
    DeleteAllRows(Folders());
    const TContactNames names;
    TClientDataSet& h = History();
    const int cTree = h.FindField("TREE");
    const int cReceiver = h.FindField("RECEIVER");
    for (int i = 0; i < h.RecordCount(); ++i) {
        const TRow& row = h.VisibleRow(i);
        const std::string& tree = TextOf(row.Values[cTree]);
        const std::string program = ProgramFolderPath(tree);
        if (program.empty())
            continue; // no folder path: left as it is
        const std::string* contact = names.ContactOf(TextOf(row.Values[cReceiver]));
        // Example: a row in "P;X;" whose receiver belongs to contact C gets "P;C;". A receiver
        // without a contact goes to "P;".
        const std::string wanted = contact ? program + *contact + ";" : program;
        if (wanted != tree)
            SetTextAt(h, i, cTree, wanted);
    }
    DataModuleSMS->RebuildFolderTable();
    DataModuleSMS->CommitMessageTables();
    BuildTree();
    if (!m_current)
        m_current = ProgramFolder(kSentText);
    ShowContent();
}

// Moves each listed row whose displayed receiver, which is the contact name when one is known,
// matches a direct subfolder's name without regard to case. Only history folders qualify.
void TOrganizerTree::AutoCopy()
{
    if (!m_shown || m_shown->Content != TFolderContent::History || m_rows.empty())
        return;
    std::unordered_map<std::string, TFolderNode*> children;
    for (const auto& child : m_shown->Children)
        children.emplace(LowerPath(child->Name), child.get());
    TClientDataSet& h = History();
    const int cTree = h.FindField("TREE");
    std::unordered_map<std::int64_t, int> positions;
    // Row id to table position, built once so each listed row finds its table row without a scan.
    for (int i = 0; i < h.RecordCount(); ++i)
        positions.emplace(h.VisibleRow(i).Id, i);
    bool changed = false;
    for (const TMessageRow& row : m_rows) {
        const auto child = children.find(LowerPath(row.Receiver));
        const auto position = positions.find(row.RowId);
        if (child == children.end() || position == positions.end())
            continue;
        SetTextAt(h, position->second, cTree, child->second->Path);
        changed = true;
    }
    if (!changed)
        return;
    DataModuleSMS->CommitMessageTables();
    m_current = m_shown;
    ShowContent();
    RefreshAllIcons();
}

// The tree is rebuilt because the loaded history may name folders it lacks; when the current
// folder is gone, Sent becomes current.
void TOrganizerTree::Refresh()
{
    if (!MsgBox().Question(20922))
        return;
    if (!Succeeded(RunTask(kLoadHistoryTask)))
        return;
    BuildTree();
    if (!m_current)
        m_current = ProgramFolder(kSentText);
    ShowContent();
    MsgBox().Info(30851);
}

void TOrganizerTree::Save()
{
    if (Succeeded(RunTask(kSaveTreeTask)))
        MsgBox().Info(30852);
}

// Only the two reminder program folders themselves are checked, by their text ids; it shows error
// 11510 and returns true.
bool TOrganizerTree::SendRefusedForReminders() const
{
    if (m_current && (m_current->TextId == kEventText || m_current->TextId == kBirthdayText)) {
        MsgBox().Error(11510);
        return true;
    }
    return false;
}

// Sends the whole queue with "all" and then lists the folder again, since sent rows may have left
// the queue.
void TOrganizerTree::SendStored()
{
    if (Queue().IsEmpty()) {
        MsgBox().Error(11508);
        return;
    }
    if (!OrganizerSeams().SendStoredMessages) {
        MsgBox().Error(kNoQueueSending);
        return;
    }
    OrganizerSeams().SendStoredMessages("all");
    ShowContent();
}

void TOrganizerTree::SendSelectedStored()
{
    if (!OrganizerSeams().SendStoredMessages) {
        MsgBox().Error(kNoQueueSending);
        return;
    }
    // The selection text is the Id of every selected row in list order, each followed by ",", as
    // SendStoredMessages expects.
    const std::unordered_set<std::int64_t> selected(m_selection.begin(), m_selection.end());
    std::string selection;
    for (const TMessageRow& row : m_rows) {
        if (selected.count(row.RowId))
            selection += row.Id + ",";
    }
    OrganizerSeams().SendStoredMessages(selection);
    ShowContent();
}

void TOrganizerTree::SendFromList()
{
    if (SendRefusedForReminders())
        return;
    // A row must be selected, and the memo must show its text.
    if (m_selection.empty() || m_memo.empty()) {
        MsgBox().Error(11604);
        return;
    }
    if (m_shown && m_shown->TextId == kStoredText)
        SendSelectedStored();
    else
        Finish(TOrganizerResult::SendAgain);
}

void TOrganizerTree::SendFromMemo()
{
    SendFromList();
}

void TOrganizerTree::ToolbarDelete()
{
    switch (m_focus) {
    case TFocusArea::Tree:
        DeleteFolder();
        break;
    case TFocusArea::List:
        DeleteMessages();
        break;
    case TFocusArea::Memo:
        DeleteShownMessage();
        break;
    }
}

void TOrganizerTree::ToolbarSend()
{
    switch (m_focus) {
    case TFocusArea::Tree:
        if (SendRefusedForReminders())
            return;
        // From the tree, only the Stored folder itself sends, and it sends the whole queue.
        if (m_current && m_current->TextId == kStoredText)
            SendStored();
        else
            MsgBox().Error(11604);
        break;
    case TFocusArea::List:
        SendFromList();
        break;
    case TFocusArea::Memo:
        SendFromMemo();
        break;
    }
}

void TOrganizerTree::ToolbarRename()
{
    if (!RenameEnabled())
        return;
    if (m_focus == TFocusArea::Tree) {
        RenameFolder();
        return;
    }
    // "Ändern": the selected stored message goes back to the SMS page.
    if (m_selection.empty()) {
        MsgBox().Error(11604);
        return;
    }
    if (!OrganizerSeams().EditStoredMessage) {
        MsgBox().Error(kNoQueueEditing);
        return;
    }
    // Uses the memo's row when it is selected, and otherwise the first selected row.
    const bool shownSelected =
        std::find(m_selection.begin(), m_selection.end(), m_shownRow) != m_selection.end();
    const TMessageRow* row = RowById(shownSelected ? m_shownRow : m_selection.front());
    std::int32_t id = 0;
    // The queue row is made current because EditStoredMessage takes the current row. An Id that is
    // not a number, or that the queue lacks, ends here without a message.
    if (!row || !TryStrToInt(row->Id, id) ||
        !Queue().Locate("QUEUE_ID", TValue(static_cast<std::int32_t>(id))))
        return;
    Finish(TOrganizerResult::EditStored);
}

// The result is stored before OnClose runs, so the handler can read it.
void TOrganizerTree::Finish(TOrganizerResult result)
{
    m_result = result;
    if (OnClose)
        OnClose(result);
}

} // namespace riz
