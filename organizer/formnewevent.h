#pragma once

#include "organizer/reminderevents.h"

#include "widgets/dateedit.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace riz {

// The dialog for one event: its date and time, how long before it to remind (one of the choices
// or a text of the user's own) and what to remind of. "OK" keeps the dialog open with an error
// while the entry is not fine (CheckEventEntry).
class TFormNewEvent final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormNewEvent)

public:
    static constexpr int kMaxDescription = 200;

    explicit TFormNewEvent(QWidget* parent = nullptr);

    // Shows the event; on "OK" the values hold what was entered (times in whole minutes). The
    // dialog's result; DialogDriver kind "TFormNewEvent".
    int Execute(TEventValues& event);

    TDateEdit* DPDate = nullptr;
    QTimeEdit* TPTime = nullptr;
    QComboBox* CBRemindBefore = nullptr;
    QPlainTextEdit* MDescription = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();

private:
    void Show(const TEventValues& event);
    void DescriptionChanged();

    TEventValues m_values;
};

} // namespace riz
