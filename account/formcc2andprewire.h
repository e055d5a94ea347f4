#pragma once

#include "account/cc2andprewire.h"
#include "widgets/valuefield.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace riz {

// Choosing an amount for a bank transfer (then the transfer form, filled in) or for a card
// payment (then the card's details).
class TFormCC2AndPreWire final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormCC2AndPreWire)

public:
    explicit TFormCC2AndPreWire(QWidget* parent = nullptr);
    // DialogDriver kind "TFormCC2AndPreWire"; accepted only by "OK" on the card page.
    int Execute(TCC2AndPreWire::TMode mode);

    TCC2AndPreWire& Logic() { return m_logic; }
    // The page on show: "SelectAmount", "PreWire" or "CC2".
    QString PageName() const;

    QLabel* LHeader = nullptr;
    QStackedWidget* Notebook = nullptr;
    // SelectAmount
    QLineEdit* EAmount = nullptr;
    QLabel* LMinimum = nullptr;    // "(mind. 5 Euro)"
    QLabel* LAmountHint = nullptr; // why the amount is refused
    // N, E, T, W, M, B, total discount, total credits: values a keyboard user reaches by Tab,
    // each named by its line's caption
    std::array<TValueField*, 8> LFigures{};
    TValueField* LExtraPercentage = nullptr; // the total discount as a percentage
    // The transfer discount's line: its label, percentage, value and unit.
    std::array<QWidget*, 4> LTransferLine{};
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnCancel = nullptr;
    // PreWire: recipient, account number, bank code, bank, currency, amount, purpose 1 and 2;
    // read-only fields under their captions, to be read, reached by Tab and copied
    std::array<TValueField*, 8> LTransfer{};
    QPushButton* BtnPreWireBack = nullptr;
    QPushButton* BtnClose = nullptr;
    // CC2
    TValueField* LCardAmount = nullptr;
    TValueField* LCardCredits = nullptr;
    QComboBox* CBCardType = nullptr;
    QLineEdit* ECardNumber = nullptr;
    QLineEdit* ECardOwner = nullptr;
    QLineEdit* EExpMonth = nullptr;
    QLineEdit* EExpYear = nullptr;
    QPushButton* BtnCardBack = nullptr;
    QPushButton* BtnCardOK = nullptr;

    void BtnNextClick();
    void BtnBackClick();
    void BtnCardOKClick();

private:
    QWidget* BuildSelectAmount();
    QWidget* BuildPreWire();
    QWidget* BuildCC2();
    void UpdateView();

    TCC2AndPreWire m_logic;
};

} // namespace riz
