// The desktop integration against desktop services on a session bus of the test's own (a
// dbus-daemon started here): a notification service and GNOME's session manager, each a small
// stand-in in this process on a connection and a thread of its own, so that every call crosses
// the bus as it does on a desktop (and a call the program waits for is answered meanwhile).
#include "tests/support/guiapp.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopidentity.h"
#include "widgets/desktopintegration.h"
#include "widgets/orvotrayicon.h"
#include "widgets/traypresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace riz {
namespace {

QProcess* g_bus = nullptr;
QString g_busAddress;

// The bus is started before anything in this process connects to a session bus.
class BusEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A bus that starts no service by itself: the machine's own services (a desktop's
        // notification service installed beside, for one) are not this test's.
        const std::string dir = test::TempDir("riz-desktop-bus");
        std::ofstream(dir + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
            << dir
            << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
               "</busconfig>\n";
        g_bus = new QProcess();
        g_bus->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + QString::fromStdString(dir + "/bus.conf"),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!g_bus->waitForStarted(5000))
            return;
        for (int i = 0; i < 100 && !g_bus->canReadLine(); ++i)
            g_bus->waitForReadyRead(100);
        g_busAddress = QString::fromUtf8(g_bus->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", g_busAddress.toUtf8());
    }
    void TearDown() override
    {
        g_bus->kill();
        g_bus->waitForFinished(3000);
    }
};
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// A connection of a stand-in service, apart from the program's session bus connection.
QDBusConnection ServiceConnection(const QString& name)
{
    return QDBusConnection::connectToBus(g_busAddress, name);
}

struct Notice
{
    QString App, Icon, Title, Body;
    QVariantMap Hints;
};

// org.freedesktop.Notifications as a desktop's shell offers it.
class NotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Notice> Notices() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    int CapabilityQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_capabilityQuestions;
    }

public slots:
    uint Notify(const QString& app, uint, const QString& icon, const QString& title,
                const QString& body, const QStringList&, const QVariantMap& hints, int)
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back({app, icon, title, body, hints});
        return static_cast<uint>(m_notices.size());
    }
    QStringList GetCapabilities()
    {
        std::lock_guard lock(m_mutex);
        ++m_capabilityQuestions;
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    int m_capabilityQuestions = 0;
};

// A thread for the stand-ins' objects, ended with the test.
class ServiceThread final
{
public:
    ServiceThread() { m_thread.start(); }
    ~ServiceThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    void Take(QObject& object) { object.moveToThread(&m_thread); }

private:
    QThread m_thread;
};

// GNOME's session manager: registers clients and sends them the end of the session.
class SessionManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    QStringList Registered() const
    {
        std::lock_guard lock(m_mutex);
        return m_registered;
    }
    std::vector<bool> Responses() const
    {
        std::lock_guard lock(m_mutex);
        return m_responses;
    }
    void Respond(bool ok)
    {
        std::lock_guard lock(m_mutex);
        m_responses.push_back(ok);
    }

public slots:
    QDBusObjectPath RegisterClient(const QString& appId, const QString& startupId)
    {
        std::lock_guard lock(m_mutex);
        m_registered << appId + QLatin1Char('|') + startupId;
        return QDBusObjectPath(QStringLiteral("/org/gnome/SessionManager/Client1"));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_registered;
    std::vector<bool> m_responses;
};

// The client's private interface, where the end of the session is answered (its signals are
// sent as messages of the manager's connection).
class SessionClient final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.ClientPrivate")

public:
    explicit SessionClient(SessionManager& manager) : m_manager(manager) {}

public slots:
    void EndSessionResponse(bool ok, const QString&) { m_manager.Respond(ok); }

private:
    SessionManager& m_manager;
};

// A signal of the session manager to its client.
bool SendToClient(QDBusConnection& connection, const char* name)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/gnome/SessionManager/Client1"),
        QStringLiteral("org.gnome.SessionManager.ClientPrivate"), QString::fromLatin1(name));
    if (QByteArray(name) != "Stop")
        signal << 0u;
    return connection.send(signal);
}

class DesktopBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (g_busAddress.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        test::GuiApp();
        TDesktopIntegration::Release();
    }
    void TearDown() override { TDesktopIntegration::Release(); }
};

} // namespace

// Every notice, with a tray and without, reaches the desktop's notification service under the
// program's one name and its desktop entry (with a StatusNotifierItem tray Qt's own message
// came as "Parvion RIZ Avivaze", without one "RIZ Avivaze"), its text escaped for the markup the
// service reads; which service is there and what it reads is asked once, not at every notice.
TEST_F(DesktopBus, NoticesCarryOneNameAndEscapedTextAndAskTheBusOnce)
{
    QDBusConnection connection = ServiceConnection(QStringLiteral("notifications"));
    ASSERT_TRUE(connection.isConnected());
    NotificationService service;
    ServiceThread thread;
    thread.Take(service);
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));

    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    ASSERT_TRUE(desktop.HasNotificationService());
    TOrvoTrayIcon tray;
    bool trayThere = true;
    tray.Presence().SetProbe([&] { return trayThere; });
    tray.SetVisible(true);
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Guthaben"), QStringLiteral("Müller & Söhne")));
    trayThere = false;
    tray.Presence().Recheck();
    EXPECT_TRUE(tray.ShowMessage(QStringLiteral("Passwörter"), QStringLiteral("<Anna> schreibt")));
    EXPECT_TRUE(desktop.Notify(QStringLiteral("Direkt"), QStringLiteral("a < b")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.Notices().size() == 3; }, 5000));
    const std::vector<Notice> notices = service.Notices();

    const struct
    {
        QString Title, Body;
    } expected[] = {
        {QStringLiteral("Guthaben"), QStringLiteral("Müller &amp; Söhne")},
        {QStringLiteral("Passwörter"), QStringLiteral("&lt;Anna&gt; schreibt")},
        {QStringLiteral("Direkt"), QStringLiteral("a &lt; b")},
    };
    for (size_t i = 0; i < notices.size(); ++i) {
        const Notice& n = notices[i];
        EXPECT_EQ(n.App, TDesktopIntegration::DisplayName()) << i;
        EXPECT_EQ(n.App, QStringLiteral("RIZ Avivaze")) << i;
        EXPECT_EQ(n.Hints.value(QStringLiteral("desktop-entry")).toString(),
                  QString::fromLatin1(kApplicationId))
            << i;
        EXPECT_EQ(n.Title, expected[i].Title) << i;
        EXPECT_EQ(n.Body, expected[i].Body) << i;
    }
    EXPECT_EQ(service.CapabilityQuestions(), 1) << "asked once for all notices";
    connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
}

// Without a notification service (nor one the bus could start) a notice says so, so that the
// callers that must be heard show their box.
TEST_F(DesktopBus, WithoutANotificationServiceANoticeIsNotTaken)
{
    EXPECT_FALSE(TDesktopIntegration::Get().HasNotificationService());
    EXPECT_FALSE(TDesktopIntegration::Get().Notify(QStringLiteral("a"), QStringLiteral("b")));
}

// In a GNOME session the program registers with the session manager, under its desktop entry
// and the autostart id it was given; the end of the session ends it as "Beenden" does and is
// answered, so that the session manager does not wait for it. Before, the program took no part.
TEST_F(DesktopBus, TheGnomeSessionManagersEndEndsTheProgram)
{
    QDBusConnection connection = ServiceConnection(QStringLiteral("session"));
    ASSERT_TRUE(connection.isConnected());
    SessionManager manager;
    SessionClient client(manager);
    ServiceThread thread;
    thread.Take(manager);
    thread.Take(client);
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/gnome/SessionManager/Client1"),
                                          &client, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.gnome.SessionManager")));

    qputenv("DESKTOP_AUTOSTART_ID", "autostart-42");
    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    QSignalSpy ends(&desktop, &TDesktopIntegration::EndRequested);
    desktop.JoinSessionManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.SessionClientPath().isEmpty(); }, 5000));
    EXPECT_EQ(manager.Registered(),
              QStringList{QString::fromLatin1(kApplicationId) + QStringLiteral("|autostart-42")});
    EXPECT_FALSE(qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID"))
        << "no program started from here takes the id";

    ASSERT_TRUE(SendToClient(connection, "QueryEndSession"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.Responses().size() == 1; }, 5000));
    EXPECT_TRUE(manager.Responses()[0]);
    EXPECT_EQ(ends.size(), 0) << "the question alone ends nothing";

    ASSERT_TRUE(SendToClient(connection, "EndSession"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ends.size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.Responses().size() == 2; }, 5000));
    EXPECT_TRUE(manager.Responses()[1]);
    connection.unregisterService(QStringLiteral("org.gnome.SessionManager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("session"));
}

// Where there is no GNOME session manager, nothing is registered and nothing waits.
TEST_F(DesktopBus, WithoutASessionManagerNothingIsRegistered)
{
    TDesktopIntegration& desktop = TDesktopIntegration::Get();
    desktop.JoinSessionManager();
    QTest::qWait(300);
    EXPECT_TRUE(desktop.SessionClientPath().isEmpty());
}

} // namespace riz

#include "test_desktop_bus.moc"
