/*
 * Turns request texts into answer texts for the service. HandleRequestText opens the envelope,
 * builds a replay key from the plaintext's time stamp and digest, and passes the message to
 * HandleMessage. HandleMessage decodes the message and looks up its handler in the RequestKinds
 * table. Under the one database mutex it checks the login, runs the handler in a transaction, logs
 * the request with its passwords masked, and records the answer for replays. RunScheduler runs the
 * timed work under the same mutex. The faults it meets are printed to standard error once each,
 * kept apart under a second mutex.
 */
#include "service/servicecore.h"

#include "platform/calendar.h"
#include "protocol/ansicase.h"
#include "protocol/cserror.h"
#include "protocol/cstable.h"
#include "protocol/digest.h"
#include "service/requestcontext.h"
#include "service/scheduler.h"
#include "service/seeddata.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <sys/time.h>

namespace riz::service {
namespace {

// How HandleMessage treats one request name. The handler runs only when the login checks have
// passed. Its result decides whether the transaction commits: on kOk or on KeepOnResult.
struct TRequestKind
{
    int (*Handler)(TRequestContext&);
    bool Login;     // the request carries "email_address" and "password"
    bool Confirmed; // an unconfirmed account gets 5
    // A refused request changes nothing, except this one: the reminder list stored with
    // e-mail instead of SMS reminders along with its 86.
    int KeepOnResult = -1;
};

// The map is built once, on first use, and C++ makes that static initialisation thread-safe.
// Lookups use the exact name, so a request name in another case is unknown.
const std::map<std::string, TRequestKind>& RequestKinds()
{
    static const std::map<std::string, TRequestKind> kinds = {
        {"ADD_CUSTOMER", {HandleAddCustomer, false, false}},
        {"GET_CUSTOMER", {HandleGetCustomer, true, false}},
        {"GET_PAYMENT", {HandleGetPayment, true, false}},
        {"GET_NBRHD", {HandleGetNeighborhood, false, false}},
        {"CHANGE_CUSTOMER", {HandleChangeCustomer, true, false}},
        {"SEND_PASSWORD", {HandleSendPassword, false, false}},
        {"CONFIRM_REGISTRATION", {HandleConfirmRegistration, false, false}},
        {"SEND_CONF_CODE", {HandleSendConfCode, true, false}},
        {"SEND_SMS", {HandleSendSms, true, true}},
        {"LOAD_SMS_HISTORY", {HandleLoadSmsHistory, true, false}},
        {"DELETE_SMS_HISTORY", {HandleDeleteSmsHistory, true, false}},
        {"SAVE_TREE", {HandleSaveTree, true, false}},
        {"SAVE_SMS_ADDRESS_BOOK", {HandleSaveAddressBook, true, true}},
        {"LOAD_SMS_ADDRESS_BOOK", {HandleLoadAddressBook, true, false}},
        {"SAVE_REMINDER_LIST", {HandleSaveReminderList, true, true, rslt::kNoCredits}},
        {"LOAD_REMINDER_LIST", {HandleLoadReminderList, true, false}},
        {"GET_SMS_CREDITS", {HandleGetSmsCredits, true, false}},
        {"GET_SMS_PRICES", {HandleGetSmsPrices, true, false}},
        {"GET_SMS_PAYMENT_OPTIONS", {HandleGetPaymentOptions, true, false}},
        {"LOAD_CREDIT_CHANGES", {HandleLoadCreditChanges, true, false}},
        {"BUY_CREDITS", {HandleBuyCredits, true, true}},
        {"GET_WELCOME_CREDITS", {HandleGetWelcomeCredits, true, true}},
        {"GET_0190_NUMBERS", {HandleGet0190Numbers, true, false}},
        {"TELL_A_FRIEND", {HandleTellAFriend, true, false}},
        {"LOAD_LOGO_CATEGORIES", {HandleLoadLogoCategories, true, false}},
        {"LOAD_LOGOS", {HandleLoadLogos, true, false}},
        {"LOAD_TEXT_CATEGORIES", {HandleLoadTextCategories, true, false}},
        {"LOAD_TEXTS", {HandleLoadTexts, true, false}},
        {"GET_LATEST_VERSION", {HandleGetLatestVersion, true, false}},
    };
    return kinds;
}

// The request log keeps what tests and the admin page need, not unbounded texts.
constexpr size_t kMaxLoggedMessage = 64 * 1024;
// Stands in the log for every masked password value, whether a parameter, a table cell or raw
// text.
constexpr const char* kMask = "***";

// The comparison ignores case, so "Password" and "PASSWORD" are masked as well.
bool IsSecretName(const std::string& name)
{
    return ansi::SameText(name, "password");
}

// Whether text holds "password" in any case: only then is a table worth decoding for the log.
bool MentionsSecret(const std::string& text)
{
    static const std::string word = "password";
    if (text.size() < word.size())
        return false;
    // Tries every start position and compares letter by letter in upper case, so "xPassWord=" is
    // found at position 1. Text shorter than the word has already returned false.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && ansi::Upper(static_cast<unsigned char>(text[i + k])) ==
                                      ansi::Upper(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// A message text that did not decode: every value after a "password=" is masked up to the
// next backslash, which ends a value in every well-formed part of a message.
std::string MaskRawText(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // The eight characters before '=' must spell password in any case, and i >= 8 keeps substr
        // from starting before the text. For example, "\Password=abc\x" becomes "\Password=***\x".
        // Because only the last eight characters are checked, "mypassword=" is masked too.
        if (text[i] == '=' && i >= 8 && IsSecretName(text.substr(i - 8, 8))) {
            out += '=';
            out += kMask;
            const size_t end = text.find('\\', i + 1);
            i = end == std::string::npos ? text.size() : end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// The message as the log keeps it: passwords, as parameters or as a table column, masked.
std::string MaskSecrets(const std::string& text, const TCSDataString* request)
{
    // This cheap scan comes first: most messages never mention the word and are logged unchanged,
    // without being decoded or encoded again.
    if (!MentionsSecret(text))
        return text;
    // Without a decoded request, the names and tables are unknown, so only the raw text is masked.
    if (!request)
        return MaskRawText(text);
    TCSDataString masked;
    masked.Type = request->Type;
    masked.Name = request->Name;
    masked.Ver = request->Ver;
    masked.ProgVer = request->ProgVer;
    // The copy keeps every parameter in order. A parameter named password is replaced whole. Any
    // other parameter whose value mentions the word is tried as a table, and its password column
    // is masked in every row.
    for (const auto& p : request->Params) {
        TCSParam copy = *p;
        if (IsSecretName(p->Name)) {
            copy.SetString(kMask);
        } else if (MentionsSecret(p->Value)) {
            try {
                TCSTable table = p->AsTable();
                const std::int32_t column = table.ColumnIndex("password");
                // A table without a password column keeps its value unchanged.
                if (column >= 0) {
                    for (std::int32_t r = 0; r < table.RowCount(); ++r)
                        table.Cell(r, column).SetString(kMask);
                    copy.SetTable(table);
                }
            } catch (const std::exception&) {
                // A value that does not read as a table is masked as raw text instead.
                copy.SetString(MaskRawText(p->AsString()));
            }
        }
        masked.Params.push_back(std::make_unique<TCSParam>(std::move(copy)));
    }
    // The log keeps this re-encoded text, not the bytes that came in.
    masked.Encode();
    return masked.Text;
}

// The parameters are moved out of params, so the caller's object is emptied of them. rslt is added
// first, and a parameter of the same name in params is skipped. The answer's result can therefore
// never be overridden.
std::string AnswerText(const std::string& name, const std::string& ver, int result,
                       TCSDataString* params)
{
    TCSDataString answer;
    answer.Type = "ANSW";
    answer.Name = name;
    answer.Ver = ver;
    answer.AddParam(TCSParam::Int("rslt", result));
    if (params) {
        for (auto& p : params->Params)
            if (!answer.HasParam(p->Name))
                answer.Params.push_back(std::move(p));
    }
    answer.Encode();
    return answer.Text;
}

// Only 1 to 20 digits and dots pass. "2.1.0" is echoed back; "2.1b" leaves the answer's version
// empty.
bool IsPlainVersion(const std::string& v)
{
    if (v.empty() || v.size() > 20)
        return false;
    for (char c : v)
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    return true;
}

} // namespace

// The members are initialised in declaration order, so m_key exists before m_envelope uses it.
// m_db opens the path of the moved-in m_options, not the moved-from parameter. Seeding happens
// under the lock.
TServiceCore::TServiceCore(TServiceOptions options, TZKPrivateKey key)
    : m_options(std::move(options)), m_key(std::move(key)), m_envelope(m_key),
      m_db(m_options.DbPath)
{
    std::lock_guard lock(m_mutex);
    SeedBaseData(m_db);
    if (m_options.Seed)
        SeedCatalog(m_db);
}

// Microseconds are kept, so two calls within the same second still differ.
double TServiceCore::Now()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    const double date = calendar::DateValue(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                           static_cast<double>(tv.tv_usec) / 1e6;
    // The time of day is a fraction of a day. At 18:00:00 the result is the date value plus 0.75.
    return date + seconds / 86400.0;
}

// f runs while m_mutex is held. Since std::mutex is not recursive, f must not call HandleMessage,
// RunScheduler or WithDb, or the thread deadlocks.
void TServiceCore::WithDb(const std::function<void(TServiceDb&)>& f)
{
    std::lock_guard lock(m_mutex);
    f(m_db);
}

// Set by HandleMessage when it answered a repeated request from the record.
thread_local bool t_replayed = false;

THttpReply TServiceCore::HandleRequestText(const std::string& requestText)
{
    // The size is checked before the envelope is opened, so an oversized text costs no decryption.
    if (requestText.size() > kMaxRequestText) {
        std::lock_guard lock(m_mutex);
        LogRequest(Now(), "", "", -1, "", nullptr,
                   "request of " + std::to_string(requestText.size()) + " bytes refused");
        return {400, "request too large", "text/plain"};
    }
    TZKOpenedRequest opened;
    std::string error;
    if (!m_envelope.OpenRequest(requestText, opened, error)) {
        std::lock_guard lock(m_mutex);
        LogRequest(Now(), "", "", -1, "", nullptr, error);
        return {400, "bad request", "text/plain"};
    }
    std::string replayKey;
    if (m_options.ReplayWindowSeconds > 0) {
        // The plaintext's time stamp and digest name one request text of one client run.
        const auto digest = TZKDigest::Of(opened.TimeStamp + " " + opened.Message);
        // Five 32-bit words give 40 hex digits; with the terminating NUL that fits in 48 bytes.
        char hex[48];
        std::snprintf(hex, sizeof hex, "%08x%08x%08x%08x%08x", digest[0], digest[1], digest[2],
                      digest[3], digest[4]);
        replayKey = opened.TimeStamp + ":" + hex;
    }
    // The flag is thread_local and outlives a request on its thread. It is cleared here so an
    // earlier replay cannot suppress a drop now.
    t_replayed = false;
    const std::string answer = HandleMessage(opened.Message, replayKey);
    // Only answers of work carried out are lost: a repeat gets its first answer.
    if (!m_options.DropAnswersOf.empty() && !t_replayed) {
        TCSDataString request;
        try {
            request.Decode(opened.Message);
        } catch (const ECSError&) {
        }
        std::lock_guard lock(m_mutex);
        if (request.Name == m_options.DropAnswersOf &&
            m_answersDropped < m_options.DropAnswersCount) {
            ++m_answersDropped;
            LogRequest(Now(), request.Name, "", -1, "", nullptr, "answer dropped on purpose");
            THttpReply dropped;
            dropped.Drop = true;
            return dropped;
        }
    }
    THttpReply reply;
    // The unencrypted header is used when PlainAnswers is set. Otherwise the answer is encrypted
    // with the key taken from the opened request.
    if (m_options.PlainAnswers)
        reply.Body = TZKServerEnvelope::AnswerHeader(false) + answer;
    else
        reply.Body = TZKServerEnvelope::AnswerHeader(true) +
                     TZKServerEnvelope::EncryptAnswer(answer, opened.Key);
    return reply;
}

std::string TServiceCore::HandleMessage(const std::string& messageText,
                                        const std::string& replayKey)
{
    const double now = Now();
    // Decoding costs memory in proportion to the text: a text beyond the bound is refused
    // before it is read.
    if (messageText.size() > kMaxRequestText) {
        std::lock_guard lock(m_mutex);
        LogRequest(now, "", "", rslt::kMalformed, messageText.substr(0, 1024), nullptr,
                   "message of " + std::to_string(messageText.size()) + " bytes refused");
        return AnswerText("", "", rslt::kMalformed, nullptr);
    }
    TCSDataString request;
    try {
        request.Decode(messageText);
    } catch (const ECSError& e) {
        std::lock_guard lock(m_mutex);
        LogRequest(now, "", "", rslt::kMalformed, messageText, nullptr,
                   "message does not decode: " + std::to_string(e.Code));
        return AnswerText("", "", rslt::kMalformed, nullptr);
    }

    const auto& kinds = RequestKinds();
    const auto kind = kinds.find(request.Name);
    // Only names of our own go back into the answer's attributes, never text from outside.
    const std::string name = kind != kinds.end() ? kind->first : std::string();
    const std::string ver = IsPlainVersion(request.Ver) ? request.Ver : std::string();

    std::string email;
    // This email only labels the log entry. A value that does not read as a string leaves it
    // empty.
    if (request.HasParam("email_address")) {
        try {
            email = request.GetParam("email_address").AsString();
        } catch (const ECSError&) {
        }
    }

    // Redirect mode answers every decodable message with kRedirect and the server list, before
    // even the type or name is checked.
    if (m_options.Redirect) {
        TCSDataString params;
        params.AddParam(TCSParam::Text("server_list", m_options.ServerList));
        std::lock_guard lock(m_mutex);
        LogRequest(now, name, email, rslt::kRedirect, messageText, &request, "");
        return AnswerText(name, ver, rslt::kRedirect, &params);
    }

    if (request.Type != "RQST" || kind == kinds.end()) {
        std::lock_guard lock(m_mutex);
        // A non-RQST message is logged with an empty name and kMalformed. An RQST with an unknown
        // name is logged as "?" with kUnknownRequest.
        const int code = request.Type != "RQST" ? rslt::kMalformed : rslt::kUnknownRequest;
        LogRequest(now, request.Type == "RQST" ? "?" : "", email, code, messageText, &request,
                   "unknown request");
        return AnswerText(name, ver, code, nullptr);
    }

    TCSDataString params;
    int result = rslt::kOk;
    std::string error;
    // This lock is held until the method returns. It covers the replay lookup, the handler's
    // transaction, the log entry and the storing of the answer.
    std::lock_guard lock(m_mutex);
    // The window is in days to match now. For example, 300 seconds is about 0.00347 days.
    const double window = m_options.ReplayWindowSeconds / 86400.0;
    if (!replayKey.empty()) {
        try {
            auto seen = m_db.Prepare("SELECT answer FROM answered_requests WHERE key = ?1 AND "
                                     "at >= ?2");
            seen.Bind(1, replayKey).Bind(2, now - window);
            // The stored text is returned byte for byte. The repeat is logged with result -2, and
            // no handler or login runs.
            if (seen.Step()) {
                LogRequest(now, name, email, -2, messageText, &request,
                           "repeated request: first answer sent again");
                t_replayed = true;
                return seen.Text(0);
            }
        } catch (const EServiceDbError&) {
            // Without the table of answers the request is simply carried out.
        }
    }
    TRequestContext ctx{m_db, m_options, request, params, now, {}};
    try {
        TTransaction tx(m_db);
        // The password comparison is exact. The email stored in the database is matched by
        // LoadCustomerByEmail. An ECSError from reading either parameter ends the request as
        // kMalformed.
        if (kind->second.Login) {
            const std::string password = request.GetParam("password").AsString();
            email = request.GetParam("email_address").AsString();
            if (!LoadCustomerByEmail(m_db, email, ctx.Customer) ||
                ctx.Customer.Password != password)
                result = rslt::kBadLogin;
            else if (kind->second.Confirmed && !ctx.Customer.Confirmed)
                result = rslt::kNotConfirmed;
        }
        if (result == rslt::kOk)
            result = kind->second.Handler(ctx);
        // Any other result leaves the transaction uncommitted, so a refused request keeps no
        // writes unless its kind names that result in KeepOnResult.
        if (result == rslt::kOk || result == kind->second.KeepOnResult)
            tx.Commit();
    } catch (const EServiceDbError& e) {
        result = rslt::kInternal;
        error = e.what();
    } catch (const ECSError& e) {
        result = rslt::kMalformed;
        error = "parameter fault " + std::to_string(e.Code) + " " + e.DetailString;
    } catch (const std::exception& e) {
        result = rslt::kMalformed;
        error = e.what();
    }
    // The latest version is offered only with a successful answer, and never over a value the
    // handler set itself.
    if (result == rslt::kOk && !m_options.LatestVersion.empty() &&
        !params.HasParam("latest_version"))
        params.AddParam(TCSParam::Text("latest_version", m_options.LatestVersion));
    // A failed handler's half-built answer is not sent; a refusal keeps what it prepared.
    const bool keepParams = result != rslt::kInternal && result != rslt::kMalformed;
    LogRequest(now, name, email, result, messageText, &request, error);
    const std::string answer = AnswerText(name, ver, result, keepParams ? &params : nullptr);
    // Every result is recorded, refusals and faults too, so a repeat within the window gets the
    // same answer. This happens after the commit; a failure here loses only the replay record.
    if (!replayKey.empty()) {
        try {
            m_db.Prepare("DELETE FROM answered_requests WHERE at < ?1").Bind(1, now - window).Run();
            m_db.Prepare(
                    "INSERT OR REPLACE INTO answered_requests(key, at, answer) VALUES(?1,?2,?3)")
                .Bind(1, replayKey)
                .Bind(2, now)
                .Bind(3, answer)
                .Run();
        } catch (const EServiceDbError&) {
        }
    }
    return answer;
}

// Every call site in this file holds m_mutex, which LogRequest needs because it writes to m_db.
void TServiceCore::LogRequest(double now, const std::string& name, const std::string& email,
                              int result, const std::string& message, const TCSDataString* request,
                              const std::string& error)
{
    // A row count of zero or less turns the log off.
    if (m_options.RequestLogRows <= 0)
        return;
    try {
        const std::string kept = m_options.LogPasswords ? message : MaskSecrets(message, request);
        m_db.Prepare("INSERT INTO request_log(at, name, email, rslt, message, error) "
                     "VALUES(?1,?2,?3,?4,?5,?6)")
            .Bind(1, now)
            .Bind(2, name)
            .Bind(3, email.substr(0, 200))
            .Bind(4, result)
            .Bind(5, kept.substr(0, kMaxLoggedMessage))
            .Bind(6, error.substr(0, 1000))
            .Run();
        // The log keeps the newest rows only; ids grow with every row.
        m_db.Prepare("DELETE FROM request_log WHERE id <= ?1")
            .Bind(1, m_db.LastInsertId() - m_options.RequestLogRows)
            .Run();
    } catch (const std::exception&) {
        // The log is a convenience; a full disk must not turn an answer into a failure.
    }
}

// The database lock is released before printing, so requests are not held up by standard error.
std::vector<std::string> TServiceCore::RunScheduler(double now)
{
    // What failed is retried on the next pass; the work items are marked done only inside
    // their commit. Each fault is told once on standard error, not at every pass.
    std::vector<std::string> faults;
    {
        std::lock_guard lock(m_mutex);
        faults = RunDueWork(m_db, m_options, now);
    }
    std::lock_guard lock(m_reportedMutex);
    for (const auto& fault : faults) {
        // m_reported stops growing at 1000 texts. After that, faults not yet seen are still
        // returned but no longer printed, and a fault already seen is never printed again.
        if (m_reported.size() < 1000 && m_reported.insert(fault).second)
            std::fprintf(stderr, "riz-service: scheduler: %s\n", fault.c_str());
    }
    return faults;
}

} // namespace riz::service
