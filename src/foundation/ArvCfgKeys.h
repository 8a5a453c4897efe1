#pragma once
#include "foundation/ArvCfgRecord.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Single keys of the settings file, read or written without a full read, the histories of
// files, folders, editor windows and stream addresses, window placements and the plug-in
// list. Each call opens the file, does its work and closes it; every writer rewrites the file
// at once when it changed something and answers false when the file could not be written.
// Writers marked "guarded" write nothing and change nothing in help-only mode; the others
// write in any mode.

int ReadAudioDriverMode();   // as stored, not checked
int ReadCDBurnType();
// The tool-window mode of the last full read or write; the first call before any full read
// reads the settings.
int GetToolWindowsMode();
int ReadPlayBits();
int ReadDefaultBits();
bool ReadExtensibleFormat();
// The playback device as the full read finds it (by name first).
int ReadPlaybackDevice();
std::string ReadRecorderFileName();   // "Recorder" when empty or missing
bool WriteRecorderFileName(const std::string& aName);
bool ReadMDIChildMaximized();
bool WriteMDIChildMaximized(bool aValue);
int ReadToolDockHeight();
bool WriteToolDockHeight(int aValue);
bool ReadWarnMultipleInstance();
bool TempFileLimitExists();
std::string ReadLastURL();
bool WriteLastURL(const std::string& aUrl);
std::string ReadLastRadioURL();
bool WriteLastRadioURL(const std::string& aUrl);

// Setters that change the caller's record and write the same keys at once.
bool SetStartupWarning(TCfg& aCfg, bool aValue);   // guarded
bool SetTransposerSettings(TCfg& aCfg, int aMode, int aQuality);
bool SetFilterWindowsVisible(TCfg& aCfg, bool aValue);
bool SetPlaybackDevice(TCfg& aCfg, int aIndex);              // guarded; with the device's name
bool SetRecorderDevice(TCfg& aCfg, int aIndex);              // guarded; with the device's name
bool SetMainControlPanelAlignTop(TCfg& aCfg, bool aValue);   // guarded
bool SetOpenDialogAutoPlay(TCfg& aCfg, bool aValue);         // guarded

// Keys of any ini file.
int ReadIntFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey,
                    int aDefaultValue);
bool WriteIntToFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey, int aValue);
bool ReadBoolFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey,
                      bool aDefaultValue);
bool WriteBoolToFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey, bool aValue);
TCfgRect ReadRectFromFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey);
bool WriteRectToFile(const std::string& aFileName, const std::string& aSection, const std::string& aKey,
                     const TCfgRect& aRect);   // guarded

// The editor windows open at the last close. Left 99999 marks a maximised editor and -99999
// a minimised one; such an item keeps no other measure.
struct TCfgEditorHistoryItem {
    std::string FileName;
    int Left = -1, Top = -1, Width = -1, Height = -1;
    bool operator==(const TCfgEditorHistoryItem&) const = default;
};
using TCfgEditorHistory = std::vector<TCfgEditorHistoryItem>;
TCfgEditorHistory ReadEditorHistory();
bool WriteEditorHistory(const TCfgEditorHistory& aHistory);

// The recent files, the newest first; empty slots at the end.
using TFileHistory = std::array<std::string, 9>;
// Files that no longer exist are dropped, and the stored history is closed up at once
// (except in help-only mode).
TFileHistory ReadFileHistory();
// Puts the file first; an empty name does nothing. Guarded.
bool AddFileHistory(const std::string& aFileName);

// The folder history of the file dialogs: existing folders only, at most ten.
std::vector<std::string> LoadPathHistory();
bool SavePathHistory(const std::vector<std::string>& aList);
// The last folder of a dialog, empty when it no longer exists; the folder history into the
// list when one is given.
std::string ReadDialogPath(const std::string& aName, std::vector<std::string>* aList);
// Keeps the folder of fileName as the dialog's last folder, and the list when one is given.
bool WriteDialogPath(const std::string& aName, const std::string& aFileName, const std::vector<std::string>* aList);
std::string ReadLoadPath(std::vector<std::string>* aList = nullptr);
bool WriteLoadPath(const std::string& aFileName, const std::vector<std::string>* aList = nullptr);
std::string ReadSavePath(std::vector<std::string>* aList = nullptr);
bool WriteSavePath(const std::string& aFileName, const std::vector<std::string>* aList = nullptr);

// Placements of windows: "Left,Top,Width,Height".
struct TMDIPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TMDIPlacement&) const = default;
};
// False and a zeroed placement unless the stored text holds four integers and a size of at
// least 10 x 10.
bool ReadMDIPlacement(const std::string& aName, TMDIPlacement& aPlacement);
// A width or height below 1 deletes the stored placement.
bool SaveMDIPlacement(const std::string& aName, const TMDIPlacement& aPlacement);
// The placements under the keys "00", "01", ...; one per element.
void ReadMDIPlacements(std::span<TMDIPlacement> aPlacements);
bool WriteMDIPlacements(std::span<const TMDIPlacement> aPlacements);

// The plug-in list of the effects host: LV2 effects by their URI and library files that exist,
// each named by its stored name or else by its file name (a URI's last segment). Whether an
// effect is installed is for the host to say.
struct TVSTPluginList {
    std::string Folder;
    std::vector<std::string> Names;
    std::vector<std::string> Files;
};
TVSTPluginList ReadVSTPluginList();
// Whether Text is a URI (a scheme such as "http:" or "urn:" first) rather than a file path.
bool IsUriText(std::string_view aText);
bool WriteVSTPluginList(const TVSTPluginList& aList);
