/*
 * Turns the visible rows of CDSAddressBook into the rows of the page's list and handles the page's
 * buttons. BuildRows gives the contacts first and then one row for each list name, and
 * FillAddressBookList shows them along with the count. Each edit ends in CommonStepsAfterChange,
 * which commits the table, refills the list and then runs the page's hooks. Saving to and loading
 * from the server go through RunTask, which uses the RunTask hook when one is set and the
 * communication screen otherwise.
 */
#include "sms/addressbookpage.h"

#include "data/addressbookindex.h"
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "platform/clock.h"
#include "platform/germanorder.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"
#include "sms/contactrules.h"
#include "sms/formaskforaddrbooksaving.h"
#include "sms/formcontactproperties.h"
#include "sms/formeditgroup.h"
#include "sms/formnewgroup.h"
#include "tasks/communicationscreen.h"
#include "widgets/shellrequests.h"

#include <string_view>
#include <unordered_set>

namespace riz {
namespace {

// Task ids given to RunTask for saving and loading the book.
constexpr int kTaskSaveAddressBook = 50442;
constexpr int kTaskLoadAddressBook = 50443;

} // namespace

TAddressBookPage::TAddressBookPage(IAddressBookList& list) : m_list(list)
{
    // Until FillAddressBookList sets it, the label holds the text used for a count other than one.
    LContact = LoadStr(51505);
}

// Contacts keep the table's visible order, and the list rows come after all of them. A table that
// is not active gives no rows.
std::vector<TAddressRowView> TAddressBookPage::BuildRows() const
{
    std::vector<TAddressRowView> rows;
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    if (!book.Active())
        return rows;
    const TAddressBookColumns col(book);

    // "Namensbestandteil" shows the contacts whose name contains the text in any case. The
    // text is compared as it stands: "'" or "%" in it are plain characters.
    const bool partSearch = !NameSearch && !SearchText.empty();

    // The list names, each distinct name once in order of first appearance; the views point
    // into the table's rows, which stay as they are while the rows are built.
    std::vector<std::string_view> groups;
    std::unordered_set<std::string_view> seen;
    // Reserves room for every visible record, because filtering can only give fewer.
    rows.reserve(static_cast<std::size_t>(book.RecordCount()));
    for (int i = 0; i < book.RecordCount(); ++i) {
        const TRow& r = book.VisibleRow(i);
        const std::string& contactName = ValueText(r.Values[col.Name]);
        // Only a part search filters out names. A name search keeps every row and selects one
        // later, in FillAddressBookList.
        if (partSearch && !GermanSearchMatch(contactName, SearchText, false))
            continue;
        TAddressRowView& row = rows.emplace_back();
        row.Name = contactName;
        row.Email = ValueText(r.Values[col.Email]);
        row.CellPhone = ValueText(r.Values[col.CellPhone]);
        row.HomePhone = ValueText(r.Values[col.HomePhone]);
        row.WorkPhone = ValueText(r.Values[col.WorkPhone]);
        // A birthday is shown only when it is stored as a double; any other value leaves the text
        // empty.
        if (const auto* date = std::get_if<double>(&r.Values[col.Birthday]))
            row.Birthday = BirthdayText(*date);
        // Lists are read only from contacts that passed the filter, so a part search also hides
        // lists that no matching contact belongs to.
        const std::string_view memberOf = ValueText(r.Values[col.Lists]);
        // Each list name is ended by ";". For example, "Chor;Familie;" gives "Chor" and then
        // "Familie". Text after the last ";" is not taken, and the empty pieces of ";;" are
        // skipped.
        for (std::size_t start = 0, end = memberOf.find(';'); end != std::string_view::npos;
             start = end + 1, end = memberOf.find(';', start)) {
            const std::string_view group = memberOf.substr(start, end - start);
            if (!group.empty() && seen.insert(group).second)
                groups.push_back(group);
        }
    }
    for (const std::string_view group : groups) {
        TAddressRowView& row = rows.emplace_back();
        row.Name = group;
        row.IsGroup = true;
    }
    return rows;
}

void TAddressBookPage::FillAddressBookList()
{
    const std::vector<TAddressRowView> rows = BuildRows();
    m_list.Fill(rows);
    // The count includes the list rows as well as the contacts.
    LContactCount = std::to_string(rows.size());
    // Text 51504 is used only when there is exactly one row.
    LContact = LoadStr(rows.size() == 1 ? 51504 : 51505);
    if (NameSearch)
        SelectByInitialLetters(SearchText);
}

void TAddressBookPage::SelectByInitialLetters(const std::string& text)
{
    // An empty list keeps its selection as it is; otherwise the selection is cleared, and empty
    // text leaves nothing selected.
    const int count = m_list.RowCount();
    if (count == 0)
        return;
    m_list.ClearSelection();
    if (text.empty())
        return;
    for (int i = 0; i < count; ++i) {
        // The first row that matches, in list order, is selected and scrolled to the top.
        if (GermanSearchMatch(m_list.RowName(i), text, true)) {
            m_list.SelectAndShowAtTop(i);
            return;
        }
    }
}

void TAddressBookPage::ENameSearchChange()
{
    FillAddressBookList();
}

void TAddressBookPage::CommonStepsAfterChange(bool birthdayList)
{
    // Commits before refilling, so the rows are built from the table as it was just written.
    DataModuleAddresses->CommitAddressBook();
    FillAddressBookList();
    if (birthdayList)
        Run(m_hooks.FillBirthdayList);
    Run(m_hooks.AddressBookChanged);
}

void TAddressBookPage::BtnNewContactClick()
{
    TContactValues values;
    if (!TFormContactProperties::EditContact(TFormContactProperties::cmNew, values))
        return;
    AppendContact(values);
    CommonStepsAfterChange();
    // Finds the new contact again by passing its full name as the initial letters.
    SelectByInitialLetters(values.Name);
}

void TAddressBookPage::BtnNewDistributionListClick()
{
    if (!TFormNewGroup::CreateGroup())
        return;
    CommonStepsAfterChange(false);
}

void TAddressBookPage::BtnChangeContactClick()
{
    const std::vector<int> selected = m_list.SelectedRows();
    if (selected.empty()) {
        MsgBox().Error(11029);
        return;
    }
    if (selected.size() > 1) {
        MsgBox().Error(11026);
        return;
    }
    const TAddressRow row = m_list.Row(selected.front());
    if (row.IsGroup) {
        // EditGroup gives back the list's name, which may have changed, and that name is used to
        // select the row after the refresh.
        const std::string name = TFormEditGroup::EditGroup(row.Name);
        CommonStepsAfterChange();
        SelectByInitialLetters(name);
        return;
    }
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    // When no contact has that name, the click does nothing.
    if (!book.Locate("NAME", TValue(row.Name), true))
        return;
    // Reads the row that Locate has just made current.
    TContactValues values = ReadContactRow();
    const std::string previousName = values.Name;
    if (!TFormContactProperties::EditContact(TFormContactProperties::cmChange, values))
        return;
    // Its lists stay: DISTRIBUTION_LIST is not touched, whatever the new name.
    if (!book.Locate("NAME", TValue(previousName), true))
        return;
    // The row was found again by the name it had before the dialog, because the values may now
    // carry a new name.
    book.Edit();
    WriteContactRow(values);
    book.Post();
    CommonStepsAfterChange();
    SelectByInitialLetters(values.Name);
}

void TAddressBookPage::BtnDeleteContactClick()
{
    const std::vector<int> selected = m_list.SelectedRows();
    if (selected.empty()) {
        MsgBox().Error(11029);
        return;
    }
    if (!MsgBox().Question(20801))
        return;
    // The selected rows are copied before anything is deleted, so every name and kind is taken
    // from the list as it stood.
    std::vector<TAddressRow> rows;
    for (const int i : selected)
        rows.push_back(m_list.Row(i));
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    bool deleted = false;
    for (const TAddressRow& row : rows) {
        if (row.IsGroup) {
            // A list has no row of its own; it is removed from every contact's lists.
            DataModuleAddresses->RemoveGroupFromAll(row.Name);
        } else if (book.Locate("NAME", TValue(row.Name), true)) {
            book.Delete();
            deleted = true;
        }
    }
    // The table's hook sees posts only; a deleted contact is a change the backup lacks as well.
    if (deleted)
        RecordAddressBookChange(*AppParam, Clock::Now());
    CommonStepsAfterChange();
}

void TAddressBookPage::BtnSendSMSToContactClick()
{
    if (!m_hooks.SendSMSToContact)
        return;
    std::vector<TAddressRow> rows;
    for (const int i : m_list.SelectedRows())
        rows.push_back(m_list.Row(i));
    m_hooks.SendSMSToContact(rows);
}

int TAddressBookPage::RunTask(int taskId, int& resultCode) const
{
    if (m_hooks.RunTask)
        return m_hooks.RunTask(taskId, resultCode);
    const int r = CommunicationScreen().Execute(taskId);
    // The result code is read right after Execute, from the same screen.
    resultCode = CommunicationScreen().ResultCode;
    return r;
}

int TAddressBookPage::RunConfirmingRegistration(int taskId, int& resultCode) const
{
    // Runs the task again while it returns 1 with result code 5 and the confirm hook exists and
    // agrees. For example, r=1 and code=5 with a refusal returns r=1 and code=5, which the callers
    // treat as not done.
    for (;;) {
        const int r = RunTask(taskId, resultCode);
        if (r != 1 || resultCode != 5 || !m_hooks.ConfirmRegistration ||
            !m_hooks.ConfirmRegistration())
            return r;
    }
}

bool TAddressBookPage::SaveContacts()
{
    int code = 0;
    // Only code 0 records the save time and reports success. Code 11 and any other nonzero code
    // each get their own error message.
    if (RunConfirmingRegistration(kTaskSaveAddressBook, code) != 1 || code == 5)
        return false;
    if (code == 11) {
        MsgBox().Error(10609);
        return false;
    }
    if (code != 0) {
        MsgBox().Error(10901);
        return false;
    }
    AppParam->SetLastAddrBookSave(Clock::Now());
    MsgBox().Info(30411);
    RequestUpdateCheck(1);
    return true;
}

void TAddressBookPage::BtnSaveContactsClick()
{
    SaveContacts();
}

void TAddressBookPage::BitBtn1Click()
{
    // The load task runs only after the user confirms.
    if (!MsgBox().Question(20803))
        return;
    int code = 0;
    if (RunConfirmingRegistration(kTaskLoadAddressBook, code) != 1 || code == 5)
        return;
    if (code == 11) {
        MsgBox().Error(10609);
        return;
    }
    // The task changed nothing unless it succeeded; a failure is said, not passed over.
    if (code != 0)
        MsgBox().Error(10901);
    // The page is refreshed even after a failed load.
    FillAddressBookList();
    Run(m_hooks.FillBirthdayList);
    Run(m_hooks.AddressBookChanged);
    RequestUpdateCheck(1);
}

void TAddressBookPage::BtnOutlookClick()
{
    Run(m_hooks.BtnOutlook);
}

void TAddressBookPage::TSAddressBookShow()
{
    // The reminder is offered only when AppParam exists and reports it due; a yes saves the
    // contacts.
    if (!AppParam || !AppParam->IsAddrBookSaveReminderDue())
        return;
    if (TFormAskForAddrBookSaving::Ask(AppParam->dtLastAddrBookChange))
        SaveContacts();
}

} // namespace riz
