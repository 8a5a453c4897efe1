#pragma once
// The guard against a second copy of the program started from the same folder. Every running
// main window answers on a socket of its own with the hash of its current folder; a starting
// copy asks each of them and, for one from its own folder, asks the user whether to go on.
#include "platform/UserSocket.h"

#include <functional>
#include <string>

// HashText of the folder name with only the letters A to Z lowered.
int FolderHash(const std::string& aFolder);

// The answering side, alive as long as the main window.
class TInstanceAnswer {
public:
    // Listens on "instance-<pid>"; false with Why when the socket cannot be made. A copy that
    // is not to start asks the running one to come to the front: ToFront is then called.
    bool Start(std::function<void()> aToFront, std::string& aWhy);

private:
    TUserSocketServer server;
};

enum class TInstanceChoice { Abort, Retry, Ignore };

// Asks every other running instance for its folder; for each one started from the current folder
// Ask decides. A pass is repeated while the last answer of a pass was Retry. False when the user
// chose Abort: the start is to end, and the instance asked about comes to the front instead.
bool CheckSingleInstance(const std::function<TInstanceChoice(const std::string& aFolder)>& aAsk);

// The question of the check: the folder and a warning, Abort, Retry and Ignore. Unanswered for 10
// seconds it gives Abort.
TInstanceChoice AskDoubleInstance(const std::string& aFolder);
