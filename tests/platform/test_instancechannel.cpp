// The socket between a later start and the running program: who may connect, the request and
// answer lines, and a start that finds no program.
#include "platform/instancechannel.h"
#include "tests/support/testpaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace riz;

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "riz-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Sends a request from another thread (as another program would) while this thread's event
// loop serves the socket.
bool Ask(const std::string& dir, const std::string& request, std::string& answer)
{
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread client([&] {
        ok = SendInstanceRequest(dir, request, answer, 3000);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return ok;
}

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A blocking client of the socket, as another program would speak to it byte by byte.
class TRawClient final
{
public:
    explicit TRawClient(const std::string& path) : TRawClient(Connect(path)) {}
    explicit TRawClient(int fd) : m_fd(fd) {}
    ~TRawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    static int Connect(const std::string& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(path);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool Connected() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    bool Write(const std::string& bytes)
    {
        size_t done = 0;
        while (m_fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return m_fd >= 0;
    }

    // Whether something (data or the end) arrives within timeoutMs.
    bool WaitReadable(int timeoutMs) const
    {
        pollfd p{m_fd, POLLIN, 0};
        return m_fd >= 0 && ::poll(&p, 1, timeoutMs) > 0;
    }

    // Everything up to the other side's end (or an error, or timeoutMs without data); closed
    // tells whether the end came.
    std::string ReadUntilClosed(int timeoutMs, bool* closed = nullptr) const
    {
        std::string data;
        char chunk[65536];
        bool ended = false;
        while (WaitReadable(timeoutMs)) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = true;
                break;
            }
            data.append(chunk, static_cast<size_t>(n));
        }
        if (closed)
            *closed = ended;
        return data;
    }

private:
    int m_fd;
};

// Runs this thread's event loop (the program's side) until done() or the limit.
void ServeUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QDeadlineTimer limit(limitMs);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A listening socket at path made without the channel's code, as a stand-in program.
int ListenAt(const std::string& path)
{
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

ino_t InodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(InstanceChannel, RequestsAndAnswersOverAnOwnerOnlySocket)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::string answer;
    EXPECT_FALSE(SendInstanceRequest(dir, "show", answer, 500)) << "nobody listens yet";

    std::vector<std::string> requests;
    TInstanceServer server;
    server.OnRequest = [&](const std::string& r) {
        requests.push_back(r);
        return r == "show" ? std::string("ok") : std::string("error\tunknown request");
    };
    ASSERT_TRUE(server.Listen(dir));
    EXPECT_EQ(server.SocketPath(), dir + "/RIZAvivaze.socket");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(server.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "others may not connect";

    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "ok");
    ASSERT_TRUE(Ask(dir, "send\t0170 1234567\tHallo", answer));
    EXPECT_EQ(answer, "error\tunknown request");
    EXPECT_EQ(requests, (std::vector<std::string>{"show", "send\t0170 1234567\tHallo"}));

    // A request without an end within the limit is refused without reaching the program.
    std::atomic<bool> done{false};
    QByteArray reply;
    std::thread client([&] {
        TRawClient socket(server.SocketPath());
        if (socket.Connected() && socket.Write(std::string(TInstanceServer::kMaxRequest + 10, 'x')))
            reply = QByteArray::fromStdString(socket.ReadUntilClosed(3000));
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    EXPECT_EQ(reply, QByteArray("error\trequest too long\n"));
    EXPECT_EQ(requests.size(), 2u);
}

TEST(InstanceChannel, SocketLeftByADeadProgramIsReplacedAndLongFoldersUseTheRuntimeFolder)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    // A socket file a program left (here one still open) does not keep the next from
    // listening; only the holder of the folder's lock listens, so the file is a leftover.
    {
        TInstanceServer dead;
        ASSERT_TRUE(dead.Listen(dir));
        TInstanceServer next;
        ASSERT_TRUE(next.Listen(dir));
        std::string answer;
        next.OnRequest = [](const std::string&) { return std::string("ok"); };
        EXPECT_TRUE(Ask(dir, "show", answer));
    }
    // A folder whose socket path would not fit a socket address.
    const std::string deep = dir + "/" + std::string(120, 'd');
    const std::string path = InstanceSocketPath(deep);
    EXPECT_LT(path.size(), 108u);
    EXPECT_NE(path.find("riz-avivaze-"), std::string::npos);
    EXPECT_NE(path, InstanceSocketPath(dir + "/" + std::string(121, 'd')));
}

TEST(InstanceChannel, DeferredAnswerMayTakeLongerThanTheRequestLimit)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::string answer;
    EXPECT_EQ(AskInstance(dir, "cli\t{}", answer, 500), TInstanceReply::NoProgram);

    auto server = std::make_unique<TInstanceServer>();
    server->OnRequest = [](const std::string&) { return std::string("ok"); };
    std::vector<TInstanceServer::TReply> pending;
    server->OnDeferredRequest = [&](const std::string& r, TInstanceServer::TReply reply) {
        if (r.rfind("cli\t", 0) != 0)
            return false;
        pending.push_back(std::move(reply));
        return true;
    };
    ASSERT_TRUE(server->Listen(dir));

    // Requests the deferred handler leaves alone are answered at once as before.
    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "ok");

    // The work takes longer than a connection may take to send its request line.
    std::atomic<bool> done{false};
    TInstanceReply outcome = TInstanceReply::NoProgram;
    std::string late;
    std::thread client([&] {
        outcome = AskInstance(dir, "cli\t{\"command\":\"send\"}", late, 20000);
        done = true;
    });
    QDeadlineTimer work(6500);
    while (!work.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].CallerWaiting());
    EXPECT_FALSE(done);
    pending[0].Answer("ok\t{\"exit\":0}");
    pending[0].Answer("ok\tsecond"); // only the first answer goes out
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    EXPECT_EQ(outcome, TInstanceReply::Answered);
    EXPECT_EQ(late, "ok\t{\"exit\":0}");

    // A caller that gives up is seen as gone; an answer then goes nowhere.
    std::thread quitter([&] {
        TRawClient socket(server->SocketPath());
        if (socket.Connected() && socket.Write("cli\t{}\n"))
            socket.WaitReadable(300);
    });
    QDeadlineTimer gone(5000);
    while (!gone.hasExpired() && !(pending.size() == 2 && !pending[1].CallerWaiting()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    quitter.join();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_FALSE(pending[1].CallerWaiting());
    pending[1].Answer("ok\tnobody");

    // A program that takes a request and closes without answering is told apart from none.
    done = false;
    std::thread unanswered([&] {
        outcome = AskInstance(dir, "cli\t{}", late, 20000);
        done = true;
    });
    while (pending.size() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    server.reset(); // the program ends with the request open
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    unanswered.join();
    EXPECT_EQ(outcome, TInstanceReply::NoAnswer);
}

TEST(InstanceChannel, RequestLineArrivingInPiecesAndItsLimits)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::vector<size_t> reached;
    TInstanceServer server;
    server.OnRequest = [&](const std::string& r) {
        reached.push_back(r.size());
        return r == "show" ? std::string("ok") : std::string("error\tunknown request");
    };
    ASSERT_TRUE(server.Listen(dir));

    const size_t limit = TInstanceServer::kMaxRequest;
    const std::string longest(limit, 'x');
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces;
        std::string answer;
        std::vector<size_t> reached; // the request sizes the program saw
    };
    const Case cases[] = {
        {"a line in three pieces", {"s", "ho", "w\n"}, "ok\n", {4}},
        {"the longest line, in pieces",
         {longest.substr(0, 1000), longest.substr(1000), "\n"},
         "error\tunknown request\n",
         {limit}},
        {"one byte over the limit", {longest, "y\n"}, "error\trequest too long\n", {}},
        {"no end of line: dropped when the request time is up", {"show"}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reached.clear();
        std::atomic<bool> done{false};
        std::string reply;
        bool closed = false;
        std::thread client([&] {
            TRawClient socket(server.SocketPath());
            for (const std::string& piece : c.pieces) {
                socket.Write(piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            reply = socket.ReadUntilClosed(8000, &closed);
            done = true;
        });
        ServeUntil([&] { return done.load(); });
        client.join();
        EXPECT_EQ(reply, c.answer);
        EXPECT_TRUE(closed) << "the program closes the connection";
        EXPECT_EQ(reached, c.reached);
    }
}

TEST(InstanceChannel, LongAnswerGoesOutAsTheCallerReadsWithoutHoldingTheEventLoop)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    const size_t limit = TInstanceServer::kMaxAnswer;
    TInstanceServer server;
    bool handled = false;
    server.OnRequest = [&](const std::string& r) {
        handled = true;
        return std::string(r == "longest" ? limit : limit + 1, 'a');
    };
    ASSERT_TRUE(server.Listen(dir));

    struct Case
    {
        const char* request;
        size_t size; // of the answer line received, with its end
        char first;  // its first byte
    };
    const Case cases[] = {
        {"longest", limit + 1, 'a'},
        {"too long", std::string("error\tanswer too long\n").size(), 'e'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        handled = false;
        std::atomic<bool> go{false}, done{false};
        bool wentOnSignal = false;
        std::string reply;
        std::thread client([&] {
            TRawClient socket(server.SocketPath());
            socket.Write(std::string(c.request) + "\n");
            // Nothing is read until the program's side has run on after giving its answer.
            QDeadlineTimer wait(15000);
            while (!go && !wait.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            wentOnSignal = go;
            reply = socket.ReadUntilClosed(5000);
            done = true;
        });
        ServeUntil([&] { return handled; });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        go = true;
        ServeUntil([&] { return done.load(); });
        client.join();
        EXPECT_TRUE(wentOnSignal) << "the answer's writing held the event loop";
        ASSERT_EQ(reply.size(), c.size);
        EXPECT_EQ(reply.front(), c.first);
        EXPECT_EQ(reply.back(), '\n');
        if (c.first == 'a')
            EXPECT_EQ(reply.find_first_not_of('a'), limit);
        else
            EXPECT_EQ(reply, "error\tanswer too long\n");
    }
}

namespace {

std::atomic<int> g_signals{0};
void CountSignal(int)
{
    ++g_signals;
}

} // namespace

TEST(InstanceChannel, AskingSideReadsAnswersInPiecesAndKeepsItsLimitsUnderSignals)
{
    // The asking side against a stand-in program; a signal without restart hits the asking
    // thread all the while, so every wait and call it makes is interrupted again and again.
    const std::string dir = test::TempDir("riz-instance");
    const std::string path = InstanceSocketPath(dir);
    struct sigaction ours
    {
    }, before{};
    ours.sa_handler = CountSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &ours, &before), 0);

    const size_t limit = TInstanceServer::kMaxAnswer;
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces; // sent after the request line is read
        bool closeAfter;                 // else held open until the asker is done
        int timeoutMs;
        TInstanceReply outcome;
        std::string answer;
    };
    const Case cases[] = {
        {"an answer in pieces",
         {"o", "k\tpie", "ces\n"},
         true,
         5000,
         TInstanceReply::Answered,
         "ok\tpieces"},
        {"the line ends, more follows",
         {"ok\n", "more"},
         false,
         5000,
         TInstanceReply::Answered,
         "ok"},
        {"closed within the line", {"ok\tcut"}, true, 5000, TInstanceReply::NoAnswer, ""},
        {"no answer in time", {}, false, 400, TInstanceReply::NoAnswer, ""},
        {"the longest answer",
         {std::string(limit, 'y') + "\n"},
         true,
         20000,
         TInstanceReply::Answered,
         std::string(limit, 'y')},
        {"a line over the limit, then its end",
         {std::string(limit + 1, 'y') + "\n"},
         false,
         20000,
         TInstanceReply::NoAnswer,
         ""},
        {"over the limit with no end in sight",
         {std::string(limit + 1, 'y')},
         false,
         20000,
         TInstanceReply::NoAnswer,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = ListenAt(path);
        ASSERT_GE(listener, 0);
        std::atomic<bool> asked{false};
        bool heldToTheEnd = false;
        std::string request;
        std::thread program([&] {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                return;
            TRawClient caller(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
            char byte = 0;
            while (::recv(caller.Fd(), &byte, 1, 0) == 1 && byte != '\n')
                request += byte;
            for (const std::string& piece : c.pieces) {
                caller.Write(piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Held open until the asker gives up, or the program's patience ends.
            QDeadlineTimer patience(10000);
            while (!c.closeAfter && !asked && !patience.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            heldToTheEnd = c.closeAfter || asked;
        });
        TInstanceReply outcome = TInstanceReply::NoProgram;
        std::string answer;
        std::thread asker([&] {
            outcome = AskInstance(dir, "cli\t{}", answer, c.timeoutMs);
            asked = true;
        });
        const int signalsBefore = g_signals;
        while (!asked) {
            ::pthread_kill(asker.native_handle(), SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        asker.join();
        program.join();
        ::close(listener);
        EXPECT_GT(g_signals - signalsBefore, 0);
        EXPECT_TRUE(heldToTheEnd) << "the asker gave up by itself, not when the program closed";
        EXPECT_EQ(request, "cli\t{}");
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(answer.size(), c.answer.size());
        EXPECT_TRUE(answer == c.answer);
    }
    ::sigaction(SIGUSR1, &before, nullptr);
    ::unlink(path.c_str());
    std::string answer;
    EXPECT_EQ(AskInstance(dir, "show", answer, 500), TInstanceReply::NoProgram)
        << "nothing at the path";
}

TEST(InstanceChannel, SocketOfALivingProgramIsKeptAndOneLeftByADeadProgramReplaced)
{
    App();
    const std::string dir = test::TempDir("riz-instance");
    const std::string path = InstanceSocketPath(dir);
    const sockaddr_un address = Address(path);

    // Another program listens there (one that runs without the folder's lock).
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        char byte = 1;
        if (fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            byte = 0;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        while (::read(hold[0], &byte, 1) > 0) {
        }
        ::_exit(0); // ends without removing its socket file
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char listening = 0;
    ASSERT_EQ(::read(ready[0], &listening, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(listening, 1);
    const ino_t theirs = InodeOf(path);
    {
        TInstanceServer second;
        EXPECT_FALSE(second.Listen(dir));
    }
    EXPECT_EQ(InodeOf(path), theirs)
        << "the living program's socket is neither replaced nor removed";
    EXPECT_TRUE(TRawClient(path).Connected());

    // The program dies; its socket file stays and answers nobody.
    ::close(hold[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_EQ(InodeOf(path), theirs);
    std::string answer;
    EXPECT_EQ(AskInstance(dir, "show", answer, 1000), TInstanceReply::NoProgram);

    auto first = std::make_unique<TInstanceServer>();
    first->OnRequest = [](const std::string&) { return std::string("first"); };
    ASSERT_TRUE(first->Listen(dir));
    EXPECT_NE(InodeOf(path), theirs);
    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "first");

    // A server that ends after a later one took the path leaves the later one's socket alone.
    TInstanceServer later;
    later.OnRequest = [](const std::string&) { return std::string("later"); };
    ASSERT_TRUE(later.Listen(dir));
    first.reset();
    ASSERT_TRUE(Ask(dir, "show", answer));
    EXPECT_EQ(answer, "later");

    // Something other than a socket under the name is not removed.
    const std::string plainDir = test::TempDir("riz-instance");
    const std::string plain = InstanceSocketPath(plainDir);
    ASSERT_EQ(::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    TInstanceServer blocked;
    EXPECT_FALSE(blocked.Listen(plainDir));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(plain.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

namespace {

constexpr uid_t kOtherUser = 65534;

// Runs make() on a thread whose effective user is another one (files still opened as root,
// so it can reach the owner-only socket), as another user's program would; only for root.
// A socket keeps the user it was connected or listened with.
int AsOtherUser(const std::function<int()>& make)
{
    int fd = -1;
    std::thread([&] {
        // The raw calls change this thread's credentials only.
        if (::syscall(SYS_setresuid, -1, kOtherUser, -1) != 0)
            return;
        ::syscall(SYS_setfsuid, 0);
        fd = make();
        ::syscall(SYS_setresuid, -1, 0, -1);
    }).join();
    return fd;
}

} // namespace

TEST(InstanceChannel, ProgramsOfAnotherUserAreNotSpokenTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a peer of another user needs root";
    App();
    const std::string dir = test::TempDir("riz-instance");
    std::vector<std::string> requests;
    auto server = std::make_unique<TInstanceServer>();
    server->OnRequest = [&](const std::string& r) {
        requests.push_back(r);
        return std::string("ok");
    };
    ASSERT_TRUE(server->Listen(dir));

    // A caller of another user: closed without its request reaching the program.
    const int theirs = AsOtherUser([&] { return TRawClient::Connect(server->SocketPath()); });
    ASSERT_GE(theirs, 0);
    std::atomic<bool> done{false};
    std::string reply;
    bool closed = false;
    std::thread caller([&] {
        TRawClient socket(theirs);
        socket.Write("show\n");
        reply = socket.ReadUntilClosed(3000, &closed);
        done = true;
    });
    ServeUntil([&] { return done.load(); });
    caller.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(requests.empty());
    std::string answer;
    ASSERT_TRUE(Ask(dir, "show", answer)) << "our own user is still answered";
    EXPECT_EQ(requests, std::vector<std::string>{"show"});

    // A program of another user listening under our name: nothing is sent to it.
    server.reset();
    const std::string path = InstanceSocketPath(dir);
    const int listener = AsOtherUser([&] { return ListenAt(path); });
    ASSERT_GE(listener, 0);
    EXPECT_EQ(AskInstance(dir, "show", answer, 1000), TInstanceReply::NoProgram);
    pollfd p{listener, POLLIN, 0};
    std::string received;
    if (::poll(&p, 1, 0) == 1) {
        TRawClient asked(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        received = asked.ReadUntilClosed(1000);
    }
    ::close(listener);
    EXPECT_EQ(received, "");
}

// A program folder whose socket path is too long, without XDG_RUNTIME_DIR: the socket goes into
// a folder of the user's own in the temporary folder (made owner-only), never under a name of
// its own in the shared folder; a folder of that name that is not the user's own is not used,
// and the server says why.
TEST(InstanceChannel, LongFoldersWithoutARuntimeFolderUseAnOwnerOnlyFolder)
{
    App();
    const std::string tmp = test::TempDir("riz-instance-tmp");
    ::chmod(tmp.c_str(), 01777); // a shared temporary folder
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QByteArray::fromStdString(tmp));
    const std::string deep = test::TempDir("riz-instance") + "/" + std::string(100, 'd');
    const std::string own = tmp + "/riz-avivaze-" + std::to_string(::geteuid());

    const std::string path = InstanceSocketPath(deep);
    EXPECT_EQ(path.rfind(own + "/", 0), 0u) << path;
    {
        TInstanceServer server;
        server.OnRequest = [](const std::string&) { return std::string("ok"); };
        ASSERT_TRUE(server.Listen(deep)) << server.Error();
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        std::string answer;
        EXPECT_TRUE(Ask(deep, "show", answer));
        EXPECT_EQ(answer, "ok");
    }
    // The folder opened to others (by the user): narrowed again when the program listens.
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    {
        TInstanceServer server;
        ASSERT_TRUE(server.Listen(deep)) << server.Error();
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Taken first: a link to elsewhere, and (as root) a folder of another user.
    std::filesystem::remove_all(own);
    const std::string elsewhere = test::TempDir("riz-instance-elsewhere");
    ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
    {
        TInstanceServer server;
        EXPECT_FALSE(server.Listen(deep));
        EXPECT_NE(server.Error().find(own), std::string::npos) << server.Error();
        std::string answer;
        EXPECT_EQ(AskInstance(deep, "show", answer, 1000), TInstanceReply::NoProgram);
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    }
    std::filesystem::remove(own);
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
        ASSERT_EQ(::chown(own.c_str(), kOtherUser, kOtherUser), 0);
        TInstanceServer server;
        EXPECT_FALSE(server.Listen(deep));
        EXPECT_NE(server.Error().find("another user"), std::string::npos) << server.Error();
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0777u) << "another user's folder is left as it is";
        EXPECT_TRUE(std::filesystem::is_empty(own));
    }
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}
