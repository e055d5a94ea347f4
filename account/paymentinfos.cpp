/*
 * Creates, changes and deletes the customer's payment infos, sending each change to the server
 * before the local name table is touched. The dialog's OK fills one scratch row in
 * CDSPaymentInfoTemp through StorePaymentInfo, and the server task follows. Only on result 0 is
 * the nick-name row written and the customer file committed. EditPaymentNick tells the name check
 * which name may stay.
 */
#include "account/paymentinfos.h"

#include "account/customerdata.h"
#include "data/datacollection.h"
#include "data/datamodulecust.h"
#include "platform/ezkerror.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

namespace riz {
namespace {

TClientDataSet& Scratch()
{
    return DataModuleCust->CDSPaymentInfoTemp;
}

// Opens the scratch table empty for one operation and closes it, dropping the card or bank
// details, however the operation ends.
class TScratchPayment final
{
public:
    // Close comes before CreateDataSet so rows left from an earlier operation are dropped and the
    // table starts empty.
    TScratchPayment()
    {
        Scratch().Close();
        Scratch().CreateDataSet();
    }
    ~TScratchPayment() { Scratch().Close(); }
    TScratchPayment(const TScratchPayment&) = delete;
    TScratchPayment& operator=(const TScratchPayment&) = delete;
};

// Runs a payment task; true on result 0, else the error is shown.
bool RunPaymentTask(int taskId, int specialCode = -1, int specialMessage = 0)
{
    int result = 0;
    // A run that does not return 1 fails without an error message here. A nonzero server result is
    // shown, with specialCode mapped to specialMessage.
    if (RunCustomerTask(taskId, result) != 1)
        return false;
    if (result != 0) {
        ShowAccountTaskError(result, specialCode, specialMessage);
        return false;
    }
    return true;
}

// The name row takes name and kind of the scratch row; the customer file is written.
void StoreNameRow(TClientDataSet& names)
{
    // The caller has put names into Append or Edit state; name and kinds come from the single
    // scratch row.
    TClientDataSet& s = Scratch();
    s.First();
    for (const char* field : {"NICK_NAME", "PAYMENT_TYPE", "CC_TYPE"})
        names.FieldByName(field).SetAsString(s.FieldByName(field).AsString());
    names.Post();
    DataModuleCust->CommitCustomerTables();
}

bool PaymentNameTaken(const std::string& name)
{
    try {
        // GoToPaymentInfo throws EZKError 19013 when no entry has the name; any other error
        // propagates to the caller.
        DataModuleCust->GoToPaymentInfo(name);
        return true;
    } catch (const EZKError& e) {
        if (e.Code != 19013)
            throw;
        return false;
    }
}

} // namespace

std::vector<std::string> PaymentInfoNames()
{
    std::vector<std::string> names;
    const TClientDataSet& p = DataModuleCust->CDSPaymentInfoNickNames();
    const int col = p.FindField("NICK_NAME");
    for (int i = 0; i < p.RecordCount(); ++i) {
        const auto* text = std::get_if<std::string>(&p.VisibleRow(i).Values[col]);
        // A value that is no string gives an empty name, so list positions stay aligned with the
        // table's visible rows.
        names.push_back(text ? *text : std::string());
    }
    return names;
}

TPaymentKinds OfferedPaymentKinds(const std::string& tags)
{
    return {tags.find("<CC>") != std::string::npos, tags.find("<BEZ>") != std::string::npos};
}

std::string HomeCountryPaymentTags()
{
    return CountryPaymentMethodTags(
        DataModuleCust->CDSCustomer.FieldByName("HOME_COUNTRY_CODE").AsString());
}

std::string PaymentNameProposal(bool creditCard, const std::string& cardTypeName,
                                const std::string& cardNumber, const std::string& bankName)
{
    if (creditCard) {
        const std::string n = CleanCreditCardNumber(cardNumber);
        // A number that is no number yet proposes nothing rather than the end of "error".
        if (n.empty() || n == "error")
            return std::string();
        // "4111 1111 1111 1234" with the type name Visa gives "Kreditkarte Visa (...1234)"; a
        // number of four digits or fewer is shown whole.
        const std::string last = n.size() > 4 ? n.substr(n.size() - 4) : n;
        return Format("%s %s (...%s)", std::string("Kreditkarte"), cardTypeName, last);
    }
    if (bankName.empty())
        return std::string();
    return Format("%s (%s)", std::string("Bankeinzug"), bankName);
}

int StorePaymentInfo(const TPaymentInput& in)
{
    if (in.Name.empty())
        return 10851;
    if (const int error = in.CreditCard ? CheckCreditCard(in.Card) : CheckDirectDebit(in.Debit))
        return error;
    // The entry being changed keeps its own name without tripping the check; a new entry has an
    // empty EditPaymentNick.
    if (in.Name != DataModuleCust->EditPaymentNick && PaymentNameTaken(in.Name))
        return 10882;
    TClientDataSet& s = Scratch();
    // An empty scratch table means "Neu" and gets a new row; after 50413 has loaded an entry, that
    // row is edited.
    if (s.IsEmpty()) {
        s.Append();
    } else {
        s.First();
        s.Edit();
    }
    s.FieldByName("NICK_NAME").SetAsString(in.Name);
    if (in.CreditCard) {
        s.FieldByName("PAYMENT_TYPE").SetAsString("CC");
        s.FieldByName("CC_TYPE").SetAsString(in.Card.CardType);
        s.FieldByName("CC_NUMBER").SetAsString(CleanCreditCardNumber(in.Card.Number));
        s.FieldByName("CC_NAME_ON_CARD").SetAsString(in.Card.NameOnCard);
        s.FieldByName("CC_EXP_MONTH").SetAsInteger(ExpiryFieldNumber(Trim(in.Card.ExpMonth)));
        s.FieldByName("CC_EXP_YEAR").SetAsInteger(ReadExpiryYear(in.Card.ExpYear));
        // The other kind's fields are blanked, so the row carries one kind only.
        for (const char* f :
             {"BEZ_ACCOUNT_OWNER", "BEZ_ACCOUNT_NUMBER", "BEZ_ROUTING_NUMBER", "BEZ_BANK_NAME"})
            s.FieldByName(f).SetAsString("");
    } else {
        s.FieldByName("PAYMENT_TYPE").SetAsString("BEZ");
        for (const char* f : {"CC_TYPE", "CC_NUMBER", "CC_NAME_ON_CARD"})
            s.FieldByName(f).SetAsString("");
        s.FieldByName("CC_EXP_MONTH").SetAsInteger(0);
        s.FieldByName("CC_EXP_YEAR").SetAsInteger(0);
        s.FieldByName("BEZ_ACCOUNT_OWNER").SetAsString(in.Debit.AccountOwner);
        s.FieldByName("BEZ_ACCOUNT_NUMBER").SetAsString(CleanBankNumber(in.Debit.AccountNumber));
        s.FieldByName("BEZ_ROUTING_NUMBER").SetAsString(CleanBankNumber(in.Debit.BankCode));
        s.FieldByName("BEZ_BANK_NAME").SetAsString(in.Debit.BankName);
    }
    s.Post();
    return 0;
}

bool NewPaymentInfo(const TPaymentDialog& dialog)
{
    TScratchPayment scratch;
    // Cleared so that no existing name counts as the entry's own.
    DataModuleCust->EditPaymentNick.clear();
    if (!dialog() || !RunPaymentTask(50426, 32, 10903))
        return false;
    TClientDataSet& names = DataModuleCust->CDSPaymentInfoNickNames();
    names.Append();
    StoreNameRow(names);
    return true;
}

bool ChangePaymentInfo(const std::string& nick, const TPaymentDialog& dialog)
{
    // Set before the scratch table opens and before 50413, so StorePaymentInfo inside the dialog
    // lets the kept name pass.
    DataModuleCust->EditPaymentNick = nick;
    TScratchPayment scratch;
    if (!RunPaymentTask(50413) || !dialog() || !RunPaymentTask(50427, 32, 10903))
        return false;
    // Positions the name table on the old name; the edit may overwrite it with a new one.
    DataModuleCust->GoToPaymentInfo(nick);
    TClientDataSet& names = DataModuleCust->CDSPaymentInfoNickNames();
    names.Edit();
    StoreNameRow(names);
    return true;
}

bool DeletePaymentInfo(const std::string& nick)
{
    // Set before the question is asked. The local row is removed only after 50425 returns 0.
    DataModuleCust->DeletePaymentNick = nick;
    if (!MsgBox().Question(Format(LoadStr(20302), nick)) || !RunPaymentTask(50425))
        return false;
    DataModuleCust->GoToPaymentInfo(nick);
    DataModuleCust->CDSPaymentInfoNickNames().Delete();
    DataModuleCust->CommitCustomerTables();
    return true;
}

} // namespace riz
