#pragma once

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace riz {

// Five friends to recommend the program to, each with name and e-mail address.
class TFormEarnSMS final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormEarnSMS)

public:
    explicit TFormEarnSMS(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormEarnSMS"

    std::array<QLineEdit*, 5> EName{};
    std::array<QLineEdit*, 5> EEmail{};
    QPushButton* BtnSend = nullptr;
    QPushButton* BtnCancel = nullptr;

    // "Abschicken": the dialog stays open either way.
    void BtnSendClick();
};

} // namespace riz
