#include "platform/UserSocket.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Requests and answers are single lines; anything longer is not ours.
constexpr qint64 MaxLine = 4096;

bool PeerIsThisUser(const QLocalSocket& aSocket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(aSocket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

// The first line in the socket, once it has arrived whole.
std::optional<std::string> TakeLine(QLocalSocket& aSocket)
{
    if (!aSocket.canReadLine())
        return std::nullopt;
    QByteArray line = aSocket.readLine(MaxLine);
    if (line.endsWith('\n'))
        line.chop(1);
    return line.toStdString();
}

std::string WithoutLineBreaks(std::string aText)
{
    std::replace(aText.begin(), aText.end(), '\n', ' ');
    return aText;
}

}   // namespace

std::string UserSocketFolder(std::string& aWhy)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder = runtime && *runtime
                                ? fs::path(runtime) / "aurivestra"
                                : fs::temp_directory_path() / ("aurivestra-" + std::to_string(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        aWhy = folder.string() + ": cannot be made";
        return {};
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        aWhy = folder.string() + ": is not a private folder of this user";
        return {};
    }
    return folder.string();
}

std::vector<std::string> ListUserSockets(const std::string& aPrefix)
{
    std::string why;
    const std::string folder = UserSocketFolder(why);
    std::vector<std::string> sockets;
    std::error_code error;
    if (folder.empty())
        return sockets;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error))
        if (e.is_socket(error) && e.path().filename().string().starts_with(aPrefix))
            sockets.push_back(e.path().string());
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

struct TUserSocketServer::TImpl {
    QLocalServer server;
    TAnswer answer;
};

TUserSocketServer::TUserSocketServer() : impl(std::make_unique<TImpl>()) {}

TUserSocketServer::~TUserSocketServer() = default;   // the server removes its socket file

bool TUserSocketServer::Listen(const std::string& aName, TAnswer aAnswer, std::string& aWhy)
{
    const std::string folder = UserSocketFolder(aWhy);
    if (folder.empty())
        return false;
    const QString path = QString::fromStdString((fs::path(folder) / aName).string());
    QLocalServer::removeServer(path);
    impl->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!impl->server.listen(path)) {
        aWhy = path.toStdString() + ": " + impl->server.errorString().toStdString();
        return false;
    }
    impl->answer = std::move(aAnswer);
    QObject::connect(&impl->server, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsThisUser(*socket)) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (const std::optional<std::string> request = TakeLine(*socket)) {
                    socket->write(QByteArray::fromStdString(WithoutLineBreaks(impl->answer(*request)) + "\n"));
                    socket->disconnectFromServer();
                } else if (socket->bytesAvailable() > MaxLine) {
                    socket->abort();
                }
            });
        }
    });
    return true;
}

std::string TUserSocketServer::Path() const { return impl->server.fullServerName().toStdString(); }

std::optional<std::string> AskUserSocket(const std::string& aPath, const std::string& aRequest, int aTimeoutMs,
                                         std::string& aWhy)
{
    const QDeadlineTimer deadline(aTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(aPath));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        aWhy = aPath + ": nobody answers";
        return std::nullopt;
    }
    if (!PeerIsThisUser(socket)) {
        aWhy = aPath + ": belongs to another user";
        return std::nullopt;
    }
    socket.write(QByteArray::fromStdString(WithoutLineBreaks(aRequest) + "\n"));
    while (true) {
        if (std::optional<std::string> answer = TakeLine(socket))
            return answer;
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            aWhy = aPath + ": no answer in time";
            return std::nullopt;
        }
    }
}
