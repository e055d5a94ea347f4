/*
 * Edits the logged-in customer's e-mail address and password in a modal dialog. Execute loads the
 * address from the customer row and empties the password fields. BtnOKClick passes all four texts
 * to SaveEmailChange, which either accepts or moves the focus to the field that needs fixing. done
 * runs DiscardCustomerEdits after every close.
 */
#include "account/formyachangeemail.h"

#include "account/accountui.h"
#include "account/customerdata.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormYAChangeEmail::TFormYAChangeEmail(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(
        this, QString::fromUtf8("Parvion RIZ Avivaze - E-Mail / Passwort ändern"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QString::fromUtf8("E-Mail / Passwort ändern:")));
    auto* form = new QFormLayout();
    EEmailAddress = MakeEdit(this, 200);
    EOldPassword = MakeEdit(this, 50);
    ENewPassword = MakeEdit(this, 50);
    EPasswordRepetition = MakeEdit(this, 50);
    // Only the three password fields are masked; the address stays readable.
    for (QLineEdit* e : {EOldPassword, ENewPassword, EPasswordRepetition})
        e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("E-Mail-Adresse:"), EEmailAddress);
    form->addRow(QStringLiteral("Altes Passwort:"), EOldPassword);
    form->addRow(QStringLiteral("Neues Passwort:"), ENewPassword);
    form->addRow(QStringLiteral("Wiederholung Passwort:"), EPasswordRepetition);
    body->addLayout(form);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormYAChangeEmail::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormYAChangeEmail::Execute()
{
    // The address is reloaded and the passwords cleared on every Execute, so a reused dialog never
    // shows what was typed in an earlier run.
    EEmailAddress->setText(
        ToQString(DataModuleCust->CDSCustomer.FieldByName("EMAIL_ADDRESS").AsString()));
    EOldPassword->clear();
    ENewPassword->clear();
    EPasswordRepetition->clear();
    return DialogDriver::Exec(*this, "TFormYAChangeEmail");
}

void TFormYAChangeEmail::BtnOKClick()
{
    TEmailField focus = TEmailField::None;
    if (SaveEmailChange({Text(EEmailAddress), Text(EOldPassword), Text(ENewPassword),
                         Text(EPasswordRepetition)},
                        focus)) {
        accept();
        return;
    }
    // A failed save names the field to fix; any value not listed here, such as None, leaves the
    // focus where it was.
    if (focus == TEmailField::Email)
        EEmailAddress->setFocus();
    else if (focus == TEmailField::OldPassword)
        EOldPassword->setFocus();
    else if (focus == TEmailField::NewPassword)
        ENewPassword->setFocus();
}

void TFormYAChangeEmail::done(int result)
{
    // accept and reject both end in done, so the edits are discarded after OK as well as after
    // Cancel or Esc, and only once the base class has closed the dialog.
    QDialog::done(result);
    DiscardCustomerEdits();
}

} // namespace riz
