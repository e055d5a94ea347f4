/*
 * Runs one command-line command in this process, against the program folder's own data.
 * RunCliAlone refuses a folder without its INI file or with a held lock, then registers the tasks
 * and puts credentials in place. It builds a TAloneProgram, which points the program's globals at
 * its own members for the command's lifetime, opens the tables and runs the job as
 * TCliPlace::Alone. Every failure, thrown ones included, becomes a TCliResult through Failed.
 */
#include "shell/clistandalone.h"

#include "data/appparam.h"
#include "data/credentials.h"
#include "data/datacollection.h"
#include "data/datamodules.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shell/clijobs.h"
#include "shell/startup.h"
#include "tasks/apptaskcontext.h"
#include "tasks/communicationscreen.h"
#include "tasks/datacollectionencryption.h"
#include "tasks/taskfactory.h"
#include "widgets/formimages.h"

#include <QLockFile>
#include <filesystem>
#include <memory>

namespace riz {

namespace {

// A result carrying only an exit code and a message; ViaProgram keeps its default, since the work
// did not pass through a running program.
TCliResult Failed(int exit, const std::string& message)
{
    TCliResult r;
    r.Exit = exit;
    r.Message = message;
    return r;
}

// The program's globals for the time of one command, put back in reverse order.
class TAloneProgram final
{
public:
    // The members are built in declaration order, so m_params exists before m_encryption reads its
    // sServiceKeyFile; moving m_encryption above m_params would hand it an unbuilt parameter set.
    explicit TAloneProgram(const std::string& programDir)
        : m_collection(programDir), m_params(programDir),
          m_encryption(static_cast<std::uint32_t>(Clock::UnixTime()), m_params.sServiceKeyFile)
    {
        // The runner's dialog is never seen here, but it is drawn like every dialog.
        if (!FormImages()) {
            m_images = std::make_unique<TFormImages>();
            SetFormImages(m_images.get());
        }
        // The globals are set before CreateDataModules, which builds the data modules from
        // m_collection.
        DataCollection = &m_collection;
        AppParam = &m_params;
        DataCollectionEncryption = &m_encryption;
        CreateDataModules(m_collection);
        SetTaskContext(&m_context);
        m_runner = std::make_unique<TCommunicationScreen>();
        SetCommunicationScreen(m_runner.get());
    }
    // The runner leaves the global before it is destroyed, and the data modules go before the
    // globals they were built from.
    ~TAloneProgram()
    {
        SetCommunicationScreen(nullptr);
        m_runner.reset();
        SetTaskContext(nullptr);
        DestroyDataModules();
        DataCollectionEncryption = nullptr;
        AppParam = nullptr;
        DataCollection = nullptr;
        // Only images this object installed are taken away; images another owner set stay in
        // place.
        if (m_images)
            SetFormImages(nullptr);
    }
    TAloneProgram(const TAloneProgram&) = delete;
    TAloneProgram& operator=(const TAloneProgram&) = delete;

private:
    std::unique_ptr<TFormImages> m_images;
    TDataCollection m_collection;
    TAppParam m_params;
    TDataCollectionEncryption m_encryption;
    TAppTaskContext m_context;
    std::unique_ptr<TCommunicationScreen> m_runner;
};

} // namespace

TCliResult RunCliAlone(const TCliRequest& request)
{
    const std::string dir = ProgramFolder();
    // A folder the program never used has no profile; nothing is made there.
    std::error_code ec;
    if (!std::filesystem::exists(dir + "/RIZAvivaze.ini", ec))
        return Failed(ceLogin, Cp1252ToUtf8(LoadStr(51953)));
    QLockFile lock(QString::fromStdString(TSingleInstance::LockFileName(dir)));
    lock.setStaleLockTime(0); // a lock whose process is gone is taken over
    // tryLock(0) does not wait. Only LockFailedError, meaning a live process holds the lock,
    // refuses the command; any other lock error lets it go on.
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError)
        return Failed(ceError, Format(Cp1252ToUtf8(LoadStr(51963)), dir));

    RegisterAllTasks();
    // The credentials scope is made before the program and so outlives it.
    TCredentialsScope credentials(MakeDesktopCredentials(std::make_unique<TKeychainSecretStore>()));
    try {
        // Inside the try, so a throwing constructor is caught too. The program is destroyed before
        // `lock`, which releases the folder last.
        TAloneProgram program(dir);
        OpenAllTables();
        return RunCliJob(request, TCliPlace::Alone);
    } catch (const std::exception& e) {
        return Failed(ceError, Cp1252ToUtf8(e.what()));
    }
}

} // namespace riz
