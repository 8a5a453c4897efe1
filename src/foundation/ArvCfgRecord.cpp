/*
 * Moves the whole settings record between memory and the ini file, repairs values on reading, and
 * handles the version check that can start the settings afresh. Tables tie plain values to their
 * keys and serve both directions; values that need a check, a computed default or a device lookup
 * are handled by hand between the tables. The order matters on reading: the driver mode must be
 * settled before devices are looked up, since names and counts belong to a mode. Reading and
 * writing also update the shared device cache, which holds the counts and the tool-window mode.
 */
#include "foundation/ArvCfgRecord.h"

#include "foundation/ArvCfgDevices.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"
#include "platform/IniFile.h"
#include "platform/SoundServerDevices.h"
#include "platform/WavIOFactoryType.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <variant>

namespace {

// One plain value of a record: written and read as it stands, the record's value being the
// default of the read.
template <class TRecord, class... TValues>
struct TField {
    // Section and Key are not owned; the tables point them at string literals.
    const char* Section;
    const char* Key;
    // The alternative held tells ReadFields and WriteFields which type of value to move. A member
    // of a type not listed cannot go into a table and is handled by hand.
    std::variant<TValues TRecord::*...> Member;
};

// The record must hold its defaults before the call, because a missing key leaves the value as it
// was.
template <class TRecord, class... TValues>
void ReadFields(const TCustomIniReader& aIni, TRecord& r, std::initializer_list<TField<TRecord, TValues...>> aFields)
{
    for (const TField<TRecord, TValues...>& f : aFields)
        std::visit(
            [&](auto aMember) {
                auto& value = r.*aMember;
                using TValue = std::decay_t<decltype(value)>;
                // The branch is chosen at compile time. Whatever is neither bool nor int goes to
                // ReadString, so a further value type needs a branch of its own here and in
                // WriteFields.
                if constexpr (std::is_same_v<TValue, bool>)
                    value = aIni.ReadBool(f.Section, f.Key, value);
                else if constexpr (std::is_same_v<TValue, int>)
                    value = aIni.ReadInteger(f.Section, f.Key, value);
                else
                    value = aIni.ReadString(f.Section, f.Key, value);
            },
            f.Member);
}

// The counterpart of ReadFields. Both run over the same tables, so a value is read back from the
// key and with the type it was written with.
template <class TRecord, class... TValues>
void WriteFields(TCustomIniFile& aIni, const TRecord& r, std::initializer_list<TField<TRecord, TValues...>> aFields)
{
    for (const TField<TRecord, TValues...>& f : aFields)
        std::visit(
            [&](auto aMember) {
                const auto& value = r.*aMember;
                using TValue = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<TValue, bool>)
                    aIni.WriteBool(f.Section, f.Key, value);
                else if constexpr (std::is_same_v<TValue, int>)
                    aIni.WriteInteger(f.Section, f.Key, value);
                else
                    aIni.WriteString(f.Section, f.Key, value);
            },
            f.Member);
}

using F = TField<TCfg, bool, int, std::string>;

// The plain values, each list in the order in which the file holds them.
const std::initializer_list<F> WindowFlags = {
    {"Window", "WelcomeScreen", &TCfg::WelcomeScreen},
    {"Window", "WelcomeSound", &TCfg::WelcomeSound},
    {"Window", "MasterPanel", &TCfg::MasterPanel},
    {"Flags", "Mixer", &TCfg::Mixer},
    {"Flags", "CDPlayer", &TCfg::CDPlayer},
    {"Flags", "SpeedPitch", &TCfg::SpeedPitch},
    {"Window", "FFTDisplay", &TCfg::FFTDisplay},
    {"Window", "FFTDisplay3D", &TCfg::FFTDisplay3D},
    {"Window", "Oscilloscope", &TCfg::Oscilloscope},
    {"Window", "Lissjous", &TCfg::Lissjous},
    {"Window", "Disco", &TCfg::Disco},
    {"Window", "Maximized", &TCfg::Maximized},
};

// Frequency and AudioPluginExtension belong to the same section but are missing here, because they
// are checked or shortened on reading.
const std::initializer_list<F> DefaultValues = {
    {"Default", "Stereo", &TCfg::Stereo},
    {"Default", "Bits", &TCfg::Bits},
    {"Default", "PlayBits", &TCfg::PlayBits},
    {"Default", "PlayStereo", &TCfg::PlayStereo},
    {"Default", "FileType", &TCfg::FileType},
    {"Default", "FileFormat", &TCfg::FileFormat},
    {"Default", "ExtensibleFormat", &TCfg::ExtensibleFormat},
    {"Default", "EnumFiles", &TCfg::EnumFiles},
    {"Default", "SplitFiles", &TCfg::SplitFiles},
    {"Default", "SplitFileSeconds", &TCfg::SplitFileSeconds},
    {"Default", "Priority", &TCfg::Priority},
    {"Default", "PriorityAudio", &TCfg::PriorityAudio},
    {"Default", "CPUaudio", &TCfg::CPUaudio},
    {"Default", "Language", &TCfg::Language},
};

// The flags are split in two lists because TempFileLimit lies between them, with a computed
// default on reading and a condition on writing.
const std::initializer_list<F> FlagsBeforeTempFiles = {
    {"Flags", "Wizard", &TCfg::Wizard},
    {"Flags", "DeviceWizardOk", &TCfg::DeviceWizardOk},
    {"Flags", "ReloadLastFile", &TCfg::ReloadLastFile},
    {"Flags", "ReloadLastEditors", &TCfg::ReloadLastEditors},
    {"Flags", "SaveMDIPositions", &TCfg::SaveMDIPositions},
    {"Flags", "QueryRecord", &TCfg::QueryRecord},
    {"Flags", "QueryOverwrite", &TCfg::QueryOverwrite},
    {"Flags", "WarnHighCpuConsumption", &TCfg::WarnHighCpuConsumption},
    {"Flags", "WarnMultipleInstance", &TCfg::WarnMultipleInstance},
    {"Flags", "AutoOpenEditor", &TCfg::AutoOpenEditor},
    {"Flags", "NewOpenEditor", &TCfg::NewOpenEditor},
    {"Flags", "WindowsWriteCache", &TCfg::WindowsWriteCache},
    {"Flags", "TempFiles", &TCfg::TempFiles},
};

// Holds ToolWindows, so the tool-window mode can be remembered only after this list has been read.
const std::initializer_list<F> FlagsAfterTempFiles = {
    {"Flags", "AutoCloseCommandLine", &TCfg::AutoCloseCommandLine},
    {"Flags", "PeakFiles", &TCfg::PeakFiles},
    {"Flags", "Undo", &TCfg::Undo},
    {"Flags", "Redo", &TCfg::Redo},
    {"Flags", "ExtraEditorHints", &TCfg::ExtraEditorHints},
    {"Flags", "ZeroSnapCursor", &TCfg::ZeroSnapCursor},
    {"Flags", "WorkRangeContextMenu", &TCfg::WorkRangeContextMenu},
    {"Flags", "ToolWindows", &TCfg::ToolWindows},
    {"Flags", "HelpOnTop", &TCfg::HelpOnTop},
    {"Flags", "SessionTime", &TCfg::SessionTime},
    {"Flags", "BkImage", &TCfg::BkImage},
    {"Flags", "BkColor", &TCfg::BkColor},
    {"Flags", "BkColorSystem", &TCfg::BkColorSystem},
    {"Flags", "EffectsOn", &TCfg::EffectsOn},
    {"Flags", "PluginsOn", &TCfg::PluginsOn},
    {"Flags", "AcousticEndSignal", &TCfg::AcousticEndSignal},
    {"Flags", "MainControlPanelAlignTop", &TCfg::MainControlPanelAlignTop},
    {"Flags", "OpenDialogAutoPlay", &TCfg::OpenDialogAutoPlay},
    {"Flags", "ShowID3Tags", &TCfg::ShowID3Tags},
    {"Flags", "ProgressBarPosition", &TCfg::ProgressBarPosition},
    {"Flags", "FilterWindowsVisible", &TCfg::FilterWindowsVisible},
    {"Flags", "TransposerMode", &TCfg::TransposerMode},
    {"Flags", "TransposerQuality", &TCfg::TransposerQuality},
};

const std::initializer_list<F> AudioValues = {
    {"Audio", "TimeGrid", &TCfg::TimeGrid},
    {"Audio", "TimeGridQuery", &TCfg::TimeGridQuery},
    {"Audio", "VolumeLevelRange", &TCfg::VolumeLevelRange},
    {"Audio", "VolumeLevelLEDSize", &TCfg::VolumeLevelLEDSize},
};

// Device, DeviceStr and the numbered filters of this section are handled apart from the table.
const std::initializer_list<F> RecorderValues = {
    {"Recorder", "Buffer", &TCfg::RecorderBuffer},
    {"Recorder", "Stop", &TCfg::Stop},
    {"Recorder", "StopTime", &TCfg::StopTime},
    {"Recorder", "AutoStop", &TCfg::AutoStop},
    {"Recorder", "AutoStopLevel", &TCfg::AutoStopLevel},
    {"Recorder", "AutoStopTime", &TCfg::AutoStopTime},
    {"Recorder", "AutoShutDown", &TCfg::AutoShutDown},
    {"Recorder", "PlaybackLoop", &TCfg::RecorderPlaybackLoop},
    {"Recorder", "WaveFormDisplay", &TCfg::WaveFormDisplay},
    {"Recorder", "EnterFileName", &TCfg::EnterFileName},
};

const std::initializer_list<F> CodecValues = {
    {"MorlaneAudioCoDec", "kbps", &TCfg::kbps},
    {"MorlaneAudioCoDec", "VBR", &TCfg::VBR},
    {"MorlaneAudioCoDec", "FullRate", &TCfg::FullRate},
    {"MorlaneAudioCoDec", "Lowpass", &TCfg::Lowpass},
};

// VBRQuality is read unchecked here and brought into range afterwards by ReadMP3EncoderCfg, which
// also reads Quality by hand.
const std::initializer_list<TField<TCfgMP3Encoder, bool, int>> MP3EncoderValues = {
    {"MP3Encoder", "kbps", &TCfgMP3Encoder::kbps},
    {"MP3Encoder", "CRC", &TCfgMP3Encoder::CRC},
    {"MP3Encoder", "VBR", &TCfgMP3Encoder::VBR},
    {"MP3Encoder", "VBRQuality", &TCfgMP3Encoder::VBRQuality},
    {"MP3Encoder", "VBRMaxkbps", &TCfgMP3Encoder::VBRMaxkbps},
    {"MP3Encoder", "JointStereo", &TCfgMP3Encoder::JointStereo},
    {"MP3Encoder", "AutoFrequency", &TCfgMP3Encoder::AutoFrequency},
    {"MP3Encoder", "ResampleFrequency", &TCfgMP3Encoder::ResampleFrequency},
};

const std::initializer_list<TField<TCfgMP3Extern, bool, std::string>> MP3ExternValues = {
    {"ExternMP3Encoder", "FileName", &TCfgMP3Extern::FileName},
    {"ExternMP3Encoder", "MonoParams", &TCfgMP3Extern::MonoParams},
    {"ExternMP3Encoder", "StereoParams", &TCfgMP3Extern::StereoParams},
    {"ExternMP3Encoder", "SongInfoParams", &TCfgMP3Extern::SongInfoParams},
    {"ExternMP3Encoder", "OptionParams", &TCfgMP3Extern::OptionParams},
    {"ExternMP3Encoder", "Visible", &TCfgMP3Extern::Visible},
    {"ExternMP3Encoder", "Default", &TCfgMP3Extern::Default},
};

// A rectangle takes one key of the Window section, its four numbers joined in one text, which is
// why it has a table type of its own.
struct TRectField {
    const char* Key;
    TCfgRect TCfg::*Member;
};
const std::initializer_list<TRectField> Rectangles = {
    {"Position", &TCfg::Position},         {"MainPanel", &TCfg::MainPanel},   {"ControlPanel", &TCfg::ControlPanel},
    {"OptionsPanel", &TCfg::OptionsPanel}, {"ExtraPanel", &TCfg::ExtraPanel}, {"LEDPanel", &TCfg::LEDPanel},
    {"PlayPosPanel", &TCfg::PlayPosPanel},
};

bool InList(int aValue, std::initializer_list<int> aList)
{
    return std::find(aList.begin(), aList.end(), aValue) != aList.end();
}

int ReadRate(const TCustomIniReader& aIni, const char* aSection, const char* aKey, int aDefaultValue,
             std::initializer_list<int> aAllowed)
{
    const int rate = aIni.ReadInteger(aSection, aKey, aDefaultValue);
    // A stored rate that is not in the list becomes 44100, not the default: 12345 reads as 44100.
    // The default is tested as well, so it has to be in the list to take effect.
    return InList(rate, aAllowed) ? rate : 44100;
}

// The first count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& aText, size_t aCount)
{
    // Counts characters but moves in bytes: each round takes one byte and then the continuation
    // bytes (10xxxxxx) that follow it, so no character is cut in half. For "é.so" and a count of
    // 2, the first round ends at byte 2 and the second at byte 3, which gives "é.".
    size_t end = 0;
    for (size_t n = 0; end < aText.size() && n < aCount; ++n)
        do
            ++end;
        while (end < aText.size() && (static_cast<unsigned char>(aText[end]) & 0xC0) == 0x80);
    return aText.substr(0, end);
}

std::string ReadFolder(const TCustomIniReader& aIni, const char* aKey, const std::string& aDefaultValue)
{
    return AddTrailingBackslash(aIni.ReadString("Path", aKey, aDefaultValue));
}

// A driver mode that names no device kind reads as the system's PCM devices.
uint8_t ReadDriverMode(const TCustomIniReader& aIni, const char* aSection)
{
    // A missing key reads as mode 0.
    const std::optional<TWavIOFactoryType> kind = WavIOFactoryTypeFromInt(aIni.ReadInteger(aSection, "DriverMode", 0));
    return kind ? uint8_t(*kind) : uint8_t(0);
}

// A driver mode whose devices cannot be reached falls back to the system's PCM devices.
uint8_t UsableDriverMode(uint8_t aMode)
{
    // Binding is itself the test. After a success the server stays bound, as nothing here releases
    // it.
    if (aMode == uint8_t(TWavIOFactoryType::SoundServer) && !BindSoundServer()) {
        UnbindSoundServer();
        return 0;
    }
    // An empty list is listed anew at each need, so a server started later is found by the next
    // full read.
    if (aMode == uint8_t(TWavIOFactoryType::LowLatency) && LowLatencyServerList().empty())
        return 0;
    // Other modes pass unchanged. The record carries the mode returned here, so saving it after a
    // fallback stores 0.
    return aMode;
}

void ReadMixerDevice(const TCustomIniReader& aIni, const char* aNameKey, const char* aDeviceKey, const char* aLineKey,
                     bool aRecording, int& aDevice, int& aLine)
{
    const std::string name = aIni.ReadString("Mixer", aNameKey, "");
    aDevice = name.empty() ? -1 : FindMixerDevice(name);
    // Without a match by name the stored index counts, and a negative one becomes 0. The index is
    // not compared with the number of mixers.
    if (aDevice < 0)
        aDevice = std::max(0, aIni.ReadInteger("Mixer", aDeviceKey, 0));
    // A stored line of 0 or more is taken as it is. A negative or missing one is asked from the
    // mixer, and the result can still be -1 when the mixer cannot be opened.
    aLine = aIni.ReadInteger("Mixer", aLineKey, -1);
    if (aLine < 0)
        // Opened from the listing the device was found in: each listing asks the sound system anew.
        aLine = GetMixerDestinationIndex(aDevice, aRecording, ListedMixerDevices());
}

// A device found by its stored name, else by its stored index, kept within the devices of
// the mode counted at the last listing.
int ReadDevice(const TCustomIniReader& aIni, const char* aSection, int aMode, int aCount,
               int (*aFind)(const std::string&, int))
{
    // The name comes first because the index of a device can change between runs. An empty or
    // unknown name leads to the stored index.
    const std::string name = aIni.ReadString(aSection, "DeviceStr", "");
    int device = name.empty() ? -1 : aFind(name, aMode);
    // With nothing stored a fresh install plays and records through the system's default.
    if (device < 0)
        device = aIni.ReadInteger(aSection, "Device", aMode == 0 ? -1 : 0);
    // With two devices, a stored 5 becomes 0. The system's default (-1) passes this test even when
    // the count is 0.
    if (device >= aCount)
        return 0;
    if (device < 0)
        // Only the PCM devices have a system default (-1); anything further below means it too.
        return aMode == 0 ? -1 : 0;
    return device;
}

// Called by the full read and the full write, so that GetToolWindowsMode can answer without
// opening the file.
void RememberToolWindowsMode(int aMode)
{
    DeviceListCache().ToolWindowsMode = aMode;
    DeviceListCache().ToolWindowsModeKnown = true;
}

// One dimension of ClampRectToArea, in 64 bits so that no stored value can overflow.
void ClampSpan(int& aLow, int& aHigh, int aExtent)
{
    // The size is taken before anything moves, because the span is shifted rather than cut.
    const int64_t size = int64_t(aHigh) - aLow;
    int64_t lo = std::max<int64_t>(aLow, 0);
    int64_t hi = aHigh;
    if (hi > int64_t(aExtent) - 1) {
        hi = int64_t(aExtent) - 1;
        // In an extent of 1000, the span 900 to 1100 has size 200; hi becomes 999 and lo 799. A
        // span larger than the extent starts at 0 and reaches past the far end.
        lo = std::max<int64_t>(hi - size, 0);
    }
    // Moves the high end along when the low end was pulled up to 0: -50 to 150 becomes 0 to 200.
    // The test below then gives a span that is too short, or reversed, a length of 10.
    hi = lo + size;
    if (hi - lo < 10)
        hi = lo + 10;
    // The shifted ends can leave the range of int: from the lowest int to 0 the size is
    // 2147483648, and with lo at 0 that is also hi. It is cut to the highest int.
    const auto fit = [](int64_t v) {
        return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    aLow = fit(lo);
    aHigh = fit(hi);
}

// Makes one level only, so the parent must exist. Answers true only for a real folder of the
// effective user that group and others have no rights to.
bool CreatePrivateFolder(const std::string& aFolder)
{
    if (mkdir(aFolder.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    // Reached when mkdir fails, also because the folder is already there. lstat does not follow
    // links, so a symbolic link in this place is refused, as is a folder that belongs to another
    // user.
    if (lstat(aFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // The mask 0077 covers the rights of group and others. A folder with 0755 leaves 0055 and is
    // changed to 0700; one with 0700 is left alone.
    return (st.st_mode & 0077) == 0 || chmod(aFolder.c_str(), 0700) == 0;
}

std::string AbsoluteEnvFolder(const char* aName)
{
    const char* value = std::getenv(aName);
    // An unset, empty or relative value counts as none. The final separator is needed because
    // DefaultTempFolder appends its folder name directly.
    return value && value[0] == '/' ? AddTrailingBackslash(value) : std::string();
}

}   // namespace

void LoadConfig(TCfg& aCfg) { ReadConfig(TIniFile(ConfigFileName()), aCfg); }

bool SaveConfig(const TCfg& aCfg)
{
    // Nothing to save is no failure. WriteConfig makes the same test, but here it also spares
    // opening the file.
    if (ReadOnlyConfig())
        return true;
    TCacheIniFile ini(ConfigFileName());
    WriteConfig(ini, aCfg);
    return ini.UpdateFile();
}

// Overwrites the whole record, whatever it held before. It also has effects outside the record: it
// passes on the language, remembers the tool-window mode, can list the devices anew and can create
// the temporary folder.
void ReadConfig(const TCustomIniReader& aIni, TCfg& aCfg)
{
    // Keeps the defaults apart for the values read by hand, while aCfg itself supplies the
    // defaults of the tables.
    const TCfg d;
    aCfg = d;
    ReadFields(aIni, aCfg, WindowFlags);
    for (const TRectField& r : Rectangles)
        aCfg.*r.Member = ReadRect(aIni, "Window", r.Key);

    aCfg.Frequency = ReadRate(aIni, "Default", "Frequency", d.Frequency,
                              {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000});
    ReadFields(aIni, aCfg, DefaultValues);
    // Splitting implies numbered files, so a stored EnumFiles of false counts only while
    // SplitFiles is off.
    if (aCfg.SplitFiles)
        aCfg.EnumFiles = true;
    // Language is filled by the DefaultValues table, so this has to follow it.
    StoreAppLanguage(aCfg.Language);
    // Seven characters, not bytes: letters outside ASCII take more than one byte in UTF-8.
    aCfg.AudioPluginExtension = FirstCharacters(aIni.ReadString("Default", "AudioPluginExtension", ""), 7);

    ReadFields(aIni, aCfg, FlagsBeforeTempFiles);
    aCfg.TempFileLimit = aIni.ReadInteger("Flags", "TempFileLimit", DefaultTempFileLimit());
    ReadFields(aIni, aCfg, FlagsAfterTempFiles);
    // Read by hand and in no table, so WriteConfig does not write it; SetStartupWarning stores it.
    aCfg.StartupWarning = aIni.ReadBool("Flags", "StartupWarning", d.StartupWarning);
    RememberToolWindowsMode(aCfg.ToolWindows);

    aCfg.FilesBkImage = aIni.ReadString("Files", "BkImage", d.FilesBkImage);
    aCfg.PathLoad = ReadFolder(aIni, "Load", "");
    aCfg.PathSave = ReadFolder(aIni, "Save", "");
    // The recorder's folder defaults to the save folder, so PathSave has to be read first.
    aCfg.PathRecorder = ReadFolder(aIni, "Recorder", aCfg.PathSave);
    // DefaultTempFolder creates folders on disk, so it is called only when at least one of the two
    // keys is missing. With both present, the empty default is not used.
    const std::string temp =
        aIni.ValueExists("Path", "Temp") && aIni.ValueExists("Path", "Peak") ? std::string() : DefaultTempFolder();
    aCfg.PathTemp = ReadFolder(aIni, "Temp", temp);
    aCfg.PathPeak = ReadFolder(aIni, "Peak", temp);

    ReadFields(aIni, aCfg, AudioValues);
    // Everything below that looks up a device uses this mode, after any fallback, and not the
    // stored one.
    aCfg.DriverMode = UsableDriverMode(ReadDriverMode(aIni, "Audio"));
    TDeviceListCache& cache = DeviceListCache();
    // The devices are listed again only when there is no listing yet or it belongs to another
    // mode. cache is a reference, so the counts used further down are those of the new listing.
    if (!cache.Listed || cache.DriverMode != aCfg.DriverMode)
        RefreshDeviceListCache(aCfg.DriverMode);

    ReadMixerDevice(aIni, "DeviceStr", "Device", "Line", false, aCfg.MixerDevice, aCfg.MixerLine);
    ReadMixerDevice(aIni, "RecorderDeviceStr", "RecorderDevice", "RecorderLine", true, aCfg.MixerRecorderDevice,
                    aCfg.MixerRecorderLine);
    aCfg.Typ = aIni.ReadInteger("CDBurn", "Typ", d.Typ);
    aCfg.PlaybackLoopDevice = aIni.ReadInteger("PlaybackLoop", "Device", d.PlaybackLoopDevice);
    // Checked to be a known mode, but not whether its devices can be reached; the loop device
    // above is taken as stored.
    aCfg.PlaybackLoopDriverMode = ReadDriverMode(aIni, "PlaybackLoop");

    aCfg.PlaybackDevice = ReadDevice(aIni, "Playback", aCfg.DriverMode, cache.PlaybackCount, FindPlaybackDevice);
    aCfg.PlaybackBuffer = aIni.ReadInteger("Playback", "Buffer", d.PlaybackBuffer);
    // Unlike the rate for new files, both playback rates allow 0. The upper limit does not allow
    // 22050, 24000 or 32000, which turn into 44100 there.
    aCfg.PlaybackFrequency = ReadRate(aIni, "Playback", "Frequency", d.PlaybackFrequency,
                                      {0, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000});
    aCfg.PlaybackFrequencyMax = ReadRate(aIni, "Playback", "FrequencyMax", d.PlaybackFrequencyMax,
                                         {0, 44100, 48000, 88200, 96000, 176400, 192000});

    aCfg.RecorderDevice = ReadDevice(aIni, "Recorder", aCfg.DriverMode, cache.RecordCount, FindRecordDevice);
    ReadFields(aIni, aCfg, RecorderValues);
    // Slot 0 is stored as "Filter01". A missing key gives an empty filter, which is how
    // WriteConfig stores one.
    for (size_t slot = 0; slot < aCfg.Filter.size(); ++slot)
        aCfg.Filter[slot] = aIni.ReadString("Recorder", "Filter" + ZeroPad(int64_t(slot) + 1, 2), "");

    aCfg.MP3Extern = ReadMP3ExternCfg(aIni);
    aCfg.MP3Encoder = ReadMP3EncoderCfg(aIni);
    ReadFields(aIni, aCfg, CodecValues);
}

// Changes only the ini object; the caller has to call UpdateFile to bring the values to disk, as
// SaveConfig does.
void WriteConfig(TCustomIniFile& aIni, const TCfg& aCfg)
{
    if (ReadOnlyConfig())
        return;
    WriteFields(aIni, aCfg, WindowFlags);
    for (const TRectField& r : Rectangles)
        WriteRect(aIni, "Window", r.Key, aCfg.*r.Member);

    aIni.WriteInteger("Default", "Frequency", aCfg.Frequency);
    WriteFields(aIni, aCfg, DefaultValues);
    StoreAppLanguage(aCfg.Language);
    aIni.WriteString("Default", "AudioPluginExtension", aCfg.AudioPluginExtension);

    WriteFields(aIni, aCfg, FlagsBeforeTempFiles);
    // While TempFiles is 0 or 1 the key is neither written nor deleted, so a limit stored earlier
    // stays.
    if (aCfg.TempFiles > 1)
        aIni.WriteInteger("Flags", "TempFileLimit", aCfg.TempFileLimit);
    WriteFields(aIni, aCfg, FlagsAfterTempFiles);
    RememberToolWindowsMode(aCfg.ToolWindows);

    aIni.WriteString("Files", "BkImage", aCfg.FilesBkImage);
    aIni.WriteString("Path", "Load", aCfg.PathLoad);
    aIni.WriteString("Path", "Save", aCfg.PathSave);
    aIni.WriteString("Path", "Recorder", aCfg.PathRecorder);
    aIni.WriteString("Path", "Temp", aCfg.PathTemp);
    aIni.WriteString("Path", "Peak", aCfg.PathPeak);

    WriteFields(aIni, aCfg, AudioValues);
    aIni.WriteInteger("Audio", "DriverMode", aCfg.DriverMode);
    // Brings the cached counts to the mode being written, so that the next full read in this mode
    // finds matching ones.
    if (DeviceListCache().DriverMode != aCfg.DriverMode)
        RefreshDeviceListCache(aCfg.DriverMode);

    aIni.WriteInteger("Mixer", "Device", aCfg.MixerDevice);
    // The name goes beside the index because ReadMixerDevice looks for the name first.
    aIni.WriteString("Mixer", "DeviceStr", GetMixerDeviceName(aCfg.MixerDevice));
    aIni.WriteInteger("Mixer", "Line", aCfg.MixerLine);
    aIni.WriteInteger("Mixer", "RecorderDevice", aCfg.MixerRecorderDevice);
    aIni.WriteString("Mixer", "RecorderDeviceStr", GetMixerDeviceName(aCfg.MixerRecorderDevice));
    aIni.WriteInteger("Mixer", "RecorderLine", aCfg.MixerRecorderLine);
    aIni.WriteInteger("CDBurn", "Typ", aCfg.Typ);
    aIni.WriteInteger("PlaybackLoop", "Device", aCfg.PlaybackLoopDevice);
    aIni.WriteInteger("PlaybackLoop", "DriverMode", aCfg.PlaybackLoopDriverMode);

    aIni.WriteInteger("Playback", "Device", aCfg.PlaybackDevice);
    aIni.WriteString("Playback", "DeviceStr", GetPlaybackDeviceName(aCfg.PlaybackDevice, aCfg.DriverMode));
    aIni.WriteInteger("Playback", "Buffer", aCfg.PlaybackBuffer);
    aIni.WriteInteger("Playback", "Frequency", aCfg.PlaybackFrequency);
    aIni.WriteInteger("Playback", "FrequencyMax", aCfg.PlaybackFrequencyMax);

    aIni.WriteInteger("Recorder", "Device", aCfg.RecorderDevice);
    aIni.WriteString("Recorder", "DeviceStr", GetRecordDeviceName(aCfg.RecorderDevice, aCfg.DriverMode));
    WriteFields(aIni, aCfg, RecorderValues);
    for (size_t slot = 0; slot < aCfg.Filter.size(); ++slot) {
        const std::string key = "Filter" + ZeroPad(int64_t(slot) + 1, 2);
        // An empty filter deletes its key, so that a filter removed from the record does not come
        // back on the next read.
        if (aCfg.Filter[slot].empty())
            aIni.DeleteKey("Recorder", key);
        else
            aIni.WriteString("Recorder", key, aCfg.Filter[slot]);
    }

    WriteMP3ExternCfg(aIni, aCfg.MP3Extern);
    WriteMP3EncoderCfg(aIni, aCfg.MP3Encoder);
    WriteFields(aIni, aCfg, CodecValues);
}

TCfgRect ReadRect(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey)
{
    TCfgRect rect;
    // Text that does not hold four integers leaves the default rectangle in place.
    if (const auto v = SplitFourIntegers(aIni.ReadString(aSection, aKey, "")))
        rect = TCfgRect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    // At least 20 in both directions: left 100 and right 119 are too close, and the whole
    // rectangle goes back to the default. The sums are made in 64 bits, as Left + 20 could
    // overflow an int.
    if (int64_t(rect.Right) < int64_t(rect.Left) + 20 || int64_t(rect.Bottom) < int64_t(rect.Top) + 20)
        rect = TCfgRect{};
    // Without a known work area the largest int stands for both sizes, so that in practice only
    // negative positions are moved.
    const TWorkAreaSize area =
        ScreenWorkArea().value_or(TWorkAreaSize{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()});
    return ClampRectToArea(rect, area.Width, area.Height);
}

void WriteRect(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey, const TCfgRect& aRect)
{
    if (!ReadOnlyConfig())
        aIni.WriteString(aSection, aKey, JoinFourIntegers(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom));
}

// The counterpart of SplitFourIntegers; the separator has to be the same in both. The order of the
// numbers is up to the caller: right and bottom for rectangles, width and height for placements.
std::string JoinFourIntegers(int a, int b, int c, int d)
{
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

std::optional<std::array<int, 4>> SplitFourIntegers(const std::string& aText)
{
    std::array<int, 4> values{};
    size_t start = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // The first three numbers end at a comma and the last takes all the text left. "1,2,3"
        // fails at the third, which finds no comma after it; with five numbers, the last part
        // handed to TextToInt is "4,5".
        const size_t end = i + 1 < values.size() ? aText.find(',', start) : aText.size();
        if (end == std::string::npos)
            return std::nullopt;
        const std::optional<int32_t> v = TextToInt(std::string_view(aText).substr(start, end - start));
        if (!v)
            return std::nullopt;
        values[i] = *v;
        start = end + 1;
    }
    return values;
}

TCfgRect ClampRectToArea(TCfgRect aRect, int aWidth, int aHeight)
{
    ClampSpan(aRect.Left, aRect.Right, aWidth);
    ClampSpan(aRect.Top, aRect.Bottom, aHeight);
    return aRect;
}

TCfgMP3Encoder ReadMP3EncoderCfg(const TCustomIniReader& aIni)
{
    TCfgMP3Encoder cfg;
    ReadFields(aIni, cfg, MP3EncoderValues);
    cfg.VBRQuality = std::clamp(cfg.VBRQuality, 1, 9);
    // Clamped before it is narrowed to eight bits: a stored 256 becomes 3, where narrowing first
    // would give 0.
    cfg.Quality = uint8_t(std::clamp(aIni.ReadInteger("MP3Encoder", "Quality", cfg.Quality), 0, 3));
    return cfg;
}

void WriteMP3EncoderCfg(TCustomIniFile& aIni, const TCfgMP3Encoder& aCfg)
{
    WriteFields(aIni, aCfg, MP3EncoderValues);
    aIni.WriteInteger("MP3Encoder", "Quality", aCfg.Quality);
}

TCfgMP3Extern ReadMP3ExternCfg(const TCustomIniReader& aIni)
{
    TCfgMP3Extern cfg;
    ReadFields(aIni, cfg, MP3ExternValues);
    return cfg;
}

void WriteMP3ExternCfg(TCustomIniFile& aIni, const TCfgMP3Extern& aCfg) { WriteFields(aIni, aCfg, MP3ExternValues); }

void SetMP3ExternDefaults(TCfgMP3Extern& aCfg) { aCfg = TCfgMP3Extern(); }

std::string DefaultNewFileName(int aNumber)
{
    std::string name = GetAppLanguage() == 0 ? "Neue_Datei" : "New_File";
    // Number 7 gives "New_File(07)"; a negative number gives the bare name.
    if (aNumber >= 0)
        name += "(" + ZeroPad(aNumber, 2) + ")";
    return name;
}

std::string GetDocumentsFolder()
{
    // The special folder of the documents is the documents folder with the product's folder added.
    const std::string folder = GetSpecialFolder(TSpecialFolder::Documents);
    // Only the length of this text is used, it is not compared with the folder's end. It must
    // therefore match the folder that GetSpecialFolder appends: "/d/aurivestra/" has 14
    // characters, less 11 leaves "/d/".
    const std::string product = "aurivestra/";
    return folder.size() > product.size() ? folder.substr(0, folder.size() - product.size()) : std::string();
}

std::string DefaultTempFolder()
{
    std::string cache = AbsoluteEnvFolder("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = GetHomeFolder();
        // Without a home folder there is no default place, and the caller gets an empty text.
        if (home.empty())
            return {};
        cache = home + ".cache/";
    }
    // Sample data of the user's documents lands here, so nobody else may look in.
    std::error_code ignored;
    // Makes all missing parents, which CreatePrivateFolder cannot do; for the same reason the
    // product folder comes before the one inside it.
    std::filesystem::create_directories(cache, ignored);
    const std::string product = cache + "aurivestra/";
    const std::string temp = product + "temp/";
    CreatePrivateFolder(product);
    CreatePrivateFolder(temp);
    return temp;
}

TVersionCheck CheckVersionUpdate(const TCfgQuestion& aAsk, int aRunningVersion)
{
    const TIniFile ini(ConfigFileName());
    const std::string version = FirstCharacters(ini.ReadString("Install", "Version", ""), 10);
    const int updated = ini.ReadInteger("Install", "Updated", 0);
    const size_t dot = version.find('.');
    if (version.empty() || dot == std::string::npos)
        return {};
    // The part after the dot is a plain number from 0 to 99, not a decimal fraction: "5.40" gives
    // 540, but "5.4" gives 504.
    const std::optional<int32_t> major = TextToInt(std::string_view(version).substr(0, dot));
    const std::optional<int32_t> minor = TextToInt(std::string_view(version).substr(dot + 1));
    if (!major || *major < 0 || !minor || *minor < 0 || *minor > 99)
        return {};
    // Multiplied in 64 bits, since a large stored major number times 100 would overflow an int.
    const int stored = uint16_t(int64_t(*major) * 100 + *minor);
    // With equal versions the right side is not run, so nothing is asked and the settings stay
    // untouched.
    return {stored, stored == aRunningVersion || ResetConfigAfterUpdate(updated != 0, aAsk)};
}

bool ResetConfigAfterUpdate(bool aUpdated, const TCfgQuestion& aAsk)
{
    // The steps below delete and erase; in help-only mode the settings must stay as they are.
    if (ReadOnlyConfig())
        return true;
    // Read before the file can be removed: this record is what SaveConfig puts into the new file.
    // Settings outside the record, such as the histories and the plug-in list, are not carried
    // over.
    TCfg cfg;
    LoadConfig(cfg);
    const TTxtRsc texts(cfg.Language, GetProgramFolder() + "arvgeneral.txr");
    const std::string fileName = ConfigFileName();
    std::error_code error;
    // Stays false when there is no settings file, as then there is nothing to ask about.
    bool fresh = false;
    if (std::filesystem::exists(fileName, error)) {
        std::string message = aUpdated ? texts.GetText("WarnVersionUpdate01") + "\n\n" : std::string();
        for (const char* key : {"WarnVersion01", "WarnVersion02", "WarnVersion03"})
            message += texts.GetText(key) + "\n\n";
        message += texts.GetText("WarnVersion04");
        fresh = aAsk(texts.GetText(aUpdated ? "WarnVersionUpdate02" : "WarnVersion05"), message);
    }
    bool written = true;
    if (fresh) {
        std::filesystem::remove(fileName, error);
        ProcessMessagesSleep(2000);
        // The settings are saved only if the version could be written first.
        written = WriteInstallVersion() && SaveConfig(cfg);
    } else {
        written = WriteInstallVersion();
    }
    // Opened only now, after the writes above have reached the file, so that it works on their
    // result.
    TCacheIniFile ini(fileName);
    // Done whatever the answer was: window places, open editors and the background go back to
    // their defaults, including the values SaveConfig has just written.
    ini.EraseSection("Window");
    ini.EraseSection("EditorHistory");
    ini.DeleteKey("Flags", "BkImage");
    ini.DeleteKey("Flags", "BkColor");
    ini.DeleteKey("Flags", "BkColorSystem");
    ini.DeleteKey("Files", "BkImage");
    // UpdateFile stands first so that it runs even when an earlier write failed; the other way
    // round, the erasing would then be skipped.
    return ini.UpdateFile() && written;
}

bool WriteInstallVersion()
{
    if (ReadOnlyConfig())
        return true;
    TCacheIniFile ini(ConfigFileName());
    ini.WriteString("Install", "Version", GetVersionText());
    // Clears the mark that CheckVersionUpdate passes on as aUpdated, which selects the update
    // wording of the question.
    ini.WriteInteger("Install", "Updated", 0);
    return ini.UpdateFile();
}
