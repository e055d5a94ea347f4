// The program by keyboard alone, on a real X11 desktop (Xvfb, openbox, a notification area):
// a fresh installation registers a new user, adds a contact, writes an SMS to the contact
// chosen with "An..." and sends it, opens the settings and "Ihr Konto" from the window's
// "Menü" button and ends the program from it. The program's own objects run in this process as
// in riz-avivaze, against a riz-service. Every key goes where the keyboard's would: to the
// focused control of the active window, or to the open menu. No mouse event reaches the
// program (counted). A script of steps, each waiting for the window it types into to be
// active, runs from the event loop, so that a step whose key opens a modal dialog lets the
// next step type into that dialog.
#include "account/formconfirmregistration.h"
#include "account/formgetwelcomecredits.h"
#include "account/formnewuserormember.h"
#include "account/formyouraccount.h"
#include "connection/formsettings.h"
#include "data/credentials.h"
#include "platform/modalhook.h"
#include "shell/appexception.h"
#include "shell/formrizavivaze.h"
#include "sms/formaddressbookpage.h"
#include "sms/formcontactproperties.h"
#include "sms/formsmsaddressbook.h"
#include "sms/formsmspage.h"
#include "tests/support/desktopprogram.h"
#include "tests/support/desktopsession.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"
#include "widgets/accessiblewindows.h"
#include "widgets/menubutton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace riz {
namespace {

test::DesktopSession* g_session = nullptr;
std::string g_why; // what the last key helper could not do

class DesktopEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_session = new test::DesktopSession(test::DesktopSession::Kind::X11);
        if (!g_session->Running())
            return;
        g_session->Apply();
        InstallWindowAccessibility(*test::MakeProgramApplication()); // as riz-avivaze does
    }
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Mouse events that reach any object of the program.
class MouseCounter final : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++Count;
            break;
        default:
            break;
        }
        return false;
    }
};

// The window that has the keyboard: an open menu, else the active window.
QWidget* KeyboardWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeWindow();
}

// Where a key goes: the open menu, else the focused control of the active window.
QWidget* KeyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

std::string Describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    std::string text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = " \"" + b->text().toStdString() + "\"";
    return w->objectName().toStdString() + text + " (" + w->metaObject()->className() + ", in " +
           w->window()->metaObject()->className() + ")";
}

class KeyboardWalk : public ::testing::Test
{
protected:
    struct TStep
    {
        std::string What;
        std::function<bool()> Ready; // the window the step types into is there and active
        std::function<bool()> Keys;  // false: the step could not do what it says
    };

    void SetUp() override
    {
        if (g_session->Unavailable())
            GTEST_SKIP() << g_session->Why();
        ASSERT_TRUE(g_session->Running()) << g_session->Why();
        m_service = std::make_unique<test::ServiceProcess>();
        ASSERT_TRUE(m_service->Running()) << m_service->Error();
        m_dir = test::TempDir("riz-keyboard");
        ModalHook::Clear();
        ModalHook::ClearHistory();
        // The dialogs and message boxes show themselves and wait for keys: the walk answers
        // them, and one it does not expect fails a step by its time limit.
        m_onUnexpected = ModalHook::OnUnexpected();
        ModalHook::SetUnattended(false);
    }

    void TearDown() override { ModalHook::SetUnattended(true, m_onUnexpected); }

    // The program's objects in the order of riz-avivaze's start, over a fresh installation
    // that knows the service; the start runs from the event loop as in the program.
    void StartProgram()
    {
        m_credentials = std::make_unique<TCredentialsScope>(std::make_unique<TFileCredentials>());
        m_form = test::StartProgramWindow(m_dir, *m_service);
    }

    void Step(std::string what, std::function<bool()> ready, std::function<bool()> keys)
    {
        m_steps.push_back({std::move(what), std::move(ready), std::move(keys)});
    }

    // A step that types into the active modal dialog of that class.
    template <class T>
    void InDialog(std::string what, std::function<bool(T&)> keys)
    {
        Step(
            std::move(what),
            [] {
                auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
                return d && d->isActiveWindow() && d->windowHandle() &&
                       d->windowHandle()->isExposed();
            },
            [keys] { return keys(*qobject_cast<T*>(QApplication::activeModalWidget())); });
    }

    // A message box: Return on the button that has the focus (its default).
    // A message box answered by a key: Return (its default button), or a button's letter.
    void InMessageBox(std::string what, Qt::Key key = Qt::Key_Return)
    {
        Step(
            std::move(what),
            [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && box->isActiveWindow();
            },
            [key] {
                Press(key);
                return true;
            });
    }

    // A step that types into the main window while no dialog is open.
    void InMainWindow(std::string what, std::function<bool()> keys)
    {
        Step(
            std::move(what),
            [this] {
                return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
                       m_form->isActiveWindow();
            },
            std::move(keys));
    }

    // Runs the steps from the program's event loop; the last ends the program.
    void Run()
    {
        m_deadline = QDeadlineTimer(60000);
        QTimer::singleShot(0, [this] { Poll(); });
        QTimer::singleShot(300000, [] { QCoreApplication::exit(9); });
        m_exitCode = QCoreApplication::exec();
    }

    void Poll()
    {
        if (m_steps.empty() || !m_failure.empty())
            return;
        TStep& step = m_steps.front();
        if (!step.Ready()) {
            if (m_deadline.hasExpired()) {
                Fail("waited in vain for the window of: " + step.What);
                return;
            }
            QTimer::singleShot(50, [this] { Poll(); });
            return;
        }
        TStep now = std::move(step);
        m_steps.pop_front();
        m_deadline = QDeadlineTimer(60000);
        m_done.push_back(now.What);
        // The next poll is due before the keys: a key that opens a modal dialog runs the
        // dialog's own loop, in which the next step types.
        QTimer::singleShot(100, [this] { Poll(); });
        g_why.clear();
        if (!now.Keys())
            Fail("could not: " + now.What + " (" + g_why + ")");
    }

    void Fail(const std::string& why)
    {
        m_failure = why + "; keyboard at " + Describe(KeyTarget()) + ", active window " +
                    Describe(QApplication::activeWindow()) + ", modal " +
                    Describe(QApplication::activeModalWidget());
        if (!ModalHook::History().empty())
            m_failure += ", last prompt: " + ModalHook::History().back().kind + " " +
                         ModalHook::History().back().text;
        QCoreApplication::exit(3);
    }

    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    static void Type(const QString& text)
    {
        QTest::keyClicks(KeyTarget(), text);
        QCoreApplication::processEvents();
    }

    // Tab until the control has the focus, as a user does who watches the focus frame.
    static bool TabTo(QWidget* target)
    {
        for (int i = 0; i < 80; ++i) {
            if (QApplication::focusWidget() == target)
                return true;
            Press(Qt::Key_Tab);
        }
        if (QApplication::focusWidget() == target)
            return true;
        g_why = "Tab never reached " + Describe(target);
        return false;
    }

    // Tab into the radio group, then the arrow keys to the choice.
    static bool Choose(QRadioButton* target)
    {
        const auto inGroup = [target](QWidget* w) {
            auto* b = qobject_cast<QAbstractButton*>(w);
            return b && (b == target || (target->group() && b->group() == target->group()) ||
                         (!target->group() && b->parentWidget() == target->parentWidget() &&
                          qobject_cast<QRadioButton*>(b)));
        };
        for (int i = 0; i < 80 && !inGroup(QApplication::focusWidget()); ++i)
            Press(Qt::Key_Tab);
        // The arrow keys move by the buttons' places: across a row or down a column.
        for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up})
            for (int i = 0; i < 4 && QApplication::focusWidget() != target; ++i)
                Press(key);
        if (QApplication::focusWidget() != target) {
            g_why = "the arrow keys never reached " + Describe(target);
            return false;
        }
        if (!target->isChecked())
            Press(Qt::Key_Space);
        return target->isChecked();
    }

    // The "Menü" button's menu item, by arrow keys, and Return.
    bool FromMenu(const char* item)
    {
        if (!TabTo(m_form->MenuButton()))
            return false;
        Press(Qt::Key_Space);
        QMenu* menu = m_form->PopupMenu();
        if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 5000))
            return false;
        QAction* wanted = m_form->MenuItem(item);
        for (int i = 0; i < 30 && menu->activeAction() != wanted; ++i)
            Press(Qt::Key_Down);
        if (menu->activeAction() != wanted)
            return false;
        Press(Qt::Key_Return);
        return true;
    }

    std::unique_ptr<test::ServiceProcess> m_service;
    std::string m_dir;
    std::unique_ptr<TCredentialsScope> m_credentials;
    TFormRIZAvivaze* m_form = nullptr;
    std::deque<TStep> m_steps;
    std::vector<std::string> m_done;
    QDeadlineTimer m_deadline;
    std::string m_failure;
    int m_exitCode = -1;
    ModalHook::UnexpectedHandler m_onUnexpected = nullptr;
};

TEST_F(KeyboardWalk, RegisterAddAContactSendToItOpenSettingsAndAccountAndEnd)
{
    MouseCounter mice;
    qApp->installEventFilter(&mice);
    InDialog<TFormNewUserOrMember>("register a new user", [](TFormNewUserOrMember& f) {
        if (!Choose(f.RBNewUser) || !TabTo(f.EEmailAddress))
            return false;
        Type(QStringLiteral("karla.tasten@example.de"));
        if (!TabTo(f.EPassword))
            return false;
        Type(QStringLiteral("Winter7"));
        if (!TabTo(f.EPasswordConfirmation))
            return false;
        Type(QStringLiteral("Winter7"));
        if (!Choose(f.RBFemale) || !TabTo(f.EFirstName))
            return false;
        Type(QStringLiteral("Karla"));
        if (!TabTo(f.ELastName))
            return false;
        Type(QStringLiteral("Tasten"));
        Press(Qt::Key_Return); // "OK", the default button
        return true;
    });
    InMessageBox("the notice after the registration: Return");
    InDialog<TFormNewUserOrMember>("the optional page: Escape", [](TFormNewUserOrMember&) {
        Press(Qt::Key_Escape);
        return true;
    });
    InDialog<TFormGetWelcomeCredits>("no welcome credits now: Escape", [](auto&) {
        Press(Qt::Key_Escape);
        return true;
    });
    // Return answers "Nein", the answer that loses nothing; "Ja" by its letter.
    InMessageBox("\"Wollen Sie wirklich abbrechen?\": J for \"Ja\"", Qt::Key_J);
    InMainWindow("to the address book: Ctrl+Tab to its page, then \"Neu...\"", [this] {
        m_service->SetCredits("karla.tasten@example.de", 200);
        for (int i = 0; i < 6 && m_form->CurrentPage() != TFormRIZAvivaze::pgAddressBook; ++i) {
            TabTo(m_form->findChild<QTabBar*>());
            Press(Qt::Key_Tab, Qt::ControlModifier);
        }
        auto* page = m_form->findChild<TFormAddressBookPage*>();
        if (m_form->CurrentPage() != TFormRIZAvivaze::pgAddressBook || !page ||
            !TabTo(page->BtnNewContact))
            return false;
        Press(Qt::Key_Space);
        return true;
    });
    InDialog<TFormContactProperties>("a contact: name and number", [](TFormContactProperties& f) {
        if (!TabTo(f.EName))
            return false;
        Type(QStringLiteral("Bernd Taste"));
        if (!TabTo(f.ECellPhone))
            return false;
        Type(QStringLiteral("0172 4444444"));
        Press(Qt::Key_Return);
        return true;
    });
    InMainWindow("to the SMS page and \"An...\" by its Alt letter", [this] {
        for (int i = 0; i < 6 && m_form->CurrentPage() != TFormRIZAvivaze::pgSMS; ++i) {
            TabTo(m_form->findChild<QTabBar*>());
            Press(Qt::Key_Tab, Qt::ControlModifier);
        }
        auto* page = m_form->findChild<TFormSMSPage*>();
        if (m_form->CurrentPage() != TFormRIZAvivaze::pgSMS || !page)
            return false;
        // "An..." by its Alt letter, as its underlined letter shows.
        const QChar letter = MnemonicOf(page->BtnTo->text());
        if (letter.isNull() || letter.unicode() < 'a' || letter.unicode() > 'z') {
            g_why = "\"An...\" has no Alt letter";
            return false;
        }
        Press(Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier);
        return true;
    });
    InDialog<TFormSMSAddressBook>("the contact by its first letters", [](TFormSMSAddressBook& f) {
        if (QApplication::focusWidget() != f.ESearch)
            return false;
        Type(QStringLiteral("Ber"));
        Press(Qt::Key_Return);
        return true;
    });
    InMainWindow("the message, sent with Ctrl+Return", [this] {
        auto* page = m_form->findChild<TFormSMSPage*>();
        if (page->EReceiver->text() != QStringLiteral("Bernd Taste;") || !TabTo(page->MMessage))
            return false;
        Type(QStringLiteral("Nur mit Tasten geschrieben"));
        Press(Qt::Key_Return, Qt::ControlModifier);
        return true;
    });
    // The window still shows the balance of the registration (0); the service has the credits.
    InMessageBox("\"Wollen Sie trotzdem senden?\": J for \"Ja\"", Qt::Key_J);
    // The first send asks for the code the registration's e-mail brought.
    InDialog<TFormConfirmRegistration>(
        "the code from the e-mail, and Return", [this](TFormConfirmRegistration&) {
            const std::string code = m_service->RegistrationCode("karla.tasten@example.de");
            if (code.empty() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                return false;
            Type(QString::fromStdString(code));
            Press(Qt::Key_Return);
            return true;
        });
    InMessageBox("\"SMS wurde erfolgreich gesendet.\": Return");
    Step(
        "the SMS arrives",
        [this] {
            const auto inbox = m_service->PhoneInbox("+491724444444");
            return !inbox.empty() && !QApplication::activeModalWidget() &&
                   m_form->isActiveWindow();
        },
        [] { return true; });
    InMainWindow("the settings from \"Menü\"", [this] { return FromMenu("MenuItemSettings"); });
    InDialog<TFormSettings>("the settings closed with Escape", [](auto&) {
        Press(Qt::Key_Escape);
        return true;
    });
    InMainWindow("\"Ihr Konto\" from \"Menü\"", [this] { return FromMenu("MenuItemYourAccount"); });
    InDialog<TFormYourAccount>("\"Ihr Konto\" closed with Escape", [](auto&) {
        Press(Qt::Key_Escape);
        return true;
    });
    InMainWindow("\"Beenden\" from \"Menü\"", [this] { return FromMenu("MenuItemExit"); });

    StartProgram();
    Run();

    EXPECT_EQ(m_failure, "");
    EXPECT_EQ(m_exitCode, 0) << "the program ended from its menu";
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " steps left, next: "
                                 << (m_steps.empty() ? "" : m_steps.front().What);
    for (const std::string& done : m_done)
        std::printf("[ step     ] %s\n", done.c_str());
    const auto inbox = m_service->PhoneInbox("+491724444444");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].Text, "Nur mit Tasten geschrieben");
    EXPECT_EQ(mice.Count, 0) << "no mouse event";
}

} // namespace
} // namespace riz
