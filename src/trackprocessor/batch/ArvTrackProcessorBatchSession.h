#pragma once
// The batch session file's list of source files ("Batch" and "Select") and the checks before a
// run that compare the output paths of every file's tracks. The elements' own sections are
// read and written by the elements.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

inline constexpr char BatchSessionExtension[] = "ktb";
inline constexpr int BatchSessionFirstID = 10000;
inline constexpr int BatchSessionLastID = 99999;
// A larger list is refused as a damaged or hostile file.
inline constexpr int BatchSessionMaxCount = 10000;

// An element's number, unique in the list: it names its sections in the session file.
int NewSessionID(const std::vector<int>& aUsed, std::mt19937& aRandom);

struct TBatchSessionItem {
    int SessionID = 0;
    bool Selected = false;
};
// The items in list order. Entries below 1 are skipped; an entry outside the ID range or used
// twice gets a fresh number (its sections cannot be told apart, so it reads the defaults). A
// Count above the maximum gives no items and Refused. Every session file has a count, an empty
// one too: a file without it is no session (NotASession, no items), and taking it for an empty
// one would let the next save write over it.
struct TBatchSessionIndex {
    std::vector<TBatchSessionItem> Items;
    std::vector<int> OriginalIDs;   // the number each item's sections stand under in the file
    bool Refused = false;
    bool NotASession = false;
};
TBatchSessionIndex ReadBatchSessionIndex(const TCustomIniReader& aIni, std::mt19937& aRandom);
void WriteBatchSessionIndex(TCustomIniFile& aIni, const std::vector<TBatchSessionItem>& aItems);

// One file's settings as its section holds them, every value within what the element's page
// can show: an unknown entry falls back to the entry the page starts with.
struct TBatchElementSettings {
    std::string FileName;
    int NumTracks = 1;            // 0 .. BatchMaxTracks
    int FirstTrack = 1;           // 1 .. 99
    int ScanMode = 0;             // a TBatchScanMode
    int ScanFailMode = 1;         // 0 keep the count found, 1 one track
    int SpeedCorrection = 0;      // index into the speed list
    int SpeedFrequency = 44100;   // the user entry's target, 1000 .. 200000
    int ResampleFrequency = 0;    // 0: no resampling; else one of BatchResampleRates
    int ResampleBits = 16;        // 16, 24 or 32
    bool ResampleStereo = true;
    int AudioFormat = 0;          // index into the output formats
    std::string Path;             // target folder as typed
    std::string FilterTemplate;   // a template value: "(none)", "(default)", "(user)" or a name

    bool operator==(const TBatchElementSettings&) const = default;
};
inline constexpr int BatchMaxTracks = 9999;
inline constexpr int BatchResampleRates[] = {8000,  11025, 16000, 22050, 24000,  32000,
                                             44100, 48000, 88200, 96000, 176400, 192000};
// Section = the decimal session ID; SavePath stands in for a missing folder, FormatCount is the
// number of output formats (an index beyond them gives format 0).
TBatchElementSettings ReadBatchElementSettings(const TCustomIniReader& aIni, int aSessionID,
                                               const std::string& aSavePath, int aFormatCount);

// A session file as a whole, without loading any audio: its list and every listed file's settings.
struct TBatchSessionModel {
    TBatchSessionIndex Index;
    std::vector<TBatchElementSettings> Elements;   // one per item of Index
};
TBatchSessionModel ReadBatchSessionModel(const TCustomIniReader& aIni, std::mt19937& aRandom,
                                         const std::string& aSavePath, int aFormatCount);

// Writes a session's text beside the file and puts it in its place in one step, so that a
// failed write leaves the old file as it was. Empty on success, else the reason.
std::string SaveBatchSessionText(const std::string& aFileName, const std::string& aText);

// One source file as the checks see it: its path, its tick and its tracks' output paths.
struct TBatchCheckFile {
    std::string FileName;
    bool Ticked = false;
    std::vector<std::string> TrackPaths;
};
// Target folder + output name + "." and the format's first word in lower case.
std::string BatchOutputPath(const std::string& aTargetPath, const std::string& aOutputName,
                            const std::string& aFormatText);

// The first two tracks that would write one file: within a ticked file, or a ticked file's
// track against any other file's, ticked or not. Paths compare fully expanded, in any case.
struct TBatchDoubleName {
    bool Found = false;
    int FileA = 0, TrackA = 0;   // 0-based positions
    int FileB = 0, TrackB = 0;
};
TBatchDoubleName FindDoubleFileName(const std::vector<TBatchCheckFile>& aFiles);
// The ticked files' output paths that exist already, in list and track order: at most Shown,
// then "..." when there are more.
std::vector<std::string> ExistingOutputFiles(const std::vector<TBatchCheckFile>& aFiles, size_t aShown = 20);
