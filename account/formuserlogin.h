#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace riz {

// The local password prompt for a profile whose password is not remembered, or whose
// remembered password the secret store cannot give. "Passwort merken" starts as the profile has
// it. An empty stored password (the store could not give it) leaves nothing to compare with
// here: the password typed is checked at the service before the prompt closes.
class TFormUserLogin final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormUserLogin)

public:
    TFormUserLogin(const std::string& email, const std::string& storedPassword,
                   bool rememberPassword = false, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormUserLogin"

    QLabel* LEmail = nullptr;
    QLineEdit* EditPassword = nullptr;
    QCheckBox* CBRememberPassword = nullptr;
    QPushButton* BtnLogin = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnLoginClick();
    void ForgotPasswordClick();

private:
    bool PasswordAcceptedByService(const std::string& typed);

    std::string m_email;
    std::string m_password;
};

} // namespace riz
