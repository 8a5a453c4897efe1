/*
 * Exchanges single-line texts between processes of one user over Unix sockets in a private folder.
 * On the server, a connection passes the user check, its first line joins a queue, and requests
 * are answered one at a time in order of arrival, after which the connection is closed. Accepting,
 * reading and moving on to the next request run from Qt signals and queued calls, so the server's
 * thread needs an event loop. The client functions block instead, up to a time-out, and check the
 * user at the other end too. TUserStreamClient reads raw bytes with plain system calls.
 */
#include "platform/UserSocket.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Requests and answers are single lines of at most this many bytes; anything longer is not ours.
constexpr qint64 MaxLine = 4096;

enum class TLineState { Incomplete, Complete, TooLong };

// The kernel supplies the user id of the other end, so nothing the peer sends can alter it. If the
// query fails, the answer is no.
bool PeerIsThisUser(const QLocalSocket& aSocket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(aSocket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

// The first line in the socket, once it has arrived whole and is not too long.
TLineState TakeLine(QLocalSocket& aSocket, std::string& aLine)
{
    // Without a line end, 4096 waiting bytes may still become a valid line, 4097 cannot.
    if (!aSocket.canReadLine())
        return aSocket.bytesAvailable() > MaxLine ? TLineState::TooLong : TLineState::Incomplete;
    // The bound leaves room for 4096 bytes of text and the line end. A longer line comes back cut,
    // without its end, and part of it is then already consumed.
    QByteArray line = aSocket.readLine(MaxLine + 2);
    if (!line.endsWith('\n'))
        return TLineState::TooLong;
    line.chop(1);
    aLine = line.toStdString();
    return TLineState::Complete;
}

// A line feed ends a message, so one inside the text would cut it short: "a\nb" is sent as "a b".
std::string WithoutLineBreaks(std::string aText)
{
    std::replace(aText.begin(), aText.end(), '\n', ' ');
    return aText;
}

}   // namespace

// Makes the folder on first use and checks it again on each call. Empty means failure, with aWhy
// set.
std::string UserSocketFolder(std::string& aWhy)
{
    // An empty variable counts as unset. The temporary folder is shared between users, hence the
    // user id in the name.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder = runtime && *runtime
                                ? fs::path(runtime) / "aurivestra"
                                : fs::temp_directory_path() / ("aurivestra-" + std::to_string(getuid()));
    // An existing entry is the usual case after the first call; the checks below decide whether it
    // will do. Only the last level is made, so a missing parent fails here.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        aWhy = folder.string() + ": cannot be made";
        return {};
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the folder test. Any right for group
    // or others is refused: 0700 passes, 0750 leaves 050 and does not.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        aWhy = folder.string() + ": is not a private folder of this user";
        return {};
    }
    return folder.string();
}

// Gives full paths in sorted order, or an empty list when the folder is unusable. Only the file
// type is looked at, so a socket whose server has ended is listed too; UserSocketListening tells
// them apart.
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
    struct TRequest {
        // Turns null once the socket is deleted after a disconnect, as a request can wait longer
        // than its client does.
        QPointer<QLocalSocket> Socket;
        std::string Line;
        bool Overlong = false;
    };

    QLocalServer server;
    TDeferredAnswer answer;
    // While unset, a client that sends too long a line is cut off without an answer.
    std::optional<std::string> overlongAnswer;
    std::deque<TRequest> waiting;
    // True from taking a request off the queue until its reply is called. Every request therefore
    // needs a reply, or those behind it keep waiting.
    bool answering = false;
    // Replies given after the server has gone find it expired.
    std::shared_ptr<TImpl*> self = std::make_shared<TImpl*>(this);

    // Runs at each arrival of bytes. An incomplete line stays in the socket's buffer and is looked
    // at again next time.
    void TakeRequest(QLocalSocket* aSocket)
    {
        std::string line;
        switch (TakeLine(*aSocket, line)) {
        case TLineState::Incomplete:
            return;
        case TLineState::TooLong:
            if (!overlongAnswer) {
                aSocket->abort();
                return;
            }
            // The rest of the line goes unread, up to its end; then it is answered like any other.
            QObject::disconnect(aSocket, &QLocalSocket::readyRead, aSocket, nullptr);
            QObject::connect(aSocket, &QLocalSocket::readyRead, aSocket, [this, aSocket] { SkipLine(aSocket); });
            // Called at once as well, since the line's end may already be buffered and no further
            // signal need come.
            SkipLine(aSocket);
            return;
        case TLineState::Complete:
            Queue(aSocket, {aSocket, std::move(line)});
            return;
        }
    }

    // Discards the line in pieces of at most 4096 bytes. If the buffer runs out before the line
    // end, the next readyRead carries on here.
    void SkipLine(QLocalSocket* aSocket)
    {
        while (aSocket->bytesAvailable() > 0)
            if (aSocket->readLine(MaxLine).endsWith('\n'))
                return Queue(aSocket, {aSocket, {}, true});
    }

    void Queue(QLocalSocket* aSocket, TRequest aRequest)
    {
        // One request per connection: what follows it is not read.
        QObject::disconnect(aSocket, &QLocalSocket::readyRead, aSocket, nullptr);
        waiting.push_back(std::move(aRequest));
        AnswerNext();
    }

    void AnswerNext()
    {
        if (answering || waiting.empty())
            return;
        TRequest request = std::move(waiting.front());
        waiting.pop_front();
        // Set, with the request already off the queue, before the answer function runs, because
        // that may reply inside the call.
        answering = true;
        // Shared by all copies of the reply, so the first call answers and later ones do nothing.
        auto replied = std::make_shared<bool>(false);
        // Weak, because a strong reference would keep the pointer from expiring and let a late
        // reply reach a destroyed server.
        const std::weak_ptr<TImpl*> alive = self;
        TReply reply = [alive, replied, socket = request.Socket](const std::string& aAnswer) {
            const std::shared_ptr<TImpl*> impl = alive.lock();
            if (!impl || *replied)
                return;
            *replied = true;
            // With the client gone nothing is sent, but the queue still moves on below.
            if (socket) {
                socket->write(QByteArray::fromStdString(WithoutLineBreaks(aAnswer) + "\n"));
                // Qt closes only after the buffered answer has been written.
                socket->disconnectFromServer();
            }
            (*impl)->answering = false;
            // The next request starts from the event loop, never inside the reply of the last one.
            QMetaObject::invokeMethod(
                &(*impl)->server,
                [alive] {
                    if (const std::shared_ptr<TImpl*> later = alive.lock())
                        (*later)->AnswerNext();
                },
                Qt::QueuedConnection);
        };
        // Such a request is queued only when overlongAnswer is set, so the dereference holds; the
        // answer function never sees it.
        if (request.Overlong)
            reply(*overlongAnswer);
        else
            answer(request.Line, std::move(reply));
    }
};

TUserSocketServer::TUserSocketServer() : impl(std::make_unique<TImpl>()) {}

TUserSocketServer::~TUserSocketServer() = default;   // the server removes its socket file

bool TUserSocketServer::Listen(const std::string& aName, TAnswer aAnswer, std::string& aWhy)
{
    // A plain answer function is treated as a deferred one that replies before it returns.
    return ListenDeferred(
        aName, [answer = std::move(aAnswer)](const std::string& aRequest, TReply aReply) { aReply(answer(aRequest)); },
        aWhy);
}

bool TUserSocketServer::ListenDeferred(const std::string& aName, TDeferredAnswer aAnswer, std::string& aWhy)
{
    const std::string folder = UserSocketFolder(aWhy);
    if (folder.empty())
        return false;
    const QString path = QString::fromStdString((fs::path(folder) / aName).string());
    // A socket file left by a process that ended abruptly would make listen fail.
    QLocalServer::removeServer(path);
    // Has to precede listen, which applies the access rights when it makes the socket.
    impl->server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!impl->server.listen(path)) {
        aWhy = path.toStdString() + ": " + impl->server.errorString().toStdString();
        return false;
    }
    // Connections are announced from the event loop, so none can arrive between listen and these
    // lines.
    impl->answer = std::move(aAnswer);
    QObject::connect(&impl->server, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
            // Connected before the user check, so that a socket aborted there is deleted too.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsThisUser(*socket)) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { impl->TakeRequest(socket); });
        }
    });
    return true;
}

void TUserSocketServer::AnswerOverlongRequests(std::string aAnswer) { impl->overlongAnswer = std::move(aAnswer); }

std::string TUserSocketServer::Path() const { return impl->server.fullServerName().toStdString(); }

std::optional<std::string> AskUserSocket(const std::string& aPath, const std::string& aRequest, int aTimeoutMs,
                                         std::string& aWhy)
{
    // One deadline covers all steps: if connecting takes 30 of 100 ms, 70 remain for the answer.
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
    // This only fills Qt's buffer; the bytes go out while waitForReadyRead runs, without an event
    // loop.
    socket.write(QByteArray::fromStdString(WithoutLineBreaks(aRequest) + "\n"));
    while (true) {
        std::string answer;
        // Looks at the buffer before each wait, as an answer may come in several pieces.
        switch (TakeLine(socket, answer)) {
        case TLineState::Complete:
            return answer;
        case TLineState::TooLong:
            aWhy = aPath + ": the answer is no line";
            return std::nullopt;
        case TLineState::Incomplete:
            break;
        }
        if (socket.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired() &&
            socket.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        // What came last may have arrived with the close.
        if (TakeLine(socket, answer) == TLineState::Complete)
            return answer;
        aWhy = aPath + (socket.state() == QLocalSocket::UnconnectedState ? ": closed the connection without an answer"
                                                                         : ": no answer in time");
        return std::nullopt;
    }
}

// Makes a trial connection and sends no request, so the server's answer function is not called. A
// leftover socket file gives false.
bool UserSocketListening(const std::string& aPath, int aTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(aPath));
    return socket.waitForConnected(aTimeoutMs) && PeerIsThisUser(socket);
}

// Does not wait for an answer: true means the request was handed to the system, not that the
// server has acted on it.
bool TellUserSocket(const std::string& aPath, const std::string& aRequest, int aTimeoutMs, std::string& aWhy)
{
    const QDeadlineTimer deadline(aTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(aPath));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        aWhy = aPath + ": nobody answers";
        return false;
    }
    if (!PeerIsThisUser(socket)) {
        aWhy = aPath + ": belongs to another user";
        return false;
    }
    socket.write(QByteArray::fromStdString(WithoutLineBreaks(aRequest) + "\n"));
    // One wait may write only part of the request, hence the loop.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            aWhy = aPath + ": " + socket.errorString().toStdString();
            return false;
        }
    socket.disconnectFromServer();
    return true;
}

// Only builds the path, making the folder if needed; whether a server listens there is not
// checked.
std::string UserSocketPath(const std::string& aName, std::string& aWhy)
{
    const std::string folder = UserSocketFolder(aWhy);
    return folder.empty() ? std::string() : (fs::path(folder) / aName).string();
}

TUserStreamClient::TUserStreamClient(std::string aPath) : path(std::move(aPath)) {}

TUserStreamClient::~TUserStreamClient() { Close(); }

// Does nothing when already connected. It can be called again after Read has returned -1.
bool TUserStreamClient::Connect(std::string& aWhy)
{
    if (fd >= 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: an array of 108 bytes takes a path of up to 107.
    if (path.size() >= sizeof address.sun_path) {
        aWhy = path + ": the name is too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        aWhy = path + ": " + std::strerror(errno);
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        aWhy = path + ": nobody answers";
        close(s);
        return false;
    }
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != getuid()) {
        aWhy = path + ": belongs to another user";
        close(s);
        return false;
    }
    // Stored only after the user check, so a failed Connect leaves the object unconnected.
    fd = s;
    return true;
}

// Gives the number of bytes read, 0 when there is nothing yet (time-out, interruption, empty
// buffer), or -1 when unconnected or the stream has ended.
int64_t TUserStreamClient::Read(std::span<std::byte> aBuffer, int aTimeoutMs)
{
    if (fd < 0 || aBuffer.empty())
        return fd < 0 ? -1 : 0;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, aTimeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    // poll may report data that is then not there; without MSG_DONTWAIT the call could block past
    // aTimeoutMs.
    const ssize_t got = ready < 0 ? -1 : recv(fd, aBuffer.data(), aBuffer.size(), MSG_DONTWAIT);
    if (got > 0)
        return got;
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // Reached when the peer has closed (0 bytes) or on a real error. Later reads give -1 until
    // Connect succeeds again.
    Close();
    return -1;
}

void TUserStreamClient::Close()
{
    if (fd >= 0)
        close(fd);
    // Keeps a second Close, such as the destructor's, from closing a descriptor number that has
    // since been reused.
    fd = -1;
}
