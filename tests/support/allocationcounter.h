#pragma once
// Counts the bytes the program holds through operator new, for tests that bound what a piece of
// code holds. The counting operator new lives in allocationcounter.cpp: add that file to the
// sources of one test executable, which then counts every allocation of its own code and of
// the libraries' C++ code (not malloc itself).
#include <cstddef>

namespace riz::test {

// The bytes held now, and the most held since the last ResetAllocationPeak.
std::size_t AllocatedBytes();
std::size_t AllocationPeak();
void ResetAllocationPeak();

// The most a piece of work held beyond what was held when it began.
template <typename F> std::size_t PeakAllocationOf(F&& work)
{
    const std::size_t before = AllocatedBytes();
    ResetAllocationPeak();
    work();
    const std::size_t peak = AllocationPeak();
    return peak > before ? peak - before : 0;
}

} // namespace riz::test
