/*
 * Request handlers for sending SMS, logos and ringtones, and for reading, deleting and filing the
 * customer's message history. HandleSendSms reads the request and works out one refusal code
 * shared by the whole message. It then checks each receiver's number and, before writing anything,
 * the free-per-day limit and the credits. Only once both pass does it insert one row per part and
 * receiver, chain the parts, deliver at once when no later time is wanted, and charge.
 * HandleDeleteSmsHistory marks rows deleted and refunds parts not yet delivered, and
 * HandleSaveTree stores each sent message's folder path.
 */
#include "service/bitmaps.h"
#include "service/phonecheck.h"
#include "service/requestcontext.h"
#include "service/smssplitter.h"

#include <cmath>
#include <set>

namespace riz::service {
namespace {

// One receiver row of the request: the client's id for it, its checked number, and the code it
// ends with. A code of 0 means the receiver is accepted, sent to and charged for.
struct TReceiver
{
    int Id = 0;
    TPhoneCheck Phone;
    int Code = 0;
};

// The banner ids the client holds, from its "<3><17>" list.
std::set<int> HeldBanners(const std::string& list)
{
    std::set<int> ids;
    size_t pos = 0;
    while ((pos = list.find('<', pos)) != std::string::npos) {
        const size_t end = list.find('>', pos);
        if (end == std::string::npos)
            break;
        // Only a group made solely of digits, fewer than ten so std::stoi cannot overflow, adds an
        // id; other groups are skipped and an unclosed '<' ends the scan. For example,
        // "<3><x><17>" gives {3, 17}.
        const std::string digits = list.substr(pos + 1, end - pos - 1);
        if (!digits.empty() && digits.size() < 10 &&
            digits.find_first_not_of("0123456789") == std::string::npos)
            ids.insert(std::stoi(digits));
        pos = end + 1;
    }
    return ids;
}

bool IsBlankText(const std::string& text)
{
    // Empty text counts as blank too, because find_first_not_of then returns npos.
    return text.find_first_not_of(" \r\n\t") == std::string::npos;
}

// Whether the catalog has an item of this id in a category of that type.
bool CatalogHas(TServiceDb& db, int id, const char* categoryType)
{
    auto st = db.Prepare("SELECT 1 FROM logos l JOIN logo_categories c ON c.id = l.category "
                         "WHERE l.id = ?1 AND c.type = ?2");
    st.Bind(1, id).Bind(2, categoryType);
    return st.Step();
}

std::string CatalogName(TServiceDb& db, int id)
{
    auto st = db.Prepare("SELECT name FROM logos WHERE id = ?1");
    st.Bind(1, id);
    // An unknown id gives an empty name, so the delivered text becomes "[Logo ]" or "[Klingelton
    // ]".
    return st.Step() ? st.Text(0) : std::string();
}

int FreeUsedToday(TServiceDb& db, std::int64_t customer, int today)
{
    auto st = db.Prepare("SELECT free_day, free_used FROM customers WHERE id = ?1");
    st.Bind(1, customer);
    // The counter belongs to the day stored beside it. No row, or a row from another day, means
    // nothing has been used today, so the count starts over each day without a reset.
    if (!st.Step() || st.Int(0) != today)
        return 0;
    return st.Int(1);
}

} // namespace

int HandleSendSms(TRequestContext& ctx)
{
    const std::int64_t customer = ctx.Customer.Id;
    const std::string text = ctx.Text("sms_text");
    std::string sender = ctx.Text("sms_sender");
    if (sender.empty())
        sender = "Parvion";
    TCSTable receiverTable = ctx.Table("receivers");
    // Only the value 1 switches this on; a missing parameter or any other number leaves it off.
    const bool keepWords = ctx.IntOr("dont_split", 0) == 1;
    const bool free = ctx.IntOr("free", 0) == 1;
    std::string option = ctx.TextOr("send_option", "sms");
    // "text" is accepted as another name for "sms"; any other option is refused below as
    // malformed.
    if (option == "text")
        option = "sms";
    if (option != "sms" && option != "logo" && option != "sound")
        return rslt::kMalformed;

    double sendAt = ctx.Now;
    // Free messages always go now. A send_date that is not later than now is also treated as now.
    if (ctx.Has("send_date") && !free) {
        const double wanted = ctx.DateTime("send_date");
        if (wanted > ctx.Now)
            sendAt = wanted;
    }

    // What is sent, how many parts and at what price per part and receiver.
    std::vector<std::string> parts;
    int price = rules::kSmsPrice;
    int textCode = 0;
    int optionId = 0;
    std::string logoType;
    std::string deliveredText;
    if (option == "sms") {
        parts = SplitIntoParts(text, rules::kCharsPerPart, keepWords);
        // For example, a text that splits into 11 parts exceeds kMaxParts, and a free text longer
        // than 130 bytes is refused even though it fits one part. The code is not returned here:
        // it is given to every receiver whose number passes.
        if (IsBlankText(text) || parts.size() > static_cast<size_t>(rules::kMaxParts) ||
            (free && text.size() > static_cast<size_t>(rules::kFreeChars)))
            textCode = rcv::kTextRefused;
    } else {
        // Sponsors pay for text messages only.
        if (free)
            textCode = rcv::kTextRefused;
        parts = {text};
        price = option == "logo" ? rules::kLogoPrice : rules::kRingPrice;
        if (option == "logo") {
            logoType = ctx.TextOr("logo_type", "NOL");
            if (ctx.Has("own_logo_data")) {
                // An own logo must be a 72×14 monochrome bitmap and must be sent as NOL or NGG.
                if (!IsMonoBitmap(ctx.Stream("own_logo_data"), 72, 14) ||
                    (logoType != "NOL" && logoType != "NGG"))
                    textCode = textCode ? textCode : rcv::kLogoUnknown;
                deliveredText = "[Eigenes Logo]";
            } else {
                optionId = ctx.Int("option_id");
                if (!CatalogHas(ctx.Db, optionId, "NOL_NGG") ||
                    (logoType != "NOL" && logoType != "NGG"))
                    textCode = textCode ? textCode : rcv::kLogoUnknown;
                deliveredText = std::string(logoType == "NGG" ? "[Gruppengrafik " : "[Logo ") +
                                CatalogName(ctx.Db, optionId) + "]";
            }
        } else {
            optionId = ctx.Int("option_id");
            if (!CatalogHas(ctx.Db, optionId, "RING"))
                textCode = textCode ? textCode : rcv::kLogoUnknown;
            deliveredText = "[Klingelton " + CatalogName(ctx.Db, optionId) + "]";
        }
    }

    std::vector<TReceiver> receivers;
    receiverTable.First();
    for (int r = 0; r < receiverTable.RowCount(); ++r, receiverTable.Next()) {
        TReceiver rcvr;
        rcvr.Id = receiverTable.CurrentCell("receiver_id").AsInt();
        rcvr.Phone = CheckReceiverNumber(receiverTable.CurrentCell("receiver_number").AsString());
        // Codes are taken in order: the number check's own code first, then the code shared by the
        // message, then, for logos and ringtones only, whether the number can take media. Each
        // receiver carries only the first reason that applies.
        rcvr.Code = rcvr.Phone.Code;
        if (rcvr.Code == 0)
            rcvr.Code = textCode;
        if (rcvr.Code == 0 && option != "sms" && !AcceptsMedia(rcvr.Phone))
            rcvr.Code = rcv::kLogoNotDeliverable;
        receivers.push_back(rcvr);
    }
    int accepted = 0;
    for (const auto& r : receivers)
        accepted += r.Code == 0 ? 1 : 0;

    // The integer part of ctx.Now is the day number stored in free_day.
    const int today = static_cast<int>(std::floor(ctx.Now));
    int freeUsed = FreeUsedToday(ctx.Db, customer, today);
    // For example, with 5 free per day and 3 used, a request with 3 accepted receivers is refused
    // as a whole with have_free 2, and nothing is written.
    if (free && accepted > ctx.Options.FreeSmsPerDay - freeUsed) {
        ctx.Add(TCSParam::Int("have_free", ctx.Options.FreeSmsPerDay - freeUsed));
        return rslt::kFreeLimit;
    }
    // For example, 2 accepted receivers with 3 parts at price 15 cost 90 tenths, that is 9
    // credits. Refused receivers cost nothing, and the product is formed in long long so it cannot
    // overflow before the comparison.
    const long long charge =
        free ? 0 : static_cast<long long>(accepted) * static_cast<long long>(parts.size()) * price;
    if (charge > ctx.Customer.Credits) {
        ctx.Add(TCSParam::Int("remaining_credits", ctx.Customer.Credits));
        return rslt::kNoCredits;
    }

    TCSTable queueIds = MakeTable({"receiver_id", "queue_ids"});
    TCSTable errorCodes = MakeTable({"receiver_id", "error_code"});
    // True unless send_date moved sendAt past now; it also decides the delivered column and
    // whether DeliverToPhone runs.
    const bool now = sendAt <= ctx.Now;
    for (const auto& r : receivers) {
        if (r.Code != 0) {
            errorCodes.AddRow();
            errorCodes.CurrentCell(0).SetInt(r.Id);
            errorCodes.CurrentCell(1).SetInt(r.Code);
            continue;
        }
        std::string ids;
        std::int64_t previous = 0;
        for (const auto& part : parts) {
            // Each insert is run before the next request for the same cached text, as Cached
            // requires. The UPDATE below uses a different text and so a statement of its own.
            auto& st = ctx.Db.Cached(
                "INSERT INTO messages(customer_id, text, sender, receiver, sms_type, sent_date, "
                "send_at, delivered, option_id, logo_type, free, charged) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
            st.Bind(1, customer).Bind(2, part).Bind(3, sender).Bind(4, r.Phone.Number);
            st.Bind(5, option).Bind(6, sendAt).Bind(7, sendAt).Bind(8, now ? 1 : 0);
            st.Bind(9, optionId).Bind(10, logoType).Bind(11, free ? 1 : 0);
            st.Bind(12, free ? 0 : price);
            st.Run();
            const std::int64_t id = ctx.Db.LastInsertId();
            // Each part after the first is linked from the one before it, so a receiver's parts
            // form a chain from first to last through next_queue_id.
            if (previous)
                ctx.Db.Cached("UPDATE messages SET next_queue_id = ?1 WHERE queue_id = ?2")
                    .Bind(1, id)
                    .Bind(2, previous)
                    .Run();
            if (now)
                DeliverToPhone(ctx.Db, ctx.Now, r.Phone.Number, sender,
                               option == "sms" ? part : deliveredText, option, id);
            previous = id;
            // The ids are collected with a trailing comma, for example "12,13,".
            ids += std::to_string(id) + ",";
        }
        queueIds.AddRow();
        queueIds.CurrentCell(0).SetInt(r.Id);
        queueIds.CurrentCell(1).SetString(ids);
    }

    // One charge covers all receivers, taken after every row is written; the negative amount takes
    // the credits off.
    if (charge > 0)
        ChangeCredits(ctx.Db, customer, -static_cast<int>(charge), option, ctx.Now);
    if (free) {
        freeUsed += accepted;
        ctx.Db.Prepare("UPDATE customers SET free_day = ?1, free_used = ?2 WHERE id = ?3")
            .Bind(1, today)
            .Bind(2, freeUsed)
            .Bind(3, customer)
            .Run();
    }

    ctx.Add(TCSParam::Int("have_free", ctx.Options.FreeSmsPerDay - freeUsed));
    // The balance is worked out from the one the request started with minus this charge; it is not
    // read again.
    ctx.Add(TCSParam::Int("remaining_credits", ctx.Customer.Credits - static_cast<int>(charge)));
    ctx.Add(TCSParam::Table("sms_queue_ids", queueIds));
    if (errorCodes.RowCount() > 0)
        ctx.Add(TCSParam::Table("error_codes", errorCodes));

    if (free) {
        // The sponsors take turns; the client gets the pictures it does not hold yet.
        std::vector<int> ids;
        auto st = ctx.Db.Prepare("SELECT id FROM banners ORDER BY id");
        while (st.Step())
            ids.push_back(st.Int(0));
        // For example, with banners 2, 5 and 9 and freeUsed 4 (already counting this send), 4 % 3
        // = 1 selects banner 5.
        const int show = ids.empty() ? 0 : ids[static_cast<size_t>(freeUsed) % ids.size()];
        ctx.Add(TCSParam::Int("banner_to_show", show));
        const std::set<int> held = HeldBanners(ctx.TextOr("banners", ""));
        TCSTable banners =
            MakeTable({"banner_id", "banner_name", "banner", "file_type", "link", "wait_time"});
        auto bs = ctx.Db.Prepare(
            "SELECT id, name, data, file_type, link, wait_time FROM banners ORDER BY id");
        while (bs.Step()) {
            // Banners the client already holds are skipped, so only new pictures are sent.
            if (held.count(bs.Int(0)))
                continue;
            banners.AddRow();
            banners.CurrentCell(0).SetInt(bs.Int(0));
            banners.CurrentCell(1).SetString(bs.Text(1));
            banners.CurrentCell(2).SetStream(bs.Text(2));
            banners.CurrentCell(3).SetString(bs.Text(3));
            banners.CurrentCell(4).SetString(bs.Text(4));
            banners.CurrentCell(5).SetInt(bs.Int(5));
        }
        if (banners.RowCount() > 0)
            ctx.Add(TCSParam::Table("banners", banners));
    }
    return rslt::kOk;
}

int HandleLoadSmsHistory(TRequestContext& ctx)
{
    // Written row by row into the parameter's text: a history of many rows costs no table of
    // cells in between.
    TCSTableWriter history({"queue_id", "next_queue_id", "text", "sender", "receiver", "sms_type",
                            "tree", "sent_date"});
    // The CASE gives next_queue_id only when the next part exists and is not deleted, so the
    // client never gets a link to a row it will not see.
    auto st = ctx.Db.Prepare(
        "SELECT m.queue_id, CASE WHEN n.queue_id IS NULL THEN NULL ELSE m.next_queue_id END, "
        "m.text, m.sender, m.receiver, m.sms_type, m.tree, m.sent_date FROM messages m "
        "LEFT JOIN messages n ON n.queue_id = m.next_queue_id AND n.deleted = 0 "
        "WHERE m.customer_id = ?1 AND m.deleted = 0 ORDER BY m.queue_id");
    st.Bind(1, ctx.Customer.Id);
    while (st.Step()) {
        history.AddText(std::to_string(st.Int64(0)));
        // A NULL link becomes an empty cell.
        history.AddText(st.IsNull(1) ? std::string() : std::to_string(st.Int64(1)));
        for (int i = 2; i <= 6; ++i)
            history.AddText(st.Text(i));
        history.AddDateTime(st.Date(7));
    }
    ctx.Add(history.Finish("history"));
    return rslt::kOk;
}

namespace {

// The statement's reason for the credits of withdrawn messages; clients show reasons they do
// not know as the service wrote them, so it is a German text rather than a code.
constexpr const char* kWithdrawnReason = "Geplante SMS storniert";

bool ParseQueueId(const std::string& text, std::int64_t& id)
{
    // Up to 18 digits, so std::stoll cannot overflow; an empty or non-digit text makes the caller
    // skip that row.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    id = std::stoll(text);
    return true;
}

} // namespace

// Deleting takes a message out of the customer's history. A part that has not gone out yet
// (a scheduled send whose time has not come, or came after the scheduler's last pass) is
// withdrawn as well: the scheduler passes over deleted parts, and what the part was charged
// comes back, in one statement row for the request. The request runs under the lock the
// scheduler takes too, so a part is either delivered or withdrawn, never both.
int HandleDeleteSmsHistory(TRequestContext& ctx)
{
    TCSTable ids = ctx.Table("queue_id");
    long long refund = 0;
    ids.First();
    for (int r = 0; r < ids.RowCount(); ++r, ids.Next()) {
        std::int64_t id = 0;
        if (!ParseQueueId(ids.CurrentCell("queue_id").AsString(), id))
            continue;
        bool withdrawn = false;
        {
            auto part = ctx.Db.Prepare("SELECT delivered, charged FROM messages WHERE queue_id = "
                                       "?1 AND customer_id = ?2 AND deleted = 0");
            part.Bind(1, id).Bind(2, ctx.Customer.Id);
            if (!part.Step())
                continue; // another customer's, unknown, or deleted before
            // A part with delivered 0 has not gone out yet, so what it was charged comes back.
            withdrawn = part.Int(0) == 0;
            if (withdrawn)
                refund += part.Int(1);
        }
        // A withdrawn part's charged is set to 0, which records that its credits were returned.
        ctx.Db
            .Prepare("UPDATE messages SET deleted = 1, charged = CASE WHEN ?2 THEN 0 ELSE charged "
                     "END WHERE queue_id = ?1")
            .Bind(1, id)
            .Bind(2, withdrawn ? 1 : 0)
            .Run();
    }
    // All refunds are added into one ChangeCredits call, so the request makes a single statement
    // row.
    if (refund > 0)
        ChangeCredits(ctx.Db, ctx.Customer.Id, static_cast<int>(refund), kWithdrawnReason, ctx.Now);
    return rslt::kOk;
}

int HandleSaveTree(TRequestContext& ctx)
{
    TCSTable sent = ctx.Table("sent_sms");
    if (ctx.Has("received_sms"))
        ctx.Table("received_sms"); // read so that a broken table is refused as well
    sent.First();
    for (int r = 0; r < sent.RowCount(); ++r, sent.Next()) {
        std::int64_t id = 0;
        if (!ParseQueueId(sent.CurrentCell("queue_id").AsString(), id))
            continue;
        // Matching customer_id as well means another customer's ids change nothing, and an unknown
        // id simply updates no row.
        ctx.Db.Prepare("UPDATE messages SET tree = ?1 WHERE queue_id = ?2 AND customer_id = ?3")
            .Bind(1, sent.CurrentCell("tree").AsString())
            .Bind(2, id)
            .Bind(3, ctx.Customer.Id)
            .Run();
    }
    return rslt::kOk;
}

} // namespace riz::service
