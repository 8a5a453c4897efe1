/*
 * Translates between stored audio settings and the positions of the entries that show them, in
 * both directions and without keeping state. The table-based pairs search a fixed array one way
 * and index it the other, so the order of an array is the order of its list. Input that fits no
 * entry falls back to a default, to "no item", or to the nearest valid value, depending on the
 * setting.
 */
#include "setup/SetupAudioValues.h"

#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvUtils.h"

#include <algorithm>

namespace {

constexpr int DefaultRate = 44100;
constexpr int DefaultBitsItem = 1;   // 16 bits
constexpr int FileTypeCodecPlugin = 8;

// The place of Value in List, or -1.
template <size_t N>
int ItemOf(const std::array<int, N>& aList, int aValue)
{
    const auto found = std::find(aList.begin(), aList.end(), aValue);
    return found == aList.end() ? -1 : int(found - aList.begin());
}

}   // namespace

int RecordingRateItem(int aRate)
{
    const int item = ItemOf(RecordingRates, aRate);
    return item >= 0 ? item : ItemOf(RecordingRates, DefaultRate);
}

int RecordingRateOfItem(int aItem)
{
    return aItem >= 0 && aItem < int(RecordingRates.size()) ? RecordingRates[size_t(aItem)] : DefaultRate;
}

int RecordingBitsItem(int aBits)
{
    // Whole bytes from 8 to 32 map to bytes minus one: 24 gives 24 / 8 - 1 = 2, while 20 is no
    // multiple of 8 and gives the 16-bit item.
    return aBits % 8 == 0 && aBits >= 8 && aBits <= 32 ? aBits / 8 - 1 : DefaultBitsItem;
}

int RecordingBitsOfItem(int aItem) { return (std::clamp(aItem, 0, 3) + 1) * 8; }

int RecordingFileItem(int aFileType, int aFileFormat, bool aPluginKnown)
{
    switch (aFileType) {
    case 1:
        return rfWavRiff;
    case 2:
        // Type 2 covers three entries that only the format tells apart; a format other than 2 or 3
        // counts as plain PCM.
        return aFileFormat == 2 ? rfAdpcm : aFileFormat == 3 ? rfZod : rfOwnPcm;
    case 3:
        return rfMP3;
    default:
        // Types from 8 up need a known plug-in. Without one, and for type 0 or a negative type,
        // the recording goes to the editor buffer.
        return aFileType >= FileTypeCodecPlugin && aPluginKnown ? rfCodecPlugin : rfEditorBuffer;
    }
}

TRecordingFileKind RecordingFileKindOfItem(int aItem)
{
    switch (aItem) {
    case rfWavRiff:
        return {1, 1};
    case rfMP3:
        return {3, 85};
    case rfZod:
        return {2, 3};
    case rfAdpcm:
        return {2, 2};
    case rfOwnPcm:
        return {2, 1};
    case rfCodecPlugin:
        return {FileTypeCodecPlugin, 1};
    default:
        return {0, 1};
    }
}

bool RecordingItemIsSixteenBits(int aItem) { return aItem == rfMP3 || aItem == rfZod || aItem == rfAdpcm; }

std::string RecorderFilterSlotValue(const std::string& aText)
{
    if (aText.empty() || aText == "-" || aText == "--" || aText == "---")
        return {};
    const std::string id = FilterIdFromName(aText);
    return id.empty() ? aText : id;
}

std::string RecorderFilterSlotText(const std::string& aValue)
{
    const std::string id = aValue.empty() ? std::string() : FilterIdFromName(aValue);
    const std::string name = id.empty() ? std::string() : FilterNameFromId(id);
    return name.empty() ? aValue : name;
}

// Widened before the multiplication, since more than 2147483 seconds would overflow an int in
// milliseconds.
std::string SplitTimeText(int aSeconds) { return FormatMinSec(int64_t(std::max(aSeconds, 0)) * 1000); }

int SplitTimeSeconds(const std::string& aText)
{
    const int32_t ms = ParseMinSec(aText);
    // Anything under a full second, negative results included, is no length; above that the
    // fraction is dropped, so 1999 ms gives 1.
    return ms < 1000 ? -1 : ms / 1000;
}

int UndoItem(int aDepth) { return ItemOf(UndoDepths, aDepth); }

int UndoDepthOfItem(int aItem) { return aItem >= 0 && aItem < int(UndoDepths.size()) ? UndoDepths[size_t(aItem)] : 0; }

// Turns the -1 of a failed search into item 0.
int TimeGridItem(int aSteps) { return std::max(ItemOf(TimeGridSteps, aSteps), 0); }

int TimeGridStepsOfItem(int aItem)
{
    return aItem >= 0 && aItem < int(TimeGridSteps.size()) ? TimeGridSteps[size_t(aItem)] : 0;
}

int TransposerQualityItem(int aQuality) { return std::clamp(aQuality, 0, TransposerQualityCount - 1); }
