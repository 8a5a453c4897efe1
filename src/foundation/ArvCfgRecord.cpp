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
    const char* Section;
    const char* Key;
    std::variant<TValues TRecord::*...> Member;
};

template <class TRecord, class... TValues>
void ReadFields(const TCustomIniReader& ini, TRecord& r, std::initializer_list<TField<TRecord, TValues...>> fields)
{
    for (const TField<TRecord, TValues...>& f : fields)
        std::visit(
            [&](auto member) {
                auto& value = r.*member;
                using TValue = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<TValue, bool>)
                    value = ini.ReadBool(f.Section, f.Key, value);
                else if constexpr (std::is_same_v<TValue, int>)
                    value = ini.ReadInteger(f.Section, f.Key, value);
                else
                    value = ini.ReadString(f.Section, f.Key, value);
            },
            f.Member);
}

template <class TRecord, class... TValues>
void WriteFields(TCustomIniFile& ini, const TRecord& r, std::initializer_list<TField<TRecord, TValues...>> fields)
{
    for (const TField<TRecord, TValues...>& f : fields)
        std::visit(
            [&](auto member) {
                const auto& value = r.*member;
                using TValue = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<TValue, bool>)
                    ini.WriteBool(f.Section, f.Key, value);
                else if constexpr (std::is_same_v<TValue, int>)
                    ini.WriteInteger(f.Section, f.Key, value);
                else
                    ini.WriteString(f.Section, f.Key, value);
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

struct TRectField {
    const char* Key;
    TCfgRect TCfg::*Member;
};
const std::initializer_list<TRectField> Rectangles = {
    {"Position", &TCfg::Position},         {"MainPanel", &TCfg::MainPanel},   {"ControlPanel", &TCfg::ControlPanel},
    {"OptionsPanel", &TCfg::OptionsPanel}, {"ExtraPanel", &TCfg::ExtraPanel}, {"LEDPanel", &TCfg::LEDPanel},
    {"PlayPosPanel", &TCfg::PlayPosPanel},
};

bool InList(int value, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

int ReadRate(const TCustomIniReader& ini, const char* section, const char* key, int defaultValue,
             std::initializer_list<int> allowed)
{
    const int rate = ini.ReadInteger(section, key, defaultValue);
    return InList(rate, allowed) ? rate : 44100;
}

// The first count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0;
    for (size_t n = 0; end < text.size() && n < count; ++n)
        do
            ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    return text.substr(0, end);
}

std::string ReadFolder(const TCustomIniReader& ini, const char* key, const std::string& defaultValue)
{
    return AddTrailingBackslash(ini.ReadString("Path", key, defaultValue));
}

// A driver mode that names no device kind reads as the system's PCM devices.
uint8_t ReadDriverMode(const TCustomIniReader& ini, const char* section)
{
    const std::optional<TWavIOFactoryType> kind = WavIOFactoryTypeFromInt(ini.ReadInteger(section, "DriverMode", 0));
    return kind ? uint8_t(*kind) : uint8_t(0);
}

// A driver mode whose devices cannot be reached falls back to the system's PCM devices.
uint8_t UsableDriverMode(uint8_t mode)
{
    if (mode == uint8_t(TWavIOFactoryType::SoundServer) && !BindSoundServer()) {
        UnbindSoundServer();
        return 0;
    }
    if (mode == uint8_t(TWavIOFactoryType::LowLatency) && LowLatencyServerList().empty())
        return 0;
    return mode;
}

void ReadMixerDevice(const TCustomIniReader& ini, const char* nameKey, const char* deviceKey, const char* lineKey,
                     bool recording, int& device, int& line)
{
    const std::string name = ini.ReadString("Mixer", nameKey, "");
    device = name.empty() ? -1 : FindMixerDevice(name);
    if (device < 0)
        device = std::max(0, ini.ReadInteger("Mixer", deviceKey, 0));
    line = ini.ReadInteger("Mixer", lineKey, -1);
    if (line < 0)
        line = GetMixerDestinationIndex(device, recording);
}

// A device found by its stored name, else by its stored index, kept within the devices of
// the mode counted at the last listing.
int ReadDevice(const TCustomIniReader& ini, const char* section, int mode, int count,
               int (*find)(const std::string&, int))
{
    const std::string name = ini.ReadString(section, "DeviceStr", "");
    int device = name.empty() ? -1 : find(name, mode);
    if (device < 0)
        device = ini.ReadInteger(section, "Device", 0);
    if (device >= count)
        return 0;
    if (device < 0)
        // Only the PCM devices have a system default (-1); anything further below means it too.
        return mode == 0 ? -1 : 0;
    return device;
}

void RememberToolWindowsMode(int mode)
{
    DeviceListCache().ToolWindowsMode = mode;
    DeviceListCache().ToolWindowsModeKnown = true;
}

// One dimension of ClampRectToArea, in 64 bits so that no stored value can overflow.
void ClampSpan(int& low, int& high, int extent)
{
    const int64_t size = int64_t(high) - low;
    int64_t lo = std::max<int64_t>(low, 0);
    int64_t hi = high;
    if (hi > int64_t(extent) - 1) {
        hi = int64_t(extent) - 1;
        lo = std::max<int64_t>(hi - size, 0);
    }
    hi = lo + size;
    if (hi - lo < 10)
        hi = lo + 10;
    const auto fit = [](int64_t v) {
        return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    low = fit(lo);
    high = fit(hi);
}

bool CreatePrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return (st.st_mode & 0077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? AddTrailingBackslash(value) : std::string();
}

}   // namespace

void LoadConfig(TCfg& cfg) { ReadConfig(TIniFile(ConfigFileName()), cfg); }

bool SaveConfig(const TCfg& cfg)
{
    if (ReadOnlyConfig())
        return true;
    TCacheIniFile ini(ConfigFileName());
    WriteConfig(ini, cfg);
    return ini.UpdateFile();
}

void ReadConfig(const TCustomIniReader& ini, TCfg& cfg)
{
    const TCfg d;
    cfg = d;
    ReadFields(ini, cfg, WindowFlags);
    for (const TRectField& r : Rectangles)
        cfg.*r.Member = ReadRect(ini, "Window", r.Key);

    cfg.Frequency = ReadRate(ini, "Default", "Frequency", d.Frequency,
                             {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000});
    ReadFields(ini, cfg, DefaultValues);
    if (cfg.SplitFiles)
        cfg.EnumFiles = true;
    StoreAppLanguage(cfg.Language);
    cfg.AudioPluginExtension = FirstCharacters(ini.ReadString("Default", "AudioPluginExtension", ""), 7);

    ReadFields(ini, cfg, FlagsBeforeTempFiles);
    cfg.TempFileLimit = ini.ReadInteger("Flags", "TempFileLimit", DefaultTempFileLimit());
    ReadFields(ini, cfg, FlagsAfterTempFiles);
    cfg.StartupWarning = ini.ReadBool("Flags", "StartupWarning", d.StartupWarning);
    RememberToolWindowsMode(cfg.ToolWindows);

    cfg.FilesBkImage = ini.ReadString("Files", "BkImage", d.FilesBkImage);
    cfg.PathLoad = ReadFolder(ini, "Load", "");
    cfg.PathSave = ReadFolder(ini, "Save", "");
    cfg.PathRecorder = ReadFolder(ini, "Recorder", cfg.PathSave);
    const std::string temp =
        ini.ValueExists("Path", "Temp") && ini.ValueExists("Path", "Peak") ? std::string() : DefaultTempFolder();
    cfg.PathTemp = ReadFolder(ini, "Temp", temp);
    cfg.PathPeak = ReadFolder(ini, "Peak", temp);

    ReadFields(ini, cfg, AudioValues);
    cfg.DriverMode = UsableDriverMode(ReadDriverMode(ini, "Audio"));
    TDeviceListCache& cache = DeviceListCache();
    if (!cache.Listed || cache.DriverMode != cfg.DriverMode)
        RefreshDeviceListCache(cfg.DriverMode);

    ReadMixerDevice(ini, "DeviceStr", "Device", "Line", false, cfg.MixerDevice, cfg.MixerLine);
    ReadMixerDevice(ini, "RecorderDeviceStr", "RecorderDevice", "RecorderLine", true, cfg.MixerRecorderDevice,
                    cfg.MixerRecorderLine);
    cfg.Typ = ini.ReadInteger("CDBurn", "Typ", d.Typ);
    cfg.PlaybackLoopDevice = ini.ReadInteger("PlaybackLoop", "Device", d.PlaybackLoopDevice);
    cfg.PlaybackLoopDriverMode = ReadDriverMode(ini, "PlaybackLoop");

    cfg.PlaybackDevice = ReadDevice(ini, "Playback", cfg.DriverMode, cache.PlaybackCount, FindPlaybackDevice);
    cfg.PlaybackBuffer = ini.ReadInteger("Playback", "Buffer", d.PlaybackBuffer);
    cfg.PlaybackFrequency = ReadRate(ini, "Playback", "Frequency", d.PlaybackFrequency,
                                     {0, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000});
    cfg.PlaybackFrequencyMax = ReadRate(ini, "Playback", "FrequencyMax", d.PlaybackFrequencyMax,
                                        {0, 44100, 48000, 88200, 96000, 176400, 192000});

    cfg.RecorderDevice = ReadDevice(ini, "Recorder", cfg.DriverMode, cache.RecordCount, FindRecordDevice);
    ReadFields(ini, cfg, RecorderValues);
    for (size_t slot = 0; slot < cfg.Filter.size(); ++slot)
        cfg.Filter[slot] = ini.ReadString("Recorder", "Filter" + ZeroPad(int64_t(slot) + 1, 2), "");

    cfg.MP3Extern = ReadMP3ExternCfg(ini);
    cfg.MP3Encoder = ReadMP3EncoderCfg(ini);
    ReadFields(ini, cfg, CodecValues);
}

void WriteConfig(TCustomIniFile& ini, const TCfg& cfg)
{
    if (ReadOnlyConfig())
        return;
    WriteFields(ini, cfg, WindowFlags);
    for (const TRectField& r : Rectangles)
        WriteRect(ini, "Window", r.Key, cfg.*r.Member);

    ini.WriteInteger("Default", "Frequency", cfg.Frequency);
    WriteFields(ini, cfg, DefaultValues);
    StoreAppLanguage(cfg.Language);
    ini.WriteString("Default", "AudioPluginExtension", cfg.AudioPluginExtension);

    WriteFields(ini, cfg, FlagsBeforeTempFiles);
    if (cfg.TempFiles > 1)
        ini.WriteInteger("Flags", "TempFileLimit", cfg.TempFileLimit);
    WriteFields(ini, cfg, FlagsAfterTempFiles);
    RememberToolWindowsMode(cfg.ToolWindows);

    ini.WriteString("Files", "BkImage", cfg.FilesBkImage);
    ini.WriteString("Path", "Load", cfg.PathLoad);
    ini.WriteString("Path", "Save", cfg.PathSave);
    ini.WriteString("Path", "Recorder", cfg.PathRecorder);
    ini.WriteString("Path", "Temp", cfg.PathTemp);
    ini.WriteString("Path", "Peak", cfg.PathPeak);

    WriteFields(ini, cfg, AudioValues);
    ini.WriteInteger("Audio", "DriverMode", cfg.DriverMode);
    if (DeviceListCache().DriverMode != cfg.DriverMode)
        RefreshDeviceListCache(cfg.DriverMode);

    ini.WriteInteger("Mixer", "Device", cfg.MixerDevice);
    ini.WriteString("Mixer", "DeviceStr", GetMixerDeviceName(cfg.MixerDevice));
    ini.WriteInteger("Mixer", "Line", cfg.MixerLine);
    ini.WriteInteger("Mixer", "RecorderDevice", cfg.MixerRecorderDevice);
    ini.WriteString("Mixer", "RecorderDeviceStr", GetMixerDeviceName(cfg.MixerRecorderDevice));
    ini.WriteInteger("Mixer", "RecorderLine", cfg.MixerRecorderLine);
    ini.WriteInteger("CDBurn", "Typ", cfg.Typ);
    ini.WriteInteger("PlaybackLoop", "Device", cfg.PlaybackLoopDevice);
    ini.WriteInteger("PlaybackLoop", "DriverMode", cfg.PlaybackLoopDriverMode);

    ini.WriteInteger("Playback", "Device", cfg.PlaybackDevice);
    ini.WriteString("Playback", "DeviceStr", GetPlaybackDeviceName(cfg.PlaybackDevice, cfg.DriverMode));
    ini.WriteInteger("Playback", "Buffer", cfg.PlaybackBuffer);
    ini.WriteInteger("Playback", "Frequency", cfg.PlaybackFrequency);
    ini.WriteInteger("Playback", "FrequencyMax", cfg.PlaybackFrequencyMax);

    ini.WriteInteger("Recorder", "Device", cfg.RecorderDevice);
    ini.WriteString("Recorder", "DeviceStr", GetRecordDeviceName(cfg.RecorderDevice, cfg.DriverMode));
    WriteFields(ini, cfg, RecorderValues);
    for (size_t slot = 0; slot < cfg.Filter.size(); ++slot) {
        const std::string key = "Filter" + ZeroPad(int64_t(slot) + 1, 2);
        if (cfg.Filter[slot].empty())
            ini.DeleteKey("Recorder", key);
        else
            ini.WriteString("Recorder", key, cfg.Filter[slot]);
    }

    WriteMP3ExternCfg(ini, cfg.MP3Extern);
    WriteMP3EncoderCfg(ini, cfg.MP3Encoder);
    WriteFields(ini, cfg, CodecValues);
}

TCfgRect ReadRect(const TCustomIniReader& ini, const std::string& section, const std::string& key)
{
    TCfgRect rect;
    if (const auto v = SplitFourIntegers(ini.ReadString(section, key, "")))
        rect = TCfgRect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    if (int64_t(rect.Right) < int64_t(rect.Left) + 20 || int64_t(rect.Bottom) < int64_t(rect.Top) + 20)
        rect = TCfgRect{};
    const TWorkAreaSize area =
        ScreenWorkArea().value_or(TWorkAreaSize{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()});
    return ClampRectToArea(rect, area.Width, area.Height);
}

void WriteRect(TCustomIniFile& ini, const std::string& section, const std::string& key, const TCfgRect& rect)
{
    if (!ReadOnlyConfig())
        ini.WriteString(section, key, JoinFourIntegers(rect.Left, rect.Top, rect.Right, rect.Bottom));
}

std::string JoinFourIntegers(int a, int b, int c, int d)
{
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

std::optional<std::array<int, 4>> SplitFourIntegers(const std::string& text)
{
    std::array<int, 4> values{};
    size_t start = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t end = i + 1 < values.size() ? text.find(',', start) : text.size();
        if (end == std::string::npos)
            return std::nullopt;
        const std::optional<int32_t> v = TextToInt(std::string_view(text).substr(start, end - start));
        if (!v)
            return std::nullopt;
        values[i] = *v;
        start = end + 1;
    }
    return values;
}

TCfgRect ClampRectToArea(TCfgRect rect, int width, int height)
{
    ClampSpan(rect.Left, rect.Right, width);
    ClampSpan(rect.Top, rect.Bottom, height);
    return rect;
}

TCfgMP3Encoder ReadMP3EncoderCfg(const TCustomIniReader& ini)
{
    TCfgMP3Encoder cfg;
    ReadFields(ini, cfg, MP3EncoderValues);
    cfg.VBRQuality = std::clamp(cfg.VBRQuality, 1, 9);
    cfg.Quality = uint8_t(std::clamp(ini.ReadInteger("MP3Encoder", "Quality", cfg.Quality), 0, 3));
    return cfg;
}

void WriteMP3EncoderCfg(TCustomIniFile& ini, const TCfgMP3Encoder& cfg)
{
    WriteFields(ini, cfg, MP3EncoderValues);
    ini.WriteInteger("MP3Encoder", "Quality", cfg.Quality);
}

TCfgMP3Extern ReadMP3ExternCfg(const TCustomIniReader& ini)
{
    TCfgMP3Extern cfg;
    ReadFields(ini, cfg, MP3ExternValues);
    return cfg;
}

void WriteMP3ExternCfg(TCustomIniFile& ini, const TCfgMP3Extern& cfg) { WriteFields(ini, cfg, MP3ExternValues); }

void SetMP3ExternDefaults(TCfgMP3Extern& cfg) { cfg = TCfgMP3Extern(); }

std::string DefaultNewFileName(int number)
{
    std::string name = GetAppLanguage() == 0 ? "Neue_Datei" : "New_File";
    if (number >= 0)
        name += "(" + ZeroPad(number, 2) + ")";
    return name;
}

std::string GetDocumentsFolder()
{
    // The special folder of the documents is the documents folder with the product's folder added.
    const std::string folder = GetSpecialFolder(TSpecialFolder::Documents);
    const std::string product = "aurivestra/";
    return folder.size() > product.size() ? folder.substr(0, folder.size() - product.size()) : std::string();
}

std::string DefaultTempFolder()
{
    std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = GetHomeFolder();
        if (home.empty())
            return {};
        cache = home + ".cache/";
    }
    // Sample data of the user's documents lands here, so nobody else may look in.
    std::error_code ignored;
    std::filesystem::create_directories(cache, ignored);
    const std::string product = cache + "aurivestra/";
    const std::string temp = product + "temp/";
    CreatePrivateFolder(product);
    CreatePrivateFolder(temp);
    return temp;
}

int CheckVersionUpdate(const TCfgQuestion& ask, int runningVersion)
{
    const TIniFile ini(ConfigFileName());
    const std::string version = FirstCharacters(ini.ReadString("Install", "Version", ""), 10);
    const int updated = ini.ReadInteger("Install", "Updated", 0);
    const size_t dot = version.find('.');
    if (version.empty() || dot == std::string::npos)
        return 0;
    const std::optional<int32_t> major = TextToInt(std::string_view(version).substr(0, dot));
    const std::optional<int32_t> minor = TextToInt(std::string_view(version).substr(dot + 1));
    if (!major || *major < 0 || !minor || *minor < 0 || *minor > 99)
        return 0;
    const int stored = uint16_t(int64_t(*major) * 100 + *minor);
    if (stored != runningVersion)
        ResetConfigAfterUpdate(updated != 0, ask);
    return stored;
}

void ResetConfigAfterUpdate(bool updated, const TCfgQuestion& ask)
{
    // The steps below delete and erase; in help-only mode the settings must stay as they are.
    if (ReadOnlyConfig())
        return;
    TCfg cfg;
    LoadConfig(cfg);
    const TTxtRsc texts(cfg.Language, GetProgramFolder() + "arvgeneral.txr");
    const std::string fileName = ConfigFileName();
    std::error_code error;
    bool fresh = false;
    if (std::filesystem::exists(fileName, error)) {
        std::string message = updated ? texts.GetText("WarnVersionUpdate01") + "\n\n" : std::string();
        for (const char* key : {"WarnVersion01", "WarnVersion02", "WarnVersion03"})
            message += texts.GetText(key) + "\n\n";
        message += texts.GetText("WarnVersion04");
        fresh = ask(texts.GetText(updated ? "WarnVersionUpdate02" : "WarnVersion05"), message);
    }
    if (fresh) {
        std::filesystem::remove(fileName, error);
        ProcessMessagesSleep(2000);
        WriteInstallVersion();
        SaveConfig(cfg);
    } else {
        WriteInstallVersion();
    }
    TCacheIniFile ini(fileName);
    ini.EraseSection("Window");
    ini.EraseSection("EditorHistory");
    ini.DeleteKey("Flags", "BkImage");
    ini.DeleteKey("Flags", "BkColor");
    ini.DeleteKey("Flags", "BkColorSystem");
    ini.DeleteKey("Files", "BkImage");
}

bool WriteInstallVersion()
{
    if (ReadOnlyConfig())
        return true;
    TCacheIniFile ini(ConfigFileName());
    ini.WriteString("Install", "Version", GetVersionText());
    ini.WriteInteger("Install", "Updated", 0);
    return ini.UpdateFile();
}
