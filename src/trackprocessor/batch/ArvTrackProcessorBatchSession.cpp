/*
 * Turns a batch session file into a checked list of source files with their settings, and compares
 * the tracks' output paths before a run. ReadBatchSessionModel first reads the index, which
 * settles each entry's number, then reads one settings section for each entry that kept its
 * number. Out-of-range values are clamped or replaced by defaults on the way in, so a damaged file
 * still gives usable settings. FindDoubleFileName and ExistingOutputFiles work on plain lists of
 * paths and share no state with the reading code.
 */
#include "ArvTrackProcessorBatchSession.h"

#include "ArvTrackProcessorBatchElementSettings.h"
#include "platform/IniFile.h"
#include "platform/SaveBeside.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>

namespace {

const std::string BatchSection = "Batch";
const std::string SelectSection = "Select";

// The value, or Fallback when it lies outside First..Last.
int Within(int aValue, int aFirst, int aLast, int aFallback)
{
    return aValue < aFirst || aValue > aLast ? aFallback : aValue;
}

// The accepted modes are not contiguous: 3 to 7 lie between valid ones, so a range check with
// Within would let them through.
bool IsScanMode(int aMode) { return aMode == 0 || aMode == 1 || aMode == 2 || aMode == 8 || aMode == 9; }

// Relative paths are resolved against the current directory. The file need not exist, which
// matters because output files are compared before they are written.
QString ExpandedPath(const std::string& aPath) { return QFileInfo(QString::fromStdString(aPath)).absoluteFilePath(); }

}   // namespace

// Draws until a number is free, so the range must still hold an unused one. With at most 10000
// entries read and 90000 numbers to draw from, at most about one draw in nine hits a used number.
int NewSessionID(const std::vector<int>& aUsed, std::mt19937& aRandom)
{
    std::uniform_int_distribution<int> draw(BatchSessionFirstID, BatchSessionLastID);
    for (;;) {
        const int id = draw(aRandom);
        if (std::find(aUsed.begin(), aUsed.end(), id) == aUsed.end())
            return id;
    }
}

TBatchSessionIndex ReadBatchSessionIndex(const TCustomIniReader& aIni, std::mt19937& aRandom)
{
    TBatchSessionIndex index;
    // The flag, not an empty list, tells the caller that this is no session. A Count of 0 or below
    // skips the loop and gives a valid empty session with neither flag set.
    if (!aIni.ValueExists(BatchSection, "Count")) {
        index.NotASession = true;
        return index;
    }
    const int count = aIni.ReadInteger(BatchSection, "Count", 0);
    if (count > BatchSessionMaxCount) {
        index.Refused = true;
        return index;
    }
    std::vector<int> used;
    for (int k = 1; k <= count; ++k) {
        const std::string key = std::to_string(k);
        const int original = aIni.ReadInteger(BatchSection, key, 0);
        // A skipped entry adds to neither list, so Items and OriginalIDs stay the same length and
        // index i means the same entry in both.
        if (original < 1)
            continue;
        // With the entries 12345, 7 and 12345, the first keeps its number and the other two are
        // renumbered, which makes OriginalIDs 12345, 0, 0.
        const bool fresh = original < BatchSessionFirstID || original > BatchSessionLastID ||
                           std::find(used.begin(), used.end(), original) != used.end();
        const int id = fresh ? NewSessionID(used, aRandom) : original;
        used.push_back(id);
        // The tick is looked up by the entry's position k in the file, not by its ID or its place
        // in Items, so skipped entries do not shift the ticks of later ones.
        index.Items.push_back({id, aIni.ReadBool(SelectSection, key, false)});
        index.OriginalIDs.push_back(fresh ? 0 : original);
    }
    return index;
}

void WriteBatchSessionIndex(TCustomIniFile& aIni, const std::vector<TBatchSessionItem>& aItems)
{
    aIni.WriteInteger(BatchSection, "Count", int(aItems.size()));
    for (size_t i = 0; i < aItems.size(); ++i)
        aIni.WriteInteger(BatchSection, std::to_string(i + 1), aItems[i].SessionID);
    // A missing key reads back as false, so a tick is written just for the selected items.
    for (size_t i = 0; i < aItems.size(); ++i)
        if (aItems[i].Selected)
            aIni.WriteBool(SelectSection, std::to_string(i + 1), true);
}

TBatchElementSettings ReadBatchElementSettings(const TCustomIniReader& aIni, int aSessionID,
                                               const std::string& aSavePath, int aFormatCount)
{
    const std::string section = std::to_string(aSessionID);
    TBatchElementSettings s;
    s.FileName = aIni.ReadString(section, "FileName", "");
    // The track count is clamped to the nearest limit, while most other numbers fall back to a
    // default: 12000 tracks become 9999, but a first track of 150 becomes 1.
    s.NumTracks = std::clamp(aIni.ReadInteger(section, "NumTracks", 1), 0, BatchMaxTracks);
    s.FirstTrack = Within(aIni.ReadInteger(section, "FirstTrack", 1), 1, 99, 1);
    const int mode = aIni.ReadInteger(section, "TrackScanMode", 0);
    s.ScanMode = IsScanMode(mode) ? mode : 0;
    s.ScanFailMode = Within(aIni.ReadInteger(section, "TrackScanFailMode", 1), 0, 1, 1);
    s.SpeedCorrection = Within(aIni.ReadInteger(section, "SpeedCorrection", 0), 0, BatchSpeedEntries - 1, 0);
    // The struct's own initial value, 44100, serves as the default for a missing key.
    s.SpeedFrequency = std::clamp(aIni.ReadInteger(section, "SpeedFrequency", s.SpeedFrequency), 1000, 200000);
    const int rate = aIni.ReadInteger(section, "ResampleFrequency", 0);
    s.ResampleFrequency = std::ranges::find(BatchResampleRates, rate) != std::end(BatchResampleRates) ? rate : 0;
    const int bits = aIni.ReadInteger(section, "ResampleBits", 16);
    s.ResampleBits = bits == 24 || bits == 32 ? bits : 16;
    s.ResampleStereo = aIni.ReadBool(section, "ResampleStereo", true);
    s.AudioFormat = Within(aIni.ReadInteger(section, "AudioFormat", 0), 0, aFormatCount - 1, 0);
    s.Path = aIni.ReadString(section, "Path", aSavePath);
    s.FilterTemplate = aIni.ReadString(section, "FilterTemplate", "");
    // An entry that is present but empty counts as the default template, the same as a missing
    // one.
    if (s.FilterTemplate.empty())
        s.FilterTemplate = TemplateValueDefault;
    return s;
}

TBatchSessionModel ReadBatchSessionModel(const TCustomIniReader& aIni, std::mt19937& aRandom,
                                         const std::string& aSavePath, int aFormatCount)
{
    TBatchSessionModel model;
    model.Index = ReadBatchSessionIndex(aIni, aRandom);
    // Goes through the numbers found in the file, not the ones in Items, because the sections
    // stand under the old numbers. Each pass adds one element, which keeps Elements parallel to
    // Index.Items.
    for (const int original : model.Index.OriginalIDs) {
        if (original == 0) {
            // A renumbered entry's sections cannot be told apart: it starts as a fresh file.
            TBatchElementSettings fresh;
            fresh.Path = aSavePath;
            fresh.FilterTemplate = TemplateValueDefault;
            model.Elements.push_back(fresh);
        } else {
            model.Elements.push_back(ReadBatchElementSettings(aIni, original, aSavePath, aFormatCount));
        }
    }
    return model;
}

std::string SaveBatchSessionText(const std::string& aFileName, const std::string& aText)
{
    return WriteBeside(aFileName, aText);
}

// The parts are joined as they stand: no separator is put between folder and name.
std::string BatchOutputPath(const std::string& aTargetPath, const std::string& aOutputName,
                            const std::string& aFormatText)
{
    return aTargetPath + aOutputName + BatchOutputExtension(aFormatText);
}

TBatchDoubleName FindDoubleFileName(const std::vector<TBatchCheckFile>& aFiles)
{
    // Each path is expanded once up front, since the loops below compare them pair by pair.
    std::vector<std::vector<QString>> paths;
    for (const TBatchCheckFile& file : aFiles) {
        std::vector<QString>& expanded = paths.emplace_back();
        for (const std::string& path : file.TrackPaths)
            expanded.push_back(ExpandedPath(path));
    }
    auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    for (size_t a = 0; a < aFiles.size(); ++a) {
        if (!aFiles[a].Ticked)
            continue;
        const std::vector<QString>& own = paths[a];
        for (size_t i = 0; i < own.size(); ++i)
            for (size_t j = i + 1; j < own.size(); ++j)
                if (same(own[i], own[j]))
                    return {true, int(a), int(i), int(a), int(j)};
        // Starts at file 0 again, not after a: an unticked file earlier in the list was skipped as
        // a, and its paths are compared with this ticked file only here.
        for (size_t i = 0; i < own.size(); ++i)
            for (size_t b = 0; b < aFiles.size(); ++b) {
                if (b == a)
                    continue;
                for (size_t j = 0; j < paths[b].size(); ++j)
                    if (same(own[i], paths[b][j]))
                        return {true, int(a), int(i), int(b), int(j)};
            }
    }
    return {};
}

std::vector<std::string> ExistingOutputFiles(const std::vector<TBatchCheckFile>& aFiles, size_t aShown)
{
    std::vector<std::string> existing;
    for (const TBatchCheckFile& file : aFiles) {
        if (!file.Ticked)
            continue;
        for (const std::string& path : file.TrackPaths) {
            std::error_code ec;
            // The error_code overload does not throw, so a path that cannot be queried counts as
            // not existing.
            if (!std::filesystem::is_regular_file(path, ec))
                continue;
            // The marker is added when one more hit turns up after the list is full: with aShown
            // 20, exactly 20 files give 20 entries, and 21 or more give 20 paths and "...".
            if (existing.size() == aShown) {
                existing.emplace_back("...");
                return existing;
            }
            existing.push_back(path);
        }
    }
    return existing;
}
