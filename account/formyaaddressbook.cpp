/*
 * The dialog shows the user's address names and gives buttons to add, change or delete one. Each
 * action hands its work to the address functions and rebuilds the name list only when the action
 * reports success. Adding and changing open the address form through RunAddressDialog.
 */
#include "account/formyaaddressbook.h"

#include "account/customeraddresses.h"
#include "account/formyacustomeraddress.h"
#include "platform/widgets/dialogdriver.h"

#include <QPushButton>

namespace riz {

TFormYAAddressBook::TFormYAAddressBook(QWidget* parent) : QDialog(parent)
{
    SetUpNameListDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Adressen ändern"),
                        QStringLiteral("Ihre Adressen"), QStringLiteral("Neue Adresse"), Controls);
    connect(Controls.BtnNew, &QPushButton::clicked, this, &TFormYAAddressBook::BtnNewClick);
    connect(Controls.BtnChange, &QPushButton::clicked, this, &TFormYAAddressBook::BtnChangeClick);
    connect(Controls.BtnDelete, &QPushButton::clicked, this, &TFormYAAddressBook::BtnDeleteClick);
}

int TFormYAAddressBook::Execute()
{
    FillNameList(Controls.List, AddressNames());
    return DialogDriver::Exec(*this, "TFormYAAddressBook");
}

// Each call builds a new address form and reports true only when it was accepted; NewAddress and
// ChangeAddress call it as their callback.
bool TFormYAAddressBook::RunAddressDialog()
{
    TFormYACustomerAddress form(this);
    return form.Execute() == QDialog::Accepted;
}

void TFormYAAddressBook::BtnNewClick()
{
    if (NewAddress([this] { return RunAddressDialog(); }))
        FillNameList(Controls.List, AddressNames());
}

void TFormYAAddressBook::BtnChangeClick()
{
    std::string name;
    // ChosenListName shows 10821 when no name is chosen, and the short-circuit then skips the
    // change.
    if (ChosenListName(Controls.List, 10821, name) &&
        ChangeAddress(name, [this] { return RunAddressDialog(); }))
        FillNameList(Controls.List, AddressNames());
}

void TFormYAAddressBook::BtnDeleteClick()
{
    std::string name;
    if (ChosenListName(Controls.List, 10821, name) && DeleteAddress(name))
        FillNameList(Controls.List, AddressNames());
}

} // namespace riz
