/*
 * Reads a file the user named, whole, into a string. ReadUserFileHere opens it without waiting,
 * uses fstat to refuse anything but a regular file within the cap, then reads to the end, growing
 * the buffer as it goes. ReadUserFile runs that on another thread through WaitOffThread and gets
 * the result and bytes back through a shared pair. DropNulBytes strips NUL bytes with one
 * erase-remove pass.
 */
#include "platform/userfile.h"

#include "platform/eventturns.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace riz {

TUserFileRead ReadUserFileHere(const std::string& path, std::int64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // Without O_NONBLOCK, opening a pipe waits until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return TUserFileRead::CannotOpen;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return TUserFileRead::CannotOpen;
    // A folder counts as CannotOpen; a pipe, device or socket counts as NotAFile.
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? TUserFileRead::CannotOpen : TUserFileRead::NotAFile;
    if (st.st_size > maxBytes)
        return TUserFileRead::TooLarge;
    // Once the file is known to be regular, the flag is cleared so reads block as usual; if
    // F_GETFL fails, the flag stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The size is a hint: the file may grow or shrink while it is read.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > static_cast<std::size_t>(maxBytes)) {
                bytes.clear();
                return TUserFileRead::TooLarge;
            }
            // The cap is maxBytes + 1, so a file that keeps growing fills that and is refused. For
            // example, with maxBytes 100 and size 10 the buffer goes 11, then 101; when 101 are
            // used the check above returns TooLarge.
            bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096,
                                               static_cast<std::size_t>(maxBytes) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return TUserFileRead::CannotOpen;
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > static_cast<std::size_t>(maxBytes)) {
        bytes.clear();
        return TUserFileRead::TooLarge;
    }
    bytes.resize(used);
    return TUserFileRead::Read;
}

TUserFileRead ReadUserFile(const std::string& path, std::int64_t maxBytes, std::string& bytes,
                           const std::function<bool()>& keepGoing)
{
    bytes.clear();
    // The lambda holds its own reference to the result, so its storage does not depend on this
    // frame.
    auto read = std::make_shared<std::pair<TUserFileRead, std::string>>();
    if (!WaitOffThread([read, path,
                        maxBytes] { read->first = ReadUserFileHere(path, maxBytes, read->second); },
                       keepGoing))
        return TUserFileRead::Cancelled;
    bytes = std::move(read->second);
    return read->first;
}

void DropNulBytes(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
}

} // namespace riz
