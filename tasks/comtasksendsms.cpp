/*
 * Builds the SEND_SMS request from the SMS data module and applies the server's answer to the
 * local customer, receiver and banner tables. AssembleDataString packs the login, one receiver row
 * per record, the text, sender and option fields. When free SMS is chosen, it also lists the held
 * banners, deleting stale ones from CDSBanner as it goes. AnalyseResult reads every answer
 * parameter before changing any table, then stores credits, queue ids, error codes and new
 * banners, and commits the customer and banner tables last.
 */
#include "tasks/comtasksendsms.h"

#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "data/freesmscount.h"
#include "platform/clock.h"
#include "tasks/answertable.h"

#include <cmath>

namespace riz {

namespace {

// A banner is offered again when the client has not shown it for this many days.
constexpr double kBannerKeepDays = 14;

} // namespace

// Walks CDSBanner from its first row, deletes each banner whose LAST_CALL is older than
// kBannerKeepDays, and joins the ids of the others as "<id>" tokens; for example, kept ids 3 and 7
// give "<3><7>". An empty table gives an empty string, and the cursor ends at Eof.
std::string HeldBannerList(double now)
{
    TClientDataSet& banners = DataModuleSMS->CDSBanner;
    std::string list;
    banners.First();
    while (!banners.Eof()) {
        // Dates count in days: a banner last called 15 days ago gives now-15+14 < now and is
        // deleted, while one called exactly 14 days ago is kept.
        if (banners.FieldByName("LAST_CALL").AsDateTime() + kBannerKeepDays < now) {
            banners.Delete(); // the next row becomes current
            // Next is skipped here because Delete has already moved on, so calling it would pass
            // over a row unchecked.
            continue;
        }
        list += "<" + std::to_string(banners.FieldByName("BANNER_ID").AsInteger()) + ">";
        banners.Next();
    }
    return list;
}

void TComTaskSendSMS::AssembleDataString(TCSDataString& message)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    SetHeader(message, "SEND_SMS", "1.01");
    AddLogin(message);

    // Cells are written by index, so column 0 holds receiver_id and column 1 holds
    // receiver_number, in this order.
    TCSTable receivers = RequestTable({"receiver_id", "receiver_number"});
    TClientDataSet& rows = sms.CDSSMSReceiver;
    for (int i = 0; i < rows.RecordCount(); ++i) {
        // Record numbers start at 1; the loop leaves CDSSMSReceiver on its last row.
        rows.SetRecNo(i + 1);
        receivers.AddRow();
        receivers.CurrentCell(0).SetInt(rows.FieldByName("RECEIVER_ID").AsInteger());
        receivers.CurrentCell(1).SetString(rows.FieldByName("RECEIVER_NUMBER").AsString());
    }

    message.AddParam(TCSParam::Text("sms_text", sms.SmsText));
    message.AddParam(TCSParam::Text("sms_sender", sms.SmsSender));
    message.AddParam(TCSParam::Table("receivers", receivers));
    // A send date goes along only for a scheduled send; when it is absent, the send is immediate.
    if (!sms.SendNow)
        message.AddParam(TCSParam::DateTime("send_date", sms.SendDate));
    // Flags travel as the integers 0 or 1.
    message.AddParam(TCSParam::Int("dont_split", sms.DontSplit ? 1 : 0));
    message.AddParam(TCSParam::Int("free", sms.FreeSms ? 1 : 0));
    // "text" and "sms" carry no option data; every other option sends its name.
    if (sms.SendOption != "text" && sms.SendOption != "sms") {
        message.AddParam(TCSParam::Text("send_option", sms.SendOption));
        // With "logo" and an own logo, no option_id is sent, only logo_type and own_logo_data; a
        // stock logo sends the id and the type.
        if (sms.SendOption == "sound" || !sms.OwnLogo)
            message.AddParam(TCSParam::Int("option_id", sms.OptionId));
        if (sms.SendOption == "logo") {
            message.AddParam(TCSParam::Text("logo_type", sms.OptionType));
            if (sms.OwnLogo)
                message.AddParam(TCSParam::Stream("own_logo_data", sms.OwnLogoData));
        }
    }
    // Building the list here also deletes stale banners; those deletions are written only by
    // CommitBanners after a successful answer.
    if (sms.FreeSms)
        message.AddParam(TCSParam::Text("banners", HeldBannerList(Clock::Now())));
}

// Result 0 stores everything, 87 stores only the free-SMS count, and any other code stores
// nothing; ReportDone receives r in every case.
void TComTaskSendSMS::AnalyseResult(TCSDataString& answer)
{
    TDataModuleSMS& sms = *DataModuleSMS;
    const int r = answer.GetParam("rslt").AsInt();
    if (r == 0) {
        // Everything the answer must carry is read before the first table changes.
        const int haveFree = answer.GetParam("have_free").AsInt();
        const int credits = answer.GetParam("remaining_credits").AsInt();
        const TCSTable queueIds = answer.GetParam("sms_queue_ids").AsTable();
        const std::int32_t qReceiver = RequiredColumn(queueIds, "receiver_id");
        const std::int32_t qIds = RequiredColumn(queueIds, "queue_ids");
        TCSTable errors;
        // The -1 indexes are read only when hasErrors is true.
        std::int32_t eReceiver = -1;
        std::int32_t eCode = -1;
        const bool hasErrors = answer.HasParam("error_codes");
        if (hasErrors) {
            errors = answer.GetParam("error_codes").AsTable();
            eReceiver = RequiredColumn(errors, "receiver_id");
            eCode = RequiredColumn(errors, "error_code");
        }
        // Starts from the current value, so with free SMS off the value stored later is unchanged;
        // banner_to_show is required only for free SMS.
        std::int32_t bannerToShow = sms.BannerToShow;
        TCSTable banners;
        const bool hasBanners = sms.FreeSms && answer.HasParam("banners");
        if (sms.FreeSms) {
            bannerToShow = answer.GetParam("banner_to_show").AsInt();
            if (hasBanners)
                banners = answer.GetParam("banners").AsTable();
        }

        TClientDataSet& customer = DataModuleCust->CDSCustomer;
        // Credits go into whichever customer record is current.
        customer.Edit();
        customer.FieldByName("CREDITS").SetAsInteger(credits);
        customer.Post();

        // A row naming a receiver this send did not have is left aside: it must not land on
        // whatever receiver row happens to be current.
        TClientDataSet& receivers = sms.CDSSMSReceiver;
        // Receivers that get no row here keep their earlier QUEUE_IDS.
        for (std::int32_t i = 0; i < queueIds.RowCount(); ++i) {
            const std::int32_t id = queueIds.Cell(i, qReceiver).AsInt();
            if (!receivers.Locate("RECEIVER_ID", TValue(id)))
                continue;
            receivers.Edit();
            receivers.FieldByName("QUEUE_IDS").SetAsString(queueIds.Cell(i, qIds).AsString());
            receivers.Post();
        }
        // Testing hasErrors in the condition keeps the empty default table from being read when
        // the answer has no error codes.
        for (std::int32_t i = 0; hasErrors && i < errors.RowCount(); ++i) {
            const std::int32_t id = errors.Cell(i, eReceiver).AsInt();
            if (!receivers.Locate("RECEIVER_ID", TValue(id)))
                continue;
            receivers.Edit();
            receivers.FieldByName("RESPONSE_CODE").SetAsInteger(errors.Cell(i, eCode).AsInt());
            receivers.Post();
        }

        if (hasBanners) {
            const std::int32_t cId = RequiredColumn(banners, "banner_id");
            const std::int32_t cName = RequiredColumn(banners, "banner_name");
            const std::int32_t cPicture = RequiredColumn(banners, "banner");
            const std::int32_t cType = RequiredColumn(banners, "file_type");
            const std::int32_t cLink = RequiredColumn(banners, "link");
            const std::int32_t cWait = RequiredColumn(banners, "wait_time");
            const double now = Clock::Now();
            TClientDataSet& table = sms.CDSBanner;
            for (std::int32_t i = 0; i < banners.RowCount(); ++i) {
                // Each new banner is stamped with the time of the answer, so HeldBannerList keeps
                // offering it for 14 days from then.
                table.Append();
                table.FieldByName("BANNER_ID").SetAsInteger(banners.Cell(i, cId).AsInt());
                table.FieldByName("BANNER_NAME").SetAsString(banners.Cell(i, cName).AsString());
                table.FieldByName("BANNER").SetAsString(banners.Cell(i, cPicture).AsStream());
                table.FieldByName("FILE_TYPE").SetAsString(banners.Cell(i, cType).AsString());
                table.FieldByName("LINK").SetAsString(banners.Cell(i, cLink).AsString());
                table.FieldByName("WAIT_TIME").SetAsInteger(banners.Cell(i, cWait).AsInt());
                table.FieldByName("LAST_CALL").SetAsDateTime(now);
                table.Post();
            }
        }

        // Written only once everything is stored, so that a fault above leaves the files alone.
        DataModuleCust->CommitCustomerTables();
        // Also writes the deletions of old banners made while the request was built.
        if (sms.FreeSms)
            sms.CommitBanners();
        // The free count is set only after both commits have succeeded.
        SetFreeSmsCount(haveFree, Clock::Now());
        if (sms.FreeSms)
            sms.BannerToShow = bannerToShow;
        // The version check runs only on full success.
        CheckLatestVersion(answer);
    } else if (r == 87) {
        // For 87, only have_free is read; no table is touched or committed.
        SetFreeSmsCount(answer.GetParam("have_free").AsInt(), Clock::Now());
    }
    ReportDone(r);
}

} // namespace riz
