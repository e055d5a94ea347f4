/*
 * The organizer window: a folder tree, a message list and a memo over a TOrganizerTree that holds
 * all the state. Each user action becomes a call on the organizer followed by UpdateView, which
 * compares the organizer's structure, content and selection counters with those last shown and
 * rebuilds only what changed. The widgets hold no folder pointers: tree items carry lower-cased
 * paths and list rows carry row ids, looked up again on each use. Messages and folders move by
 * drag and drop through the event filters, by the move dialog, or by cut and paste, all ending in
 * MoveMessages or MoveFolder.
 */
#include "organizer/formorganizer.h"

#include "organizer/folderpath.h"
#include "organizer/formchoosefolder.h"
#include "organizer/historyexport.h"
#include "organizer/organizericons.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"
#include "widgets/orvobanner.h"
#include "widgets/sortedlistview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace riz {
namespace {

// Tree items keep the folder's lower-cased path under kPathRole; list rows answer their row id
// under kRowIdRole in column 0.
constexpr int kPathRole = Qt::UserRole;
constexpr int kRowIdRole = Qt::UserRole + 1;

QString Q(const std::string& text)
{
    return ToQString(text);
}

// A row of the message list. It answers for its texts, picture and row id itself instead of
// keeping a value per role, which makes filling a list of tens of thousands of rows cheap.
class TMessageItem final : public QTreeWidgetItem
{
public:
    // Sender, receiver, date, message and queue id, in the order of the list's header labels.
    static constexpr int kColumns = 5;

    // A scheduled row has its own picture, slanted letters and a tip that says so.
    TMessageItem(const TMessageRow& row, const QIcon& icon, const QString& toolTip = {})
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_texts{Q(row.Sender), Q(row.Receiver),
                                                              Q(row.Date), Q(row.Message),
                                                              Q(row.Id)},
          m_icon(icon), m_toolTip(toolTip), m_rowId(row.RowId)
    {}

    QVariant data(int column, int role) const override
    {
        // Roles it does not answer, and columns outside the five, go to the base item, so
        // selection and other stored state still work.
        if (column >= 0 && column < kColumns) {
            if (role == Qt::DisplayRole)
                return m_texts[column];
            if (role == Qt::DecorationRole && column == 0)
                return m_icon;
            if (role == kRowIdRole && column == 0)
                return QVariant::fromValue<qlonglong>(m_rowId);
            // A non-empty tip marks a scheduled row, and then also turns its text italic.
            if (!m_toolTip.isEmpty()) {
                if (role == Qt::ToolTipRole)
                    return m_toolTip;
                if (role == Qt::FontRole) {
                    QFont font;
                    font.setItalic(true);
                    return font;
                }
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_texts[kColumns];
    QIcon m_icon;
    QString m_toolTip;
    qlonglong m_rowId;
};

// The banner strip continued to the window's right edge: the logo's last column, stretched.
// The organizer is wider than the logo, and may be made wider still.
class TBannerTail final : public QWidget
{
public:
    TBannerTail(const TOrvoBanner& banner, QWidget* parent) : QWidget(parent), m_banner(banner)
    {
        // As high as the banner, and stretching sideways to fill the rest of the strip.
        setFixedHeight(banner.height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QPixmap* logo = m_banner.PicturePointer();
        // Without a logo the tail paints nothing; the logo is read on every paint.
        if (!logo || logo->isNull())
            return;
        QPainter painter(this);
        // The source is the logo's rightmost column, one pixel wide, scaled to the whole widget.
        painter.drawPixmap(rect(), *logo, QRect(logo->width() - 1, 0, 1, logo->height()));
    }

private:
    const TOrvoBanner& m_banner;
};

} // namespace

// Both formats carry only a UTF-8 folder path: the shown folder for messages, the dragged folder
// for a folder. The messages themselves are the organizer's current selection.
const QString TFormOrganizer::kMessagesFormat =
    QStringLiteral("application/x-riz-avivaze-organizer-messages");
const QString TFormOrganizer::kFolderFormat =
    QStringLiteral("application/x-riz-avivaze-organizer-folder");

TFormOrganizer::TFormOrganizer(QWidget* parent)
    : QDialog(parent), m_organizer(std::make_unique<TOrganizerTree>())
{
    // Every drag goes through ExecDrag; this default blocks in drag.exec until the drop or the
    // cancel.
    ExecDrag = [](QDrag& drag) { return drag.exec(Qt::MoveAction); };
    ScheduleTimer = new QTimer(this);
    // Single shot: ArmScheduleTimer starts it again after each UpdateView for the next scheduled
    // time.
    ScheduleTimer->setSingleShot(true);
    connect(ScheduleTimer, &QTimer::timeout, this, &TFormOrganizer::CheckScheduled);
    BuildWidgets();
    BuildMenus();
    // The organizer closes the dialog itself; kRetry is a result of the form's own that Run turns
    // back into EditStored.
    m_organizer->OnClose = [this](TOrganizerResult result) {
        switch (result) {
        case TOrganizerResult::SendAgain:
            done(QDialog::Accepted);
            break;
        case TOrganizerResult::EditStored:
            done(kRetry);
            break;
        case TOrganizerResult::Cancel:
            done(QDialog::Rejected);
            break;
        }
    };
}

TFormOrganizer::~TFormOrganizer() = default;

void TFormOrganizer::BuildWidgets()
{
    QVBoxLayout* layout =
        SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze - Organizer"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (auto* banner = findChild<TOrvoBanner*>()) {
        // Only the banner's layout item is deleted; the banner widget goes into a new row with the
        // tail after it, at the top.
        delete layout->takeAt(layout->indexOf(banner));
        auto* strip = new QHBoxLayout();
        strip->setSpacing(0);
        strip->addWidget(banner);
        strip->addWidget(new TBannerTail(*banner, this));
        layout->insertLayout(0, strip);
    }
    setSizeGripEnabled(true);
    resize(780, 560);

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->setContentsMargins(4, 2, 4, 2);
    TBSave = ToolBar->addAction(QString::fromUtf8("Änderungen speichern"));
    TBRefresh = ToolBar->addAction(QStringLiteral("Aktualisieren"));
    ToolBar->addSeparator();
    TBNewFolder = ToolBar->addAction(QStringLiteral("Neuer Ordner"));
    TBRename = ToolBar->addAction(LoadQStr(52022));
    TBDelete = ToolBar->addAction(QString::fromUtf8("Löschen"));
    ToolBar->addSeparator();
    TBSend = ToolBar->addAction(QStringLiteral("Senden"));
    // "Umbenennen" reads "Ändern" while the list of stored messages has the focus: its button
    // keeps the width of the longer caption, so that the buttons after it stay where they are.
    if (QWidget* rename = ToolBar->widgetForAction(TBRename)) {
        int width = 0;
        for (int id : {52021, 52022}) {
            TBRename->setText(LoadQStr(id));
            width = std::max(width, rename->sizeHint().width());
        }
        rename->setFixedWidth(width);
    }
    layout->addWidget(ToolBar);
    connect(TBSave, &QAction::triggered, this, [this] { Command(&TOrganizerTree::Save); });
    connect(TBRefresh, &QAction::triggered, this, [this] { Command(&TOrganizerTree::Refresh); });
    connect(TBNewFolder, &QAction::triggered, this,
            [this] { Command(&TOrganizerTree::NewFolder); });
    connect(TBRename, &QAction::triggered, this,
            [this] { Command(&TOrganizerTree::ToolbarRename); });
    connect(TBDelete, &QAction::triggered, this,
            [this] { Command(&TOrganizerTree::ToolbarDelete); });
    connect(TBSend, &QAction::triggered, this, [this] { Command(&TOrganizerTree::ToolbarSend); });

    auto* split = new QSplitter(Qt::Horizontal, this);
    TVHistory = new QTreeWidget(split);
    TVHistory->setAccessibleName(LoadQStr(53038));
    TVHistory->setObjectName(QStringLiteral("TVHistory"));
    TVHistory->setHeaderHidden(true);
    TVHistory->setColumnCount(1);
    TVHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    TVHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    TVHistory->setAcceptDrops(true);
    // Drops arrive at the viewport, so it has to accept them as well as the tree.
    TVHistory->viewport()->setAcceptDrops(true);
    auto* right = new QSplitter(Qt::Vertical, split);
    LVHistory = new TSortedListView(right);
    LVHistory->setAccessibleName(LoadQStr(53039));
    LVHistory->setObjectName(QStringLiteral("LVHistory"));
    LVHistory->setHeaderLabels({QStringLiteral("Sender"), QString::fromUtf8("Empfänger"),
                                QStringLiteral("Datum"), QStringLiteral("Nachricht"),
                                QStringLiteral("QUEUE_IDS")});
    LVHistory->SetDataColumn(3);
    LVHistory->SetDataColumn(4);
    LVHistory->SetDateColumn(2);
    LVHistory->SetDateColumnType(TDateColumnType::dctDateTime);
    // Several rows can be selected, so several messages move at once.
    LVHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Pressing on a row of a selection keeps the selection, so that all of it can be dragged;
    // the drag itself is started by the form (FilterListMouse).
    LVHistory->setDragEnabled(true);
    // The list is only a drag source; drops go to the tree's viewport.
    LVHistory->setDragDropMode(QAbstractItemView::DragOnly);
    LVHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    LVHistory->setColumnWidth(0, 120);
    LVHistory->setColumnWidth(1, 150);
    LVHistory->setColumnWidth(2, 130);
    // Sorted by date at first; FillList places history rows without sorting while this holds.
    LVHistory->SortByColumn(2);
    MMessage = new QPlainTextEdit(right);
    MMessage->setAccessibleName(LoadQStr(53040));
    MMessage->setObjectName(QStringLiteral("MMessage"));
    MMessage->setReadOnly(true);
    MMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(LVHistory);
    right->addWidget(MMessage);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    split->addWidget(TVHistory);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 560});
    layout->addWidget(split, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    LStatus = new QLabel(status);
    status->addWidget(LStatus, 1);
    layout->addWidget(status);

    // The widgets' own filters catch focus and Delete; the viewports' filters get the mouse and
    // drag events, which go to the viewport rather than the view.
    for (QWidget* w : {static_cast<QWidget*>(TVHistory), static_cast<QWidget*>(LVHistory),
                       static_cast<QWidget*>(MMessage)})
        w->installEventFilter(this);
    TVHistory->viewport()->installEventFilter(this);
    LVHistory->viewport()->installEventFilter(this);

    connect(TVHistory, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { TreeCurrentChanged(item); });
    connect(LVHistory, &QTreeWidget::itemSelectionChanged, this,
            &TFormOrganizer::ListSelectionChanged);
    connect(TVHistory, &QWidget::customContextMenuRequested, this, &TFormOrganizer::ShowTreeMenu);
    connect(LVHistory, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PMList->popup(LVHistory->viewport()->mapToGlobal(pos)); });
    connect(MMessage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PMMemo->popup(MMessage->viewport()->mapToGlobal(pos)); });
}

QAction* TFormOrganizer::AddCommand(QMenu* menu, const QString& text,
                                    void (TOrganizerTree::*command)())
{
    QAction* action = menu->addAction(text);
    // The member pointer is captured, so each menu item runs its organizer command through Command
    // and the view refresh after it.
    connect(action, &QAction::triggered, this, [this, command] { Command(command); });
    return action;
}

void TFormOrganizer::BuildMenus()
{
    PMTree = new QMenu(this);
    AddCommand(PMTree, QStringLiteral("Neuer Ordner"), &TOrganizerTree::NewFolder);
    AddCommand(PMTree, QStringLiteral("Auto Ordner"), &TOrganizerTree::AutoFolders);
    PMTree->addSeparator();
    AddCommand(PMTree, QStringLiteral("Aktualisieren"), &TOrganizerTree::Refresh);
    AddCommand(PMTree, QString::fromUtf8("Änderungen speichern"), &TOrganizerTree::Save);
    PMTree->addSeparator();
    AddCommand(PMTree, QStringLiteral("Lager senden"), &TOrganizerTree::SendStored);
    PMTree->addSeparator();
    AddCommand(PMTree, QStringLiteral("Umbenennen"), &TOrganizerTree::RenameFolder);
    AddCommand(PMTree, QString::fromUtf8("Löschen"), &TOrganizerTree::DeleteFolder);
    PMTree->addSeparator();
    ActMoveFolder = PMTree->addAction(LoadQStr(53190));
    ActMoveFolder->setObjectName(QStringLiteral("MenuItemMoveFolder"));
    // Move, cut and paste are the form's own slots, not organizer commands, as they ask the user
    // or keep the cut.
    connect(ActMoveFolder, &QAction::triggered, this, &TFormOrganizer::MoveFolderTo);
    ActCutFolder = PMTree->addAction(LoadQStr(53195));
    ActCutFolder->setObjectName(QStringLiteral("MenuItemCutFolder"));
    connect(ActCutFolder, &QAction::triggered, this, &TFormOrganizer::CutFolder);
    ActPaste = PMTree->addAction(LoadQStr(53196));
    ActPaste->setObjectName(QStringLiteral("MenuItemPaste"));
    connect(ActPaste, &QAction::triggered, this, [this] { Paste(); });
    PMTree->addSeparator();
    // The sent messages of the current folder (with its subfolders), or all, into a CSV file.
    QAction* exportFolder = PMTree->addAction(LoadQStr(51938));
    exportFolder->setObjectName(QStringLiteral("MenuItemExportFolder"));
    connect(exportFolder, &QAction::triggered, this, [this] {
        // Without a current folder this item does nothing.
        if (const TFolderNode* folder = m_organizer->Current())
            ExportHistoryFolder(folder->Path);
    });
    QAction* exportAll = PMTree->addAction(LoadQStr(51939));
    exportAll->setObjectName(QStringLiteral("MenuItemExportAll"));
    connect(exportAll, &QAction::triggered, this, [] { ExportHistoryFolder(std::string()); });

    PMList = new QMenu(this);
    AddCommand(PMList, QStringLiteral("Senden"), &TOrganizerTree::SendFromList);
    AddCommand(PMList, QStringLiteral("Auto Kopie"), &TOrganizerTree::AutoCopy);
    PMList->addSeparator();
    // Moving without the mouse. Cut and paste are also the list's and the tree's own keys
    // (WidgetShortcut), which the menus show beside their items.
    ActMoveMessages = PMList->addAction(LoadQStr(53190));
    ActMoveMessages->setObjectName(QStringLiteral("MenuItemMoveMessages"));
    connect(ActMoveMessages, &QAction::triggered, this, &TFormOrganizer::MoveMessagesTo);
    ActCutMessages = PMList->addAction(LoadQStr(53195));
    ActCutMessages->setObjectName(QStringLiteral("MenuItemCutMessages"));
    connect(ActCutMessages, &QAction::triggered, this, &TFormOrganizer::CutMessages);
    PMList->addSeparator();
    AddCommand(PMList, QStringLiteral("Aktualisieren"), &TOrganizerTree::Refresh);
    AddCommand(PMList, QStringLiteral("Auf Server speichern"), &TOrganizerTree::Save);
    PMList->addSeparator();
    AddCommand(PMList, QString::fromUtf8("Löschen"), &TOrganizerTree::DeleteMessages);

    PMMemo = new QMenu(this);
    AddCommand(PMMemo, QStringLiteral("Senden"), &TOrganizerTree::SendFromMemo);
    AddCommand(PMMemo, QStringLiteral("Aktualisieren"), &TOrganizerTree::Refresh);
    AddCommand(PMMemo, QStringLiteral("Auf Server speichern"), &TOrganizerTree::Save);
    PMMemo->addSeparator();
    AddCommand(PMMemo, QString::fromUtf8("Löschen"), &TOrganizerTree::DeleteShownMessage);

    // The keys act where the focus is: Ctrl+X in the list cuts its selection, in the tree the
    // current folder; Ctrl+V pastes into the tree's current folder from either.
    const auto key = [](QAction* action, const QKeySequence& sequence, QWidget* owner) {
        action->setShortcut(sequence);
        // WidgetShortcut: the key fires only while the widget it was added to has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        owner->addAction(action);
    };
    // Ctrl only: Shift+Delete, the platform's other cut key, stays the Delete key of the form.
    key(ActCutMessages, QKeySequence(Qt::CTRL | Qt::Key_X), LVHistory);
    key(ActCutFolder, QKeySequence(Qt::CTRL | Qt::Key_X), TVHistory);
    key(ActPaste, QKeySequence(Qt::CTRL | Qt::Key_V), TVHistory);
    // Added to the list as well, so Ctrl+V pressed in the list pastes into the tree's current
    // folder.
    LVHistory->addAction(ActPaste);
    // The menus show what they can do now; the keys go by the same states.
    connect(PMList, &QMenu::aboutToShow, this, &TFormOrganizer::UpdateMoveActions);
    // Both menus bring the move actions up to date just before they open.
    connect(PMTree, &QMenu::aboutToShow, this, &TFormOrganizer::UpdateMoveActions);
}

void TFormOrganizer::MoveMessagesTo()
{
    const TFolderNode* shown = m_organizer->ShownFolder();
    if (!shown || m_organizer->Selection().empty())
        return;
    std::string path;
    // Only folders of the shown folder's program folder are offered, and only those
    // AcceptsMessages takes can be chosen.
    if (!ChooseFolder(
            *shown->ProgramFolder(),
            [this](const TFolderNode* folder) { return m_organizer->AcceptsMessages(folder); },
            LoadQStr(53193), path))
        return;
    // The chosen folder is found again by its path; MoveMessages moves the organizer's current
    // selection.
    m_organizer->MoveMessages(m_organizer->FindFolder(path));
    UpdateView();
}

void TFormOrganizer::MoveFolderTo()
{
    TFolderNode* folder = m_organizer->Current();
    // Program folders are roots and are never moved.
    if (!folder || folder->IsProgramFolder())
        return;
    const std::string from = folder->Path;
    std::string path;
    if (!ChooseFolder(
            *folder->ProgramFolder(),
            [this, from](const TFolderNode* target) {
                // The moved folder is held as its path and found again, both inside accepts and
                // after the dialog, instead of keeping a node pointer across the dialog.
                return m_organizer->AcceptsFolder(m_organizer->FindFolder(from), target);
            },
            Q(Format(LoadStr(53194), folder->Name)), path))
        return;
    m_organizer->MoveFolder(m_organizer->FindFolder(from), m_organizer->FindFolder(path));
    UpdateView();
}

void TFormOrganizer::CutMessages()
{
    const TFolderNode* shown = m_organizer->ShownFolder();
    // Messages of a Received folder are not cut, matching the disabled menu item in
    // UpdateMoveActions.
    if (!shown || m_organizer->Selection().empty() || shown->Content == TFolderContent::Received)
        return;
    // The cut keeps only the source path and row ids; nothing moves until Paste.
    m_cut = {TCut::Messages, shown->Path, m_organizer->Selection()};
    UpdateMoveActions();
}

void TFormOrganizer::CutFolder()
{
    const TFolderNode* folder = m_organizer->Current();
    if (!folder || folder->IsProgramFolder())
        return;
    // A folder cut keeps no rows; only its path is needed to find it at paste time.
    m_cut = {TCut::Folder, folder->Path, {}};
    UpdateMoveActions();
}

void TFormOrganizer::Paste(TFolderNode* target)
{
    // Without a target, the tree's current folder, where Ctrl+V and the menu item paste.
    if (!target)
        target = m_organizer->Current();
    if (!target || !HasCut())
        return;
    // A copy, because the calls below change the organizer and m_cut may be reset before the end.
    const TCut cut = m_cut;
    TFolderNode* source = m_organizer->FindFolder(cut.Path);
    bool moved = false;
    if (cut.Kind == TCut::Folder) {
        moved = m_organizer->AcceptsFolder(source, target);
        if (moved)
            m_organizer->MoveFolder(source, target);
    } else if (source) {
        // The organizer moves the selection of the folder shown: the cut rows that are still
        // in their folder are selected there again, moved, and shown selected where they went.
        m_organizer->SelectFolder(source);
        std::vector<std::int64_t> rows;
        // Rows that have left the source folder since the cut are dropped.
        for (const TMessageRow& row : m_organizer->Rows())
            if (std::find(cut.Rows.begin(), cut.Rows.end(), row.RowId) != cut.Rows.end())
                rows.push_back(row.RowId);
        // 0 stands for no current row, as in ListSelectionChanged.
        m_organizer->SetSelection(rows, 0);
        // The target decides whether it takes these messages, so a refused paste leaves them where
        // they are.
        moved = m_organizer->AcceptsMessages(target);
        if (moved)
            m_organizer->MoveMessages(target);
        // The target is shown whether or not the move happened.
        m_organizer->SelectFolder(target);
        if (moved)
            m_organizer->SetSelection(rows, rows.front());
    }
    // A refused paste keeps the cut, so it can be pasted elsewhere; the cut is dropped once used
    // or when its source folder is gone.
    if (moved || !source)
        m_cut = {};
    if (!moved)
        QApplication::beep(); // the folder does not take them
    UpdateView();
    // The moved rows are the list's current ones too, where the arrow keys go on from.
    if (moved && cut.Kind == TCut::Messages) {
        const QList<QTreeWidgetItem*> selected = LVHistory->selectedItems();
        if (!selected.isEmpty())
            LVHistory->setCurrentItem(selected.front(), 0, QItemSelectionModel::NoUpdate);
    }
}

void TFormOrganizer::UpdateMoveActions()
{
    // The same rule as CutMessages, so the menu never offers a cut that would do nothing.
    const bool selected = !m_organizer->Selection().empty() &&
                          m_organizer->ShownContent() != TFolderContent::Received;
    ActMoveMessages->setEnabled(selected);
    ActCutMessages->setEnabled(selected);
    const TFolderNode* current = m_organizer->Current();
    const bool movable = current && !current->IsProgramFolder();
    ActMoveFolder->setEnabled(movable);
    ActCutFolder->setEnabled(movable);
    // Paste is enabled by any kept cut; whether the target takes it is checked only when pasting.
    ActPaste->setEnabled(HasCut());
}

TOrganizerResult TFormOrganizer::Run()
{
    // Opened before the first UpdateView, and closed after the dialog whatever its result.
    m_organizer->Open();
    UpdateView();
    TVHistory->setFocus();
    const int r = DialogDriver::Exec(*this, "TFormOrganizer");
    m_organizer->Close();
    if (r == QDialog::Accepted)
        return TOrganizerResult::SendAgain;
    // kRetry comes from the OnClose handler set in the constructor.
    if (r == kRetry)
        return TOrganizerResult::EditStored;
    return TOrganizerResult::Cancel;
}

std::string TFormOrganizer::MessageText() const
{
    return m_organizer->MemoText();
}

void TFormOrganizer::Command(void (TOrganizerTree::*command)())
{
    (m_organizer.get()->*command)();
    UpdateView();
}

QTreeWidgetItem* TFormOrganizer::ItemOf(const TFolderNode* folder) const
{
    if (!folder)
        return nullptr;
    // The items hold lower-cased paths (RebuildTree), so the folder's path is lower-cased to
    // compare; every item is walked in turn.
    const QString path = Q(LowerPath(folder->Path));
    QTreeWidgetItemIterator it(TVHistory);
    for (; *it; ++it) {
        if ((*it)->data(0, kPathRole).toString() == path)
            return *it;
    }
    return nullptr;
}

TFolderNode* TFormOrganizer::FolderOf(const QTreeWidgetItem* item) const
{
    // The item's lower-cased path goes to FindFolder as it stands.
    return item ? m_organizer->FindFolder(FromQString(item->data(0, kPathRole).toString()))
                : nullptr;
}

void TFormOrganizer::UpdateView()
{
    // While set, TreeCurrentChanged and ListSelectionChanged ignore the signals the changes below
    // send, so the view does not feed its own updates back to the organizer.
    m_updating = true;
    // A changed structure rebuilds the tree; otherwise only the folder pictures are set again.
    if (m_organizer->StructureVersion() != m_shownStructure) {
        RebuildTree();
        m_shownStructure = m_organizer->StructureVersion();
    } else {
        ApplyIcons();
    }
    // The tree follows the organizer's current folder and scrolls to it.
    QTreeWidgetItem* current = ItemOf(m_organizer->Current());
    if (current && TVHistory->currentItem() != current) {
        TVHistory->setCurrentItem(current);
        TVHistory->scrollToItem(current);
    }
    // A refilled list has lost its selection, so it is applied again and both counters count as
    // shown.
    if (m_organizer->ContentVersion() != m_shownContent) {
        FillList();
        // A list shown again for its scheduled marks keeps its selection.
        if (!m_organizer->Selection().empty())
            ApplySelection();
        m_shownContent = m_organizer->ContentVersion();
        m_shownSelection = m_organizer->SelectionVersion();
    } else if (m_organizer->SelectionVersion() != m_shownSelection) {
        ApplySelection();
        m_shownSelection = m_organizer->SelectionVersion();
    }
    const QString memo = Q(m_organizer->MemoText());
    // Compared first, so an unchanged memo keeps its cursor and scroll position.
    if (MMessage->toPlainText() != memo)
        MMessage->setPlainText(memo);
    LStatus->setText(Q(m_organizer->StatusText()));
    // ListSortable decides whether a column click sorts what is shown.
    LVHistory->SetSortOnColumnClick(m_organizer->ListSortable());
    UpdateToolbar();
    UpdateMoveActions();
    // Set again after every update from the organizer's next scheduled time.
    ArmScheduleTimer();
    m_updating = false;
}

void TFormOrganizer::ArmScheduleTimer()
{
    const TDateTime next = m_organizer->NextScheduledTime();
    // 0 means nothing is scheduled, and the timer is stopped.
    if (next == 0) {
        ScheduleTimer->stop();
        return;
    }
    // Just after the time, at least a second from now (a fixed clock in a test never gets
    // there), and at most an hour, so that a changed system clock is noticed.
    const double ms = (next - Clock::Now()) * 86400000.0 + 500;
    ScheduleTimer->start(static_cast<int>(std::clamp(ms, 1000.0, 3600000.0)));
}

void TFormOrganizer::CheckScheduled()
{
    // The organizer handles what is due, and UpdateView shows the result and arms the timer again.
    m_organizer->CheckScheduled();
    UpdateView();
}

void TFormOrganizer::UpdateToolbar()
{
    // The caption comes from the organizer, which follows the focus area set in eventFilter.
    TBRename->setText(Q(m_organizer->RenameCaption()));
    TBRename->setEnabled(m_organizer->RenameEnabled());
}

void TFormOrganizer::RebuildTree()
{
    // The folders open before stay open; the way to the current folder is opened.
    std::unordered_set<std::string> expanded;
    for (QTreeWidgetItemIterator it(TVHistory); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert(FromQString((*it)->data(0, kPathRole).toString()));
    }
    for (const TFolderNode* f = m_organizer->Current(); f; f = f->Parent) {
        // Only the ancestors are opened, not the current folder itself.
        if (f != m_organizer->Current())
            expanded.insert(LowerPath(f->Path));
    }
    // The highlighted item goes with the clear, so the remembered highlight goes too.
    m_dropHighlight.clear();
    TVHistory->clear();
    const QList<QIcon>& icons = OrganizerIcons();
    std::function<void(const TFolderNode&, QTreeWidgetItem*)> add = [&](const TFolderNode& folder,
                                                                        QTreeWidgetItem* item) {
        item->setText(0, Q(folder.Name));
        item->setIcon(0, icons.value(folder.ImageIndex));
        const std::string key = LowerPath(folder.Path);
        item->setData(0, kPathRole, Q(key));
        for (const auto& child : folder.Children)
            add(*child, new QTreeWidgetItem(item));
        if (expanded.count(key))
            item->setExpanded(true);
    };
    // Each program folder becomes a top-level item.
    for (const auto& root : m_organizer->ProgramFolders())
        add(*root, new QTreeWidgetItem(TVHistory));
}

void TFormOrganizer::ApplyIcons()
{
    const QList<QIcon>& icons = OrganizerIcons();
    for (QTreeWidgetItemIterator it(TVHistory); *it; ++it) {
        // Items whose path no longer finds a folder keep their picture.
        if (const TFolderNode* folder = FolderOf(*it))
            (*it)->setIcon(0, icons.value(folder->ImageIndex));
    }
}

void TFormOrganizer::FillList()
{
    LVHistory->clear();
    const std::vector<TMessageRow>& rows = m_organizer->Rows();
    // The pictures and the tip text are fetched once for all rows.
    const QIcon icon = OrganizerIcons().value(kImageMessage);
    const QIcon scheduled = OrganizerIcons().value(kImageScheduled);
    const std::string tip = LoadStr(52121);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const TMessageRow& row : rows) {
        // The tip of a scheduled row is the loaded text formatted with that row's date.
        if (row.Scheduled)
            items.push_back(new TMessageItem(row, scheduled, Q(Format(tip, row.Date))));
        else
            items.push_back(new TMessageItem(row, icon));
    }
    // History rows come in date order, which is the list's own order while it sorts by date;
    // any other order is the list's to make.
    const bool dateOrdered = m_organizer->ShownContent() == TFolderContent::History &&
                             LVHistory->SortColumn() == LVHistory->DateColumn();
    // The rows come in rising date order; for a descending list they are reversed, so no sort is
    // needed.
    if (dateOrdered && LVHistory->Descending())
        std::reverse(items.begin(), items.end());
    LVHistory->addTopLevelItems(items);
    if (!dateOrdered && m_organizer->ListSortable()) {
        const int column = LVHistory->SortColumn();
        const bool descending = LVHistory->Descending();
        // The column and direction read before are applied again: SortByColumn on the same column,
        // then for a descending list ListViewColumnClick on it.
        LVHistory->SortByColumn(column);
        if (descending)
            LVHistory->ListViewColumnClick(column);
    }
}

void TFormOrganizer::ApplySelection()
{
    const std::vector<std::int64_t>& selection = m_organizer->Selection();
    // A hash set, so each of the list's rows is checked in constant time.
    const std::unordered_set<std::int64_t> selected(selection.begin(), selection.end());
    // Cleared first, so rows no longer in the organizer's selection end up unselected.
    LVHistory->clearSelection();
    for (int i = 0; i < LVHistory->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LVHistory->topLevelItem(i);
        // The row id comes from TMessageItem::data under kRowIdRole.
        if (selected.count(item->data(0, kRowIdRole).toLongLong()))
            item->setSelected(true);
    }
}

void TFormOrganizer::TreeCurrentChanged(QTreeWidgetItem* item)
{
    if (m_updating)
        return;
    if (TFolderNode* folder = FolderOf(item)) {
        // Choosing a folder may change the content counter, in which case UpdateView refills the
        // list.
        m_organizer->SelectFolder(folder);
        UpdateView();
    }
}

void TFormOrganizer::ListSelectionChanged()
{
    if (m_updating)
        return;
    std::vector<std::int64_t> ids;
    for (const QTreeWidgetItem* item : LVHistory->selectedItems())
        ids.push_back(item->data(0, kRowIdRole).toLongLong());
    const QTreeWidgetItem* current = LVHistory->currentItem();
    // The current row's id goes along; 0 when the list has none.
    m_organizer->SetSelection(std::move(ids),
                              current ? current->data(0, kRowIdRole).toLongLong() : 0);
    // Counted as shown right away, so the next UpdateView does not apply again the selection the
    // list already has.
    m_shownSelection = m_organizer->SelectionVersion();
    UpdateMoveActions();
    // Guarded while the memo is set, as in UpdateView.
    m_updating = true;
    const QString memo = Q(m_organizer->MemoText());
    if (MMessage->toPlainText() != memo)
        MMessage->setPlainText(memo);
    m_updating = false;
}

void TFormOrganizer::ShowTreeMenu(const QPoint& pos)
{
    // The folder under the mouse becomes the current one, so that the menu acts on it.
    if (QTreeWidgetItem* item = TVHistory->itemAt(pos))
        TVHistory->setCurrentItem(item);
    PMTree->popup(TVHistory->viewport()->mapToGlobal(pos));
}

QMimeData* TFormOrganizer::MessagesDragData() const
{
    auto* data = new QMimeData();
    const TFolderNode* shown = m_organizer->ShownFolder();
    // The caller owns the returned object; StartDrag gives it to the QDrag, which takes ownership.
    data->setData(kMessagesFormat, Q(shown ? shown->Path : std::string()).toUtf8());
    return data;
}

QMimeData* TFormOrganizer::FolderDragData(const TFolderNode* folder) const
{
    auto* data = new QMimeData();
    data->setData(kFolderFormat, Q(folder ? folder->Path : std::string()).toUtf8());
    return data;
}

bool TFormOrganizer::CanDrop(const QMimeData* data, const QTreeWidgetItem* target) const
{
    const TFolderNode* folder = FolderOf(target);
    // A drop outside every item, or on an item whose folder is gone, is refused.
    if (!data || !folder)
        return false;
    if (data->hasFormat(kMessagesFormat))
        return m_organizer->AcceptsMessages(folder);
    if (data->hasFormat(kFolderFormat)) {
        const TFolderNode* dragged =
            m_organizer->FindFolder(FromQString(QString::fromUtf8(data->data(kFolderFormat))));
        return m_organizer->AcceptsFolder(dragged, folder);
    }
    return false;
}

void TFormOrganizer::StartDrag(QMimeData* data, QWidget* source)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // The drag picture is the folder or message picture, by format.
    drag->setPixmap(OrganizerIcons()
                        .value(data->hasFormat(kFolderFormat) ? kImageFolder : kImageMessage)
                        .pixmap(16, 16));
    ExecDrag(*drag);
    drag->deleteLater();
    // The highlight is cleared whatever became of the drag, a cancelled one too.
    SetDropHighlight(nullptr);
}

void TFormOrganizer::Drop(const QMimeData* data, const QString& targetPath)
{
    // A target gone by the time the queued call runs is ignored.
    TFolderNode* target = m_organizer->FindFolder(FromQString(targetPath));
    if (!target)
        return;
    if (data->hasFormat(kMessagesFormat)) {
        // MoveMessages acts on the organizer's current selection; the path carried in data is not
        // read here.
        m_organizer->MoveMessages(target);
    } else if (data->hasFormat(kFolderFormat)) {
        m_organizer->MoveFolder(
            m_organizer->FindFolder(FromQString(QString::fromUtf8(data->data(kFolderFormat)))),
            target);
    }
    UpdateView();
}

void TFormOrganizer::SetDropHighlight(QTreeWidgetItem* item)
{
    const QString path = item ? item->data(0, kPathRole).toString() : QString();
    // Nothing to repaint for the same item again; this runs on every DragMove.
    if (path == m_dropHighlight)
        return;
    // One walk over all items clears the old highlight and sets the new one; an empty path sets
    // none.
    for (QTreeWidgetItemIterator it(TVHistory); *it; ++it) {
        const QString p = (*it)->data(0, kPathRole).toString();
        if (p == m_dropHighlight)
            (*it)->setBackground(0, QBrush());
        else if (p == path)
            (*it)->setBackground(0, palette().highlight().color().lighter(160));
    }
    m_dropHighlight = path;
}

bool TFormOrganizer::DragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        const QMimeData* data = e->mimeData();
        // Only the organizer's own formats enter; the folder under the pointer is checked on each
        // DragMove.
        if (data->hasFormat(kMessagesFormat) || data->hasFormat(kFolderFormat))
            e->acceptProposedAction();
        else
            e->ignore();
        // Drag events are always used up here, accepted or not, so the tree's own drag handling
        // never sees them.
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // position() is in viewport coordinates, which is what itemAt takes.
        QTreeWidgetItem* item = TVHistory->itemAt(e->position().toPoint());
        if (CanDrop(e->mimeData(), item)) {
            e->setDropAction(Qt::MoveAction);
            // Accepting with the item's rectangle tells Qt that moves within it stay acceptable.
            e->accept(TVHistory->visualItemRect(item));
            SetDropHighlight(item);
        } else {
            e->ignore();
            SetDropHighlight(nullptr);
        }
        return true;
    }
    case QEvent::DragLeave:
        SetDropHighlight(nullptr);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        QTreeWidgetItem* item = TVHistory->itemAt(e->position().toPoint());
        SetDropHighlight(nullptr);
        // Checked again at the drop, as the last accepted DragMove held for a whole rectangle.
        if (!CanDrop(e->mimeData(), item)) {
            e->ignore();
            return true;
        }
        e->setDropAction(Qt::MoveAction);
        e->accept();
        // The move runs after the drag has ended: it may ask the user, and it rebuilds the
        // tree whose item the drag started from.
        auto* data = new QMimeData();
        // The drop event's data belongs to the drag, so every format is copied into a new object
        // that the queued call deletes.
        for (const QString& format : e->mimeData()->formats())
            data->setData(format, e->mimeData()->data(format));
        const QString target = item->data(0, kPathRole).toString();
        // Queued with no delay, so Drop runs from the event loop once the drag's exec has
        // returned.
        QTimer::singleShot(0, this, [this, data, target] {
            Drop(data, target);
            delete data;
        });
        return true;
    }
    default:
        return false;
    }
}

bool TFormOrganizer::FilterListMouse(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A drag starts only from a left press on a row; the press position is shared with the
        // tree's filter.
        m_listPressed =
            e->button() == Qt::LeftButton && LVHistory->itemAt(e->position().toPoint()) != nullptr;
        m_pressPos = e->position().toPoint();
        // Not used up, so the list still selects on the press.
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Moves with the left button up, or after a press outside every row, go to the list as
        // usual.
        if (!m_listPressed || !(e->buttons() & Qt::LeftButton))
            return false;
        // Only after the pointer has moved the platform's drag distance, and only with a
        // selection, which the press has set by then.
        if ((e->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance() &&
            !m_organizer->Selection().empty()) {
            // Reset before StartDrag, which blocks in ExecDrag until the drop, so later moves do
            // not start a second drag.
            m_listPressed = false;
            StartDrag(MessagesDragData(), LVHistory);
        }
        return true; // no selecting by dragging: dragging moves messages
    }
    case QEvent::MouseButtonRelease:
        m_listPressed = false;
        return false;
    default:
        return false;
    }
}

bool TFormOrganizer::FilterTreeMouse(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const TFolderNode* folder = FolderOf(TVHistory->itemAt(e->position().toPoint()));
        // Program folders cannot be dragged; the pressed folder is remembered by its path, empty
        // for none.
        m_pressedFolder = e->button() == Qt::LeftButton && folder && !folder->IsProgramFolder()
                              ? Q(folder->Path)
                              : QString();
        m_pressPos = e->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressedFolder.isEmpty() || !(e->buttons() & Qt::LeftButton))
            return false;
        if ((e->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Found again from its path at the moment the drag starts.
            const TFolderNode* folder = m_organizer->FindFolder(FromQString(m_pressedFolder));
            m_pressedFolder.clear();
            if (folder)
                StartDrag(FolderDragData(folder), TVHistory);
        }
        return true; // the press chose the folder; moving does not choose another
    }
    case QEvent::MouseButtonRelease:
        m_pressedFolder.clear();
        return false;
    default:
        return false;
    }
}

bool TFormOrganizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TVHistory->viewport()) {
        // Drag events are handled first; everything else goes to the mouse filter.
        if (DragEvent(event))
            return true;
        return FilterTreeMouse(event);
    }
    if (watched == LVHistory->viewport())
        return FilterListMouse(event);
    // The organizer keeps which area has the focus; the toolbar is brought up to date after it.
    if (event->type() == QEvent::FocusIn) {
        if (watched == TVHistory)
            m_organizer->SetFocusArea(TFocusArea::Tree);
        else if (watched == LVHistory)
            m_organizer->SetFocusArea(TFocusArea::List);
        else if (watched == MMessage)
            m_organizer->SetFocusArea(TFocusArea::Memo);
        UpdateToolbar();
        // Not used up, so the widget still gets its focus.
        return false;
    }
    // Delete is used up here for all three widgets, so their own Delete handling never runs; each
    // runs its own organizer command.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == TVHistory)
            Command(&TOrganizerTree::DeleteFolder);
        else if (watched == LVHistory)
            Command(&TOrganizerTree::DeleteMessages);
        else if (watched == MMessage)
            Command(&TOrganizerTree::DeleteShownMessage);
        return true;
    }
    // Other events of these widgets go on as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace riz
