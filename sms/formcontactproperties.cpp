/*
 * Edits one contact in a dialog and lets it close only with values that pass the checks. The
 * constructor builds a grid of labelled fields, fills them from the given values and sets the year
 * field to match the checkbox. BtnOKClick reads the fields back and runs its checks in a fixed
 * order; EditContact copies the result into the caller's values only when the dialog was accepted.
 */
#include "sms/formcontactproperties.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/textfit.h"
#include "sms/addresswidgets.h"
#include "tasks/numberfields.h"
#include "widgets/datefields.h"
#include "widgets/themecolours.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {
namespace {

// The length limit always applies; a width of zero or less keeps the layout's width, so only the
// three date fields get a fixed width.
QLineEdit* MakeEdit(QWidget* parent, int maxLength, int width = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    if (width > 0)
        edit->setFixedWidth(width);
    return edit;
}

} // namespace

TFormContactProperties::TFormContactProperties(TMode mode, const TContactValues& values,
                                               QWidget* parent)
    : QDialog(parent), m_mode(mode), m_previousName(mode == cmChange ? values.Name : std::string())
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QStringLiteral("Parvion RIZ Avivaze - Kontakt bearbeiten"),
                           QStringLiteral("Kontakt bearbeiten:"));
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setHorizontalSpacing(8);
    const auto label = [this, grid](const char* text, int row) {
        grid->addWidget(new QLabel(QString::fromUtf8(text), this), row, 0);
    };

    EName = MakeEdit(this, 100);
    EEmail = MakeEdit(this, 100);
    EDay = MakeEdit(this, 2, 32);
    EMonth = MakeEdit(this, 2, 32);
    EYear = MakeEdit(this, 4, 48);
    new TDateFields(EDay, EMonth, EYear);
    CBYearUnknown = new QCheckBox(QStringLiteral("Jahr unbekannt"), this);
    ECellPhone = MakeEdit(this, 20);
    EHomePhone = MakeEdit(this, 20);
    EWorkPhone = MakeEdit(this, 20);

    label("Name:", 0);
    grid->addWidget(EName, 0, 1);
    label("E-Mail:", 1);
    grid->addWidget(EEmail, 1, 1);
    label("Geburtsdatum:", 2);
    auto* date = new QHBoxLayout();
    date->setSpacing(3);
    date->addWidget(EDay);
    date->addWidget(new QLabel(QStringLiteral("."), this));
    date->addWidget(EMonth);
    date->addWidget(new QLabel(QStringLiteral("."), this));
    date->addWidget(EYear);
    date->addSpacing(10);
    date->addWidget(CBYearUnknown);
    date->addStretch();
    grid->addLayout(date, 2, 1);
    label("Handy:", 3);
    grid->addWidget(ECellPhone, 3, 1);
    label("Tel. privat:", 4);
    grid->addWidget(EHomePhone, 4, 1);
    label("Tel. Büro:", 5);
    grid->addWidget(EWorkPhone, 5, 1);
    grid->setColumnMinimumWidth(1, 280);
    body->addLayout(grid);

    AddOkCancelRow(this, body, QStringLiteral("OK"), BtnOK, BtnCancel);

    EName->setText(ToQString(values.Name));
    EEmail->setText(ToQString(values.Email));
    ECellPhone->setText(ToQString(values.CellPhone));
    EHomePhone->setText(ToQString(values.HomePhone));
    EWorkPhone->setText(ToQString(values.WorkPhone));
    const TBirthdayFields birthday = ShowBirthday(values.HasBirthday, values.Birthday);
    EDay->setText(ToQString(birthday.Day));
    EMonth->setText(ToQString(birthday.Month));
    EYear->setText(ToQString(birthday.Year));
    CBYearUnknown->setChecked(birthday.YearUnknown);
    // Called once by hand because the clicked signal is connected only below and does not fire on
    // setChecked; this sets the year field's first enabled state.
    CBYearUnknownClick();

    connect(BtnOK, &QPushButton::clicked, this, &TFormContactProperties::BtnOKClick);
    connect(CBYearUnknown, &QCheckBox::clicked, this, &TFormContactProperties::CBYearUnknownClick);
    FitTypedText(this);
    EName->setFocus();
}

int TFormContactProperties::Execute()
{
    return DialogDriver::Exec(*this, "TFormContactProperties");
}

bool TFormContactProperties::EditContact(TMode mode, TContactValues& values)
{
    TFormContactProperties dialog(mode, values);
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    // On cancel the caller's struct stays exactly as it was passed in.
    values = dialog.Values();
    return true;
}

void TFormContactProperties::CBYearUnknownClick()
{
    const bool unknown = CBYearUnknown->isChecked();
    EYear->setEnabled(!unknown);
    SetFieldLooksInactive(EYear, unknown);
}

void TFormContactProperties::BtnOKClick()
{
    // A false result keeps the dialog open with nothing read; it runs first, so the phone texts
    // are read only after it has finished.
    if (!OfferPlusForms({ECellPhone, EHomePhone, EWorkPhone}))
        return;
    TContactValues v;
    v.Name = FromQString(EName->text());
    v.Email = FromQString(EEmail->text());
    v.CellPhone = FromQString(ECellPhone->text());
    v.HomePhone = FromQString(EHomePhone->text());
    v.WorkPhone = FromQString(EWorkPhone->text());

    // The name is checked first: an empty name picks 11023, a name with a semicolon 11507,
    // otherwise zero; for example "Meier;Schulz" stops here with 11507 and the birthday is never
    // read.
    int error = v.Name.empty() ? 11023 : v.Name.find(';') != std::string::npos ? 11507 : 0;
    if (error == 0) {
        const TBirthdayFields birthday{FromQString(EDay->text()), FromQString(EMonth->text()),
                                       FromQString(EYear->text()), CBYearUnknown->isChecked()};
        // Runs only when the name passed; the birthday result is written straight into the new
        // values, and the current time is passed in as well.
        error = ReadBirthday(birthday, Clock::Now(), v.HasBirthday, v.Birthday);
    }
    if (error == 0)
        error = CheckEntryName(v.Name, m_mode == cmNew ? std::string() : m_previousName);
    if (error != 0) {
        // The first failing check decides the message, built from its code and the name as typed.
        MsgBox().Error(EntryNameMessage(error, TypedText(EName)));
        return;
    }
    // Asked only once every error is cleared; answering no leaves the dialog open for a
    // correction.
    if (CellPhoneNeedsQuestion(v.CellPhone) && !MsgBox().Question(20802))
        return;
    m_values = v;
    accept();
}

} // namespace riz
