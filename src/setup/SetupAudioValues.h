#pragma once
// What the recorder, editor and audio option pages of the settings dialog show for a stored
// value and what they store for a chosen item. No windows here.

#include <array>
#include <string>

// cbxFrequency: the recording rates, item 0 the lowest.
inline constexpr std::array<int, 12> RecordingRates{8000,  11025, 16000, 22050, 24000,  32000,
                                                    44100, 48000, 88200, 96000, 176400, 192000};
// The rate's item: the item of 44100 for a rate the list does not hold.
int RecordingRateItem(int aRate);
// The rate an item stores: 44100 for an item beyond the list.
int RecordingRateOfItem(int aItem);
// cbxResolution: 8, 16, 24 and 32 bits. A resolution the list does not hold shows 16 bits.
int RecordingBitsItem(int aBits);
int RecordingBitsOfItem(int aItem);

// rgFileFormat: the kinds of file a recording goes into.
enum TRecordingFileItem {
    rfEditorBuffer = 0,   // into the editor's document only
    rfWavRiff = 1,
    rfMP3 = 2,
    rfZod = 3,
    rfAdpcm = 4,
    rfOwnPcm = 5,
    rfCodecPlugin = 6,
    RecordingFileItemCount = 7
};
struct TRecordingFileKind {
    int FileType;
    int FileFormat;
};
// The item of a stored file type and format; PluginKnown: a switched-on codec plug-in writes
// the stored plug-in extension.
int RecordingFileItem(int aFileType, int aFileFormat, bool aPluginKnown);
// The file type and format an item stores; a codec plug-in's type is its own, so that item
// gives its format only.
TRecordingFileKind RecordingFileKindOfItem(int aItem);
// The items whose files are 16 bits whatever the resolution says.
bool RecordingItemIsSixteenBits(int aItem);

// A recorder filter slot's text as stored: none for the empty entries ("-", "--", "---"), a
// built-in filter's id for its name, else the text itself (a live plug-in's short name).
std::string RecorderFilterSlotValue(const std::string& aText);
// The slot's text for a stored value: a built-in filter's name in the current language, else the
// value itself.
std::string RecorderFilterSlotText(const std::string& aValue);

// The split length's text ("MM:SS"), and the seconds a text stands for: -1 when it is no time or
// no length at all (a split every 0 seconds would never end a file).
std::string SplitTimeText(int aSeconds);
int SplitTimeSeconds(const std::string& aText);

// coboxUndo: 1x, 2x, 5x, 10x, 20x and 50x; no item (-1) for another depth.
inline constexpr std::array<int, 6> UndoDepths{1, 2, 5, 10, 20, 50};
int UndoItem(int aDepth);
// 0 for no item.
int UndoDepthOfItem(int aItem);

// coboxTimeGrid: steps per second, item 0 ("---") no grid; item 0 for a value the list lacks.
inline constexpr std::array<int, 10> TimeGridSteps{0, 1, 2, 4, 8, 10, 25, 50, 75, 100};
inline constexpr int CdTimeGridSteps = 75;   // a CD's frames per second
int TimeGridItem(int aSteps);
int TimeGridStepsOfItem(int aItem);

// cbxTransposerQuality: preview, good, better, best; a stored quality outside is taken to the
// nearest.
inline constexpr int TransposerQualityCount = 4;
int TransposerQualityItem(int aQuality);
