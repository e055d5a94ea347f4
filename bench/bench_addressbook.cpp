// The address book page with 5,000 contacts in 200 lists: filling its list beside filling a
// plain QTreeWidget with the same rows (anchor), and one search keystroke with
// "Namensbestandteil" and with "Anfangsbuchstaben". Runs offscreen; the lists are shown.
// Recipients against the same book: resolving a field of 50 entries into receiver rows, and
// normalising it when the field is left, beside one linear scan of the contacts per entry.
#include "bench/benchprogram.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "platform/text.h"
#include "sms/formaddressbookpage.h"
#include "sms/recipients.h"
#include "sms/smspage.h"
#include "widgets/sortedlistview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using namespace riz;

namespace {

constexpr int kContacts = 5000;
constexpr int kLists = 200;

// Folders, parameters and data modules of a program folder of its own, with a profile and
// 5,000 contacts: first and last names from two lists, each contact in two of 200 lists.
struct TProgram : bench::TBenchProgram
{
    TProgram() : TBenchProgram("addr", "lena@example.de")
    {

        static const char* const first[] = {
            "Anna",  "Bernd", "Carla",  "Dieter", "Eva",  "Frank", "Gabi", "Hans",   "Ines", "Jörg",
            "Karin", "Lena",  "Martin", "Nina",   "Otto", "Paula", "Rolf", "Sabine", "Tom",  "Uwe"};
        static const char* const last[] = {
            "Meier",    "Müller",   "Schmidt", "Schneider", "Fischer", "Weber",      "Meyer",
            "Wagner",   "Becker",   "Schulz",  "Hoffmann",  "Koch",    "Richter",    "Klein",
            "Wolf",     "Schröder", "Neumann", "Schwarz",   "Braun",   "Zimmermann", "Krüger",
            "Hartmann", "Lange",    "Werner",  "Krause"};
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kContacts; ++i) {
            const std::string name = Utf8ToCp1252(std::string(first[i % 20]) + " " +
                                                  last[(i / 20) % 25] + " " + std::to_string(i));
            book.Append();
            book.FieldByName("NAME").SetAsString(name);
            book.FieldByName("EMAIL_ADDRESS").SetAsString("k" + std::to_string(i) + "@example.de");
            book.FieldByName("CELL_PHONE").SetAsString("0171 " + std::to_string(1000000 + i));
            book.FieldByName("HOME_PHONE").SetAsString("030 " + std::to_string(2000000 + i));
            if (i % 3 == 0)
                book.FieldByName("BIRTHDAY")
                    .SetAsDateTime(EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28));
            book.FieldByName("DISTRIBUTION_LIST")
                .SetAsString("Liste " + std::to_string(i % kLists) + ";Liste " +
                             std::to_string((i * 7 + 3) % kLists) + ";");
            book.Post();
        }
        postMs = timer.elapsed();
    }
    qint64 postMs = 0;
};

TProgram& Program()
{
    static TProgram program;
    return program;
}

TFormAddressBookPage& Page()
{
    Program();
    static TFormAddressBookPage* page = [] {
        auto* p = new TFormAddressBookPage();
        p->resize(549, 322);
        p->show();
        QApplication::processEvents();
        return p;
    }();
    return *page;
}

void BM_FillAddressBookList5000(benchmark::State& state)
{
    TFormAddressBookPage& page = Page();
    page.Page().NameSearch = true;
    page.Page().SearchText.clear();
    for (auto _ : state) {
        page.FillAddressBookList();
        benchmark::DoNotOptimize(page.LVAddressBook->topLevelItemCount());
    }
    state.counters["rows"] = page.LVAddressBook->topLevelItemCount();
    state.counters["posts_ms"] = static_cast<double>(Program().postMs);
}
BENCHMARK(BM_FillAddressBookList5000)->Unit(benchmark::kMillisecond);

// The same rows (texts ready as QStrings) into a plain QTreeWidget of the same size.
void BM_Anchor_PlainTreeWidget5000(benchmark::State& state)
{
    TFormAddressBookPage& page = Page();
    page.FillAddressBookList();
    std::vector<QStringList> rows;
    for (int i = 0; i < page.LVAddressBook->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = page.LVAddressBook->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << item->text(c);
        rows.push_back(cells);
    }
    QTreeWidget tree;
    tree.setColumnCount(7);
    tree.resize(430, 240);
    tree.show();
    QApplication::processEvents();
    for (auto _ : state) {
        tree.clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const QStringList& cells : rows)
            items.append(new QTreeWidgetItem(cells));
        tree.addTopLevelItems(items);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["rows"] = tree.topLevelItemCount();
}
BENCHMARK(BM_Anchor_PlainTreeWidget5000)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: "mei" (matches 400 contacts) and "e" (most of them).
void SearchKeystroke(benchmark::State& state, bool partSearch, const char* text)
{
    TFormAddressBookPage& page = Page();
    page.Page().NameSearch = !partSearch;
    for (auto _ : state) {
        page.Page().SearchText = text;
        page.Page().ENameSearchChange();
        page.UpdateView();
        benchmark::DoNotOptimize(page.LVAddressBook->topLevelItemCount());
    }
    state.counters["rows"] = page.LVAddressBook->topLevelItemCount();
    page.Page().NameSearch = true;
    page.Page().SearchText.clear();
}
void BM_SearchPart_mei(benchmark::State& state)
{
    SearchKeystroke(state, true, "mei");
}
void BM_SearchPart_e(benchmark::State& state)
{
    SearchKeystroke(state, true, "e");
}
void BM_SearchInitial_Ma(benchmark::State& state)
{
    SearchKeystroke(state, false, "Ma");
}
BENCHMARK(BM_SearchPart_mei)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPart_e)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchInitial_Ma)->Unit(benchmark::kMillisecond);

// 50 entries: 20 contact names, 20 list names (about 50 members each), 10 typed numbers; none
// of them fits more than one contact or list.
std::string Field50(bool typedForms)
{
    // Contacts whose name no other name contains, spread over the book.
    static const std::vector<std::string> contacts = [] {
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        const int name = book.FindField("NAME");
        std::vector<std::string> names, lower;
        for (int i = 0; i < book.RecordCount(); ++i) {
            names.push_back(std::get<std::string>(book.VisibleRow(i).Values[name]));
            lower.push_back(AnsiLowerCase(names.back()));
        }
        std::vector<std::string> chosen;
        for (std::size_t i = 0; i < names.size() && chosen.size() < 20; i += 97) {
            int containing = 0;
            for (const std::string& other : lower)
                containing += other.find(lower[i]) != std::string::npos ? 1 : 0;
            if (containing == 1)
                chosen.push_back(names[i]);
        }
        return chosen;
    }();
    std::string field;
    for (const std::string& contact : contacts)
        // Typed in lower case and with blanks, as a user would; the normalisation completes it.
        field += typedForms ? AnsiLowerCase(contact) + " ,  " : contact + ";";
    for (int i = 0; i < 20; ++i)
        field += "Liste " + std::to_string(100 + i * 4) + (typedForms ? " ; " : ";");
    for (int i = 0; i < 10; ++i)
        field += "0160 " + std::to_string(5000000 + i) + ";";
    return field;
}

void BM_ResolveReceivers50(benchmark::State& state)
{
    Program();
    DataModuleSMS->ReceiverChosen = false;
    const std::string field = Field50(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolveReceivers(field, TReceiverText::Field));
    state.counters["rows"] = DataModuleSMS->CDSSMSReceiver.RecordCount();
    state.counters["entries"] = static_cast<double>(std::count(field.begin(), field.end(), ';'));
}
BENCHMARK(BM_ResolveReceivers50)->Unit(benchmark::kMillisecond);

void BM_EReceiverExit50(benchmark::State& state)
{
    Program();
    TSMSPage page;
    TRecipients recipients(page);
    const std::string typed = Field50(true);
    for (auto _ : state) {
        page.EReceiver.Text = typed;
        DataModuleSMS->ReceiverChosen = false;
        recipients.EReceiverExit();
        benchmark::DoNotOptimize(page.EReceiver.Text.size());
    }
    state.counters["field_is_names"] = page.EReceiver.Text == Field50(false) ? 1 : 0;
}
BENCHMARK(BM_EReceiverExit50)->Unit(benchmark::kMillisecond);

// One pass over the contacts per entry, each name lower-cased and searched for the entry.
void BM_Anchor_LinearScanPerEntry50(benchmark::State& state)
{
    Program();
    const TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    const int name = book.FindField("NAME");
    std::vector<std::string> entries;
    const std::string field = Field50(false);
    for (std::size_t start = 0, end = field.find(';'); end != std::string::npos;
         start = end + 1, end = field.find(';', start))
        entries.push_back(AnsiLowerCase(field.substr(start, end - start)));
    for (auto _ : state) {
        int found = 0;
        for (const std::string& entry : entries)
            for (int i = 0; i < book.RecordCount(); ++i)
                if (AnsiLowerCase(std::get<std::string>(book.VisibleRow(i).Values[name]))
                        .find(entry) != std::string::npos)
                    ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Anchor_LinearScanPerEntry50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
