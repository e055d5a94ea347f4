/*
 * Builds the volume discount dialog: two radio buttons for prices with or without VAT, a list of
 * discount rows, and an OK button. FillList clears the list and refills it from MassDiscountLines.
 * That call gets the discount rows, the SMS price, the VAT rate, and whether gross prices are
 * chosen. A click on either radio button runs FillList again. Column 0 has no heading and no text,
 * and the six texts of each line go into columns 1 to 6.
 */
#include "account/formmassdiscount.h"

#include "account/accountui.h"
#include "account/creditfigures.h"
#include "data/appparam.h"
#include "data/credits.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/sortedlistview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace riz {

TFormMassDiscount::TFormMassDiscount(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(this, QStringLiteral("RIZ Avivaze - Mengenrabatt"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* kinds = new QHBoxLayout();
    // Both captions carry the VAT rate from AppParam.
    RBGross = new QRadioButton(ToQString(FormatLocal(LoadStr(52052), {AppParam->fVAT})), this);
    RBNet = new QRadioButton(ToQString(FormatLocal(LoadStr(52053), {AppParam->fVAT})), this);
    RBGross->setChecked(true);
    kinds->addWidget(RBGross);
    kinds->addWidget(RBNet);
    kinds->addStretch();
    body->addLayout(kinds);

    LVDiscounts = new TSortedListView(this);
    LVDiscounts->setAccessibleName(LoadQStr(53017));
    LVDiscounts->setHeaderLabels({QString(), QStringLiteral("ab Betrag"), QStringLiteral("(in DM)"),
                                  QStringLiteral("Credits-Zugabe"), QStringLiteral("Credits"),
                                  QStringLiteral("Preis pro SMS"), QStringLiteral("(in DM)")});
    LVDiscounts->SetDataColumn(0);
    // Clicking a heading does not re-sort, so the rows keep the order MassDiscountLines gives
    // them.
    LVDiscounts->SetSortOnColumnClick(false);
    LVDiscounts->setMinimumSize(560, 150);
    body->addWidget(LVDiscounts);
    layout->addLayout(body);

    BtnOK = AddSingleButtonRow(this, layout, QStringLiteral("OK"));
    BtnOK->setDefault(true);

    // clicked fires on the user's clicks, not when setChecked is called in code, so the list is
    // refilled when the user chooses.
    connect(RBGross, &QRadioButton::clicked, this, &TFormMassDiscount::FillList);
    connect(RBNet, &QRadioButton::clicked, this, &TFormMassDiscount::FillList);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    FillList();
}

int TFormMassDiscount::Execute()
{
    return DialogDriver::Exec(*this, "TFormMassDiscount");
}

void TFormMassDiscount::FillList()
{
    LVDiscounts->clear();
    for (const TMassDiscountLine& line : MassDiscountLines(DiscountRows(), AppParam->iSMSPrice,
                                                           AppParam->fVAT, RBGross->isChecked())) {
        auto* item = new QTreeWidgetItem(LVDiscounts);
        const std::string cells[] = {line.Amount,  line.AmountDM, line.Percentage,
                                     line.Credits, line.Price,    line.PriceDM};
        // cells[c] goes to column c + 1, for example Amount to column 1 and PriceDM to column 6.
        for (int c = 0; c < 6; ++c) {
            item->setText(c + 1, ToQString(cells[c]));
            item->setTextAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Column 0 keeps its size; columns 1 to 6 are fitted to their contents after each fill.
    for (int c = 1; c < LVDiscounts->columnCount(); ++c)
        LVDiscounts->resizeColumnToContents(c);
}

} // namespace riz
