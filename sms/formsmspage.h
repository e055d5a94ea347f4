#pragma once

#include "sms/smspage.h"
#include "widgets/dateedit.h"

#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;

namespace riz {

// The SMS tab's contents: the widgets over TSMSPage. User input goes to the page's handlers;
// after each, UpdateView puts the page's state on the widgets.
class TFormSMSPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSMSPage)

public:
    explicit TFormSMSPage(QWidget* parent = nullptr);
    ~TFormSMSPage() override;

    TSMSPage& Page() { return m_page; }
    // Shows the page's state; call it after changing the page from outside its own events.
    void UpdateView();

    // The main window's hooks.
    void RefreshSMSPage();
    void ResetSMSPage();
    void BtnSendClick();

    // A page of the stack: "sms", "logo" or "ringtone" (the last two for the media part).
    QWidget* StackPage(const std::string& name) const;

    // The receiver field and the buttons of the tab.
    QPushButton* BtnTo = nullptr;
    QLineEdit* EReceiver = nullptr;
    QPushButton* BtnSend = nullptr;
    QPushButton* BtnReset = nullptr;
    QPushButton* BtnSendQueue = nullptr;
    QLabel* LQueueCount = nullptr;
    QPushButton* BtnOrganizer = nullptr;
    QPushButton* BtnSMSStatement = nullptr;
    // Sender.
    QRadioButton* RBMySelf = nullptr;
    QRadioButton* RBOtherSender = nullptr;
    QLineEdit* EOtherSender = nullptr;
    QLabel* LWhatNow = nullptr;
    // The stack and its page "sms".
    QStackedWidget* Notebook = nullptr;
    QPlainTextEdit* MMessage = nullptr;
    QLabel* LLeft = nullptr;
    QLabel* LSMSCount = nullptr;
    QLabel* LCost = nullptr;
    QPushButton* BtnLogos = nullptr;
    QPushButton* BtnSounds = nullptr;
    QPushButton* BtnTexts = nullptr;
    // Options with their "?" links.
    QCheckBox* CBDontCutLastWord = nullptr;
    QCheckBox* CBFree = nullptr;
    QLabel* LFree = nullptr;
    QCheckBox* CBQueue = nullptr;
    QLabel* LHelpDontCutLastWord = nullptr;
    QLabel* LHelpFree = nullptr;
    QLabel* LHelpQueue = nullptr;
    // Send time.
    QRadioButton* RBNow = nullptr;
    QRadioButton* RBLater = nullptr;
    TDateEdit* DSendDate = nullptr;
    QTimeEdit* TSendTime = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPageSMS(QWidget* page);
    void Connect();
    // Names and descriptions for screen readers where the page shows none beside a control.
    void NameControls();
    void MessageTyped();
    void SendTimeEdited();
    // Runs a handler of the page and shows what it changed.
    template <typename F> void Handle(F&& handler)
    {
        handler();
        UpdateView();
    }

    TSMSPage m_page;
    // The message as the field holds it, in the page's form (CR LF line breaks).
    std::string m_shownMessage;
    // The send time the pickers show.
    TDateTime m_shownSendDateTime = -1;
};

// The SMS page while it exists.
TFormSMSPage* FormSMSPage();

} // namespace riz
