/*
 * Asks the user for the registration code sent to them by e-mail and retries until the service
 * accepts a well-formed code, the user cancels, or the user declines another try. A link in the
 * dialog runs task 50434 to send the code again. ConfirmRegistration builds a fresh dialog each
 * round. It stores whatever was typed in DataModuleCust->RegistrationCode before it looks at the
 * dialog's result.
 */
#include "account/formconfirmregistration.h"

#include "account/accountui.h"
#include "account/registrationchecks.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormConfirmRegistration::TFormConfirmRegistration(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(
        this, QString::fromUtf8("Parvion RIZ Avivaze - Bestätigungscode eingeben"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* intro = new QLabel(
        QString::fromUtf8("Geben Sie bitte den Registrierungscode ein, den wir Ihnen per E-Mail "
                          "gesendet haben:"),
        this);
    intro->setWordWrap(true);
    body->addWidget(intro);
    ECode = new QLineEdit(this);
    // 29 characters: five groups of five and four hyphens, as the pattern label below shows.
    ECode->setMaxLength(29);
    body->addWidget(ECode);
    body->addWidget(new QLabel(QStringLiteral("(XXXXX-XXXXX-XXXXX-XXXXX-XXXXX)"), this));
    body->addWidget(new QLabel(QString::fromUtf8("Bestätigungscode vergessen?"), this));
    body->addWidget(MakeLinkLabel(this, QStringLiteral(" und wir mailen ihn Ihnen zu!"),
                                  [this] { SendCodeAgainClick(); }));
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    // OK stays disabled until the field holds any text.
    BtnOK->setEnabled(false);
    connect(ECode, &QLineEdit::textChanged, this,
            [this](const QString& t) { BtnOK->setEnabled(!t.isEmpty()); });
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormConfirmRegistration::Execute()
{
    return DialogDriver::Exec(*this, "TFormConfirmRegistration");
}

void TFormConfirmRegistration::SendCodeAgainClick()
{
    int result = 0;
    // The confirmation appears only when the task finished (1); a cancelled run shows nothing.
    if (RunAccountTask(50434, result) == 1)
        MsgBox().Info(Format(LoadStr(30213), DataModuleCust->LoggedInEmail));
}

bool ConfirmRegistration()
{
    for (;;) {
        TFormConfirmRegistration form;
        const int r = form.Execute();
        const std::string code = FromQString(form.ECode->text());
        // Stored even when the dialog was cancelled, since this comes before the result check.
        DataModuleCust->RegistrationCode = code;
        if (r != QDialog::Accepted)
            return false;
        // A code of the wrong form never goes to the service.
        if (!IsRegistrationCodeForm(code)) {
            MsgBox().Error(10701);
            continue;
        }
        int result = 0;
        // A cancelled task ends the loop with false; no retry question is asked.
        if (RunAccountTask(50432, result) != 1)
            return false;
        if (result == 0)
            return true;
        // Any non-zero result asks whether to try again. "No" gives false, and "Yes" opens a new,
        // empty dialog.
        if (!MsgBox().Question(20401, /*yesIsSafe=*/true))
            return false;
    }
}

} // namespace riz
