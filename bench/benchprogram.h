#pragma once
// A program folder of a benchmark's own: the data collection, AppParam and the data modules over
// it with every table open and one profile logged in; removed with the object. The folder is made
// below $RIZ_BENCH_TMP when set (/dev/shm keeps the disk's syncing out of the figures), else /tmp.
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace riz::bench {

struct TBenchProgram
{
    TBenchProgram(const std::string& hint, const std::string& email,
                  const std::string& cellPhone = std::string())
    {
        const char* base = std::getenv("RIZ_BENCH_TMP");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/riz-bench-" + hint + "-XXXXXX";
        dir = mkdtemp(pattern.data());
        folders = std::make_unique<TDataCollection>(dir);
        DataCollection = folders.get();
        params = std::make_unique<TAppParam>(folders->ProgramDir);
        AppParam = params.get();
        params->SetOneUserProfileFinished(true);
        CreateDataModules(*folders);
        OpenAllTables();
        TClientDataSet& t = DataModuleCust->CDSCustomer;
        t.Append();
        t.FieldByName("CUSTOMER_ID").SetAsInteger(1);
        t.FieldByName("EMAIL_ADDRESS").SetAsString(email);
        t.FieldByName("CELL_PHONE").SetAsString(cellPhone);
        t.Post();
        DataModuleCust->LoginCustomer(email);
    }
    ~TBenchProgram()
    {
        DestroyDataModules();
        AppParam = nullptr;
        params.reset();
        DataCollection = nullptr;
        folders.reset();
        std::filesystem::remove_all(dir);
    }
    TBenchProgram(const TBenchProgram&) = delete;
    TBenchProgram& operator=(const TBenchProgram&) = delete;

    std::string dir;
    std::unique_ptr<TDataCollection> folders;
    std::unique_ptr<TAppParam> params;
};

} // namespace riz::bench
