#pragma once

#include "sms/sendflow.h"

#include <QDialog>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace riz {

// "Sendefehler": the receivers a send did not reach, sorted by name; a click on one shows
// the text of its result code under "Fehlerbeschreibung:".
class TFormSendErrors final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSendErrors)

public:
    explicit TFormSendErrors(const std::vector<TSendError>& errors, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormSendErrors"

    static void ShowErrors(const std::vector<TSendError>& errors);

    QTreeWidget* LVReceivers = nullptr;
    QPlainTextEdit* MDescription = nullptr;
    QPushButton* BtnClose = nullptr;
};

} // namespace riz
