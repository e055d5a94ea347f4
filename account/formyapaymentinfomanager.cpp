/*
 * Lists the profile's payment infos by name. New, Change and Delete each call a paymentinfos
 * function and refill the list only when it reports success. New and Change pass RunPaymentDialog
 * as a callback, so the edit dialog runs inside those functions.
 */
#include "account/formyapaymentinfomanager.h"

#include "account/formyapaymentinfo.h"
#include "account/paymentinfos.h"
#include "platform/widgets/dialogdriver.h"

#include <QPushButton>

namespace riz {

TFormYAPaymentInfoManager::TFormYAPaymentInfoManager(QWidget* parent) : QDialog(parent)
{
    SetUpNameListDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Zahlungsdaten ändern"),
                        QStringLiteral("Ihre Zahlungsdaten"), QStringLiteral("Neu"), Controls);
    connect(Controls.BtnNew, &QPushButton::clicked, this, &TFormYAPaymentInfoManager::BtnNewClick);
    connect(Controls.BtnChange, &QPushButton::clicked, this,
            &TFormYAPaymentInfoManager::BtnChangeClick);
    connect(Controls.BtnDelete, &QPushButton::clicked, this,
            &TFormYAPaymentInfoManager::BtnDeleteClick);
}

int TFormYAPaymentInfoManager::Execute()
{
    FillNameList(Controls.List, PaymentInfoNames());
    return DialogDriver::Exec(*this, "TFormYAPaymentInfoManager");
}

bool TFormYAPaymentInfoManager::RunPaymentDialog()
{
    // A fresh dialog for each call, so state such as the unusable mark never carries over; only an
    // accepted dialog counts as success.
    TFormYAPaymentInfo form(this);
    return form.Execute() == QDialog::Accepted;
}

void TFormYAPaymentInfoManager::BtnNewClick()
{
    if (NewPaymentInfo([this] { return RunPaymentDialog(); }))
        FillNameList(Controls.List, PaymentInfoNames());
}

void TFormYAPaymentInfoManager::BtnChangeClick()
{
    std::string name;
    // Change runs only when ChosenListName yields a selected name, passing it message number
    // 10891.
    if (ChosenListName(Controls.List, 10891, name) &&
        ChangePaymentInfo(name, [this] { return RunPaymentDialog(); }))
        FillNameList(Controls.List, PaymentInfoNames());
}

void TFormYAPaymentInfoManager::BtnDeleteClick()
{
    std::string name;
    // Delete follows the same rule: a name must be chosen first, and the list is refilled only
    // after a successful delete.
    if (ChosenListName(Controls.List, 10891, name) && DeletePaymentInfo(name))
        FillNameList(Controls.List, PaymentInfoNames());
}

} // namespace riz
