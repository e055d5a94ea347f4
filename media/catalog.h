#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace riz {

// Runs a server task: 1 when it completed (resultCode set), 2 when it ended without a result
// (cancelled, or a failure the runner reported itself). By default the runner's Execute;
// tests may put another in its place.
using TCatalogTaskRunner = std::function<int(int taskId, int& resultCode)>;
TCatalogTaskRunner& CatalogTaskRunner();

enum class TCatalogMode
{
    Logo,
    Ringtone
};

// The logo and ringtone catalog as the dialogs browse it: the categories and items cached in
// DataModuleSMS's CDSLogoCategory and CDSLogos (one pair of tables serves both kinds), their
// refresh from the server and the dates that decide it.
class TCatalog final
{
public:
    // Categories are fetched again when the last fetch is older than this; a category's items
    // when they are older than kItemDays.
    static constexpr double kCategoryDays = 7;
    static constexpr double kItemDays = 3;
    static constexpr int kRowHeight = 31;

    explicit TCatalog(TCatalogMode mode) : m_mode(mode) {}

    TCatalogMode Mode() const { return m_mode; }
    // "NOL_NGG" or "RING": the categories this mode lists.
    const char* CategoryType() const;
    int HeadingTextId() const;  // "Logos" / "Klingeltöne"
    int CategoryTaskId() const; // 50474 / 50473
    int ItemTaskId() const;     // 50471 / 50470
    int NothingOnServerTextId() const;

    // The categories are missing or the mode's last fetch is more than kCategoryDays old.
    bool CategoriesOutdated() const;
    // Runs the category task and reports its failures. On success the mode's date of the last
    // fetch becomes now and the parameters are saved.
    void FetchCategories();

    struct TEntry
    {
        std::int32_t Id = 0;
        std::string Name;
        std::string Picture; // the category's icon or the item's data, as stored
    };
    // The categories of the mode in table order, alternately left and right, and the heights
    // of the two lists: n x 31 + 2 and n x 31 + 52 with n the number on the left.
    struct TColumns
    {
        std::vector<TEntry> Left, Right;
        int LeftHeight = 0, RightHeight = 0;
    };
    TColumns CategoryColumns() const;

    // Restricts the item table to the category (the item tasks ask for the current one).
    void SelectCategory(std::int32_t category);
    std::string CategoryName(std::int32_t category) const;
    // The category has cached items and they are at most kItemDays old.
    bool ItemsFresh(std::int32_t category) const;
    // Runs the item task for the selected category. False when it failed (invalid login,
    // nothing on the server; the message has been shown); a run without a result keeps the
    // cache and counts as success. On success the category's date becomes now and the tables
    // are written.
    bool FetchItems();
    // The dialog's steps when shown: select the category, fetch its items unless the cache
    // is fresh. False when the dialog is to close itself.
    bool OpenCategory(std::int32_t category);
    // The items of the selected category in table order.
    std::vector<TEntry> Items() const;

private:
    enum class TOutcome
    {
        Done,
        Unchanged,
        Failed
    };
    TOutcome Run(int taskId);

    TCatalogMode m_mode;
};

} // namespace riz
