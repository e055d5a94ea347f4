/*
 * Shows the reminder to back up the address book, with the date of the last change placed into a
 * loaded text. Ask builds the dialog, runs it through Execute and then stores the "Nicht mehr
 * erinnern" state in the application parameters whatever the answer, so Cancel with the box ticked
 * still turns the reminder off.
 */
#include "sms/formaskforaddrbooksaving.h"

#include "data/appparam.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "sms/addresswidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormAskForAddrBookSaving::TFormAskForAddrBookSaving(TDateTime lastChange, QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* body = SetUpAddressDialog(this, QStringLiteral("Adressbuch sichern?"),
                                           QStringLiteral("Adressbuch sichern:"));
    LText = new QLabel(ToQString(Format(LoadStr(51506), FormatShortDate(lastChange))), this);
    LText->setWordWrap(true);
    LText->setMinimumWidth(380);
    body->addWidget(LText);
    CBDoNotRemind = new QCheckBox(QStringLiteral("Nicht mehr erinnern"), this);
    body->addWidget(CBDoNotRemind);
    AddOkCancelRow(this, body, QStringLiteral("Sichern"), BtnSave, BtnCancel);
    connect(BtnSave, &QPushButton::clicked, this, &QDialog::accept);
}

int TFormAskForAddrBookSaving::Execute()
{
    return DialogDriver::Exec(*this, "TFormAskForAddrBookSaving");
}

bool TFormAskForAddrBookSaving::Ask(TDateTime lastChange)
{
    TFormAskForAddrBookSaving dialog(lastChange);
    // Any result other than Accepted counts as not saving, whichever way the dialog was closed.
    const bool save = dialog.Execute() == QDialog::Accepted;
    AppParam->SetDoNotRemindSaving(dialog.CBDoNotRemind->isChecked());
    return save;
}

} // namespace riz
