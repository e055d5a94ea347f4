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
#include "sms/formimportprogress.h"
#include "sms/formwhatdowithcontact.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <optional>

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
    // The files are read first, each on its own (one that cannot be read is said and left
    // out); their contacts are then taken in one run, which a failure or "Abbruch" undoes
    // whole. The progress window is there from the reading on: a slow file is read while the
    // window answers, and its "Abbruch" stops the reading too.
    std::optional<TFormImportProgress> progress(std::in_place);
    const auto keepGoing = [&progress] { return progress->KeepWaiting(); };
    std::vector<TCsvContact> contacts;
    std::vector<TCsvProblem> problems;
    std::size_t moreProblems = 0;
    bool read = false;
    try {
        for (const QString& path : files) {
            TCsvFile file = ReadContactsCsvFile(path.toStdString(), Clock::Now(), keepGoing);
            if (file.Cancelled) {
                progress.reset();
                MsgBox().Info(30940);
                return;
            }
            if (!file.Error.empty()) {
                MsgBox().Error(file.Error);
                continue;
            }
            read = true;
            std::move(file.Read.Contacts.begin(), file.Read.Contacts.end(),
                      std::back_inserter(contacts));
            for (TCsvProblem& p : file.Read.Problems) {
                p.File = QFileInfo(path).fileName().toStdString();
                if (problems.size() < kKeptCsvProblems)
                    problems.push_back(std::move(p));
                else
                    ++moreProblems;
            }
            moreProblems += file.Read.MoreProblems;
        }
    } catch (const std::exception& e) {
        MsgBox().Error(ImportFailureText(e));
        return;
    }
    if (!read)
        return;
    TImportCount count;
    try {
        const TAskContactClash ask = m_hooks.AskNameClash
                                         ? m_hooks.AskNameClash
                                         : TAskContactClash(&TFormWhatDoWithContact::Ask);
        count = ImportContacts(contacts, ask, &*progress);
        progress.reset();
    } catch (const std::exception& e) {
        progress.reset();
        CommonStepsAfterChange();
        MsgBox().Error(ImportFailureText(e));
        return;
    }
    CommonStepsAfterChange();
    if (count.Undone) {
        MsgBox().Info(30940);
        return;
    }
    std::string text = Format(LoadStr(count.Cancelled ? 51930 : 51929), count.Added, count.Replaced,
                              count.Skipped);
    if (!problems.empty() || moreProblems > 0)
        text += "\n\n" + DescribeCsvProblems(problems, 10, moreProblems);
    MsgBox().Info(text);
}

} // namespace riz
