// Opening the organizer on 100,000 history rows in 500 folders: the tree built from the folder
// table and the biggest folder (20,000 messages) shown in the window's list, beside its anchor,
// a plain QTreeWidget filled with the same folders and the same rows straight from the table.
// Also a folder with 10,000 messages dragged onto another one (rows rewritten, tables written,
// content shown again), and the folder table rebuilt from the history.
#include "bench/benchprogram.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "organizer/folderpath.h"
#include "organizer/formorganizer.h"
#include "organizer/organizertree.h"
#include "platform/datetime.h"
#include "platform/text.h"
#include "widgets/sortedlistview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <variant>

using namespace riz;

namespace {

constexpr int kRows = 100000;
constexpr int kBiggest = 20000;
constexpr int kMovedRows = 10000;
const std::string kBiggestPath = "Gesendete SMS;Kunden 0;";
const std::string kMovedPath = "Gesendete SMS;Kunden 1;Archiv;";

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench-organizer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A program folder of its own with a profile, 1,000 contacts and the history: 20 folders below
// "Gesendete SMS" with 24 subfolders each (500 folders), 20,000 messages in the first,
// 10,000 in "Kunden 1;Archiv", the rest spread over the others; the folder table in shuffled
// order, so that subfolders stand before their parents.
struct TProgram
{
    TProgram() : program("organizer", "lena@example.de", "0172 5555555")
    {
        App();
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        for (int i = 0; i < 1000; ++i) {
            book.Append();
            book.FieldByName("NAME").SetAsString("Kontakt " + std::to_string(i));
            book.FieldByName("CELL_PHONE").SetAsString("0171 " + std::to_string(1000000 + i));
            book.Post();
        }

        std::vector<std::string> paths;
        for (int top = 0; top < 20; ++top) {
            const std::string parent = "Gesendete SMS;Kunden " + std::to_string(top) + ";";
            paths.push_back(parent);
            for (int sub = 0; sub < 24; ++sub)
                paths.push_back(sub == 0 && top == 1
                                    ? kMovedPath
                                    : parent + "Ordner " + std::to_string(sub) + ";");
        }
        std::mt19937 random(17);
        std::vector<std::string> shuffled = paths;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        TClientDataSet& tree = DataModuleSMS->CDSTree;
        for (const std::string& path : shuffled) {
            tree.Append();
            tree.FieldByName("TREE").SetAsString(path);
            tree.Post();
        }
        std::vector<std::string> rowTrees;
        rowTrees.reserve(kRows);
        rowTrees.insert(rowTrees.end(), kBiggest, kBiggestPath);
        rowTrees.insert(rowTrees.end(), kMovedRows, kMovedPath);
        std::vector<std::string> others;
        for (const std::string& p : paths) {
            if (p != kBiggestPath && p != kMovedPath)
                others.push_back(p);
        }
        for (int i = static_cast<int>(rowTrees.size()); i < kRows; ++i)
            rowTrees.push_back(others[static_cast<std::size_t>(i) % others.size()]);
        std::shuffle(rowTrees.begin(), rowTrees.end(), random);
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        for (int i = 0; i < kRows; ++i) {
            h.Append();
            h.FieldByName("SMS_SENDER").SetAsString(i % 2 ? "0172 5555555" : "Lena");
            // Half of the receivers are contacts, as the service lists them.
            h.FieldByName("RECEIVER")
                .SetAsString("49171" +
                             std::to_string(1000000 + (i % 2 ? i % 1000 : 5000 + i % 7000)));
            h.FieldByName("SMS_TEXT")
                .SetAsString("Nachricht Nummer " + std::to_string(i) +
                             " mit etwas Text, wie SMS ihn haben.");
            h.FieldByName("SENT_DATE").SetAsDateTime(40000 + (i * 7919 % kRows) / 100.0);
            h.FieldByName("QUEUE_IDS")
                .SetAsString(std::to_string(2 * i + 1) + "," + std::to_string(2 * i + 2) + ",");
            h.FieldByName("TREE").SetAsString(rowTrees[static_cast<std::size_t>(i)]);
            h.Post();
        }
        DataModuleSMS->CommitMessageTables();
        DataModuleAddresses->CommitAddressBook();
        AppParam->SetLastSelectedNode(kBiggestPath);
    }
    bench::TBenchProgram program;
};

TProgram& Program()
{
    static TProgram program;
    return program;
}

const std::string& TextOf(const TValue& value)
{
    static const std::string empty;
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : empty;
}

// The organizer opened: tree built, the biggest folder (last selected) listed, both on the
// window's widgets.
void BM_OpenOrganizer(benchmark::State& state)
{
    Program();
    std::size_t rows = 0;
    for (auto _ : state) {
        TFormOrganizer form;
        form.Organizer().Open();
        form.UpdateView();
        rows = static_cast<std::size_t>(form.LVHistory->topLevelItemCount());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenOrganizer)->Unit(benchmark::kMillisecond);

// The anchor: the folder table into a plain tree widget (each row below its parent, found by
// path), and the rows of the biggest folder, picked by an exact comparison of TREE, into a
// plain five-column QTreeWidget with their texts and date.
void BM_Anchor_PlainTreeWidgets(benchmark::State& state)
{
    Program();
    const TClientDataSet& folders = DataModuleSMS->CDSTree;
    const TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
    const int cFolder = folders.FindField("TREE");
    const int cTree = h.FindField("TREE");
    const int cSender = h.FindField("SMS_SENDER");
    const int cReceiver = h.FindField("RECEIVER");
    const int cText = h.FindField("SMS_TEXT");
    const int cDate = h.FindField("SENT_DATE");
    const int cIds = h.FindField("QUEUE_IDS");
    std::size_t rows = 0;
    for (auto _ : state) {
        QTreeWidget tree;
        std::unordered_map<std::string, QTreeWidgetItem*> items;
        auto* sent = new QTreeWidgetItem(&tree, {QStringLiteral("Gesendete SMS")});
        items["Gesendete SMS;"] = sent;
        std::vector<std::string> paths;
        for (int i = 0; i < folders.RecordCount(); ++i)
            paths.push_back(TextOf(folders.VisibleRow(i).Values[cFolder]));
        std::sort(paths.begin(), paths.end()); // parents before children
        for (const std::string& path : paths) {
            const auto parent = items.find(ParentFolderPath(path));
            if (parent != items.end())
                items[path] =
                    new QTreeWidgetItem(parent->second, {ToQString(SplitFolderPath(path).back())});
        }
        QTreeWidget list;
        list.setColumnCount(5);
        QList<QTreeWidgetItem*> listItems;
        for (int i = 0; i < h.RecordCount(); ++i) {
            const TRow& row = h.VisibleRow(i);
            if (TextOf(row.Values[cTree]) != kBiggestPath)
                continue;
            auto* item = new QTreeWidgetItem();
            item->setText(0, ToQString(TextOf(row.Values[cSender])));
            item->setText(1, ToQString(TextOf(row.Values[cReceiver])));
            item->setText(2, ToQString(FormatShortDateTime(std::get<double>(row.Values[cDate]))));
            item->setText(3, ToQString(TextOf(row.Values[cText])));
            item->setText(4, ToQString(TextOf(row.Values[cIds])));
            listItems.push_back(item);
        }
        list.addTopLevelItems(listItems);
        rows = static_cast<std::size_t>(list.topLevelItemCount());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_Anchor_PlainTreeWidgets)->Unit(benchmark::kMillisecond);

// Parts of the opening: the window alone, the organizer without its window, the tree alone.
void BM_Part_EmptyWindow(benchmark::State& state)
{
    Program();
    for (auto _ : state) {
        TFormOrganizer form;
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(BM_Part_EmptyWindow)->Unit(benchmark::kMillisecond);
void BM_Part_TreeAndContent(benchmark::State& state)
{
    Program();
    for (auto _ : state) {
        TOrganizerTree tree;
        tree.Open();
        benchmark::DoNotOptimize(tree.Rows().size());
    }
}
BENCHMARK(BM_Part_TreeAndContent)->Unit(benchmark::kMillisecond);
void BM_Part_Tree(benchmark::State& state)
{
    Program();
    for (auto _ : state) {
        TOrganizerTree tree;
        tree.BuildTree();
        benchmark::DoNotOptimize(tree.ProgramFolders().size());
    }
}
BENCHMARK(BM_Part_Tree)->Unit(benchmark::kMillisecond);

// A folder with 10,000 messages dropped onto another folder, as the window's drop does it: the
// folder rows and message rows rewritten, the tables written, the moved folder (the current one,
// pressed to drag it) listed again, the tree on the widgets. Each iteration moves it to the
// other of two folders, so every one moves the same.
void BM_DragFolder10000(benchmark::State& state)
{
    Program();
    TFormOrganizer form;
    form.Organizer().Open();
    TOrganizerTree& organizer = form.Organizer();
    // Where the runs before this one left it.
    const std::string targets[] = {"Gesendete SMS;Kunden 2;", "Gesendete SMS;Kunden 1;"};
    int n = 0;
    if (!organizer.FindFolder(kMovedPath))
        n = 1;
    organizer.SelectFolder(organizer.FindFolder(targets[(n + 1) % 2] + "Archiv;"));
    form.UpdateView();
    for (auto _ : state) {
        TFolderNode* folder = organizer.Current();
        organizer.MoveFolder(folder, organizer.FindFolder(targets[n++ % 2]));
        form.UpdateView();
    }
    state.counters["rows"] = static_cast<double>(organizer.Rows().size());
    if (organizer.Current()->Path != targets[(n + 1) % 2] + "Archiv;")
        state.SkipWithError("the folder did not move");
}
BENCHMARK(BM_DragFolder10000)->Unit(benchmark::kMillisecond);

// The folder table built anew from the 100,000 rows' folders (after a history load and after
// "Auto Ordner").
void BM_RebuildFolderTable(benchmark::State& state)
{
    Program();
    for (auto _ : state) {
        DataModuleSMS->RebuildFolderTable();
        benchmark::DoNotOptimize(DataModuleSMS->CDSTree.RecordCount());
    }
    state.counters["folders"] = DataModuleSMS->CDSTree.RecordCount();
    DataModuleSMS->CommitMessageTables();
}
BENCHMARK(BM_RebuildFolderTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
