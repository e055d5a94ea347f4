#include "data/credentials.h"
#include "data/datacollection.h"
#include "data/datamodules.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "shell/appexception.h"
#include "shell/commandline.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/screenshot.h"
#include "shell/startup.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "widgets/accessiblewindows.h"
#include "widgets/desktopintegration.h"
#include "widgets/formimages.h"
#include "widgets/qttexts.h"
#include "widgets/themecolours.h"
#include "widgets/windowactivation.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <exception>
#include <iostream>
#include <unistd.h>

namespace {

// Qt WebEngine's sandbox does not run for root; the pages are the service's own.
void AllowWebEngineAsRoot()
{
    if (geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
        flags += " --no-sandbox";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Commands beside the window need no display and never touch the window's start (a command
    // reads its launcher's activation token itself).
    if (const auto rc = riz::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                            std::cin, std::cout, std::cerr))
        return *rc;
    AllowWebEngineAsRoot();
    // The activation token of this start's launcher: for the window the start shows, or for
    // the running program a second start hands over to. Taken before any thread starts.
    riz::KeepStartActivationToken();
    // The large table files are read on a thread of their own while Qt starts; the start-up
    // step takes their rows (OpenAllTables). Whatever it did not take goes when main ends.
    const std::string programDir = riz::ProgramFolder();
    // The folder's lock is taken before anything of it is read: a program started while
    // another runs hands over to it and ends at its first tick, and must not have a table file
    // open that the other one replaces meanwhile (SQLite would remove the new file's log when
    // this connection closed). The window takes the lock over.
    auto instance = std::make_unique<riz::TSingleInstance>(programDir);
    if (!instance->TryLock()) {
        riz::Trace("another program holds the folder: no tables read ahead");
    } else {
        if (riz::StartTablePreread(programDir))
            riz::Trace("reading the tables ahead");
        riz::HandOverInstanceLock(std::move(instance));
    }
    const auto endPreread = qScopeGuard([] { riz::StopTablePreread(); });
    // Qt WebEngine's shared OpenGL context is made when a page is first shown (webpage.cpp),
    // not here: Qt::AA_ShareOpenGLContexts would load the OpenGL stack at start.
    riz::TRizApplication app(argc, argv);
    try {
        riz::TDesktopIntegration::ApplyIdentity(app);
        // SIGTERM at the session's end and Ctrl+C end the program as "Beenden" does (the
        // window listens); before, they ended it without its end.
        riz::TDesktopIntegration::Get().WatchEndSignals();
        riz::TDesktopIntegration::Get().JoinSessionManager();
        app.setQuitOnLastWindowClosed(false); // a tray program runs on without windows
        riz::InstallQtGermanTexts(app);
        // Labels tied to their fields and Alt+letter keys, for every window as it is shown.
        riz::InstallWindowAccessibility(app);
        // Outlines of fields and buttons that show on light, dark and high contrast palettes.
        riz::InstallReadableControls(app);
        // The pictures come first: the tray icon copies the application's icon when it is
        // made, and the main window's tabs carry their icons.
        riz::TFormImages images;
        riz::SetFormImages(&images);
        app.setWindowIcon(images.AppIcon);

        // The runner knows every server task before the first one can be asked for.
        riz::RegisterAllTasks();
        // Where the passwords go is settled before the parameters are read (the proxy's) and
        // outlives the window, whose parameters save themselves when it goes.
        riz::TCredentialsScope credentials(
            riz::MakeDesktopCredentials(std::make_unique<riz::TKeychainSecretStore>()));
        riz::TFormRIZAvivaze form(app.arguments());
        riz::CreateDataModules(*riz::DataCollection);
        // The pages are made with the window's first showing: a program that stays in the tray
        // never needs them.
        riz::InstallProgramParts(form, riz::TPages::WithTheWindow);
        auto* communication = new riz::TCommunicationScreen(&form);
        riz::SetCommunicationScreen(communication);
        riz::ArmScreenshots(form);

        const int rc = app.exec();

        riz::SetCommunicationScreen(nullptr);
        riz::RemoveProgramParts();
        riz::DestroyDataModules();
        riz::SetFormImages(nullptr);
        return rc;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Parvion RIZ Avivaze"),
                              riz::ToQString(e.what()));
        return 1;
    }
}
