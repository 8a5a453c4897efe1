/*
 * Carries the track processor's defaults between the store in memory and the settings file.
 * AllKeys walks the keys in one fixed order and hands them to TKeys, whose write flag decides
 * whether a value goes out or comes in. Load runs that walk to read, with the values already in
 * the store as fallbacks; Save first puts the store together from the wizard and its tracks, then
 * runs the walk to write. Both trim the track prefix.
 */
#include "trackprocessor/ArvTrackProcessorDefaults.h"

#include "audiofiles/MP3ID3Text.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

namespace {

constexpr std::array ResampleRates = {8000,  11025, 16000, 22050, 24000,  32000,
                                      44100, 48000, 88200, 96000, 176400, 192000};
constexpr std::array ResampleBitsList = {8, 16, 24, 32};
constexpr int MaxRepeatCount = 20;   // the repeat box offers 1 x .. 20 x
// Must match the length of BuiltInChain, because Chain below indexes that list up to this count.
constexpr int BuiltInChainEntries = 3;

// A value kept in its range, any range at all, or one of a list.
struct TRange {
    int Low = INT32_MIN, High = INT32_MAX;
    bool Holds(int aValue) const { return aValue >= Low && aValue <= High; }
};

template <size_t N>
bool InList(const std::array<int, N>& aList, int aValue)
{
    return std::find(aList.begin(), aList.end(), aValue) != aList.end();
}

// Pads the number to two digits: "Filter" and 1 give "Filter01", while 100 gives "Filter100". A
// result longer than 63 characters would be cut.
std::string NumberedKey(const char* aKey, int aNumber)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d", aKey, aNumber);
    return text;
}

// Reads or writes each key of the section in the order of the settings file, so that reading
// and writing cannot drift apart.
class TKeys {
public:
    TKeys(TCustomIniFile& aIni, bool aWrite) : ini(aIni), write(aWrite) {}

    // When reading, the value held stands in for a missing key, and a result outside the range
    // becomes the built-in value, not the nearest bound: a ScanPause of 400 reads as 2000, not as
    // 500. Writing checks no range.
    void Int(const char* aKey, int32_t& aValue, int32_t aBuiltIn, TRange aRange = {})
    {
        if (write) {
            ini.WriteInteger(TrackProcessorSection, aKey, aValue);
            return;
        }
        aValue = ini.ReadInteger(TrackProcessorSection, aKey, aValue);
        if (!aRange.Holds(aValue))
            aValue = aBuiltIn;
    }
    // Int is called without a range, so the list alone decides: a ResampleFrequency of 12000 reads
    // as 44100.
    template <size_t N>
    void OneOf(const char* aKey, int32_t& aValue, int32_t aBuiltIn, const std::array<int, N>& aList)
    {
        Int(aKey, aValue, aBuiltIn);
        if (!InList(aList, aValue))
            aValue = aBuiltIn;
    }
    void Bool(const char* aKey, bool& aValue)
    {
        if (write)
            ini.WriteBool(TrackProcessorSection, aKey, aValue);
        else
            aValue = ini.ReadBool(TrackProcessorSection, aKey, aValue);
    }
    void Text(const std::string& aKey, std::string& aValue)
    {
        if (write)
            ini.WriteString(TrackProcessorSection, aKey, aValue);
        else
            aValue = ini.ReadString(TrackProcessorSection, aKey, aValue);
    }
    bool Writing() const { return write; }

private:
    TCustomIniFile& ini;
    bool write;
};

void Options(TKeys& aKeys, TTrackProcessorTrackOptions& o)
{
    const TTrackProcessorTrackOptions builtIn;
    const TRange percent{1, 100};
    aKeys.Bool("UseFilters", o.UseFilters);
    aKeys.Int("StartVolume", o.StartVolume, builtIn.StartVolume, percent);
    aKeys.Int("FinalVolume", o.FinalVolume, builtIn.FinalVolume, percent);
    aKeys.Bool("StartScale", o.StartScale);
    aKeys.Bool("FinalScale", o.FinalScale);
    aKeys.Bool("FinalSync", o.FinalSync);
    aKeys.Bool("MeanScale", o.MeanScale);
    aKeys.Bool("MaintainStereoRatio", o.MaintainStereoRatio);
    aKeys.Bool("HumanScale", o.HumanScale);
    aKeys.Bool("ClippingProtection", o.ClippingProtection);
}

void Chain(TKeys& aKeys, TTrackProcessorChain& aChain)
{
    const TTrackProcessorChain builtIn = BuiltInChain();
    // Reading starts from 3, not from the length of the chain held, so a missing or negative
    // NumFilter yields three entries.
    int32_t count = aKeys.Writing() ? int32_t(aChain.size()) : BuiltInChainEntries;
    aKeys.Int("NumFilter", count, BuiltInChainEntries, {0, INT32_MAX});
    count = std::min(count, MaxDefaultChainEntries);
    aChain.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        TTrackProcessorChainEntry& e = aChain[size_t(i)];
        // Text and Int fall back on the value they are given, so the entry is reset before
        // reading. Otherwise a missing key would keep the filter of the chain held before.
        if (!aKeys.Writing())
            e = i < BuiltInChainEntries ? builtIn[size_t(i)] : TTrackProcessorChainEntry{};
        aKeys.Text(NumberedKey("Filter", i + 1), e.FilterName);
        aKeys.Text(NumberedKey("FilterUserProfile", i + 1), e.UserProfile);
        aKeys.Int(NumberedKey("FilterNumTimes", i + 1).c_str(), e.RepeatCount, 1, {1, MaxRepeatCount});
    }
}

// The key names are the format of the settings file: renaming one makes a saved value read as
// missing. The speed correction fields are not passed here and so stay in memory only.
void AllKeys(TKeys& aKeys, TTrackProcessorDefaults& d)
{
    const TTrackProcessorDefaults builtIn;
    aKeys.Int("FileFormat", d.FileFormat, builtIn.FileFormat, {0, INT32_MAX});
    aKeys.OneOf("ResampleFrequency", d.ResampleFrequency, builtIn.ResampleFrequency, ResampleRates);
    aKeys.OneOf("ResampleBits", d.ResampleBits, builtIn.ResampleBits, ResampleBitsList);
    aKeys.Bool("ResampleStereo", d.ResampleStereo);
    aKeys.Bool("Resample", d.Resample);
    aKeys.Int("TrackStartNr", d.TrackStartNr, builtIn.TrackStartNr);
    aKeys.Text("TrackPrefix", d.TrackPrefix);
    aKeys.Bool("SongInfoSyncID3v1v2", d.SongInfoSyncID3v1v2);
    aKeys.Bool("SongInfoTrackEnum", d.SongInfoTrackEnum);
    aKeys.Bool("UseOutputFormat", d.UseOutputFormat);
    aKeys.Bool("UseSameSettingsForAllTracks", d.UseSameSettingsForAllTracks);
    aKeys.Int("TrackFileMode", d.TrackFileMode, builtIn.TrackFileMode, {0, 3});
    aKeys.Bool("LogFile", d.LogFile);
    aKeys.Bool("Shutdown", d.Shutdown);
    aKeys.Int("KCDDriveIndex", d.KCDDriveIndex, builtIn.KCDDriveIndex, {0, INT32_MAX});
    aKeys.Bool("KCDBurn", d.KCDBurn);
    aKeys.Bool("KCDSimulation", d.KCDSimulation);
    aKeys.Bool("KCDDiskAtOnce", d.KCDDiskAtOnce);
    aKeys.Bool("KCDNoPause", d.KCDNoPause);
    aKeys.Bool("KCDAutoStart", d.KCDAutoStart);
    aKeys.Int("KCDSpeed", d.KCDSpeed, builtIn.KCDSpeed, {-1, INT32_MAX});
    aKeys.Int("ScanPause", d.ScanPause, builtIn.ScanPause, {500, 9999});
    aKeys.Int("ScanMinTrackLen", d.ScanMinTrackLen, builtIn.ScanMinTrackLen, {1, 999});
    aKeys.Int("ScanTriggerDB", d.ScanTriggerDB, builtIn.ScanTriggerDB, {-90, -5});
    aKeys.Bool("ScanTriggerAuto", d.ScanTriggerAuto);
    Options(aKeys, d.Options);
    Chain(aKeys, d.Chain);
    aKeys.Bool("UseAsDefault", d.UseAsDefault);
}

}   // namespace

TTrackProcessorChain BuiltInChain() { return {{"fiClickPop", {}, 1}, {"fiRumpel", {}, 1}, {"fiFFTNoise", {}, 1}}; }

// After the first read, a call without reset returns at once and leaves the ini file untouched. A
// reset puts the new values in place even when it then returns false.
bool TTrackProcessorDefaultsStore::Load(TCustomIniFile& aIni, bool aReset)
{
    if (loaded && !aReset)
        return true;
    // The sections are erased before the read below, so that it finds no old keys and the built-in
    // values remain.
    if (aReset) {
        aIni.EraseSection(TrackProcessorSection);
        aIni.EraseSection(TrackProcessorWarningSection);
        values = {};
    }
    TKeys keys(aIni, false);
    AllKeys(keys, values);
    values.TrackPrefix = id3text::Trim(values.TrackPrefix);
    loaded = true;
    return !aReset || aIni.UpdateFile();
}

bool TTrackProcessorDefaultsStore::Save(TCustomIniFile& aIni, const TTrackProcessorDefaults& aWizard,
                                        const TTrackProcessorTrack* aCurrent, const TTrackProcessorTrack* aFirst)
{
    // Copied before the wizard's values overwrite the store, as they are needed again when there
    // is no current track.
    const TTrackProcessorTrackOptions heldOptions = values.Options;
    values = aWizard;
    values.TrackPrefix = id3text::Trim(values.TrackPrefix);
    values.Options = aCurrent ? aCurrent->Options : heldOptions;
    values.Chain = aFirst ? aFirst->Filters : BuiltInChain();
    // Chain writes NumFilter before it applies its own cap, so a longer chain must be cut here:
    // with 120 entries the file would otherwise claim 120 and receive 100.
    values.Chain.resize(std::min(values.Chain.size(), size_t(MaxDefaultChainEntries)));
    TKeys keys(aIni, true);
    AllKeys(keys, values);
    return aIni.UpdateFile();
}

TTrackProcessorDefaultsStore& TrackProcessorDefaults()
{
    static TTrackProcessorDefaultsStore store;
    return store;
}
