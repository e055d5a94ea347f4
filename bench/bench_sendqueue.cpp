// A queue run against a riz-service process of this build. Side by side:
// - the client's work per sent queue row: the send flow's "Senden" of one stored message with
//   the send task run directly instead of through the runner's dialog (its start and animation
//   timers), so the row costs what the program does: resolving the receiver, the journal, the
//   request built and encrypted, the answer decrypted and stored, the history row, the three
//   table files written. The transport hands each answer over after its delivery timer
//   (100 ms), which is waiting, not work: the CPU time is the figure;
// - the anchor: one bare request of the same size, the very SEND_SMS text a row sends, as a
//   plain libcurl GET on a fresh connection (what the service and the loopback take);
// - the whole run of 200 stored messages through the real runner, as "Lager senden" runs it.
// RIZ_BENCH_TMP=/dev/shm keeps the disk's syncing out of the client's figures.
#include "bench/benchprogram.h"
#include "bench/benchservice.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulesms.h"
#include "platform/modalhook.h"
#include "platform/widgets/msgbox.h"
#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "protocol/servicekey.h"
#include "protocol/zkcrypt.h"
#include "sms/recipients.h"
#include "sms/sendflow.h"
#include "sms/smspage.h"
#include "tasks/apptaskcontext.h"
#include "tasks/communicationscreen.h"
#include "tasks/comtask.h"
#include "tasks/datacollectionencryption.h"
#include "tasks/taskfactory.h"

#include <QApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace riz;

namespace {

constexpr const char* kEmail = "bench@example.org";
constexpr const char* kText = "Guten Morgen, die Sitzung beginnt heute um zehn Uhr im Saal B.";
constexpr int kWholeRunRows = 200;

// The client as the program sets it up, over a folder of its own, pointed at the service.
struct TClient
{
    explicit TClient(int port) : program("sendqueue", kEmail, "+49 172 5555555")
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Edit();
        c.FieldByName("PASSWORD").SetAsString("geheim");
        c.FieldByName("CREDITS").SetAsInteger(2000000000);
        c.Post();
        DataModuleCust->LoginCustomer(kEmail);
        AppParam->ServerNames.SetServerList("127.0.0.1*;");
        AppParam->SetHttpPort(port);
        encryption = std::make_unique<TDataCollectionEncryption>(42u);
        DataCollectionEncryption = encryption.get();
        SetTaskContext(&context);
        RegisterAllTasks();
        screen = std::make_unique<TCommunicationScreen>();
        SetCommunicationScreen(screen.get());
        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
        book.Append();
        book.FieldByName("NAME").SetAsString("Kunde");
        book.FieldByName("CELL_PHONE").SetAsString("0171 1111111");
        book.Post();
        DataModuleAddresses->CommitAddressBook();
        // Every prompt is answered at once (the success box at the end of a run).
        ModalHook::SetUnattended(true, [](const ModalHook::Record& r) {
            std::fprintf(stderr, "unexpected %s prompt: %s\n", r.kind.c_str(), r.text.c_str());
        });
    }
    ~TClient()
    {
        flow.reset();
        SetCommunicationScreen(nullptr);
        screen.reset();
        SetTaskContext(nullptr);
        DataCollectionEncryption = nullptr;
    }
    void AddRows(int count)
    {
        TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
        for (int i = 0; i < count; ++i) {
            q.Append();
            q.FieldByName("QUEUE_ID").SetAsInteger(++lastId);
            q.FieldByName("SMS_SENDER").SetAsString("01725555555");
            q.FieldByName("RECEIVER").SetAsString("Kunde;");
            q.FieldByName("SMS_TEXT").SetAsString(kText);
            q.FieldByName("SEND_DATE").SetAsDateTime(0);
            q.FieldByName("DONT_SPLIT").SetAsBoolean(true);
            q.FieldByName("SEND_OPTION").SetAsString("sms");
            q.FieldByName("TREE").SetAsString("Gelagerte SMS;");
            q.Post();
        }
        DataModuleSMS->CommitMessageTables();
    }

    bench::TBenchProgram program;
    std::unique_ptr<TDataCollectionEncryption> encryption;
    TAppTaskContext context;
    std::unique_ptr<TCommunicationScreen> screen;
    TSMSPage page;
    TRecipients recipients{page};
    std::unique_ptr<TSendFlow> flow = std::make_unique<TSendFlow>(page, recipients);
    int lastId = 0;
};

// Runs a task without the runner's dialog: started at once, done when it reports.
int RunDirectly(int taskId, int& resultCode)
{
    std::unique_ptr<TComTask> task = CreateTask(taskId);
    QEventLoop loop;
    task->OnComTaskDone = [&](int, int code, int) {
        resultCode = code;
        loop.quit();
    };
    task->Start();
    loop.exec(); // sleeps until the transport's events come
    return 1;
}

void BM_QueueRowClientWork(benchmark::State& state)
{
    bench::ServiceChild service("sendqueue");
    TClient client(service.Port());
    TSendFlow::THooks hooks;
    hooks.RunTask = RunDirectly;
    client.flow->InstallHooks(hooks);
    for (auto _ : state) {
        state.PauseTiming();
        client.AddRows(1);
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        const std::string selection = std::to_string(client.lastId) + ",";
        state.ResumeTiming();
        client.flow->SendStoredMessages(selection);
    }
    if (!DataModuleSMS->CDSSMSQueue.IsEmpty())
        state.SkipWithError("a row was not sent");
    state.counters["history"] = DataModuleSMS->CDSSMSHistory.RecordCount();
}
BENCHMARK(BM_QueueRowClientWork)->Unit(benchmark::kMillisecond)->Iterations(50);

std::size_t Discard(char*, std::size_t size, std::size_t n, void*)
{
    return size * n;
}

// The SEND_SMS request of one row as the client encodes and encrypts it.
std::string RowRequestTarget(int port)
{
    TZKCrypt crypt(7);
    crypt.SetPublicKey(kServicePublicExponent, kServiceModulus);
    crypt.SetMarker(kServiceMarker);
    crypt.GenerateSessionKey();
    TCSDataString m;
    m.Type = "RQST";
    m.Name = "SEND_SMS";
    m.Ver = "1.01";
    m.ProgVer = "0.97.01";
    m.AddParam(TCSParam::Text("email_address", kEmail));
    m.AddParam(TCSParam::Text("password", "geheim"));
    m.AddParam(TCSParam::Text("sms_text", kText));
    m.AddParam(TCSParam::Text("sms_sender", "01725555555"));
    TCSTable receivers;
    receivers.SetColumnCount(2);
    receivers.ColumnName(0) = "receiver_id";
    receivers.ColumnName(1) = "receiver_number";
    receivers.AddRow();
    receivers.CurrentCell(0).SetInt(1);
    receivers.CurrentCell(1).SetString("+491711111111");
    m.AddParam(TCSParam::Table("receivers", receivers));
    m.AddParam(TCSParam::Int("dont_split", 1));
    m.AddParam(TCSParam::Int("free", 0));
    m.AddParam(TCSParam::Text("my_version", "0.97.01"));
    return "http://127.0.0.1:" + std::to_string(port) +
           "/VORaradi/VORaradi.dll/ZK?r=" + "0001------------0001------------" +
           crypt.EncryptRequest(m.Encode(), 46000.5 + std::rand() / 1e12);
}

void BM_BareRequestOfTheSameSize(benchmark::State& state)
{
    bench::ServiceChild service("sendqueue-anchor");
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // A fresh connection per request, as the client's transport opens one per request.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    std::size_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string url = RowRequestTarget(service.Port());
        size = url.size();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        state.ResumeTiming();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            state.SkipWithError("GET failed");
    }
    curl_easy_cleanup(easy);
    state.counters["url_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BareRequestOfTheSameSize)->Unit(benchmark::kMillisecond)->Iterations(50);

// "Lager senden" on 200 stored messages, through the runner's dialog as the program runs it.
void BM_WholeRunOf200(benchmark::State& state)
{
    bench::ServiceChild service("sendqueue-run");
    TClient client(service.Port());
    for (auto _ : state) {
        state.PauseTiming();
        client.AddRows(kWholeRunRows);
        ModalHook::PushAnswer("info", TMsgBox::mrOk);
        state.ResumeTiming();
        client.flow->BtnSendQueueClick();
    }
    if (!DataModuleSMS->CDSSMSQueue.IsEmpty())
        state.SkipWithError("rows were not sent");
    state.counters["rows"] = DataModuleSMS->CDSSMSHistory.RecordCount();
}
BENCHMARK(BM_WholeRunOf200)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
