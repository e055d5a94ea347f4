#pragma once

#include "organizer/organizertree.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>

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

    std::unique_ptr<TOrganizerTree> m_organizer;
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
