#pragma once

#include "organizer/organizertree.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDrag;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace riz {

class TSortedListView;

// The organizer window: the folder tree TVHistory, the message list LVHistory, the memo
// MMessage, the toolbar, the status bar and the three popup menus, over TOrganizerTree, which
// holds every rule. After each user action the form puts the organizer's state on its widgets
// (UpdateView).
class TFormOrganizer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormOrganizer)

public:
    // The drag formats: the selected messages of the list, and a folder (its path).
    static const QString kMessagesFormat;
    static const QString kFolderFormat;
    // The dialog result of "Ändern".
    static constexpr int kRetry = 4;

    explicit TFormOrganizer(QWidget* parent = nullptr);
    ~TFormOrganizer() override;

    // Opens the organizer, runs it (DialogDriver kind "TFormOrganizer") and closes it.
    TOrganizerResult Run();
    // The memo's text, which the main window takes as its message on SendAgain.
    std::string MessageText() const;
    TOrganizerTree& Organizer() { return *m_organizer; }

    QToolBar* ToolBar = nullptr;
    QAction* TBSave = nullptr;
    QAction* TBRefresh = nullptr;
    QAction* TBNewFolder = nullptr;
    QAction* TBRename = nullptr;
    QAction* TBDelete = nullptr;
    QAction* TBSend = nullptr;
    QTreeWidget* TVHistory = nullptr;
    TSortedListView* LVHistory = nullptr;
    QPlainTextEdit* MMessage = nullptr;
    QLabel* LStatus = nullptr;
    QMenu* PMTree = nullptr;
    QMenu* PMList = nullptr;
    QMenu* PMMemo = nullptr;
    // Moving by keyboard: "Verschieben nach..." in the list's and the tree's menus, and cut
    // (Ctrl+X in the list or the tree) and paste (Ctrl+V onto the tree's current folder).
    QAction* ActMoveMessages = nullptr;
    QAction* ActMoveFolder = nullptr;
    QAction* ActCutMessages = nullptr;
    QAction* ActCutFolder = nullptr;
    QAction* ActPaste = nullptr;

    // "Verschieben nach...": the list's selection, or the current folder, to a folder the user
    // chooses.
    void MoveMessagesTo();
    void MoveFolderTo();
    // Ctrl+X: what is cut is moved by the next paste.
    void CutMessages();
    void CutFolder();
    // Ctrl+V: the cut messages or folder go into the folder; the tree's current one by default.
    void Paste(TFolderNode* target = nullptr);
    bool HasCut() const { return m_cut.Kind != TCut::None; }

    // The tree item of a folder and the folder of an item.
    QTreeWidgetItem* ItemOf(const TFolderNode* folder) const;
    TFolderNode* FolderOf(const QTreeWidgetItem* item) const;

    // What a drag of the list's selection or of a folder carries.
    QMimeData* MessagesDragData() const;
    QMimeData* FolderDragData(const TFolderNode* folder) const;
    // Whether the tree takes the dragged data on that item.
    bool CanDrop(const QMimeData* data, const QTreeWidgetItem* target) const;
    // Runs a drag; the platform's by default. Tests put their own in place.
    std::function<Qt::DropAction(QDrag&)> ExecDrag;

    // Puts the organizer's state on the widgets.
    void UpdateView();
    // The time of a scheduled message in the list has come: its mark goes. ScheduleTimer runs
    // until the next such time while the list shows one.
    void CheckScheduled();
    QTimer* ScheduleTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, const QString& text, void (TOrganizerTree::*command)());
    void Command(void (TOrganizerTree::*command)());
    void RebuildTree();
    void ApplyIcons();
    void FillList();
    void ApplySelection();
    void UpdateToolbar();
    void UpdateMoveActions();
    void ArmScheduleTimer();
    void TreeCurrentChanged(QTreeWidgetItem* item);
    void ListSelectionChanged();
    void ShowTreeMenu(const QPoint& pos);
    void StartDrag(QMimeData* data, QWidget* source);
    bool DragEvent(QEvent* event);
    void Drop(const QMimeData* data, const QString& targetPath);
    void SetDropHighlight(QTreeWidgetItem* item);
    bool FilterListMouse(QEvent* event);
    bool FilterTreeMouse(QEvent* event);

    // Cut messages are held by their rows and the folder they were in, a cut folder by its path.
    struct TCut
    {
        enum TKind
        {
            None,
            Messages,
            Folder
        } Kind = None;
        std::string Path;
        std::vector<std::int64_t> Rows;
    };

    std::unique_ptr<TOrganizerTree> m_organizer;
    TCut m_cut;
    int m_shownStructure = -1;
    int m_shownContent = -1;
    int m_shownSelection = -1;
    bool m_updating = false;
    // A press that may start a drag: where, and on what.
    QPoint m_pressPos;
    bool m_listPressed = false;
    QString m_pressedFolder;
    QString m_dropHighlight;
};

} // namespace riz
