#include "platform/instancechannel.h"

#include "platform/trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace riz {
namespace {

// A connection that sends nothing does not keep its socket for long.
constexpr int kRequestTimeoutMs = 5000;

std::string RuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        return runtime.toStdString();
    return QDir::tempPath().toStdString();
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
    return RuntimeFolder() + "/riz-avivaze-" + std::to_string(getuid()) + "-" + hash.toStdString() +
           ".socket";
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent) {}

TInstanceServer::~TInstanceServer()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

bool TInstanceServer::Listen(const std::string& programDir)
{
    m_path = InstanceSocketPath(programDir);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(m_path);
    // The caller holds the program folder's lock: a socket there is one a dead program left.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        Trace("instance channel: cannot listen on " + m_path + ": " +
              m_server->errorString().toStdString());
        m_server.reset();
        return false;
    }
    ::chmod(m_path.c_str(), S_IRUSR | S_IWUSR);
    connect(m_server.get(), &QLocalServer::newConnection, this, &TInstanceServer::NewConnection);
    return true;
}

void TInstanceServer::NewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the request line has a time limit: the work it asks for may take long.
        auto* requestTimer = new QTimer(socket);
        requestTimer->setSingleShot(true);
        connect(requestTimer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        requestTimer->start(kRequestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, requestTimer] {
            if (!requestTimer->isActive())
                return; // the request is in; anything more is not read
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequest) {
                    socket->write("error\trequest too long\n");
                    socket->disconnectFromServer();
                }
                return;
            }
            QByteArray line = socket->readLine(kMaxRequest + 1);
            if (!line.endsWith('\n')) {
                socket->write("error\trequest too long\n");
                socket->disconnectFromServer();
                return;
            }
            line.chop(1);
            requestTimer->stop();
            const std::string request = QString::fromUtf8(line).toStdString();
            if (OnDeferredRequest) {
                QPointer<QLocalSocket> open(socket);
                const auto connected = [open] {
                    return open && open->state() == QLocalSocket::ConnectedState;
                };
                TReply reply;
                reply.CallerWaiting = connected;
                reply.Answer = [open, connected](const std::string& answer) {
                    if (!connected())
                        return;
                    open->write(QByteArray::fromStdString(answer) + '\n');
                    open->disconnectFromServer();
                };
                if (OnDeferredRequest(request, reply))
                    return;
            }
            std::string answer = OnRequest ? OnRequest(request) : "error\tnot ready";
            socket->write(QByteArray::fromStdString(answer) + '\n');
            socket->disconnectFromServer();
        });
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
    // Only a socket of our own user is spoken to (a name in a shared folder could be taken).
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return TInstanceReply::NoProgram;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(std::min(timeoutMs, 3000)))
        return TInstanceReply::NoProgram;
    socket.write(QByteArray::fromStdString(request) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return TInstanceReply::NoProgram;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return TInstanceReply::NoAnswer;
    }
    QByteArray line = socket.readLine(TInstanceServer::kMaxAnswer);
    if (line.endsWith('\n'))
        line.chop(1);
    answer = QString::fromUtf8(line).toStdString();
    return TInstanceReply::Answered;
}

} // namespace riz
