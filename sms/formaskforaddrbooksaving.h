#pragma once

#include "platform/datetime.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace riz {

// "Adressbuch sichern?": the reminder to back the address book up, with "Nicht mehr
// erinnern". Whatever the answer, the box's state is stored as bDoNotRemindSaving.
class TFormAskForAddrBookSaving final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAskForAddrBookSaving)

public:
    explicit TFormAskForAddrBookSaving(TDateTime lastChange, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormAskForAddrBookSaving"

    // Shows the reminder for the date of the last change; true when "Sichern" was chosen.
    static bool Ask(TDateTime lastChange);

    QLabel* LText = nullptr;
    QCheckBox* CBDoNotRemind = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;
};

} // namespace riz
