/*
 * Runs the logo or ringtone catalog against the server and reads it back from the SMS data
 * module's tables, which both modes share. A task goes through the replaceable runner, and Run
 * turns its result code into an outcome. Only a Done outcome stamps the cache with the clock: the
 * category list in the parameters, a category's items in its LAST_UPDATED field. OpenCategory sets
 * the filter, then fetches only when ItemsFresh says no; Items and CategoryColumns then read the
 * rows the table shows.
 */
#include "media/catalog.h"

#include "data/appparam.h"
#include "data/datamodulesms.h"
#include "data/valueconv.h"
#include "platform/clock.h"
#include "platform/widgets/msgbox.h"
#include "tasks/communicationscreen.h"

namespace riz {

TCatalogTaskRunner& CatalogTaskRunner()
{
    // The default runs the task on the communication screen and copies its result code out; a
    // reference to the static is returned, so callers can assign another runner.
    static TCatalogTaskRunner runner = [](int taskId, int& resultCode) {
        const int r = CommunicationScreen().Execute(taskId);
        resultCode = CommunicationScreen().ResultCode;
        return r;
    };
    return runner;
}

const char* TCatalog::CategoryType() const
{
    // Logo mode picks the first value in each of these helpers, any other mode the second.
    return m_mode == TCatalogMode::Logo ? "NOL_NGG" : "RING";
}

int TCatalog::HeadingTextId() const
{
    return m_mode == TCatalogMode::Logo ? 51808 : 51809;
}

int TCatalog::CategoryTaskId() const
{
    return m_mode == TCatalogMode::Logo ? 50474 : 50473;
}

int TCatalog::ItemTaskId() const
{
    return m_mode == TCatalogMode::Logo ? 50471 : 50470;
}

int TCatalog::NothingOnServerTextId() const
{
    return m_mode == TCatalogMode::Logo ? 11602 : 11601;
}

TCatalog::TOutcome TCatalog::Run(int taskId)
{
    int code = 0;
    // Any return but 1 means the task did not run through, so the cache stays as it was and no
    // message is shown.
    if (CatalogTaskRunner()(taskId, code) != 1)
        return TOutcome::Unchanged;
    switch (code) {
    case 0:
        return TOutcome::Done;
    case 11:
        MsgBox().Error(10609);
        return TOutcome::Failed;
    case 101:
        MsgBox().Error(NothingOnServerTextId());
        return TOutcome::Failed;
    default:
        // The service could not answer the request (its own failure, an unknown request):
        // nothing was stored, so the cache is not marked as fresh either.
        MsgBox().Error(10901);
        return TOutcome::Unchanged;
    }
}

bool TCatalog::CategoriesOutdated() const
{
    const TDateTime last = m_mode == TCatalogMode::Logo ? AppParam->dtLogoCategoriesLastUpdated
                                                        : AppParam->dtSoundCategoriesLastUpdated;
    // Both modes share one category table, so it counts as empty only when neither type has rows.
    // It is outdated once the stamp plus kCategoryDays lies before now.
    return DataModuleSMS->CDSLogoCategory.IsEmpty() || last + kCategoryDays < Clock::Now();
}

void TCatalog::FetchCategories()
{
    // Failed or Unchanged leaves the stamp alone, so the next check asks the server again.
    if (Run(CategoryTaskId()) != TOutcome::Done)
        return;
    (m_mode == TCatalogMode::Logo ? AppParam->dtLogoCategoriesLastUpdated
                                  : AppParam->dtSoundCategoriesLastUpdated) = Clock::Now();
    AppParam->Save();
}

TCatalog::TColumns TCatalog::CategoryColumns() const
{
    TColumns columns;
    TClientDataSet& categories = DataModuleSMS->CDSLogoCategory;
    const int id = categories.FindField("ID");
    const int type = categories.FindField("TYPE");
    const int name = categories.FindField("NAME");
    const int icon = categories.FindField("ICON");
    for (int i = 0; i < categories.RecordCount(); ++i) {
        const TRow& row = categories.VisibleRow(i);
        // Rows of the other mode's type are skipped.
        if (ValueToString(row.Values[type], TFieldType::String) != CategoryType())
            continue;
        TEntry entry{ValueToInt(row.Values[id]),
                     ValueToString(row.Values[name], TFieldType::String),
                     ValueToString(row.Values[icon], TFieldType::Blob)};
        (columns.Left.size() > columns.Right.size() ? columns.Right : columns.Left)
            .push_back(std::move(entry));
    }
    // Entries alternate, starting on the left: five give Left three and Right two. Both heights
    // come from the left count, which is never the smaller one.
    const int n = static_cast<int>(columns.Left.size());
    columns.LeftHeight = n * kRowHeight + 2;
    columns.RightHeight = n * kRowHeight + 52;
    return columns;
}

void TCatalog::SelectCategory(std::int32_t category)
{
    DataModuleSMS->SetCategoryFilter(category);
}

std::string TCatalog::CategoryName(std::int32_t category) const
{
    TClientDataSet& categories = DataModuleSMS->CDSLogoCategory;
    // An unknown id gives an empty name.
    if (!categories.Locate("ID", TValue(category)))
        return {};
    return categories.FieldByName("NAME").AsString();
}

bool TCatalog::ItemsFresh(std::int32_t category) const
{
    TClientDataSet& items = DataModuleSMS->CDSLogos;
    const int column = items.FindField("CATEGORY");
    bool cached = false;
    // All stored rows are searched, not only the visible ones. Any single item of the category
    // counts as cached.
    for (const auto& row : items.Rows())
        cached = cached || ValueToInt(row->Values[column]) == category;
    TClientDataSet& categories = DataModuleSMS->CDSLogoCategory;
    if (!cached || !categories.Locate("ID", TValue(category)))
        return false;
    // Locate moved the table onto the category's row, so this reads that row's stamp.
    return !(categories.FieldByName("LAST_UPDATED").AsDateTime() + kItemDays < Clock::Now());
}

bool TCatalog::FetchItems()
{
    const TOutcome outcome = Run(ItemTaskId());
    if (outcome == TOutcome::Failed)
        return false;
    // On Unchanged the result is still true, but nothing is stamped, so the next open asks the
    // server again.
    if (outcome == TOutcome::Done) {
        TClientDataSet& categories = DataModuleSMS->CDSLogoCategory;
        if (categories.Locate("ID", TValue(DataModuleSMS->CategoryId))) {
            categories.Edit();
            categories.FieldByName("LAST_UPDATED").SetAsDateTime(Clock::Now());
            categories.Post();
        }
        DataModuleSMS->CommitLogoTables();
    }
    return true;
}

bool TCatalog::OpenCategory(std::int32_t category)
{
    SelectCategory(category);
    // The server is asked only when the cached items are missing or stale.
    return ItemsFresh(category) || FetchItems();
}

std::vector<TCatalog::TEntry> TCatalog::Items() const
{
    std::vector<TEntry> entries;
    TClientDataSet& items = DataModuleSMS->CDSLogos;
    const int id = items.FindField("ID");
    const int name = items.FindField("NAME");
    const int data = items.FindField("DATA");
    for (int i = 0; i < items.RecordCount(); ++i) {
        const TRow& row = items.VisibleRow(i);
        entries.push_back({ValueToInt(row.Values[id]),
                           ValueToString(row.Values[name], TFieldType::String),
                           ValueToString(row.Values[data], TFieldType::Blob)});
    }
    return entries;
}

} // namespace riz
