/*
 * Builds the "Neuer Verteiler" dialog: a name field and a list of every address-book contact,
 * sorted by the first column. CreateGroup constructs the dialog and runs it through DialogDriver
 * under the kind "TFormNewGroup". OK is wired to BtnOKClick, which checks the selection first and
 * the name second. Only when both checks pass does it add each selected contact to the list of
 * that name and accept.
 */
#include "sms/formnewgroup.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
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

namespace riz {

TFormNewGroup::TFormNewGroup(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QStringLiteral("Parvion RIZ Avivaze - Neuer Verteiler"),
                           QStringLiteral("Neuer Verteiler:"));
    body->addWidget(new QLabel(QStringLiteral("Verteilername:"), this));
    EName = new QLineEdit(this);
    EName->setMaxLength(100);
    FitTypedText(EName);
    body->addWidget(EName);
    body->addWidget(new QLabel(QString::fromUtf8("Mitglieder auswählen"), this));
    LVMember = AddMemberList(this, body);
    // Every contact is listed, whether or not it has a mobile number, and the rows are sorted only
    // once all of them are added.
    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    for (const TAddressBookIndex::TContact& c : index.Contacts())
        AddNameNumberRow(LVMember, c.Name, c.CellPhone, false);
    LVMember->SortByColumn(0);

    AddOkCancelRow(this, body, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormNewGroup::BtnOKClick);
    EName->setFocus();
}

int TFormNewGroup::Execute()
{
    return DialogDriver::Exec(*this, "TFormNewGroup");
}

bool TFormNewGroup::CreateGroup()
{
    TFormNewGroup dialog;
    return dialog.Execute() == QDialog::Accepted;
}

void TFormNewGroup::BtnOKClick()
{
    const std::vector<QTreeWidgetItem*> members = SelectedRowsInListOrder(LVMember);
    // With nothing selected the dialog stays open with the focus on the list; because this check
    // runs first, a missing or taken name is reported only after members are chosen.
    if (members.empty()) {
        MsgBox().Error(11852);
        LVMember->setFocus();
        return;
    }
    const std::string name = FromQString(EName->text());
    // A nonzero result is an error code; its message is built together with the typed text, and
    // the dialog stays open.
    if (const int error = CheckEntryName(name, std::string())) {
        MsgBox().Error(EntryNameMessage(error, TypedText(EName)));
        return;
    }
    for (const QTreeWidgetItem* member : members)
        DataModuleAddresses->AddToGroup(RowName(member), name);
    accept();
}

} // namespace riz
