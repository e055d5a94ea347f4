/*
 * Asks whether to update, showing the running and the latest version, with a "don't ask again"
 * check box. Ask returns both choices; ModalHook can supply the answer, or refuse the dialog when
 * unattended.
 */
#include "shell/formnewversion.h"

#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "ui_formnewversion.h"
#include "widgets/dialogstyle.h"

namespace riz {

TFormNewVersion::TFormNewVersion(const std::string& own, const std::string& latest, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormNewVersion>())
{
    m_ui->setupUi(this);
    ApplyDialogStyle(this, m_ui->Banner);
    m_ui->LOwnVersion->setText(ToQString(own));
    m_ui->LNewVersion->setText(ToQString(latest));
    m_ui->CBDontAsk->setChecked(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TFormNewVersion::~TFormNewVersion() = default;

bool TFormNewVersion::DontAsk() const
{
    return m_ui->CBDontAsk->isChecked();
}

TNewVersionAnswer TFormNewVersion::Ask(const std::string& own, const std::string& latest,
                                       QWidget* parent)
{
    const char* kind = "TFormNewVersion";
    ModalHook::Note(kind, own + " -> " + latest);
    int answer = 0;
    std::string text;
    // Scripted: yes only for mrYes, and "don't ask" only when the accompanying text is "dontask".
    if (ModalHook::TakeAnswer(kind, answer, &text))
        return {answer == TMsgBox::mrYes, text == "dontask"};
    if (ModalHook::Unattended()) {
        ModalHook::ReportUnexpected({kind, own + " -> " + latest});
        // Unattended with no scripted answer: the default-constructed answer, with no dialog
        // shown.
        return {};
    }
    TFormNewVersion form(own, latest, parent);
    const bool yes = form.exec() == QDialog::Accepted;
    // The check box is read whether the dialog was accepted or declined.
    return {yes, form.DontAsk()};
}

} // namespace riz
