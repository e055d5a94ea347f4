#pragma once
// A named pipe for tests of file reading: a thread of its own opens the pipe's writing end
// whenever a reader waits on it and closes it at once, so that code which opens or reads the
// pipe blocking is let go (it reads an empty file) instead of hanging the test.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace riz::test {

class TReleasedFifo
{
public:
    explicit TReleasedFifo(std::string path) : Path(std::move(path))
    {
        ::unlink(Path.c_str());
        Made = ::mkfifo(Path.c_str(), 0600) == 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                // Without a reader this fails at once (ENXIO).
                const int fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TReleasedFifo()
    {
        m_stop = true;
        m_thread.join();
        ::unlink(Path.c_str());
    }
    TReleasedFifo(const TReleasedFifo&) = delete;
    TReleasedFifo& operator=(const TReleasedFifo&) = delete;

    const std::string Path;
    bool Made = false;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace riz::test
