#include "platform/clock.h"
#include "platform/datetime.h"
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "widgets/dateedit.h"
#include "widgets/desktopintegration.h"
#include "widgets/desktopnotifier.h"
#include "widgets/formimages.h"
#include "widgets/linklabel.h"
#include "widgets/menubutton.h"
#include "widgets/orvobanner.h"
#include "widgets/orvotrayicon.h"
#include "widgets/qttexts.h"
#include "widgets/traypresence.h"
#include "widgets/webaddress.h"
#include "widgets/windowactivation.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace riz {
namespace {

class TrayIcon : public ::testing::Test
{
protected:
    void SetUp() override { test::GuiApp(); }
};

TEST_F(TrayIcon, AMessageWaitsWhileAnotherStandsAndNoneWhileHidden)
{
    TOrvoTrayIcon tray;
    tray.Presence().SetProbe([] { return true; }); // a desktop with a notification area
    EXPECT_FALSE(tray.ShowMessage(QStringLiteral("a"), QStringLiteral("hidden")));
    tray.SetVisible(true);
    tray.SetMessageTime(500);
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Passwörter"), QStringLiteral("erste")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Guthaben niedrig"), QStringLiteral("zweite")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("c"), QStringLiteral("dritte")));
    EXPECT_EQ(tray.WaitingMessages(), 2); // the first stands
    // When the first has stood its time, the second comes; the third waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.WaitingMessages() < 2; }, 5000));
    EXPECT_EQ(tray.WaitingMessages(), 1);
    // A click on the standing message lets the next one come at once.
    emit tray.Native()->messageClicked();
    EXPECT_EQ(tray.WaitingMessages(), 0);
    tray.SetVisible(false);
}

// Without a notification area a message goes to the desktop's notification service at once
// (there is no balloon to wait for); where there is none either, it is not shown (false), so
// that the caller can tell the user otherwise. The tray's coming and going is told.
// An icon in an X11 tray: Qt's balloon for it stands in the screen's corner, so a message
// goes to the notification service when the desktop has one, else to the balloon.
TEST_F(TrayIcon, BesideAnX11TrayMessagesGoToTheNotificationServiceWhereThereIsOne)
{
    std::vector<QString> sent;
    bool serviceThere = true;
    TDesktopNotifier::SetSender([&](const QString& title, const QString& text) {
        if (serviceThere)
            sent.push_back(title + QStringLiteral(": ") + text);
        return serviceThere;
    });
    TOrvoTrayIcon tray;
    tray.Presence().SetProbe([] { return true; });
    tray.Presence().Recheck();
    tray.SetVisible(true);
    tray.SetMessageTime(500);
    tray.SetMessagesByNotifier(true);
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Guthaben niedrig"), QStringLiteral("erste")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Passwörter"), QStringLiteral("zweite")));
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("Guthaben niedrig: erste"),
                                          QStringLiteral("Passwörter: zweite")}));
    EXPECT_EQ(tray.WaitingMessages(), 0) << "nothing waits for a balloon";
    serviceThere = false;
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("c"), QStringLiteral("Sprechblase")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("d"), QStringLiteral("wartet")));
    EXPECT_EQ(tray.WaitingMessages(), 1) << "the balloons, one at a time";
    EXPECT_EQ(sent.size(), 2u);
    TDesktopNotifier::SetSender(nullptr);
}

TEST_F(TrayIcon, WithoutATrayMessagesGoToTheNotificationService)
{
    std::vector<QString> sent;
    bool serviceThere = true;
    TDesktopNotifier::SetSender([&](const QString& title, const QString& text) {
        if (serviceThere)
            sent.push_back(title + QStringLiteral(": ") + text);
        return serviceThere;
    });
    TOrvoTrayIcon tray;
    bool present = true;
    tray.Presence().SetProbe([&] { return present; });
    QSignalSpy changes(&tray, &TOrvoTrayIcon::TrayPresenceChanged);
    tray.SetVisible(true);
    // With a tray too the notification service carries it, under the program's one name (Qt's
    // message for a StatusNotifierItem tray came under another).
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Im Tray"), QStringLiteral("Nachricht")));
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("Im Tray: Nachricht")}));
    sent.clear();

    present = false;
    tray.Presence().Recheck();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(tray.TrayPresent());
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Passwörter"), QStringLiteral("erste")));
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Guthaben niedrig"), QStringLiteral("zweite")));
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("Passwörter: erste"),
                                          QStringLiteral("Guthaben niedrig: zweite")}));
    EXPECT_EQ(tray.WaitingMessages(), 0);
    serviceThere = false;
    EXPECT_FALSE(tray.ShowMessage(QStringLiteral("c"), QStringLiteral("nirgends")));
    tray.SetVisible(false);
    EXPECT_FALSE(tray.ShowMessage(QStringLiteral("d"), QStringLiteral("versteckt")));

    tray.Presence().Recheck(); // unchanged: no signal
    present = true;
    tray.Presence().Recheck();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    TDesktopNotifier::SetSender({});
}

// The "Menü" button opens the menu it is given (not a copy): at the mouse for a press, below
// itself for Space, Enter, Return and Down with the first usable item chosen, so that the
// arrow keys and Enter go on. It takes the focus by Tab and by click.
TEST_F(TrayIcon, MenuButtonOpensItsMenuByMouseAndKeyboard)
{
    QWidget window;
    window.setGeometry(0, 0, 300, 200);
    TMenuButton button(&window);
    button.setText(QStringLiteral("Menü"));
    button.setGeometry(10, 150, 60, 18);
    QMenu menu;
    menu.addSeparator();
    QAction* hidden = menu.addAction(QStringLiteral("versteckt"));
    hidden->setVisible(false);
    QAction* first = menu.addAction(QStringLiteral("erstes"));
    menu.addAction(QStringLiteral("zweites"));
    button.SetMenu(&menu);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(button.menu(), &menu);
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), button.mapToGlobal(QPoint(3, 3)));
    menu.close();
    EXPECT_TRUE(button.hasFocus()) << "a click gives it the focus";

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&button, key);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.activeAction(), first);
        QTest::keyClick(&menu, Qt::Key_Escape);
        EXPECT_FALSE(menu.isVisible());
    }
    // Other keys do what a button does with them (nothing opens).
    QTest::keyClick(&button, Qt::Key_A);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(TrayIcon, HintShorterThan64CharactersIsTaken)
{
    TOrvoTrayIcon tray;
    const QString first = QStringLiteral("Parvion RIZ Avivaze  ");
    tray.SetHint(first);
    ASSERT_EQ(tray.Hint(), first);

    struct Case
    {
        int length;
        bool taken;
    };
    for (const Case c : {Case{63, true}, Case{64, false}, Case{65, false}}) {
        tray.SetHint(first);
        const QString hint(c.length, QLatin1Char('x'));
        tray.SetHint(hint);
        EXPECT_EQ(tray.Hint(), c.taken ? hint : first) << c.length << " characters";
        EXPECT_EQ(tray.Native()->toolTip(), tray.Hint()) << c.length << " characters";
    }
    tray.SetHint(QString());
    EXPECT_TRUE(tray.Hint().isEmpty());
}

TEST_F(TrayIcon, IconIndexPicksFromTheListAndDefaultReturnsToAppIcon)
{
    TFormImages images;
    QApplication::setWindowIcon(images.AppIcon);
    TOrvoTrayIcon tray;
    EXPECT_EQ(tray.Icon().cacheKey(), QApplication::windowIcon().cacheKey());

    tray.SetIcons(&images.TrayIcons);
    tray.SetIconIndex(1);
    EXPECT_EQ(tray.Icon().cacheKey(), images.TrayIcons.at(1).cacheKey());
    EXPECT_EQ(tray.Native()->icon().cacheKey(), images.TrayIcons.at(1).cacheKey());
    tray.SetIconIndex(0);
    EXPECT_EQ(tray.Icon().cacheKey(), images.TrayIcons.at(0).cacheKey());
    tray.SetIconIndex(1);
    tray.SetDefaultIcon();
    EXPECT_EQ(tray.Icon().cacheKey(), QApplication::windowIcon().cacheKey());
}

TEST_F(TrayIcon, VisibleFollowsTheProperty)
{
    TOrvoTrayIcon tray;
    EXPECT_FALSE(tray.Visible());
    tray.SetVisible(true);
    EXPECT_TRUE(tray.Visible());
    EXPECT_TRUE(tray.Native()->isVisible());
    tray.SetVisible(false);
    EXPECT_FALSE(tray.Native()->isVisible());
}

TEST_F(TrayIcon, ClicksReachTheirSignals)
{
    TOrvoTrayIcon tray;
    QSignalSpy clicked(&tray, &TOrvoTrayIcon::Clicked);
    QSignalSpy doubleClicked(&tray, &TOrvoTrayIcon::DoubleClicked);
    emit tray.Native()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 0);
    emit tray.Native()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 1);
}

TEST_F(TrayIcon, ShowMenuOpensThePopupAtThePosition)
{
    TOrvoTrayIcon tray;
    tray.ShowMenu(QPoint(120, 80));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no popup menu, nothing opens";

    QMenu menu;
    menu.addAction(QStringLiteral("Beenden"));
    tray.SetPopupMenu(&menu);
    EXPECT_EQ(tray.Native()->contextMenu(), &menu);
    tray.ShowMenu(QPoint(120, 80));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), QPoint(120, 80));
    menu.close();
}

class Banner : public ::testing::Test
{
protected:
    void SetUp() override { test::GuiApp(); }
    void TearDown() override { SetWebAddressOpener({}); }
};

TEST_F(Banner, TakesTheSizeOfItsPicture)
{
    TFormImages images;
    EXPECT_EQ(images.ImageLogo().size(), QSize(640, 42));

    TOrvoBanner banner;
    banner.SetPicturePointer(&images.ImageLogo());
    EXPECT_EQ(banner.size(), QSize(640, 42));
    const QImage shown = banner.grab().toImage();
    EXPECT_EQ(shown.pixelColor(320, 20), images.ImageLogo().toImage().pixelColor(320, 20));

    QPixmap own(100, 20);
    own.fill(Qt::red);
    banner.SetPicture(own);
    EXPECT_EQ(banner.size(), QSize(100, 20));
    EXPECT_EQ(banner.grab().toImage().pixelColor(50, 10), QColor(Qt::red));
}

TEST_F(Banner, WithoutPictureDrawsAnOutline)
{
    TOrvoBanner banner;
    banner.resize(60, 30);
    const QImage shown = banner.grab().toImage();
    const QColor line = banner.palette().color(QPalette::WindowText);
    const QColor fill = banner.palette().color(QPalette::Window);
    EXPECT_EQ(shown.pixelColor(0, 0), line);
    EXPECT_EQ(shown.pixelColor(59, 29), line);
    EXPECT_EQ(shown.pixelColor(30, 15), fill);
}

TEST_F(Banner, ClickOpensTheAddressAndSetsTheCursor)
{
    std::vector<std::string> opened;
    SetWebAddressOpener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    TOrvoBanner banner;
    banner.resize(100, 20);
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(banner.cursor().shape(), Qt::ArrowCursor);

    banner.SetURL("http://sponsor.example/angebot");
    EXPECT_EQ(banner.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opened, std::vector<std::string>{"http://sponsor.example/angebot"});
    banner.SetURL("");
    EXPECT_EQ(banner.cursor().shape(), Qt::ArrowCursor);
}

// Records the mouse presses that reach it.
class PressRecorder final : public QWidget
{
public:
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

TEST_F(Banner, PassesMouseDownToTheParentOnlyWithoutAddress)
{
    SetWebAddressOpener([](const std::string&) { return true; });
    struct Case
    {
        bool pass;
        std::string url;
        bool reachesParent;
    };
    for (const Case& c :
         {Case{false, "", false}, Case{true, "", true}, Case{true, "http://x.example/", false}}) {
        PressRecorder parent;
        parent.resize(300, 200);
        TOrvoBanner banner(&parent);
        banner.setGeometry(20, 30, 100, 20);
        banner.SetPassMouseDownToParent(c.pass);
        banner.SetURL(c.url);
        parent.show();
        QTest::mousePress(&banner, Qt::LeftButton, {}, QPoint(5, 6));
        if (c.reachesParent) {
            ASSERT_EQ(parent.presses.size(), 1u);
            EXPECT_EQ(parent.presses[0], QPoint(25, 36));
        } else {
            EXPECT_TRUE(parent.presses.empty()) << "pass " << c.pass << " url " << c.url;
        }
        QTest::mouseRelease(&banner, Qt::LeftButton, {}, QPoint(5, 6));
    }
}

// The standard buttons Qt makes for its own dialogs speak German like the program's.
TEST(QtTexts, StandardButtonsInGerman)
{
    test::GuiApp();
    ASSERT_TRUE(InstallQtGermanTexts(*QCoreApplication::instance()));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                             QDialogButtonBox::Open);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Öffnen"));
}

TEST(WebAddress, OnlyWebAddressesReachTheBrowser)
{
    test::GuiApp();
    std::vector<std::string> opened;
    SetWebAddressOpener([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    struct Case
    {
        std::string address;
        std::string opens; // empty: refused
    };
    const std::vector<Case> cases = {
        {"http://www.parvion.example/", "http://www.parvion.example/"},
        {"https://www.parvion.example/hilfe", "https://www.parvion.example/hilfe"},
        {"www.parvion.example", "http://www.parvion.example"},
        {"mailto:service@parvion.example", "mailto:service@parvion.example"},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        opened.clear();
        OpenWebAddress(c.address);
        if (c.opens.empty())
            EXPECT_TRUE(opened.empty()) << c.address;
        else
            EXPECT_EQ(opened, std::vector<std::string>{c.opens}) << c.address;
    }
    SetWebAddressOpener({});
}

TEST_F(TrayIcon, ALinkLabelTakesTheFocusActsOnEnterAndSpaceAndIsALinkToAScreenReader)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* link = new TLinkLabel(QStringLiteral("<a href=\"#help\">?</a>"), &window);
    link->move(0, 30);
    link->setAccessibleName(QStringLiteral("Hilfe zu SMS formatieren"));
    auto* plain =
        new TLinkLabel(QStringLiteral("Klicken Sie <a href=\"#\">hier</a> weiter"), &window);
    plain->move(0, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, 2000));
    QSignalSpy activated(link, &QLabel::linkActivated);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated[0][0].toString(), QStringLiteral("#help"));
    // Tab goes on to the next link.
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_TRUE(plain->hasFocus());
    // The focus shows: the focused label paints more than the same label without it.
    const QImage focused = plain->grab().toImage();
    QTest::keyClick(plain, Qt::Key_Tab);
    EXPECT_FALSE(plain->hasFocus());
    EXPECT_NE(plain->grab().toImage(), focused);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Hilfe zu SMS formatieren"));
    ASSERT_TRUE(a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(activated.size(), 3);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name),
              QStringLiteral("Klicken Sie hier weiter"));
}

// The text of a notice reaches the notification service as text: the characters of its markup
// are escaped where the service reads markup ("<" in a contact's name or "&" in a message was
// taken for markup: cut off, or the whole notice refused), and left alone where it does not.
TEST(DesktopIntegration, NoticeTextsAreEscapedForTheNotificationMarkup)
{
    const struct
    {
        QString Text;
        QString WithMarkup;
    } cases[] = {
        {QStringLiteral("Müller & Söhne"), QStringLiteral("Müller &amp; Söhne")},
        {QStringLiteral("<b>Anna</b> schreibt"),
         QStringLiteral("&lt;b&gt;Anna&lt;/b&gt; schreibt")},
        {QStringLiteral("\"Beenden\" im Menü"), QStringLiteral("\"Beenden\" im Menü")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDesktopIntegration::NoticeBody(c.Text, true), c.WithMarkup)
            << c.Text.toStdString();
        EXPECT_EQ(TDesktopIntegration::NoticeBody(c.Text, false), c.Text) << c.Text.toStdString();
    }
    // Every notice goes this way: the tray icon's messages too.
    test::GuiApp();
    std::vector<QString> sent;
    TDesktopNotifier::SetSender([&](const QString&, const QString& body) {
        sent.push_back(body);
        return true;
    });
    TOrvoTrayIcon tray;
    tray.Presence().SetProbe([] { return false; });
    tray.SetVisible(true);
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Guthaben"), QStringLiteral("A & B <C>")));
    TDesktopNotifier::SetSender({});
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("A &amp; B &lt;C&gt;")}));
}

// The tray icon learns that a notification area came or went from the desktop integration,
// which alone watches the desktop for it (the session bus, the X11 tray's window).
TEST(TrayPresence, FollowsTheDesktopIntegrationsWordThatATrayCameOrWent)
{
    test::GuiApp();
    TOrvoTrayIcon tray;
    bool present = true;
    tray.Presence().SetProbe([&] { return present; });
    QSignalSpy changes(&tray, &TOrvoTrayIcon::TrayPresenceChanged);
    present = false;
    emit TDesktopIntegration::Get().TrayHostChanged();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(TDesktopIntegration::TrayPresent());
    present = true;
    emit TDesktopIntegration::Get().TrayHostChanged();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(TDesktopIntegration::TrayPresent());
}

// Only the desktop integration (widgets/desktopintegration.*, its Wayland module) knows Wayland,
// X11 and D-Bus: no other source of the program names their APIs, so that a new path to the
// desktop cannot pass it by. Tests and benchmarks stand in for the desktop and may.
TEST(DesktopIntegration, IsTheOnlyPartThatKnowsWaylandX11AndDBus)
{
    namespace fs = std::filesystem;
    const fs::path root = test::SourceDir();
    const std::set<std::string> allowed = {
        "widgets/desktopintegration.h", "widgets/desktopintegration.cpp",
        "widgets/waylandactivation.h", "widgets/waylandactivationmodule.cpp"};
    const std::regex desktopApi(
        R"(QDBus|QtDBus|\bxcb|X11/|QX11|\bwl_[a-z]|wayland-client|QNativeInterface|platformNativeInterface|qpa/)");
    std::vector<std::string> found;
    int scanned = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relative = it->path().lexically_relative(root);
        const std::string first = relative.begin()->string();
        if (it->is_directory() &&
            (first == "tests" || first == "bench" || first.rfind("build", 0) == 0 ||
             first.front() == '.' || fs::exists(it->path() / "CMakeCache.txt"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        ++scanned;
        if (allowed.count(relative.generic_string()))
            continue;
        std::ifstream in(it->path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, desktopApi))
                found.push_back(relative.generic_string() + ":" + std::to_string(n) + ": " + line);
    }
    EXPECT_GT(scanned, 100) << "the program's sources under " << root;
    EXPECT_EQ(found, std::vector<std::string>{});
}

// The launcher's activation token: XDG_ACTIVATION_TOKEN, or in a Wayland session
// DESKTOP_STARTUP_ID, which launchers of GLib 2.74 (Debian 12) set instead. It stays in
// XDG_ACTIVATION_TOKEN for Qt's own Wayland code until the program uses it (a DESKTOP_STARTUP_ID
// taken on Wayland is moved there); taken, it is out of the environment so that no program
// started from here inherits it, and a token Qt used meanwhile is not used again. On X11
// DESKTOP_STARTUP_ID is the startup notification's and stays for Qt. A command of the command
// line reads its launcher's token the same way.
TEST(WindowActivation, TheLaunchersTokenComesFromEitherVariableInAWaylandSession)
{
    const struct
    {
        const char* What;
        const char* Xdg;
        const char* StartupId;
        const char* Platform;
        std::string Token;
        bool StartupIdStays;
    } cases[] = {
        {"XDG_ACTIVATION_TOKEN", "xdg-token", "", "wayland", "xdg-token", false},
        {"both: XDG_ACTIVATION_TOKEN", "xdg-token", "startup-id", "wayland", "xdg-token", false},
        {"DESKTOP_STARTUP_ID on Wayland", "", "startup-id", "wayland", "startup-id", false},
        {"DESKTOP_STARTUP_ID, platform chosen by Qt", "", "startup-id", "", "startup-id", false},
        {"DESKTOP_STARTUP_ID on X11", "", "startup-id", "xcb", "", true},
    };
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    const auto set = [](const auto& c) {
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        qputenv("QT_QPA_PLATFORM", c.Platform);
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
        if (*c.Xdg)
            qputenv("XDG_ACTIVATION_TOKEN", c.Xdg);
        if (*c.StartupId)
            qputenv("DESKTOP_STARTUP_ID", c.StartupId);
    };
    for (const auto& c : cases) {
        // The program's start.
        set(c);
        KeepStartActivationToken();
        EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN").toStdString(), c.Token)
            << c.What << ": where Qt's own Wayland code finds it";
        EXPECT_EQ(qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"), c.StartupIdStays) << c.What;
        EXPECT_EQ(TakeStartActivationToken(), c.Token) << c.What;
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << c.What;
        EXPECT_EQ(TakeStartActivationToken(), "") << c.What << ": given once";

        // Qt's requestActivate used the token (and took it out of the environment) first.
        set(c);
        KeepStartActivationToken();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        EXPECT_EQ(TakeStartActivationToken(), "") << c.What << ": used by Qt";

        // A command of the command line, which hands its launcher's token over.
        set(c);
        EXPECT_EQ(TakeEnvironmentActivationToken(), c.Token) << c.What << ": a command";
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << c.What;
        EXPECT_EQ(qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID"), c.StartupIdStays) << c.What;
        EXPECT_EQ(TakeEnvironmentActivationToken(), "") << c.What << ": a command, once";
    }
    qunsetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qputenv("QT_QPA_PLATFORM", platform);
    if (display.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", display);
}

} // namespace
} // namespace riz

namespace riz {
namespace {

// The date field beside typing: Up and Down step a day, Alt+Down opens the calendar, and a
// day chosen there is the field's date, shown as every date is.
TEST(DateEdit, StepsByKeysAndTakesTheDayChosenInItsCalendar)
{
    test::GuiApp();
    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5);
    QWidget form;
    auto* edit = new TDateEdit(TYearRule::Future, QStringLiteral("Datum"), &form);
    form.show();
    EXPECT_EQ(edit->date(), QDate(2026, 3, 10));
    EXPECT_EQ(edit->text(), QStringLiteral("10.03.2026"));
    QSignalSpy changed(edit, &TDateEdit::dateChanged);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2026, 3, 11));
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->date(), QDate(2026, 3, 9));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    auto* calendar = edit->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 9));
    calendar->setSelectedDate(QDate(2027, 3, 5));
    emit calendar->activated(QDate(2027, 3, 5));
    EXPECT_EQ(edit->date(), QDate(2027, 3, 5));
    EXPECT_EQ(edit->text(), QStringLiteral("05.03.2027"));
    EXPECT_EQ(changed.count(), 4);
    Clock::Reset();
}

} // namespace
} // namespace riz
