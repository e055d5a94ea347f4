#pragma once

#include "account/creditspage.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace riz {

// The "Credits" tab's contents: the widgets over TCreditsPage. User input goes to the page's
// handlers; after each, UpdateView puts the page's state on the widgets.
class TFormCreditsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormCreditsPage)

public:
    explicit TFormCreditsPage(QWidget* parent = nullptr);
    ~TFormCreditsPage() override;

    TCreditsPage& Page() { return m_page; }
    void UpdateView();

    // The steps the SMS page's refresh runs, and its "Kontostand" button.
    void UpdateCreditLabel();
    void UpdatePaymentChoices(); // loads the payment options first when none are known

    QLabel* LCredits = nullptr;
    QPushButton* BtnRefreshAccount = nullptr;
    QPushButton* BtnAccountStatement = nullptr;
    QPushButton* BtnPriceList = nullptr;
    QPushButton* BtnMassDiscount = nullptr;
    // In the order of TCreditsPage::TChoice.
    std::array<QRadioButton*, TCreditsPage::pcCount> RBPayBy{};
    std::array<QLabel*, TCreditsPage::pcCount> LInfoPayBy{};
    QLabel* LDiscountPreWire = nullptr;
    QLabel* LDiscountCC = nullptr;
    QPushButton* BtnSelectPaymentNext = nullptr;
    QPushButton* BtnEarnSMS = nullptr;

private:
    template <typename F> void Handle(F&& handler)
    {
        handler();
        UpdateView();
    }

    TCreditsPage m_page;
    QButtonGroup* m_payByGroup = nullptr;
};

// The credits page while it exists.
TFormCreditsPage* FormCreditsPage();

} // namespace riz
