#pragma once

#include "widgets/dateedit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace riz {
class TSortedListView;

// The account statement: the balance and the changes of the account, all of them or those of
// an interval of days.
class TFormCreditChanges final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormCreditChanges)

public:
    explicit TFormCreditChanges(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormCreditChanges"

    QLabel* LCredits = nullptr;
    QRadioButton* RBAll = nullptr;
    QRadioButton* RBInterval = nullptr;
    TDateEdit* DTPFrom = nullptr;
    TDateEdit* DTPTo = nullptr;
    TSortedListView* LVChanges = nullptr;
    QPushButton* BtnOK = nullptr;

    // Fills the list for the chosen rows; every change of the choice or a date runs it.
    void FillList();
};

} // namespace riz
