#include "data/tablesupport.h"

#include "data/appparam.h"
#include "data/datasetutils.h"
#include "data/tablefile.h"

#include <exception>

namespace riz {

bool OpenWrittenTable(TClientDataSet& table, const std::string& path)
{
    table.CreateDataSet();
    const bool finished = AppParam && AppParam->bOneUserProfileFinished;
    if (TTableFile::ExistsNotEmpty(path)) {
        if (finished) {
            table.LoadFromFile(path);
            return false;
        }
        // Without a completed profile the file is not read, and the next write replaces it.
        // That write sets its content aside first, so that a lost INI file cannot wipe it
        // out; until something is written, the file stays where it is (a start that ends in
        // the first dialog leaves it alone).
        table.SetAsideBeforeWrite(path);
        return false;
    }
    return UpgradeTableFile(path, table);
}

void CommitTables(std::initializer_list<std::pair<TClientDataSet*, const std::string*>> tables)
{
    std::exception_ptr first;
    for (const auto& [table, path] : tables) {
        try {
            table->SaveToFile(*path);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void DeleteCustomerRows(TClientDataSet& table, int customerId)
{
    TFilter saved = table.Filter();
    table.SetFilter(FieldEquals("CUSTOMER_ID", customerId));
    try {
        DeleteAllRows(table);
    } catch (...) {
        table.SetFilter(std::move(saved));
        throw;
    }
    table.SetFilter(std::move(saved));
}

} // namespace riz
