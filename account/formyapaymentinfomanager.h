#pragma once

#include "account/yaforms.h"

#include <QDialog>

namespace riz {

// The list of the profile's payment infos (cards and direct debits) with "Neu", "Ändern" and
// "Löschen".
class TFormYAPaymentInfoManager final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormYAPaymentInfoManager)

public:
    explicit TFormYAPaymentInfoManager(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormYAPaymentInfoManager"

    TNameListControls Controls; // List, BtnNew, BtnChange, BtnDelete, BtnClose

    void BtnNewClick();
    void BtnChangeClick();
    void BtnDeleteClick();

private:
    bool RunPaymentDialog();
};

} // namespace riz
