/*
 * Loads the SMS address book. The request is the header and the login. For a successful answer,
 * the seven columns are looked up in the order AddressBookColumns gives, and each row is decoded
 * into a TBackupContact. The contacts are either held in LoadedBackup or replace the current ones.
 */
#include "tasks/comtaskloadsmsaddressbook.h"

#include "data/datamoduleaddresses.h"
#include "data/datasetutils.h"
#include "tasks/answertable.h"
#include "tasks/comtasksavesmsaddressbook.h"

#include <array>
#include <string_view>

namespace riz {

void TComTaskLoadSMSAddressBook::AssembleDataString(TCSDataString& message)
{
    SetHeader(message, "LOAD_SMS_ADDRESS_BOOK", "1.00");
    AddLogin(message);
}

void TComTaskLoadSMSAddressBook::AnalyseResult(TCSDataString& answer)
{
    const int r = answer.GetParam("rslt").AsInt();
    if (r == 0) {
        const TCSTable book = answer.GetParam("address_book").AsTable();
        const std::vector<std::string>& columns = AddressBookColumns();
        // Index i matches columns[i] here and texts[i] below; every column is looked up before any
        // row is read.
        std::array<std::int32_t, 7> c{};
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = RequiredColumn(book, columns[i]);

        std::vector<TBackupContact> contacts;
        contacts.reserve(static_cast<std::size_t>(book.RowCount()));
        for (std::int32_t row = 0; row < book.RowCount(); ++row) {
            TBackupContact& contact = contacts.emplace_back();
            // The null entry at index 5 marks the birthday column, which is decoded as a date
            // rather than as text.
            std::string* texts[] = {&contact.Name,      &contact.Email,     &contact.HomePhone,
                                    &contact.WorkPhone, &contact.CellPhone, nullptr,
                                    &contact.Lists};
            for (std::size_t i = 0; i < c.size(); ++i) {
                const std::string_view cell = book.CodedCell(row, c[i]);
                if (texts[i])
                    *texts[i] = coding::DecodeText(cell);
                else if (!cell.empty()) // an empty cell is a contact without a birthday
                    contact.Birthday = coding::DecodeDateTime(cell);
            }
        }
        // While loads are held, the current contacts stay untouched.
        if (DataModuleAddresses->HoldLoadedBackup)
            DataModuleAddresses->LoadedBackup = std::move(contacts);
        else
            DataModuleAddresses->ReplaceContacts(contacts);
        CheckLatestVersion(answer);
    }
    // Any rslt is reported, including one for which nothing was stored.
    ReportDone(r);
}

} // namespace riz
