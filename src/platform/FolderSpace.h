#pragma once
// The free space where a folder lives, asked of the folder itself: a mount table need not match
// the root the program sees (chroots, containers).
#include <cstdint>
#include <optional>
#include <string>

struct TFolderSpace {
    std::string Root;     // the topmost folder above it on the same file system
    uint64_t FreeBytes;   // free to this user
};

// Nothing when the folder cannot be asked.
std::optional<TFolderSpace> FolderSpace(const std::string& aFolder);
