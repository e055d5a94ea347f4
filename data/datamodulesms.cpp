/*
 * Holds the SMS side of the program: per-profile message history, queue, draft and folder tree;
 * shared logo, sound and text catalogues, discounts and banners; and two tables kept only in
 * memory. The constructor names each file, defines the fields and installs hooks. One hook stamps
 * CUSTOMER_ID on inserts into the four per-profile tables; another passes a category's deletion on
 * to its items. It also subscribes to the customer module. Selecting a profile filters the
 * per-profile tables and reloads the free SMS count. OpenSMSTables reads every file and writes the
 * message tables and discounts back. The Commit methods write related tables together.
 */
#include "data/datamodulesms.h"

#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/datasetutils.h"
#include "data/freesmscount.h"
#include "data/tablesupport.h"
#include "data/valueconv.h"
#include "platform/clock.h"
#include "platform/text.h"

#include <cmath>
#include <exception>
#include <string_view>
#include <unordered_set>

namespace riz {

TDataModuleSMS* DataModuleSMS = nullptr;

const char* const TDataModuleSMS::kHistoryFileName = "sms_history.0.94.cds";

namespace {

void SetCustomerId(TClientDataSet& ds, const int& id)
{
    // The hook holds a reference to id, not its value, so each insert uses the profile selected at
    // that moment; the referenced CustomerId is a member of the same module as the tables.
    ds.AfterInsert = [&id](TClientDataSet& t) { t.FieldByName("CUSTOMER_ID").SetAsInteger(id); };
}

} // namespace

TDataModuleSMS::TDataModuleSMS(const std::string& dataDir, const std::string& programDir,
                               TDataModuleCust& cust)
    : m_cust(cust)
{
    const std::string d = dataDir + "/";
    HistoryFile = d + kHistoryFileName;
    QueueFile = d + "sms_queue.0.94.cds";
    DraftFile = d + "sms_draft.0.97.cds";
    TreeFile = d + "sms_tree.0.90.cds";
    LogoCategoryFile = d + "sms_logo_cat.0.96.cds";
    SoundCategoryFile = d + "sms_sound_cat.0.96.cds";
    TextCategoryFile = d + "sms_text_cat.0.96.cds";
    LogosFile = d + "sms_logos.0.94.cds";
    SoundsFile = d + "sms_sounds.0.94.cds";
    TextsFile = d + "sms_texts.0.94.cds";
    DiscountsFile = d + "discounts.0.95.cds";
    BannerFile = d + "banner.0.96.cds";
    // The two wave files go in the program folder; all other files sit in the data folder.
    TempWave1 = programDir + "/temp1.wav";
    TempWave2 = programDir + "/temp2.wav";
    TempLogoFile = d + "temp_logo.bmp";
    TempBannerFile = d + "temp_banner.bmp";

    CDSSMSHistory.FieldDefs = {IntField("CUSTOMER_ID"),    StrField("SMS_SENDER", 140),
                               MemoField("RECEIVER"),      MemoField("SMS_TEXT"),
                               DateTimeField("SENT_DATE"), MemoField("QUEUE_IDS"),
                               MemoField("TREE")};
    CDSSMSQueue.FieldDefs = {IntField("QUEUE_ID"),
                             IntField("CUSTOMER_ID"),
                             StrField("SMS_SENDER", 20),
                             MemoField("RECEIVER"),
                             MemoField("SMS_TEXT"),
                             DateTimeField("SEND_DATE"),
                             BoolField("DONT_SPLIT"),
                             StrField("SEND_OPTION", 200),
                             IntField("OPTION_ID"),
                             StrField("OPTION_TYPE", 200),
                             StrField("OPTION_NAME", 1000),
                             BoolField("FREE"),
                             BoolField("SEND"),
                             MemoField("TREE"),
                             BoolField("OWN_LOGO"),
                             BlobField("OWN_LOGO_DATA")};
    // The queue's fields of a message, and the queue row the page holds (0: none).
    CDSSMSDraft.FieldDefs = {
        IntField("CUSTOMER_ID"),      IntField("QUEUE_ID"),          MemoField("SMS_SENDER"),
        MemoField("RECEIVER"),        MemoField("SMS_TEXT"),         DateTimeField("SEND_DATE"),
        BoolField("DONT_SPLIT"),      StrField("SEND_OPTION", 200),  IntField("OPTION_ID"),
        StrField("OPTION_TYPE", 200), StrField("OPTION_NAME", 1000), BoolField("FREE"),
        BoolField("OWN_LOGO"),        BlobField("OWN_LOGO_DATA")};
    CDSTree.FieldDefs = {IntField("CUSTOMER_ID"), MemoField("TREE")};
    CDSLogoCategory.FieldDefs = {IntField("ID"), StrField("TYPE", 10), StrField("NAME", 30),
                                 BlobField("ICON"), DateTimeField("LAST_UPDATED")};
    CDSSoundCategory.FieldDefs = {IntField("ID"), StrField("TYPE", 10), StrField("NAME", 10),
                                  BlobField("ICON"), DateTimeField("LAST_UPDATED")};
    CDSTextCategory.FieldDefs = {IntField("ID"), StrField("NAME", 100),
                                 DateTimeField("LAST_UPDATED")};
    CDSLogos.FieldDefs = {IntField("ID"), StrField("TYPE", 10), StrField("NAME", 100),
                          IntField("CATEGORY"), BlobField("DATA")};
    CDSSounds.FieldDefs = {IntField("ID"), StrField("TYPE", 10), StrField("NAME", 100),
                           IntField("CATEGORY"), BlobField("DATA")};
    CDSTexts.FieldDefs = {IntField("ID"), IntField("CATEGORY"), StrField("DATA", 160)};
    CDSDiscounts.FieldDefs = {IntField("AMOUNT"), FloatField("PERCENTAGE")};
    CDSBanner.FieldDefs = {IntField("BANNER_ID"),     StrField("BANNER_NAME", 200),
                           BlobField("BANNER"),       StrField("FILE_TYPE", 10),
                           StrField("LINK", 250),     IntField("WAIT_TIME"),
                           DateTimeField("LAST_CALL")};
    CDSSMSReceiver.FieldDefs = {IntField("RECEIVER_ID"), StrField("RECEIVER_NAME", 200),
                                StrField("RECEIVER_NUMBER", 50), IntField("RESPONSE_CODE"),
                                MemoField("QUEUE_IDS")};
    CDSCreditChanges.FieldDefs = {IntField("CHANGE"), StrField("REASON", 200),
                                  DateTimeField("DATE")};

    SetCustomerId(CDSSMSHistory, CustomerId);
    SetCustomerId(CDSSMSQueue, CustomerId);
    SetCustomerId(CDSSMSDraft, CustomerId);
    SetCustomerId(CDSTree, CustomerId);
    // Makes a BeforeDelete hook per kind: the ID of the category row about to go is read and that
    // category's items are deleted. kind points to a string literal, so the stored pointer stays
    // valid.
    auto categoryHook = [this](const char* kind) {
        return [this, kind](TClientDataSet& t) {
            DeleteCategoryItems(t.FieldByName("ID").AsInteger(), kind);
        };
    };
    CDSLogoCategory.BeforeDelete = categoryHook("logo");
    CDSSoundCategory.BeforeDelete = categoryHook("sound");
    CDSTextCategory.BeforeDelete = categoryHook("text");

    m_cust.AddCustomerSelectedListener([this](int id) { CustomerSelected(id); }, this);
    m_cust.AddCustomerDeletedListener([this](int id) { CustomerDeleted(id); }, this);
}

TDataModuleSMS::~TDataModuleSMS()
{
    m_cust.RemoveListeners(this);
}

std::string TDataModuleSMS::FilePath(const std::string& fileName) const
{
    // Rebuilds the data folder from HistoryFile up to its last '/'; for example
    // "/x/db/sms_history.0.94.cds" and "a.cds" give "/x/db/a.cds". Without any '/', npos + 1 wraps
    // to 0 and the bare name is returned.
    return HistoryFile.substr(0, HistoryFile.rfind('/') + 1) + fileName;
}

void TDataModuleSMS::OpenSMSTables()
{
    std::exception_ptr first;
    // Every table is tried even after an earlier one failed; only the first error is kept, to be
    // raised after the writes.
    auto open = [&first](TClientDataSet& ds, const std::string& path) {
        try {
            OpenWrittenTable(ds, path);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    open(CDSSMSHistory, HistoryFile);
    open(CDSSMSQueue, QueueFile);
    open(CDSSMSDraft, DraftFile);
    open(CDSLogoCategory, LogoCategoryFile);
    open(CDSLogos, LogosFile);
    open(CDSSoundCategory, SoundCategoryFile);
    open(CDSSounds, SoundsFile);
    open(CDSTextCategory, TextCategoryFile);
    open(CDSTexts, TextsFile);
    open(CDSTree, TreeFile);
    open(CDSDiscounts, DiscountsFile);
    open(CDSBanner, BannerFile);
    // These two have no file and start empty on each open.
    CDSSMSReceiver.CreateDataSet();
    CDSCreditChanges.CreateDataSet();
    // Each write has its own try, so a failed write neither stops the other one nor replaces an
    // earlier read error as the one raised.
    try {
        CommitMessageTables();
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    try {
        CommitDiscounts();
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
}

void TDataModuleSMS::CommitMessageTables()
{
    CommitTables(
        {{&CDSSMSHistory, &HistoryFile}, {&CDSSMSQueue, &QueueFile}, {&CDSTree, &TreeFile}});
}

void TDataModuleSMS::CommitDraft()
{
    CommitTables({{&CDSSMSDraft, &DraftFile}});
}

void TDataModuleSMS::CommitLogoTables()
{
    CommitTables({{&CDSLogoCategory, &LogoCategoryFile}, {&CDSLogos, &LogosFile}});
}

void TDataModuleSMS::CommitSoundTables()
{
    CommitTables({{&CDSSoundCategory, &SoundCategoryFile}, {&CDSSounds, &SoundsFile}});
}

void TDataModuleSMS::CommitTextTables()
{
    CommitTables({{&CDSTextCategory, &TextCategoryFile}, {&CDSTexts, &TextsFile}});
}

void TDataModuleSMS::CommitDiscounts()
{
    CommitTables({{&CDSDiscounts, &DiscountsFile}});
}

void TDataModuleSMS::CommitBanners()
{
    CommitTables({{&CDSBanner, &BannerFile}});
}

void TDataModuleSMS::SetCategoryFilter(int category)
{
    // One category id filters all three item tables, whatever kind the category is.
    CategoryId = category;
    CDSLogos.SetFilter(FieldEquals("CATEGORY", category));
    CDSSounds.SetFilter(FieldEquals("CATEGORY", category));
    CDSTexts.SetFilter(FieldEquals("CATEGORY", category));
}

void TDataModuleSMS::DeleteCategoryItems(int category, const std::string& kind)
{
    TClientDataSet* items = nullptr;
    if (kind == "sound")
        items = &CDSSounds;
    else if (kind == "logo")
        items = &CDSLogos;
    else if (kind == "text")
        items = &CDSTexts;
    // An unknown kind or an item table not yet open leaves everything as it is.
    if (!items || !items->Active())
        return;
    // The page's filter is swapped for the category's, so the deletion reaches only that
    // category's rows.
    TFilter saved = items->Filter();
    items->SetFilter(FieldEquals("CATEGORY", category));
    try {
        DeleteAllRows(*items);
    } catch (...) {
        // The saved filter comes back on failure too, before the error goes on, so the page keeps
        // its view.
        items->SetFilter(std::move(saved));
        throw;
    }
    items->SetFilter(std::move(saved));
}

void TDataModuleSMS::LoadQueueEntry()
{
    TClientDataSet& q = CDSSMSQueue;
    SmsSender = q.FieldByName("SMS_SENDER").AsString();
    SmsText = q.FieldByName("SMS_TEXT").AsString();
    const TDateTime sendDate = q.FieldByName("SEND_DATE").AsDateTime();
    // A SEND_DATE of 0 means send now; the page then shows the current clock time as the send
    // date.
    SendNow = sendDate == 0;
    SendDate = SendNow ? Clock::Now() : sendDate;
    DontSplit = q.FieldByName("DONT_SPLIT").AsBoolean();
    SendOption = q.FieldByName("SEND_OPTION").AsString();
    OptionId = q.FieldByName("OPTION_ID").AsInteger();
    OptionType = q.FieldByName("OPTION_TYPE").AsString();
    OptionName = q.FieldByName("OPTION_NAME").AsString();
    FreeSms = q.FieldByName("FREE").AsBoolean();
    OwnLogo = q.FieldByName("OWN_LOGO").AsBoolean();
    // Logo data is read only when OWN_LOGO is set; otherwise it is cleared.
    OwnLogoData = OwnLogo ? q.FieldByName("OWN_LOGO_DATA").AsString() : std::string();
}

void TDataModuleSMS::RebuildFolderTable()
{
    // Rebuilds the folder table from the TREE values of the history's visible rows, one row per
    // path regardless of case. The first spelling met is the one kept.
    DeleteAllRows(CDSTree);
    const int col = CDSSMSHistory.FindField("TREE");
    // The paths appended so far, as FolderExists compares them. Asking FolderExists for each
    // history row would compare every row with every folder: seconds for 100,000 rows. Most
    // rows repeat a path met before as it stands, which is known without comparing cases.
    std::unordered_set<std::string> appended;
    // Views into the history's own strings stay valid because only CDSTree changes inside the
    // loop. For a non-text value, the converted text lives in the reused scratch and is never put
    // here.
    std::unordered_set<std::string_view> met; // views of the history's own values
    std::string scratch;
    for (int i = 0; i < CDSSMSHistory.RecordCount(); ++i) {
        const TValue& value = CDSSMSHistory.VisibleRow(i).Values[col];
        const std::string* text = std::get_if<std::string>(&value);
        if (!text) {
            scratch = ValueToString(value, TFieldType::Memo);
            text = &scratch;
        } else if (!met.insert(*text).second) {
            continue;
        }
        // For example, rows "A/b", "A/b", "a/B": the second is skipped by met, and the third
        // passes met but upper-cases to the same "A/B", so CDSTree gets the single row "A/b".
        if (appended.insert(AnsiUpperCase(*text)).second) {
            CDSTree.Append();
            CDSTree.FieldByName("TREE").SetAsString(*text);
            CDSTree.Post();
        }
    }
}

bool TDataModuleSMS::FolderExists(const std::string& path)
{
    const int col = CDSTree.FindField("TREE");
    for (int i = 0; i < CDSTree.RecordCount(); ++i) {
        // This is a linear, case-blind scan, the same comparison the rebuild's upper-cased set
        // reproduces.
        if (AnsiSameText(ValueToString(CDSTree.VisibleRow(i).Values[col], TFieldType::Memo), path))
            return true;
    }
    return false;
}

void TDataModuleSMS::CustomerSelected(int customerId)
{
    CustomerId = customerId;
    // The count the service gave this profile last; another profile's is not its.
    const bool known = AppParam && customerId >= 0 && AppParam->iFreeSmsCustomer == customerId;
    // -1 marks the count as unknown: no AppParam, no profile (id -1), or a count stored for
    // another profile.
    FreeSmsLeft = known ? AppParam->iFreeSmsLeft : -1;
    FreeSmsDay = known ? AppParam->iFreeSmsDay : 0;
    // Only these four tables hold per-profile rows; the ones not yet open are skipped.
    for (TClientDataSet* ds : {&CDSSMSHistory, &CDSSMSQueue, &CDSSMSDraft, &CDSTree}) {
        if (ds->Active())
            ds->SetFilter(FieldEquals("CUSTOMER_ID", customerId));
    }
}

void TDataModuleSMS::CustomerDeleted(int customerId)
{
    for (TClientDataSet* ds : {&CDSSMSHistory, &CDSSMSQueue, &CDSSMSDraft, &CDSTree}) {
        // Only the tables in memory change; the files are written by the Commit methods.
        if (ds->Active())
            DeleteCustomerRows(*ds, customerId);
    }
}

std::string QueueSendOption(const std::string& sendOption)
{
    // For example, "text" and "" both give "sms"; any other option passes through unchanged.
    return sendOption == "sms" || sendOption == "text" || sendOption.empty() ? "sms" : sendOption;
}

void SetFreeSmsCount(int left, TDateTime now)
{
    // DataModuleSMS must exist; it is dereferenced without a check.
    TDataModuleSMS& sms = *DataModuleSMS;
    sms.FreeSmsLeft = left;
    // The day is the whole part of now, e.g. 45000.75 gives 45000. It is stored in AppParam under
    // the profile's id, which CustomerSelected compares later; without a selected profile it stays
    // only in the module.
    sms.FreeSmsDay = static_cast<int>(std::floor(now));
    if (AppParam && sms.CustomerId >= 0)
        AppParam->SetFreeSms(sms.CustomerId, sms.FreeSmsLeft, sms.FreeSmsDay);
}

} // namespace riz
