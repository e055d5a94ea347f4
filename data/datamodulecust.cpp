/*
 * Holds the profiles table with its nested addresses and payment nicknames, plus an in-memory
 * payment table and a neighborhood table, and tracks which profile is logged in. Opening,
 * committing and rolling back all go through one customer file; passwords pass through
 * Credentials() on open, commit, login and deletion. Selecting or deleting a profile first
 * positions the customer table on that profile's row, then calls the listeners registered for that
 * event with its CUSTOMER_ID; the address book registers this way. An unknown address makes
 * GoToCustomer and DeleteCustomer throw EZKError 19010.
 */
#include "data/datamodulecust.h"

#include "data/credentials.h"
#include "data/datasetutils.h"
#include "data/tablefile.h"
#include "data/tablesupport.h"
#include "platform/ezkerror.h"

#include <algorithm>

namespace riz {

// Null until an instance is assigned. LoggedInCredits checks it before use.
TDataModuleCust* DataModuleCust = nullptr;

const char* const TDataModuleCust::kCustomerFileName = "customer.0.96.cds";

TFieldDefs TDataModuleCust::CustAddrFields()
{
    // Row layout of the nested CUSTOMER_ADDRESSES table, whose rows are indexed by ADDRESS_ID.
    return {IntField("ADDRESS_ID"),          StrField("NICK_NAME", 50),
            StrField("ADDRESS1", 200),       StrField("ADDRESS2", 200),
            StrField("CITY", 200),           StrField("STATE", 50),
            StrField("POSTAL_CODE", 50),     StrField("COUNTRY_CODE", 2),
            StrField("NORM_CITY_NAME", 200), StrField("NORM_QUARTER_NAME", 200)};
}

TFieldDefs TDataModuleCust::PaymentInfoNickNameFields()
{
    return {StrField("NICK_NAME", 50), StrField("PAYMENT_TYPE", 10), StrField("CC_TYPE", 20)};
}

TFieldDefs TDataModuleCust::CustomerFields()
{
    return {IntField("CUSTOMER_ID"),
            StrField("EMAIL_ADDRESS", 200),
            StrField("PASSWORD", 50),
            StrField("GENDER", 1),
            StrField("FIRST_NAME", 200),
            StrField("LAST_NAME", 200),
            StrField("HOME_PHONE", 50),
            StrField("WORK_PHONE", 50),
            StrField("CELL_PHONE", 50),
            StrField("FAX", 50),
            DateTimeField("BIRTHDATE"),
            StrField("HOME_COUNTRY_CODE", 2),
            StrField("LANGUAGE_CODE", 3),
            BoolField("REMEMBER_PASSWORD"),
            StrField("SMS_RATE_NAME", 200),
            StrField("SMS_PAYMENT_NICK_NAME", 200),
            StrField("SMS_INV_ADDR_NICK_NAME", 200),
            StrField("CUSTOMER_ADDRESS_NICK_NAMES", 1000),
            NestedField("CUSTOMER_ADDRESSES", CustAddrFields(), "ADDRESS_ID"),
            StrField("PAYMENT_INFO_NICK_NAMES", 1000),
            NestedField("PAYMENT_INFOS", PaymentInfoNickNameFields()),
            IntField("CREDITS"),
            BoolField("WELCOME_CREDIT_CODE_SENT"),
            StrField("WELCOME_CREDIT_CODE_SENT_TO", 200),
            BoolField("WELCOME_CREDIT_CODE_REDEEMED"),
            BoolField("REMIND_BIRTHDAYS"),
            BoolField("REMIND_BIRTHDAY_WITH_SMS"),
            BoolField("REMIND_BIRTHDAY_WITH_EMAIL"),
            BoolField("REMIND_WITH_SMS"),
            BoolField("REMIND_WITH_EMAIL"),
            StrField("BILL_ADDRESS_NICK_NAME", 1000)};
}

TDataModuleCust::TDataModuleCust(const std::string& dataDir)
    : m_customerFile(dataDir + "/" + kCustomerFileName)
{
    // Only the field layouts are set here. The customer table is opened from its file by
    // OpenCustomerTables, and the neighborhood table is created empty in memory right away.
    CDSCustomer.FieldDefs = CustomerFields();
    CDSPaymentInfoTemp.FieldDefs = {IntField("PAYMENT_ID"),
                                    StrField("NICK_NAME", 50),
                                    StrField("PAYMENT_TYPE", 50),
                                    StrField("CC_TYPE", 20),
                                    StrField("CC_NAME_ON_CARD", 200),
                                    StrField("CC_NUMBER", 20),
                                    IntField("CC_EXP_MONTH"),
                                    IntField("CC_EXP_YEAR"),
                                    StrField("BEZ_ACCOUNT_OWNER", 200),
                                    StrField("BEZ_ACCOUNT_NUMBER", 20),
                                    StrField("BEZ_ROUTING_NUMBER", 20),
                                    StrField("BEZ_BANK_NAME", 100)};
    CDSNeighborhood.FieldDefs = {StrField("POSTAL_CODE", 200), StrField("CITY_NAME", 200),
                                 StrField("QUARTER_NAME", 200), StrField("NORM_CITY_NAME", 200),
                                 StrField("NORM_QUARTER_NAME", 200)};
    CDSNeighborhood.CreateDataSet();
}

TDataModuleCust::~TDataModuleCust() = default;

TClientDataSet& TDataModuleCust::CDSCustAddr()
{
    // The nested table belongs to the customer table's current row, so its contents change
    // whenever that row moves.
    return CDSCustomer.FieldByName("CUSTOMER_ADDRESSES").NestedDataSet();
}

TClientDataSet& TDataModuleCust::CDSPaymentInfoNickNames()
{
    return CDSCustomer.FieldByName("PAYMENT_INFOS").NestedDataSet();
}

void TDataModuleCust::OpenCustomerTables()
{
    // A file written while the store was not in use may still hold passwords. One non-empty
    // PASSWORD in any row is enough for a commit, and that commit moves the passwords through
    // TakePasswordsFromRows.
    bool commit = OpenWrittenTable(CDSCustomer, m_customerFile);
    // Passwords of a file written without the secret store move into it now.
    if (!commit && Credentials().UsesSecretStore()) {
        const int col = CDSCustomer.FindField("PASSWORD");
        for (const auto& row : CDSCustomer.Rows()) {
            const auto* password = std::get_if<std::string>(&row->Values[col]);
            commit = commit || (password && !password->empty());
        }
    }
    if (commit)
        CommitCustomerTables();
    // The payment table is created empty on each open and never read from a file.
    CDSPaymentInfoTemp.CreateDataSet();
}

bool TDataModuleCust::CustomerFileExists() const
{
    return TTableFile::ExistsNotEmpty(m_customerFile);
}

void TDataModuleCust::CommitCustomerTables()
{
    // A pending edit is posted first so its row, password included, is part of what is saved.
    if (CDSCustomer.State() != TDataSetState::Browse)
        CDSCustomer.Post();
    // With the secret store in use no password reaches the file; a file that held one is
    // written anew rather than changed in place.
    if (Credentials().TakePasswordsFromRows(CDSCustomer))
        CDSCustomer.ForgetFile();
    CDSCustomer.SaveToFile(m_customerFile);
}

void TDataModuleCust::RollbackCustomerTables()
{
    // A row appended to a nested table but not yet posted is not in the change record.
    if (CDSCustomer.State() == TDataSetState::Browse && !CDSCustomer.IsEmpty()) {
        for (TClientDataSet* nested : {&CDSCustAddr(), &CDSPaymentInfoNickNames()})
            if (nested->State() == TDataSetState::Edit || nested->State() == TDataSetState::Insert)
                nested->Cancel();
    }
    // Everything since the last save is dropped from the change record, customer rows and their
    // nested rows together.
    CDSCustomer.CancelUpdates();
}

bool TDataModuleCust::FindCustomer(const std::string& email)
{
    // The empty check comes before Locate. On success the matching row becomes the current row.
    return !CDSCustomer.IsEmpty() && CDSCustomer.Locate("EMAIL_ADDRESS", TValue(email), true);
}

void TDataModuleCust::GoToCustomer(const std::string& email)
{
    if (!FindCustomer(email))
        throw EZKError(19010, 0, email);
    const int id = CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger();
    // A routine may add or remove subscribers; walk a copy.
    const std::vector<TListener> listeners = m_selected;
    for (const TListener& l : listeners)
        l.Routine(id);
}

void TDataModuleCust::GoToLoggedInCustomer()
{
    GoToCustomer(LoggedInEmail);
}

void TDataModuleCust::LoginCustomer(const std::string& email)
{
    LoggedInEmail = email;
    // An empty address logs out: the id becomes -1, which LoggedInCredits and LoggedInCellPhone
    // read as nobody logged in.
    if (email.empty()) {
        LoggedInFirstName.clear();
        LoggedInLastName.clear();
        LoggedInPassword.clear();
        LoggedInCustomerId = -1;
        return;
    }
    // Positioning comes first, and with it the selection listeners run; the name fields below are
    // then read from the logged-in profile's row.
    GoToLoggedInCustomer();
    LoggedInFirstName = CDSCustomer.FieldByName("FIRST_NAME").AsString();
    LoggedInLastName = CDSCustomer.FieldByName("LAST_NAME").AsString();
    // The password is taken from the row, from this run's session or from the store, in that
    // order; it is never read from the file directly.
    LoggedInPassword = Credentials().ProfilePassword(email);
    LoggedInCustomerId = CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger();
}

void TDataModuleCust::DeleteCustomer(const std::string& email)
{
    if (!FindCustomer(email))
        throw EZKError(19010, 0, email);
    // The id is read before any listener runs, because a listener may delete rows elsewhere.
    const int id = CDSCustomer.FieldByName("CUSTOMER_ID").AsInteger();
    const std::vector<TListener> listeners = m_deleted;
    for (const TListener& l : listeners)
        l.Routine(id);
    // The subscribers do not move the customer table, but be sure of the row.
    if (!FindCustomer(email))
        throw EZKError(19010, 0, email);
    // The nested rows go before the customer row, which is deleted and written to the file. Only
    // after that write does the stored secret go, so a failing write leaves the secret in place.
    DeleteAllRows(CDSCustAddr());
    DeleteAllRows(CDSPaymentInfoNickNames());
    CDSCustomer.Delete();
    CommitCustomerTables();
    Credentials().RemoveProfile(email);
}

void TDataModuleCust::FillUsersIntoStringList(std::vector<std::string>& list)
{
    // Rows are appended to what the list already holds. A missing address adds an empty entry, so
    // the list still has one entry per row, in table order.
    const int col = CDSCustomer.FindField("EMAIL_ADDRESS");
    for (const auto& row : CDSCustomer.Rows()) {
        const auto* email = std::get_if<std::string>(&row->Values[col]);
        list.push_back(email ? *email : std::string());
    }
}

std::string TDataModuleCust::LoggedInCellPhone() const
{
    // Found by scanning for LoggedInCustomerId, like LoggedInCredits, so the current row is not
    // moved.
    if (LoggedInCustomerId < 0 || !CDSCustomer.Active())
        return {};
    const int idColumn = CDSCustomer.FindField("CUSTOMER_ID");
    const int cellColumn = CDSCustomer.FindField("CELL_PHONE");
    for (const auto& row : CDSCustomer.Rows()) {
        const auto* id = std::get_if<std::int32_t>(&row->Values[idColumn]);
        if (id && *id == LoggedInCustomerId) {
            const auto* cell = std::get_if<std::string>(&row->Values[cellColumn]);
            return cell ? *cell : std::string();
        }
    }
    return {};
}

void TDataModuleCust::GoToAddress(const std::string& nick)
{
    // Searches only the current profile's addresses, so GoToCustomer must have run first; an
    // unknown nickname throws 19011.
    if (!CDSCustAddr().Locate("NICK_NAME", TValue(nick), true))
        throw EZKError(19011, 0, nick);
}

void TDataModuleCust::GoToPaymentInfo(const std::string& nick)
{
    // Searches only the current profile's payment nicknames; an unknown nickname throws 19013.
    if (!CDSPaymentInfoNickNames().Locate("NICK_NAME", TValue(nick), true))
        throw EZKError(19013, 0, nick);
}

void TDataModuleCust::AddCustomerSelectedListener(TCustomerRoutine routine, const void* object)
{
    // Nothing stops the same routine from being added twice; each copy is called.
    m_selected.push_back({std::move(routine), object});
}

void TDataModuleCust::AddCustomerDeletedListener(TCustomerRoutine routine, const void* object)
{
    m_deleted.push_back({std::move(routine), object});
}

void TDataModuleCust::RemoveListeners(const void* object)
{
    // Removes every entry with this key from both lists, whichever event it was registered for.
    std::erase_if(m_selected, [object](const TListener& l) { return l.Object == object; });
    std::erase_if(m_deleted, [object](const TListener& l) { return l.Object == object; });
}

} // namespace riz
