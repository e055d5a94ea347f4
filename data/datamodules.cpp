#include "data/datamodules.h"

#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodulesms.h"
#include "data/datamodulespreread.h"
#include "platform/trace.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

namespace riz {
namespace {
std::unique_ptr<TTablePreread> g_preread;
} // namespace

void CreateDataModules(const TDataCollection& folders)
{
    DestroyDataModules();
    DataModuleCust = new TDataModuleCust(folders.DataDir);
    DataModuleSMS = new TDataModuleSMS(folders.DataDir, folders.ProgramDir, *DataModuleCust);
    DataModuleReminder = new TDataModuleReminder(folders.DataDir, *DataModuleCust);
    DataModuleAddresses = new TDataModuleAddresses(folders.DataDir, *DataModuleCust);
}

void DestroyDataModules()
{
    delete DataModuleAddresses;
    DataModuleAddresses = nullptr;
    delete DataModuleReminder;
    DataModuleReminder = nullptr;
    delete DataModuleSMS;
    DataModuleSMS = nullptr;
    delete DataModuleCust;
    DataModuleCust = nullptr;
}

void OpenAllTables()
{
    // Declared in this order, the source is left before the read ahead is ended.
    const std::unique_ptr<TTablePreread> preread = std::move(g_preread);
    std::optional<TTableFile::TReadAheadScope> readAhead;
    if (preread) {
        // The thread is done before any file is opened here: the step writes files (the
        // message tables, a table set aside or upgraded), and none of them may be replaced
        // under a connection of the thread. The history it waits for is the bulk anyway.
        preread->Wait();
        readAhead.emplace(*preread);
    }

    std::exception_ptr first;
    auto run = [&first](auto&& open) {
        try {
            open();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    run([] { DataModuleCust->OpenCustomerTables(); });
    run([] { DataModuleSMS->OpenSMSTables(); });
    run([] { DataModuleAddresses->OpenAddressBook(); });
    run([] { DataModuleReminder->OpenReminderList(); });
    if (first)
        std::rethrow_exception(first);
}

std::vector<std::string> PrereadFiles(const std::string& programDir)
{
    // The data folder as TDataCollection names it; nothing is made here.
    std::string dir = programDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    const std::string data = dir + "/db/";
    return {data + TDataModuleCust::kCustomerFileName, data + TDataModuleSMS::kHistoryFileName,
            data + TDataModuleAddresses::kAddressBookFileName,
            data + TDataModuleReminder::kReminderFileName};
}

TTablePreread* StartTablePreread(const std::string& programDir, std::uintmax_t minBytes)
{
    StopTablePreread();
    std::vector<std::string> files = PrereadFiles(programDir);
    std::uintmax_t bytes = 0;
    for (const std::string& f : files) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(f, ec);
        bytes += ec ? 0 : size;
    }
    if (bytes < minBytes)
        return nullptr;
    try {
        g_preread = std::make_unique<TTablePreread>(std::move(files));
    } catch (const std::exception& e) {
        // No thread to be had: the open step reads the files itself.
        Trace(std::string("tables not read ahead: ") + e.what());
    }
    return g_preread.get();
}

void StopTablePreread()
{
    g_preread.reset();
}

} // namespace riz
