/*
 * Provides the shared two-list selection dialog and the calendar dialog built on it. The
 * constructor lays out both lists from TTexts, with the move buttons between them and the
 * take-over and cancel buttons below. It wires each button to a virtual move followed by
 * UpdateView, which refills both lists from LeftRows and RightRows. Each list row carries its
 * index in its vector under Qt::UserRole, so a sorted list still maps back to the selection.
 * TFormOutlookCalendar shows four columns, the first sorted as a date, and its TakeOver passes the
 * right list to TakeOverAppointments.
 */
#include "outlook/formoutlookselection.h"

#include "organizer/reminderevents.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "widgets/dialogstyle.h"
#include "widgets/sortedlistview.h"
#include "widgets/windowactivation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace riz {

TFormOutlookSelection::TFormOutlookSelection(const TTexts& texts, QWidget* parent)
    : QDialog(parent), m_nothingSelected(texts.NothingSelected)
{
    QVBoxLayout* layout = SetUpBannerDialog(this, texts.Caption);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(12, 6, 12, 6);
    grid->setHorizontalSpacing(8);

    // The lambda sets the label through the reference and returns the list, so both lists share
    // columns, widths, multi-select and the date column setting.
    auto makeList = [&](QLabel*& label, const QString& text) {
        label = new QLabel(text, this);
        auto* list = new TSortedListView(this);
        list->setColumnCount(static_cast<int>(texts.Columns.size()));
        list->setHeaderLabels(texts.Columns);
        for (std::size_t c = 0; c < texts.Widths.size(); ++c)
            list->setColumnWidth(static_cast<int>(c), texts.Widths[c]);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setRootIsDecorated(false);
        list->setAllColumnsShowFocus(true);
        list->SetShowInfoTips(true);
        // A negative DateColumn, as the contacts dialog passes, leaves no date column set.
        if (texts.DateColumn >= 0) {
            list->SetDateColumn(texts.DateColumn);
            list->SetDateColumnType(TDateColumnType::dctDate);
        }
        list->setMinimumSize(250, 300);
        return list;
    };
    LVLeft = makeList(LLeft, texts.Left);
    LVRight = makeList(LRight, texts.Right);

    auto* buttons = new QVBoxLayout();
    buttons->addStretch();
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        // Without auto-default, Enter on a focused move button does not fire it in place of the
        // default "Übernehmen" button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BtnSelect = button(QStringLiteral("Auswählen >"));
    BtnSelectAll = button(QStringLiteral("Alle auswählen >>"));
    // BtnSelectMobile stays null when the texts ask for no mobile button, and is then left
    // unconnected below.
    if (texts.MobileButton)
        BtnSelectMobile = button(QStringLiteral("Alle mit Handy >"));
    buttons->addSpacing(16);
    BtnRemove = button(QStringLiteral("< Entfernen"));
    BtnRemoveAll = button(QStringLiteral("<< Alle entfernen"));
    buttons->addStretch();

    grid->addWidget(LLeft, 0, 0);
    grid->addWidget(LRight, 0, 2);
    grid->addWidget(LVLeft, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(LVRight, 1, 2);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(12, 0, 12, 8);
    LUnreadable = new QLabel(this);
    LUnreadable->setVisible(false);
    bottom->addWidget(LUnreadable);
    bottom->addStretch();
    BtnTakeOver = new QPushButton(QStringLiteral("Übernehmen"), this);
    BtnTakeOver->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bottom->addWidget(BtnTakeOver);
    bottom->addWidget(BtnCancel);
    layout->addLayout(bottom);

    connect(BtnSelect, &QPushButton::clicked, this, &TFormOutlookSelection::BtnSelectClick);
    connect(BtnRemove, &QPushButton::clicked, this, &TFormOutlookSelection::BtnRemoveClick);
    connect(BtnSelectAll, &QPushButton::clicked, this, [this] {
        MoveAllRight();
        UpdateView();
    });
    connect(BtnRemoveAll, &QPushButton::clicked, this, [this] {
        MoveAllLeft();
        UpdateView();
    });
    if (BtnSelectMobile)
        connect(BtnSelectMobile, &QPushButton::clicked, this, [this] {
            MoveMobileRight();
            UpdateView();
        });
    // A double click moves just that row, by the index stored in its first column.
    connect(LVLeft, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        MoveRight({item->data(0, Qt::UserRole).toInt()});
        UpdateView();
    });
    connect(LVRight, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        MoveLeft({item->data(0, Qt::UserRole).toInt()});
        UpdateView();
    });
    connect(BtnTakeOver, &QPushButton::clicked, this, [this] { TakeOver(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CentreOnScreen(QWidget& dialog)
{
    // A Wayland compositor places the dialog itself.
    if (!CanPlaceTopLevelWindows())
        return;
    // The dialog's frame is centred on the screen's available area; with no screen, the dialog
    // stays where it is.
    if (const QScreen* screen = dialog.screen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
}

void TFormOutlookSelection::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void TFormOutlookSelection::SetUnreadable(const std::string& unreadable, int lostCharacters)
{
    QStringList lines;
    // An empty unreadable text and zero lost characters give no lines, which hides the label.
    if (!unreadable.empty())
        lines << ToQString(unreadable);
    if (lostCharacters > 0)
        lines << ToQString(lostCharacters == 1 ? LoadStr(30961)
                                               : Format(LoadStr(30932), lostCharacters));
    LUnreadable->setText(lines.join(QLatin1Char('\n')));
    LUnreadable->setVisible(!lines.isEmpty());
}

std::vector<int> TFormOutlookSelection::SelectedRows(const TSortedListView& list)
{
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : list.selectedItems())
        rows.push_back(item->data(0, Qt::UserRole).toInt());
    return rows;
}

void TFormOutlookSelection::Fill(TSortedListView& list, const std::vector<QStringList>& rows)
{
    // Updates are held off while the list is rebuilt, and all items are added in one call.
    list.setUpdatesEnabled(false);
    list.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(rows[i]);
        // This is the row's index in the vector, not its position on screen: after sorting, row 0
        // may appear anywhere, yet SelectedRows still returns 0 for it.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        items.append(item);
    }
    list.addTopLevelItems(items);
    list.setUpdatesEnabled(true);
}

void TFormOutlookSelection::UpdateView()
{
    // Both lists are rebuilt from scratch, so the user's selections in them are lost on every
    // move.
    Fill(*LVLeft, LeftRows());
    Fill(*LVRight, RightRows());
}

void TFormOutlookSelection::BtnSelectClick()
{
    const std::vector<int> rows = SelectedRows(*LVLeft);
    // With nothing selected, the error text from TTexts shows and nothing moves.
    if (rows.empty()) {
        MsgBox().Error(m_nothingSelected);
        return;
    }
    MoveRight(rows);
    UpdateView();
}

void TFormOutlookSelection::BtnRemoveClick()
{
    const std::vector<int> rows = SelectedRows(*LVRight);
    if (rows.empty()) {
        MsgBox().Error(m_nothingSelected);
        return;
    }
    MoveLeft(rows);
    UpdateView();
}

namespace {
QStringList AppointmentCells(const TFoundAppointment& a)
{
    return {ToQString(a.Date), ToQString(a.Time), ToQString(EventDescription(a.Subject)),
            ToQString(a.RemindBefore)};
}
} // namespace

TFormOutlookCalendar::TFormOutlookCalendar(std::vector<TFoundAppointment> found, QWidget* parent)
    : TFormOutlookSelectionOf({LoadQStr(52111),
                               QStringLiteral("In den gewählten Kalendern gefunden:"),
                               QStringLiteral("Übernehmen ins RIZ Avivaze Reminder:"),
                               {QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                                QStringLiteral("Beschreibung"), QStringLiteral("Wann erinnern")},
                               {72, 58, 130, 80},
                               0,
                               false,
                               11111},
                              std::move(found), AppointmentCells, parent)
{
    LVRemindList = LVLeft;
    LVRemindListCopy = LVRight;
    UpdateView();
}

void TFormOutlookCalendar::TakeOver()
{
    try {
        TakeOverAppointments(Selection.Right);
    } catch (const std::exception& e) {
        // The event list is as it was; the program goes on.
        MsgBox().Error(ImportFailureText(e));
        // On failure the dialog closes rejected, so RunOutlookImport reports that nothing was
        // taken over.
        reject();
        return;
    }
    // The dialog is accepted once TakeOverAppointments returns; unlike the contacts dialog, there
    // is no undone case.
    accept();
}

int TFormOutlookCalendar::Execute()
{
    return DialogDriver::Exec(*this, "TFormOutlookCalendar");
}

} // namespace riz
