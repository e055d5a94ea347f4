// The ringtone preview of a 30-second tune at 22050 Hz, 16 bit, side by side with its anchor,
// a plain loop writing the same number of samples of std::sin into a buffer of the same size.
//  - make_wave: MakeWave of the parsed tune (synthesis of every note with its envelope);
//  - parse_and_make_wave: the same from the text, as a click on a ringtone does it;
//  - the counters: the allocations made while building the wave and the bytes of its buffer
//    (one block, sized before the first sample is written).
#include "media/nokiaringtone.h"
#include "media/wave.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace riz;

namespace {

constexpr int kRate = 22050;

// 60 quarter notes at tempo 120: 30,000 ms, over two octaves, with pauses and dotted notes.
std::string ThirtySecondTune()
{
    const char* bars[] = {"c,e,g,c6", "h,g,d,p", "a,f,c,a", "8g,8a,4h.,8c6,4d6", "e6,d6,c6,p"};
    std::string text = "Bench:d=4,o=5,b=120:";
    for (int i = 0; i < 15; ++i) {
        text += bars[i % 5];
        text += i < 14 ? "," : "";
    }
    return text;
}

void BM_SinLoopAnchor(benchmark::State& state)
{
    const int samples = kRate * 30;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(samples) * 2 + 118);
    for (auto _ : state) {
        std::uint8_t* out = buffer.data() + 44;
        const double step = 2 * std::numbers::pi * 1760.0 / kRate;
        for (int i = 0; i < samples; ++i) {
            const auto v = static_cast<std::int32_t>(std::sin(step * i) * 32767);
            out[0] = static_cast<std::uint8_t>(v & 0xFF);
            out[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
            out += 2;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = samples;
}

void BM_MakeWave(benchmark::State& state)
{
    const TNokiaRingTone tone(ThirtySecondTune());
    long allocations = 0;
    std::size_t bytes = 0;
    int samples = 0;
    for (auto _ : state) {
        const long before = g_allocations.load();
        auto wave = MakeWave(tone, kRate, true);
        allocations = g_allocations.load() - before;
        bytes = wave->Size();
        samples = (wave->WritePosition() - TWave::kHeaderSize) / 2;
        benchmark::DoNotOptimize(wave->Data());
    }
    state.counters["samples"] = samples;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["buffer_bytes"] = static_cast<double>(bytes);
}

void BM_ParseAndMakeWave(benchmark::State& state)
{
    const std::string text = ThirtySecondTune();
    for (auto _ : state) {
        const TNokiaRingTone tone(text);
        auto wave = MakeWave(tone, kRate, true);
        benchmark::DoNotOptimize(wave->Data());
    }
}

} // namespace

BENCHMARK(BM_SinLoopAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMakeWave)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
