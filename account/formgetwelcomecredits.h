#pragma once

#include "account/creditwelcome.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace riz {

// The welcome credits dialog: an explanation, the mobile number for the code, the code.
class TFormGetWelcomeCredits final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormGetWelcomeCredits)

public:
    // For the profile of this customer id (-1: the logged-in one).
    explicit TFormGetWelcomeCredits(int customerId = -1, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormGetWelcomeCredits"

    TWelcomeCredits& Logic() { return m_logic; }
    // The page on show: "page1", "page2" or "page3".
    QString PageName() const;

    QStackedWidget* Notebook = nullptr;
    QLineEdit* EArea = nullptr;
    QLineEdit* ENumber = nullptr;
    QCheckBox* CBResend = nullptr;
    QLineEdit* ECode = nullptr;
    QPushButton* BtnBack = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnNextClick();
    void BtnBackClick();
    // Closing without the code redeemed asks first.
    void reject() override;

private:
    void TakeFields();
    void UpdateView();

    TWelcomeCredits m_logic;
};

} // namespace riz
