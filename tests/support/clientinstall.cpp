/*
 * Sets up a client installation in a program folder and tears it down again. It points the globals
 * DataCollection, AppParam and DataCollectionEncryption at objects this class owns, so task code
 * that reads those globals works on this installation. The constructor saves the service's address
 * into the INI before the data modules open. The destructor undoes the set-up in reverse order.
 * Execute and ExecuteExpectingError run tasks through the one communication screen. Reopen
 * rebuilds the data modules over the same collection and keeps the login. A second instance
 * overwrites the globals of the first.
 */
#include "tests/support/clientinstall.h"

#include "connection/formconnectionerror.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/widgets/msgbox.h"
#include "tasks/communicationscreen.h"

#include "tasks/datacollectionencryption.h"
#include "tasks/taskfactory.h"
#include "tests/support/qtapp.h"
#include "tests/support/testpaths.h"
#include <QPushButton>

#include <QTimer>

namespace riz::test {

// Delegates to the folder-taking constructor with a fresh temporary folder.
ClientInstall::ClientInstall(const std::string& host, int port)
    : ClientInstall(host, port, TempDir("riz-client"))
{}

ClientInstall::ClientInstall(const std::string& host, int port, const std::string& programDir)
{
    EnsureApp();
    m_programDir = programDir;
    m_collection = std::make_unique<TDataCollection>(m_programDir);
    DataCollection = m_collection.get();
    // AppParam is a raw global owned by this object and deleted in the destructor.
    AppParam = new TAppParam(m_programDir);
    AppParam->ServerNames.SetServerList(host + "*;");
    AppParam->SetHttpPort(port);
    // Saved at once, so the INI in the folder already holds the server list and port when the data
    // modules are created below.
    AppParam->Save();
    // The seed is the current Unix time cast to 32 bits, so it differs from run to run.
    m_encryption =
        std::make_unique<TDataCollectionEncryption>(static_cast<std::uint32_t>(Clock::UnixTime()));
    DataCollectionEncryption = m_encryption.get();
    AppParam->bOneUserProfileFinished = true;
    CreateDataModules(*m_collection);
    OpenAllTables();
    m_context.ConnectionErrorDialog = [](const std::string& text) {
        return TFormConnectionError::ShowFor(text);
    };
    // Failures should not wait for the real time-outs.
    m_context.AnswerTimeoutMs = 5000;
    m_context.ConnectTimeoutMs = 2000;
    m_context.RestartDelayMs = 20;
    // The context is registered before the tasks and the screen are made; the destructor clears it
    // only after the screen is gone.
    SetTaskContext(&m_context);
    RegisterAllTasks();
    m_screen = std::make_unique<TCommunicationScreen>();
}

ClientInstall::~ClientInstall()
{
    // Reverse of construction: the screen first, then the task context, then the data modules.
    // Last come the globals, which are set to null so that nothing keeps pointing at freed
    // objects.
    m_screen.reset();
    SetTaskContext(nullptr);
    DestroyDataModules();
    delete AppParam;
    AppParam = nullptr;
    DataCollectionEncryption = nullptr;
    DataCollection = nullptr;
}

void ClientInstall::AddProfile(const std::string& email, const std::string& password,
                               int customerId)
{
    // Appends and posts one customer row, commits the customer tables, then logs that email in.
    TClientDataSet& c = DataModuleCust->CDSCustomer;
    c.Append();
    c.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
    c.FieldByName("EMAIL_ADDRESS").SetAsString(email);
    c.FieldByName("PASSWORD").SetAsString(password);
    c.Post();
    DataModuleCust->CommitCustomerTables();
    DataModuleCust->LoginCustomer(email);
}

int ClientInstall::Execute(int taskId)
{
    return m_screen->Execute(taskId);
}

std::string ClientInstall::ExecuteExpectingError(int taskId)
{
    // Only history entries added after this point are searched, so message boxes of earlier tasks
    // are not taken for this task's error.
    const size_t before = ModalHook::History().size();
    // Queued before the task starts, so the error box is answered with OK as soon as it appears.
    ModalHook::PushAnswer("error", TMsgBox::mrOk);
    std::string shown;
    QTimer poll;
    poll.setInterval(20);
    // The timer fires inside the nested event loop of Execute. Example: the error appears at index
    // before+2; its text is kept, polling stops, Yes is queued for the cancel question and Cancel
    // is clicked, which ends Execute.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto& history = ModalHook::History();
        for (size_t i = before; i < history.size(); ++i) {
            if (history[i].kind == "error") {
                shown = history[i].text;
                poll.stop();
                ModalHook::PushAnswer("question", TMsgBox::mrYes);
                m_screen->BtnCancel->click();
                return;
            }
        }
    });
    poll.start();
    // Blocks until the runner ends. When no error box appears, it returns on its own and shown
    // stays empty.
    m_screen->Execute(taskId);
    poll.stop();
    return shown;
}

int ClientInstall::ResultCode() const
{
    return m_screen->ResultCode;
}

void ClientInstall::Reopen()
{
    // Copied before the modules are destroyed, because DataModuleCust goes with them.
    const std::string email = DataModuleCust->LoggedInEmail;
    DestroyDataModules();
    CreateDataModules(*m_collection);
    OpenAllTables();
    // With an empty email (no one logged in), the reopened modules stay logged out.
    if (!email.empty())
        DataModuleCust->LoginCustomer(email);
}

} // namespace riz::test
