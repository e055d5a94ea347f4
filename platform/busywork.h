#pragma once

namespace riz {

// Work of the program that lets the event loop run before it is done (an import taking
// thousands of contacts, between two of them): while one is alive, nothing that changes the
// same tables may start from the event loop, such as a command handed over by the command
// line. Held for the life of the work (RAII); nested work counts.
class TBusyWork final
{
public:
    TBusyWork() { ++s_depth; }
    ~TBusyWork() { --s_depth; }
    TBusyWork(const TBusyWork&) = delete;
    TBusyWork& operator=(const TBusyWork&) = delete;

    static bool Active() { return s_depth > 0; }

private:
    static inline int s_depth = 0;
};

} // namespace riz
