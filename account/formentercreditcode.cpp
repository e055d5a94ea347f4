/*
 * Builds the dialog for topping up with the 0190 service number. It shows four numbered steps: the
 * first shows the number and price passed to the constructor, and the third holds the code field
 * and the confirm button. Below the steps come notes in small print and a cancel button. Execute
 * empties the code field before each show, so a reused dialog never shows an earlier code. Confirm
 * refuses an empty field with an error box and accepts otherwise; the caller then reads the entry
 * with Code.
 */
#include "account/formentercreditcode.h"

#include "account/accountui.h"
#include "account/yaforms.h"
#include "data/credits.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormEnterCreditCode::TFormEnterCreditCode(const std::string& number, double price, QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Code eingeben"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QStringLiteral("Aufladen mit der 0190-Servicenummer")));

    auto* steps = new QGridLayout();
    // Puts a number label, aligned right and top, in column 0 of the given row and the content in
    // column 1. It captures steps by reference, so it is used only while the layout is being
    // built.
    const auto step = [&](int row, const char* numberText, QWidget* content) {
        auto* n = new QLabel(QString::fromLatin1(numberText), this);
        n->setAlignment(Qt::AlignRight | Qt::AlignTop);
        steps->addWidget(n, row, 0);
        steps->addWidget(content, row, 1);
    };
    step(0, "1.", MakeNote(this, ToQString(FormatLocal(LoadStr(52051), {number, price}))));
    step(1, "2.",
         MakeNote(this, QString::fromUtf8(
                            "Notieren Sie sich den Credit-Code, der Ihnen angesagt wird.")));
    // Step 3 needs both a note and a row with the field and the button, so both go into one
    // container that fills the step's content cell.
    auto* third = new QWidget(this);
    auto* thirdLayout = new QVBoxLayout(third);
    thirdLayout->setContentsMargins(0, 0, 0, 0);
    thirdLayout->addWidget(MakeNote(
        this, QString::fromUtf8("Tragen Sie den Credit-Code in das folgende Feld ein und klicken "
                                "Sie auf \"Bestätigen\".")));
    auto* codeRow = new QHBoxLayout();
    ECode = new QLineEdit(third);
    // At most 20 characters can be entered, so Code never returns more.
    ECode->setMaxLength(20);
    BtnConfirm = new QPushButton(QString::fromUtf8("Bestätigen"), third);
    // As the default button, it lets Enter confirm the code.
    BtnConfirm->setDefault(true);
    codeRow->addWidget(ECode);
    ECode->setAccessibleName(LoadQStr(53025));
    codeRow->addWidget(BtnConfirm);
    thirdLayout->addLayout(codeRow);
    step(2, "3.", third);
    step(3, "4.",
         MakeNote(this,
                  QString::fromUtf8("Die gekauften Credits werden Ihrem Konto gutgeschrieben.")));
    steps->setColumnStretch(1, 1);
    body->addLayout(steps);

    auto* notes = MakeNote(
        this,
        QString::fromUtf8(
            "* Dieser Preis gilt nur für Anrufe aus dem Festnetz.  Anrufe aus dem Mobilfunknetz "
            "können je nach Provider teurer sein.\n\nFalls Sie die Ansage \"Der gewünschte "
            "Dienst ist nicht verfügbar\" erhalten, wählen Sie bitte die 01033 (Netzkennzahl "
            "der Deutschen Telekom) vor der 0190-Nummer."));
    QFont small = notes->font();
    // The notes are drawn at 90 percent of the font size, for example 9 points from 10.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    notes->setFont(small);
    body->addSpacing(8);
    body->addWidget(notes);
    layout->addLayout(body);

    BtnCancel = AddSingleButtonRow(this, layout, QStringLiteral("Abbrechen"));

    connect(BtnConfirm, &QPushButton::clicked, this, &TFormEnterCreditCode::BtnConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormEnterCreditCode::Execute()
{
    ECode->clear();
    return DialogDriver::Exec(*this, "TFormEnterCreditCode");
}

std::string TFormEnterCreditCode::Code() const
{
    return FromQString(ECode->text());
}

void TFormEnterCreditCode::BtnConfirmClick()
{
    // Only an empty text is refused; a text of blanks passes, and Code returns it as typed.
    if (ECode->text().isEmpty()) {
        MsgBox().Error(11041);
        return;
    }
    accept();
}

} // namespace riz
