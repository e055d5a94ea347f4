#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace riz {

class TNameChoice;

// One payment info, a credit card or a direct debit, edited in the scratch row; the kinds on
// offer follow the profile's home country.
class TFormYAPaymentInfo final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYAPaymentInfo)

public:
    explicit TFormYAPaymentInfo(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYAPaymentInfo"

    QRadioButton* RBCreditCard = nullptr;
    QRadioButton* RBDirectDebit = nullptr;
    QStackedWidget* Pages = nullptr; // "CC", "BEZ"
    QComboBox* CBCardType = nullptr;
    QLineEdit* ECardNumber = nullptr;
    QLineEdit* ENameOnCard = nullptr;
    QLineEdit* EExpMonth = nullptr;
    QLineEdit* EExpYear = nullptr;
    QLineEdit* EAccountOwner = nullptr;
    QLineEdit* EAccountNumber = nullptr;
    QLineEdit* EBankCode = nullptr;
    QLineEdit* EBankName = nullptr;
    TNameChoice* Name = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // An entry of a kind the home country does not offer: it can be looked at, not saved.
    bool Unusable() const { return m_unusable; }

    void BtnOKClick();

private:
    void FormShow();
    void KindChange();
    void UpdateProposal();

    bool m_unusable = false;
};

} // namespace riz
