/*
 * Asks for a folder name in a modal dialog. A queued ModalHook answer, when there is one, stands
 * in for the dialog. Cancelling clears the field and leaves the caller's name untouched.
 */
#include "organizer/formrenamefolder.h"

#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dialogstyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

namespace {
constexpr const char* kKind = "TFormRenameFolder";
} // namespace

TFormRenameFolder::TFormRenameFolder(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpBannerDialog(this, QStringLiteral("Parvion RIZ Avivaze"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 8, 16, 8);
    auto* heading = new QLabel(QString::fromUtf8("Name wählen:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    body->addWidget(heading);
    body->addWidget(new QLabel(QStringLiteral("Geben Sie bitte einen Namen ein:"), this));
    EName = new QLineEdit(this);
    EName->setObjectName(QStringLiteral("EName"));
    body->addWidget(EName);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Wired to the overridden reject, as Escape is by QDialog, so both ways of cancelling clear
    // the field.
    connect(BtnCancel, &QPushButton::clicked, this, &TFormRenameFolder::reject);
}

void TFormRenameFolder::reject()
{
    EName->clear();
    QDialog::reject();
}

void TFormRenameFolder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base showEvent, so the preset name is focused and selected and typing
    // replaces it.
    EName->setFocus();
    EName->selectAll();
}

bool AskFolderName(std::string& name)
{
    int answer = 0;
    std::string text;
    // With a queued answer no dialog is shown. The offered name is noted, and only an Accepted
    // answer overwrites it with the queued text.
    if (ModalHook::TakeAnswer(kKind, answer, &text)) {
        ModalHook::Note(kKind, name);
        if (answer != QDialog::Accepted)
            return false;
        name = text;
        return true;
    }
    // Over the window that asks, the organizer.
    TFormRenameFolder dialog(QApplication::activeModalWidget());
    dialog.EName->setText(ToQString(name));
    if (DialogDriver::Exec(dialog, kKind) != QDialog::Accepted)
        return false;
    // name is written only on OK; on cancel the caller keeps its value.
    name = FromQString(dialog.EName->text());
    return true;
}

} // namespace riz
