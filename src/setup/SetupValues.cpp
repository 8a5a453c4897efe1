/*
 * Translates stored settings to list items and back, and tidies and compares folder names. The
 * item functions keep no state and meet unknown values or items with a default instead of an
 * error. NormalizeFolderPath and ExpandFolderPath work on the path's text, while SameFolder goes
 * through Canonical, which also follows links on disk.
 */
#include "setup/SetupValues.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

template <size_t N>
int IndexIn(const std::array<int, N>& aList, int aValue)
{
    const auto at = std::find(aList.begin(), aList.end(), aValue);
    return at == aList.end() ? -1 : int(at - aList.begin());
}

fs::path Canonical(const std::string& aPath)
{
    std::error_code ec;
    // Resolves the part of the path that exists and keeps the rest, so a folder not yet created
    // can still be compared.
    fs::path p = fs::weakly_canonical(fs::absolute(aPath, ec), ec);
    if (ec)
        p = fs::absolute(aPath, ec).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}   // namespace

// A missing rate gives -1 + 1 = 0, "Auto"; 44100 at index 3 gives item 4.
int PlayFrequencyItem(int aFrequency) { return IndexIn(PlaybackFrequencies, aFrequency) + 1; }

int PlayFrequencyOfItem(int aItem)
{
    if (aItem == 0)
        return 0;
    return aItem > 0 && aItem <= int(PlaybackFrequencies.size()) ? PlaybackFrequencies[size_t(aItem - 1)] : 44100;
}

int FrequencyMaxItem(int aFrequencyMax) { return std::max(0, IndexIn(PlaybackFrequencyMaxima, aFrequencyMax)); }

int FrequencyMaxOfItem(int aItem, bool aTicked)
{
    if (!aTicked)
        return 0;
    return aItem >= 1 && aItem < int(PlaybackFrequencyMaxima.size()) ? PlaybackFrequencyMaxima[size_t(aItem)] : 44100;
}

// 24 bits give 24 / 8 - 1 = 2; the clamp turns a stored 0, which gives -1, into item 0.
int PlayBitsItem(int aBits) { return std::clamp(aBits / 8 - 1, 0, 3); }

int PlayBitsOfItem(int aItem) { return (aItem + 1) * 8; }

int DeviceListItem(int aDevice, int aKind, int aCount)
{
    const int item = aKind == 0 ? aDevice + 1 : aDevice;
    return item >= 0 && item < aCount ? item : 0;
}

int DeviceOfListItem(int aItem, int aKind) { return aKind == 0 ? aItem - 1 : aItem; }

int TempFilesItem(int aTempFiles)
{
    if (aTempFiles == 1)
        return 1;
    return aTempFiles >= 2 ? 2 : 0;
}

int ShownTempFileLimit(int aLimit) { return std::max(BufferLimitMinimum, aLimit); }

std::string NormalizeFolderPath(const std::string& aPath)
{
    return aPath.empty() || aPath.back() == '/' ? aPath : aPath + '/';
}

std::string ExpandFolderPath(const std::string& aPath)
{
    if (aPath.empty())
        return aPath;
    std::string path = aPath;
    // "~name" is not expanded and counts as a relative path.
    if (const char* home = std::getenv("HOME"); home && (path == "~" || path.starts_with("~/")))
        path = home + path.substr(1);
    std::error_code ec;
    std::string full = fs::absolute(path, ec).lexically_normal().string();
    if (ec)
        return aPath;
    // Normalizing can leave a slash nobody typed: "/a/b/.." becomes "/a/", returned as "/a".
    const bool slash = aPath.back() == '/';
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return slash && full != "/" ? full + '/' : full;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && Canonical(a) == Canonical(b);
}
