/*
 * Main account dialog. Four buttons each open a sub-dialog as a modal child: general data, e-mail
 * and password, address book, and payment infos. The checkbox writes the remember-password setting
 * straight through SetRememberPassword. Refresh reloads the account data and re-reads the
 * checkbox. ShowYourAccount is the entry point: it opens the dialog only for a logged-in customer,
 * shows at most one at a time, and publishes it in FormYourAccount while it is open.
 */
#include "account/formyouraccount.h"

#include "account/accountui.h"
#include "account/customerdata.h"
#include "account/formyaaddressbook.h"
#include "account/formyachangeemail.h"
#include "account/formyachangename.h"
#include "account/formyapaymentinfomanager.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/widgets/dialogdriver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

// Points to the open dialog while ShowYourAccount runs, otherwise null; it also guards against
// opening a second one.
TFormYourAccount* FormYourAccount = nullptr;

TFormYourAccount::TFormYourAccount(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Ihr Konto"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QStringLiteral("Ihr Konto:")));
    auto* grid = new QGridLayout();
    BtnChangeName = new QPushButton(QString::fromUtf8("Allg. Daten ändern"), this);
    BtnChangeEmail = new QPushButton(QString::fromUtf8("E-Mail / Passwort ändern"), this);
    BtnChangeAddresses = new QPushButton(QString::fromUtf8("Adresse(n) ändern"), this);
    BtnChangePayment = new QPushButton(QString::fromUtf8("Zahlungsdaten ändern"), this);
    grid->addWidget(BtnChangeName, 0, 0);
    grid->addWidget(BtnChangeEmail, 0, 1);
    grid->addWidget(BtnChangeAddresses, 1, 0);
    grid->addWidget(BtnChangePayment, 1, 1);
    body->addLayout(grid);
    CBRememberPassword = new QCheckBox(QStringLiteral("Passwort merken"), this);
    body->addWidget(CBRememberPassword);
    for (const char* note :
         {"Falls Sie Ihre persönlichen Daten in einer anderen Installation oder auf unserer "
          "Webseite geändert haben, wählen Sie bitte unten \"Kontodaten aktualisieren\".",
          "Damit wird der aktuelle Stand Ihrer persönlichen Daten, Ihres Adressbuchs und Ihrer "
          "Reminder-Einträge von unseren Servern geladen."}) {
        auto* label = new QLabel(QString::fromUtf8(note), this);
        label->setWordWrap(true);
        label->setMinimumWidth(396); // wrapped labels need a width to get their height
        body->addWidget(label);
    }
    auto* refresh = new QHBoxLayout();
    BtnRefresh = new QPushButton(QStringLiteral("Kontodaten aktualisieren"), this);
    refresh->addWidget(BtnRefresh);
    refresh->addStretch();
    body->addLayout(refresh);
    layout->addLayout(body);
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addStretch();
    BtnClose = new QPushButton(QString::fromUtf8("Schließen"), this);
    bottom->addWidget(BtnClose);
    layout->addLayout(bottom);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnChangeName, &QPushButton::clicked, this, &TFormYourAccount::BtnChangeNameClick);
    connect(BtnChangeEmail, &QPushButton::clicked, this, &TFormYourAccount::BtnChangeEmailClick);
    connect(BtnChangeAddresses, &QPushButton::clicked, this,
            &TFormYourAccount::BtnChangeAddressesClick);
    connect(BtnChangePayment, &QPushButton::clicked, this,
            &TFormYourAccount::BtnChangePaymentClick);
    // clicked fires only on user action, not on setChecked, so FormShow updating the box never
    // writes the setting back.
    connect(CBRememberPassword, &QCheckBox::clicked, this,
            &TFormYourAccount::CBRememberPasswordClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFormYourAccount::BtnRefreshClick);
    // Esc rejects a dialog as well.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormYourAccount::Execute()
{
    FormShow();
    return DialogDriver::Exec(*this, "TFormYourAccount");
}

void TFormYourAccount::FormShow()
{
    // FormShow syncs only the checkbox; the other data lives in the sub-dialogs, which load their
    // own values.
    CBRememberPassword->setChecked(
        DataModuleCust->CDSCustomer.FieldByName("REMEMBER_PASSWORD").AsBoolean());
}

void TFormYourAccount::BtnChangeNameClick()
{
    // The sub-dialog's result is ignored, and FormShow is not re-run afterwards.
    TFormYAChangeName form(this);
    form.Execute();
}

void TFormYourAccount::BtnChangeEmailClick()
{
    TFormYAChangeEmail form(this);
    form.Execute();
}

void TFormYourAccount::BtnChangeAddressesClick()
{
    TFormYAAddressBook form(this);
    form.Execute();
}

void TFormYourAccount::BtnChangePaymentClick()
{
    TFormYAPaymentInfoManager form(this);
    form.Execute();
}

void TFormYourAccount::CBRememberPasswordClick(bool checked)
{
    SetRememberPassword(checked);
}

void TFormYourAccount::BtnRefreshClick()
{
    // FormShow runs after the reload so the checkbox reflects the refreshed customer row.
    RefreshAccountData();
    FormShow();
}

void ShowYourAccount(QWidget* parent)
{
    // Returns without showing anything when a dialog is already open, there is no data module, or
    // no one is logged in (empty LoggedInEmail).
    if (FormYourAccount || !DataModuleCust || DataModuleCust->LoggedInEmail.empty())
        return;
    TFormYourAccount form(parent);
    FormYourAccount = &form;
    // Declared after the form, so it is destroyed first: the global is reset before the dialog
    // goes away, even when Execute throws.
    struct TClear
    {
        ~TClear() { FormYourAccount = nullptr; }
    } clear;
    form.Execute();
}

} // namespace riz
