/*
 * Builds the application object and the main window the way the program's start does. Also
 * prepares a program folder whose profile logs in without a dialog. StartProgramWindow writes the
 * folder's INI before the main window exists, so the window finds the service when it starts.
 * LoggedInFolder works through the data environment's globals (AppParam, DataModuleCust), so it
 * has to run where the program's own objects have not been made.
 */
#include "tests/support/desktopprogram.h"

#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "shell/appexception.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "tests/data/dataenv.h"
#include "tests/support/nobrowser.h"
#include "tests/support/serviceprocess.h"
#include "tests/support/testpaths.h"
#include "widgets/desktopintegration.h"
#include "widgets/formimages.h"

#include <QApplication>

#include <fstream>

namespace riz::test {

TRizApplication* MakeProgramApplication()
{
    // Static, because the application object keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "riz-avivaze";
    static char* argv[] = {name, nullptr};
    auto* app = new TRizApplication(argc, argv);
    // The program runs in the tray, so closing its last window must not quit it.
    app->setQuitOnLastWindowClosed(false);
    TDesktopIntegration::ApplyIdentity(*app);
    return app;
}

TFormRIZAvivaze* StartProgramWindow(const std::string& dir, const ServiceProcess& service)
{
    std::ofstream(dir + "/RIZAvivaze.ini")
        << "[servers]\nsServerList=" << service.Host()
        << "*;\n[internet]\niHttpPort=" << service.Port() << "\n";
    UseNoBrowser();
    // Static, so the images outlive this function while SetFormImages keeps pointing at them.
    static TFormImages images;
    SetFormImages(&images);
    QApplication::setWindowIcon(images.AppIcon);
    RegisterAllTasks();
    auto* form = new TFormRIZAvivaze(QStringList{QStringLiteral("riz-avivaze")}, dir);
    // Created after the main window, in the order of the program's start; DataCollection must be
    // set by this point.
    CreateDataModules(*DataCollection);
    InstallProgramParts(*form, TPages::WithTheWindow);
    SetCommunicationScreen(new TCommunicationScreen(form));
    return form;
}

std::string LoggedInFolder(ServiceProcess& service, const std::string& email, int credits)
{
    // The same password goes into the profile row below, so a started program can log in with it.
    const auto id = service.CreateCustomer(email, "Winter2026", credits);
    const std::string dir = TempDir("riz-desktop-end");
    TDataEnvironment env(dir);
    env.Start(true);
    AppParam->ServerNames.SetServerList(service.Host() + "*;");
    AppParam->SetHttpPort(service.Port());
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(static_cast<int>(id));
    c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
    c.FieldByName("PASSWORD").SetAsString("Winter2026");
    // With the password remembered and the welcome code marked redeemed, a program started in this
    // folder logs straight in.
    c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
    c.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").SetAsBoolean(true);
    c.Post();
    DataModuleCust->CommitCustomerTables();
    AppParam->SetDefaultUser(email);
    AppParam->SetPasswordsInFilesNoticed(true);
    AppParam->Save();
    return dir;
}

} // namespace riz::test
