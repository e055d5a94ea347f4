#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace riz {

class TSortedListView;

// The mass discounts as a table of amounts, extra credits and the price of one SMS, with or
// without VAT.
class TFormMassDiscount final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormMassDiscount)

public:
    explicit TFormMassDiscount(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormMassDiscount"

    QRadioButton* RBGross = nullptr;
    QRadioButton* RBNet = nullptr;
    TSortedListView* LVDiscounts = nullptr;
    QPushButton* BtnOK = nullptr;

    // Fills the list for the chosen kind of prices.
    void FillList();
};

} // namespace riz
