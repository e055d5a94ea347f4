#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace riz {

// One row of the address book list: a contact, or a distribution list (group icon, empty
// cells). Texts are Windows-1252.
struct TAddressRow
{
    std::string Name;
    bool IsGroup = false;
    std::string Email;
    std::string CellPhone;
    std::string HomePhone;
    std::string WorkPhone;
    std::string Birthday; // "dd.mm.yyyy", empty when none
};

// A row as the list is filled with it: the texts are views into the address book's rows, valid
// until the table changes.
struct TAddressRowView
{
    std::string_view Name;
    bool IsGroup = false;
    std::string_view Email;
    std::string_view CellPhone;
    std::string_view HomePhone;
    std::string_view WorkPhone;
    std::string Birthday;
};

// What the page needs of its list; the form gives it over its TSortedListView. Rows are
// counted in the order the list shows them (a header click may have sorted them).
class IAddressBookList
{
public:
    virtual ~IAddressBookList() = default;
    // Replaces the rows by these, in this order, with no row selected.
    virtual void Fill(const std::vector<TAddressRowView>& rows) = 0;
    virtual int RowCount() const = 0;
    virtual TAddressRow Row(int row) const = 0;
    virtual std::string RowName(int row) const = 0;
    // The selected rows in list order.
    virtual std::vector<int> SelectedRows() const = 0;
    virtual void ClearSelection() = 0;
    // Selects the row, makes it current and scrolls it to the top of the list.
    virtual void SelectAndShowAtTop(int row) = 0;
};

// The "Adressen" tab without its widgets: the search, the count, the list's contents and the
// buttons and menu items that create, change, delete, back up and restore contacts and
// distribution lists. Works on DataModuleAddresses (the logged-in profile's rows) and
// AppParam; prompts go through MsgBox, dialogs through DialogDriver.
class TAddressBookPage final
{
public:
    // What other parts bring. Unset hooks do nothing (a button whose hook is missing is
    // disabled by the form).
    struct THooks
    {
        // The reminder page's birthday list, rebuilt after a change of contacts and a restore.
        std::function<void()> FillBirthdayList;
        // After the common steps of a change and after a restore (the SMS page's receiver
        // count follows the address book).
        std::function<void()> AddressBookChanged;
        // "SMS Senden" and "SMS an Kontakt senden": the selected rows, in list order.
        std::function<void(const std::vector<TAddressRow>& selected)> SendSMSToContact;
        // "Outlook auslesen".
        std::function<void()> BtnOutlook;
        // Runs a server task: 1 completed with resultCode, 2 cancelled. Unset: the runner.
        std::function<int(int taskId, int& resultCode)> RunTask;
        // The registration-code dialog loop; true when a code was accepted. Unset: false.
        std::function<bool()> ConfirmRegistration;
        // What the CSV import does with a name the book has (TAskContactClash). Unset: the
        // name clash dialog TFormWhatDoWithContact.
        std::function<int(std::string& name, bool group)> AskNameClash;
    };

    explicit TAddressBookPage(IAddressBookList& list);

    void InstallHooks(THooks hooks) { m_hooks = std::move(hooks); }
    const THooks& Hooks() const { return m_hooks; }

    // The search area: "Anfangsbuchstaben" (true) or "Namensbestandteil" (false), and the text
    // of ENameSearch. The text stays between fills.
    bool NameSearch = true;
    std::string SearchText;
    // LContactCount and LContact.
    std::string LContactCount = "0";
    std::string LContact;

    // The rows the list shows: the visible contacts (only those whose name contains the search
    // text with "Namensbestandteil"), then their lists. Valid until the table changes.
    std::vector<TAddressRowView> BuildRows() const;
    void FillAddressBookList();
    void SelectByInitialLetters(const std::string& text);

    // The search field or one of its radio buttons changed.
    void ENameSearchChange();
    void BtnNewContactClick();
    void BtnNewDistributionListClick();
    void BtnChangeContactClick(); // also a double click on a row
    void BtnDeleteContactClick();
    void BtnSendSMSToContactClick();
    void BtnSaveContactsClick(); // "Adressen sichern"
    void BitBtn1Click();         // "Adressen laden"
    void BtnOutlookClick();
    // The list's menu: the book into a vCard or CSV file, contacts from a CSV file (name
    // clashes through TFormWhatDoWithContact).
    void ExportVCardClick();
    void ExportCsvClick();
    void ImportCsvClick();
    // The page became visible: the backup reminder when it is due.
    void TSAddressBookShow();

    // The steps after a change made on the page: the address book written, the list filled
    // again, the birthday list rebuilt (not after a new list, whose members' birthdays are
    // unchanged).
    void CommonStepsAfterChange(bool birthdayList = true);
    // The backup with its messages; true when the server took it.
    bool SaveContacts();

private:
    int RunTask(int taskId, int& resultCode) const;
    // Runs a task and repeats it after a confirmed registration (result 5).
    int RunConfirmingRegistration(int taskId, int& resultCode) const;
    void Run(const std::function<void()>& hook) const
    {
        if (hook)
            hook();
    }

    IAddressBookList& m_list;
    THooks m_hooks;
};

} // namespace riz
