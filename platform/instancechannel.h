#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class QSocketNotifier;

namespace riz {

// The channel from a later start of the program to the one that runs with the same program
// folder: a local socket that only the owner may connect to. The running program listens;
// a second start (and the command-line sender) sends one request and waits for the answer.
//
// Request: one line of UTF-8 text ended by "\n", at most kMaxRequest bytes: a command word,
// then its arguments, each after a tab. Answer: one line, "ok" or "error" and a tab and the
// reason (or the command's result), ended by "\n"; then the program closes the connection.
// Commands:
//   show        bring the program's window (or the dialog it shows) to the front
//   cli\tJSON   carry out a command of the command line (riz-avivaze send ...) and answer
//               "ok\t" and its result as JSON; answered when the work is done, which may take
//               as long as a send does
// An unknown command is answered "error\tunknown request". A connection that has not sent its
// request line within a few seconds is closed; once the line is in, the answer may take as
// long as the work does.
class TInstanceServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TInstanceServer)

public:
    // A command's request: its receivers may be many thousand numbers.
    static constexpr int kMaxRequest = 1024 * 1024;
    // An answer line: a command's result lists every receiver of a send.
    static constexpr int kMaxAnswer = 16 * 1024 * 1024;

    explicit TInstanceServer(QObject* parent = nullptr);
    ~TInstanceServer() override;

    // Starts listening for the program folder (a socket left by a program that died is
    // replaced; one another running program listens on is not). False when the socket cannot
    // be made; the program runs on without it.
    bool Listen(const std::string& programDir);
    const std::string& SocketPath() const { return m_path; }
    // Why the last Listen failed (English, for the trace and the user's message); empty after
    // a Listen that succeeded.
    const std::string& Error() const { return m_error; }

    // Answers one request line (without its "\n"); the answer line without its "\n".
    std::function<std::string(const std::string& request)> OnRequest;
    // A request taken to be answered later: Answer sends the answer line (without its "\n")
    // and closes the connection, once; an answer after the caller went is dropped.
    // CallerWaiting tells whether the caller is still connected and waits.
    struct TReply
    {
        std::function<void(const std::string& answer)> Answer;
        std::function<bool()> CallerWaiting;
    };
    // Asked first: takes a request whose work needs the event loop (the program's runner) and
    // answers it later through the reply. False leaves the request to OnRequest.
    std::function<bool(const std::string& request, TReply reply)> OnDeferredRequest;

private:
    void Accept();
    void Close();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::string m_path;
    std::string m_error;
    // The socket file this server made: removed at the end only while it is still that one.
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Where the socket of a program folder lives: "RIZAvivaze.socket" in the folder when the path
// fits a local socket address, else a name made from the folder in the user's runtime folder
// (XDG_RUNTIME_DIR), or without one in "riz-avivaze-UID" of the temporary folder, a folder the
// program makes for the user alone.
std::string InstanceSocketPath(const std::string& programDir);

// Sends one request to the program running for that folder and waits at most timeoutMs for
// its answer line (without "\n"). False when no program answers there.
bool SendInstanceRequest(const std::string& programDir, const std::string& request,
                         std::string& answer, int timeoutMs = 3000);

// The same, telling apart a folder where no program listens (nothing was asked) from a
// program that took the request and gave no answer (it may have done the work or not).
enum class TInstanceReply
{
    NoProgram,
    NoAnswer,
    Answered
};
TInstanceReply AskInstance(const std::string& programDir, const std::string& request,
                           std::string& answer, int timeoutMs);

} // namespace riz
