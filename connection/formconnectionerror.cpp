/*
 * Builds the connection-problem dialog and maps its buttons to the results 1 and 2 through done().
 * The two configure buttons end the dialog with 1 only when they changed the settings; otherwise
 * it stays open for another choice. Execute picks its path in a fixed order: a queued test driver,
 * then a scripted ModalHook answer, then an unattended run counted as cancel, and only then a real
 * modal exec.
 */
#include "connection/formconnectionerror.h"

#include "connection/formautodetectinternetconnection.h"
#include "connection/formsettings.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormConnectionError::TFormConnectionError(QWidget* parent) : QDialog(parent)
{
    // The banner strip on top, as on every dialog of the program.
    QVBoxLayout* outer =
        SetUpBannerDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Verbindungsproblem"));
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(12, 4, 12, 4);
    outer->addLayout(layout);
    LabelError = new QLabel(this);
    QFont bold = LabelError->font();
    bold.setBold(true);
    LabelError->setFont(bold);
    LabelError->setWordWrap(true);
    layout->addWidget(LabelError);
    auto text = [&](const char* utf8) {
        auto* l = new QLabel(QString::fromUtf8(utf8), this);
        l->setWordWrap(true);
        layout->addWidget(l);
    };
    text("Dies kann zwei mögliche Ursachen haben:");
    text("1)  Sie sind nicht mit dem Internet verbunden...");
    text("In diesem Fall stellen Sie bitte eine Verbindung zum Internet her und klicken Sie auf "
         "\"Wiederholen\"!");
    BtnRetry = new QPushButton(QStringLiteral("Wiederholen"), this);
    layout->addWidget(BtnRetry, 0, Qt::AlignLeft);
    text("2)  Sie sind verbunden, aber verwenden einen Proxy...");
    text("In diesem Fall klicken Sie auf \"Automatisch konfigurieren\" oder, falls dieses nicht "
         "funktioniert, auf \"Manuell konfigurieren\"");
    auto* configRow = new QHBoxLayout();
    BtnAutoConfig = new QPushButton(QStringLiteral("Automatisch konfigurieren"), this);
    BtnManualConfig = new QPushButton(QStringLiteral("Manuell konfigurieren"), this);
    // A settings dialog that is open already (the task runs from it) cannot open again.
    BtnManualConfig->setEnabled(FormSettings == nullptr);
    configRow->addWidget(BtnAutoConfig);
    configRow->addWidget(BtnManualConfig);
    configRow->addStretch();
    layout->addLayout(configRow);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    layout->addWidget(BtnCancel, 0, Qt::AlignRight);
    // These are the values done() returns from exec, and Execute maps them.
    connect(BtnRetry, &QPushButton::clicked, this, [this] { done(1); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(BtnAutoConfig, &QPushButton::clicked, this, [this] { BtnAutoConfigClick(); });
    connect(BtnManualConfig, &QPushButton::clicked, this, [this] { BtnManualConfigClick(); });
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormConnectionError::SetErrorText(const std::string& text)
{
    LabelError->setText(ToQString(text));
}

void TFormConnectionError::BtnAutoConfigClick()
{
    // AutoConfigureConnection has already stored the port and proxy it found, so a retry uses them
    // at once. A cancelled search leaves this dialog open.
    if (AutoConfigureConnection())
        done(1);
}

void TFormConnectionError::BtnManualConfigClick()
{
    // The connection's own tab: that is what the user came to set.
    if (TFormSettings::ShowSettings(TFormSettings::tsConnection) == QDialog::Accepted)
        done(1);
}

int TFormConnectionError::Execute()
{
    // The text is read before the branches, so every path reports the same prompt to the hook.
    const std::string text = FromQString(LabelError->text());
    // A test that clicks the buttons queues a driver; DialogDriver records the prompt then.
    if (DialogDriver::HasPending("TFormConnectionError"))
        return DialogDriver::Exec(*this, "TFormConnectionError") == 1 ? 1 : 2;
    ModalHook::Note("TFormConnectionError", text);
    int answer = 0;
    // A scripted answer is returned as it is, without being mapped to 1 or 2.
    if (ModalHook::TakeAnswer("TFormConnectionError", answer))
        return answer;
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({"TFormConnectionError", text});
        // With nobody to answer and no script, the prompt is reported and treated as cancel
        // instead of blocking.
        return 2;
    }
    // Escape or the window's close makes exec return 0, which also maps to 2.
    return exec() == 1 ? 1 : 2;
}

int TFormConnectionError::ShowFor(const std::string& errorText)
{
    // Each call builds a fresh dialog, so no state carries over from an earlier error.
    TFormConnectionError form;
    form.SetErrorText(errorText);
    return form.Execute();
}

} // namespace riz
