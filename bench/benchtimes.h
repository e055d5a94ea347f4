#pragma once
// Wall and CPU times of one piece of work, and their medians over rounds, for the summaries that
// print a measure beside its anchor.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace riz::bench {

struct TTimes
{
    double wallMs = 0;
    double cpuMs = 0;
};

// The CPU time of the whole process, all threads.
inline double CpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time up to the end of the call; CPU time of the whole process up to a moment later: a
// table file's write leaves work on threads of its own (the replaced rows freed, the replaced
// file closed), which belongs to the write and must not fall into the next measure instead.
template <typename F> TTimes Timed(F&& f)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuMs();
    f();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return {wallMs, CpuMs() - cpu};
}

// The median wall time and the median CPU time, each of its own.
inline TTimes Median(std::vector<TTimes> runs)
{
    TTimes m;
    const std::size_t mid = runs.size() / 2;
    std::nth_element(runs.begin(), runs.begin() + mid, runs.end(),
                     [](const TTimes& a, const TTimes& b) { return a.wallMs < b.wallMs; });
    m.wallMs = runs[mid].wallMs;
    std::nth_element(runs.begin(), runs.begin() + mid, runs.end(),
                     [](const TTimes& a, const TTimes& b) { return a.cpuMs < b.cpuMs; });
    m.cpuMs = runs[mid].cpuMs;
    return m;
}

} // namespace riz::bench
