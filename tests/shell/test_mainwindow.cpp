#include "connection/formsettings.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/instancechannel.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "shell/bannershow.h"
#include "shell/formrizavivaze.h"
#include "shell/offlinepage.h"
#include "shell/programparts.h"
#include "shell/startup.h"
#include "shell/updateoffer.h"
#include "shell/updateparams.h"
#include "shell/webpage.h"
#include "sms/formsmspage.h"
#include "sms/sendflow.h"
#include "tasks/taskfactory.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopintegration.h"
#include "widgets/desktopnotifier.h"
#include "widgets/menubutton.h"
#include "widgets/orvotrayicon.h"
#include "widgets/shellrequests.h"
#include "widgets/traypresence.h"
#include "widgets/webaddress.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace riz {
namespace {

// Stands in for the browser and records what the pages ask of it.
struct WebLog
{
    std::vector<std::string> calls; // "page navigate address", "page reload", "page html"
    QString html;                   // the last page of our own shown
    IWebView* last = nullptr;       // the view made last, to report its loads
};
WebLog g_web;

class RecordingView final : public IWebView
{
public:
    explicit RecordingView(QWidget* parent)
        : m_widget(new QWidget(parent)), m_name(parent->objectName().toStdString())
    {
        g_web.last = this;
    }
    ~RecordingView() override
    {
        if (g_web.last == this)
            g_web.last = nullptr;
    }
    QWidget* Widget() override { return m_widget; }
    void Navigate(const std::string& a) override
    {
        g_web.calls.push_back(m_name + " navigate " + a);
    }
    void Reload() override { g_web.calls.push_back(m_name + " reload"); }
    void ShowHtml(const QString& html) override
    {
        g_web.calls.push_back(m_name + " html");
        g_web.html = html;
    }

private:
    QWidget* m_widget;
    std::string m_name;
};

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        g_web.calls.clear();
        g_web.html.clear();
        SetWebViewFactory([](QWidget* parent) { return std::make_unique<RecordingView>(parent); });
        dir = test::TempDir("riz-shell");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
    }
    void TearDown() override
    {
        form.reset();
        DestroyDataModules();
        SetWebViewFactory({});
        SetWebAddressOpener({});
        TFormRIZAvivaze::SharedHooks() = {};
        Clock::Reset();
    }

    // The program's objects in the order of its start.
    void Create(const QStringList& args = {QStringLiteral("riz-avivaze")})
    {
        form = std::make_unique<TFormRIZAvivaze>(args, dir);
        form->StartupTimer().stop(); // the tests run the start themselves
        if (form->Params())
            CreateDataModules(*DataCollection);
    }

    void WriteIni(const std::string& text)
    {
        QFile f(QString::fromStdString(dir + "/RIZAvivaze.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.c_str());
    }

    std::string dir;
    std::unique_ptr<TFormRIZAvivaze> form;
};

TEST(PopupArgument, AnyArgumentEqualToPopupIgnoringCase)
{
    struct Case
    {
        QStringList args;
        bool popup;
    };
    const std::vector<Case> cases = {
        {{"riz-avivaze"}, false},
        {{"riz-avivaze", "popup"}, true},
        {{"riz-avivaze", "POPUP"}, true},
        {{"riz-avivaze", "x", "PopUp"}, true},
        {{"popup"}, true}, // the program path counts too
        {{"/opt/popup/riz-avivaze", "popups"}, false},
        {{"riz-avivaze", "-popup"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasPopupArgument(c.args), c.popup) << c.args.join(' ').toStdString();
}

TEST(StartupSequence, StepsInOrderAndStopsWhenTerminating)
{
    struct Case
    {
        const char* name;
        bool onlyInstance;
        bool loginTerminates;
        bool popup;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"SecondInstance", false, false, false, {"instance", "terminate"}},
        {"Tray",
         true,
         false,
         false,
         {"instance", "caption", "tables", "login", "autostart", "tray", "home", "update"}},
        {"Popup",
         true,
         false,
         true,
         {"instance", "caption", "tables", "login", "autostart", "tray", "home", "show", "update"}},
        {"LoginCancelled", true, true, false, {"instance", "caption", "tables", "login"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        TStartupSequence s;
        s.Popup = c.popup;
        auto step = [&](const char* n) { return [&steps, n] { steps.push_back(n); }; };
        s.IsOnlyInstance = [&] {
            steps.push_back("instance");
            return c.onlyInstance;
        };
        s.SetReadyCaption = step("caption");
        s.OpenTables = step("tables");
        s.LoginAtStart = [&] {
            steps.push_back("login");
            if (c.loginTerminates)
                s.Terminating = true;
        };
        s.UpdateAutoStartMenuItem = step("autostart");
        s.ShowTrayIcon = step("tray");
        s.NavigateHomePage = step("home");
        s.ShowMainWindow = step("show");
        s.CheckForUpdate = step("update");
        s.Terminate = step("terminate");
        s.Run();
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

TEST_F(MainWindow, SecondInstanceEndsBeforeTouchingATable)
{
    TSingleInstance first(dir);
    ASSERT_TRUE(first.TryLock());

    Create();
    EXPECT_EQ(form->Params(), nullptr) << "the second program reads no parameters";
    int tablesOpened = 0, ended = 0;
    form->Startup().OpenTables = [&] { ++tablesOpened; };
    form->Startup().Terminate = [&] { ++ended; };
    // The lock is held, but no program answers on the folder's socket: said, not ended
    // without a word.
    ModalHook::ClearHistory();
    ModalHook::PushAnswer("error", 1);
    form->StartupTimerTimer();
    ASSERT_FALSE(ModalHook::History().empty());
    EXPECT_EQ(ModalHook::History().back().text, Format(LoadStr(11744), dir));
    EXPECT_TRUE(form->Terminating());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(tablesOpened, 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Loading..."));
    form.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/RIZAvivaze.ini")));
    EXPECT_TRUE(QDir(QString::fromStdString(dir + "/db")).entryList(QDir::Files).isEmpty());
}

// The lock main takes before it reads the tables ahead is the window's: taken over for its
// folder (the window starts as the only program), dropped and released for another folder.
TEST_F(MainWindow, LockTakenBeforeTheWindowIsTakenOver)
{
    auto early = std::make_unique<TSingleInstance>(dir);
    ASSERT_TRUE(early->TryLock());
    HandOverInstanceLock(std::move(early));
    Create();
    EXPECT_NE(form->Params(), nullptr) << "the window holds the lock main took";
    int tablesOpened = 0;
    form->Startup().OpenTables = [&] { ++tablesOpened; };
    form->StartupTimerTimer();
    EXPECT_FALSE(form->Terminating());
    EXPECT_EQ(tablesOpened, 1);

    const std::string other = test::TempDir("riz-lock-other");
    auto elsewhere = std::make_unique<TSingleInstance>(other);
    ASSERT_TRUE(elsewhere->TryLock());
    HandOverInstanceLock(std::move(elsewhere));
    EXPECT_EQ(TakeHandedOverInstanceLock(dir), nullptr);
    TSingleInstance again(other);
    EXPECT_TRUE(again.TryLock()) << "the dropped lock was released";
}

TEST_F(MainWindow, SecondProgramEndsSilentlyWhileTheFirstRuns)
{
    const QString program = QString::fromStdString(test::BinaryDir() + "/shell/riz-avivaze");
    ASSERT_TRUE(QFile::exists(program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RIZ_AVIVAZE_HOME", QString::fromStdString(dir));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first program has opened its tables once the last file its start creates exists.
    const QDir db(QString::fromStdString(dir + "/db"));
    const QString last = db.filePath(QStringLiteral("discounts.0.95.cds"));
    for (int i = 0; i < 1500 && !QFile::exists(last); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(QFile::exists(last));
    QTest::qWait(300); // let the first program reach its idle state
    auto snapshot = [&] {
        std::vector<std::string> files;
        for (const QFileInfo& f : db.entryInfoList(QDir::Files, QDir::Name))
            files.push_back(f.fileName().toStdString() + " " +
                            std::to_string(f.lastModified().toMSecsSinceEpoch()) + " " +
                            std::to_string(f.size()));
        return files;
    };
    const auto before = snapshot();
    const bool iniBefore = QFile::exists(QString::fromStdString(dir + "/RIZAvivaze.ini"));

    QProcess second;
    QProcessEnvironment launched = env; // started by a launcher that gave it a token
    launched.insert("XDG_ACTIVATION_TOKEN", "launcher-token-7");
    second.setProcessEnvironment(launched);
    second.start(program, {"popup"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(snapshot(), before) << "the second program left the tables alone";
    EXPECT_EQ(QFile::exists(QString::fromStdString(dir + "/RIZAvivaze.ini")), iniBefore);
    // It asked the first one to come to the front, which answered; it read none of the first
    // one's tables, not even ahead on a thread of its own (whatever their size).
    const QByteArray secondSaid = second.readAllStandardError();
    EXPECT_TRUE(secondSaid.contains("the running program answered: ok"));
    EXPECT_TRUE(secondSaid.contains("another program holds the folder: no tables read ahead"));
    EXPECT_FALSE(secondSaid.contains("reading the tables ahead"));
    QTest::qWait(200);
    EXPECT_TRUE(first.readAllStandardError().contains(
        "a later start asks for the window, with its activation token"));

    first.kill();
    first.waitForFinished();
}

TEST_F(MainWindow, LaterStartBringsTheWindowOrTheOpenDialogToTheFront)
{
    Create();
    // Still starting (the login at start may be open): the window follows the start.
    EXPECT_EQ(form->InstanceRequest("show"), "ok");
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->Popup());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->InstanceRequest("what"), "error\tunknown request");

    form->StartupTimerTimer();
    form->hide();
    EXPECT_EQ(form->InstanceRequest("show"), "ok");
    EXPECT_FALSE(form->isVisible()) << "not from inside the socket's signal";
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    // A later start hands over its launcher's activation token (the desktop's permission to
    // take the focus on Wayland) after a tab.
    form->hide();
    EXPECT_EQ(form->InstanceRequest("show\tsway-token-42"), "ok");
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    ASSERT_NE(form->InstanceServer(), nullptr);
    EXPECT_EQ(form->InstanceServer()->SocketPath(), dir + "/RIZAvivaze.socket");
}

TEST_F(MainWindow, PageThatDoesNotLoadShowsTheOfflinePageAndAReloadTriesAgain)
{
    Create();
    form->StartupTimerTimer();
    TWebPage* home = form->HomePage();
    const std::string address = home->Address();
    ASSERT_FALSE(address.empty());
    form->ShowMainWindow(); // the home page makes its browser and loads the address
    ASSERT_NE(g_web.last, nullptr);
    g_web.calls.clear();

    g_web.last->OnLoadFinished(false);
    EXPECT_EQ(g_web.calls, std::vector<std::string>{"TSHome html"});
    EXPECT_TRUE(home->ShowsOfflinePage());
    EXPECT_TRUE(g_web.html.contains(LoadQStr(50321)));
    EXPECT_TRUE(g_web.html.contains(QStringLiteral(">Erneut versuchen</a>")));
    EXPECT_TRUE(g_web.html.contains(QStringLiteral("href=\"") + ToQString(address) + '"'));
    EXPECT_TRUE(g_web.html.contains(QStringLiteral("#F1EDE5"))); // the dialogs' colour

    // Showing the page again (a reload) tries the address again, not the offline page.
    g_web.calls.clear();
    home->Reload();
    EXPECT_EQ(g_web.calls, std::vector<std::string>{"TSHome navigate " + address});
    g_web.last->OnLoadFinished(true);
    EXPECT_FALSE(home->ShowsOfflinePage());
    g_web.calls.clear();
    home->Reload();
    EXPECT_EQ(g_web.calls, std::vector<std::string>{"TSHome reload"});
}

// The browser is a Tab stop with a name, and the page shows where the focus is: the browser
// draws no focus of its own.
TEST_F(MainWindow, TheBrowserIsNamedAndShowsTheFocus)
{
    Create();
    form->StartupTimerTimer();
    TWebPage* home = form->HomePage();
    form->ShowMainWindow();
    ASSERT_NE(g_web.last, nullptr);
    QWidget* view = g_web.last->Widget();
    EXPECT_EQ(view->accessibleName(), LoadQStr(53048));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    view->setFocusPolicy(Qt::StrongFocus);
    EXPECT_FALSE(home->ShowsFocus());
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_TRUE(home->ShowsFocus());
    // The frame around the browser, drawn in the page's margin: the page looks otherwise
    // than without the focus there.
    const QImage focused = home->grab().toImage();
    view->clearFocus();
    EXPECT_FALSE(home->ShowsFocus());
    const QImage unfocused = home->grab().toImage();
    EXPECT_NE(focused, unfocused) << "no focus frame";
}

TEST_F(MainWindow, BrowsersAreReleasedWhenTheWindowStaysHiddenAndComeBackOnTheNextShow)
{
    Create();
    form->TrayIcon()->Presence().SetProbe([] { return true; }); // closed into the tray
    form->StartupTimerTimer();
    const std::string home = form->HomePage()->Address();
    ASSERT_FALSE(home.empty());
    QTimer& release = form->ReleaseBrowsersTimer();
    EXPECT_EQ(release.interval(), TFormRIZAvivaze::kReleaseBrowsersMs);

    form->ShowMainWindow();
    form->ShowPage(TFormRIZAvivaze::pgHelp);
    ASSERT_TRUE(form->HomePage()->HasBrowser());
    ASSERT_TRUE(form->HelpPage()->HasBrowser());
    const std::string help = form->HelpPage()->Address();
    ASSERT_FALSE(help.empty());
    g_web.last->OnLoadFinished(false); // the help page shows the offline page
    ASSERT_TRUE(form->HelpPage()->ShowsOfflinePage());
    EXPECT_FALSE(release.isActive()) << "nothing to release while the window is shown";

    // Shown again before the time is up: the browsers stay, nothing loads again.
    form->close();
    EXPECT_TRUE(release.isActive());
    form->ShowPage(TFormRIZAvivaze::pgHome);
    form->ShowMainWindow();
    EXPECT_FALSE(release.isActive());
    EXPECT_TRUE(form->HelpPage()->HasBrowser());

    // Hidden for the whole time: both browsers go, the addresses stay.
    release.setInterval(0);
    form->close();
    QTest::qWait(20);
    EXPECT_FALSE(form->HomePage()->HasBrowser());
    EXPECT_FALSE(form->HelpPage()->HasBrowser());
    EXPECT_EQ(g_web.last, nullptr) << "the views were destroyed";
    EXPECT_FALSE(form->HelpPage()->ShowsOfflinePage());
    EXPECT_FALSE(release.isActive()) << "nothing left to release";
    form->close();
    EXPECT_FALSE(release.isActive());

    // The next showing makes the shown page's browser and loads its address afresh.
    g_web.calls.clear();
    form->ShowMainWindow();
    EXPECT_EQ(g_web.calls, std::vector<std::string>{"TSHome navigate " + home});
    EXPECT_FALSE(form->HelpPage()->HasBrowser()) << "made when its tab is shown";
    g_web.calls.clear();
    form->ShowPage(TFormRIZAvivaze::pgHelp);
    ASSERT_FALSE(g_web.calls.empty());
    EXPECT_EQ(g_web.calls.front(), "TSHelp navigate " + help);
}

TEST(OfflinePage, TheAddressCannotBreakOutOfItsLink)
{
    const QString html =
        OfflinePageHtml("http://h.example/a\"><script>alert(1)</script>", QByteArray());
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://h.example/a%22%3E%3Cscript%3E")));
    // Only web addresses are linked.
    EXPECT_FALSE(OfflinePageHtml("javascript:alert(1)", QByteArray()).contains("href="));
    EXPECT_FALSE(OfflinePageHtml("", QByteArray()).contains("href="));
}

TEST_F(MainWindow, DamagedTableFileAtStartIsReportedAndKept)
{
    // A profile with a sent SMS, then its folder table damaged (a format row without a
    // value, as a disk fault may leave it).
    WriteIni("[user]\nbOneUserProfileFinished=1\nsDefaultUser=anna@example.de\n");
    Create();
    OpenAllTables();
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(1);
    c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
    c.Post();
    DataModuleCust->CommitCustomerTables();
    TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    h.Append();
    h.FieldByName("SMS_TEXT").SetAsString("Hallo");
    h.Post();
    DataModuleSMS->CommitMessageTables();
    form.reset();
    DestroyDataModules();
    const QString tree = QString::fromStdString(dir + "/db/sms_tree.0.90.cds");
    QFile::remove(tree);
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(test::DataFile("tablefile/null-format.cds")), tree));
    QFile damaged(tree);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray before = damaged.readAll();
    damaged.close();

    // The real start, from its timer: the application error handler reports the table file
    // error for that file, and the program ends as it does after such an error.
    Create();
    ModalHook::PushAnswer("app-error", 1);
    form->StartupTimer().start();
    EXPECT_EQ(QCoreApplication::exec(), 1);
    ASSERT_EQ(ModalHook::History().size(), 1u);
    const std::string text = ModalHook::History()[0].text;
    EXPECT_NE(text.find("- Code: 19020"), std::string::npos) << text;
    EXPECT_NE(text.find(tree.toStdString()), std::string::npos) << text;
    // The file is as it was; the other tables were read (and written where the start does).
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), before);
    EXPECT_EQ(DataModuleCust->CDSCustomer.RecordCount(), 1);
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 1);
    EXPECT_TRUE(DataModuleSMS->CDSTextCategory.Active());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/db/sms_queue.0.94.cds")));
}

TEST_F(MainWindow, CloseHidesAndTheProgramRunsOnUntilBeenden)
{
    Create();
    form->TrayIcon()->Presence().SetProbe([] { return true; }); // a desktop with a tray
    form->StartupTimerTimer();
    form->ShowMainWindow();
    ASSERT_TRUE(form->isVisible());

    bool stillRunning = false;
    QTimer::singleShot(0, form.get(), [&] { EXPECT_FALSE(form->close()); });
    QTimer::singleShot(50, form.get(), [&] {
        stillRunning = true;
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CloseAllowed());

    // "Beenden" ends the loop, with the tray icon gone.
    form->ShowMainWindow();
    QTimer::singleShot(0, form.get(), [&] { form->MenuItemExitClick(); });
    QTimer::singleShot(5000, form.get(), [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(form->TrayIcon()->Visible());
    EXPECT_FALSE(form->isVisible());
}

// The desktop's end (SIGTERM at the session's end or from systemctl and kill, SIGINT for Ctrl+C,
// SIGHUP for a closed terminal) ends the program as "Beenden" does: what must not be lost is
// stored first (StoreBeforeEnd), the event loop ends with status 0, and nobody is asked (no box
// waits for a user who is logging out), with or without a tray, also while "Beenden" waits for
// its notice. Before, the signal ended the process without its end (exit 143 for SIGTERM).
TEST_F(MainWindow, EndSignalsEndTheProgramAsBeendenDoes)
{
    int notices = 0;
    TDesktopNotifier::SetSender([&](const QString&, const QString&) {
        ++notices;
        return true;
    });
    const struct
    {
        const char* Name;
        int Signal;
        bool Tray;
        bool BeendenFirst; // "Beenden" stored and waits for its notice to be read
    } cases[] = {
        {"SIGTERM with a tray", SIGTERM, true, false},
        {"SIGTERM without a tray", SIGTERM, false, false},
        {"SIGINT", SIGINT, false, false},
        {"SIGHUP", SIGHUP, true, false},
        {"SIGTERM while Beenden waits", SIGTERM, true, true},
    };
    for (const auto& c : cases) {
        ModalHook::ClearHistory();
        notices = 0;
        TDesktopIntegration::Get().WatchEndSignals();
        Create();
        form->TrayIcon()->Presence().SetProbe([tray = c.Tray] { return tray; });
        form->TrayIcon()->SetMessagesByNotifier(true);
        form->StartupTimerTimer();
        form->ShowMainWindow();
        int stored = 0;
        TFormRIZAvivaze::SharedHooks().StoreBeforeEnd = [&] {
            ++stored;
            return true;
        };
        if (c.BeendenFirst)
            QTimer::singleShot(0, form.get(), [&] { form->MenuItemExitClick(); });
        QTimer::singleShot(c.BeendenFirst ? 200 : 0, form.get(), [&] { std::raise(c.Signal); });
        QTimer::singleShot(3000, form.get(), [] { QCoreApplication::exit(9); });
        EXPECT_EQ(QCoreApplication::exec(), 0) << c.Name << ": ended at once, as Beenden ends";
        EXPECT_EQ(stored, 1) << c.Name;
        EXPECT_FALSE(form->isVisible()) << c.Name;
        EXPECT_FALSE(form->TrayIcon()->Visible()) << c.Name;
        EXPECT_TRUE(form->Terminating()) << c.Name;
        EXPECT_EQ(notices, 1) << c.Name << ": the taken-back message is told without a box";
        for (const auto& shown : ModalHook::History())
            ADD_FAILURE() << c.Name << ": a box waits: " << shown.kind << " " << shown.text;
        form.reset();
        DestroyDataModules();
        TFormRIZAvivaze::SharedHooks() = {};
        TDesktopIntegration::Release();
    }
    TDesktopNotifier::SetSender({});
    // The signals' default actions come back with the object.
    struct sigaction now
    {
    };
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);

    // Nobody listens yet (no window), or the end got stuck and a second signal comes: the event
    // loop ends at once.
    for (const int count : {1, 2}) {
        TDesktopIntegration::Get().WatchEndSignals();
        std::unique_ptr<QObject> listener;
        if (count == 2) {
            listener = std::make_unique<QObject>();
            QObject::connect(&TDesktopIntegration::Get(), &TDesktopIntegration::EndRequested,
                             listener.get(), [] {}); // an end that does not end
        }
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        if (count == 2)
            QTimer::singleShot(100, [] { std::raise(SIGTERM); });
        QTimer::singleShot(3000, [] { QCoreApplication::exit(9); });
        EXPECT_EQ(QCoreApplication::exec(), 0) << count << " signal(s)";
        TDesktopIntegration::Release();
    }
}

// The window has one size: a maximised state (Qt's own frame on GNOME's Wayland draws a
// maximise button whatever the window's flags say) is taken back, and the window tells the window
// system its least and largest size are the same.
TEST_F(MainWindow, AMaximisedStateIsTakenBackAndTheSizeIsFixed)
{
    Create();
    form->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->minimumSize(), QSize(549, 367));
    EXPECT_EQ(form->windowHandle()->maximumSize(), QSize(549, 367));
    form->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(form->windowState() & Qt::WindowMaximized); }))
        << "maximised";
    EXPECT_EQ(form->size(), QSize(549, 367));
}

TEST_F(MainWindow, StartStaysInTheTrayUnlessPopupOrNoTray)
{
    struct Case
    {
        QStringList args;
        bool tray;
        bool shown;
    };
    // Without a notification area the window comes up even without "popup"; with a tray only
    // "popup" shows it.
    for (const Case& c : {Case{{"riz-avivaze"}, true, false}, Case{{"riz-avivaze"}, false, true},
                          Case{{"riz-avivaze", "POPUP"}, true, true}}) {
        Create(c.args);
        form->TrayIcon()->Presence().SetProbe([&c] { return c.tray; });
        form->StartupTimerTimer();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Parvion RIZ Avivaze  "));
        EXPECT_TRUE(form->TrayIcon()->Visible());
        EXPECT_EQ(form->isVisible(), c.shown) << c.args.join(' ').toStdString() << c.tray;
        EXPECT_EQ(form->HomePage()->Address(), form->Params()->sClientSiteHome);
        form.reset();
        DestroyDataModules();
    }
}

// A desktop without a tray (GNOME as Debian ships it), or a tray that goes while the program
// runs: the window stands in for it. Closing it minimises it, a later start brings it back,
// and the program ends from the window's "Menü" with the keyboard, all without a tray.
TEST_F(MainWindow, TrayThatGoesLeavesTheWindowToStandInForIt)
{
    Create();
    bool tray = true;
    form->TrayIcon()->Presence().SetProbe([&] { return tray; });
    form->StartupTimerTimer();
    ASSERT_FALSE(form->isVisible()) << "waits in the tray";

    tray = false; // the panel ends
    form->TrayIcon()->Presence().Recheck();
    EXPECT_TRUE(form->isVisible()) << "reachable without the tray";
    EXPECT_FALSE(form->TrayPresent());
    QTimer::singleShot(0, form.get(), [&] { EXPECT_FALSE(form->close()); });
    QTimer::singleShot(50, form.get(), [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7) << "the program runs on";
    EXPECT_TRUE(form->isVisible()) << "closing minimised the window instead of hiding it";
    EXPECT_TRUE(form->isMinimized());

    // A later start brings it back.
    EXPECT_EQ(form->InstanceRequest("show"), "ok");
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());

    // "Beenden" from the window's own menu button, by keyboard.
    QTimer::singleShot(0, form.get(), [&] {
        form->MenuButton()->setFocus();
        QTest::keyClick(form->MenuButton(), Qt::Key_Space);
        QMenu* menu = form->PopupMenu();
        for (int i = 0; i < 20 && menu->activeAction() != form->MenuItem("MenuItemExit"); ++i)
            QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer::singleShot(5000, form.get(), [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "ended from the window";
    EXPECT_FALSE(form->isVisible());
}

// The program's start installs the parts with the pages left for the window's first showing:
// until then none of the window's widgets exist, yet the tray menu's items work, and the home
// page's address given meanwhile is the one the window then loads.
TEST_F(MainWindow, PagesAreMadeWithTheWindowsFirstShowing)
{
    WriteIni("[web-servers]\nsClientSiteHome=http://web.example/home.html\n");
    Create();
    OpenAllTables();
    InstallProgramParts(*form, TPages::WithTheWindow);
    form->Startup().SetReadyCaption();
    form->Startup().NavigateHomePage();

    EXPECT_FALSE(form->PagesBuilt());
    EXPECT_EQ(form->findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(FormSMSPage(), nullptr);
    EXPECT_EQ(SendFlow(), nullptr);
    EXPECT_TRUE(g_web.calls.empty());
    emit form->PopupMenu()->aboutToShow();
    EXPECT_TRUE(form->MenuItem("MenuItemGetWelcomeCredits")->isEnabled());
    EXPECT_TRUE(form->MenuItem("MenuItemSettings")->isEnabled());

    form->ShowMainWindow();
    EXPECT_TRUE(form->PagesBuilt());
    ASSERT_NE(FormSMSPage(), nullptr);
    EXPECT_EQ(FormSMSPage()->window(), form.get());
    EXPECT_NE(SendFlow(), nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Parvion RIZ Avivaze  "));
    EXPECT_EQ(form->size(), QSize(549, 367));
    EXPECT_EQ(form->CurrentPage(), TFormRIZAvivaze::pgHome);
    EXPECT_EQ(g_web.calls,
              std::vector<std::string>{"TSHome navigate http://web.example/home.html"});
    // Made once: showing again builds nothing new.
    QWidget* page = FormSMSPage();
    form->hide();
    form->ShowMainWindow();
    EXPECT_EQ(FormSMSPage(), page);
    RemoveProgramParts();
}

TEST_F(MainWindow, FixedSizeAndVersionLabel)
{
    struct Case
    {
        std::string resellerIni;
        QString label;
    };
    for (const Case& c : {Case{"", "Version 0.97.01"},
                          Case{"[reseller]\niResellerId=42\n", "Version 0.97.01 [R 42]"},
                          Case{"[reseller]\niResellerId=abc\n", "Version 0.97.01"}}) {
        QFile::remove(QString::fromStdString(dir + "/reseller.ini"));
        if (!c.resellerIni.empty()) {
            QFile f(QString::fromStdString(dir + "/reseller.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.resellerIni.c_str());
        }
        Create();
        EXPECT_EQ(form->VersionLabel(), c.label);
        EXPECT_EQ(form->size(), QSize(549, 367));
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        form.reset();
        DestroyDataModules();
    }
}

TEST_F(MainWindow, TrayMenuHoldsEveryItem)
{
    Create();
    form->StartupTimerTimer();
    struct Item
    {
        const char* name;
        const char* text;
        bool enabled;
        bool visible;
    };
    // Items whose dialogs other parts bring stay disabled until those parts are there.
    const std::vector<Item> items = {
        {"MenuItemRIZAvivaze", "RIZ Avivaze öffnen", true, true},
        {"MenuItemZKWebsite", "Parvion Website", true, true},
        {"MenuItemHelp", "Hilfe", true, true},
        {"MenuItemScreenReaderHelp", "Hilfe zum Screenreader", true, true},
        {"MenuItemContactCustomerService", "Kundenservice", true, true},
        {"MenuItemAutomaticUpdate", "RIZ Avivaze aktualisieren", IsTaskRegistered(50435), true},
        {"MenuItemYourAccount", "Ihr Konto...", false, true},
        {"MenuItemSettings", "Einstellungen...", false, true},
        {"MenuItemQuickSettings", "Schnelle Einstellungen", true, true},
        {"MenuItemAddNewAccount", "Neuer Benutzer...", false, true},
        {"MenuItemAutoStart", "RIZ Avivaze Tray Icon automatisch starten", true, true},
        {"MenuItemGetWelcomeCredits", "Willkommens-Credit anfordern/einlösen", false, true},
        {"MenuItemLogOffUser", "Benutzer '' abmelden", false, false},
        {"MenuItemExit", "Beenden", true, true},
    };
    std::vector<std::string> order;
    for (QAction* a : form->PopupMenu()->actions())
        order.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{
                         "MenuItemRIZAvivaze", "-", "MenuItemZKWebsite", "MenuItemHelp",
                         "MenuItemScreenReaderHelp", "MenuItemContactCustomerService", "-",
                         "MenuItemAutomaticUpdate", "-", "MenuItemYourAccount", "MenuItemSettings",
                         "MenuItemQuickSettings", "MenuItemGetWelcomeCredits", "-",
                         "MenuItemLogOffUser", "MenuItemExit"}));
    emit form->PopupMenu()->aboutToShow();
    for (const Item& i : items) {
        QAction* a = form->MenuItem(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.text)) << i.name;
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.name;
        EXPECT_EQ(a->isVisible(), i.visible) << i.name;
    }
    EXPECT_EQ(form->PopupMenu()->defaultAction(), form->MenuItem("MenuItemRIZAvivaze"));
    // A screen reader started after the program finds it only after a new start: the help
    // item says so.
    ModalHook::PushAnswer("info", 1);
    form->MenuItem("MenuItemScreenReaderHelp")->trigger();
    ASSERT_FALSE(ModalHook::History().empty());
    EXPECT_EQ(ModalHook::History().back().kind, "info");
    EXPECT_EQ(ModalHook::History().back().text, LoadStr(30980));

    // A part that brings its dialog enables the item.
    int opened = 0;
    TFormRIZAvivaze::SharedHooks().Settings = [&] {
        ++opened;
        EXPECT_FALSE(form->MenuItem("MenuItemSettings")->isEnabled()) << "disabled while open";
    };
    emit form->PopupMenu()->aboutToShow();
    EXPECT_TRUE(form->MenuItem("MenuItemSettings")->isEnabled());
    form->MenuItem("MenuItemSettings")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(form->MenuItem("MenuItemSettings")->isEnabled());
}

TEST_F(MainWindow, UpdateItemAsksTheServiceThroughTheRunner)
{
    Create();
    form->StartupTimerTimer();
    std::vector<int> tasks;
    TFormRIZAvivaze::SharedHooks().RunTask = [&](int taskId, int& result) {
        tasks.push_back(taskId);
        form->Params()->SetLatestVersion("0.97.02"); // what the answer carries
        result = 0;
        return 1;
    };
    emit form->PopupMenu()->aboutToShow();
    QAction* item = form->MenuItem("MenuItemAutomaticUpdate");
    ASSERT_TRUE(item->isEnabled());
    ModalHook::PushAnswer("TFormNewVersion", 7);
    item->trigger();
    EXPECT_EQ(tasks, std::vector<int>{50435});
    ASSERT_FALSE(ModalHook::History().empty());
    EXPECT_EQ(ModalHook::History().back().kind, "TFormNewVersion");
    EXPECT_EQ(ModalHook::History().back().text, "0.97.01 -> 0.97.02");
}

TEST_F(MainWindow, AutoStartItemFollowsTheEntry)
{
    Create();
    form->StartupTimerTimer();
    QAction* item = form->MenuItem("MenuItemAutoStart");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(form->Params()->AutoStart);
    EXPECT_TRUE(
        QFile::exists(QString::fromStdString(dir + "/config/autostart/riz-avivaze.desktop")));
    item->trigger();
    EXPECT_FALSE(form->Params()->AutoStart);
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(dir + "/config/autostart/riz-avivaze.desktop")));
}

TEST_F(MainWindow, SettingsItemOpensTheSettingsAndTheAutoStartMarkFollows)
{
    Create();
    OpenAllTables();
    InstallProgramParts(*form);
    emit form->PopupMenu()->aboutToShow();
    QAction* settings = form->MenuItem("MenuItemSettings");
    ASSERT_TRUE(settings->isEnabled());
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        EXPECT_EQ(FormSettings, &f);
        f.CBAutoStart->setChecked(true);
        f.BtnOK->click();
    });
    settings->trigger();
    EXPECT_TRUE(form->MenuItem("MenuItemAutoStart")->isChecked());
    // Opened elsewhere (the connection problem dialog), the mark follows as well.
    DialogDriver::Push("TFormSettings", [](QDialog& d) {
        auto& f = static_cast<TFormSettings&>(d);
        f.CBAutoStart->setChecked(false);
        f.BtnOK->click();
    });
    TFormSettings::ShowSettings();
    EXPECT_FALSE(form->MenuItem("MenuItemAutoStart")->isChecked());
    RemoveProgramParts();
}

TEST_F(MainWindow, CustomerServiceThenHelp)
{
    WriteIni("[web-servers]\nsClientSiteHelp=http://web.example/help.html\n"
             "sClientSiteSupport=http://web.example/support.html\n"
             "sClientSiteHome=http://web.example/home.html\n");
    Create({"riz-avivaze", "popup"});
    form->StartupTimerTimer();
    EXPECT_EQ(g_web.calls,
              std::vector<std::string>{"TSHome navigate http://web.example/home.html"});
    form->hide();
    g_web.calls.clear();

    form->MenuItemContactCustomerServiceClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->CurrentPage(), TFormRIZAvivaze::pgHelp);
    form->MenuItemHelpClick();
    form->MenuItemHelpClick();
    form->ShowPage(TFormRIZAvivaze::pgHome);
    form->ShowPage(TFormRIZAvivaze::pgHome);
    // The help page shows the support page once, then the help page, then reloads it.
    EXPECT_EQ(g_web.calls, (std::vector<std::string>{
                               "TSHelp navigate http://web.example/support.html",
                               "TSHelp navigate http://web.example/help.html",
                               "TSHelp reload",
                               "TSHome reload",
                               "TSHome reload",
                           }));
}

TEST_F(MainWindow, CustomerServiceFromTheTrayWhileTheHelpPageIsCurrent)
{
    WriteIni("[web-servers]\nsClientSiteHelp=http://web.example/help.html\n"
             "sClientSiteSupport=http://web.example/support.html\n");
    Create({"riz-avivaze", "popup"});
    form->StartupTimerTimer();
    form->MenuItemHelpClick();
    form->hide();
    g_web.calls.clear();

    form->MenuItemContactCustomerServiceClick();
    form->hide();
    form->MenuItemHelpClick();
    EXPECT_EQ(g_web.calls, (std::vector<std::string>{
                               "TSHelp navigate http://web.example/support.html",
                               "TSHelp navigate http://web.example/help.html",
                           }));
}

TEST_F(MainWindow, WebsiteItemOpensTheBrowser)
{
    WriteIni("[web-servers]\nsWebsiteHome=http://www.parvion.example/\n");
    std::vector<std::string> opened;
    SetWebAddressOpener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    Create();
    form->StartupTimerTimer();
    form->MenuItem("MenuItemZKWebsite")->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.parvion.example/"});
    EXPECT_TRUE(ModalHook::History().empty());

    // No browser on the computer: the user hears of it.
    SetWebAddressOpener([](const std::string&) { return false; });
    ModalHook::PushAnswer("error", 1);
    form->MenuItem("MenuItemZKWebsite")->trigger();
    ASSERT_EQ(ModalHook::History().size(), 1u);
    EXPECT_EQ(ModalHook::History()[0].text,
              Format(LoadStr(10102), std::string("http://www.parvion.example/")));
}

TEST_F(MainWindow, MenuButtonOpensTheTrayMenuAtTheMouse)
{
    Create();
    form->StartupTimerTimer();
    form->ShowMainWindow();
    form->move(0, 0); // room for the menu below the button
    EXPECT_EQ(form->MenuButton()->menu(), form->PopupMenu()) << "the tray's own menu";
    QTest::mousePress(form->MenuButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(form->PopupMenu()->isVisible());
    EXPECT_EQ(form->PopupMenu()->pos(), form->MenuButton()->mapToGlobal(QPoint(3, 3)));
    form->PopupMenu()->close();
}

// Every item of the tray menu from the window's "Menü" button with the keyboard alone: the
// button opens the menu with Space, Enter, Return or Down, the arrow keys walk to the item
// (Right into "Schnelle Einstellungen") and Return chooses it.
TEST_F(MainWindow, MenuButtonReachesEveryTrayItemByKeyboard)
{
    WriteIni("[web-servers]\nsWebsiteHome=http://www.parvion.example/\n"
             "sClientSiteSupport=http://web.example/support.html\n");
    std::map<std::string, int> ran;
    auto count = [&ran](const char* name) { return [&ran, name] { ++ran[name]; }; };
    TFormRIZAvivaze::Hooks& h = TFormRIZAvivaze::SharedHooks();
    h.YourAccount = count("MenuItemYourAccount");
    h.Settings = count("MenuItemSettings");
    h.AddNewAccount = count("MenuItemAddNewAccount");
    h.GetWelcomeCredits = count("MenuItemGetWelcomeCredits");
    h.LogOff = count("MenuItemLogOffUser");
    h.RunTask = [&ran](int taskId, int&) {
        ++ran[taskId == 50435 ? "MenuItemAutomaticUpdate" : "another task"];
        return 2; // cancelled: nothing more to answer
    };
    SetWebAddressOpener([&ran](const std::string& a) {
        if (a == "http://www.parvion.example/")
            ++ran["MenuItemZKWebsite"];
        return true;
    });
    Create();
    form->StartupTimerTimer();
    DataModuleCust->LoggedInEmail = "anna@example.de";
    form->UpdateLogOffMenuItem();
    form->ShowMainWindow();

    auto choose = [&](const char* item, Qt::Key openKey) {
        SCOPED_TRACE(item);
        TMenuButton* button = form->MenuButton();
        button->setFocus();
        QTest::keyClick(button, openKey);
        QMenu* menu = form->PopupMenu();
        ASSERT_TRUE(menu->isVisible());
        QAction* target = form->MenuItem(item);
        QMenu* quick = form->MenuItem("MenuItemQuickSettings")->menu();
        const bool inQuick = quick->actions().contains(target);
        QAction* stop = inQuick ? quick->menuAction() : target;
        for (int i = 0; i < 20 && menu->activeAction() != stop; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), stop);
        QMenu* current = menu;
        if (inQuick) {
            QTest::keyClick(menu, Qt::Key_Right);
            ASSERT_TRUE(quick->isVisible());
            for (int i = 0; i < 5 && quick->activeAction() != target; ++i)
                QTest::keyClick(quick, Qt::Key_Down);
            ASSERT_EQ(quick->activeAction(), target);
            current = quick;
        }
        QTest::keyClick(current, Qt::Key_Return);
        EXPECT_FALSE(menu->isVisible());
    };
    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down};
    int k = 0;

    form->showMinimized();
    choose("MenuItemRIZAvivaze", keys[k++ % 4]);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
    for (const char* item :
         {"MenuItemZKWebsite", "MenuItemAutomaticUpdate", "MenuItemYourAccount", "MenuItemSettings",
          "MenuItemAddNewAccount", "MenuItemGetWelcomeCredits", "MenuItemLogOffUser"}) {
        choose(item, keys[k++ % 4]);
        EXPECT_EQ(ran[item], 1) << item;
    }
    form->ShowPage(TFormRIZAvivaze::pgSMS);
    choose("MenuItemHelp", keys[k++ % 4]);
    EXPECT_EQ(form->CurrentPage(), TFormRIZAvivaze::pgHelp);
    form->ShowPage(TFormRIZAvivaze::pgSMS);
    g_web.calls.clear();
    choose("MenuItemContactCustomerService", keys[k++ % 4]);
    EXPECT_EQ(form->CurrentPage(), TFormRIZAvivaze::pgHelp);
    EXPECT_EQ(g_web.calls,
              std::vector<std::string>{"TSHelp navigate http://web.example/support.html"});
    const bool autoStart = form->Params()->AutoStart;
    choose("MenuItemAutoStart", keys[k++ % 4]);
    EXPECT_EQ(form->Params()->AutoStart, !autoStart);
    EXPECT_EQ(form->MenuItem("MenuItemAutoStart")->isChecked(), !autoStart);
    choose("MenuItemAutoStart", keys[k++ % 4]);
    EXPECT_EQ(form->Params()->AutoStart, autoStart);

    QTimer::singleShot(0, form.get(), [&] { choose("MenuItemExit", keys[k++ % 4]); });
    QTimer::singleShot(5000, form.get(), [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "Beenden ended the program";
    EXPECT_EQ(ran.count("another task"), 0u);
}

TEST_F(MainWindow, SendKeysOnlyOnTheSmsPage)
{
    int sent = 0;
    TFormRIZAvivaze::SharedHooks().Send = [&] { ++sent; };
    Create();
    form->StartupTimerTimer();
    form->ShowMainWindow();
    QApplication::setActiveWindow(form.get());
    struct Case
    {
        TFormRIZAvivaze::Page page;
        QKeyCombination key;
        int sends;
    };
    for (const Case& c : {Case{TFormRIZAvivaze::pgSMS, Qt::ALT | Qt::Key_S, 1},
                          Case{TFormRIZAvivaze::pgSMS, Qt::CTRL | Qt::Key_Return, 1},
                          Case{TFormRIZAvivaze::pgSMS, Qt::Key_S, 0},
                          Case{TFormRIZAvivaze::pgCredits, Qt::ALT | Qt::Key_S, 0}}) {
        form->ShowPage(c.page);
        sent = 0;
        QTest::keyClick(form.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(sent, c.sends) << c.page << " " << QKeySequence(c.key).toString().toStdString();
    }
}

TEST_F(MainWindow, DeclinedUpdateReturnsWithTheNextAnnouncedVersion)
{
    Create();
    TAppParam& params = *form->Params();
    params.SetLatestVersion("0.97.02");
    TAppParamUpdateParams view(params);
    TUpdateOffer offer(view, "0.97.01", dir);
    offer.StartUpdater = [](const std::string&) { return true; };

    ModalHook::PushAnswer("TFormNewVersion", 7, "dontask");
    EXPECT_EQ(offer.CheckForUpdate(TUpdateOffer::umStart), TUpdateOffer::uoDeclined);
    EXPECT_EQ(offer.CheckForUpdate(TUpdateOffer::umStart), TUpdateOffer::uoNotDue);
    params.SetLatestVersion("0.97.02"); // announced again: the same version
    EXPECT_EQ(offer.CheckForUpdate(TUpdateOffer::umStart), TUpdateOffer::uoNotDue);
    params.SetLatestVersion("0.97.03");
    ModalHook::PushAnswer("TFormNewVersion", 7);
    EXPECT_EQ(offer.CheckForUpdate(TUpdateOffer::umStart), TUpdateOffer::uoDeclined);

    // The refusal is kept in the INI file.
    ModalHook::PushAnswer("TFormNewVersion", 7, "dontask");
    offer.CheckForUpdate(TUpdateOffer::umStart);
    TAppParam reread(dir);
    EXPECT_TRUE(reread.bDontAskForUpdates);
    EXPECT_EQ(reread.sLatestVersion, "0.97.03");
    EXPECT_FALSE(ModalHook::HasPending());
}

TEST_F(MainWindow, FeaturePagesReachTheUpdateOfferAfterUserActions)
{
    Clock::SetNow(EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));
    Create();
    form->StartupTimerTimer();
    form->Params()->SetLatestVersion("0.97.02");
    auto prompts = [] {
        return std::count_if(
            ModalHook::History().begin(), ModalHook::History().end(),
            [](const ModalHook::Record& r) { return r.kind == "TFormNewVersion"; });
    };
    ModalHook::PushAnswer("TFormNewVersion", 7);
    RequestUpdateCheck(TUpdateOffer::umAfterAction);
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(form->Params()->dtLastAskedForUpdate, Clock::Now());
    RequestUpdateCheck(TUpdateOffer::umAfterAction); // within the day: no offer
    EXPECT_EQ(prompts(), 1);
    form.reset();
    Clock::Advance(2);
    RequestUpdateCheck(TUpdateOffer::umAfterAction); // no main window, no offer
    EXPECT_EQ(prompts(), 1);
}

TEST_F(MainWindow, BannerRowIsShownFromTheTable)
{
    Create();
    OpenAllTables();
    Clock::SetNow(EncodeDateTime({2026, 6, 1, 12, 0, 0, 0}));
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");

    TClientDataSet& t = DataModuleSMS->CDSBanner;
    t.Append();
    t.FieldByName("BANNER_ID").SetAsInteger(17);
    t.FieldByName("BANNER").SetAsString(bytes.toStdString());
    t.FieldByName("FILE_TYPE").SetAsString("bmp");
    t.FieldByName("LINK").SetAsString("http://sponsor.example/");
    t.FieldByName("WAIT_TIME").SetAsInteger(3000);
    t.FieldByName("LAST_CALL").SetAsDateTime(Clock::Now() - 5);
    t.Post();
    DataModuleSMS->CommitBanners();

    TBannerShow show;
    EXPECT_FALSE(PrepareBannerShow(*DataModuleSMS, 18, show));
    ASSERT_TRUE(PrepareBannerShow(*DataModuleSMS, 17, show));
    EXPECT_EQ(show.Picture.size(), QSize(120, 30));
    EXPECT_EQ(show.Link, "http://sponsor.example/");
    EXPECT_EQ(show.WaitTime, 3000);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(DataModuleSMS->TempBannerFile)));

    // LAST_CALL is now, in the file as well.
    TClientDataSet reread;
    reread.LoadFromFile(DataModuleSMS->BannerFile);
    ASSERT_TRUE(reread.Locate("BANNER_ID", TValue(std::int32_t(17))));
    EXPECT_DOUBLE_EQ(reread.FieldByName("LAST_CALL").AsDateTime(), Clock::Now());

    // The send flow asks for the banner through the shell's request.
    DataModuleSMS->BannerToShow = 17;
    ModalHook::PushAnswer("TFormBanner", 1);
    RequestSponsorBanner(nullptr);
    ASSERT_FALSE(ModalHook::History().empty());
    EXPECT_EQ(ModalHook::History().back().kind, "TFormBanner");
    EXPECT_EQ(ModalHook::History().back().text, "http://sponsor.example/");
}

} // namespace
} // namespace riz
