#include "tests/support/desktopprogram.h"

#include "data/datacollection.h"
#include "data/datamodules.h"
#include "shell/appexception.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "tasks/communicationscreen.h"
#include "tasks/taskfactory.h"
#include "tests/support/nobrowser.h"
#include "tests/support/serviceprocess.h"
#include "widgets/desktopintegration.h"
#include "widgets/formimages.h"

#include <QApplication>

#include <fstream>

namespace riz::test {

TRizApplication* MakeProgramApplication()
{
    static int argc = 1;
    static char name[] = "riz-avivaze";
    static char* argv[] = {name, nullptr};
    auto* app = new TRizApplication(argc, argv);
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
    static TFormImages images;
    SetFormImages(&images);
    QApplication::setWindowIcon(images.AppIcon);
    RegisterAllTasks();
    auto* form = new TFormRIZAvivaze(QStringList{QStringLiteral("riz-avivaze")}, dir);
    CreateDataModules(*DataCollection);
    InstallProgramParts(*form, TPages::WithTheWindow);
    SetCommunicationScreen(new TCommunicationScreen(form));
    return form;
}

} // namespace riz::test
