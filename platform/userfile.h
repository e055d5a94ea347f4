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
// Blocks the calling thread: for work that runs off the window's thread already.
TUserFileRead ReadUserFileHere(const std::string& path, std::int64_t maxBytes, std::string& bytes);

// ReadUserFileHere on a thread of its own (WaitOffThread, platform/eventturns.h), so that a slow
// file (a network share that hangs) never holds the window in a system call: the event loop
// runs meanwhile, keepGoing is asked and may stop the reading (Cancelled).
TUserFileRead ReadUserFile(const std::string& path, std::int64_t maxBytes, std::string& bytes,
                           const std::function<bool()>& keepGoing = {});

// Takes the NUL bytes out of an import file's text, in one pass. No text format the imports read
// (CSV, vCard, iCalendar) has them; where a damaged file or one saved as UTF-16 without a byte
// order mark holds them, they would reach the names and numbers of the book, invisible and
// never typed, or keep a line from being read.
void DropNulBytes(std::string& text);

} // namespace riz
