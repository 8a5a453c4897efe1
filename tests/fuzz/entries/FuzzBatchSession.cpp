/*
 * Parses the input as a batch session file and checks the resulting model in stages. A file that
 * is no session, or whose list is refused, ends the run early and must have an empty list.
 * Otherwise the list's size and its match with the settings come first, then the session numbers,
 * and last the settings of each file, where the first value out of range is reported as text.
 */
#include "FuzzInput.h"

#include "foundation/CacheIniFile.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElementSettings.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"

#include <algorithm>
#include <random>

namespace {

// Serves both as the format count given to the reader and as the bound of the check, so formats 0
// to 3 are valid.
constexpr int FuzzBatchFormats = 4;

// What no file's settings may hold after reading, whatever the file said.
std::string BatchElementFault(const TBatchElementSettings& aSettings)
{
    const TBatchElementSettings& s = aSettings;
    if (s.NumTracks < 0 || s.NumTracks > BatchMaxTracks)
        return "a track count of " + std::to_string(s.NumTracks);
    if (s.FirstTrack < 1 || s.FirstTrack > 99)
        return "a first track of " + std::to_string(s.FirstTrack);
    if (s.SpeedCorrection < 0 || s.SpeedCorrection >= BatchSpeedEntries)
        return "speed entry " + std::to_string(s.SpeedCorrection);
    if (s.SpeedFrequency < 1000 || s.SpeedFrequency > 200000)
        return "a speed target of " + std::to_string(s.SpeedFrequency);
    // Zero passes without a lookup; a nonzero rate must be one of the table's entries.
    if (s.ResampleFrequency != 0 &&
        std::ranges::find(BatchResampleRates, s.ResampleFrequency) == std::end(BatchResampleRates))
        return "an output rate of " + std::to_string(s.ResampleFrequency);
    if (s.ResampleBits != 16 && s.ResampleBits != 24 && s.ResampleBits != 32)
        return std::to_string(s.ResampleBits) + " output bits";
    if (s.AudioFormat < 0 || s.AudioFormat >= FuzzBatchFormats)
        return "format " + std::to_string(s.AudioFormat);
    if (s.FilterTemplate.empty())
        return "no filter template";
    // An empty text means no fault, which is what the caller tests for.
    return {};
}

}   // namespace

// Reads the input as a batch session (".ktb") without loading any audio: the list stays within
// its limit, every number names one item and lies in the range of numbers, and every file's
// settings stay within what its page can show.
TFuzzResult FuzzBatchSession(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "batch.ktb");
    // The fixed seed keeps a run repeatable: the same input meets the same random sequence each
    // time.
    std::mt19937 random(1);
    const TBatchSessionModel model = ReadBatchSessionModel(TCacheIniFile(file), random, "/save/", FuzzBatchFormats);
    if (model.Index.NotASession)
        return model.Index.Items.empty() ? FuzzRefused("no batch session")
                                         : FuzzBroken("a file that is no session lists files");
    if (model.Index.Refused)
        return model.Index.Items.empty() ? FuzzRefused("more files than a batch may hold")
                                         : FuzzBroken("a refused list still lists files");
    if (model.Index.Items.size() > size_t(BatchSessionMaxCount))
        return FuzzBroken(std::to_string(model.Index.Items.size()) + " files listed");
    // Settings and items are matched by position, so a difference in length would leave a file
    // without settings or settings without a file.
    if (model.Elements.size() != model.Index.Items.size())
        return FuzzBroken("the settings do not match the list");
    std::vector<int> ids;
    for (const TBatchSessionItem& item : model.Index.Items) {
        if (item.SessionID < BatchSessionFirstID || item.SessionID > BatchSessionLastID)
            return FuzzBroken("number " + std::to_string(item.SessionID) + " is outside the range");
        ids.push_back(item.SessionID);
    }
    // adjacent_find only compares neighbours, so equal numbers must be brought together first: 7,
    // 3, 7 becomes 3, 7, 7.
    std::ranges::sort(ids);
    if (std::ranges::adjacent_find(ids) != ids.end())
        return FuzzBroken("two files share a number");
    for (size_t i = 0; i < model.Elements.size(); ++i)
        if (const std::string fault = BatchElementFault(model.Elements[i]); !fault.empty())
            return FuzzBroken("file " + std::to_string(i + 1) + " has " + fault);
    return FuzzAccepted(std::to_string(model.Index.Items.size()) + " files");
}
