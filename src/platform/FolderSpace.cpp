#include "platform/FolderSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

std::optional<TFolderSpace> FolderSpace(const std::string& aFolder)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(aFolder, error);
    struct statvfs space {};
    struct stat own {};
    if (error || ::statvfs(folder.c_str(), &space) != 0 || ::stat(folder.c_str(), &own) != 0)
        return std::nullopt;
    // Up the folders while the parent is on the same device: the last such is where the file
    // system is mounted, or the root of what this process sees.
    std::filesystem::path root = folder;
    for (std::filesystem::path up = root.parent_path(); up != root; up = root.parent_path()) {
        struct stat parent {};
        if (::stat(up.c_str(), &parent) != 0 || parent.st_dev != own.st_dev)
            break;
        root = up;
    }
    return TFolderSpace{root.string(), uint64_t(space.f_bavail) * uint64_t(space.f_frsize)};
}
