#pragma once
// A save writes a new file beside its target and lets it take the target's place only once it is
// complete, so that neither a failure nor a reader of the old file loses what the target held.
#include <filesystem>
#include <string>
#include <utility>

// ResolveSaveTarget follows a link, so that the link stays and the file it
// names is replaced. ReserveBeside makes a private new file beside Target, named after it and
// ending in Suffix; ReplaceTarget lets it take Target's place, with Target's permissions when it
// existed, and returns once the folder keeps the new name on the disk. Both give the reason when
// they fail.
std::filesystem::path ResolveSaveTarget(const std::string& aFileName);
bool ReserveBeside(const std::filesystem::path& aTarget, const std::string& aSuffix, std::string& aTemp,
                   std::string& aWhy);
bool ReplaceTarget(const std::string& aTemp, const std::filesystem::path& aTarget, std::string& aWhy);
// Writes Text as the whole new contents of FileName beside it and then in its place, every byte
// checked on its way to the disk, so that a full disk fails the write and keeps the old file.
// Empty, or the reason of the failure.
std::string WriteBeside(const std::string& aFileName, const std::string& aText, const std::string& aSuffix = {});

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
