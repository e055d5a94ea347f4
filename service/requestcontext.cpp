/*
 * Shared helpers for request handling and scheduled work. They read parameters with a fallback,
 * load a customer row, change credits with a logged reason, queue mail in the outbox, put a
 * message in a phone inbox, build result tables and make random codes. The database helpers run
 * their statements on the TServiceDb they are given and open no transaction of their own.
 */
#include "service/requestcontext.h"

#include <mutex>
#include <random>

namespace riz::service {

// The parameter's text when the request carries it, else fallback; IntOr does the same with AsInt.
std::string TRequestContext::TextOr(const std::string& name, const std::string& fallback) const
{
    return Request.HasParam(name) ? Request.GetParam(name).AsString() : fallback;
}

int TRequestContext::IntOr(const std::string& name, int fallback) const
{
    return Request.HasParam(name) ? Request.GetParam(name).AsInt() : fallback;
}

namespace {

const char* const kCustomerColumns = "id, email, password, confirmed, credits, cell_phone";

// Reads the columns in the order kCustomerColumns lists them, so a change to that list needs the
// same change here.
void ReadCustomer(TStatement& st, TCustomer& out)
{
    out.Id = st.Int64(0);
    out.Email = st.Text(1);
    out.Password = st.Text(2);
    out.Confirmed = st.Int(3) != 0;
    out.Credits = st.Int(4);
    out.CellPhone = st.Text(5);
}

} // namespace

bool LoadCustomerByEmail(TServiceDb& db, const std::string& email, TCustomer& out)
{
    auto st = db.Prepare(std::string("SELECT ") + kCustomerColumns +
                         " FROM customers WHERE email = ?1 COLLATE NOCASE");
    st.Bind(1, email);
    if (!st.Step())
        return false;
    ReadCustomer(st, out);
    return true;
}

bool LoadCustomerById(TServiceDb& db, std::int64_t id, TCustomer& out)
{
    auto st =
        db.Prepare(std::string("SELECT ") + kCustomerColumns + " FROM customers WHERE id = ?1");
    st.Bind(1, id);
    if (!st.Step())
        return false;
    ReadCustomer(st, out);
    return true;
}

// Adds change to the balance as given: negative to charge, positive to credit. It logs the change
// with its reason and date in credit_changes. The two statements belong together, and the
// scheduler's callers run them inside their own transaction.
void ChangeCredits(TServiceDb& db, std::int64_t customerId, int change, const std::string& reason,
                   double now)
{
    db.Cached("UPDATE customers SET credits = credits + ?1 WHERE id = ?2")
        .Bind(1, change)
        .Bind(2, customerId)
        .Run();
    db.Cached("INSERT INTO credit_changes(customer_id, change, reason, date) VALUES(?1,?2,?3,?4)")
        .Bind(1, customerId)
        .Bind(2, change)
        .Bind(3, reason)
        .Bind(4, now)
        .Run();
}

void PostMail(TServiceDb& db, double now, const std::string& recipient, const std::string& subject,
              const std::string& body, const std::string& kind, const std::string& code)
{
    db.Cached("INSERT INTO outbox(created, recipient, subject, body, kind, code) "
              "VALUES(?1,?2,?3,?4,?5,?6)")
        .Bind(1, now)
        .Bind(2, recipient)
        .Bind(3, subject)
        .Bind(4, body)
        .Bind(5, kind)
        .Bind(6, code)
        .Run();
}

// A queue id above 0 links the inbox entry to its row in messages; 0 or less stores NULL, for a
// message with no queue row.
void DeliverToPhone(TServiceDb& db, double now, const std::string& number,
                    const std::string& sender, const std::string& text, const std::string& kind,
                    std::int64_t queueId)
{
    auto& st = db.Cached("INSERT INTO phone_inbox(delivered, number, sender, text, kind, queue_id) "
                         "VALUES(?1,?2,?3,?4,?5,?6)");
    st.Bind(1, now).Bind(2, number).Bind(3, sender).Bind(4, text).Bind(5, kind);
    if (queueId > 0)
        st.Bind(6, queueId);
    else
        st.BindNull(6);
    st.Run();
}

// A table with one named column per entry, in the order given.
TCSTable MakeTable(const std::vector<std::string>& columns)
{
    TCSTable table;
    table.SetColumnCount(static_cast<std::int32_t>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i)
        table.ColumnName(static_cast<std::int32_t>(i)) = columns[i];
    return table;
}

// The current row's cell as text, or fallback when the table has no such column.
std::string CellText(TCSTable& table, const std::string& column, const std::string& fallback)
{
    if (table.ColumnIndex(column) < 0)
        return fallback;
    return table.CurrentCell(column).AsString();
}

// Codes come from one engine shared by all threads, seeded once and guarded by the mutex. The
// letter alphabet leaves out I, O, 0 and 1. RandomCode(3, 4, false) gives a form such as
// "K7PX-2MQA-9RTZ", 14 characters; 0 groups give an empty string.
std::string RandomCode(int groups, int groupLength, bool digitsOnly)
{
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    static const std::string kChars = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static const std::string kDigits = "0123456789";
    const std::string& alphabet = digitsOnly ? kDigits : kChars;
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string code;
    for (int g = 0; g < groups; ++g) {
        if (g > 0)
            code += '-';
        for (int i = 0; i < groupLength; ++i)
            code += alphabet[pick(engine)];
    }
    return code;
}

} // namespace riz::service
