// The limits every fuzz target runs with unless its command line sets them. An input that runs
// longer than the time limit is a finding like a crash (libFuzzer's own default waits 20
// minutes, so slow inputs went unnoticed), and so is one that holds more memory than the limit.
#include <cstring>
#include <string>
#include <vector>

namespace {

// Seconds of one input. Generous for a Debug build with the sanitizers on a loaded machine: a
// reader's normal input takes milliseconds, a quadratic one seconds.
constexpr const char* kDefaults[] = {"-timeout=10", "-rss_limit_mb=2048", "-malloc_limit_mb=1024"};

bool Given(int argc, char** argv, const char* flag)
{
    const std::size_t name = std::strchr(flag, '=') - flag + 1; // "-timeout="
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, name) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    for (const char* flag : kDefaults)
        if (!Given(*argc, *argv, flag))
            args.push_back(const_cast<char*>(flag));
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}
