/*
 * Edits one distribution list and picks the contacts that may join it. TFormEditGroup shows the
 * stored members of its list; adding and deleting change the address data at once and then reload
 * the view. TFormAddMember is given candidates from AddMemberCandidates and adds each selected one
 * on OK. Every way of closing the edit dialog checks the name first and renames the list when it
 * changed.
 */
#include "sms/formeditgroup.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "platform/germanorder.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/textfit.h"
#include "sms/addresswidgets.h"
#include "sms/contactrules.h"
#include "widgets/sortedlistview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace riz {

std::vector<TMemberRow> AddMemberCandidates(const std::vector<TMemberRow>& members)
{
    // A contact is hidden only when name and number both equal a member row, so a contact with the
    // same name but a different number is still offered.
    const std::set<TMemberRow> shown(members.begin(), members.end());
    std::vector<TMemberRow> candidates;
    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    for (const TAddressBookIndex::TContact& c : index.Contacts()) {
        TMemberRow row{c.Name, c.CellPhone};
        if (shown.count(row) == 0)
            candidates.push_back(std::move(row));
    }
    // The sort is stable, so contacts whose names compare equal keep the index's order; names
    // compare in German text order, not byte order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TMemberRow& a, const TMemberRow& b) {
                         return CompareGermanText(a.first, b.first) < 0;
                     });
    return candidates;
}

TFormEditGroup::TFormEditGroup(std::string group, QWidget* parent)
    : QDialog(parent), m_group(std::move(group))
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QStringLiteral("Parvion RIZ Avivaze - Verteilerliste bearbeiten"),
                           QStringLiteral("Verteilerliste bearbeiten:"));
    body->addWidget(new QLabel(QStringLiteral("Verteilername:"), this));
    EName = new QLineEdit(ToQString(m_group), this);
    EName->setMaxLength(100);
    FitTypedText(EName);
    body->addWidget(EName);
    body->addWidget(new QLabel(QString::fromUtf8("Mitglieder auswählen"), this));
    LVMember = AddMemberList(this, body);

    QHBoxLayout* buttons = AddDialogButtonRow(body);
    BtnAdd = new QPushButton(QString::fromUtf8("Hinzufügen"), this);
    BtnDelete = new QPushButton(QString::fromUtf8("Löschen"), this);
    BtnClose = new QPushButton(QStringLiteral("Schliessen"), this);
    // Both go in at index 0, Delete first, so the row reads Add, Delete, whatever the helper
    // placed there, then Close.
    buttons->insertWidget(0, BtnDelete);
    buttons->insertWidget(0, BtnAdd);
    buttons->addWidget(BtnClose);
    connect(BtnAdd, &QPushButton::clicked, this, &TFormEditGroup::BtnAddClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFormEditGroup::BtnDeleteClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFormEditGroup::BtnCloseClick);
    ShowMembers();
}

int TFormEditGroup::Execute()
{
    return DialogDriver::Exec(*this, "TFormEditGroup");
}

std::string TFormEditGroup::EditGroup(const std::string& group)
{
    TFormEditGroup dialog(group);
    dialog.Execute();
    // Returns the field's text whatever the result code; any rename has already been made in
    // BtnCloseClick.
    return FromQString(dialog.EName->text());
}

void TFormEditGroup::ShowMembers()
{
    LVMember->clear();
    std::vector<std::string> names, numbers;
    DataModuleAddresses->GetGroupMembers(m_group, names, numbers);
    // The rows are rebuilt from the stored data each time and then sorted by name, so no removed
    // entry stays on screen.
    for (std::size_t i = 0; i < names.size(); ++i)
        AddNameNumberRow(LVMember, names[i], numbers[i], false);
    LVMember->SortByColumn(0);
}

std::vector<TMemberRow> TFormEditGroup::ShownMembers() const
{
    std::vector<TMemberRow> rows;
    for (int i = 0; i < LVMember->topLevelItemCount(); ++i)
        rows.emplace_back(RowName(LVMember->topLevelItem(i)),
                          RowText(LVMember->topLevelItem(i), 1));
    return rows;
}

void TFormEditGroup::BtnDeleteClick()
{
    // An empty selection returns at once, without asking.
    const std::vector<QTreeWidgetItem*> selected = SelectedRowsInListOrder(LVMember);
    if (selected.empty() || !MsgBox().Question(20801))
        return;
    for (const QTreeWidgetItem* member : selected)
        DataModuleAddresses->RemoveFromGroup(RowName(member), m_group);
    ShowMembers();
}

void TFormEditGroup::BtnAddClick()
{
    const std::vector<TMemberRow> candidates = AddMemberCandidates(ShownMembers());
    if (candidates.empty()) {
        MsgBox().Error(11028);
        return;
    }
    TFormAddMember dialog(m_group, candidates, this);
    // Reloads only after OK, since only the add dialog's OK changes the table.
    if (dialog.Execute() == QDialog::Accepted)
        ShowMembers();
}

void TFormEditGroup::BtnCloseClick()
{
    const std::string name = FromQString(EName->text());
    // A ";" would split the name into two lists; the other dialogs refuse it as well.
    if (const int error = CheckEntryName(name, m_group)) {
        MsgBox().Error(EntryNameMessage(error, TypedText(EName)));
        return;
    }
    if (name != m_group)
        DataModuleAddresses->RenameGroup(m_group, name);
    accept();
}

void TFormEditGroup::reject()
{
    // Escape and the frame's button run the same checks, so a bad name keeps the dialog open
    // rather than leaving the edit.
    BtnCloseClick();
}

TFormAddMember::TFormAddMember(std::string group, const std::vector<TMemberRow>& candidates,
                               QWidget* parent)
    : QDialog(parent), m_group(std::move(group))
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Mitglieder hinzufügen"),
                           QString::fromUtf8("Mitglieder hinzufügen"));
    auto* text = new QLabel(
        QString::fromUtf8("Wählen Sie die Mitglieder aus, die Sie zu der Liste hinzufügen "
                          "möchten und drücken Sie 'OK'."),
        this);
    text->setWordWrap(true);
    body->addWidget(text);
    LVMember = AddMemberList(this, body);
    LVMember->setAccessibleName(LoadQStr(53013));
    for (const TMemberRow& row : candidates)
        AddNameNumberRow(LVMember, row.first, row.second, false);
    LVMember->SortByColumn(0);

    AddOkCancelRow(this, body, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormAddMember::BtnOKClick);
    // A double click adds every selected row, not only the one clicked, and then closes.
    connect(LVMember, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
}

int TFormAddMember::Execute()
{
    return DialogDriver::Exec(*this, "TFormAddMember");
}

void TFormAddMember::BtnOKClick()
{
    // The list's view is not reloaded here; the edit dialog reloads it after acceptance.
    for (const QTreeWidgetItem* contact : SelectedRowsInListOrder(LVMember))
        DataModuleAddresses->AddToGroup(RowName(contact), m_group);
    accept();
}

} // namespace riz
