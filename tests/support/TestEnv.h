#pragma once
#include <filesystem>
#include <set>
#include <string>

// A fresh folder that is removed again with the object, unless it is to be kept.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::string File(const std::string& aName) const { return (path / aName).string(); }
    void Keep() { keep = true; }

private:
    std::filesystem::path path;
    bool keep = false;
};

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR
// into a private temporary folder for the lifetime of the object.
class TTestHome {
public:
    TTestHome();
    const std::filesystem::path& Path() const { return dir.Path(); }
    void Keep() { dir.Keep(); }

private:
    TTempDir dir;
};

std::string ReadFileBytes(const std::string& aFileName);
void WriteFileBytes(const std::string& aFileName, const std::string& aBytes);
// The names of the entries of Folder.
std::set<std::string> FileNamesIn(const std::filesystem::path& aFolder);
