#pragma once

#include "platform/modalhook.h"

#include <string>
#include <vector>

namespace riz::test {

// The texts of the prompts of one kind ("error", "info", "question" ...) asked so far.
inline std::vector<std::string> Shown(const std::string& kind)
{
    std::vector<std::string> out;
    for (const auto& r : ModalHook::History())
        if (r.kind == kind)
            out.push_back(r.text);
    return out;
}

} // namespace riz::test
