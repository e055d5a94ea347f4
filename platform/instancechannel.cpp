#include "platform/instancechannel.h"

#include "platform/trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace riz {
namespace {

// A connection that sends nothing does not keep its socket for long.
constexpr int kRequestTimeoutMs = 5000;
// Connections waiting to be taken while the event loop is busy.
constexpr int kBacklog = 16;
// A socket that cannot take a connection now (no free descriptor) is asked again after this.
constexpr int kAcceptPauseMs = 100;
constexpr size_t kReadChunk = 64 * 1024;

using SteadyClock = std::chrono::steady_clock;

// Whether the folder is the user's own, a real folder (no link) that nobody else may enter.
// With make (only for the program's own folder of sockets), a missing folder is made so and
// one of the user's own with a wider mode narrowed. False with the reason otherwise.
bool OwnerOnlyFolder(const std::string& folder, bool make, std::string& error)
{
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error =
            "the folder " + folder + " belongs to another user (" + std::to_string(st.st_uid) + ")";
        return false;
    }
    if ((st.st_mode & 077) != 0 && (!make || ::chmod(folder.c_str(), 0700) != 0)) {
        error = "the folder " + folder + " is open to other users";
        return false;
    }
    return true;
}

// The folder of sockets whose program folder's path is too long for a socket address:
// XDG_RUNTIME_DIR when it is the user's own folder as it should be, else a folder of the
// user's own in the temporary folder. A name of its own straight in the temporary folder could
// be taken first by another user, who would then receive the requests or keep the program from
// listening.
std::string SocketFolder()
{
    const std::string runtime = qgetenv("XDG_RUNTIME_DIR").toStdString();
    std::string error;
    if (!runtime.empty() && OwnerOnlyFolder(runtime, false, error))
        return runtime;
    return QDir::tempPath().toStdString() + "/riz-avivaze-" + std::to_string(::geteuid());
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// The address of a socket path; false when the path does not fit.
bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A descriptor closed when it goes out of scope.
class TFd final
{
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Who is at the other end of a connected local socket (for the listening side: who listened).
bool PeerCredentials(int fd, ucred& peer)
{
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer;
}

bool PeerIsOwner(int fd)
{
    ucred peer{};
    return PeerCredentials(fd, peer) && peer.uid == ::geteuid();
}

// One send or receive on a non-blocking socket, made again when a signal interrupts it: the
// bytes moved, 0 when the socket must be waited for, -1 at the other side's end or an error.
ssize_t Transfer(const std::function<ssize_t()>& call)
{
    for (;;) {
        const ssize_t n = call();
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

ssize_t SendSome(int fd, const std::string& data, size_t from)
{
    return Transfer(
        [&] { return ::send(fd, data.data() + from, data.size() - from, MSG_NOSIGNAL); });
}

ssize_t ReceiveSome(int fd, char* buffer, size_t size)
{
    return Transfer([&] { return ::recv(fd, buffer, size, 0); });
}

int RemainingMs(SteadyClock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
}

// Waits until the socket is ready for `events` or the deadline passes; a signal that
// interrupts the wait does not end it early.
bool WaitFor(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0)
            return true; // ready, or an error the next call reports
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Connects a non-blocking socket to a path; a listener whose queue is full is asked again
// until the deadline.
bool ConnectTo(int fd, const std::string& path, SteadyClock::time_point deadline)
{
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return false;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        switch (errno) {
        case EISCONN:
            return true; // an interrupted call went through meanwhile
        case EINTR:
            continue;
        case EAGAIN: {
            if (RemainingMs(deadline) == 0)
                return false;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min(10, RemainingMs(deadline))));
            continue;
        }
        case EINPROGRESS:
        case EALREADY: {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        default:
            return false;
        }
    }
}

// Whether another program that still runs listens on the socket at path. A socket nobody
// listens on any more (its program died) is not; nor one this process made itself.
bool AnotherProgramListens(const std::string& path)
{
    sockaddr_un address;
    TFd probe(NewSocket());
    if (probe.Get() < 0 || !SocketAddress(path, address))
        return false;
    if (::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno == EAGAIN; // a full queue is a listener; refused or unreachable is none
    ucred peer{};
    if (!PeerCredentials(probe.Get(), peer))
        return true;
    if (peer.pid == ::getpid())
        return false;
    if (peer.pid <= 0)
        return true; // a listener whose process cannot be seen from here
    // A program that died while a child of its still held the socket open.
    return ::kill(peer.pid, 0) == 0 || errno == EPERM;
}

// One caller: its request line is read, then its answer written, both as the socket allows.
class TConnection final : public QObject
{
public:
    TConnection(int fd, TInstanceServer& server)
        : QObject(&server), m_fd(fd), m_server(server), m_read(fd, QSocketNotifier::Read, this),
          m_write(fd, QSocketNotifier::Write, this)
    {
        m_write.setEnabled(false);
        connect(&m_read, &QSocketNotifier::activated, this, [this] { Readable(); });
        connect(&m_write, &QSocketNotifier::activated, this, [this] { Writable(); });
        // Only the request line has a time limit: the work it asks for may take long.
        m_requestTimer.setSingleShot(true);
        connect(&m_requestTimer, &QTimer::timeout, this, [this] {
            if (m_state == TState::Request)
                Finish();
        });
        m_requestTimer.start(kRequestTimeoutMs);
    }
    ~TConnection() override { CloseSocket(); }

    // The request is in, nothing is answered yet, and the caller has not closed its end.
    bool CallerWaiting() const
    {
        if (m_state != TState::Working || m_fd < 0)
            return false;
        pollfd p{m_fd, 0, 0};
        return ::poll(&p, 1, 0) == 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    void Answer(const std::string& answer)
    {
        if (m_state != TState::Working)
            return; // answered already, or the caller went
        if (answer.size() > static_cast<size_t>(TInstanceServer::kMaxAnswer)) {
            Trace("instance channel: answer of " + std::to_string(answer.size()) +
                  " bytes not sent, longer than the limit");
            Send("error\tanswer too long");
            return;
        }
        Send(answer);
    }

private:
    enum class TState
    {
        Request, // reading the request line
        Working, // the request is with the program
        Writing, // the answer goes out
        Done
    };

    void Readable()
    {
        char chunk[kReadChunk];
        for (;;) {
            const ssize_t n = ReceiveSome(m_fd, chunk, sizeof chunk);
            if (n == 0)
                return;
            if (n > 0) {
                if (m_state != TState::Request)
                    continue; // the request is in; anything more is not read
                m_request.append(chunk, static_cast<size_t>(n));
                if (TakeRequest())
                    return;
                continue;
            }
            // The end of the caller's data (or an error). A caller that closed only its
            // sending side after its request still waits for the answer.
            m_read.setEnabled(false);
            if (m_state == TState::Request || !CallerWaiting())
                Finish();
            return;
        }
    }

    // Takes the request line once it is in; true when reading stops here.
    bool TakeRequest()
    {
        const size_t end = m_request.find('\n');
        if (end == std::string::npos) {
            if (m_request.size() <= static_cast<size_t>(TInstanceServer::kMaxRequest))
                return false;
        }
        m_requestTimer.stop();
        if (end == std::string::npos || end > static_cast<size_t>(TInstanceServer::kMaxRequest)) {
            m_state = TState::Working;
            Send("error\trequest too long");
            return true;
        }
        const std::string request =
            QString::fromUtf8(m_request.data(), static_cast<qsizetype>(end)).toStdString();
        m_request = std::string();
        m_state = TState::Working;

        // The handlers may answer at once, or end the server (and this connection) in a loop
        // of their own.
        QPointer<TConnection> self(this);
        if (m_server.OnDeferredRequest) {
            TInstanceServer::TReply reply;
            reply.CallerWaiting = [self] { return self && self->CallerWaiting(); };
            reply.Answer = [self](const std::string& answer) {
                if (self)
                    self->Answer(answer);
            };
            if (m_server.OnDeferredRequest(request, reply))
                return true;
            if (!self)
                return true;
        }
        const std::string answer =
            m_server.OnRequest ? m_server.OnRequest(request) : std::string("error\tnot ready");
        if (self)
            Answer(answer);
        return true;
    }

    void Send(const std::string& answer)
    {
        m_state = TState::Writing;
        m_read.setEnabled(false);
        m_answer.reserve(answer.size() + 1);
        m_answer = answer;
        m_answer += '\n';
        m_written = 0;
        Writable();
    }

    void Writable()
    {
        while (m_written < m_answer.size()) {
            const ssize_t n = SendSome(m_fd, m_answer, m_written);
            if (n < 0)
                break; // the caller went
            if (n == 0) {
                m_write.setEnabled(true); // the rest as the caller reads
                return;
            }
            m_written += static_cast<size_t>(n);
        }
        Finish();
    }

    void CloseSocket()
    {
        m_read.setEnabled(false);
        m_write.setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    void Finish()
    {
        if (m_state == TState::Done)
            return;
        m_state = TState::Done;
        m_requestTimer.stop();
        CloseSocket();
        m_answer = std::string();
        m_request = std::string();
        deleteLater();
    }

    int m_fd;
    TInstanceServer& m_server;
    QSocketNotifier m_read;
    QSocketNotifier m_write;
    QTimer m_requestTimer;
    TState m_state = TState::Request;
    std::string m_request;
    std::string m_answer;
    size_t m_written = 0;
};

// Binds and listens on path, made in a private folder beside it and moved into place, so the
// socket is never reachable with a mode wider than the owner's.
bool BindOwnerOnly(int fd, const std::string& path, std::string& error)
{
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string privateFolder = folder + "/.rizXXXXXX";
    if (!::mkdtemp(privateFolder.data())) {
        error = "cannot make a folder beside the socket: " + ErrorText(errno);
        return false;
    }
    const std::string made = privateFolder + "/s";
    const auto step = [&error](bool done, const std::string& what) {
        if (!done && error.empty())
            error = what + ": " + ErrorText(errno);
        return done;
    };
    sockaddr_un address;
    const bool ok =
        SocketAddress(made, address) &&
        step(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0,
             "bind") &&
        step(::chmod(made.c_str(), S_IRUSR | S_IWUSR) == 0, "chmod") &&
        step(::listen(fd, kBacklog) == 0, "listen") &&
        // A socket file left by a program that died is replaced in one step.
        step(::rename(made.c_str(), path.c_str()) == 0, "cannot put the socket in place");
    if (!ok) {
        if (error.empty())
            error = "the socket path is too long";
        ::unlink(made.c_str());
    }
    ::rmdir(privateFolder.c_str());
    return ok;
}

} // namespace

std::string InstanceSocketPath(const std::string& programDir)
{
    const std::string inFolder = programDir + "/RIZAvivaze.socket";
    if (inFolder.size() < sizeof(sockaddr_un::sun_path))
        return inFolder;
    const QString canonical = QFileInfo(QString::fromStdString(programDir)).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return SocketFolder() + "/riz-avivaze-" + hash.toStdString() + ".socket";
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent) {}

TInstanceServer::~TInstanceServer()
{
    Close();
}

void TInstanceServer::Close()
{
    m_notifier.reset();
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    // Only the file this server made: a later program may have put its own there.
    struct stat st
    {
    };
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

bool TInstanceServer::Listen(const std::string& programDir)
{
    Close();
    m_error.clear();
    m_path = InstanceSocketPath(programDir);
    const auto fail = [this](const std::string& why) {
        m_error = why;
        Trace("instance channel: cannot listen on " + m_path + ": " + why);
        return false;
    };
    // A socket outside the program folder lies in a folder only this user may enter.
    if (const std::string folder = m_path.substr(0, m_path.rfind('/')); folder != programDir) {
        std::string error;
        if (!OwnerOnlyFolder(folder, folder != qgetenv("XDG_RUNTIME_DIR").toStdString(), error))
            return fail(error);
    }
    // The caller holds the program folder's lock, so a socket there is normally one a dead
    // program left. Without the lock (a folder that allows none) another program may run.
    struct stat st
    {
    };
    if (::lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail("something other than a socket is there");
        if (AnotherProgramListens(m_path))
            return fail("another running program listens there");
    }
    TFd fd(NewSocket());
    if (fd.Get() < 0)
        return fail("socket: " + ErrorText(errno));
    std::string error;
    if (!BindOwnerOnly(fd.Get(), m_path, error))
        return fail(error);
    if (::lstat(m_path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    m_fd = fd.Release();
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TInstanceServer::Accept);
    return true;
}

void TInstanceServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued; asking again at once would only spin.
                Trace("instance channel: cannot take a connection: " + ErrorText(errno));
                m_notifier->setEnabled(false);
                QTimer::singleShot(kAcceptPauseMs, this, [this] {
                    if (m_notifier)
                        m_notifier->setEnabled(true);
                });
            }
            return;
        }
        // The socket's mode keeps others out; the peer's user is checked all the same.
        ucred peer{};
        if (!PeerCredentials(fd, peer) || peer.uid != ::geteuid()) {
            Trace("instance channel: connection of user " + std::to_string(peer.uid) + " refused");
            ::close(fd);
            continue;
        }
        new TConnection(fd, *this); // owned by this server (its parent); ends itself
    }
}

bool SendInstanceRequest(const std::string& programDir, const std::string& request,
                         std::string& answer, int timeoutMs)
{
    return AskInstance(programDir, request, answer, timeoutMs) == TInstanceReply::Answered;
}

TInstanceReply AskInstance(const std::string& programDir, const std::string& request,
                           std::string& answer, int timeoutMs)
{
    const std::string path = InstanceSocketPath(programDir);
    // Only a socket of our own user is spoken to, in the program folder or in a folder of the
    // user's own.
    struct stat st
    {
    };
    std::string error;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return TInstanceReply::NoProgram;
    if (const std::string folder = path.substr(0, path.rfind('/'));
        folder != programDir && !OwnerOnlyFolder(folder, false, error))
        return TInstanceReply::NoProgram;
    TFd fd(NewSocket());
    if (fd.Get() < 0)
        return TInstanceReply::NoProgram;
    const auto start = SteadyClock::now();
    if (!ConnectTo(fd.Get(), path, start + std::chrono::milliseconds(std::min(timeoutMs, 3000))))
        return TInstanceReply::NoProgram;
    // The program that listens must run as our user too.
    if (!PeerIsOwner(fd.Get()))
        return TInstanceReply::NoProgram;

    // Until the whole line is out, nothing was asked.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const std::string line = request + '\n';
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = SendSome(fd.Get(), line, written);
        if (n < 0 || (n == 0 && !WaitFor(fd.Get(), POLLOUT, deadline)))
            return TInstanceReply::NoProgram;
        written += static_cast<size_t>(n);
    }

    // The answer line; a program that closes before its end, or whose line has no end within
    // the limit, gave no answer.
    std::string received;
    size_t end = std::string::npos;
    std::string chunk(kReadChunk, '\0');
    while (end == std::string::npos) {
        const ssize_t n = ReceiveSome(fd.Get(), chunk.data(), chunk.size());
        if (n < 0 || (n == 0 && !WaitFor(fd.Get(), POLLIN, deadline)))
            return TInstanceReply::NoAnswer;
        const size_t from = received.size();
        received.append(chunk.data(), static_cast<size_t>(n));
        end = received.find('\n', from);
        if (end == std::string::npos &&
            received.size() > static_cast<size_t>(TInstanceServer::kMaxAnswer))
            return TInstanceReply::NoAnswer;
    }
    if (end > static_cast<size_t>(TInstanceServer::kMaxAnswer))
        return TInstanceReply::NoAnswer;
    answer = QString::fromUtf8(received.data(), static_cast<qsizetype>(end)).toStdString();
    return TInstanceReply::Answered;
}

} // namespace riz
