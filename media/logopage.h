#pragma once

#include "media/mediaselection.h"

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;
class QRadioButton;

namespace riz {

// What the logo page needs of the SMS page that holds it in its page stack.
class TSmsPageHost
{
public:
    virtual ~TSmsPageHost() = default;
    // Shows a page of the stack: "sms", "logo" or "ringtone".
    virtual void ShowSmsPage(const std::string& name) = 0;
    // Puts the state into "Kostenlose SMS" and "SMS formatieren" with their labels.
    virtual void ApplySendOptions(const TSendOptions& options) = 0;
    virtual bool FreeSmsChecked() const = 0;
    // Puts the text into the message field; the remaining-characters label follows (for an
    // empty text it shows CharsPerPart).
    virtual void SetMessageText(const std::string& text) = 0;
};

// The phone with the chosen logo on its display, 112 x 88, the logo at 20 / 27.
QPixmap PhonePicture();

// The page "logo" of the SMS area: a phone showing the chosen logo, its name, the kind to send
// it as ("Betreiberlogo" or "Gruppengrafik"), "Anderes Logo auswählen" and the way back to
// the text message.
class TLogoPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLogoPage)

public:
    explicit TLogoPage(TSmsPageHost& host, QWidget* parent = nullptr);

    // "Logos" on the page "sms" and "Anderes Logo auswählen": the logo catalog; a logo chosen
    // there becomes the one to send and this page shows it. True when one was chosen.
    bool ChooseLogo();
    // The chosen logo's name and picture.
    void ShowLogo();
    // The send options for the current selection.
    void SetSendOptions();
    // "Abbrechen / Zurück zum SMS-Versand": back to a plain text message on the page "sms".
    void Cancel();
    // The send flow calls this before it starts: for a logo or ringtone the kind of logo is
    // taken from the radio buttons and the confirmation text replaces the message text.
    // Returns that text; empty for a text message.
    std::string PrepareSend();
    // The send flow calls this after it loaded a queue entry or an organizer message into the
    // send values: a logo shows this page with its name, picture and kind; the send options
    // follow the selection in every case.
    void Restore();

    QLabel* ImagePhone = nullptr;
    QLabel* ImageLogo = nullptr;
    QLabel* LLogoName = nullptr;
    QRadioButton* RBOperatorLogo = nullptr;
    QRadioButton* RBGroupGraphic = nullptr;
    QPushButton* BtnOtherLogo = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void ShowPreview();

    TSmsPageHost& m_host;
};

} // namespace riz
