// The address book page's export and import menu items: file dialog, file, messages.

#include "data/datamoduleaddresses.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "sms/addressbookpage.h"
#include "sms/formwhatdowithcontact.h"

#include <QDir>
#include <QFile>

namespace riz {

namespace {

void ExportTo(const std::string& text, int proposedNameId, int filterId)
{
    const QString path =
        GetSaveFileName(nullptr, LoadQStr(51924), QDir::home().filePath(LoadQStr(proposedNameId)),
                        LoadQStr(filterId));
    if (path.isEmpty())
        return;
    const std::string file = FromQString(path);
    std::string error;
    if (!SaveFileAtomically(path.toStdString(), text, error)) {
        MsgBox().Error(Format(LoadStr(51927), file, Utf8ToCp1252(error)));
        return;
    }
    MsgBox().Info(Format(LoadStr(51926), DataModuleAddresses->CDSAddressBook.RecordCount(), file));
}

} // namespace

void TAddressBookPage::ExportVCardClick()
{
    ExportTo(AddressBookToVCard(DataModuleAddresses->CDSAddressBook), 51944, 51942);
}

void TAddressBookPage::ExportCsvClick()
{
    ExportTo(AddressBookToCsv(DataModuleAddresses->CDSAddressBook), 51945, 51943);
}

void TAddressBookPage::ImportCsvClick()
{
    const QStringList chosen =
        GetOpenFileNames(nullptr, LoadQStr(51925), QDir::homePath(), LoadQStr(51943));
    if (chosen.isEmpty())
        return;
    const QString path = chosen.front();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox().Error(Format(LoadStr(51928), FromQString(path)));
        return;
    }
    const QByteArray bytes = file.readAll();
    const TCsvContacts read =
        ReadContactsCsv(std::string_view(bytes.constData(), bytes.size()), Clock::Now());
    if (read.Error != 0) {
        MsgBox().Error(read.Error);
        return;
    }
    const TImportCount count = ImportContacts(read.Contacts, [](std::string& name, bool group) {
        return TFormWhatDoWithContact::Ask(name, group);
    });
    CommonStepsAfterChange();
    std::string text = Format(LoadStr(count.Cancelled ? 51930 : 51929), count.Added, count.Replaced,
                              count.Skipped);
    if (!read.Problems.empty())
        text += "\n\n" + DescribeCsvProblems(read.Problems, 10);
    MsgBox().Info(text);
}

} // namespace riz
