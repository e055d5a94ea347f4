/*
 * Writes the history's visible rows as a CSV text and saves it to a file. HistoryToCsv picks the
 * rows under a folder path, orders them by send date and writes one record per row with the
 * contact name looked up by receiver. ExportHistoryFolder builds that text, asks for a file name
 * and reports the count or the error in a message box.
 */
#include "organizer/historyexport.h"

#include "data/clientdataset.h"
#include "data/datamodulesms.h"
#include "organizer/contactnames.h"
#include "organizer/folderpath.h"
#include "platform/csv.h"
#include "platform/datetime.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/msgbox.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace riz {

namespace {

// Non-string values such as nulls give the static empty string, whose reference stays valid after
// the call.
const std::string& TextAt(const TRow& row, int column)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&row.Values[column]);
    return text ? *text : empty;
}

// The path's names joined with " / " (for names A and B, "A / B") and then converted from CP1252
// to UTF-8.
std::string FolderText(const std::string& path)
{
    std::string text;
    for (const std::string& name : SplitFolderPath(path))
        text += (text.empty() ? "" : " / ") + name;
    return Cp1252ToUtf8(text);
}

} // namespace

std::string HistoryToCsv(const TClientDataSet& history, const std::string& folderPath, int& count)
{
    const int cTree = history.FindField("TREE");
    const int cSender = history.FindField("SMS_SENDER");
    const int cReceiver = history.FindField("RECEIVER");
    const int cText = history.FindField("SMS_TEXT");
    const int cDate = history.FindField("SENT_DATE");
    const std::string lower = LowerPath(folderPath);
    std::vector<const TRow*> rows;
    for (int i = 0; i < history.RecordCount(); ++i) {
        const TRow& row = history.VisibleRow(i);
        // An empty folder path takes every visible row. Otherwise a row is kept when its TREE path
        // begins with the lower-cased folder path.
        if (lower.empty() || PathBeginsWithLower(TextAt(row, cTree), lower))
            rows.push_back(&row);
    }
    // Undated rows count as 0.0, so they sort first. stable_sort keeps the dataset order among
    // rows with equal dates.
    auto dateOf = [cDate](const TRow* row) {
        const auto* d = std::get_if<double>(&row->Values[cDate]);
        return d ? *d : 0.0;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const TRow* a, const TRow* b) { return dateOf(a) < dateOf(b); });

    const TContactNames names;
    constexpr char sep = ';';
    std::string out(kUtf8Bom);
    out +=
        CsvRecord({"Ordner", "Gesendet", "Absender", "Empf\xC3\xA4nger", "Kontakt", "Text"}, sep);
    for (const TRow* row : rows) {
        const std::string& receiver = TextAt(*row, cReceiver);
        const std::string* contact = names.NameOfNumber(receiver);
        // Checked separately so an undated row gets an empty cell instead of a formatted zero
        // date.
        const bool dated = std::holds_alternative<double>(row->Values[cDate]);
        out += CsvRecord({FolderText(TextAt(*row, cTree)),
                          dated ? FormatShortDateTime(dateOf(row)) : std::string(),
                          Cp1252ToUtf8(TextAt(*row, cSender)), Cp1252ToUtf8(receiver),
                          contact ? Cp1252ToUtf8(*contact) : std::string(),
                          Cp1252ToUtf8(TextAt(*row, cText))},
                         sep);
    }
    count = static_cast<int>(rows.size());
    return out;
}

void ExportHistoryFolder(const std::string& folderPath)
{
    int count = 0;
    const std::string csv = HistoryToCsv(DataModuleSMS->CDSSMSHistory, folderPath, count);
    const QString path = GetSaveFileName(nullptr, LoadQStr(51941),
                                         QDir::home().filePath(LoadQStr(51946)), LoadQStr(51943));
    // A cancelled file dialog writes nothing and shows no message.
    if (path.isEmpty())
        return;
    const std::string file = FromQString(path);
    std::string error;
    if (!SaveFileAtomically(path.toStdString(), csv, error)) {
        MsgBox().Error(Format(LoadStr(51927), file, Utf8ToCp1252(error)));
        return;
    }
    MsgBox().Info(Format(LoadStr(51940), count, file));
}

} // namespace riz
