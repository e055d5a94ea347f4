#pragma once

#include "sms/contactrules.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace riz {

// "Kontakt bearbeiten": name, e-mail, birthday (day, month, year or "Jahr unbekannt") and the
// three phone numbers of one contact. OK checks them (name, birthday, a name taken by another
// contact or list, a mobile number that cannot be read) and closes only when they may be
// stored; the caller stores them.
class TFormContactProperties final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormContactProperties)

public:
    enum TMode
    {
        cmNew,   // a new contact: its name must not exist yet
        cmChange // a contact being changed: its own name (in any case) may stay
    };

    TFormContactProperties(TMode mode, const TContactValues& values, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormContactProperties"

    // Runs the dialog over the values; true on OK, with the values as the user left them. The
    // send flow calls it in new mode with the mobile number filled in.
    static bool EditContact(TMode mode, TContactValues& values);

    // The values after OK.
    const TContactValues& Values() const { return m_values; }

    QLineEdit* EName = nullptr;
    QLineEdit* EEmail = nullptr;
    QLineEdit* EDay = nullptr;
    QLineEdit* EMonth = nullptr;
    QLineEdit* EYear = nullptr;
    QCheckBox* CBYearUnknown = nullptr;
    QLineEdit* ECellPhone = nullptr;
    QLineEdit* EHomePhone = nullptr;
    QLineEdit* EWorkPhone = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
    void CBYearUnknownClick();

private:
    TMode m_mode;
    std::string m_previousName;
    TContactValues m_values;
};

} // namespace riz
