#pragma once

#include "shell/helppage.h"
#include "shell/startup.h"

#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;

namespace Ui {
class TFormRIZAvivaze;
}

namespace riz {

class TAppParam;
class TDataCollection;
class TInstanceServer;
class TMenuButton;
class TMsgBox;
class TOrvoTrayIcon;
class TSingleInstance;
class TUpdateOffer;
class TWebPage;

// The text of the version label: "Version 0.97.01", with " [R n]" for a reseller number.
std::string VersionLabelText(int resellerId);

// The main window: six tab pages, the "Menü" label, the version label and the tray icon with
// its menu. It starts hidden; closing it only hides it. It owns the data collection and the
// application parameters for the program's whole run.
//
// A program waiting in the tray never shows the window, so its contents are made when first
// needed: the form's widgets and then the pages (Hooks::BuildPages) when the window is first
// shown or one of its parts is first asked for. Measuring the tabs' texts is what loads the
// fonts; a start that makes none of it reaches the tray sooner and holds less.
class TFormRIZAvivaze final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormRIZAvivaze)

public:
    enum Page
    {
        pgHome,
        pgSMS,
        pgReminder,
        pgAddressBook,
        pgCredits,
        pgHelp
    };

    // The creation handler runs here; programDir empty: the program folder as usual.
    explicit TFormRIZAvivaze(const QStringList& arguments, const std::string& programDir = {},
                             QWidget* parent = nullptr);
    ~TFormRIZAvivaze() override;

    // Hooks for the parts of the program that come with their own pages and dialogs.
    struct Hooks
    {
        // Logs a profile in at start (a first start registers one); sets Terminating() when
        // the user cancels. forceList shows the profile list.
        std::function<void(TFormRIZAvivaze&, bool forceList)> LoginAtStart;
        // Brings the pages up to date from the logged-in profile.
        std::vector<std::function<void()>> RefreshSMSPage;
        // Empties the SMS page when the window is shown.
        std::vector<std::function<void()>> ResetSMSPage;
        // "Senden" on the SMS page (Alt+S, Ctrl+Enter).
        std::function<void()> Send;
        // Runs a server task: 1 completed with the result code, 2 cancelled.
        std::function<int(int taskId, int& resultCode)> RunTask;
        // The tray items whose dialogs other parts provide; an item without its hook stays
        // disabled.
        std::function<void()> YourAccount, Settings, AddNewAccount, GetWelcomeCredits, LogOff;
        // Before the program ends ("Beenden", the end of the desktop session): stores what
        // the user would otherwise lose; true when it stored something the user is told of.
        std::function<bool()> StoreBeforeEnd;
        // The balance's notice and the tray icon's tip, once the tray icon is there to carry
        // them (the login before it could not).
        std::function<void()> TellBalance;
        // Fills the tabs with their pages; run once, when the window's contents are first made.
        std::function<void(TFormRIZAvivaze&)> BuildPages;
    };
    static Hooks& SharedHooks();

    // State of the start.
    bool Terminating() const { return m_startup.Terminating; }
    void SetTerminating() { m_startup.Terminating = true; }
    void SetNewUserRegistered(bool v) { m_startup.NewUserRegistered = v; }
    bool Popup() const { return m_startup.Popup; }
    bool CloseAllowed() const { return m_closeAllowed; }

    // The start-up steps (the start-up timer runs them once, at the event loop's first turn).
    void StartupTimerTimer();
    TStartupSequence& Startup() { return m_startup; }
    QTimer& StartupTimer() { return m_startupTimer; }

    void SetTrayIconVisible(bool visible);
    void EnableAccountMenuItems(bool enable);
    void UpdateAutoStartMenuItem();
    // Rebuilds the "Abmelden" item from the logged-in profile (hidden when none).
    void UpdateLogOffMenuItem();
    void RefreshSMSPage();
    void CheckForUpdate(int mode);
    // Says once, in the tray, that passwords are kept in the program's files because no
    // secret store answered (from the start's tray step on; before it there is no tray).
    void TellWherePasswordsAreKept();
    // Once, at the tray step: the socket for a second start and the command line could not be
    // made, and why (30941), as a tray message or, without a tray, a box.
    void TellInstanceChannelMissing();

    // Tells that a message taken back from the queue was stored there again: in the tray when
    // the icon stays long enough to be read, else in a box.
    void TellMessageStoredAgain(bool iconStays);
    // The time the tray icon stays after "Beenden" so that its message can be read.
    static constexpr int kEndNoticeMs = 4000;
    // How long the window stays hidden before the browsers of the home and help pages are
    // released (their next showing makes and loads them again).
    static constexpr int kReleaseBrowsersMs = 5 * 60 * 1000;
    QTimer& ReleaseBrowsersTimer() { return m_releaseBrowsersTimer; }

    // Shows the window if hidden or minimised and brings it to the front (ActivateWindow): with
    // the desktop's activation token a later start or the command line handed over, else as
    // the desktop allows the program by itself.
    void ShowMainWindow(const std::string& activationToken = {});
    // What a second start asks for ("show", "show<TAB>token"): the window to the front once the
    // start is done, during the start the dialog it shows, and the window after it.
    void BringToFront(const std::string& activationToken = {});
    // After a command of the command line was done here: an open window comes to the front
    // with the command's activation token, to show what the command changed. Without a token
    // (a script, a cron job) or with the window in the tray nothing moves.
    void AfterCommand(const std::string& activationToken);
    // Answers a request that came over the instance channel (see platform/instancechannel.h).
    std::string InstanceRequest(const std::string& request);
    TInstanceServer* InstanceServer() const { return m_instanceServer.get(); }
    void ShowPage(Page page);

    // Tray menu handlers.
    void MenuItemRIZAvivazeClick();
    void MenuItemZKWebsiteClick();
    void MenuItemHelpClick();
    // What to do when a screen reader was started after the program: start it again.
    void MenuItemScreenReaderHelpClick();
    void MenuItemContactCustomerServiceClick();
    void MenuItemAutomaticUpdateClick();
    void MenuItemYourAccountClick();
    void MenuItemSettingsClick();
    void MenuItemAddNewAccountClick();
    void MenuItemAutoStartClick();
    void MenuItemGetWelcomeCreditsClick();
    void MenuItemLogOffUserClick();
    void MenuItemExitClick();
    // The desktop asks the program to end (SIGTERM at the session's end, Ctrl+C): it ends as
    // "Beenden" does, stores first (StoreBeforeEnd) and says so only where nobody must answer
    // (the tray or the desktop's notices, no box), and does not wait. "Beenden" under way ends
    // at once.
    void EndAsTheDesktopAsks();

    // Makes the window's contents now if they are not made yet: the widgets, then the pages
    // when a builder is installed. Every accessor of a part below does this first.
    void EnsurePages() const;
    bool PagesBuilt() const { return m_pagesBuilt; }

    // Parts of the window, for the pages that fill them and for tests.
    QWidget* PageWidget(Page page) const;
    Page CurrentPage() const;
    QMenu* PopupMenu() { return &m_popupMenu; }
    QAction* MenuItem(const char* name) const;
    TOrvoTrayIcon* TrayIcon() const { return m_trayIcon.get(); }
    TWebPage* HomePage() const;
    TWebPage* HelpPage() const;
    const THelpPageState& HelpState() const { return m_help; }
    QString VersionLabel() const;
    // "Menü": the button that opens the tray menu (the same menu) from the window.
    TMenuButton* MenuButton() const;
    // Whether the desktop has a notification area: without one the window stands in for the
    // tray (closing it minimises it).
    bool TrayPresent() const;
    // The parameters; none in a second program, which ends at once.
    TAppParam* Params() const { return m_appParam.get(); }
    TDataCollection& Folders() const { return *m_dataCollection; }

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments, const std::string& programDir);
    void EnsureUi() const;
    void FormShow();
    void BuildTrayMenu();
    void PageChanged(int index);
    void TSHomeShow();
    void TSHelpShow();
    void SendKey();
    void FinishExit();
    void UpdateMenuAvailability();
    void TrayPresenceChanged(bool present);
    std::function<int(int, int&)> RunTaskHook() const;

    std::unique_ptr<Ui::TFormRIZAvivaze> m_ui;
    std::unique_ptr<TOrvoTrayIcon> m_trayIcon;
    std::unique_ptr<TMsgBox> m_msgBox;
    std::unique_ptr<TDataCollection> m_dataCollection;
    std::unique_ptr<TAppParam> m_appParam;
    std::unique_ptr<TSingleInstance> m_instance;
    std::unique_ptr<TInstanceServer> m_instanceServer;
    QMenu m_popupMenu;
    QMenu* m_quickMenu = nullptr;
    QTimer m_startupTimer;
    QTimer m_releaseBrowsersTimer;
    TStartupSequence m_startup;
    THelpPageState m_help;
    bool m_closeAllowed = false;
    bool m_accountItemsEnabled = true;
    bool m_trayStepDone = false; // the start has reached its tray icon step
    bool m_instanceChannelTold = false;
    bool m_isOnlyInstance = false;
    bool m_exiting = false;
    bool m_started = false; // the start-up steps have run
    bool m_uiBuilt = false;
    bool m_pagesBuilt = false;
    std::string m_pendingHomeAddress; // the home page's address, given before the window was made
};

// The main window, while it exists.
TFormRIZAvivaze* FormRIZAvivaze();

} // namespace riz
