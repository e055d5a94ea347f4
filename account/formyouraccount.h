#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace riz {

// "Ihr Konto": the doors to the general data, e-mail and password, addresses and payment
// infos of the logged-in profile, "Passwort merken", and the reload from the server.
class TFormYourAccount final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYourAccount)

public:
    explicit TFormYourAccount(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYourAccount"

    QPushButton* BtnChangeName = nullptr;
    QPushButton* BtnChangeEmail = nullptr;
    QPushButton* BtnChangeAddresses = nullptr;
    QPushButton* BtnChangePayment = nullptr;
    QCheckBox* CBRememberPassword = nullptr;
    QPushButton* BtnRefresh = nullptr;
    QPushButton* BtnClose = nullptr;

    void BtnChangeNameClick();
    void BtnChangeEmailClick();
    void BtnChangeAddressesClick();
    void BtnChangePaymentClick();
    void CBRememberPasswordClick(bool checked);
    void BtnRefreshClick();

private:
    void FormShow();
};

// The window while it is open, else null.
extern TFormYourAccount* FormYourAccount;

// The tray item "Ihr Konto...": opens the window; does nothing while it is open or when
// nobody is logged in.
void ShowYourAccount(QWidget* parent = nullptr);

} // namespace riz
