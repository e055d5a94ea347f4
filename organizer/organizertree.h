#pragma once

#include "platform/datetime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace riz {

class TClientDataSet;

// Pictures of the tree and the list, by index.
enum TOrganizerImage : int
{
    kImageReceived = 0,         // "Empfangene SMS"
    kImageEventReminder = 1,    // "Event Reminder"
    kImageBirthdayReminder = 2, // "Geburtstag Reminder"
    kImageStored = 3,           // "Gelagerte SMS"
    kImageSent = 4,             // "Gesendete SMS"
    kImageFolder = 5,           // a user folder with subfolders or messages
    kImageMessage = 6,          // a message in the list
    kImageEmptyFolder = 7,      // an empty user folder
    kImageScheduled = 8         // a sent message whose time has not come
};

// Which table holds the messages of a folder; it follows from the folder's program folder.
enum class TFolderContent
{
    Queue,    // "Gelagerte SMS": the offline queue
    Received, // "Empfangene SMS": nothing
    History   // every other program folder: the message history
};

// One folder of the tree. Children are kept in alphabetical order (without regard to case).
class TFolderNode final
{
public:
    std::string Name;
    std::string Path; // the names from the program folder down, each followed by ";"
    int ImageIndex = kImageEmptyFolder;
    int TextId = 0; // program folders: the string id of their name
    TFolderContent Content = TFolderContent::History;
    TFolderNode* Parent = nullptr;
    std::vector<std::unique_ptr<TFolderNode>> Children;

    bool IsProgramFolder() const { return Parent == nullptr; }
    const TFolderNode* ProgramFolder() const;
    // The child of that name, compared without regard to case.
    TFolderNode* FindChild(std::string_view name) const;
    // other is this folder or lies inside its subtree.
    bool Contains(const TFolderNode* other) const;
};

// A row of the message list: what its columns show and which table row it stands for.
struct TMessageRow
{
    std::int64_t RowId = 0; // the table row (TRow::Id), which the row keeps for its life
    std::string Sender;
    std::string Receiver;
    std::string Date; // date and time, or "sofort"
    std::string Message;
    std::string Id;     // QUEUE_IDS or QUEUE_ID
    TDateTime When = 0; // SENT_DATE or SEND_DATE
    // A history row whose time has not come yet: sent for later, not gone out (as far as this
    // computer's clock tells).
    bool Scheduled = false;
};

// Where the keyboard focus is; it decides what the toolbar's "Löschen", "Senden" and
// "Umbenennen" do.
enum class TFocusArea
{
    Tree,
    List,
    Memo
};

// How the window closes: nothing to take over, a message text to send again (OK), or a
// stored message to edit on the SMS page (Retry; its queue row is current in CDSSMSQueue).
enum class TOrganizerResult
{
    Cancel,
    SendAgain,
    EditStored
};

// The organizer without its window: the folder tree of the logged-in customer's messages,
// the content of the current folder, and every command of the window. It reads and writes
// DataModuleSMS's history, queue and folder table (committing after every change), reads the
// address book and the customer row, asks through MsgBox and the folder name dialog, and runs
// server tasks through OrganizerTaskRunner.
class TOrganizerTree final
{
public:
    TOrganizerTree();
    ~TOrganizerTree();
    TOrganizerTree(const TOrganizerTree&) = delete;
    TOrganizerTree& operator=(const TOrganizerTree&) = delete;

    // The window opens: the tree is built, "Gesendete SMS" selected, then the folder last
    // selected (sLastSelectedNode), and its content shown.
    void Open();
    // The window closes: the current folder's path goes to sLastSelectedNode.
    void Close();
    // Builds the tree anew from the folder table; the current folder is kept by its path when
    // it still exists. Folders are placed by the depth of their paths, so a folder's row may
    // stand before its parent's; a parent that has no row of its own is created with one.
    void BuildTree();

    const std::vector<std::unique_ptr<TFolderNode>>& ProgramFolders() const { return m_roots; }
    TFolderNode* FindFolder(std::string_view path) const;
    TFolderNode* ProgramFolder(int textId) const;
    // Counts changes of the tree's folders (added, removed, renamed, moved, built).
    int StructureVersion() const { return m_structureVersion; }

    // The current folder; choosing one (a click, the arrow keys) shows its content unless it is
    // the one shown already.
    TFolderNode* Current() const { return m_current; }
    void SelectFolder(TFolderNode* folder);
    // Shows the current folder's content (again): the list, an empty memo, the status text.
    void ShowContent();
    const TFolderNode* ShownFolder() const { return m_shown; }
    TFolderContent ShownContent() const;
    // The list's rows; history rows come in the order of their dates.
    const std::vector<TMessageRow>& Rows() const { return m_rows; }
    int ContentVersion() const { return m_contentVersion; }
    // The earliest time of a shown scheduled message, when its mark is due to go; 0 when the
    // list shows none.
    TDateTime NextScheduledTime() const { return m_nextScheduled; }
    // Takes the scheduled mark off the rows whose time has come by now, with the status text;
    // the list, its selection and the memo stay. The window calls it at NextScheduledTime.
    void CheckScheduled();
    // Sorting by a header click is off in "Empfangene SMS".
    bool ListSortable() const;
    const std::string& StatusText() const { return m_status; }
    const std::string& MemoText() const { return m_memo; }
    // The identifier of the message in the memo; empty when none is shown.
    std::string ShownMessage() const;
    std::int64_t ShownRowId() const { return m_shownRow; }

    // The list's selection, and the row clicked last (the memo shows its text).
    void SetSelection(std::vector<std::int64_t> rowIds, std::int64_t clicked);
    const std::vector<std::int64_t>& Selection() const { return m_selection; }
    int SelectionVersion() const { return m_selectionVersion; }

    void SetFocusArea(TFocusArea area) { m_focus = area; }
    TFocusArea FocusArea() const { return m_focus; }
    // The toolbar's "Umbenennen": "Ändern" with the list focused, enabled there only in
    // "Gelagerte SMS"; disabled with the memo focused.
    std::string RenameCaption() const;
    bool RenameEnabled() const;

    // The commands.
    void NewFolder();
    void RenameFolder();
    void DeleteFolder();       // tree
    void DeleteMessages();     // list: the selected rows
    void DeleteShownMessage(); // memo
    void AutoFolders();        // "Auto Ordner"
    void AutoCopy();           // "Auto Kopie"
    void Refresh();            // "Aktualisieren"
    void Save();               // "Änderungen speichern", "Auf Server speichern"
    void SendStored();         // "Lager senden"
    void SendFromList();       // "Senden" of the list
    void SendFromMemo();       // "Senden" of the memo
    void ToolbarDelete();
    void ToolbarSend();
    void ToolbarRename(); // "Umbenennen" or "Ändern"

    // Dragging the selected rows onto a folder.
    bool AcceptsMessages(const TFolderNode* target) const;
    void MoveMessages(TFolderNode* target);
    // Dragging a folder onto another.
    bool AcceptsFolder(const TFolderNode* folder, const TFolderNode* target) const;
    void MoveFolder(TFolderNode* folder, TFolderNode* target);

    // Closing with a result: the window installs the handler.
    std::function<void(TOrganizerResult)> OnClose;
    TOrganizerResult Result() const { return m_result; }

private:
    struct TTaskOutcome
    {
        bool Completed = false;
        int Code = 0;
        bool ConfirmationRefused = false; // 5, and the user did not confirm the registration
    };
    TTaskOutcome RunTask(int taskId);
    // True for a completed run with 0; shows 10609 for 11 and 10901 for other codes.
    bool Succeeded(const TTaskOutcome& outcome) const;

    TClientDataSet* TableOf(const TFolderNode* folder) const;
    TFolderNode* AddChild(TFolderNode& parent, std::string name, int image);
    void SortChildren(TFolderNode& parent);
    void SetPaths(TFolderNode& folder);
    void IndexFolders();
    void RefreshIcon(TFolderNode* folder);
    void RefreshAllIcons();
    // The name dialog until it gives a name that the parent can take, or is cancelled; a
    // rename to the folder's own name counts as cancelled.
    bool AskValidName(TFolderNode& parent, std::string& name, const std::string& fallback,
                      const TFolderNode* renamed);
    // Rows of the table whose TREE begins with the path get newPath instead of that beginning.
    static void ReplaceTreePrefix(TClientDataSet& table, const std::string& path,
                                  const std::string& newPath);
    // Deletes the history rows locally, collects their server ids and runs the deletion on the
    // service; undoes the local deletion when that does not succeed. True on success.
    bool DeleteHistoryRows(const std::vector<std::int64_t>& rowIds);
    bool DeleteHistoryFolderRows(const std::string& lowerPath);
    // scheduled: a message among them whose time has not come. The service may withdraw such
    // a message and give its credits back, or may not; the balance before and after tells the
    // user which.
    bool RunHistoryDeletion(std::size_t savePoint, std::vector<std::string> ids, bool scheduled);
    // GET_SMS_CREDITS for the logged-in profile; credits is set when it answered 0.
    TTaskOutcome FetchBalance(std::int64_t& credits);
    void ReportRefund(std::int64_t before);
    bool SelectionScheduled(const std::vector<std::int64_t>& rowIds) const;
    void MarkScheduled();
    void DeleteSelectedRows();
    bool SendRefusedForReminders() const;
    void SendSelectedStored();
    void Finish(TOrganizerResult result);
    const TMessageRow* RowById(std::int64_t rowId) const;

    std::vector<std::unique_ptr<TFolderNode>> m_roots;
    std::unordered_map<std::string, TFolderNode*> m_byPath; // lower-cased path
    TFolderNode* m_current = nullptr;
    TFolderNode* m_shown = nullptr;
    std::vector<TMessageRow> m_rows;
    std::vector<std::int64_t> m_selection;
    std::int64_t m_shownRow = 0;
    TDateTime m_nextScheduled = 0;
    std::string m_memo;
    std::string m_status;
    TFocusArea m_focus = TFocusArea::Tree;
    TOrganizerResult m_result = TOrganizerResult::Cancel;
    int m_structureVersion = 0;
    int m_contentVersion = 0;
    int m_selectionVersion = 0;
};

} // namespace riz
