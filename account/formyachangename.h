#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace riz {

// The general data of the logged-in profile: phones, birthday and language; gender and names
// are shown but cannot be changed here.
class TFormYAChangeName final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYAChangeName)

public:
    explicit TFormYAChangeName(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYAChangeName"

    QRadioButton* RBMale = nullptr;
    QRadioButton* RBFemale = nullptr;
    QLineEdit* EFirstName = nullptr;
    QLineEdit* ELastName = nullptr;
    QLineEdit* EHomePhone = nullptr;
    QLineEdit* EWorkPhone = nullptr;
    QLineEdit* ECellPhone = nullptr;
    QLineEdit* EFax = nullptr;
    QLineEdit* EBirthDay = nullptr;
    QLineEdit* EBirthMonth = nullptr;
    QLineEdit* EBirthYear = nullptr;
    QComboBox* CBLanguage = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();

    // Closing in any way drops what was not written.
    void done(int result) override;

private:
    void FormShow();
};

} // namespace riz
