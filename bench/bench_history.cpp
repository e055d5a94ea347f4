// Loading the message history: an answer of 100,000 parts (10,000 messages of 10 parts, rows
// shuffled so that later parts often come before their first part), side by side with its
// anchor, decoding the same answer alone (TCSDataString::Decode + AsTable).
//  - chains: the messages built from the decoded table;
//  - the result copied only: the finished messages copied into plain rows, the least a load
//    of this answer must do;
//  - load: the task's storing routine on the decoded answer (chains, the history rows in the
//    in-memory tables, folders rebuilt); the same for the first of two profiles, whose rows
//    lie before the other's; then the load with the decoding;
//  - write: the table files written after a load, as the program has them: bound to their
//    files, which hold the history of the load before, so that every row is replaced;
//  - store: decoding, loading and writing the table files;
//  - the plain search from the top of the answer for every next part (quadratic), at the
//    sizes it finishes in, beside the indexed build at the same sizes.
// The anchor and the measures of the targets take the shuffled answer (inorder:0) and one with
// the rows in the order of their ids, as the reference service sends them (inorder:1).
// At the end, the anchor and the whole load once more in alternating rounds, medians of wall
// and CPU time, with the ratios beside the targets, from each of two heaps: one that has given
// its free memory back before each measure, and one that keeps all it was given.
#include "bench/benchtimes.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "tasks/comtaskloadsmshistory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace riz;
using namespace riz::bench;

namespace {

constexpr int kMessages = 10000;
constexpr int kPartsPerMessage = 10;

// Rows in random order (later parts often before their first part: each such part starts a
// message of its own, about 2.9 messages for every message of 10 parts), or in the order of
// their ids, as the reference service lists them.
TCSTable HistoryTable(int messages, int parts, bool shuffled = true)
{
    struct Row
    {
        std::string id, next, text;
        int message;
    };
    std::vector<Row> rows;
    std::int64_t id = 1000000;
    for (int m = 0; m < messages; ++m) {
        for (int p = 0; p < parts; ++p, ++id)
            rows.push_back({std::to_string(id), p + 1 < parts ? std::to_string(id + 1) : "",
                            "Teil " + std::to_string(p + 1) + " der Nachricht " +
                                std::to_string(m) +
                                ": Wir treffen uns um acht am Bahnhof <Gleis 3> \\o/",
                            m});
    }
    std::mt19937 random(20261211);
    for (std::size_t i = rows.size(); shuffled && i > 1; --i)
        std::swap(rows[i - 1], rows[random() % i]);

    TCSTable t;
    const char* names[] = {"queue_id", "next_queue_id", "text", "sender",
                           "receiver", "sms_type",      "tree", "sent_date"};
    t.SetColumnCount(8);
    for (int i = 0; i < 8; ++i)
        t.ColumnName(i) = names[i];
    for (const Row& r : rows) {
        t.AddRow();
        t.CurrentCell(0).SetString(r.id);
        t.CurrentCell(1).SetString(r.next);
        t.CurrentCell(2).SetString(r.text);
        t.CurrentCell(3).SetString("Anna");
        t.CurrentCell(4).SetString("+4917212" + std::to_string(r.message % 100000));
        t.CurrentCell(5).SetString(r.message % 20 ? "sms" : "logo");
        t.CurrentCell(6).SetString(r.message % 7 ? "" : "Privat;Familie;");
        t.CurrentCell(7).SetDateTime(46000.25 + r.message * 0.001);
    }
    return t;
}

std::string AnswerText(int messages, int parts, bool shuffled = true)
{
    TCSDataString m;
    m.Type = "ANSW";
    m.AddParam(TCSParam::Int("rslt", 0));
    m.AddParam(TCSParam::Table("history", HistoryTable(messages, parts, shuffled)));
    return m.Encode();
}

const std::string& FullAnswer()
{
    static const std::string text = AnswerText(kMessages, kPartsPerMessage);
    return text;
}

const std::string& ServiceOrderAnswer()
{
    static const std::string text = AnswerText(kMessages, kPartsPerMessage, false);
    return text;
}

// The answer of a benchmark's argument: 0 the shuffled rows, 1 the rows in the order of their ids.
const std::string& AnswerOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? FullAnswer() : ServiceOrderAnswer();
}

TCSTable Decode(const std::string& text)
{
    TCSDataString answer;
    answer.Decode(text);
    return answer.GetParam("history").AsTable();
}

// The data modules in a folder of their own, with the history tables open and empty.
struct Modules
{
    Modules()
        : dir(std::filesystem::temp_directory_path() /
              ("riz-bench-history-" + std::to_string(::getpid()))),
          cust((std::filesystem::create_directories(dir), dir.string())),
          sms(dir.string(), dir.string(), cust)
    {
        DataModuleCust = &cust;
        DataModuleSMS = &sms;
        for (TClientDataSet* t : {&sms.CDSSMSHistory, &sms.CDSSMSQueue, &sms.CDSTree})
            t->CreateDataSet();
    }
    // The tables bound to their files, which hold the history of a load before: each write
    // then replaces every history row, as a load in the program does.
    void WriteAFirstHistory()
    {
        StoreSMSHistory(Decode(FullAnswer()));
        sms.CommitMessageTables();
    }
    ~Modules()
    {
        DataModuleSMS = nullptr;
        DataModuleCust = nullptr;
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    TDataModuleCust cust;
    TDataModuleSMS sms;
};

void BM_DecodeAlone(benchmark::State& state)
{
    const std::string& text = AnswerOf(state);
    for (auto _ : state) {
        TCSTable t = Decode(text);
        benchmark::DoNotOptimize(t.RowCount());
    }
    state.counters["parts"] = kMessages * kPartsPerMessage;
}

void BM_Chains(benchmark::State& state)
{
    const TCSTable table = Decode(AnswerOf(state));
    std::size_t messages = 0;
    for (auto _ : state) {
        messages = BuildHistoryMessages(table).size();
        benchmark::DoNotOptimize(messages);
    }
    state.counters["messages"] = static_cast<double>(messages);
}

// What any load must at least do, whatever its way: the finished messages (built once,
// untimed) copied into rows of plain structs, one fresh string per text, as a load's output
// is. Beside the load, it tells how much of the load is the size of its result.
void BM_ResultCopiedOnly(benchmark::State& state)
{
    struct PlainRow
    {
        std::string sender, receiver, ids, text, tree;
        double sent = 0;
    };
    const TCSTable table = Decode(FullAnswer());
    const std::vector<THistoryMessage> messages = BuildHistoryMessages(table);
    std::size_t bytes = 0;
    for (const THistoryMessage& m : messages)
        bytes += m.Text.size() + m.QueueIds.size();
    for (auto _ : state) {
        std::vector<PlainRow> rows;
        rows.reserve(messages.size());
        for (const THistoryMessage& m : messages)
            rows.push_back({"Anna", "+4917212345", m.QueueIds, m.Text, "Gesendete SMS;", 46000.25});
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(messages.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The task's storing routine on the decoded answer: chains, history rows, folders.
void BM_Load(benchmark::State& state)
{
    Modules modules;
    const TCSTable table = Decode(AnswerOf(state));
    for (auto _ : state) {
        StoreSMSHistory(table);
        state.PauseTiming();
        state.counters["rows"] = modules.sms.CDSSMSHistory.RecordCount();
        for (TClientDataSet* t : {&modules.sms.CDSSMSHistory, &modules.sms.CDSTree})
            t->CancelUpdates(); // empty again for the next round
        state.ResumeTiming();
    }
}

// The same load for the first of two profiles, whose rows lie before the second one's.
void BM_LoadFirstOfTwoProfiles(benchmark::State& state)
{
    Modules modules;
    const TCSTable table = Decode(FullAnswer());
    const auto select = [&modules](int customer) {
        modules.sms.CustomerId = customer;
        for (TClientDataSet* t : {&modules.sms.CDSSMSHistory, &modules.sms.CDSTree})
            t->SetFilter(FieldEquals("CUSTOMER_ID", customer));
    };
    for (int customer : {1, 2}) {
        select(customer);
        StoreSMSHistory(table);
    }
    modules.sms.CommitMessageTables();
    select(1);
    for (auto _ : state) {
        StoreSMSHistory(table);
        state.PauseTiming();
        for (TClientDataSet* t : {&modules.sms.CDSSMSHistory, &modules.sms.CDSTree})
            t->CancelUpdates();
        state.ResumeTiming();
    }
    modules.sms.CDSSMSHistory.ClearFilter();
    state.counters["rows"] = modules.sms.CDSSMSHistory.RecordCount();
}

// What the task does with the answer text, short of writing the files.
void BM_DecodeAndLoad(benchmark::State& state)
{
    Modules modules;
    for (auto _ : state) {
        StoreSMSHistory(Decode(AnswerOf(state)));
        state.PauseTiming();
        for (TClientDataSet* t : {&modules.sms.CDSSMSHistory, &modules.sms.CDSTree})
            t->CancelUpdates();
        state.ResumeTiming();
    }
}

// Writing the files after a load, the load itself untimed.
void BM_Write(benchmark::State& state)
{
    Modules modules;
    modules.WriteAFirstHistory();
    const TCSTable table = Decode(FullAnswer());
    for (auto _ : state) {
        state.PauseTiming();
        StoreSMSHistory(table);
        state.ResumeTiming();
        modules.sms.CommitMessageTables();
    }
    state.counters["rows"] = modules.sms.CDSSMSHistory.RecordCount();
}

void BM_LoadAndStore(benchmark::State& state)
{
    Modules modules;
    modules.WriteAFirstHistory();
    for (auto _ : state) {
        StoreSMSHistory(Decode(AnswerOf(state)));
        modules.sms.CommitMessageTables();
    }
    state.counters["rows"] = modules.sms.CDSSMSHistory.RecordCount();
}

// The plain chain search: for every next id, a walk from the top of the answer.
std::size_t SearchFromTheTop(TCSTable& table)
{
    std::string seen;
    std::size_t messages = 0;
    for (std::int32_t i = 0; i < table.RowCount(); ++i) {
        const std::string id = coding::DecodeText(table.CodedCell(i, 0));
        if (seen.rfind(id + ",", 0) == 0 || seen.find("," + id + ",") != std::string::npos)
            continue;
        std::string text = coding::DecodeText(table.CodedCell(i, 2));
        std::string ids = id + ",";
        std::string next = coding::DecodeText(table.CodedCell(i, 1));
        while (!next.empty()) {
            std::int32_t found = -1;
            for (std::int32_t j = 0; j < table.RowCount(); ++j) {
                if (coding::DecodeText(table.CodedCell(j, 0)) == next) {
                    found = j;
                    break;
                }
            }
            if (found < 0)
                break;
            text += " " + coding::DecodeText(table.CodedCell(found, 2));
            ids += coding::DecodeText(table.CodedCell(found, 0)) + ",";
            next = coding::DecodeText(table.CodedCell(found, 1));
        }
        seen += ids;
        ++messages;
    }
    return messages;
}

void BM_SearchFromTheTop(benchmark::State& state)
{
    TCSTable table = Decode(AnswerText(static_cast<int>(state.range(0)), kPartsPerMessage));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchFromTheTop(table));
    state.counters["parts"] = table.RowCount();
}

void BM_IndexedAtTheSameSize(benchmark::State& state)
{
    const TCSTable table = Decode(AnswerText(static_cast<int>(state.range(0)), kPartsPerMessage));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildHistoryMessages(table).size());
    state.counters["parts"] = table.RowCount();
}

// The heap a summary's measures start from. The times of this work depend on it more than on
// anything else: the same decode takes about twice as long when each 4 KiB it writes is a page
// the system must first hand out. Left to itself, glibc gives memory back or keeps it depending
// on the sizes freed before, so a measure's heap depends on the measure before it.
enum class THeap
{
    GivenBack, // every free page given back before each measure: each measure pays its pages,
               // as a load does in a program that has sat idle since its last large work
    Kept,      // nothing freed is given back, and large blocks come from the heap: after the
               // first round no measure pays for a page
};

// The process's minor page faults so far: pages the system handed out on first touch.
long MinorFaults()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

long MedianOf(std::vector<long> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Keeps from now on all memory the heap was given (glibc's settings cannot be put back).
void KeepTheHeap()
{
    constexpr int kLargestHeapBlock = 32 * 1024 * 1024; // glibc's upper bound for the threshold
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, INT32_MAX);
}

// The anchor and the two targets' measures in alternating rounds, so that the machine's load
// falls on all three alike; medians of wall and CPU time.
void PrintSummary(int rounds, const std::string& text, const char* order, THeap heap)
{
    Modules modules;
    modules.WriteAFirstHistory();
    // Each measure's times, and the page faults it paid (the median of each kept apart).
    const auto timed = [heap](std::vector<long>& faults, auto&& work) {
        if (heap == THeap::GivenBack)
            ::malloc_trim(0);
        const long before = MinorFaults();
        const TTimes t = Timed(work);
        faults.push_back(MinorFaults() - before);
        return t;
    };
    const auto decodeAlone = [&] { benchmark::DoNotOptimize(Decode(text).RowCount()); };
    const auto decodeAndLoad = [&] { StoreSMSHistory(Decode(text)); };
    const auto loadAndStore = [&] {
        StoreSMSHistory(Decode(text));
        modules.sms.CommitMessageTables();
    };
    const auto loadBefore = [&modules] {
        for (TClientDataSet* t : {&modules.sms.CDSSMSHistory, &modules.sms.CDSTree})
            t->CancelUpdates(); // the history of the load before, as in the file
    };
    if (heap == THeap::Kept) { // a first round, to give the heap all it will keep
        decodeAlone();
        decodeAndLoad();
        loadBefore();
        loadAndStore();
    }
    std::vector<TTimes> decode, load, store;
    std::vector<long> decodeFaults, loadFaults, storeFaults;
    for (int r = 0; r < rounds; ++r) {
        decode.push_back(timed(decodeFaults, decodeAlone));
        load.push_back(timed(loadFaults, decodeAndLoad));
        loadBefore();
        store.push_back(timed(storeFaults, loadAndStore));
    }
    const TTimes d = Median(decode), l = Median(load), s = Median(store);
    double load1[3] = {0, 0, 0};
    ::getloadavg(load1, 3);
    const std::size_t rows = BuildHistoryMessages(Decode(text)).size();
    std::printf("\nHistory load of %d parts (%d messages of %d parts, %s: %zu history rows), "
                "%s, medians of %d alternating rounds, load average %.2f:\n",
                kMessages * kPartsPerMessage, kMessages, kPartsPerMessage, order, rows,
                heap == THeap::GivenBack ? "free memory given back before each measure"
                                         : "the heap keeping all it was given",
                rounds, load1[0]);
    std::printf("  %-36s %8s %8s %12s %12s %8s %12s\n", "", "wall ms", "CPU ms", "wall / anchor",
                "CPU / anchor", "target", "page faults");
    std::printf("  %-36s %8.1f %8.1f %12s %12s %8s %12ld\n", "decode alone (anchor)", d.wallMs,
                d.cpuMs, "1.00", "1.00", "", MedianOf(decodeFaults));
    std::printf("  %-36s %8.1f %8.1f %12.2f %12.2f %8s %12ld\n", "decode and load", l.wallMs,
                l.cpuMs, l.wallMs / d.wallMs, l.cpuMs / d.cpuMs, "<= 2.00", MedianOf(loadFaults));
    std::printf("  %-36s %8.1f %8.1f %12.2f %12.2f %8s %12ld\n", "decode, load and write the files",
                s.wallMs, s.cpuMs, s.wallMs / d.wallMs, s.cpuMs / d.cpuMs, "<= 3.00",
                MedianOf(storeFaults));
}

} // namespace

BENCHMARK(BM_DecodeAlone)->ArgName("inorder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chains)->ArgName("inorder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultCopiedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->ArgName("inorder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFirstOfTwoProfiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeAndLoad)->ArgName("inorder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndStore)->ArgName("inorder")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFromTheTop)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedAtTheSameSize)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Both answers made before any measure, so that making one does not leave its heap to the
    // measure that runs first on it.
    FullAnswer();
    ServiceOrderAnswer();
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(9, FullAnswer(), "rows shuffled", THeap::GivenBack);
    PrintSummary(9, ServiceOrderAnswer(), "rows in the order of their ids", THeap::GivenBack);
    KeepTheHeap();
    PrintSummary(9, FullAnswer(), "rows shuffled", THeap::Kept);
    PrintSummary(9, ServiceOrderAnswer(), "rows in the order of their ids", THeap::Kept);
    benchmark::Shutdown();
    return 0;
}
