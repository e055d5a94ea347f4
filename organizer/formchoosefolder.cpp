/*
 * Builds and runs the dialog that asks where to move something. Fill mirrors a folder tree into
 * tree items, keeping each folder's path and whether accepts takes it in item roles; those roles
 * then drive the OK button, activation by Return or double click, and ChosenPath. ChooseFolder
 * either uses a queued ModalHook answer and shows nothing, or runs the dialog through DialogDriver
 * and hands back the chosen path.
 */
#include "organizer/formchoosefolder.h"

#include "organizer/organizericons.h"
#include "organizer/organizertree.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace riz {
namespace {

constexpr const char* kKind = "TFormChooseFolder";
constexpr int kPathRole = Qt::UserRole;
// The path is stored as the node gives it, not lower-cased; the accepts answer is stored as a
// bool.
constexpr int kAcceptsRole = Qt::UserRole + 1;

} // namespace

TFormChooseFolder::TFormChooseFolder(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 8, 16, 8);
    auto* heading = new QLabel(LoadQStr(53191), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    body->addWidget(heading);
    LText = new QLabel(this);
    LText->setWordWrap(true);
    body->addWidget(LText);
    TVFolders = new QTreeWidget(this);
    TVFolders->setObjectName(QStringLiteral("TVFolders"));
    TVFolders->setHeaderHidden(true);
    TVFolders->setColumnCount(1);
    TVFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    TVFolders->setMinimumSize(280, 220);
    // The question above it is a sentence rather than its name; it describes the tree.
    TVFolders->setAccessibleName(LoadQStr(53192));
    body->addWidget(TVFolders, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(TVFolders, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { CurrentChanged(item); });
    // A double click or Return on a folder that takes the move is "OK".
    connect(TVFolders, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Folders accepts refuses are ignored here, so activation never closes the dialog on a
        // folder ChosenPath would return empty for.
        if (item && item->data(0, kAcceptsRole).toBool())
            accept();
    });
}

void TFormChooseFolder::Fill(const TFolderNode& root, const TAccepts& accepts)
{
    TVFolders->clear();
    const QList<QIcon>& icons = OrganizerIcons();
    QTreeWidgetItem* first = nullptr;
    // A std::function so that the lambda can call itself for the children; each item gets its
    // parent when created, so the tree owns it.
    std::function<void(const TFolderNode&, QTreeWidgetItem*)> add = [&](const TFolderNode& folder,
                                                                        QTreeWidgetItem* item) {
        item->setText(0, ToQString(folder.Name));
        item->setIcon(0, icons.value(folder.ImageIndex));
        item->setData(0, kPathRole, ToQString(folder.Path));
        // accepts is called once per folder, and its answer is stored so that later checks need no
        // call.
        const bool takes = accepts(&folder);
        item->setData(0, kAcceptsRole, takes);
        // Items are made in pre-order, so this is the topmost folder that takes the move as the
        // tree shows it.
        if (takes && !first)
            first = item;
        for (const auto& child : folder.Children)
            add(*child, new QTreeWidgetItem(item));
    };
    add(root, new QTreeWidgetItem(TVFolders));
    TVFolders->expandAll();
    // When no folder takes the move, the root item is current and OK stays disabled.
    TVFolders->setCurrentItem(first ? first : TVFolders->topLevelItem(0));
    // Brings OK's enabled state in line with the folder now current.
    CurrentChanged(TVFolders->currentItem());
}

std::string TFormChooseFolder::ChosenPath() const
{
    const QTreeWidgetItem* item = TVFolders->currentItem();
    // Checked again here because the current item may be a folder accepts refuses.
    if (!item || !item->data(0, kAcceptsRole).toBool())
        return {};
    return FromQString(item->data(0, kPathRole).toString());
}

void TFormChooseFolder::CurrentChanged(QTreeWidgetItem* item)
{
    BtnOK->setEnabled(item && item->data(0, kAcceptsRole).toBool());
}

bool ChooseFolder(const TFolderNode& root, const TFormChooseFolder::TAccepts& accepts,
                  const QString& text, std::string& path)
{
    int answer = 0;
    std::string chosen;
    // A queued answer skips the dialog: the question text is passed to ModalHook::Note under the
    // same kind, and only an Accepted answer hands back the queued path.
    if (ModalHook::TakeAnswer(kKind, answer, &chosen)) {
        ModalHook::Note(kKind, FromQString(text));
        if (answer != QDialog::Accepted)
            return false;
        path = chosen;
        return true;
    }
    // Over the window that asks, the organizer.
    TFormChooseFolder dialog(QApplication::activeModalWidget());
    dialog.LText->setText(text);
    // The question also becomes the tree's accessible description; its accessible name is the
    // fixed text set in the constructor.
    dialog.TVFolders->setAccessibleDescription(text);
    dialog.Fill(root, accepts);
    // A dialog closed with "OK" on a folder that takes nothing still gives false, as ChosenPath is
    // then empty.
    if (DialogDriver::Exec(dialog, kKind) != QDialog::Accepted || dialog.ChosenPath().empty())
        return false;
    path = dialog.ChosenPath();
    return true;
}

} // namespace riz
