#pragma once

#include <fstream>
#include <string>

namespace riz::test {

// Whether a file whose path contains fragment (say "/libcurl.so") is mapped into this process:
// the tests' way to see that a library loaded on first use was not loaded yet.
inline bool Mapped(const std::string& fragment)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

} // namespace riz::test
