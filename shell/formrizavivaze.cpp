#include "shell/formrizavivaze.h"

#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "platform/clock.h"
#include "platform/instancechannel.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/widgets/msgbox.h"
#include "shell/appexception.h"
#include "shell/bannershow.h"
#include "shell/cliserver.h"
#include "shell/updateoffer.h"
#include "shell/updateparams.h"
#include "shell/webpage.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "ui_formrizavivaze.h"
#include "widgets/desktopintegration.h"
#include "widgets/formimages.h"
#include "widgets/menubutton.h"
#include "widgets/orvotrayicon.h"
#include "widgets/shellrequests.h"
#include "widgets/webaddress.h"
#include "widgets/windowactivation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTabBar>

namespace riz {
namespace {
TFormRIZAvivaze* g_form = nullptr;

// A top-level QWidget is a "filler" to a screen reader; the main window is a window, named by
// its title, like the dialogs.
QAccessibleInterface* AccessibleMainWindow(const QString& className, QObject* object)
{
    if (className == QLatin1String("riz::TFormRIZAvivaze") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}
} // namespace

TFormRIZAvivaze* FormRIZAvivaze()
{
    return g_form;
}

std::string VersionLabelText(int resellerId)
{
    std::string text = LoadStr(50002) + " " + LoadStr(50001);
    if (resellerId > 0)
        text += " [R " + std::to_string(resellerId) + "]";
    return text;
}

TFormRIZAvivaze::Hooks& TFormRIZAvivaze::SharedHooks()
{
    static Hooks hooks;
    return hooks;
}

TFormRIZAvivaze::TFormRIZAvivaze(const QStringList& arguments, const std::string& programDir,
                                 QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TFormRIZAvivaze>())
{
    static const bool accessibleRole = [] {
        QAccessible::installFactory(&AccessibleMainWindow);
        return true;
    }();
    Q_UNUSED(accessibleRole);
    // A fixed window with minimise and close buttons only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(549, 367);
    // The program's font (Verdana 8 pt or the nearest sans face) keeps the captions and
    // their icons inside the tabs of 88 pixels (82 plus the padding).
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    g_form = this;
    FormCreate(arguments, programDir);
}

void TFormRIZAvivaze::EnsureUi() const
{
    if (m_uiBuilt)
        return;
    auto* self = const_cast<TFormRIZAvivaze*>(this);
    self->m_uiBuilt = true;
    const QString caption = windowTitle(); // the form file's is the one before the start
    m_ui->setupUi(self);
    self->setWindowTitle(caption);
    self->setFixedSize(549, 367); // the form file sets a size of its own
    if (FormImages()) {
        for (int page = pgHome; page <= pgHelp; ++page)
            m_ui->PageControl->setTabIcon(page, FormImages()->PageIcons().value(page));
    }
    m_ui->PageControl->setIconSize(QSize(14, 14));
    m_ui->PageControl->tabBar()->setUsesScrollButtons(false);
    m_ui->PageControl->tabBar()->setElideMode(Qt::ElideNone);
    m_ui->PageControl->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { width: 82px; height: 22px; padding: 0px 3px; margin: 0px; }"));
    m_ui->LVersion->setText(ToQString(VersionLabelText(m_dataCollection->ResellerId)));
    // The tray's own menu, so that what the tray offers is there without a tray as well.
    m_ui->BtnMenu->SetMenu(&self->m_popupMenu);
    connect(m_ui->PageControl, &QTabWidget::currentChanged, self, &TFormRIZAvivaze::PageChanged);
    if (!m_pendingHomeAddress.empty())
        m_ui->TSHome->Navigate(m_pendingHomeAddress);
}

void TFormRIZAvivaze::EnsurePages() const
{
    EnsureUi();
    if (m_pagesBuilt || !SharedHooks().BuildPages)
        return;
    auto* self = const_cast<TFormRIZAvivaze*>(this);
    self->m_pagesBuilt = true; // the builder fills the tabs through PageWidget
    SharedHooks().BuildPages(*self);
}

void TFormRIZAvivaze::setVisible(bool visible)
{
    if (visible)
        EnsurePages();
    QWidget::setVisible(visible);
}

TFormRIZAvivaze::~TFormRIZAvivaze()
{
    // FormDestroy: the parameters save themselves as they go; then the collections, the
    // message boxes and the tray icon.
    m_appParam.reset();
    AppParam = nullptr;
    m_dataCollection.reset();
    DataCollection = nullptr;
    SetMsgBox(nullptr);
    m_msgBox.reset();
    if (m_trayIcon)
        m_trayIcon->SetVisible(false);
    m_trayIcon.reset();
    SetAppTerminateHandler({});
    SetUpdateCheckHandler({});
    SetSponsorBannerHandler({});
    SetCredentialsFallbackHandler({});
    if (g_form == this)
        g_form = nullptr;
}

void TFormRIZAvivaze::FormCreate(const QStringList& arguments, const std::string& programDir)
{
    m_startup.Terminating = false;
    SetAppTerminateHandler([this] {
        m_startup.Terminating = true;
        m_closeAllowed = true;
        QCoreApplication::exit(1);
    });

    m_trayIcon = std::make_unique<TOrvoTrayIcon>();
    if (FormImages())
        m_trayIcon->SetIcons(&FormImages()->TrayIcons); // index 0: the program icon
    m_trayIcon->SetHint(LoadQStr(50003));

    m_startup.Popup = HasPopupArgument(arguments);

    m_msgBox = std::make_unique<TMsgBox>(this);
    SetMsgBox(m_msgBox.get());
    m_dataCollection = programDir.empty() ? std::make_unique<TDataCollection>()
                                          : std::make_unique<TDataCollection>(programDir);
    DataCollection = m_dataCollection.get();
    // The lock is tried here, before the parameters are read: a second program must end
    // without writing the INI file (the parameters save themselves when destroyed) or any
    // table. It ends at the first tick of the start-up timer.
    m_instance = TakeHandedOverInstanceLock(m_dataCollection->ProgramDir);
    if (!m_instance)
        m_instance = std::make_unique<TSingleInstance>(m_dataCollection->ProgramDir);
    m_isOnlyInstance = m_instance->TryLock();
    if (m_isOnlyInstance) {
        m_appParam = std::make_unique<TAppParam>(m_dataCollection->ProgramDir);
        AppParam = m_appParam.get();
        m_help.SetHelpPage(m_appParam->sClientSiteHelp);
        // A later start reaches this program over its socket from now on.
        m_instanceServer = std::make_unique<TInstanceServer>();
        m_instanceServer->OnRequest = [this](const std::string& r) { return InstanceRequest(r); };
        // The command line's work (riz-avivaze send ...) is done here while the program runs.
        m_instanceServer->OnDeferredRequest = [this](const std::string& r,
                                                     TInstanceServer::TReply reply) {
            return TakeCliRequest(
                r, std::move(reply), *this, [this] { return m_started; },
                [this](const TCliRequest& cli) { AfterCommand(cli.ActivationToken); });
        };
        m_instanceServer->Listen(m_dataCollection->ProgramDir);
    }
    setWindowTitle(QStringLiteral("Loading..."));

    BuildTrayMenu();
    m_trayIcon->SetPopupMenu(&m_popupMenu);
    connect(m_trayIcon.get(), &TOrvoTrayIcon::Clicked, this,
            &TFormRIZAvivaze::MenuItemRIZAvivazeClick);
    connect(m_trayIcon.get(), &TOrvoTrayIcon::DoubleClicked, this,
            &TFormRIZAvivaze::MenuItemRIZAvivazeClick);
    connect(m_trayIcon.get(), &TOrvoTrayIcon::TrayPresenceChanged, this,
            &TFormRIZAvivaze::TrayPresenceChanged);

    for (const QKeySequence& key :
         {QKeySequence(Qt::ALT | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &TFormRIZAvivaze::SendKey);
    }
    // The end of the desktop session may close the window; the session manager ends the
    // program after it.
    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    connect(&desktop, &TDesktopIntegration::SessionEnding, this, [this] {
        m_closeAllowed = true;
        if (SharedHooks().StoreBeforeEnd && SharedHooks().StoreBeforeEnd() && m_trayIcon->Visible())
            m_trayIcon->ShowMessage(LoadQStr(51852), LoadQStr(30112));
    });
    connect(&desktop, &TDesktopIntegration::EndRequested, this,
            &TFormRIZAvivaze::EndAsTheDesktopAsks);

    // The steps of the start, bound to this window.
    m_startup.IsOnlyInstance = [this] {
        if (!m_isOnlyInstance) {
            // The running program shows its window, with the activation token this start's
            // launcher gave (the desktop's permission to take the focus); this one ends
            // quietly once it was heard.
            const std::string token = TakeStartActivationToken();
            const std::string request = token.empty() ? "show" : "show\t" + token;
            std::string answer;
            bool answered = SendInstanceRequest(m_dataCollection->ProgramDir, request, answer);
            if (answered && answer == "error\tunknown request" && !token.empty())
                answered = SendInstanceRequest(m_dataCollection->ProgramDir, "show", answer);
            if (answered) {
                Trace("the running program answered: " + answer);
            } else {
                // Ending without a word would leave the user waiting for a window.
                Trace("no running program answered on its socket");
                MsgBox().Error(Format(LoadStr(11744), m_dataCollection->ProgramDir));
            }
        }
        return m_isOnlyInstance;
    };
    m_startup.SetReadyCaption = [this] { setWindowTitle(LoadQStr(50003)); };
    m_startup.OpenTables = [] { OpenAllTables(); };
    m_startup.LoginAtStart = [this] {
        if (SharedHooks().LoginAtStart)
            SharedHooks().LoginAtStart(*this, false);
        UpdateLogOffMenuItem();
    };
    m_startup.UpdateAutoStartMenuItem = [this] { UpdateAutoStartMenuItem(); };
    m_startup.ShowTrayIcon = [this] {
        SetTrayIconVisible(true);
        Trace("tray icon shown");
        // Without a notification area the program would be unreachable: show the window.
        if (!m_trayIcon->TrayPresent())
            m_startup.Popup = true;
        m_trayStepDone = true;
        if (SharedHooks().TellBalance)
            SharedHooks().TellBalance();
        TellWherePasswordsAreKept();
        TellInstanceChannelMissing();
        m_started = true; // logged in and reachable: a second start may open the window
    };
    m_startup.NavigateHomePage = [this] {
        // A window not made yet loads the address when it is made.
        if (m_uiBuilt)
            HomePage()->Navigate(m_appParam->sClientSiteHome);
        else
            m_pendingHomeAddress = m_appParam->sClientSiteHome;
    };
    // The token of this start's launcher lets the window take the focus on Wayland.
    m_startup.ShowMainWindow = [this] { ShowMainWindow(TakeStartActivationToken()); };
    m_startup.CheckForUpdate = [this] { CheckForUpdate(TUpdateOffer::umStart); };
    m_startup.Terminate = [] { QCoreApplication::exit(0); };

    // The feature pages reach the update offer and the sponsor banner through these.
    SetUpdateCheckHandler([this](int mode) { CheckForUpdate(mode); });
    SetSponsorBannerHandler([](QWidget* parent) { ShowSponsorBanner(parent); });
    // A secret store that stops answering later in the run.
    SetCredentialsFallbackHandler([this] { TellWherePasswordsAreKept(); });

    m_startupTimer.setSingleShot(true);
    // The start's steps run at the event loop's first turn, once the data modules and the
    // program's parts exist. A fixed 50 ms wait here only delayed the tray icon: nothing else
    // runs meanwhile.
    m_startupTimer.setInterval(0);
    connect(&m_startupTimer, &QTimer::timeout, this, &TFormRIZAvivaze::StartupTimerTimer);
    m_startupTimer.start();

    m_releaseBrowsersTimer.setSingleShot(true);
    // RIZ_AVIVAZE_RELEASE_BROWSERS_MS shortens the wait for the start benchmark (a developer
    // aid, not a user option).
    bool shortened = false;
    const int releaseMs =
        qEnvironmentVariableIntValue("RIZ_AVIVAZE_RELEASE_BROWSERS_MS", &shortened);
    m_releaseBrowsersTimer.setInterval(shortened && releaseMs >= 0 ? releaseMs
                                                                   : kReleaseBrowsersMs);
    connect(&m_releaseBrowsersTimer, &QTimer::timeout, this, [this] {
        Trace("window hidden a while: web pages released");
        HomePage()->ReleaseBrowser();
        HelpPage()->ReleaseBrowser();
    });
}

void TFormRIZAvivaze::BuildTrayMenu()
{
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      void (TFormRIZAvivaze::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QAction* open = add(&m_popupMenu, "MenuItemRIZAvivaze", QStringLiteral("RIZ Avivaze öffnen"),
                        &TFormRIZAvivaze::MenuItemRIZAvivazeClick);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold); // the default item
    m_popupMenu.setDefaultAction(open);
    m_popupMenu.addSeparator();
    add(&m_popupMenu, "MenuItemZKWebsite", QStringLiteral("Parvion Website"),
        &TFormRIZAvivaze::MenuItemZKWebsiteClick);
    add(&m_popupMenu, "MenuItemHelp", QStringLiteral("Hilfe"), &TFormRIZAvivaze::MenuItemHelpClick);
    // Qt 6.4 looks for an assistive technology only when the program starts: a screen reader
    // started later does not find the program until it is started again. The item says so.
    add(&m_popupMenu, "MenuItemScreenReaderHelp", LoadQStr(53049),
        &TFormRIZAvivaze::MenuItemScreenReaderHelpClick);
    add(&m_popupMenu, "MenuItemContactCustomerService", QStringLiteral("Kundenservice"),
        &TFormRIZAvivaze::MenuItemContactCustomerServiceClick);
    m_popupMenu.addSeparator();
    add(&m_popupMenu, "MenuItemAutomaticUpdate", QStringLiteral("RIZ Avivaze aktualisieren"),
        &TFormRIZAvivaze::MenuItemAutomaticUpdateClick);
    m_popupMenu.addSeparator();
    add(&m_popupMenu, "MenuItemYourAccount", QStringLiteral("Ihr Konto..."),
        &TFormRIZAvivaze::MenuItemYourAccountClick);
    add(&m_popupMenu, "MenuItemSettings", QStringLiteral("Einstellungen..."),
        &TFormRIZAvivaze::MenuItemSettingsClick);
    m_quickMenu = m_popupMenu.addMenu(QStringLiteral("Schnelle Einstellungen"));
    m_quickMenu->menuAction()->setObjectName(QStringLiteral("MenuItemQuickSettings"));
    add(m_quickMenu, "MenuItemAddNewAccount", QStringLiteral("Neuer Benutzer..."),
        &TFormRIZAvivaze::MenuItemAddNewAccountClick);
    QAction* autoStart = add(m_quickMenu, "MenuItemAutoStart",
                             QStringLiteral("RIZ Avivaze Tray Icon automatisch starten"),
                             &TFormRIZAvivaze::MenuItemAutoStartClick);
    autoStart->setCheckable(true);
    add(&m_popupMenu, "MenuItemGetWelcomeCredits",
        QStringLiteral("Willkommens-Credit anfordern/einlösen"),
        &TFormRIZAvivaze::MenuItemGetWelcomeCreditsClick);
    m_popupMenu.addSeparator();
    QAction* logOff = add(&m_popupMenu, "MenuItemLogOffUser", QString(),
                          &TFormRIZAvivaze::MenuItemLogOffUserClick);
    logOff->setVisible(false);
    add(&m_popupMenu, "MenuItemExit", QStringLiteral("Beenden"),
        &TFormRIZAvivaze::MenuItemExitClick);
    connect(&m_popupMenu, &QMenu::aboutToShow, this, &TFormRIZAvivaze::UpdateMenuAvailability);
    UpdateMenuAvailability();
}

QAction* TFormRIZAvivaze::MenuItem(const char* name) const
{
    return m_popupMenu.findChild<QAction*>(QLatin1String(name));
}

void TFormRIZAvivaze::UpdateMenuAvailability()
{
    // Items whose dialogs are not part of the program yet stay disabled.
    const Hooks& h = SharedHooks();
    MenuItem("MenuItemAutomaticUpdate")->setEnabled(static_cast<bool>(RunTaskHook()));
    MenuItem("MenuItemGetWelcomeCredits")->setEnabled(static_cast<bool>(h.GetWelcomeCredits));
    MenuItem("MenuItemYourAccount")->setEnabled(m_accountItemsEnabled && h.YourAccount);
    MenuItem("MenuItemSettings")->setEnabled(m_accountItemsEnabled && h.Settings);
    MenuItem("MenuItemAddNewAccount")->setEnabled(m_accountItemsEnabled && h.AddNewAccount);
    MenuItem("MenuItemLogOffUser")->setEnabled(m_accountItemsEnabled && h.LogOff);
}

std::function<int(int, int&)> TFormRIZAvivaze::RunTaskHook() const
{
    if (SharedHooks().RunTask)
        return SharedHooks().RunTask;
    // The runner serves every task that is part of the program.
    if (!IsTaskRegistered(50435))
        return {};
    return [](int taskId, int& resultCode) {
        const int r = CommunicationScreen().Execute(taskId);
        resultCode = CommunicationScreen().ResultCode;
        return r;
    };
}

void TFormRIZAvivaze::StartupTimerTimer()
{
    m_startupTimer.stop();
    m_startup.Run();
    m_started = true;
    // A launcher's token the start did not use (the program waits in the tray) is stale by a
    // later activation, which must not take it for a tray host's.
    TakeStartActivationToken();
}

std::string TFormRIZAvivaze::InstanceRequest(const std::string& request)
{
    // "show", or "show" and the later start's activation token after a tab.
    const std::string show = "show";
    if (request == show || request.compare(0, show.size() + 1, show + "\t") == 0) {
        const std::string token =
            request.size() > show.size() ? request.substr(show.size() + 1) : std::string();
        // Not from inside the socket's signal: the window may open a page or a dialog.
        QTimer::singleShot(0, this, [this, token] { BringToFront(token); });
        return "ok";
    }
    return "error\tunknown request";
}

void TFormRIZAvivaze::BringToFront(const std::string& activationToken)
{
    if (m_startup.Terminating)
        return;
    Trace(activationToken.empty() ? "a later start asks for the window"
                                  : "a later start asks for the window, with its activation token");
    // A dialog that is open (the login at start, the settings) is what the user must answer:
    // it gets the focus (one token activates one window).
    QWidget* modal = QApplication::activeModalWidget();
    if (!m_started) {
        m_startup.Popup = true; // the start shows the window when it is done
    } else if (modal) {
        if (isMinimized())
            showNormal();
        show();
    } else {
        ShowMainWindow(activationToken);
    }
    if (modal)
        ActivateWindow(modal, activationToken);
}

void TFormRIZAvivaze::AfterCommand(const std::string& activationToken)
{
    if (activationToken.empty() || !isVisible() || m_startup.Terminating)
        return;
    Trace("a command of the command line brings the window to the front");
    ShowMainWindow(activationToken);
}

bool TFormRIZAvivaze::TrayPresent() const
{
    return m_trayIcon->TrayPresent();
}

void TFormRIZAvivaze::TrayPresenceChanged(bool present)
{
    // The tray went while the program waited in it: the window stands in for it (shown, without
    // taking the focus from the user's work; closing it minimises it from now on).
    if (!present && m_trayStepDone && !isVisible() && !m_startup.Terminating) {
        Trace("no notification area any more: the window stands in for it");
        show();
    }
}

void TFormRIZAvivaze::SetTrayIconVisible(bool visible)
{
    m_trayIcon->SetVisible(visible);
}

void TFormRIZAvivaze::EnableAccountMenuItems(bool enable)
{
    m_accountItemsEnabled = enable;
    UpdateMenuAvailability();
}

void TFormRIZAvivaze::UpdateAutoStartMenuItem()
{
    MenuItem("MenuItemAutoStart")->setChecked(m_appParam->AutoStart);
}

void TFormRIZAvivaze::UpdateLogOffMenuItem()
{
    QAction* logOff = MenuItem("MenuItemLogOffUser");
    const std::string email = DataModuleCust ? DataModuleCust->LoggedInEmail : std::string();
    logOff->setVisible(!email.empty());
    logOff->setText(ToQString(Format(LoadStr(50101), email)));
}

void TFormRIZAvivaze::RefreshSMSPage()
{
    for (const auto& refresh : SharedHooks().RefreshSMSPage)
        refresh();
}

void TFormRIZAvivaze::CheckForUpdate(int mode)
{
    if (!m_appParam)
        return;
    TAppParamUpdateParams params(*m_appParam);
    TUpdateOffer offer(params, LoadStr(50001), m_dataCollection->ProgramDir);
    offer.RunTask = RunTaskHook();
    offer.CheckForUpdate(mode);
}

void TFormRIZAvivaze::TellWherePasswordsAreKept()
{
    if (!m_appParam || !m_trayStepDone)
        return;
    TCredentials& credentials = Credentials();
    if (credentials.UsesSecretStore()) {
        // The store is in use: a later fallback is told again.
        m_appParam->SetPasswordsInFilesNoticed(false);
        return;
    }
    if (!credentials.FellBackToFiles() || m_appParam->bPasswordsInFilesNoticed)
        return;
    // In the tray, else through the desktop's notification service; where neither is, the
    // window stands in for the missing tray and a box for its message.
    bool told = m_trayIcon->ShowMessage(LoadQStr(51851), LoadQStr(30111));
    if (!told && !m_trayIcon->TrayPresent()) {
        MsgBox().Info(30111);
        told = true;
    }
    if (told)
        m_appParam->SetPasswordsInFilesNoticed(true);
}

void TFormRIZAvivaze::TellInstanceChannelMissing()
{
    if (!m_instanceServer || m_instanceServer->Error().empty() || m_instanceChannelTold)
        return;
    m_instanceChannelTold = true;
    const std::string text =
        Format(LoadStr(30941), m_instanceServer->SocketPath(), m_instanceServer->Error());
    if (m_trayIcon->TrayPresent() && m_trayIcon->ShowMessage(LoadQStr(50003), ToQString(text)))
        return;
    MsgBox().Info(text);
}

void TFormRIZAvivaze::ShowMainWindow(const std::string& activationToken)
{
    if (isMinimized())
        showNormal();
    show();
    ActivateWindow(this, activationToken);
}

QWidget* TFormRIZAvivaze::PageWidget(Page page) const
{
    EnsurePages();
    return m_ui->PageControl->widget(page);
}

TFormRIZAvivaze::Page TFormRIZAvivaze::CurrentPage() const
{
    EnsurePages();
    return static_cast<Page>(m_ui->PageControl->currentIndex());
}

TWebPage* TFormRIZAvivaze::HomePage() const
{
    EnsurePages();
    return m_ui->TSHome;
}

TWebPage* TFormRIZAvivaze::HelpPage() const
{
    EnsurePages();
    return m_ui->TSHelp;
}

QString TFormRIZAvivaze::VersionLabel() const
{
    EnsurePages();
    return m_ui->LVersion->text();
}

TMenuButton* TFormRIZAvivaze::MenuButton() const
{
    EnsurePages();
    return m_ui->BtnMenu;
}

void TFormRIZAvivaze::ShowPage(Page page)
{
    if (CurrentPage() == page)
        PageChanged(page); // the page is shown again: run its show handler
    else
        m_ui->PageControl->setCurrentIndex(page);
}

void TFormRIZAvivaze::PageChanged(int index)
{
    if (!isVisible())
        return; // shown with the window
    if (index == pgHome)
        TSHomeShow();
    else if (index == pgHelp)
        TSHelpShow();
}

void TFormRIZAvivaze::TSHomeShow()
{
    // The first showing makes the browser, which loads the page; later showings reload it.
    if (!HomePage()->HasBrowser())
        HomePage()->EnsureBrowser();
    else
        HomePage()->Reload();
}

void TFormRIZAvivaze::TSHelpShow()
{
    HelpPage()->EnsureBrowser();
    std::string address;
    if (m_help.Show(address))
        HelpPage()->Navigate(address);
    else
        HelpPage()->Reload();
}

void TFormRIZAvivaze::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_releaseBrowsersTimer.stop();
    if (!event->spontaneous())
        FormShow();
}

void TFormRIZAvivaze::FormShow()
{
    // Bottom right corner on the bottom right of the work area, where the window system lets
    // the program place its windows; a Wayland compositor places them itself.
    QScreen* screen = CanPlaceTopLevelWindows() ? QGuiApplication::primaryScreen() : nullptr;
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry(); // move() places the frame
        move(area.right() - frame.width() + 1, area.bottom() - frame.height() + 1);
    }
    for (const auto& reset : SharedHooks().ResetSMSPage)
        reset();
    m_closeAllowed = false;
    RefreshSMSPage();
    PageChanged(m_ui->PageControl->currentIndex());
}

void TFormRIZAvivaze::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && m_uiBuilt &&
        (HomePage()->HasBrowser() || HelpPage()->HasBrowser()))
        m_releaseBrowsersTimer.start();
}

void TFormRIZAvivaze::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed) {
        event->accept();
        QCoreApplication::quit();
        return;
    }
    event->ignore();
    // Into the tray; without one the window would be gone with no way back but a new start:
    // it is minimised instead and stays in the task bar or the dock.
    if (m_trayIcon->TrayPresent())
        hide();
    else // after the close event: an X11 window manager ignores an iconify asked during it
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                showMinimized();
        });
}

void TFormRIZAvivaze::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window has one size. Where the desktop draws no frame (GNOME on Wayland), Qt draws its
    // own, with a maximise button whatever the window's flags say; the compositor knows the
    // size is fixed (its least and largest size are the same), and a maximised state that comes
    // anyway is taken back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] {
            if (windowState() & Qt::WindowMaximized)
                setWindowState(windowState() & ~Qt::WindowMaximized);
        });
}

void TFormRIZAvivaze::SendKey()
{
    if (CurrentPage() == pgSMS && SharedHooks().Send)
        SharedHooks().Send();
}

void TFormRIZAvivaze::MenuItemRIZAvivazeClick()
{
    ShowMainWindow();
}

void TFormRIZAvivaze::MenuItemZKWebsiteClick()
{
    // The user asked for the page: when no browser can show it, say so.
    if (!TryOpenWebAddress(m_appParam->sWebsiteHome))
        MsgBox().Error(Format(LoadStr(10102), m_appParam->sWebsiteHome));
}

void TFormRIZAvivaze::MenuItemHelpClick()
{
    if (!isVisible()) {
        // Showing the window runs the page's show handler; once is enough, or the support
        // page would be replaced by the help page at once.
        EnsurePages();
        m_ui->PageControl->setCurrentIndex(pgHelp);
        ShowMainWindow();
        return;
    }
    ShowMainWindow();
    ShowPage(pgHelp);
}

void TFormRIZAvivaze::MenuItemScreenReaderHelpClick()
{
    MsgBox().Info(30980);
}

void TFormRIZAvivaze::MenuItemContactCustomerServiceClick()
{
    m_help.SetPageToShow(m_appParam->sClientSiteSupport);
    MenuItemHelpClick();
}

void TFormRIZAvivaze::MenuItemAutomaticUpdateClick()
{
    CheckForUpdate(TUpdateOffer::umManual);
}

namespace {
// Runs an account dialog with the account items disabled meanwhile.
void RunAccountDialog(TFormRIZAvivaze& form, const std::function<void()>& dialog)
{
    if (!dialog)
        return;
    form.EnableAccountMenuItems(false);
    struct Enable
    {
        TFormRIZAvivaze& f;
        ~Enable() { f.EnableAccountMenuItems(true); }
    } enable{form};
    dialog();
}
} // namespace

void TFormRIZAvivaze::MenuItemYourAccountClick()
{
    if (!m_accountItemsEnabled)
        return; // its dialog is open
    RunAccountDialog(*this, SharedHooks().YourAccount);
    UpdateLogOffMenuItem();
    RefreshSMSPage();
}

void TFormRIZAvivaze::MenuItemSettingsClick()
{
    if (!m_accountItemsEnabled)
        return;
    RunAccountDialog(*this, SharedHooks().Settings);
    UpdateAutoStartMenuItem();
}

void TFormRIZAvivaze::MenuItemAddNewAccountClick()
{
    RunAccountDialog(*this, SharedHooks().AddNewAccount);
}

void TFormRIZAvivaze::MenuItemAutoStartClick()
{
    QAction* item = MenuItem("MenuItemAutoStart");
    // The action toggled its check mark already.
    m_appParam->SetAutoStart(item->isChecked());
}

void TFormRIZAvivaze::MenuItemGetWelcomeCreditsClick()
{
    if (SharedHooks().GetWelcomeCredits)
        SharedHooks().GetWelcomeCredits();
}

void TFormRIZAvivaze::MenuItemLogOffUserClick()
{
    RunAccountDialog(*this, SharedHooks().LogOff);
    UpdateLogOffMenuItem();
}

void TFormRIZAvivaze::TellMessageStoredAgain(bool iconStays)
{
    // In the tray, or without one through the desktop's notification service (which shows it
    // after the program ended).
    if (iconStays && m_trayIcon->ShowMessage(LoadQStr(51852), LoadQStr(30112)))
        return;
    MsgBox().Info(30112);
}

void TFormRIZAvivaze::MenuItemExitClick()
{
    if (m_exiting)
        return;
    m_exiting = true;
    if (SharedHooks().StoreBeforeEnd && SharedHooks().StoreBeforeEnd()) {
        const bool tray = m_trayIcon->TrayPresent() && m_trayIcon->Visible();
        TellMessageStoredAgain(true);
        if (tray) {
            // The icon stays a moment with its message; the window goes at once.
            hide();
            QTimer::singleShot(kEndNoticeMs, this, &TFormRIZAvivaze::FinishExit);
            return;
        }
    }
    FinishExit();
}

void TFormRIZAvivaze::EndAsTheDesktopAsks()
{
    // The start stops after the step under way; a dialog open now is closed by the end of the
    // event loops.
    m_startup.Terminating = true;
    if (m_exiting) {
        // "Beenden" stored already and waits for its notice to be read: no time for that now.
        FinishExit();
        return;
    }
    m_exiting = true;
    if (SharedHooks().StoreBeforeEnd && SharedHooks().StoreBeforeEnd())
        m_trayIcon->ShowMessage(LoadQStr(51852), LoadQStr(30112));
    FinishExit();
}

void TFormRIZAvivaze::FinishExit()
{
    SetTrayIconVisible(false);
    m_closeAllowed = true;
    if (!close()) {
        // A hidden window closes too; should something refuse, the program still ends.
        QCoreApplication::quit();
    }
    m_exiting = false;
}

} // namespace riz
