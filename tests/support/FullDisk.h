#pragma once
// A full disk under a folder, for one piece of work: the work runs on a thread of its own that
// sees a small file system mounted over the folder (in a mount namespace of that thread alone,
// which only root may make), holding what Prepare wrote there and filled up to its last byte.
// Where no such mount can be made, the work runs under a file-size limit of 0 instead, so every
// write of the work fails with EFBIG, as a full disk fails it with ENOSPC.
#include <filesystem>
#include <functional>
#include <string>

struct TFullDisk {
    bool Mounted = false;
    // The system's text for the failure a write meets there ("No space left on device").
    std::string Reason;
};

// Runs Prepare and then Work (with what the disk is) and returns once both are done. Prepare
// writes the files the work is to find; the folder is empty before it while the disk is mounted.
void RunOnFullDisk(const std::filesystem::path& aFolder, const std::function<void()>& aPrepare,
                   const std::function<void(const TFullDisk&)>& aWork);
