/*
 * Gives tests a private place for their files and small helpers to fill and inspect it. TTestHome
 * creates its folders inside one TTempDir and then points the environment at them, so a TTempDir
 * made later lies within that home and goes away with it.
 */
#include "support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TTempDir::TTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/arvtest-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder under " + pattern);
    path = pattern;
}

TTempDir::~TTempDir()
{
    if (keep)
        return;
    // The overload with an error code does not throw for a file system error, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

TTestHome::TTestHome()
{
    const auto sub = [this](const char* aName) {
        const fs::path p = dir.Path() / aName;
        fs::create_directories(p);
        // A runtime folder must be open to its owner alone, whatever the umask is.
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    };
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub(".config").c_str(), 1);
    setenv("XDG_DATA_HOME", sub(".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", sub(".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", sub("run").c_str(), 1);
    setenv("TMPDIR", sub("tmp").c_str(), 1);
}

std::string ReadFileBytes(const std::string& aFileName)
{
    std::ifstream in(aFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& aFileName, const std::string& aBytes)
{
    std::ofstream out(aFileName, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), std::streamsize(aBytes.size()));
}

std::set<std::string> FileNamesIn(const std::filesystem::path& aFolder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder))
        names.insert(entry.path().filename().string());
    return names;
}
