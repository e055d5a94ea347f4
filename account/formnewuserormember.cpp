/*
 * A two-page dialog lets a new customer register or an existing member download a profile into
 * DataModuleCust->CDSCustomer. OK picks the step from the page and the radio buttons:
 * RegisterNewUser or DownloadMember on the first page, SaveOptionalData on the second. Each step
 * fills the customer row and runs a numbered account task through RunAccountTask. A task that does
 * not return 1, or that returns a nonzero result, leaves the row cancelled or removed. After a
 * successful registration the dialog moves to the second page and m_cancelEndsWithOk turns Cancel
 * and closing into acceptance.
 */
#include "account/formnewuserormember.h"

#include "account/accountui.h"
#include "account/registrationchecks.h"
#include "data/appparam.h"
#include "data/clientdataset.h"
#include "data/credentials.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "tasks/numberfields.h"
#include "widgets/datefields.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {
namespace {

// The echo mode decides the conversion, so password fields go through PasswordFromQString and one
// helper serves every field.
std::string Text(const QLineEdit* e)
{
    return e->echoMode() == QLineEdit::Normal ? FromQString(e->text())
                                              : PasswordFromQString(e->text());
}

// The address is compared case-insensitively with the profiles stored locally. The checks receive
// this function as a callback.
bool ProfileExists(const std::string& email)
{
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    for (const std::string& u : users)
        if (AnsiSameText(u, email))
            return true;
    return false;
}

// Result codes a caller of these tasks knows; anything else is 10901.
void ShowResultError(int result)
{
    // ShowResultError(21) shows 10608, and ShowResultError(-1) falls through to 10901.
    if (result == 11)
        MsgBox().Error(10609);
    else if (result == 21)
        MsgBox().Error(10608);
    else
        MsgBox().Error(10901);
}

// Drops a row the dialog appended but the server did not accept.
void DiscardNewRow(const std::string& email)
{
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // A row still being inserted or edited is dropped with Cancel. Otherwise it was already
    // posted, and it is found by its address and deleted.
    if (c.State() == TDataSetState::Insert || c.State() == TDataSetState::Edit) {
        c.Cancel();
        return;
    }
    if (c.Locate("EMAIL_ADDRESS", TValue(email), true))
        c.Delete();
}

} // namespace

TFormNewUserOrMember::TFormNewUserOrMember(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze"));
    Notebook = new QStackedWidget(this);
    layout->addWidget(Notebook);

    auto* page10 = new QWidget(Notebook);
    auto* p10 = new QVBoxLayout(page10);
    auto* kind = new QHBoxLayout();
    RBNewUser = new QRadioButton(QStringLiteral("neuer Benutzer"), page10);
    RBExistingUser = new QRadioButton(QStringLiteral("existierender Benutzer"), page10);
    RBNewUser->setChecked(true);
    // Two separate choices on one page: each pair is a group of its own.
    auto* kindGroup = new QButtonGroup(page10);
    kindGroup->addButton(RBNewUser);
    kindGroup->addButton(RBExistingUser);
    kind->addWidget(RBNewUser);
    kind->addWidget(RBExistingUser);
    p10->addLayout(kind);
    auto* form = new QFormLayout();
    EEmailAddress = new QLineEdit(page10);
    EPassword = new QLineEdit(page10);
    EPassword->setEchoMode(QLineEdit::Password);
    EPasswordConfirmation = new QLineEdit(page10);
    EPasswordConfirmation->setEchoMode(QLineEdit::Password);
    auto* gender = new QHBoxLayout();
    RBMale = new QRadioButton(QStringLiteral("Herr"), page10);
    RBFemale = new QRadioButton(QStringLiteral("Frau"), page10);
    RBMale->setChecked(true);
    // The gender pair needs a group of its own; in the page's shared parent the two radio pairs
    // would otherwise be one exclusive set.
    auto* genderGroup = new QButtonGroup(page10);
    genderGroup->addButton(RBMale);
    genderGroup->addButton(RBFemale);
    gender->addWidget(RBMale);
    gender->addWidget(RBFemale);
    gender->addStretch();
    EFirstName = new QLineEdit(page10);
    ELastName = new QLineEdit(page10);
    form->addRow(QStringLiteral("E-Mail-Adresse:"), EEmailAddress);
    form->addRow(QStringLiteral("Passwort:"), EPassword);
    form->addRow(QStringLiteral("Wiederholung Passwort:"), EPasswordConfirmation);
    form->addRow(QString(), gender);
    form->addRow(QStringLiteral("Vorname:"), EFirstName);
    form->addRow(QStringLiteral("Nachname:"), ELastName);
    p10->addLayout(form);
    LForgotPassword = new QLabel(QStringLiteral("Passwort vergessen?"), page10);
    LForgotPasswordLink = MakeLinkLabel(this, QStringLiteral(" und wir mailen es Ihnen zu!"),
                                        [this] { ForgotPasswordClick(); });
    // The two lines show only for an existing user; their room stays when they are hidden,
    // so that the dialog keeps its size and its buttons stay where they are.
    for (QLabel* label : {LForgotPassword, LForgotPasswordLink}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        p10->addWidget(label);
    }
    Notebook->addWidget(page10);

    auto* page20 = new QWidget(Notebook);
    auto* p20 = new QVBoxLayout(page20);
    auto* heading = new QLabel(QString::fromUtf8("Ihre Anmeldung war erfolgreich!"), page20);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    p20->addWidget(heading);
    p20->addWidget(new QLabel(QStringLiteral("Die folgenden Angaben sind optional:"), page20));
    auto* form20 = new QFormLayout();
    // The helper sets each field's maximum length: 50 for phone and fax, 2 for day and month, 4
    // for year.
    auto edit = [page20](int max) {
        auto* e = new QLineEdit(page20);
        e->setMaxLength(max);
        return e;
    };
    EHomePhone = edit(50);
    EWorkPhone = edit(50);
    ECellPhone = edit(50);
    EFax = edit(50);
    EBirthDay = edit(2);
    EBirthMonth = edit(2);
    EBirthYear = edit(4);
    new TDateFields(EBirthDay, EBirthMonth, EBirthYear);
    auto* birth = new QHBoxLayout();
    birth->addWidget(EBirthDay);
    birth->addWidget(EBirthMonth);
    birth->addWidget(EBirthYear);
    CBLanguage = new QComboBox(page20);
    // Each item carries a display text and a data value; showEvent picks the start entry by data,
    // not by text.
    CBLanguage->addItem(LoadQStr(50600), LoadQStr(50700));
    CBLanguage->addItem(LoadQStr(50601), LoadQStr(50701));
    form20->addRow(QStringLiteral("Telefon privat:"), EHomePhone);
    form20->addRow(QString::fromUtf8("Telefon geschäftlich:"), EWorkPhone);
    form20->addRow(QStringLiteral("Handy:"), ECellPhone);
    form20->addRow(QStringLiteral("Fax:"), EFax);
    form20->addRow(QStringLiteral("Geburtstag:"), birth);
    form20->addRow(QStringLiteral("Sprache:"), CBLanguage);
    p20->addLayout(form20);
    Notebook->addWidget(page20);

    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormNewUserOrMember::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormNewUserOrMember::reject);
    // Only RBNewUser is connected: in a two-button exclusive group it toggles whenever the choice
    // changes either way.
    connect(RBNewUser, &QRadioButton::toggled, this, &TFormNewUserOrMember::RadioChanged);
    // The call sets the enabled and visible state for the initial choice, before any toggle has
    // fired.
    RadioChanged();
}

int TFormNewUserOrMember::Execute()
{
    return DialogDriver::Exec(*this, "TFormNewUserOrMember");
}

void TFormNewUserOrMember::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts again on the first page with the acceptance flag cleared, so a dialog
    // shown again does not carry over the last run. The language falls back to the first entry
    // when no item has the 50799 data.
    Notebook->setCurrentIndex(0);
    m_cancelEndsWithOk = false;
    const int de = CBLanguage->findData(LoadQStr(50799));
    CBLanguage->setCurrentIndex(de < 0 ? 0 : de);
    EEmailAddress->setFocus();
}

void TFormNewUserOrMember::RadioChanged()
{
    // An existing member needs only the address and the password, so the other first-page fields
    // are disabled.
    const bool newUser = RBNewUser->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{EPasswordConfirmation, EFirstName, ELastName,
                                                      RBMale, RBFemale})
        w->setEnabled(newUser);
    LForgotPassword->setVisible(!newUser);
    LForgotPasswordLink->setVisible(!newUser);
}

void TFormNewUserOrMember::BtnOKClick()
{
    // The page is checked first: on the second page the radio buttons no longer matter.
    if (Notebook->currentIndex() == 1)
        SaveOptionalData();
    else if (RBNewUser->isChecked())
        RegisterNewUser();
    else
        DownloadMember();
}

void TFormNewUserOrMember::RegisterNewUser()
{
    TNewUserInput in{Text(EEmailAddress), Text(EPassword), Text(EPasswordConfirmation),
                     Text(EFirstName), Text(ELastName)};
    // A nonzero code from the check is the message shown; nothing is written to the data set then.
    if (const int error = CheckNewUser(in, ProfileExists)) {
        MsgBox().Error(error);
        return;
    }
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // Append leaves the row in insert state; DiscardNewRow cancels it if the task fails.
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(-1);
    c.FieldByName("EMAIL_ADDRESS").SetAsString(in.Email);
    c.FieldByName("PASSWORD").SetAsString(in.Password);
    c.FieldByName("FIRST_NAME").SetAsString(in.FirstName);
    c.FieldByName("LAST_NAME").SetAsString(in.LastName);
    c.FieldByName("GENDER").SetAsString(RBMale->isChecked() ? "M" : "F");
    c.FieldByName("HOME_PHONE").SetAsString("");
    c.FieldByName("WORK_PHONE").SetAsString("");
    c.FieldByName("CELL_PHONE").SetAsString("");
    c.FieldByName("BIRTHDATE").Clear();
    c.FieldByName("HOME_COUNTRY_CODE").SetAsString("de");
    c.FieldByName("LANGUAGE_CODE").SetAsString(LoadStr(50799));
    for (const char* f : {"REMEMBER_PASSWORD", "REMIND_BIRTHDAYS", "REMIND_WITH_EMAIL",
                          "REMIND_BIRTHDAY_WITH_EMAIL"})
        c.FieldByName(f).SetAsBoolean(true);
    for (const char* f : {"REMIND_WITH_SMS", "REMIND_BIRTHDAY_WITH_SMS", "WELCOME_CREDIT_CODE_SENT",
                          "WELCOME_CREDIT_CODE_REDEEMED"})
        c.FieldByName(f).SetAsBoolean(false);
    c.FieldByName("CREDITS").SetAsInteger(0);
    c.FieldByName("WELCOME_CREDIT_CODE_SENT_TO").SetAsString("");

    int result = 0;
    // When the task does not return 1, no message is added here and the row is dropped; a nonzero
    // result is dropped too, with 21 shown as 10608 and anything else as 10901.
    if (RunAccountTask(50411, result) != 1) {
        DiscardNewRow(in.Email);
        return;
    }
    if (result != 0) {
        DiscardNewRow(in.Email);
        MsgBox().Error(result == 21 ? 10608 : 10901);
        return;
    }
    // The customer tables are committed only after the server has accepted the registration.
    DataModuleCust->CommitCustomerTables();
    if (FirstStart) {
        AppParam->SetOneUserProfileFinished(true);
        AppParam->SetDefaultUser(in.Email);
    }
    MsgBox().Info(30211);
    // The dialog moves to the optional page, and from now on Cancel counts as success because the
    // profile already exists.
    Notebook->setCurrentIndex(1);
    m_cancelEndsWithOk = true;
}

void TFormNewUserOrMember::DownloadMember()
{
    const std::string email = Text(EEmailAddress);
    const std::string password = Text(EPassword);
    if (const int error = CheckExistingMember(email, password, ProfileExists)) {
        MsgBox().Error(error);
        return;
    }
    DataModuleCust->DownloadEmail = email;
    DataModuleCust->DownloadPassword = password;
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // An empty row is appended; DiscardNewRow removes it on failure, and on success the address
    // below is read back from the current row.
    c.Append();
    int result = 0;
    if (RunAccountTask(50412, result) != 1) {
        DiscardNewRow(email);
        return;
    }
    if (result != 0) {
        DiscardNewRow(email);
        // Only 11 keeps its own message; every other nonzero result becomes -1 and shows 10901, so
        // 21 is not told apart here as it is in registration.
        ShowResultError(result == 11 ? 11 : -1);
        return;
    }
    // The stored address is taken from the downloaded row, not from the typed text, for both the
    // default user and GoToCustomer.
    const std::string address = c.FieldByName("EMAIL_ADDRESS").AsString();
    if (FirstStart) {
        AppParam->SetOneUserProfileFinished(true);
        AppParam->SetDefaultUser(address);
    }
    // The new profile's row is the one the following downloads log in with and fill. Logging
    // it in is left to the flows that opened this dialog: the settings dialog opens it while
    // another profile stays logged in.
    DataModuleCust->GoToCustomer(address);
    // The three follow-up tasks run in this order, and their outcomes are ignored, so a failing
    // one does not stop the others.
    for (int task : {50443, 50462, 50445}) {
        int ignored = 0;
        RunAccountTask(task, ignored);
    }
    MsgBox().Info(30212);
    // done ends the dialog directly and bypasses reject and its confirmation.
    done(QDialog::Accepted);
}

void TFormNewUserOrMember::SaveOptionalData()
{
    // When OfferPlusForms declines, the second page stays open with nothing changed.
    if (!OfferPlusForms({EHomePhone, EWorkPhone, ECellPhone, EFax}))
        return;
    double birthDate = 0;
    if (const int error = CheckOptionalData(Text(EBirthDay), Text(EBirthMonth), Text(EBirthYear),
                                            Text(ECellPhone), birthDate)) {
        MsgBox().Error(error);
        return;
    }
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    // The address and password for the change task are taken from the current row before Edit
    // begins.
    DataModuleCust->ChangeEmail = c.FieldByName("EMAIL_ADDRESS").AsString();
    DataModuleCust->ChangePassword = CurrentProfilePassword();
    c.Edit();
    c.FieldByName("HOME_PHONE").SetAsString(Text(EHomePhone));
    c.FieldByName("WORK_PHONE").SetAsString(Text(EWorkPhone));
    c.FieldByName("CELL_PHONE").SetAsString(Text(ECellPhone));
    c.FieldByName("FAX").SetAsString(Text(EFax));
    c.FieldByName("BIRTHDATE").SetAsDateTime(birthDate);
    c.FieldByName("LANGUAGE_CODE").SetAsString(FromQString(CBLanguage->currentData().toString()));
    int result = 0;
    if (RunAccountTask(50421, result) != 1) {
        // Cancel runs only while the row is still being edited, so a row the task has already
        // posted is left alone.
        if (c.State() == TDataSetState::Edit)
            c.Cancel();
        return;
    }
    if (result != 0) {
        if (c.State() == TDataSetState::Edit)
            c.Cancel();
        ShowResultError(result);
        return;
    }
    // Post comes before the commit, so the edited values are part of what is committed.
    if (c.State() == TDataSetState::Edit)
        c.Post();
    DataModuleCust->CommitCustomerTables();
    done(QDialog::Accepted);
}

void TFormNewUserOrMember::ForgotPasswordClick()
{
    const std::string email = Text(EEmailAddress);
    // The empty address is caught before IsValidEmailAddress is called, and it gets the same
    // error.
    if (email.empty() || !IsValidEmailAddress(email)) {
        MsgBox().Error(10601);
        return;
    }
    DataModuleCust->PasswordRequestEmail = email;
    int result = 0;
    // Only a task return of 1 shows the confirmation; the result value is not looked at.
    if (RunAccountTask(50431, result) == 1)
        MsgBox().Info(30201);
}

bool TFormNewUserOrMember::MayClose()
{
    // Outside the first start the dialog closes freely; during it, closing waits for the user's
    // answer to question 20701.
    return !FirstStart || MsgBox().Question(20701);
}

void TFormNewUserOrMember::reject()
{
    // After a registration the profile exists, so cancelling reports Accepted to the caller.
    if (m_cancelEndsWithOk) {
        done(QDialog::Accepted);
        return;
    }
    if (MayClose())
        QDialog::reject();
}

void TFormNewUserOrMember::closeEvent(QCloseEvent* event)
{
    // The window's close is ignored and routed through reject, so the title-bar close follows the
    // same rules as Cancel.
    event->ignore();
    reject();
}

} // namespace riz
