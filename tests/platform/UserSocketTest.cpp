/*
 * Runs a Unix socket server and its clients inside one process. The server works from the Qt event
 * loop of the test's thread, so a call that waits for an answer has to run on another thread while
 * this one keeps processing events. A test starts the server, takes its path, sends requests and
 * compares the answers or the reason given for a failure. The last two tests check that the socket
 * folder must be private and that it keeps another user out.
 */
#include "platform/UserSocket.h"

#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Asks from another thread while this one runs the server's event loop.
std::optional<std::string> Ask(const std::string& aPath, const std::string& aRequest, int aTimeoutMs, std::string& aWhy)
{
    // Capturing by reference holds because the function does not return before the future is
    // ready. The worker writes aWhy, so the caller may read it only after Ask is done.
    auto answer = std::async(std::launch::async, [&] { return AskUserSocket(aPath, aRequest, aTimeoutMs, aWhy); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

TEST(UserSocket, AnswersRequestsInAPrivateFolderAndLeavesNoSocketBehind)
{
    std::string why;
    std::string path;
    {
        TUserSocketServer server;
        ASSERT_TRUE(server.Listen(
            "instance-1", [](const std::string& r) { return "hash of " + r; }, why))
            << why;
        path = server.Path();
        // The mask 0777 drops the file type bits from st_mode and leaves the permissions; 0700
        // lets only the owner in.
        struct stat info {};
        ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(ListUserSockets("instance-"), std::vector<std::string>{path});
        EXPECT_TRUE(ListUserSockets("burner-").empty());

        EXPECT_EQ(Ask(path, "/home/x", 2000, why), "hash of /home/x") << why;
        // Line breaks in a request or answer cannot split the exchange.
        EXPECT_EQ(Ask(path, "a\nb", 2000, why), "hash of a b") << why;
    }
    // The server went out of scope with the block above; path was declared outside it so that the
    // file can still be looked for.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(Ask(path, "x", 500, why));
    EXPECT_NE(why.find("nobody answers"), std::string::npos) << why;
}

// A request that wants a deed, not an answer, is delivered without waiting; a listener is found
// without asking it anything.
TEST(UserSocket, ToldRequestsArriveAndListenersAreFoundWithoutAsking)
{
    std::string why;
    std::string path;
    std::vector<std::string> requests;
    {
        TUserSocketServer server;
        ASSERT_TRUE(server.Listen(
            "module",
            [&requests](const std::string& r) {
                requests.push_back(r);
                return std::string("ok");
            },
            why))
            << why;
        path = server.Path();
        // No events are processed between this call and the next, so both must succeed before the
        // server has run: a Unix connection is complete once it waits in the listener's queue.
        EXPECT_TRUE(UserSocketListening(path, 500));
        EXPECT_TRUE(TellUserSocket(path, "ACTIVATE", 500, why)) << why;
        // At most 200 rounds of 5 ms, about a second, so a lost request fails the comparison below
        // and does not hang the test.
        for (int i = 0; i < 200 && requests.empty(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The exact list also shows that the earlier look for a listener did not reach the handler
        // as a request.
        EXPECT_EQ(requests, std::vector<std::string>{"ACTIVATE"});
    }
    EXPECT_FALSE(UserSocketListening(path, 200));
    EXPECT_FALSE(TellUserSocket(path, "ACTIVATE", 200, why));
    EXPECT_NE(why.find("nobody answers"), std::string::npos) << why;
}

TEST(UserSocket, APeerThatNeverAnswersCannotHoldTheAskerUp)
{
    std::string why;
    TUserSocketServer server;
    ASSERT_TRUE(server.Listen(
        "slow",
        [](const std::string&) {
            // The handler sleeps on the thread that runs the event loop, so Ask cannot return
            // until it is through, about 600 ms, although the asker gave up after 150. The limit
            // of 1500 ms below leaves room for that.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            return std::string("late");
        },
        why));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Ask(server.Path(), "x", 150, why));
    EXPECT_NE(why.find("no answer in time"), std::string::npos) << why;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// Requests queue behind the one being dealt with, however long its answer takes, and each asker
// gets its own answer.
TEST(UserSocket, DeferredAnswersComeOneAtATimeInOrder)
{
    std::string why;
    TUserSocketServer server;
    std::vector<std::string> handed;
    // The replies are kept, not called, so the test decides when each request is finished.
    std::vector<TUserSocketServer::TReply> replies;
    ASSERT_TRUE(server.ListenDeferred(
        "remote-1",
        [&](const std::string& aRequest, TUserSocketServer::TReply aReply) {
            handed.push_back(aRequest);
            replies.push_back(std::move(aReply));
        },
        why))
        << why;
    const std::string path = server.Path();
    // Runs the event loop for the full time even when nothing happens, so that a request handed
    // over too early would show up.
    const auto pump = [](int aMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents();
    };
    std::vector<std::future<std::optional<std::string>>> asked;
    for (const char* request : {"first", "second", "third"}) {
        // path and request are copied because the thread outlives this round of the loop, and each
        // thread has a reason text of its own. The 10 seconds must cover the waits for the
        // requests ahead: the third is asked first of all to wait for two others.
        asked.push_back(std::async(std::launch::async, [path, request] {
            std::string threadWhy;
            return AskUserSocket(path, request, 10000, threadWhy);
        }));
        pump(150);   // each arrives before the next is sent
    }
    // All three have been sent by now, but the second and third wait until the first is replied
    // to.
    EXPECT_EQ(handed, std::vector<std::string>{"first"});
    for (size_t k = 0; k < 3; ++k) {
        // One more reply exists after each round: with k = 1 the first request is finished and the
        // second handed over, which makes two.
        ASSERT_EQ(replies.size(), k + 1);
        replies[k]("answer " + std::to_string(k));
        replies[k]("a second reply is not sent");
        while (asked[k].wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QCoreApplication::processEvents();
        EXPECT_EQ(asked[k].get(), "answer " + std::to_string(k));
        // Gives the server time to hand over the next request before the count is checked again.
        pump(50);
    }
    EXPECT_EQ(handed, (std::vector<std::string>{"first", "second", "third"}));
}

// A request of 4,096 bytes is answered; one byte more and the connection is closed unanswered.
TEST(UserSocket, ALineOverTheLimitClosesTheConnection)
{
    std::string why;
    TUserSocketServer server;
    std::vector<size_t> sizes;
    ASSERT_TRUE(server.Listen(
        "remote-2",
        [&](const std::string& aRequest) {
            sizes.push_back(aRequest.size());
            return std::string("ok");
        },
        why))
        << why;
    EXPECT_EQ(Ask(server.Path(), std::string(4096, 'a'), 3000, why), "ok") << why;
    EXPECT_FALSE(Ask(server.Path(), std::string(4097, 'a'), 3000, why));
    // A missing answer alone could also mean a timeout; the reason text tells the two apart.
    EXPECT_EQ(why.find("in time"), std::string::npos) << "closed at once, not left hanging: " << why;
    EXPECT_FALSE(Ask(server.Path(), std::string(100000, 'b'), 3000, why));
    // Only the request of exactly 4,096 bytes reached the handler; no cut-off piece of the longer
    // ones did.
    EXPECT_EQ(sizes, std::vector<size_t>{4096});
}

TEST(UserSocket, RefusesAFolderOthersCanEnter)
{
    TTempDir runtime;
    const TScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const std::string folder = runtime.File("aurivestra");
    std::filesystem::create_directories(folder);
    // The mode is set explicitly because the one create_directories gives depends on the umask.
    // With 0755 others can list and enter the folder.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    std::string why;
    EXPECT_EQ(UserSocketFolder(why), "");
    EXPECT_NE(why.find("not a private folder"), std::string::npos) << why;
    TUserSocketServer server;
    EXPECT_FALSE(server.Listen(
        "instance-1", [](const std::string&) { return std::string(); }, why));
}

TEST(UserSocket, AnotherUserCannotAsk)
{
    if (getuid() != 0)
        GTEST_SKIP() << "switching to another user needs root; this test runs as uid " << getuid();
    std::string why;
    TUserSocketServer server;
    ASSERT_TRUE(server.Listen(
        "instance-1", [](const std::string&) { return std::string("secret"); }, why));
    // The other user may pass through the test's runtime folder; only the socket folder itself
    // keeps them out. The child connects with plain system calls, which are safe after a fork.
    const std::string path = server.Path();
    chmod(std::filesystem::path(path).parent_path().parent_path().c_str(), 0711);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that a zero byte remains after the copied path in the zeroed structure.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    auto asked = std::async(std::launch::async, [&] {
        // The fork and the blocking waitpid run on a second thread, which leaves this one free to
        // serve the event loop.
        const pid_t child = fork();
        if (child == 0) {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            // The child exits with 0 only if it changed user, the connection failed, and it failed
            // for lack of permission. _exit ends it without running the test program's exit
            // handlers.
            _exit(setuid(65534) == 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                          errno == EACCES
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit code and counts as -1, which fails the test too.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    while (asked.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked.get(), 0) << "the other user reached the socket";
}

}   // namespace
