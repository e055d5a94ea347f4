#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace riz {

class TNameChoice;

// One postal address of the profile, edited in the current address row: street, country with
// a page of fields each for Germany and the USA, the name, and the bill-address mark.
class TFormYACustomerAddress final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYACustomerAddress)

public:
    explicit TFormYACustomerAddress(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYACustomerAddress"

    QLineEdit* EStreet1 = nullptr;
    QLineEdit* EStreet2 = nullptr;
    QComboBox* CBCountry = nullptr;
    QStackedWidget* Pages = nullptr; // "de", "us"
    QLineEdit* EPostalCodeDE = nullptr;
    QLineEdit* ECityDE = nullptr;
    QLineEdit* ECityUS = nullptr;
    QLineEdit* EStateUS = nullptr;
    QLineEdit* EPostalCodeUS = nullptr;
    TNameChoice* Name = nullptr;
    QCheckBox* CBBillAddress = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // "de" for "Deutschland", "us" for any other choice.
    std::string CountryCode() const;

    void BtnOKClick();

private:
    void FormShow();
    void CountryChange();
    void UpdateProposal();
    void BillAddressClick(bool checked);
    void Mirror(QLineEdit* from, QLineEdit* to);

    bool m_billAddressLocked = false;
};

} // namespace riz
