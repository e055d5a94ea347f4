#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace riz {

enum class TUserFileRead
{
    Read,
    CannotOpen, // missing, no permission, or the reading failed
    NotAFile,   // a pipe, a device, a socket or a folder
    TooLarge,   // more than the caller's cap
    Cancelled   // keepGoing said stop
};

// Reads a file the user named for an import (the window's file dialogs and the command line),
// whole, into bytes. Only a regular file is read: a pipe waits for a writer and a device may
// never end, so either would hold the program; they are refused before a byte is read. A file
// larger than maxBytes is refused (by its size, and again while reading, should it grow).
//
// The file is opened and read on a thread of its own, so that a slow file (a network share
// that hangs) never holds the calling thread in a system call. The caller waits for it; on the
// application's thread it lets the event loop run every kWaitStepMs meanwhile: keepGoing is
// called there (it lets the user interface run as it sees fit and says whether to go on);
// without one, the events that are not input are processed. Stopped, the reading thread is left
// to finish on its own and its bytes are dropped.
TUserFileRead ReadUserFile(const std::string& path, std::int64_t maxBytes, std::string& bytes,
                           const std::function<bool()>& keepGoing = {});

inline constexpr int kWaitStepMs = 20;

} // namespace riz
