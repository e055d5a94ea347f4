// riz-service's memory under large requests, side by side with its anchor: 32 clients send an
// address book backup of nearly 1 MB all at once, against the same 32 requests sent one after
// the other. Each case runs a fresh riz-service process and reports its resident
// memory at rest, its peak (VmHWM) and what it keeps a second after the last answer, with the
// wall time of the 32 requests.
#include "bench/benchservice.h"
#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "protocol/serverenvelope.h"
#include "protocol/servicekey.h"
#include "protocol/zkcrypt.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace riz;

namespace {

constexpr int kClients = 32;
constexpr int kContacts = 7000;

// An address book backup of nearly 1 MB (7,000 contacts), the kind of request the cap on the
// request line is there for.
std::string LargeBackupTarget()
{
    TZKCrypt crypt(11);
    crypt.SetPublicKey(kServicePublicExponent, kServiceModulus);
    crypt.SetMarker(kServiceMarker);
    crypt.GenerateSessionKey();
    TCSDataString m;
    m.Type = "RQST";
    m.Name = "SAVE_SMS_ADDRESS_BOOK";
    m.Ver = "1.00";
    m.ProgVer = "0.97.01";
    m.AddParam(TCSParam::Text("email_address", "bench@example.org"));
    m.AddParam(TCSParam::Text("password", "geheim"));
    TCSTable book;
    const char* columns[] = {"name",       "email_address", "home_phone",       "office_phone",
                             "cell_phone", "birthday",      "distribution_list"};
    book.SetColumnCount(7);
    for (int c = 0; c < 7; ++c)
        book.ColumnName(c) = columns[c];
    for (int i = 0; i < kContacts; ++i) {
        const std::string n = std::to_string(i);
        book.AddRow();
        book.CurrentCell(0).SetString("Kontakt " + n);
        book.CurrentCell(1).SetString("k" + n + "@example.org");
        book.CurrentCell(2).SetString("030 " + n);
        book.CurrentCell(3).SetString("");
        book.CurrentCell(4).SetString("0172 " + std::to_string(1000000 + i));
        book.CurrentCell(5).SetDateTime(25000 + i % 9000);
        book.CurrentCell(6).SetString(i % 10 == 0 ? "Verein;" : "");
    }
    m.AddParam(TCSParam::Table("address_book", book));
    m.AddParam(TCSParam::Text("my_version", "0.97.01"));
    m.Encode();
    return std::string("/VORaradi/VORaradi.dll/ZK?r=") + kRequestPrefix +
           crypt.EncryptRequest(m.Text, 40000.5);
}

// One GET on a new connection; true for a 200 answer read to its end.
bool Fetch(int port, const std::string& target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string req =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        size_t sent = 0;
        while (sent < req.size()) {
            const ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        std::string answer;
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            answer.append(buf, static_cast<size_t>(n));
        ok = answer.rfind("HTTP/1.1 200", 0) == 0;
    }
    ::close(fd);
    return ok;
}

void Run(benchmark::State& state, bool together)
{
    static const std::string target = LargeBackupTarget();
    for (auto _ : state) {
        bench::ServiceChild service("memory");
        if (service.Port() <= 0) {
            state.SkipWithError("riz-service did not start");
            return;
        }
        while (!Fetch(service.Port(), "/VORaradi/VORaradi.dll/ECHO?test"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double rest = service.Megabytes("VmRSS");
        std::atomic<int> answered{0};
        const auto start = std::chrono::steady_clock::now();
        if (together) {
            std::vector<std::thread> clients;
            for (int i = 0; i < kClients; ++i)
                clients.emplace_back([&] { answered += Fetch(service.Port(), target) ? 1 : 0; });
            for (auto& t : clients)
                t.join();
        } else {
            for (int i = 0; i < kClients; ++i)
                answered += Fetch(service.Port(), target) ? 1 : 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["rest_mb"] = rest;
        state.counters["peak_mb"] = service.Megabytes("VmHWM");
        state.counters["kept_mb"] = service.Megabytes("VmRSS");
        state.counters["seconds"] = seconds;
        state.counters["answered"] = answered.load();
        state.counters["request_kb"] = static_cast<double>(target.size()) / 1024.0;
    }
}

void BM_LargeRequestsOneAfterTheOther(benchmark::State& state)
{
    Run(state, false);
}

void BM_LargeRequestsAllAtOnce(benchmark::State& state)
{
    Run(state, true);
}

} // namespace

BENCHMARK(BM_LargeRequestsOneAfterTheOther)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_LargeRequestsAllAtOnce)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
