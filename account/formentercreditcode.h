#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace riz {

// Asks for the credit code that the 0190 service number announced.
class TFormEnterCreditCode final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormEnterCreditCode)

public:
    // The service number to call and the price of the call in DM.
    TFormEnterCreditCode(const std::string& number, double price, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormEnterCreditCode"
    std::string Code() const;

    QLineEdit* ECode = nullptr;
    QPushButton* BtnConfirm = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnConfirmClick();
};

} // namespace riz
