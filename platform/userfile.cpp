#include "platform/userfile.h"

#include "platform/busywork.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace riz {

namespace {

// What the reading thread and the waiting caller share; the last of the two frees it.
struct TReading
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    TUserFileRead result = TUserFileRead::CannotOpen;
    std::string bytes;
};

TUserFileRead ReadWhole(const std::string& path, std::int64_t maxBytes, std::string& bytes)
{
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
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? TUserFileRead::CannotOpen : TUserFileRead::NotAFile;
    if (st.st_size > maxBytes)
        return TUserFileRead::TooLarge;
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

} // namespace

TUserFileRead ReadUserFile(const std::string& path, std::int64_t maxBytes, std::string& bytes,
                           const std::function<bool()>& keepGoing)
{
    bytes.clear();
    auto reading = std::make_shared<TReading>();
    std::thread([reading, path, maxBytes] {
        std::string read;
        const TUserFileRead result = ReadWhole(path, maxBytes, read);
        const std::lock_guard<std::mutex> hold(reading->lock);
        reading->result = result;
        reading->bytes = std::move(read);
        reading->finished = true;
        reading->done.notify_all();
    }).detach();

    const QCoreApplication* app = QCoreApplication::instance();
    const bool eventThread = app && QThread::currentThread() == app->thread();
    // The event loop runs while the file is read: nothing that changes the tables may start
    // from it meanwhile (a command of the command line).
    const TBusyWork busy;
    std::unique_lock<std::mutex> hold(reading->lock);
    for (;;) {
        if (reading->done.wait_for(hold, std::chrono::milliseconds(kWaitStepMs),
                                   [&] { return reading->finished; }))
            break;
        if (!eventThread)
            continue;
        hold.unlock();
        bool goOn = true;
        if (keepGoing)
            goOn = keepGoing();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        hold.lock();
        if (!goOn && !reading->finished)
            return TUserFileRead::Cancelled;
    }
    bytes = std::move(reading->bytes);
    return reading->result;
}

} // namespace riz
