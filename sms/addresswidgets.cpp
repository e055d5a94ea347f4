/*
 * Builds the shared parts of the address book's dialogs and lists: a banner dialog with a bold
 * heading and a right-aligned button row, and two-column name and number lists. A distribution
 * list's row carries a flag under kGroupRole in column 0 and a painted group icon, and IsGroupRow
 * reads that flag back. The row helpers walk top-level items by index, so "list order" is the
 * order the tree currently shows.
 */
#include "sms/addresswidgets.h"

#include "platform/text.h"
#include "widgets/dialogstyle.h"
#include "widgets/sortedlistview.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {
namespace {

// Data role on column 0 that marks a list row; an item never marked holds no value there, which
// reads as false.
constexpr int kGroupRole = Qt::UserRole + 1;

// One person of the group icon: a head and shoulders.
void DrawPerson(QPainter& p, qreal x, qreal y, qreal scale, const QColor& colour)
{
    // The outline is a darker shade of the fill. The head is a 4-unit circle set 2.5 units in,
    // centred over 9-unit-wide shoulders that curve up from y+10 to y+5 and close along the
    // bottom.
    p.setBrush(colour);
    p.setPen(QPen(colour.darker(150), 0.8));
    p.drawEllipse(QRectF(x + 2.5 * scale, y, 4 * scale, 4 * scale));
    QPainterPath body;
    body.moveTo(x, y + 10 * scale);
    body.cubicTo(x, y + 5 * scale, x + 9 * scale, y + 5 * scale, x + 9 * scale, y + 10 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

} // namespace

QVBoxLayout* SetUpAddressDialog(QDialog* dialog, const QString& caption, const QString& heading)
{
    QVBoxLayout* outer = SetUpBannerDialog(dialog, caption);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 6, 12, 4);
    auto* title = new QLabel(heading, dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    body->addWidget(title);
    outer->addLayout(body);
    return body;
}

QHBoxLayout* AddDialogButtonRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 6, 0, 0);
    // The stretch goes in first, so every button added afterwards sits at the right.
    row->addStretch();
    layout->addLayout(row);
    return row;
}

void AddOkCancelRow(QDialog* dialog, QVBoxLayout* layout, const QString& okText, QPushButton*& ok,
                    QPushButton*& cancel)
{
    QHBoxLayout* row = AddDialogButtonRow(layout);
    ok = new QPushButton(okText, dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    // Only Abbrechen is wired here; ok stays unconnected, so the caller attaches its own checks
    // and acceptance.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

TSortedListView* AddMemberList(QDialog* dialog, QVBoxLayout* layout)
{
    TSortedListView* list = MakeNameNumberList(dialog, QStringLiteral("Handynummer"), true);
    list->setMinimumSize(380, 220);
    layout->addWidget(list);
    return list;
}

const QIcon& GroupIcon()
{
    // Painted once, on the first call, and shared after that; the first call needs the application
    // to exist already.
    static const QIcon icon = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Both figures stay inside the 16x16 pixmap: this one reaches x 15 and y 12, the orange
        // one at scale 1.05 reaches x 10.45 and y 15.5.
        DrawPerson(p, 6, 2, 1.0, QColor(0x4a, 0x7e, 0xc2));
        DrawPerson(p, 1, 5, 1.05, QColor(0xe0, 0x8a, 0x2c));
        return QIcon(pixmap);
    }();
    return icon;
}

TSortedListView* MakeNameNumberList(QWidget* parent, const QString& numberCaption, bool multiSelect)
{
    auto* list = new TSortedListView(parent);
    list->setHeaderLabels({QStringLiteral("Name"), numberCaption});
    list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
    list->header()->resizeSection(0, 180);
    list->header()->setStretchLastSection(true);
    return list;
}

void AddNameNumberRow(QTreeWidget* list, const std::string& name, const std::string& number,
                      bool isGroup)
{
    auto* item = new QTreeWidgetItem(list, {ToQString(name), ToQString(number)});
    MarkGroupRow(item, isGroup);
}

void MarkGroupRow(QTreeWidgetItem* item, bool isGroup)
{
    // Marking only ever adds: false leaves an earlier mark in place.
    if (!isGroup)
        return;
    item->setData(0, kGroupRole, true);
    item->setIcon(0, GroupIcon());
}

bool IsGroupRow(const QTreeWidgetItem* item)
{
    return item->data(0, kGroupRole).toBool();
}

std::string RowName(const QTreeWidgetItem* item)
{
    return FromQString(item->text(0));
}

std::string RowText(const QTreeWidgetItem* item, int column)
{
    return FromQString(item->text(column));
}

std::vector<QTreeWidgetItem*> SelectedRowsInListOrder(const QTreeWidget* list)
{
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected())
            rows.push_back(item);
    }
    return rows;
}

int FirstRowStartingWith(const QTreeWidget* list, const std::string& text)
{
    // The text is lowered once and compared with the same-length prefix of each lowered name, so
    // "an" finds "Anna". A name shorter than the text never matches, and an empty text matches the
    // first row.
    const std::string lower = AnsiLowerCase(text);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const std::string name = RowName(list->topLevelItem(i));
        if (name.size() >= lower.size() && AnsiLowerCase(name.substr(0, lower.size())) == lower)
            return i;
    }
    return -1;
}

void SelectAndShowAtTop(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    // An index outside the list yields no item and changes nothing.
    if (!item)
        return;
    // Clearing first keeps this row the only selected one, even in a multi-select list.
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

} // namespace riz
