#pragma once
// A save writes a new file beside its target and lets it take the target's place only once it is
// complete, so that neither a failure nor a reader of the old file loses what the target held.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// ResolveSaveTarget follows a link, so that the link stays and the file it
// names is replaced. ReserveBeside makes a private new file beside Target, named after it and
// ending in Suffix; ReplaceTarget lets it take Target's place, with Target's permissions when it
// existed, and returns once the folder keeps the new name on the disk. Both give the reason when
// they fail.
// ReserveBeside first removes what killed saves of Target left beside it.
std::filesystem::path ResolveSaveTarget(const std::string& aFileName);
bool ReserveBeside(const std::filesystem::path& aTarget, const std::string& aSuffix, std::string& aTemp,
                   std::string& aWhy);
bool ReplaceTarget(const std::string& aTemp, const std::filesystem::path& aTarget, std::string& aWhy);
// Writes Text as the whole new contents of FileName beside it and then in its place, every byte
// checked on its way to the disk, so that a full disk fails the write and keeps the old file.
// Empty, or the reason of the failure.
std::string WriteBeside(const std::string& aFileName, const std::string& aText, const std::string& aSuffix = {});

// Removes the new files that saves into Folder left behind when their process was killed (a
// save at work, of this process or another one, keeps its file); for the program's start.
void RemoveKilledSaves(const std::filesystem::path& aFolder);

// Removes a file when it goes out of scope, unless it is to be kept.
class TRemoveFileOnExit {
public:
    explicit TRemoveFileOnExit(std::string aFileName) : fileName(std::move(aFileName)) {}
    ~TRemoveFileOnExit();
    TRemoveFileOnExit(const TRemoveFileOnExit&) = delete;
    TRemoveFileOnExit& operator=(const TRemoveFileOnExit&) = delete;
    void Keep() { fileName.clear(); }

private:
    std::string fileName;
};

// Finishes files written beside their targets on a thread of its own, one after another: each is
// put on the disk, then in its target's place (ReplaceTarget), so that the next file is written
// meanwhile. A file that cannot be finished is removed; its target keeps what it held.
class TFinishBeside {
public:
    struct TFailure {
        std::string Target;
        std::string Why;
    };

    TFinishBeside() = default;
    ~TFinishBeside();   // finishes every file handed over
    TFinishBeside(const TFinishBeside&) = delete;
    TFinishBeside& operator=(const TFinishBeside&) = delete;

    // Takes Fd (open on Temp, not yet synced; -1: Temp is opened for the sync) and Temp. Waits
    // while two files are still to be finished.
    void Add(int aFd, std::string aTemp, std::filesystem::path aTarget);
    // The failures since the last call; Wait first finishes every file handed over.
    std::vector<TFailure> Failures();
    std::vector<TFailure> Wait();

private:
    struct TFile {
        int Fd;
        std::string Temp;
        std::filesystem::path Target;
    };
    void Run(std::stop_token aStop);

    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<TFile> files;   // the head is the one being finished
    std::vector<TFailure> failures;
    std::jthread thread;   // last: it stops and joins before the rest goes
};
