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
    const QStringList files =
        GetOpenFileNames(nullptr, LoadQStr(51925), QDir::homePath(), LoadQStr(51943));
    if (files.isEmpty())
        return;
    TImportCount total;
    std::vector<TCsvProblem> problems;
    bool imported = false;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            MsgBox().Error(Format(LoadStr(51928), FromQString(path)));
            continue;
        }
        const QByteArray bytes = file.readAll();
        const TCsvContacts read =
            ReadContactsCsv(std::string_view(bytes.constData(), bytes.size()), Clock::Now());
        if (read.Error != 0) {
            MsgBox().Error(read.Error);
            continue;
        }
        const TImportCount count = ImportContacts(read.Contacts, [](std::string& name, bool group) {
            return TFormWhatDoWithContact::Ask(name, group);
        });
        imported = true;
        total.Added += count.Added;
        total.Replaced += count.Replaced;
        total.Skipped += count.Skipped;
        problems.insert(problems.end(), read.Problems.begin(), read.Problems.end());
        if (count.Cancelled) {
            total.Cancelled = true;
            break;
        }
    }
    if (!imported)
        return;
    CommonStepsAfterChange();
    std::string text = Format(LoadStr(total.Cancelled ? 51930 : 51929), total.Added, total.Replaced,
                              total.Skipped);
    if (!problems.empty())
        text += "\n\n" + DescribeCsvProblems(problems, 10);
    MsgBox().Info(text);
}

} // namespace riz
