#pragma once
// Local sockets between processes of the same user: the single-instance check, the links to the
// program's helper programs. They live in a folder of the user's runtime folder that only the
// user can enter, and both ends check the other's user id, so another user can neither answer
// nor ask.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// $XDG_RUNTIME_DIR/aurivestra (or a per-user folder of the temporary folder), made with mode 0700
// when missing. Empty, with the reason in Why, when it cannot be made or is not the user's own
// private folder (another owner, wider rights, a link).
std::string UserSocketFolder(std::string& aWhy);

// The sockets of the folder whose names begin with Prefix, as full paths in name order.
std::vector<std::string> ListUserSockets(const std::string& aPrefix);

// Answers one-line requests on a socket of the folder for as long as it lives. The answers are
// given on the event loop of the thread that created the server, one request at a time in the
// order they came: the next request is handed over only once the last one was answered. A
// request line longer than 4,096 bytes is refused and its connection closed, unless the server
// is to answer such lines.
class TUserSocketServer {
public:
    using TAnswer = std::function<std::string(const std::string& aRequest)>;
    // Gives the answer to the asker; only the first call counts, and a call after the server or
    // the connection has gone does nothing.
    using TReply = std::function<void(const std::string& aAnswer)>;
    // Deals with a request and answers it through Reply, then or later.
    using TDeferredAnswer = std::function<void(const std::string& aRequest, TReply aReply)>;

    TUserSocketServer();
    ~TUserSocketServer();
    TUserSocketServer(const TUserSocketServer&) = delete;
    TUserSocketServer& operator=(const TUserSocketServer&) = delete;

    // From now on a request line over the limit is read to its end and answered with Answer,
    // in its turn, instead of closing its connection: for peers whose every unknown request has
    // an answer.
    void AnswerOverlongRequests(std::string aAnswer);
    // Listens on Name in the folder (a stale socket of that name is replaced). False with Why.
    bool Listen(const std::string& aName, TAnswer aAnswer, std::string& aWhy);
    bool ListenDeferred(const std::string& aName, TDeferredAnswer aAnswer, std::string& aWhy);
    std::string Path() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};

// Sends one request to the socket at Path and waits at most Timeout milliseconds for the answer
// (a negative Timeout: for as long as it takes). None when nobody listens, the peer is another
// user, or no answer came in time; Why says which.
std::optional<std::string> AskUserSocket(const std::string& aPath, const std::string& aRequest, int aTimeoutMs,
                                         std::string& aWhy);

// Whether a program of this user listens on the socket at Path: connects, checks the peer and
// leaves at once without asking anything.
bool UserSocketListening(const std::string& aPath, int aTimeoutMs);
// Sends one request line and waits for no answer (for a peer that answers with a deed, not a
// line). False, with Why, when nobody of this user listens or the line could not be sent.
bool TellUserSocket(const std::string& aPath, const std::string& aRequest, int aTimeoutMs, std::string& aWhy);

// The full path of the socket Name in the folder; empty, with Why, when the folder is unusable.
std::string UserSocketPath(const std::string& aName, std::string& aWhy);

// Reads a byte stream that another program of this user serves on a socket of the folder (the
// streamer's sound). Used by one thread at a time; the connection closes with the object.
class TUserStreamClient {
public:
    explicit TUserStreamClient(std::string aPath);
    ~TUserStreamClient();
    TUserStreamClient(const TUserStreamClient&) = delete;
    TUserStreamClient& operator=(const TUserStreamClient&) = delete;

    // Connects unless connected. False with Why when nobody listens or the peer is another user
    // (that connection is dropped at once).
    bool Connect(std::string& aWhy);
    bool Connected() const { return fd >= 0; }
    // Waits at most Timeout ms for bytes and takes what there is, up to the buffer's size: the
    // count, 0 when nothing came in time. A peer that closed or broke the connection gives -1,
    // and the client is then unconnected again.
    int64_t Read(std::span<std::byte> aBuffer, int aTimeoutMs);
    void Close();

private:
    std::string path;
    int fd = -1;
};
