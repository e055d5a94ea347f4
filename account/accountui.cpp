/*
 * Builds the shared parts of the account dialogs and runs account tasks through a replaceable
 * runner. Each new widget gets the dialog as its parent, and each button row is added to the
 * dialog's layout, so the dialog owns them. The runner is a function-local static std::function.
 * While it is empty, every run falls back to the communication screen and reads its ResultCode
 * after Execute.
 */
#include "account/accountui.h"

#include "account/formconfirmregistration.h"
#include "tasks/communicationscreen.h"
#include "widgets/dialogstyle.h"
#include "widgets/linklabel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

QVBoxLayout* SetUpAccountDialog(QDialog* dialog, const QString& caption)
{
    return SetUpBannerDialog(dialog, caption);
}

QLabel* MakeLinkLabel(QDialog* dialog, const QString& tail, std::function<void()> onClick)
{
    // The tail is HTML-escaped because the label renders rich text, so only the fixed prefix
    // carries markup.
    auto* label = new TLinkLabel(
        QStringLiteral("Klicken Sie <a href=\"#\">hier</a>") + tail.toHtmlEscaped(), dialog);
    label->setTextFormat(Qt::RichText);
    // Any activation calls onClick, whatever the link target. Using the dialog as context drops
    // the connection when the dialog is destroyed.
    QObject::connect(label, &QLabel::linkActivated, dialog,
                     [onClick](const QString&) { onClick(); });
    return label;
}

void AddButtonRow(QDialog* dialog, QVBoxLayout* layout, const QString& okText, QPushButton*& ok,
                  QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    ok = new QPushButton(okText, dialog);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(buttons);
}

QPushButton* AddSingleButtonRow(QDialog* dialog, QVBoxLayout* layout, const QString& text)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* button = new QPushButton(text, dialog);
    buttons->addWidget(button);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(buttons);
    return button;
}

TRunTask& AccountTaskRunner()
{
    static TRunTask runner;
    return runner;
}

int RunAccountTask(int taskId, int& resultCode)
{
    if (AccountTaskRunner())
        return AccountTaskRunner()(taskId, resultCode);
    const int r = CommunicationScreen().Execute(taskId);
    resultCode = CommunicationScreen().ResultCode;
    return r;
}

int RunTaskConfirmingRegistration(int taskId, int& resultCode)
{
    // Repeats only while the run completes with result 5 and ConfirmRegistration returns true. Any
    // other outcome returns this run's value, with resultCode as that run set it.
    for (;;) {
        const int r = RunAccountTask(taskId, resultCode);
        if (r != 1 || resultCode != 5 || !ConfirmRegistration())
            return r;
    }
}

} // namespace riz
