/*
 * Builds the pieces the account dialogs share: labels and edits, the list dialog with "Ändern",
 * "Löschen", "Schließen" and a caller-named new button, and TNameChoice, a choice between a
 * proposed and a typed name. Widgets are created with a parent, so Qt deletes them with their
 * dialog. Text turns an edit back into a std::string, taking the password conversion for edits
 * that hide their text.
 */
#include "account/yaforms.h"

#include "account/accountui.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "widgets/themecolours.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace riz {

QLabel* MakeHeading(QWidget* parent, const QString& text)
{
    auto* heading = new QLabel(text, parent);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

QLabel* MakeNote(QWidget* parent, const QString& text)
{
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    return note;
}

QLineEdit* MakeEdit(QWidget* parent, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    // Zero or below leaves the edit's own limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

void SetEditEnabled(QLineEdit* edit, bool enabled)
{
    edit->setEnabled(enabled);
    // The enabled state and the inactive look are changed together.
    SetFieldLooksInactive(edit, !enabled);
}

std::string Text(const QLineEdit* edit)
{
    return edit->echoMode() == QLineEdit::Normal ? FromQString(edit->text())
                                                 : PasswordFromQString(edit->text());
}

void SetUpNameListDialog(QDialog* dialog, const QString& caption, const QString& heading,
                         const QString& newCaption, TNameListControls& c)
{
    QVBoxLayout* layout = SetUpAccountDialog(dialog, caption);
    auto* body = new QHBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(heading, dialog));
    c.List = new QListWidget(dialog);
    left->addWidget(c.List);
    body->addLayout(left, 1);
    auto* buttons = new QVBoxLayout();
    c.BtnNew = new QPushButton(newCaption, dialog);
    c.BtnChange = new QPushButton(QString::fromUtf8("Ändern"), dialog);
    c.BtnDelete = new QPushButton(QString::fromUtf8("Löschen"), dialog);
    buttons->addSpacing(18);
    buttons->addWidget(c.BtnNew);
    buttons->addWidget(c.BtnChange);
    buttons->addWidget(c.BtnDelete);
    buttons->addStretch();
    body->addLayout(buttons);
    layout->addLayout(body);
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addStretch();
    c.BtnClose = new QPushButton(QString::fromUtf8("Schließen"), dialog);
    bottom->addWidget(c.BtnClose);
    layout->addLayout(bottom);
    // Only Close is wired here; the caller connects the other three buttons.
    QObject::connect(c.BtnClose, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->resize(440, 300);
}

void FillNameList(QListWidget* list, const std::vector<std::string>& names)
{
    list->clear();
    for (const std::string& name : names)
        list->addItem(ToQString(name));
}

bool ChosenListName(const QListWidget* list, int messageId, std::string& name)
{
    const QListWidgetItem* item = list->currentItem();
    // The current item can remain while nothing is selected, so both are required before a name is
    // returned; otherwise messageId is shown.
    if (!item || !item->isSelected()) {
        MsgBox().Error(messageId);
        return false;
    }
    name = FromQString(item->text());
    return true;
}

// A QObject child of the dialog, so it is deleted with it; the caller places Box in a layout.
TNameChoice::TNameChoice(QDialog* dialog, const QString& heading) : QObject(dialog)
{
    Box = new QGroupBox(heading, dialog);
    auto* grid = new QGridLayout(Box);
    RBProposal = new QRadioButton(QStringLiteral("Vorschlag:"), Box);
    EProposal = MakeEdit(Box, 50);
    EProposal->setReadOnly(true);
    RBOther = new QRadioButton(QStringLiteral("Anderer:"), Box);
    EOther = MakeEdit(Box, 50);
    grid->addWidget(RBProposal, 0, 0);
    grid->addWidget(EProposal, 0, 1);
    grid->addWidget(RBOther, 1, 0);
    grid->addWidget(EOther, 1, 1);
    RBProposal->setChecked(true);
    // Radio buttons in one group box exclude each other, so choosing "Anderer" also toggles
    // RBProposal and runs Update. The call below sets the first state.
    connect(RBProposal, &QRadioButton::toggled, this, &TNameChoice::Update);
    Update();
}

void TNameChoice::Update()
{
    const bool proposal = RBProposal->isChecked();
    SetEditEnabled(EProposal, proposal);
    SetEditEnabled(EOther, !proposal);
}

void TNameChoice::SetProposal(const std::string& proposal)
{
    EProposal->setText(ToQString(proposal));
}

std::string TNameChoice::Chosen() const
{
    return RBProposal->isChecked() ? Text(EProposal) : Text(EOther);
}

void TNameChoice::Clear()
{
    EProposal->clear();
    EOther->clear();
    // The proposal becomes the choice again, and through the toggle the edits' enabled states
    // follow.
    RBProposal->setChecked(true);
}

// Compares with the proposal, so SetProposal must come first. A stored name equal to it selects
// the proposal; any other name is put into the other edit.
void TNameChoice::Show(const std::string& storedName)
{
    if (Text(EProposal) == storedName) {
        RBProposal->setChecked(true);
    } else {
        RBOther->setChecked(true);
        EOther->setText(ToQString(storedName));
    }
}

} // namespace riz
