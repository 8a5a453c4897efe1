/*
 * Reads and writes single settings, short histories and window placements straight in the ini
 * file, so that callers need no full settings record. Reads open a fresh reader; writes go through
 * a template that opens a cached ini file, runs a lambda on it and flushes it before returning, so
 * that a later read finds the new value. Setters that take the record change its field before the
 * file. Two getters need results that only a full read works out, so they run LoadConfig.
 */
#include "foundation/ArvCfgKeys.h"

#include "foundation/ArvCfgDevices.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Opens the file for writing, lets write do its work and rewrites the file when anything changed.
template <class TWrite>
bool WriteIni(const std::string& aFileName, TWrite aWrite)
{
    TCacheIniFile ini(aFileName);
    aWrite(ini);
    // The answer comes from the flush alone; whatever the callback returns is dropped.
    return ini.UpdateFile();
}

// Does not test for help-only mode itself: a caller that must leave the settings alone in that
// mode has to ask ReadOnlyConfig before it comes here.
template <class TWrite>
bool WriteSettings(TWrite aWrite)
{
    return WriteIni(ConfigFileName(), aWrite);
}

TIniFile Settings() { return TIniFile(ConfigFileName()); }

bool FileExists(const std::string& aName)
{
    std::error_code error;
    // The overloads with an error code do not throw; a path that cannot be examined counts as
    // missing. A folder of that name is not a file.
    return fs::exists(aName, error) && !fs::is_directory(aName, error);
}

// The folder part of a path, "/" included; empty without any folder.
std::string FolderOf(const std::string& aFileName)
{
    // "/a/b/c.wav" gives "/a/b/". A folder passed without its final slash loses its last part:
    // "/a/b" gives "/a/".
    const size_t slash = aFileName.rfind('/');
    return slash == std::string::npos ? std::string() : aFileName.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& aFileName) { return aFileName.substr(FolderOf(aFileName).size()); }

const char* const FileHistory = "FileHistory";
const char* const PathHistory = "PathHistory";
// Bounds both the reading and the writing of the Dialog keys, so the two stay in step.
constexpr int PathHistorySize = 10;
const char* const MDI = "MDI";
const char* const VSTPlugins = "VSTPlugins";
constexpr int MaxVSTPlugins = 9999;   // the keys have four digits

// File keys count from 1 and Dialog keys from 0: slot 0 is "File1" here but "Dialog0" below.
// Stored histories depend on both.
std::string FileHistoryKey(size_t aSlot) { return "File" + std::to_string(aSlot + 1); }
std::string DialogKey(int aSlot) { return "Dialog" + std::to_string(aSlot); }

void WriteFileHistory(TCustomIniFile& aIni, const std::vector<std::string>& aNames)
{
    // Goes through all nine slots and deletes the keys past the end of the list, so that a shorter
    // history leaves no old entries behind.
    for (size_t slot = 0; slot < TFileHistory().size(); ++slot)
        if (slot < aNames.size())
            aIni.WriteString(FileHistory, FileHistoryKey(slot), aNames[slot]);
        else
            aIni.DeleteKey(FileHistory, FileHistoryKey(slot));
}

void WritePathHistory(TCustomIniFile& aIni, const std::vector<std::string>& aList)
{
    // Counts the folders written, while i counts the list entries looked at. The list {A, missing,
    // B} becomes Dialog0=A and Dialog1=B without a gap. Missing folders among the first ten still
    // use up their turn, so an eleventh entry does not move up.
    int slot = 0;
    for (size_t i = 0; i < aList.size() && i < size_t(PathHistorySize); ++i)
        if (IsExistingFolder(aList[i]))
            aIni.WriteString(PathHistory, DialogKey(slot++), aList[i]);
    // Folders dropped from the list must not come back from keys written earlier.
    for (; slot < PathHistorySize; ++slot)
        aIni.DeleteKey(PathHistory, DialogKey(slot));
}

void WritePlacement(TCustomIniFile& aIni, const std::string& aName, const TMDIPlacement& p)
{
    // Deleting the key makes the next ReadMDIPlacement answer false, so the caller sees a window
    // without a stored place.
    if (p.Width < 1 || p.Height < 1)
        aIni.DeleteKey(MDI, aName);
    else
        aIni.WriteString(MDI, aName, JoinFourIntegers(p.Left, p.Top, p.Width, p.Height));
}

// A [Flags] value and its field, both left alone in help-only mode.
bool SetGuardedFlag(TCfg& aCfg, bool TCfg::*aField, const char* key, bool aValue)
{
    // Answers true because false is kept for a file that could not be written.
    if (ReadOnlyConfig())
        return true;
    // The record changes first and keeps the new value even when the write below fails.
    aCfg.*aField = aValue;
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteBool("Flags", key, aValue); });
}

// A device index with the device's name beside it, both left alone in help-only mode.
bool SetDevice(TCfg& aCfg, int TCfg::*aField, const char* aSection, int index, std::string (*aNameOf)(int, int))
{
    if (ReadOnlyConfig())
        return true;
    aCfg.*aField = index;
    // The name is looked up in the record's driver mode, so DriverMode must already be the mode
    // that index was chosen in. Index and name go out together because the full read tries the
    // name first; an old name beside a new index would win.
    const std::string name = aNameOf(index, aCfg.DriverMode);
    return WriteSettings([&](TCustomIniFile& aIni) {
        aIni.WriteInteger(aSection, "Device", index);
        aIni.WriteString(aSection, "DeviceStr", name);
    });
}

// Index 7 becomes "07". Reading and writing of the numbered placements share this key.
std::string PlacementKey(size_t aIndex) { return ZeroPad(int64_t(aIndex), 2); }

}   // namespace

// May differ from the mode in a fully read record: the full read falls back to 0 when the devices
// of the stored mode cannot be reached, and this does not test that.
int ReadAudioDriverMode() { return Settings().ReadInteger("Audio", "DriverMode", 0); }
int ReadCDBurnType() { return Settings().ReadInteger("CDBurn", "Typ", 0); }

int GetToolWindowsMode()
{
    // The record itself is thrown away; LoadConfig is called because ReadConfig puts the mode into
    // the cache on its way.
    if (!DeviceListCache().ToolWindowsModeKnown) {
        TCfg cfg;
        LoadConfig(cfg);
    }
    return DeviceListCache().ToolWindowsMode;
}

// The fallback given in these single reads is separate from the TCfg default that the full read
// uses, so a change of a default concerns both places.
int ReadPlayBits() { return Settings().ReadInteger("Default", "PlayBits", 16); }
int ReadDefaultBits() { return Settings().ReadInteger("Default", "Bits", 16); }
bool ReadExtensibleFormat() { return Settings().ReadBool("Default", "ExtensibleFormat", true); }

int ReadPlaybackDevice()
{
    // The stored index alone would not do: the result also depends on the usable driver mode, the
    // stored device name and the number of devices, which ReadConfig brings together.
    TCfg cfg;
    LoadConfig(cfg);
    return cfg.PlaybackDevice;
}

std::string ReadRecorderFileName()
{
    const std::string name = Settings().ReadString("Recorder", "FileName", "");
    // The default of ReadString covers a missing key; this test also covers a key stored without
    // text.
    return name.empty() ? "Recorder" : name;
}

bool WriteRecorderFileName(const std::string& aName)
{
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteString("Recorder", "FileName", aName); });
}

bool ReadMDIChildMaximized() { return Settings().ReadBool("Flags", "MDIChildMaximized", false); }

bool WriteMDIChildMaximized(bool aValue)
{
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteBool("Flags", "MDIChildMaximized", aValue); });
}

int ReadToolDockHeight() { return Settings().ReadInteger("Window", "ToolDockHeight", 150); }

bool WriteToolDockHeight(int aValue)
{
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteInteger("Window", "ToolDockHeight", aValue); });
}

bool ReadWarnMultipleInstance() { return Settings().ReadBool("Flags", "WarnMultipleInstance", true); }
// WriteConfig stores this key only while TempFiles is above 1, so it can be absent from a file
// that was fully written.
bool TempFileLimitExists() { return Settings().ValueExists("Flags", "TempFileLimit"); }
std::string ReadLastURL() { return Settings().ReadString("URLHistory", "URL", ""); }

bool WriteLastURL(const std::string& aUrl)
{
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteString("URLHistory", "URL", aUrl); });
}

std::string ReadLastRadioURL() { return Settings().ReadString("URLHistory", "Radio", ""); }

bool WriteLastRadioURL(const std::string& aUrl)
{
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteString("URLHistory", "Radio", aUrl); });
}

bool SetStartupWarning(TCfg& aCfg, bool aValue)
{
    return SetGuardedFlag(aCfg, &TCfg::StartupWarning, "StartupWarning", aValue);
}

bool SetTransposerSettings(TCfg& aCfg, int mode, int aQuality)
{
    aCfg.TransposerMode = mode;
    aCfg.TransposerQuality = aQuality;
    // Both keys are set in one callback, so the file is opened and rewritten once for the pair.
    return WriteSettings([&](TCustomIniFile& aIni) {
        aIni.WriteInteger("Flags", "TransposerMode", mode);
        aIni.WriteInteger("Flags", "TransposerQuality", aQuality);
    });
}

bool SetFilterWindowsVisible(TCfg& aCfg, bool aValue)
{
    aCfg.FilterWindowsVisible = aValue;
    return WriteSettings([&](TCustomIniFile& aIni) { aIni.WriteBool("Flags", "FilterWindowsVisible", aValue); });
}

bool SetPlaybackDevice(TCfg& aCfg, int aIndex)
{
    return SetDevice(aCfg, &TCfg::PlaybackDevice, "Playback", aIndex, GetPlaybackDeviceName);
}

bool SetRecorderDevice(TCfg& aCfg, int aIndex)
{
    return SetDevice(aCfg, &TCfg::RecorderDevice, "Recorder", aIndex, GetRecordDeviceName);
}

bool SetMainControlPanelAlignTop(TCfg& aCfg, bool aValue)
{
    return SetGuardedFlag(aCfg, &TCfg::MainControlPanelAlignTop, "MainControlPanelAlignTop", aValue);
}

bool SetOpenDialogAutoPlay(TCfg& aCfg, bool aValue)
{
    return SetGuardedFlag(aCfg, &TCfg::OpenDialogAutoPlay, "OpenDialogAutoPlay", aValue);
}

int ReadIntFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey,
                    int aDefaultValue)
{
    return TIniFile(aFileName).ReadInteger(aSection, aKey, aDefaultValue);
}

bool WriteIntToFile(const std::string& aFileName, const std::string& aSection, const std::string& key, int value)
{
    return WriteIni(aFileName, [&](TCustomIniFile& aIni) { aIni.WriteInteger(aSection, key, value); });
}

bool ReadBoolFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey,
                      bool aDefaultValue)
{
    return TIniFile(aFileName).ReadBool(aSection, aKey, aDefaultValue);
}

bool WriteBoolToFile(const std::string& aFileName, const std::string& aSection, const std::string& key, bool value)
{
    return WriteIni(aFileName, [&](TCustomIniFile& aIni) { aIni.WriteBool(aSection, key, value); });
}

TCfgRect ReadRectFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey)
{
    // The result is already repaired: text that is not four integers, or a rectangle that is too
    // small, becomes the default one, and all are fitted to the work area.
    return ReadRect(TIniFile(aFileName), aSection, aKey);
}

bool WriteRectToFile(const std::string& aFileName, const std::string& aSection, const std::string& key,
                     const TCfgRect& rect)
{
    // WriteRect makes the same test, but asking here spares opening the file.
    if (ReadOnlyConfig())
        return true;
    return WriteIni(aFileName, [&](TCustomIniFile& aIni) { WriteRect(aIni, aSection, key, rect); });
}

TCfgEditorHistory ReadEditorHistory()
{
    const TIniFile ini = Settings();
    TCfgEditorHistory history;
    // All hundred numbers are tried, so a gap in the numbering does not end the list; the items
    // after it move up.
    for (int n = 0; n < 100; ++n) {
        const std::string number = ZeroPad(n, 2);
        TCfgEditorHistoryItem item;
        item.FileName = ini.ReadString("EditorHistory", "File" + number, "");
        if (item.FileName.empty())
            continue;
        // The writer leaves out top, width and height of a maximised or minimised editor, so these
        // come back as -1 for such an item.
        item.Left = ini.ReadInteger("EditorHistory", "Left" + number, -1);
        item.Top = ini.ReadInteger("EditorHistory", "Top" + number, -1);
        item.Width = ini.ReadInteger("EditorHistory", "Width" + number, -1);
        item.Height = ini.ReadInteger("EditorHistory", "Height" + number, -1);
        history.push_back(std::move(item));
    }
    return history;
}

bool WriteEditorHistory(const TCfgEditorHistory& aHistory)
{
    return WriteSettings([&](TCustomIniFile& aIni) {
        // Without this, items with higher numbers from a longer, earlier list would be read back.
        // An empty history leaves the section empty.
        aIni.EraseSection("EditorHistory");
        // Only numbers 00 .. 99 are read back.
        for (size_t i = 0; i < aHistory.size() && i < 100; ++i) {
            const TCfgEditorHistoryItem& item = aHistory[i];
            const std::string number = ZeroPad(int64_t(i), 2);
            aIni.WriteString("EditorHistory", "File" + number, item.FileName);
            aIni.WriteInteger("EditorHistory", "Left" + number, item.Left);
            // Widened to 64 bits because the absolute value of the lowest int does not fit an int.
            // Left is written before this test, as it carries the mark: 99999 and -99999 both stop
            // here.
            if (std::abs(int64_t(item.Left)) >= 99999)
                continue;
            aIni.WriteInteger("EditorHistory", "Top" + number, item.Top);
            aIni.WriteInteger("EditorHistory", "Width" + number, item.Width);
            aIni.WriteInteger("EditorHistory", "Height" + number, item.Height);
        }
    });
}

TFileHistory ReadFileHistory()
{
    std::vector<std::string> kept;
    // Set only by a name whose file is gone. Empty slots are skipped without it, so a gap alone
    // causes no rewrite.
    bool dropped = false;
    {
        // The block ends the reader's life before the history is rewritten below.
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
    // A failed write is not reported: the caller gets the cleaned list in either case, and the
    // next read tries the clean-up again.
    if (dropped && !ReadOnlyConfig())
        WriteSettings([&](TCustomIniFile& aIni) { WriteFileHistory(aIni, kept); });
    TFileHistory history;
    // There are never more than nine names, one for each slot read, so the copy fits; the slots
    // left over stay empty strings.
    std::copy(kept.begin(), kept.end(), history.begin());
    return history;
}

bool AddFileHistory(const std::string& aFileName)
{
    if (ReadOnlyConfig() || aFileName.empty())
        return true;
    std::vector<std::string> names{aFileName};
    // An old entry of the same name is left out, which moves it to the front instead of doubling
    // it. With nine other names stored, the new one and the first eight remain and the oldest
    // drops out. Names are compared as exact text.
    for (const std::string& name : ReadFileHistory())
        if (!name.empty() && name != aFileName && names.size() < TFileHistory().size())
            names.push_back(name);
    return WriteSettings([&](TCustomIniFile& aIni) { WriteFileHistory(aIni, names); });
}

std::vector<std::string> LoadPathHistory()
{
    const TIniFile ini = Settings();
    std::vector<std::string> list;
    for (int slot = 0; slot < PathHistorySize; ++slot) {
        std::string folder = ini.ReadString(PathHistory, DialogKey(slot), "");
        // Missing folders are only left out of the result. Unlike the file history, the stored
        // keys stay until the next save.
        if (IsExistingFolder(folder))
            list.push_back(std::move(folder));
    }
    return list;
}

bool SavePathHistory(const std::vector<std::string>& aList)
{
    return WriteSettings([&](TCustomIniFile& aIni) { WritePathHistory(aIni, aList); });
}

std::string ReadDialogPath(const std::string& aName, std::vector<std::string>* aList)
{
    std::string folder = Settings().ReadString(PathHistory, aName, "");
    if (!IsExistingFolder(folder))
        folder.clear();
    if (aList)
        *aList = LoadPathHistory();
    return folder;
}

bool WriteDialogPath(const std::string& name, const std::string& aFileName, const std::vector<std::string>* list)
{
    return WriteSettings([&](TCustomIniFile& aIni) {
        // The dialog's name is a key in the same section as Dialog0 to Dialog9, so it must not be
        // one of those. A file name without a slash stores an empty folder.
        aIni.WriteString(PathHistory, name, FolderOf(aFileName));
        if (list)
            WritePathHistory(aIni, *list);
    });
}

std::string ReadLoadPath(std::vector<std::string>* aList) { return ReadDialogPath("Load", aList); }

bool WriteLoadPath(const std::string& aFileName, const std::vector<std::string>* aList)
{
    return WriteDialogPath("Load", aFileName, aList);
}

std::string ReadSavePath(std::vector<std::string>* aList) { return ReadDialogPath("Save", aList); }

bool WriteSavePath(const std::string& aFileName, const std::vector<std::string>* aList)
{
    return WriteDialogPath("Save", aFileName, aList);
}

bool ReadMDIPlacement(const std::string& aName, TMDIPlacement& aPlacement)
{
    // Cleared first, so that the caller holds zeros whenever the answer is false.
    aPlacement = TMDIPlacement();
    const auto v = SplitFourIntegers(Settings().ReadString(MDI, aName, ""));
    // Elements 2 and 3 are width and height here, not right and bottom as in ReadRect. "5,5,9,200"
    // is refused for its width of 9.
    if (!v || (*v)[2] < 10 || (*v)[3] < 10)
        return false;
    aPlacement = TMDIPlacement{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    return true;
}

bool SaveMDIPlacement(const std::string& name, const TMDIPlacement& aPlacement)
{
    return WriteSettings([&](TCustomIniFile& aIni) { WritePlacement(aIni, name, aPlacement); });
}

void ReadMDIPlacements(std::span<TMDIPlacement> aPlacements)
{
    // The answers are not needed: an element without a usable stored placement is zeroed by the
    // call.
    for (size_t i = 0; i < aPlacements.size(); ++i)
        ReadMDIPlacement(PlacementKey(i), aPlacements[i]);
}

bool WriteMDIPlacements(std::span<const TMDIPlacement> aPlacements)
{
    return WriteSettings([&](TCustomIniFile& aIni) {
        // An element without a size deletes its key, while keys beyond the end of the span are
        // left as they are.
        for (size_t i = 0; i < aPlacements.size(); ++i)
            WritePlacement(aIni, PlacementKey(i), aPlacements[i]);
    });
}

TVSTPluginList ReadVSTPluginList()
{
    const TIniFile ini = Settings();
    TVSTPluginList list;
    list.Folder = ini.ReadString(VSTPlugins, "Path", "");
    // A negative count runs no loop at all. Entries beyond the stored count are not looked at,
    // even when their keys exist.
    const int count = std::min(ini.ReadInteger(VSTPlugins, "Count", 0), MaxVSTPlugins);
    for (int i = 1; i <= count; ++i) {
        const std::string number = ZeroPad(i, 4);
        std::string file = ini.ReadString(VSTPlugins, "File" + number, "");
        std::string name = ini.ReadString(VSTPlugins, "Name" + number, "");
        // A URI has no file to look for and is kept as it stands. An entry left out here stays in
        // the settings until the list is written again.
        if (file.empty() || (!IsUriText(file) && !FileExists(file)))
            continue;
        // Names and Files are filled in pairs so that equal indexes belong together. The name has
        // to be taken before file is moved away on the next line.
        list.Names.push_back(name.empty() ? FileNameOf(file) : std::move(name));
        list.Files.push_back(std::move(file));
    }
    return list;
}

bool IsUriText(std::string_view aText)
{
    // "urn:x" passes; "/lib/a:b.so" fails because it does not start with a letter, and "my fx:1"
    // fails on the blank before the colon. The casts are needed because the character tests are
    // undefined for negative char values.
    const size_t colon = aText.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(aText[0])))
        return false;
    return std::all_of(aText.begin(), aText.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool WriteVSTPluginList(const TVSTPluginList& aList)
{
    return WriteSettings([&](TCustomIniFile& aIni) {
        // Clears the numbered keys of a longer, earlier list.
        aIni.EraseSection(VSTPlugins);
        aIni.WriteString(VSTPlugins, "Path", aList.Folder);
        aIni.WriteInteger(VSTPlugins, "Count", int(aList.Files.size()));
        for (size_t i = 0; i < aList.Files.size(); ++i) {
            const std::string number = ZeroPad(int64_t(i) + 1, 4);
            aIni.WriteString(VSTPlugins, "File" + number, aList.Files[i]);
            // Names may be shorter than Files. A missing name is stored empty, and the reader then
            // takes the file name instead.
            aIni.WriteString(VSTPlugins, "Name" + number, i < aList.Names.size() ? aList.Names[i] : std::string());
        }
    });
}
