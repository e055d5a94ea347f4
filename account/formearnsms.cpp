/*
 * Builds the recommendation dialog: a note, then five numbered rows with a name field and an
 * e-mail field each, then Send and Cancel buttons. BtnSendClick copies the ten fields in row order
 * into two TFriendFields and passes them to SendFriendList. The fields are emptied only when that
 * call returns true, so a failed send keeps the input for another try. Cancel rejects the dialog.
 */
#include "account/formearnsms.h"

#include "account/accountui.h"
#include "account/creditrecommend.h"
#include "account/yaforms.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormEarnSMS::TFormEarnSMS(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Empfehlen Sie den RIZ Avivaze weiter!"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeNote(
        this, QString::fromUtf8("Geben Sie Namen und E-Mail-Adressen Ihrer Freunde ein.  Wir "
                                "schicken ihnen eine Empfehlung.  Sobald sich ein geworbener Kunde "
                                "angemeldet und Credits erworben hat, schreiben wir Ihnen Credits "
                                "gut.")));
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("Vorname Name"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("E-Mail-Adresse"), this), 0, 2);
    // Row 0 holds the headings, so friend i sits on grid row i + 1, with its number label in
    // column 0; for example, the first friend is on row 1 with the label "1.".
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::number(i + 1) + QLatin1Char('.'), this), i + 1, 0);
        EName[i] = new QLineEdit(this);
        EEmail[i] = new QLineEdit(this);
        grid->addWidget(EName[i], i + 1, 1);
        grid->addWidget(EEmail[i], i + 1, 2);
        // The columns' headings name the fields of every row, for a screen reader too.
        EName[i]->setAccessibleName(ToQString(Format(LoadStr(53021), i + 1)));
        EEmail[i]->setAccessibleName(ToQString(Format(LoadStr(53022), i + 1)));
    }
    // Only the two field columns stretch; the number column keeps the width of its labels.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    body->addLayout(grid);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("Abschicken"), BtnSend, BtnCancel);
    connect(BtnSend, &QPushButton::clicked, this, &TFormEarnSMS::BtnSendClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormEarnSMS::Execute()
{
    return DialogDriver::Exec(*this, "TFormEarnSMS");
}

void TFormEarnSMS::BtnSendClick()
{
    TFriendFields names;
    TFriendFields emails;
    // Empty rows are copied as well, and every text is taken as typed.
    for (int i = 0; i < 5; ++i) {
        names[i] = FromQString(EName[i]->text());
        emails[i] = FromQString(EEmail[i]->text());
    }
    if (!SendFriendList(names, emails))
        return;
    for (int i = 0; i < 5; ++i) {
        EName[i]->clear();
        EEmail[i]->clear();
    }
}

} // namespace riz
