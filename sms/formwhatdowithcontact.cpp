/*
 * Builds and runs the dialog for an imported contact whose name is already taken. It opens in a
 * choice state with the rename, replace and ignore buttons and the two "Alle" buttons.
 * "umbenennen" switches to a rename state: the name field becomes editable and only OK and
 * Abbrechen are shown. ShowChoices switches between the two states, BtnCancelClick goes back to
 * the choice state with the name as it came, and BtnOKClick ends the dialog only once the typed
 * name passes CheckEntryName. Ask builds the dialog, runs Execute and hands the field's text back
 * to the caller.
 */
#include "sms/formwhatdowithcontact.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/textfit.h"
#include "sms/addresswidgets.h"
#include "sms/contactrules.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormWhatDoWithContact::TFormWhatDoWithContact(const std::string& name, bool clashWithGroup,
                                               QWidget* parent)
    : QDialog(parent), m_name(name)
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QStringLiteral("Parvion RIZ Avivaze - Neuer Kontakt"),
                           QStringLiteral("Neuer Kontakt:"));
    LText = new QLabel(clashWithGroup ? LoadQStr(30413)
                                      : QString::fromUtf8("Der folgende Kontakt ist bereits in "
                                                          "Ihrem Adressbuch enthalten. Was wollen "
                                                          "Sie tun?"),
                       this);
    LText->setWordWrap(true);
    LText->setMinimumWidth(400);
    body->addWidget(LText);
    EName = new QLineEdit(ToQString(name), this);
    EName->setMaxLength(100);
    // The field stays read-only until "umbenennen" is clicked. It is still read at the end, so
    // every result comes with a name.
    EName->setEnabled(false);
    EName->setAccessibleName(LoadQStr(53014));
    EName->setAccessibleDescription(LText->text());
    FitTypedText(EName);
    body->addWidget(EName);

    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 6, 0, 0);
    BtnRename = new QPushButton(QStringLiteral("Den neuen Kontakt umbenennen"), this);
    BtnReplace = new QPushButton(
        clashWithGroup ? LoadQStr(51503) : QStringLiteral("Bestehenden Kontakt ersetzen"), this);
    BtnIgnore = new QPushButton(QStringLiteral("Den neuen Kontakt ignorieren"), this);
    BtnReplaceAll = new QPushButton(QStringLiteral("Alle ersetzen"), this);
    BtnIgnoreAll = new QPushButton(QStringLiteral("Alle ignorieren"), this);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    grid->addWidget(BtnRename, 0, 0);
    grid->addWidget(BtnReplace, 1, 0);
    grid->addWidget(BtnIgnore, 2, 0);
    // OK and Abbrechen share the cells of the first two choice buttons. ShowChoices makes only one
    // button of each pair visible at a time, so they never overlap on screen.
    grid->addWidget(BtnOK, 0, 0);
    grid->addWidget(BtnCancel, 1, 0);
    grid->addWidget(BtnReplaceAll, 0, 1);
    grid->addWidget(BtnIgnoreAll, 1, 1);
    body->addLayout(grid);

    connect(BtnRename, &QPushButton::clicked, this, &TFormWhatDoWithContact::BtnRenameClick);
    // Replacing ends with mrOk, just as OK after a rename does. In both cases the name field's
    // text is the name to use.
    connect(BtnReplace, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnIgnore, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    connect(BtnReplaceAll, &QPushButton::clicked, this, [this] { done(mrYesToAll); });
    connect(BtnIgnoreAll, &QPushButton::clicked, this, [this] { done(mrNoToAll); });
    connect(BtnOK, &QPushButton::clicked, this, &TFormWhatDoWithContact::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormWhatDoWithContact::BtnCancelClick);
    ShowChoices(true);
}

int TFormWhatDoWithContact::Execute()
{
    return DialogDriver::Exec(*this, "TFormWhatDoWithContact");
}

int TFormWhatDoWithContact::Ask(std::string& name, bool clashWithGroup)
{
    TFormWhatDoWithContact dialog(name, clashWithGroup);
    const int result = dialog.Execute();
    name = dialog.Name();
    // A rejected dialog (QDialog::Rejected, 0) is reported as mrCancel; any other result passes
    // through unchanged.
    return result == QDialog::Rejected ? mrCancel : result;
}

std::string TFormWhatDoWithContact::Name() const
{
    return FromQString(EName->text());
}

void TFormWhatDoWithContact::ShowChoices(bool choices)
{
    BtnRename->setVisible(choices);
    BtnReplace->setVisible(choices);
    BtnIgnore->setVisible(choices);
    BtnOK->setVisible(!choices);
    BtnCancel->setVisible(!choices);
    // While a new name is typed, only OK or Abbrechen decide; "Alle ..." would leave the
    // half-typed name behind.
    BtnReplaceAll->setEnabled(choices);
    BtnIgnoreAll->setEnabled(choices);
    // In the rename state Enter triggers OK, and with it the name check.
    BtnOK->setDefault(!choices);
}

void TFormWhatDoWithContact::BtnRenameClick()
{
    ShowChoices(false);
    EName->setEnabled(true);
    EName->setFocus();
    EName->selectAll();
}

void TFormWhatDoWithContact::BtnCancelClick()
{
    // Undoes the rename: the field gets back the name the dialog was built with and is locked
    // again.
    EName->setText(ToQString(m_name));
    EName->setEnabled(false);
    ShowChoices(true);
}

void TFormWhatDoWithContact::BtnOKClick()
{
    // CheckEntryName gets an empty second argument. A non-zero result is an error code, which
    // EntryNameMessage turns into text together with the typed name; the dialog then stays open in
    // the rename state.
    if (const int error = CheckEntryName(Name(), std::string())) {
        MsgBox().Error(EntryNameMessage(error, TypedText(EName)));
        return;
    }
    done(mrOk);
}

} // namespace riz
