// Protocol costs side by side with their anchors:
//  - a 10,000-row history answer as a tagged message against the same rows as JSON
//    (RapidJSON and nlohmann-json DOM parse and write);
//  - the cipher against OpenSSL's Blowfish ECB, the digest against OpenSSL's SHA-1;
//  - one whole request envelope;
//  - answers of many small parameters (150,000 in 1.5 MB, and 64 MB of them) against a
//    RapidJSON DOM parse of an object with the same members.
#include "protocol/csdatastring.h"
#include "protocol/cstable.h"
#include "protocol/digest.h"
#include "protocol/servicekey.h"
#include "protocol/zkcrypt.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/blowfish.h>
#include <openssl/sha.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

using namespace riz;

namespace {

constexpr int kRows = 10000;

struct HistoryRow
{
    std::string queueId, nextQueueId, text, sender, receiver, smsType, tree, sentDate;
};

// Builds the rows once, on the first call, and returns the same vector afterwards, so building
// them never lands in a timed loop. Values vary with i. For example, i = 2 gives queue id
// "100002", an empty next id (since i % 3 == 2), "sms" (since i % 7 != 0), an empty tree (since i
// % 5 != 0) and seconds 12 in the date.
const std::vector<HistoryRow>& Rows()
{
    static std::vector<HistoryRow> rows = [] {
        std::vector<HistoryRow> r;
        r.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            // The text holds angle brackets and a backslash, characters that both JSON and the
            // tagged framing (see ManyParamsAnswer) give meaning to, so both encoders meet text
            // that needs escaping.
            r.push_back({std::to_string(100000 + i), i % 3 == 2 ? "" : std::to_string(100001 + i),
                         "Hallo Anna, wir treffen uns um " + std::to_string(i % 24) +
                             " Uhr am Bahnhof. Bis gleich! <Gruss> \\o/",
                         "Max", "+491701234" + std::to_string(i % 1000), i % 7 ? "sms" : "logo",
                         i % 5 ? "" : "Privat;Freunde;",
                         "2026-12-11 09:15:" + std::to_string(10 + i % 50)});
        }
        return r;
    }();
    return rows;
}

// Index i names the cell filled from the i-th HistoryRow field, in EncodeThroughTable,
// EncodeThroughWriter and the benchmarks' eight-column loops alike; JsonAnswer uses the same keys.
const std::vector<std::string>& HistoryColumns()
{
    static const std::vector<std::string> names = {
        "queue_id", "next_queue_id", "text", "sender", "receiver", "sms_type", "tree", "sent_date"};
    return names;
}

// The answer built as a table of cells, the way a caller fills a TCSTable, and encoded.
void EncodeThroughTable(TCSDataString& m)
{
    TCSTable t;
    // The count is set before the loop below names columns 0 to 7.
    t.SetColumnCount(8);
    for (int i = 0; i < 8; ++i)
        t.ColumnName(i) = HistoryColumns()[static_cast<size_t>(i)];
    for (const HistoryRow& r : Rows()) {
        // Starts a new row, which CurrentCell then addresses, so all eight cells below land in it.
        t.AddRow();
        t.CurrentCell(0).SetString(r.queueId);
        t.CurrentCell(1).SetString(r.nextQueueId);
        t.CurrentCell(2).SetString(r.text);
        t.CurrentCell(3).SetString(r.sender);
        t.CurrentCell(4).SetString(r.receiver);
        t.CurrentCell(5).SetString(r.smsType);
        t.CurrentCell(6).SetString(r.tree);
        // The date is assigned to Value directly rather than through SetString.
        // EncodeThroughWriter matches this with AddCoded, and BM_TaggedWriteHistory requires the
        // two texts to be identical.
        t.CurrentCell(7).Value = r.sentDate;
    }
    // EncodeThroughWriter adds its parameters in the same order, which the identical-text check in
    // BM_TaggedWriteHistory depends on.
    m.AddParam(TCSParam("rslt", 0));
    m.AddParam(TCSParam("history", t));
    // Fills m.Text, which TaggedAnswer and the benchmarks read.
    m.Encode();
}

// The same answer written row by row with the table writer, as the service writes it.
void EncodeThroughWriter(TCSDataString& m)
{
    // The writer takes the column names up front, then cells in row-major order, eight per row in
    // HistoryColumns order; Finish turns them into the parameter named "history".
    TCSTableWriter w(HistoryColumns());
    for (const HistoryRow& r : Rows()) {
        w.AddText(r.queueId);
        w.AddText(r.nextQueueId);
        w.AddText(r.text);
        w.AddText(r.sender);
        w.AddText(r.receiver);
        w.AddText(r.smsType);
        w.AddText(r.tree);
        w.AddCoded(r.sentDate);
    }
    m.AddParam(TCSParam("rslt", 0));
    m.AddParam(w.Finish("history"));
    m.Encode();
}

// Built once per benchmark, before its timed loop, so only decoding is measured.
std::string TaggedAnswer()
{
    TCSDataString m;
    EncodeThroughTable(m);
    return m.Text;
}

std::string JsonAnswer()
{
    nlohmann::json j;
    j["rslt"] = 0;
    // arr refers to the member inside j, so rows pushed through it become part of the answer.
    auto& arr = j["history"] = nlohmann::json::array();
    for (const HistoryRow& r : Rows())
        arr.push_back({{"queue_id", r.queueId},
                       {"next_queue_id", r.nextQueueId},
                       {"text", r.text},
                       {"sender", r.sender},
                       {"receiver", r.receiver},
                       {"sms_type", r.smsType},
                       {"tree", r.tree},
                       {"sent_date", r.sentDate}});
    // With nlohmann's default object type, a map, dump writes each row's keys in alphabetical
    // order, not in the order given above.
    return j.dump();
}

// Decoding pairs, each like with like: the message, the table and every cell's text read in
// place (what the history load does with DecodedTextView) against RapidJSON's DOM read through
// its strings' pointers and lengths; and every cell copied out as a std::string (AsString)
// against RapidJSON's DOM with each string copied out likewise.
void TaggedDecodeHistory(benchmark::State& state, bool copies)
{
    const std::string text = TaggedAnswer();
    // Handed to DecodedTextView for every cell; declared outside the loop so it keeps its capacity
    // between calls.
    std::string scratch;
    for (auto _ : state) {
        TCSDataString m;
        m.Decode(text);
        const TCSTable t = m.GetParam("history").AsTable();
        // Summing the lengths gives DoNotOptimize a result that depends on every cell, so no
        // decoding step can be dropped.
        size_t total = 0;
        // Each iteration visits every row's eight cells, 80,000 in all for kRows = 10,000.
        for (int i = 0; i < t.RowCount(); ++i)
            for (int c = 0; c < 8; ++c)
                total += copies ? coding::DecodeText(t.CodedCell(i, c)).size()
                                : coding::DecodedTextView(t.CodedCell(i, c), scratch).size();
        benchmark::DoNotOptimize(total);
    }
    // Throughput counts each format's own input, and the tagged and JSON texts differ in length;
    // the "bytes" counter records that length so the two sizes can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void RapidJsonDomParseHistory(benchmark::State& state, bool copies)
{
    const std::string text = JsonAnswer();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str(), text.size());
        size_t total = 0;
        // Every member value is a string, because every HistoryRow field is one, which GetString
        // and GetStringLength require.
        for (const auto& row : d["history"].GetArray())
            for (const auto& m : row.GetObject())
                total += copies ? std::string(m.value.GetString(), m.value.GetStringLength()).size()
                                : m.value.GetStringLength();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Each wrapper registers one variant of the shared routine under its own name; false reads in
// place, true copies every cell.
void BM_TaggedDecodeHistory(benchmark::State& state)
{
    TaggedDecodeHistory(state, false);
}
BENCHMARK(BM_TaggedDecodeHistory)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomParseHistory(benchmark::State& state)
{
    RapidJsonDomParseHistory(state, false);
}
BENCHMARK(BM_RapidJsonDomParseHistory)->Unit(benchmark::kMillisecond);

void BM_TaggedDecodeHistoryCopies(benchmark::State& state)
{
    TaggedDecodeHistory(state, true);
}
BENCHMARK(BM_TaggedDecodeHistoryCopies)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomParseHistoryCopies(benchmark::State& state)
{
    RapidJsonDomParseHistory(state, true);
}
BENCHMARK(BM_RapidJsonDomParseHistoryCopies)->Unit(benchmark::kMillisecond);

void BM_NlohmannDomParseHistory(benchmark::State& state)
{
    const std::string text = JsonAnswer();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        size_t total = 0;
        // get_ref needs each value to be a string, which holds because every row field is text.
        for (const auto& row : j["history"])
            for (const auto& v : row)
                total += v.get_ref<const std::string&>().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDomParseHistory)->Unit(benchmark::kMillisecond);

// Encoding pairs, each like with like: the answer through a table of cells against a RapidJSON
// document built from the rows and then written; the answer written row by row against
// RapidJSON's writer fed the rows. No side copies its finished text.
void BM_TaggedEncodeHistory(benchmark::State& state)
{
    // A fresh message per iteration, so building the table, adding parameters and Encode are all
    // inside the timing.
    for (auto _ : state) {
        TCSDataString m;
        EncodeThroughTable(m);
        benchmark::DoNotOptimize(m.Text.data());
    }
}
BENCHMARK(BM_TaggedEncodeHistory)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomWriteHistory(benchmark::State& state)
{
    for (auto _ : state) {
        rapidjson::Document d;
        d.SetObject();
        auto& a = d.GetAllocator();
        rapidjson::Value history(rapidjson::kArrayType);
        for (const HistoryRow& r : Rows()) {
            rapidjson::Value row(rapidjson::kObjectType);
            const std::pair<const char*, const std::string*> f[] = {
                {"queue_id", &r.queueId},  {"next_queue_id", &r.nextQueueId},
                {"text", &r.text},         {"sender", &r.sender},
                {"receiver", &r.receiver}, {"sms_type", &r.smsType},
                {"tree", &r.tree},         {"sent_date", &r.sentDate}};
            // Keys go in through StringRef, which points at the string literals without copying
            // them; values are copied into the document's allocator by the Value constructor that
            // takes one.
            for (const auto& [k, v] : f)
                row.AddMember(
                    rapidjson::StringRef(k),
                    rapidjson::Value(v->c_str(), static_cast<rapidjson::SizeType>(v->size()), a),
                    a);
            // RapidJSON's PushBack moves row into the array, leaving row empty, so each pass
            // builds a new row object.
            history.PushBack(row, a);
        }
        d.AddMember("rslt", 0, a);
        d.AddMember("history", history, a);
        // A writer type of its own (the flag changes nothing for these rows): sharing the
        // writer's code with BM_RapidJsonWriteHistory changed how the compiler inlined it
        // there, and made that anchor 1.6 times slower.
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                          rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>
            w(sb);
        d.Accept(w);
        benchmark::DoNotOptimize(sb.GetString());
    }
}
BENCHMARK(BM_RapidJsonDomWriteHistory)->Unit(benchmark::kMillisecond);

void BM_TaggedWriteHistory(benchmark::State& state)
{
    {
        // Both paths run once before timing. If their texts differ, the benchmark reports an error
        // and times nothing, so the writer's speed is only reported for output identical to the
        // table path's.
        TCSDataString a, b;
        EncodeThroughTable(a);
        EncodeThroughWriter(b);
        if (a.Text != b.Text) {
            state.SkipWithError("the writer's answer differs from the table's");
            return;
        }
    }
    for (auto _ : state) {
        TCSDataString m;
        EncodeThroughWriter(m);
        benchmark::DoNotOptimize(m.Text.data());
    }
}
BENCHMARK(BM_TaggedWriteHistory)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWriteHistory(benchmark::State& state)
{
    for (auto _ : state) {
        rapidjson::StringBuffer sb;
        // Streams straight into the buffer with no DOM, the like-for-like anchor for the tagged
        // writer.
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        w.StartObject();
        w.Key("rslt");
        w.Int(0);
        w.Key("history");
        w.StartArray();
        for (const HistoryRow& r : Rows()) {
            w.StartObject();
            const std::pair<const char*, const std::string*> f[] = {
                {"queue_id", &r.queueId},  {"next_queue_id", &r.nextQueueId},
                {"text", &r.text},         {"sender", &r.sender},
                {"receiver", &r.receiver}, {"sms_type", &r.smsType},
                {"tree", &r.tree},         {"sent_date", &r.sentDate}};
            for (const auto& [k, v] : f) {
                w.Key(k);
                w.String(v->c_str(), static_cast<rapidjson::SizeType>(v->size()));
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        benchmark::DoNotOptimize(sb.GetString());
    }
}
BENCHMARK(BM_RapidJsonWriteHistory)->Unit(benchmark::kMillisecond);

void BM_NlohmannWriteHistory(benchmark::State& state)
{
    // JsonAnswer builds the nlohmann DOM and dumps it, so both steps are timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonAnswer());
}
BENCHMARK(BM_NlohmannWriteHistory)->Unit(benchmark::kMillisecond);

// 65,536 bytes: 16,384 32-bit words, taken in pairs by the cipher, or 8,192 eight-byte blocks for
// OpenSSL.
constexpr size_t kCipherBytes = 64 * 1024;

void BM_CipherEncryptBlocks(benchmark::State& state)
{
    TZKCrypt c;
    c.SetSessionKey({1, 2, 3, 4, 5});
    // The loop steps by two words, so the word count must be even; 16,384 is. Each iteration
    // encrypts the previous iteration's output in place.
    std::vector<std::uint32_t> data(kCipherBytes / 4, 0x5A5A5A5Au);
    for (auto _ : state) {
        for (size_t i = 0; i < data.size(); i += 2)
            c.EncryptBlock(data[i], data[i + 1]);
        // Makes the compiler treat the in-place writes to data as observed, so the loop cannot be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_CipherEncryptBlocks);

void BM_OpenSSLBlowfishEcb(benchmark::State& state)
{
    BF_KEY key;
    // The other fifteen bytes are zero-initialised, and all 20 bytes are passed to BF_set_key as
    // the key.
    const unsigned char k[20] = {1, 2, 3, 4, 5};
    BF_set_key(&key, 20, k);
    std::vector<unsigned char> data(kCipherBytes, 0x5A);
    for (auto _ : state) {
        for (size_t i = 0; i < data.size(); i += 8)
            BF_ecb_encrypt(&data[i], &data[i], &key, BF_ENCRYPT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_OpenSSLBlowfishEcb);

void BM_Digest(benchmark::State& state)
{
    const std::string data(kCipherBytes, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(TZKDigest::Of(data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_Digest);

void BM_OpenSSLSha1(benchmark::State& state)
{
    const std::string data(kCipherBytes, 'x');
    unsigned char out[20];
    for (auto _ : state) {
        // One-shot hash of the whole buffer into the 20-byte out.
        SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCipherBytes));
}
BENCHMARK(BM_OpenSSLSha1);

void BM_RequestEnvelope(benchmark::State& state)
{
    // Key setup and session key generation run once, outside the loop.
    TZKCrypt c(12345);
    c.SetPublicKey(kServicePublicExponent, kServiceModulus);
    c.SetMarker(kServiceMarker);
    c.GenerateSessionKey();
    TCSDataString m;
    m.Type = "RQST";
    m.Name = "GET_SMS_CREDITS";
    m.Ver = "1.00";
    m.ProgVer = "0.97.01";
    m.AddParam(TCSParam("email_address", "kunde@example.de"));
    m.AddParam(TCSParam("password", "geheim"));
    m.AddParam(TCSParam("my_version", "0.97.01"));
    // m.Encode() runs inside the loop, so each iteration times both encoding and EncryptRequest.
    for (auto _ : state)
        benchmark::DoNotOptimize(c.EncryptRequest(m.Encode(), 46000.5));
}
BENCHMARK(BM_RequestEnvelope)->Unit(benchmark::kMicrosecond);

// An answer of `count` small parameters "p<i>=x", and the same members as a JSON object.
std::string ManyParamsAnswer(int count)
{
    // rslt=0 counts as the first parameter and p1 to p(count-1) follow, each ended by "\p". For
    // example, count = 3 gives <ZK TYPE="ANSW">rslt=0\pp1=x\pp2=x\p</ZK>.
    std::string text = "<ZK TYPE=\"ANSW\">rslt=0\\p";
    // A parameter with a seven-digit index, "p1234567=x\p", takes 12 bytes, the largest size for
    // the counts used here.
    text.reserve(static_cast<size_t>(count) * 12 + 64);
    for (int i = 1; i < count; ++i) {
        text += 'p';
        text += std::to_string(i);
        text += "=x\\p";
    }
    return text + "</ZK>";
}

std::string ManyParamsJson(int count)
{
    // The same members as JSON. For example, count = 3 gives {"rslt":0,"p1":"x","p2":"x"}.
    std::string text = "{\"rslt\":0";
    text.reserve(static_cast<size_t>(count) * 14 + 16);
    for (int i = 1; i < count; ++i) {
        text += ",\"p";
        text += std::to_string(i);
        text += "\":\"x\"";
    }
    return text + "}";
}

// The parameter count whose answer is about 64 MB, the transport's cap.
int CountFor64MB()
{
    // 67,108,864 / 12 = 5,592,405 parameters. Indices shorter than seven digits take fewer than 12
    // bytes, so the answer ends up somewhat under 64 MB.
    return 64 * 1024 * 1024 / 12;
}

void BM_TaggedDecodeManyParams(benchmark::State& state)
{
    const std::string text = ManyParamsAnswer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TCSDataString m;
        m.Decode(text);
        // Only the parameter count is read, matching the JSON side, which reads only MemberCount.
        benchmark::DoNotOptimize(m.Params.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    // kIsIterationInvariantRate multiplies the size by the iterations and divides by elapsed time,
    // giving MB per second, and kInvert flips that to seconds per MB. For example, 64 MB at 2 s
    // per iteration gives 32 MB/s, reported as 0.03125.
    state.counters["s_per_MB"] = benchmark::Counter(
        static_cast<double>(text.size()) / (1024.0 * 1024.0),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Three iterations fixed per argument, since one pass over a 64 MB input already takes long.
BENCHMARK(BM_TaggedDecodeManyParams)
    ->Arg(150000)
    ->Arg(CountFor64MB())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_RapidJsonDomParseManyMembers(benchmark::State& state)
{
    const std::string text = ManyParamsJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(d.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.counters["s_per_MB"] = benchmark::Counter(
        static_cast<double>(text.size()) / (1024.0 * 1024.0),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RapidJsonDomParseManyMembers)
    ->Arg(150000)
    ->Arg(CountFor64MB())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
