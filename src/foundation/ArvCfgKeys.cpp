#include "foundation/ArvCfgKeys.h"

#include "foundation/ArvCfgDevices.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Opens the file for writing, lets write do its work and rewrites the file when anything changed.
template <class TWrite>
bool WriteIni(const std::string& fileName, TWrite write)
{
    TCacheIniFile ini(fileName);
    write(ini);
    return ini.UpdateFile();
}

template <class TWrite>
bool WriteSettings(TWrite write)
{
    return WriteIni(ConfigFileName(), write);
}

TIniFile Settings() { return TIniFile(ConfigFileName()); }

bool FileExists(const std::string& name)
{
    std::error_code error;
    return fs::exists(name, error) && !fs::is_directory(name, error);
}

// The folder part of a path, "/" included; empty without any folder.
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& fileName) { return fileName.substr(FolderOf(fileName).size()); }

const char* const FileHistory = "FileHistory";
const char* const PathHistory = "PathHistory";
constexpr int PathHistorySize = 10;
const char* const MDI = "MDI";
const char* const VSTPlugins = "VSTPlugins";
constexpr int MaxVSTPlugins = 9999;   // the keys have four digits

std::string FileHistoryKey(size_t slot) { return "File" + std::to_string(slot + 1); }
std::string DialogKey(int slot) { return "Dialog" + std::to_string(slot); }

void WriteFileHistory(TCustomIniFile& ini, const std::vector<std::string>& names)
{
    for (size_t slot = 0; slot < TFileHistory().size(); ++slot)
        if (slot < names.size())
            ini.WriteString(FileHistory, FileHistoryKey(slot), names[slot]);
        else
            ini.DeleteKey(FileHistory, FileHistoryKey(slot));
}

void WritePathHistory(TCustomIniFile& ini, const std::vector<std::string>& list)
{
    int slot = 0;
    for (size_t i = 0; i < list.size() && i < size_t(PathHistorySize); ++i)
        if (IsExistingFolder(list[i]))
            ini.WriteString(PathHistory, DialogKey(slot++), list[i]);
    // Folders dropped from the list must not come back from keys written earlier.
    for (; slot < PathHistorySize; ++slot)
        ini.DeleteKey(PathHistory, DialogKey(slot));
}

void WritePlacement(TCustomIniFile& ini, const std::string& name, const TMDIPlacement& p)
{
    if (p.Width < 1 || p.Height < 1)
        ini.DeleteKey(MDI, name);
    else
        ini.WriteString(MDI, name, JoinFourIntegers(p.Left, p.Top, p.Width, p.Height));
}

// A [Flags] value and its field, both left alone in help-only mode.
bool SetGuardedFlag(TCfg& cfg, bool TCfg::*field, const char* key, bool value)
{
    if (ReadOnlyConfig())
        return true;
    cfg.*field = value;
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteBool("Flags", key, value); });
}

// A device index with the device's name beside it, both left alone in help-only mode.
bool SetDevice(TCfg& cfg, int TCfg::*field, const char* section, int index, std::string (*nameOf)(int, int))
{
    if (ReadOnlyConfig())
        return true;
    cfg.*field = index;
    const std::string name = nameOf(index, cfg.DriverMode);
    return WriteSettings([&](TCustomIniFile& ini) {
        ini.WriteInteger(section, "Device", index);
        ini.WriteString(section, "DeviceStr", name);
    });
}

std::string PlacementKey(size_t index) { return ZeroPad(int64_t(index), 2); }

}   // namespace

int ReadAudioDriverMode() { return Settings().ReadInteger("Audio", "DriverMode", 0); }
int ReadCDBurnType() { return Settings().ReadInteger("CDBurn", "Typ", 0); }

int GetToolWindowsMode()
{
    if (!DeviceListCache().ToolWindowsModeKnown) {
        TCfg cfg;
        LoadConfig(cfg);
    }
    return DeviceListCache().ToolWindowsMode;
}

int ReadPlayBits() { return Settings().ReadInteger("Default", "PlayBits", 16); }
int ReadDefaultBits() { return Settings().ReadInteger("Default", "Bits", 16); }
bool ReadExtensibleFormat() { return Settings().ReadBool("Default", "ExtensibleFormat", true); }

int ReadPlaybackDevice()
{
    TCfg cfg;
    LoadConfig(cfg);
    return cfg.PlaybackDevice;
}

std::string ReadRecorderFileName()
{
    const std::string name = Settings().ReadString("Recorder", "FileName", "");
    return name.empty() ? "Recorder" : name;
}

bool WriteRecorderFileName(const std::string& name)
{
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteString("Recorder", "FileName", name); });
}

bool ReadMDIChildMaximized() { return Settings().ReadBool("Flags", "MDIChildMaximized", false); }

bool WriteMDIChildMaximized(bool value)
{
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteBool("Flags", "MDIChildMaximized", value); });
}

int ReadToolDockHeight() { return Settings().ReadInteger("Window", "ToolDockHeight", 150); }

bool WriteToolDockHeight(int value)
{
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteInteger("Window", "ToolDockHeight", value); });
}

bool ReadWarnMultipleInstance() { return Settings().ReadBool("Flags", "WarnMultipleInstance", true); }
bool TempFileLimitExists() { return Settings().ValueExists("Flags", "TempFileLimit"); }
std::string ReadLastURL() { return Settings().ReadString("URLHistory", "URL", ""); }

bool WriteLastURL(const std::string& url)
{
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteString("URLHistory", "URL", url); });
}

std::string ReadLastRadioURL() { return Settings().ReadString("URLHistory", "Radio", ""); }

bool WriteLastRadioURL(const std::string& url)
{
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteString("URLHistory", "Radio", url); });
}

bool SetStartupWarning(TCfg& cfg, bool value)
{
    return SetGuardedFlag(cfg, &TCfg::StartupWarning, "StartupWarning", value);
}

bool SetTransposerSettings(TCfg& cfg, int mode, int quality)
{
    cfg.TransposerMode = mode;
    cfg.TransposerQuality = quality;
    return WriteSettings([&](TCustomIniFile& ini) {
        ini.WriteInteger("Flags", "TransposerMode", mode);
        ini.WriteInteger("Flags", "TransposerQuality", quality);
    });
}

bool SetFilterWindowsVisible(TCfg& cfg, bool value)
{
    cfg.FilterWindowsVisible = value;
    return WriteSettings([&](TCustomIniFile& ini) { ini.WriteBool("Flags", "FilterWindowsVisible", value); });
}

bool SetPlaybackDevice(TCfg& cfg, int index)
{
    return SetDevice(cfg, &TCfg::PlaybackDevice, "Playback", index, GetPlaybackDeviceName);
}

bool SetRecorderDevice(TCfg& cfg, int index)
{
    return SetDevice(cfg, &TCfg::RecorderDevice, "Recorder", index, GetRecordDeviceName);
}

bool SetMainControlPanelAlignTop(TCfg& cfg, bool value)
{
    return SetGuardedFlag(cfg, &TCfg::MainControlPanelAlignTop, "MainControlPanelAlignTop", value);
}

bool SetOpenDialogAutoPlay(TCfg& cfg, bool value)
{
    return SetGuardedFlag(cfg, &TCfg::OpenDialogAutoPlay, "OpenDialogAutoPlay", value);
}

int ReadIntFromFile(const std::string& fileName, const std::string& section, const std::string& key, int defaultValue)
{
    return TIniFile(fileName).ReadInteger(section, key, defaultValue);
}

bool WriteIntToFile(const std::string& fileName, const std::string& section, const std::string& key, int value)
{
    return WriteIni(fileName, [&](TCustomIniFile& ini) { ini.WriteInteger(section, key, value); });
}

bool ReadBoolFromFile(const std::string& fileName, const std::string& section, const std::string& key,
                      bool defaultValue)
{
    return TIniFile(fileName).ReadBool(section, key, defaultValue);
}

bool WriteBoolToFile(const std::string& fileName, const std::string& section, const std::string& key, bool value)
{
    return WriteIni(fileName, [&](TCustomIniFile& ini) { ini.WriteBool(section, key, value); });
}

TCfgRect ReadRectFromFile(const std::string& fileName, const std::string& section, const std::string& key)
{
    return ReadRect(TIniFile(fileName), section, key);
}

bool WriteRectToFile(const std::string& fileName, const std::string& section, const std::string& key,
                     const TCfgRect& rect)
{
    if (ReadOnlyConfig())
        return true;
    return WriteIni(fileName, [&](TCustomIniFile& ini) { WriteRect(ini, section, key, rect); });
}

TCfgEditorHistory ReadEditorHistory()
{
    const TIniFile ini = Settings();
    TCfgEditorHistory history;
    for (int n = 0; n < 100; ++n) {
        const std::string number = ZeroPad(n, 2);
        TCfgEditorHistoryItem item;
        item.FileName = ini.ReadString("EditorHistory", "File" + number, "");
        if (item.FileName.empty())
            continue;
        item.Left = ini.ReadInteger("EditorHistory", "Left" + number, -1);
        item.Top = ini.ReadInteger("EditorHistory", "Top" + number, -1);
        item.Width = ini.ReadInteger("EditorHistory", "Width" + number, -1);
        item.Height = ini.ReadInteger("EditorHistory", "Height" + number, -1);
        history.push_back(std::move(item));
    }
    return history;
}

bool WriteEditorHistory(const TCfgEditorHistory& history)
{
    return WriteSettings([&](TCustomIniFile& ini) {
        ini.EraseSection("EditorHistory");
        // Only numbers 00 .. 99 are read back.
        for (size_t i = 0; i < history.size() && i < 100; ++i) {
            const TCfgEditorHistoryItem& item = history[i];
            const std::string number = ZeroPad(int64_t(i), 2);
            ini.WriteString("EditorHistory", "File" + number, item.FileName);
            ini.WriteInteger("EditorHistory", "Left" + number, item.Left);
            if (std::abs(int64_t(item.Left)) >= 99999)
                continue;
            ini.WriteInteger("EditorHistory", "Top" + number, item.Top);
            ini.WriteInteger("EditorHistory", "Width" + number, item.Width);
            ini.WriteInteger("EditorHistory", "Height" + number, item.Height);
        }
    });
}

TFileHistory ReadFileHistory()
{
    std::vector<std::string> kept;
    bool dropped = false;
    {
        const TIniFile ini = Settings();
        for (size_t slot = 0; slot < TFileHistory().size(); ++slot) {
            std::string name = ini.ReadString(FileHistory, FileHistoryKey(slot), "");
            if (name.empty())
                continue;
            if (FileExists(name))
                kept.push_back(std::move(name));
            else
                dropped = true;
        }
    }
    if (dropped && !ReadOnlyConfig())
        WriteSettings([&](TCustomIniFile& ini) { WriteFileHistory(ini, kept); });
    TFileHistory history;
    std::copy(kept.begin(), kept.end(), history.begin());
    return history;
}

bool AddFileHistory(const std::string& fileName)
{
    if (ReadOnlyConfig() || fileName.empty())
        return true;
    std::vector<std::string> names{fileName};
    for (const std::string& name : ReadFileHistory())
        if (!name.empty() && name != fileName && names.size() < TFileHistory().size())
            names.push_back(name);
    return WriteSettings([&](TCustomIniFile& ini) { WriteFileHistory(ini, names); });
}

std::vector<std::string> LoadPathHistory()
{
    const TIniFile ini = Settings();
    std::vector<std::string> list;
    for (int slot = 0; slot < PathHistorySize; ++slot) {
        std::string folder = ini.ReadString(PathHistory, DialogKey(slot), "");
        if (IsExistingFolder(folder))
            list.push_back(std::move(folder));
    }
    return list;
}

bool SavePathHistory(const std::vector<std::string>& list)
{
    return WriteSettings([&](TCustomIniFile& ini) { WritePathHistory(ini, list); });
}

std::string ReadDialogPath(const std::string& name, std::vector<std::string>* list)
{
    std::string folder = Settings().ReadString(PathHistory, name, "");
    if (!IsExistingFolder(folder))
        folder.clear();
    if (list)
        *list = LoadPathHistory();
    return folder;
}

bool WriteDialogPath(const std::string& name, const std::string& fileName, const std::vector<std::string>* list)
{
    return WriteSettings([&](TCustomIniFile& ini) {
        ini.WriteString(PathHistory, name, FolderOf(fileName));
        if (list)
            WritePathHistory(ini, *list);
    });
}

std::string ReadLoadPath(std::vector<std::string>* list) { return ReadDialogPath("Load", list); }

bool WriteLoadPath(const std::string& fileName, const std::vector<std::string>* list)
{
    return WriteDialogPath("Load", fileName, list);
}

std::string ReadSavePath(std::vector<std::string>* list) { return ReadDialogPath("Save", list); }

bool WriteSavePath(const std::string& fileName, const std::vector<std::string>* list)
{
    return WriteDialogPath("Save", fileName, list);
}

bool ReadMDIPlacement(const std::string& name, TMDIPlacement& placement)
{
    placement = TMDIPlacement();
    const auto v = SplitFourIntegers(Settings().ReadString(MDI, name, ""));
    if (!v || (*v)[2] < 10 || (*v)[3] < 10)
        return false;
    placement = TMDIPlacement{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    return true;
}

bool SaveMDIPlacement(const std::string& name, const TMDIPlacement& placement)
{
    return WriteSettings([&](TCustomIniFile& ini) { WritePlacement(ini, name, placement); });
}

void ReadMDIPlacements(std::span<TMDIPlacement> placements)
{
    for (size_t i = 0; i < placements.size(); ++i)
        ReadMDIPlacement(PlacementKey(i), placements[i]);
}

bool WriteMDIPlacements(std::span<const TMDIPlacement> placements)
{
    return WriteSettings([&](TCustomIniFile& ini) {
        for (size_t i = 0; i < placements.size(); ++i)
            WritePlacement(ini, PlacementKey(i), placements[i]);
    });
}

TVSTPluginList ReadVSTPluginList()
{
    const TIniFile ini = Settings();
    TVSTPluginList list;
    list.Folder = ini.ReadString(VSTPlugins, "Path", "");
    const int count = std::min(ini.ReadInteger(VSTPlugins, "Count", 0), MaxVSTPlugins);
    for (int i = 1; i <= count; ++i) {
        const std::string number = ZeroPad(i, 4);
        std::string file = ini.ReadString(VSTPlugins, "File" + number, "");
        std::string name = ini.ReadString(VSTPlugins, "Name" + number, "");
        if (file.empty() || !FileExists(file))
            continue;
        list.Names.push_back(name.empty() ? FileNameOf(file) : std::move(name));
        list.Files.push_back(std::move(file));
    }
    return list;
}

bool WriteVSTPluginList(const TVSTPluginList& list)
{
    return WriteSettings([&](TCustomIniFile& ini) {
        ini.EraseSection(VSTPlugins);
        ini.WriteString(VSTPlugins, "Path", list.Folder);
        ini.WriteInteger(VSTPlugins, "Count", int(list.Files.size()));
        for (size_t i = 0; i < list.Files.size(); ++i) {
            const std::string number = ZeroPad(int64_t(i) + 1, 4);
            ini.WriteString(VSTPlugins, "File" + number, list.Files[i]);
            ini.WriteString(VSTPlugins, "Name" + number, i < list.Names.size() ? list.Names[i] : std::string());
        }
    });
}
