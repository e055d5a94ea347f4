#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace riz {

// The e-mail address and password of the logged-in profile; a new password is asked for on
// every change.
class TFormYAChangeEmail final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYAChangeEmail)

public:
    explicit TFormYAChangeEmail(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYAChangeEmail"

    QLineEdit* EEmailAddress = nullptr;
    QLineEdit* EOldPassword = nullptr;
    QLineEdit* ENewPassword = nullptr;
    QLineEdit* EPasswordRepetition = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();

    // Closing in any way drops what was not written.
    void done(int result) override;
};

} // namespace riz
