/*
 * The settings dialog, with tabs for profiles, the connection and the tray start. The constructor
 * builds all widgets and sets the global FormSettings, and the destructor clears it, so
 * ShowSettings refuses to open a second dialog while one exists. Showing fills the widgets from
 * AppParam (FormShow). BtnOKClick checks the proxy fields and only then writes every setting back
 * to AppParam; Cancel writes nothing. Adding or removing a profile and the automatic detection
 * take effect at once, whatever button closes the dialog later. ListBoxUsers and DropDownListUsers
 * hold the same sorted addresses, and the removal handler keeps them in step.
 */
#include "connection/formsettings.h"

#include "account/accountui.h"
#include "account/formnewuserormember.h"
#include "connection/formautodetectinternetconnection.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/profiles.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "widgets/accessiblewindows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace riz {

// This is non-null exactly while a TFormSettings is alive. Other dialogs check it to avoid opening
// a second settings dialog.
TFormSettings* FormSettings = nullptr;
// Both hooks are set from outside and may stay empty; every call site checks them first.
std::function<void()> TFormSettings::RunWelcomeCredits;
std::function<void()> TFormSettings::AfterClose;

namespace {

QLabel* AddLabel(QWidget* page, QVBoxLayout* layout, const char* utf8)
{
    auto* label = new QLabel(QString::fromUtf8(utf8), page);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// A profile row is being registered or downloaded (the dialog was opened from the connection
// problem dialog of that task): the profile list must not move the table's cursor then.
bool CustomerRowInProgress()
{
    // Insert or Edit means a row is being written. Moving the cursor or adding another row then
    // would disturb that write.
    const TDataSetState state = DataModuleCust->CDSCustomer.State();
    return state == TDataSetState::Insert || state == TDataSetState::Edit;
}

} // namespace

TFormSettings::TFormSettings(QWidget* parent) : QDialog(parent)
{
    FormSettings = this;
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Einstellungen"));
    PageControl = new QTabWidget(this);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(PageControl);
    layout->addLayout(body);

    // "Benutzer"
    auto* users = new QWidget(PageControl);
    auto* u = new QVBoxLayout(users);
    AddLabel(users, u, "Die folgenden Benutzer sind auf diesem Computer registriert:");
    auto* listRow = new QHBoxLayout();
    ListBoxUsers = new QListWidget(users);
    ListBoxUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    // Insert and Delete pressed in the list act like the two buttons; see eventFilter.
    ListBoxUsers->installEventFilter(this);
    listRow->addWidget(ListBoxUsers, 1);
    auto* userButtons = new QVBoxLayout();
    BtnNewUser = new QPushButton(QStringLiteral("Neuen Benutzer anlegen"), users);
    BtnRemoveUser = new QPushButton(QStringLiteral("Benutzer entfernen"), users);
    userButtons->addWidget(BtnNewUser);
    userButtons->addWidget(BtnRemoveUser);
    userButtons->addStretch();
    listRow->addLayout(userButtons);
    u->addLayout(listRow);
    AddLabel(users, u, "Beim Start des RIZ Avivazes...");
    RadioButtonPrompt = new QRadioButton(
        QString::fromUtf8("... eine Liste anzeigen, um den Benutzer auszuwählen"), users);
    RadioButtonDefault =
        new QRadioButton(QStringLiteral("... folgenden Benutzer anmelden:"), users);
    auto* startGroup = new QButtonGroup(users);
    startGroup->addButton(RadioButtonPrompt);
    startGroup->addButton(RadioButtonDefault);
    DropDownListUsers = new QComboBox(users);
    // The choice before the box is its caption on the screen. Qt on Linux reads a box by its
    // value and takes its name only from a label tied to it ("labelled by"), not from an
    // accessible name: a label that is not shown names it for a screen reader.
    auto* usersName = new QLabel(LoadQStr(53042), users);
    // The buddy is what ties the label to the box for a screen reader. Hiding the label keeps it
    // off the screen without breaking that tie.
    usersName->setBuddy(DropDownListUsers);
    usersName->hide();
    KeepWithoutMnemonic(usersName);
    u->addWidget(RadioButtonPrompt);
    auto* defaultRow = new QHBoxLayout();
    defaultRow->addWidget(RadioButtonDefault);
    defaultRow->addWidget(DropDownListUsers, 1);
    u->addLayout(defaultRow);
    PageControl->addTab(users, QStringLiteral("Benutzer"));

    // "Internet Verbindung"
    auto* inet = new QWidget(PageControl);
    auto* c = new QVBoxLayout(inet);
    AddLabel(inet, c, "Wie sind Sie mit dem Internet verbunden:");
    DropDownListSpeed = new QComboBox(inet);
    // These are ten entries, with ids 50200 to 50209. FormShow and BtnOKClick go through the item
    // text, not the row.
    for (int id = 50200; id <= 50209; ++id)
        DropDownListSpeed->addItem(LoadQStr(id));
    c->addWidget(DropDownListSpeed);
    AddLabel(inet, c, "Verwenden Sie einen Proxy?");
    RBInetConnectionDirect = new QRadioButton(QStringLiteral("Nein"), inet);
    RBInetConnectionProxy = new QRadioButton(QStringLiteral("Ja..."), inet);
    auto* useGroup = new QButtonGroup(inet);
    useGroup->addButton(RBInetConnectionDirect);
    useGroup->addButton(RBInetConnectionProxy);
    c->addWidget(RBInetConnectionDirect);
    c->addWidget(RBInetConnectionProxy);
    auto* proxy = new QGridLayout();
    proxy->setContentsMargins(20, 0, 0, 0);
    RBProxyHttp = new QRadioButton(QStringLiteral("HTTP Proxy"), inet);
    RBProxySocks4 = new QRadioButton(QStringLiteral("SOCKS4 Proxy"), inet);
    RBProxySocks4a = new QRadioButton(QStringLiteral("SOCKS4a Proxy"), inet);
    RBProxySocks5 = new QRadioButton(QStringLiteral("SOCKS5 Proxy"), inet);
    // SOCKS5 whose proxy looks the service's host up (socks5h:// of a proxy URL).
    RBProxySocks5h = new QRadioButton(LoadQStr(52180), inet);
    // One kind is always checked, so ProxyFields always yields a kind even before FillConnection
    // runs.
    RBProxySocks4->setChecked(true);
    auto* kindGroup = new QButtonGroup(inet);
    int column = 0;
    for (QRadioButton* kind :
         {RBProxyHttp, RBProxySocks4, RBProxySocks4a, RBProxySocks5, RBProxySocks5h}) {
        kindGroup->addButton(kind);
        proxy->addWidget(kind, 0, column++);
    }
    LProxyAddress = new QLabel(QStringLiteral("Adresse:"), inet);
    EProxyAddress = new QLineEdit(inet);
    LProxyPort = new QLabel(QStringLiteral("Port:"), inet);
    EProxyPort = new QLineEdit(inet);
    // Five digit places.
    EProxyPort->setMaxLength(5);
    // Only digits are accepted, up to five, and empty text passes too. Whether the number is an
    // acceptable port is left to CheckProxyFields on OK.
    EProxyPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), EProxyPort));
    EProxyPort->setFixedWidth(60);
    LProxyUserCode = new QLabel(QStringLiteral("Benutzercode:"), inet);
    EProxyUserCode = new QLineEdit(inet);
    LProxyPassword = new QLabel(QStringLiteral("Passwort:"), inet);
    EProxyPassword = new QLineEdit(inet); // shown in clear
    proxy->addWidget(LProxyAddress, 1, 0);
    proxy->addWidget(EProxyAddress, 1, 1, 1, 2);
    proxy->addWidget(LProxyPort, 1, 3);
    proxy->addWidget(EProxyPort, 1, 4);
    proxy->addWidget(LProxyUserCode, 2, 0);
    proxy->addWidget(EProxyUserCode, 2, 1, 1, 2);
    proxy->addWidget(LProxyPassword, 3, 0);
    proxy->addWidget(EProxyPassword, 3, 1, 1, 2);
    c->addLayout(proxy);
    auto* detectRow = new QHBoxLayout();
    BtnAutoDetect = new QPushButton(QStringLiteral("Automatische Erkennung..."), inet);
    detectRow->addStretch();
    detectRow->addWidget(BtnAutoDetect);
    c->addLayout(detectRow);
    c->addStretch();
    PageControl->addTab(inet, QStringLiteral("Internet Verbindung"));

    // "Sonstiges"
    auto* other = new QWidget(PageControl);
    auto* o = new QVBoxLayout(other);
    CBAutoStart = new QCheckBox(QStringLiteral("RIZ Avivaze Tray Icon automatisch starten"), other);
    o->addWidget(CBAutoStart);
    o->addStretch();
    PageControl->addTab(other, QStringLiteral("Sonstiges"));

    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnNewUser, &QPushButton::clicked, this, [this] { BtnNewUserClick(); });
    connect(BtnRemoveUser, &QPushButton::clicked, this, [this] { BtnRemoveUserClick(); });
    connect(BtnAutoDetect, &QPushButton::clicked, this, [this] { BtnAutoDetectClick(); });
    // toggled fires for both the button turned on and the one turned off, so the handler runs
    // twice per change. It only recomputes from the current checks, so the second run gives the
    // same result.
    for (QRadioButton* b : {RadioButtonPrompt, RadioButtonDefault})
        connect(b, &QRadioButton::toggled, this, [this] { RadioButtonPromptOrDefaultClick(); });
    for (QRadioButton* b : {RBInetConnectionDirect, RBInetConnectionProxy, RBProxyHttp,
                            RBProxySocks4, RBProxySocks4a, RBProxySocks5, RBProxySocks5h})
        connect(b, &QRadioButton::toggled, this, [this] { RBInetConnectionClick(); });
}

TFormSettings::~TFormSettings()
{
    // The global is cleared only if it still points to this dialog.
    if (FormSettings == this)
        FormSettings = nullptr;
}

int TFormSettings::ShowSettings(int tab)
{
    // For example, when this is called from the connection-problem dialog of a task started from
    // an open settings dialog, the call returns Rejected without showing anything.
    if (FormSettings)
        return QDialog::Rejected;
    int result = QDialog::Rejected;
    {
        // The form lives in an inner scope so that its destructor has cleared FormSettings before
        // AfterClose runs.
        TFormSettings form;
        form.PageControl->setCurrentIndex(tab);
        result = form.Execute();
    }
    if (AfterClose)
        AfterClose();
    return result;
}

int TFormSettings::Execute()
{
    return DialogDriver::Exec(*this, "TFormSettings");
}

void TFormSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormSettings::FormShow()
{
    // The radio buttons are set after the lists are filled, and UpdateProfileControls runs again
    // afterwards, because the box's enabled state depends on RadioButtonDefault.
    FillProfileLists(AppParam->sDefaultUser);
    (AppParam->bPromptForUser ? RadioButtonPrompt : RadioButtonDefault)->setChecked(true);
    UpdateProfileControls();
    CBAutoStart->setChecked(AppParam->AutoStart);
    const int speed = AppParam->iConnectionSpeed;
    // For example, speed 3 looks up the text of 50203. A speed outside 0..9, or a text that is not
    // found, selects the first entry.
    const int index =
        speed >= 0 && speed <= 9 ? DropDownListSpeed->findText(LoadQStr(50200 + speed)) : -1;
    DropDownListSpeed->setCurrentIndex(index < 0 ? 0 : index);
    FillConnection();
}

void TFormSettings::FillProfileLists(const std::string& choice)
{
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    ListBoxUsers->clear();
    DropDownListUsers->clear();
    // Both widgets get the same order, so row i names the same profile in each.
    for (const std::string& email : SortedProfiles(users)) {
        ListBoxUsers->addItem(ToQString(email));
        DropDownListUsers->addItem(ToQString(email));
    }
    SelectDefaultUser(choice);
    UpdateProfileControls();
}

void TFormSettings::SelectDefaultUser(const std::string& email)
{
    int index = -1;
    // The match ignores case. An empty email or no match leaves index -1, so no default is
    // selected and SelectedDefaultUser returns empty.
    for (int i = 0; !email.empty() && i < DropDownListUsers->count(); ++i) {
        if (AnsiSameText(FromQString(DropDownListUsers->itemText(i)), email)) {
            index = i;
            break;
        }
    }
    DropDownListUsers->setCurrentIndex(index);
}

std::string TFormSettings::SelectedDefaultUser() const
{
    // An empty result stores "no default user" on OK.
    return DropDownListUsers->currentIndex() < 0 ? std::string()
                                                 : FromQString(DropDownListUsers->currentText());
}

void TFormSettings::UpdateProfileControls()
{
    const bool any = ListBoxUsers->count() > 0;
    // With no profiles, the remove button is hidden and the start-up choice is disabled.
    BtnRemoveUser->setVisible(any);
    RadioButtonPrompt->setEnabled(any);
    RadioButtonDefault->setEnabled(any);
    DropDownListUsers->setEnabled(any && RadioButtonDefault->isChecked());
    // The handlers check the same condition again, because the list keys reach them without going
    // through the buttons.
    const bool idle = !CustomerRowInProgress();
    BtnNewUser->setEnabled(idle);
    BtnRemoveUser->setEnabled(idle);
}

void TFormSettings::RadioButtonPromptOrDefaultClick()
{
    UpdateProfileControls();
}

void TFormSettings::FillConnection()
{
    const TProxyInfo& p = AppParam->ProxyInfo;
    (p.Enabled ? RBInetConnectionProxy : RBInetConnectionDirect)->setChecked(true);
    // An empty or unknown type falls back to SOCKS4, the same default ProxyFields uses.
    QRadioButton* kind = RBProxySocks4;
    if (p.ProxyType == "HTTP")
        kind = RBProxyHttp;
    else if (p.ProxyType == "SOCKS4a")
        kind = RBProxySocks4a;
    else if (p.ProxyType == "SOCKS5")
        kind = RBProxySocks5;
    else if (p.ProxyType == "SOCKS5h")
        kind = RBProxySocks5h;
    kind->setChecked(true);
    EProxyAddress->setText(ToQString(p.Address));
    EProxyPort->setText(QString::number(p.Port));
    EProxyUserCode->setText(ToQString(p.UserCode));
    EProxyPassword->setText(ToQString(p.Password));
    // This is called directly because setChecked emits toggled only on a change. If the buttons
    // already stood this way, the enabled states would not be refreshed otherwise.
    RBInetConnectionClick();
}

void TFormSettings::RBInetConnectionClick()
{
    const bool proxy = RBInetConnectionProxy->isChecked();
    // The kinds that carry a login: SOCKS5 (both ways of looking names up) and HTTP.
    const bool login = proxy && (RBProxySocks5->isChecked() || RBProxySocks5h->isChecked() ||
                                 RBProxyHttp->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{RBProxyHttp, RBProxySocks4, RBProxySocks4a,
                                                      RBProxySocks5, RBProxySocks5h, LProxyAddress,
                                                      EProxyAddress, LProxyPort, EProxyPort})
        w->setEnabled(proxy);
    for (QWidget* w : std::initializer_list<QWidget*>{LProxyUserCode, EProxyUserCode,
                                                      LProxyPassword, EProxyPassword})
        w->setEnabled(login);
}

TProxyFields TFormSettings::ProxyFields() const
{
    TProxyFields f;
    f.UseProxy = RBInetConnectionProxy->isChecked();
    // No kind checked ends in "SOCKS4", mirroring FillConnection.
    f.Kind = RBProxyHttp->isChecked()      ? "HTTP"
             : RBProxySocks4a->isChecked() ? "SOCKS4a"
             : RBProxySocks5->isChecked()  ? "SOCKS5"
             : RBProxySocks5h->isChecked() ? "SOCKS5h"
                                           : "SOCKS4";
    f.Address = FromQString(EProxyAddress->text());
    f.PortText = FromQString(EProxyPort->text());
    f.UserCode = FromQString(EProxyUserCode->text());
    f.Password = PasswordFromQString(EProxyPassword->text());
    return f;
}

void TFormSettings::BtnOKClick()
{
    const TProxyFields fields = ProxyFields();
    // The check returns an error id or 0. Error 10203 sends the focus to the address; every other
    // id sends it to the port. Either way nothing has been stored yet.
    if (const int error = CheckProxyFields(fields)) {
        MsgBox().Error(error);
        PageControl->setCurrentIndex(1);
        (error == 10203 ? EProxyAddress : EProxyPort)->setFocus();
        return;
    }
    // This is reached only after the check passed, so all five settings are written together.
    AppParam->SetDefaultUser(SelectedDefaultUser());
    AppParam->SetPromptForUser(RadioButtonPrompt->isChecked());
    AppParam->SetAutoStart(CBAutoStart->isChecked());
    AppParam->SetConnectionSpeed(
        ConnectionSpeedIndex(FromQString(DropDownListSpeed->currentText())));
    AppParam->SetProxyInfo(ProxyInfoFromFields(fields));
    accept();
}

void TFormSettings::BtnNewUserClick()
{
    if (CustomerRowInProgress())
        return;
    TFormNewUserOrMember form(this);
    form.FirstStart = false;
    if (form.Execute() == QDialog::Accepted) {
        std::vector<std::string> users;
        DataModuleCust->FillUsersIntoStringList(users);
        // For example, with two profiles after the addition, start-up switches to asking which
        // profile to use.
        if (users.size() > 1)
            RadioButtonPrompt->setChecked(true);
        // The new profile's row is the current one.
        const bool redeemed =
            DataModuleCust->CDSCustomer.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").AsBoolean();
        // Welcome credits run only for a profile that has not redeemed its code, and only if the
        // hook is set.
        if (!redeemed && RunWelcomeCredits)
            RunWelcomeCredits();
    }
    // The default chosen in this dialog so far stays chosen.
    FillProfileLists(SelectedDefaultUser());
    // The new dialog moved the table's cursor, so it goes back to the logged-in profile. With
    // nobody logged in it stays where it is.
    if (!DataModuleCust->LoggedInEmail.empty())
        DataModuleCust->GoToLoggedInCustomer();
}

void TFormSettings::BtnRemoveUserClick()
{
    if (CustomerRowInProgress())
        return;
    const QList<QListWidgetItem*> selected = ListBoxUsers->selectedItems();
    // With nothing selected, an empty email goes to RemoveProfile.
    const std::string email =
        selected.isEmpty() ? std::string() : FromQString(selected.front()->text());
    // The choice is taken before the removal, so DefaultChoiceAfterRemoval can tell whether the
    // removed profile was the default.
    const TDefaultProfileChoice before{SelectedDefaultUser(), RadioButtonPrompt->isChecked()};
    const TRemoveProfileResult result = RemoveProfile(
        email, [](int, const std::string& text) { return MsgBox().Question(text); },
        [](int id) { MsgBox().Error(id); });
    // Any result other than Removed leaves both lists untouched.
    if (result != TRemoveProfileResult::Removed)
        return;
    // Deleting the item also takes it out of ListBoxUsers.
    delete selected.front();
    std::vector<std::string> remaining;
    // Walking backwards keeps removeItem from shifting the indices still to be visited.
    for (int i = DropDownListUsers->count() - 1; i >= 0; --i)
        if (FromQString(DropDownListUsers->itemText(i)) == email)
            DropDownListUsers->removeItem(i);
    for (int i = 0; i < DropDownListUsers->count(); ++i)
        remaining.push_back(FromQString(DropDownListUsers->itemText(i)));
    const TDefaultProfileChoice after = DefaultChoiceAfterRemoval(remaining, email, before);
    SelectDefaultUser(after.Chosen);
    // This only ever turns the prompt on; it never turns it off.
    if (after.PromptForUser)
        RadioButtonPrompt->setChecked(true);
    UpdateProfileControls();
}

void TFormSettings::BtnAutoDetectClick()
{
    // Stored at once: cancelling the settings afterwards keeps what was found.
    if (AutoConfigureConnection())
        FillConnection();
}

bool TFormSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Only the list's own key events are handled here.
    if (watched == ListBoxUsers &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeats are ignored, so holding Delete removes at most one profile.
        if (key->isAutoRepeat())
            return false;
        if (event->type() == QEvent::KeyPress) {
            // For example, pressing and releasing Insert in the list runs BtnNewUserClick once. A
            // release without a matching press in the list does nothing.
            m_lastListKey = key->key();
        } else if (key->key() == m_lastListKey) {
            // The action runs on the release of the key pressed in the list.
            m_lastListKey = 0;
            if (key->key() == Qt::Key_Insert)
                BtnNewUserClick();
            else if (key->key() == Qt::Key_Delete)
                BtnRemoveUserClick();
        }
    }
    // The event is always passed on, so the list keeps its own key handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace riz
