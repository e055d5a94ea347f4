#include "account/formuserlogin.h"

#include "account/accountui.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormUserLogin::TFormUserLogin(const std::string& email, const std::string& storedPassword,
                               bool rememberPassword, QWidget* parent)
    : QDialog(parent), m_email(email), m_password(storedPassword)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Anmeldung"));
    auto* form = new QFormLayout();
    form->setContentsMargins(12, 4, 12, 4);
    LEmail = new QLabel(ToQString(email), this);
    EditPassword = new QLineEdit(this);
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setMaxLength(100);
    form->addRow(QStringLiteral("E-Mail-Adresse:"), LEmail);
    if (storedPassword.empty()) {
        // Asked although it may be remembered: say why.
        auto* note = new QLabel(
            QString::fromUtf8("Ihr gespeichertes Passwort ist zur Zeit nicht verfügbar (z.B. weil "
                              "der Schlüsselbund gesperrt ist).  Geben Sie es bitte ein."),
            this);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("LPasswordUnavailable"));
        form->addRow(QString(), note);
    }
    form->addRow(QStringLiteral("Kennwort:"), EditPassword);
    CBRememberPassword = new QCheckBox(QStringLiteral("Passwort merken"), this);
    CBRememberPassword->setChecked(rememberPassword);
    form->addRow(QString(), CBRememberPassword);
    form->addRow(
        QString(),
        new QLabel(QString::fromUtf8("(Dies können Sie unter \"Einstellungen\" ändern)"), this));
    form->addRow(QString(), new QLabel(QStringLiteral("Passwort vergessen?"), this));
    form->addRow(QString(), MakeLinkLabel(this, QStringLiteral(", wir mailen es Ihnen zu!"),
                                          [this] { ForgotPasswordClick(); }));
    layout->addLayout(form);
    AddButtonRow(this, layout, QStringLiteral("Anmelden"), BtnLogin, BtnCancel);
    connect(BtnLogin, &QPushButton::clicked, this, &TFormUserLogin::BtnLoginClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormUserLogin::Execute()
{
    return DialogDriver::Exec(*this, "TFormUserLogin");
}

void TFormUserLogin::BtnLoginClick()
{
    const std::string typed = PasswordFromQString(EditPassword->text());
    // Without a stored password there is nothing to compare with; the service checks it.
    if (m_password.empty() && typed.empty()) {
        MsgBox().Error(10602);
        return;
    }
    if (!m_password.empty() && typed != m_password) {
        MsgBox().Error(10302);
        return;
    }
    if (m_password.empty() && !PasswordAcceptedByService(typed))
        return;
    accept();
}

bool TFormUserLogin::PasswordAcceptedByService(const std::string& typed)
{
    // The service checks it, as the login of an existing member does: with the balance, which
    // logs in with the profile's address and this password. Refused login data: 10609, and the
    // prompt stays. Without an answer (no connection, cancelled) the password is taken for this
    // run, so that the program still works offline; the first task then tells.
    Credentials().SetSessionPassword(m_email, typed);
    int result = 0;
    if (RunAccountTask(50452, result) == 1 && result == 11) {
        Credentials().SetSessionPassword(m_email, std::string());
        MsgBox().Error(10609);
        return false;
    }
    return true;
}

void TFormUserLogin::ForgotPasswordClick()
{
    DataModuleCust->PasswordRequestEmail = m_email;
    int result = 0;
    if (RunAccountTask(50431, result) == 1)
        MsgBox().Info(30201);
}

} // namespace riz
