/*
 * Shows the customer's general data and saves the part that may change. FormShow copies the
 * customer row into the widgets: gender and names, which are locked, then the phones, fax,
 * birthday split into day, month and year, and the language code. BtnOKClick first lets
 * OfferPlusForms vet the four phone-like fields. It then hands those fields, the birthday parts
 * and the chosen language's item data to SaveGeneralData and accepts only when that succeeds. done
 * runs DiscardCustomerEdits on every close, whether OK or Cancel.
 */
#include "account/formyachangename.h"

#include "account/accountui.h"
#include "account/customerdata.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "tasks/numberfields.h"
#include "widgets/datefields.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace riz {

TFormYAChangeName::TFormYAChangeName(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(
        this, QString::fromUtf8("Parvion RIZ Avivaze - Allgemeine Daten ändern"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QString::fromUtf8("Allgemeine Daten ändern:")));

    auto* form = new QFormLayout();
    auto* gender = new QHBoxLayout();
    RBMale = new QRadioButton(QStringLiteral("Herr"), this);
    RBFemale = new QRadioButton(QStringLiteral("Frau"), this);
    auto* genderGroup = new QButtonGroup(this);
    genderGroup->addButton(RBMale);
    genderGroup->addButton(RBFemale);
    gender->addWidget(RBMale);
    gender->addWidget(RBFemale);
    gender->addStretch();
    EFirstName = MakeEdit(this, 200);
    ELastName = MakeEdit(this, 200);
    // Gender and names are display-only; the note below the form sends the user to customer
    // service to change them.
    RBMale->setEnabled(false);
    RBFemale->setEnabled(false);
    SetEditEnabled(EFirstName, false);
    SetEditEnabled(ELastName, false);
    EHomePhone = MakeEdit(this, 50);
    EWorkPhone = MakeEdit(this, 50);
    ECellPhone = MakeEdit(this, 50);
    EFax = MakeEdit(this, 50);
    // The field widths 2, 2 and 4 match day, month and year; TDateFields is handed all three edits
    // at once.
    EBirthDay = MakeEdit(this, 2);
    EBirthMonth = MakeEdit(this, 2);
    EBirthYear = MakeEdit(this, 4);
    new TDateFields(EBirthDay, EBirthMonth, EBirthYear);
    auto* birth = new QHBoxLayout();
    birth->addWidget(EBirthDay);
    birth->addWidget(new QLabel(QStringLiteral("."), this));
    birth->addWidget(EBirthMonth);
    birth->addWidget(new QLabel(QStringLiteral("."), this));
    birth->addWidget(EBirthYear);
    birth->addStretch();
    CBLanguage = new QComboBox(this);
    // Each language entry carries its display text plus, as item data, the code that FormShow
    // looks up with findData and BtnOKClick saves.
    CBLanguage->addItem(LoadQStr(50600), LoadQStr(50700));
    CBLanguage->addItem(LoadQStr(50601), LoadQStr(50701));
    form->addRow(QStringLiteral("* Anrede:"), gender);
    form->addRow(QStringLiteral("* Vorname:"), EFirstName);
    form->addRow(QStringLiteral("* Nachname:"), ELastName);
    form->addRow(QStringLiteral("Telefon privat:"), EHomePhone);
    form->addRow(QString::fromUtf8("Telefon geschäftlich:"), EWorkPhone);
    form->addRow(QStringLiteral("Handy:"), ECellPhone);
    form->addRow(QStringLiteral("Fax:"), EFax);
    form->addRow(QStringLiteral("Geburtstag:"), birth);
    form->addRow(QStringLiteral("Sprache:"), CBLanguage);
    body->addLayout(form);
    auto* note = new QLabel(QString::fromUtf8("* Diese Daten können nicht geändert werden.  "
                                              "Bitte wenden Sie sich an unseren Kundenservice."),
                            this);
    note->setWordWrap(true);
    body->addWidget(note);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormYAChangeName::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormYAChangeName::Execute()
{
    FormShow();
    return DialogDriver::Exec(*this, "TFormYAChangeName");
}

void TFormYAChangeName::FormShow()
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    auto text = [&c](const char* field) { return ToQString(c.FieldByName(field).AsString()); };
    (c.FieldByName("GENDER").AsString() == "M" ? RBMale : RBFemale)->setChecked(true);
    EFirstName->setText(text("FIRST_NAME"));
    ELastName->setText(text("LAST_NAME"));
    EHomePhone->setText(text("HOME_PHONE"));
    EWorkPhone->setText(text("WORK_PHONE"));
    ECellPhone->setText(text("CELL_PHONE"));
    EFax->setText(text("FAX"));
    const TField birth = c.FieldByName("BIRTHDATE");
    // For a null BIRTHDATE, BirthdayFieldsOf gets the null flag with 0 in place of a date, so
    // AsDateTime is never read on a missing value.
    const TBirthdayFields b =
        BirthdayFieldsOf(birth.IsNull(), birth.IsNull() ? 0 : birth.AsDateTime());
    EBirthDay->setText(ToQString(b.Day));
    EBirthMonth->setText(ToQString(b.Month));
    EBirthYear->setText(ToQString(b.Year));
    // No entry when the stored code is neither language's.
    CBLanguage->setCurrentIndex(CBLanguage->findData(text("LANGUAGE_CODE")));
}

void TFormYAChangeName::BtnOKClick()
{
    // A false result from OfferPlusForms stops the save and leaves the dialog open with everything
    // as typed.
    if (!OfferPlusForms({EHomePhone, EWorkPhone, ECellPhone, EFax}))
        return;
    // The braces fill TGeneralDataInput in member order: home, work, cell, fax, then day, month,
    // year, then the language code. With no language selected, currentData is an invalid QVariant,
    // whose toString yields an empty string.
    TGeneralDataInput in{Text(EHomePhone), Text(EWorkPhone),
                         Text(ECellPhone), Text(EFax),
                         Text(EBirthDay),  Text(EBirthMonth),
                         Text(EBirthYear), FromQString(CBLanguage->currentData().toString())};
    // When SaveGeneralData fails, the dialog stays open so the input can be corrected.
    if (SaveGeneralData(in))
        accept();
}

void TFormYAChangeName::done(int result)
{
    // Runs for every way of closing, so edits are discarded after OK as well as after Cancel or
    // Esc.
    QDialog::done(result);
    DiscardCustomerEdits();
}

} // namespace riz
