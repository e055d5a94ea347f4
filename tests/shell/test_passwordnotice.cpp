// The notice that passwords are kept in the program's files: once, from the start's tray step.
#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datamodules.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/widgets/msgbox.h"
#include "shell/formrizavivaze.h"
#include "shell/webpage.h"
#include "tests/support/guiapp.h"
#include "tests/support/memorysecretstore.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopnotifier.h"

#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace riz {
namespace {

class PasswordNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::GuiApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        test::UseNoBrowser();
        dir = test::TempDir("riz-notice");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
        // No notification service either, unless a test brings one.
        TDesktopNotifier::SetSender([this](const QString& title, const QString& text) {
            if (notificationService)
                notified.push_back(title + QStringLiteral(": ") + text);
            return notificationService;
        });
    }
    void TearDown() override
    {
        TDesktopNotifier::SetSender({});
        form.reset();
        scope.reset();
        SetWebViewFactory({});
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    // A start up to its tray step with these credentials; the notices it gave.
    std::vector<std::string> StartWith(std::unique_ptr<TCredentials> credentials)
    {
        form.reset();
        scope = std::make_unique<TCredentialsScope>(std::move(credentials));
        form = std::make_unique<TFormRIZAvivaze>(QStringList{QStringLiteral("riz-avivaze")}, dir);
        form->StartupTimer().stop();
        ModalHook::ClearHistory();
        form->Startup().ShowTrayIcon();
        std::vector<std::string> shown;
        for (const auto& r : ModalHook::History())
            shown.push_back(r.text);
        return shown;
    }

    std::string dir;
    bool notificationService = false;
    std::vector<QString> notified;
    test::MemorySecretStore store;
    std::unique_ptr<TCredentialsScope> scope;
    std::unique_ptr<TFormRIZAvivaze> form;
};

} // namespace

TEST_F(PasswordNotice, SaidOnceWhenNoStoreAnsweredAndAgainAfterTheStoreWorkedMeanwhile)
{
    // The offscreen platform has no notification area, and here no notification service: the
    // box stands in for the tray message.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    const std::vector<std::string> notice{LoadStr(30111)};

    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    EXPECT_EQ(StartWith(std::make_unique<TFileCredentials>(/*fellBack=*/true)), notice);
    EXPECT_TRUE(AppParam->bPasswordsInFilesNoticed);
    EXPECT_EQ(StartWith(std::make_unique<TFileCredentials>(/*fellBack=*/true)),
              std::vector<std::string>{});

    // Credentials that never looked for a store say nothing and leave the mark alone.
    EXPECT_EQ(StartWith(std::make_unique<TFileCredentials>()), std::vector<std::string>{});
    EXPECT_TRUE(AppParam->bPasswordsInFilesNoticed);

    // A start with the store in use clears the mark; the next fallback is told again.
    EXPECT_EQ(StartWith(std::make_unique<TStoreCredentials>(store)), std::vector<std::string>{});
    EXPECT_FALSE(AppParam->bPasswordsInFilesNoticed);
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    EXPECT_EQ(StartWith(std::make_unique<TFileCredentials>(/*fellBack=*/true)), notice);

    // With the desktop's notification service (a desktop without a tray, as GNOME's) the
    // notice goes there, no box.
    EXPECT_EQ(StartWith(std::make_unique<TStoreCredentials>(store)), std::vector<std::string>{});
    notificationService = true;
    EXPECT_EQ(StartWith(std::make_unique<TFileCredentials>(/*fellBack=*/true)),
              std::vector<std::string>{});
    EXPECT_EQ(notified,
              std::vector<QString>{LoadQStr(51851) + QStringLiteral(": ") + LoadQStr(30111)});
    EXPECT_TRUE(AppParam->bPasswordsInFilesNoticed);
}

TEST_F(PasswordNotice, AStoreFailingLaterInTheRunIsToldAtOnceButNotBeforeTheTrayStep)
{
    StartWith(std::make_unique<TStoreCredentials>(store));
    store.Refusing = true;
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    AppParam->SetProxyInfo(TProxyInfo{true, "SOCKS5", "proxy.example.de", 1080, "anna", "pw"});
    ASSERT_EQ(ModalHook::History().size(), 1u);
    EXPECT_EQ(ModalHook::History().front().text, LoadStr(30111));
    EXPECT_TRUE(AppParam->bPasswordsInFilesNoticed);

    // Before the tray step (the login at start) nothing is shown; the step tells it.
    store.Refusing = false;
    AppParam->SetPasswordsInFilesNoticed(false);
    form.reset();
    scope = std::make_unique<TCredentialsScope>(std::make_unique<TStoreCredentials>(store));
    form = std::make_unique<TFormRIZAvivaze>(QStringList{QStringLiteral("riz-avivaze")}, dir);
    form->StartupTimer().stop();
    ModalHook::ClearHistory();
    store.Refusing = true;
    AppParam->SetProxyInfo(TProxyInfo{true, "SOCKS5", "proxy.example.de", 1080, "anna", "pw2"});
    EXPECT_TRUE(ModalHook::History().empty());
    ModalHook::PushAnswer("info", TMsgBox::mrOk);
    form->Startup().ShowTrayIcon();
    EXPECT_EQ(ModalHook::History().size(), 1u);
}

} // namespace riz
