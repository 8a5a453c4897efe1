#pragma once
#include <cstdint>
#include <string>

// Where the program finds its read-only files and keeps the user's settings, the interface
// language and the process-wide switches set at start-up. Every folder ends in "/".

// The folders of one program file: found once, the per-user folders created with their parents.
class TArvCfgPaths {
public:
    explicit TArvCfgPaths(const std::string& aProgramFile);

    // Language files, pictures, sounds and help: beside the program in the build tree,
    // else the installed data folder.
    const std::string& ProgramFolder() const { return programFolder; }
    // The program folder and the lower-cased program file name; optional pictures are
    // found by putting a suffix in place of its extension.
    const std::string& ProgramBaseName() const { return programBaseName; }
    const std::string& ConfigFolder() const { return configFolder; }
    const std::string& LocalDataFolder() const { return localDataFolder; }
    // The program's own filter plug-ins: "plugins/" in the program folder in the build tree,
    // else the installed library folder (plug-ins are machine code, not shared data).
    const std::string& PluginFolder() const { return pluginFolder; }

    std::string ConfigFileName() const;     // <config folder><program name>.ini
    std::string SongListFileName() const;   // <config folder><program name>.lst
    // The settings file of a plug-in: below the configuration folder in the plug-in's folder
    // relative to the program folder, or in "Plugins/" for a plug-in from elsewhere.
    std::string PluginConfigFileName(const std::string& aPluginFile, const std::string& aExtension) const;

private:
    std::string programFolder, programName, programBaseName, configFolder, localDataFolder, pluginFolder;
};

// Full path of the running program file.
std::string RunningProgramFile();

// The paths of the running program, found on first use.
std::string GetProgramFolder();
std::string GetProgramBaseName();
std::string GetConfigFolder();
std::string GetLocalDataFolder();
std::string GetProgramPluginFolder();
std::string ConfigFileName();
std::string SongListFileName();
std::string PluginConfigFileName(const std::string& aPluginFile, const std::string& aExtension);

enum class TSpecialFolder {
    Config,      // $XDG_CONFIG_HOME, else ~/.config
    LocalData,   // $XDG_DATA_HOME, else ~/.local/share
    Documents,   // the XDG documents folder below $HOME; without $HOME the user's own folder
};
// The folder with "aurivestra/" appended. A folder the environment cannot give is replaced
// by the documents folder, and without that the result is the relative "aurivestra/".
std::string GetSpecialFolder(TSpecialFolder aFolder);
// The user's own folder ($HOME, else the one the user database names), ending in "/"; empty
// when the user has none.
std::string GetHomeFolder();
// The per-user data folder: like GetSpecialFolder(LocalData), but without any user folder
// it is the current folder itself.
std::string ResolveLocalDataFolder();
// The per-user data folder the environment gives (as GetSpecialFolder(LocalData)); empty
// without any user folder, where ResolveLocalDataFolder falls back to the current folder.
std::string UserLocalDataFolder();
bool IsExistingFolder(const std::string& aPath);
// The path with a "/" appended unless it is empty or ends in one already.
std::string AddTrailingBackslash(const std::string& aPath);

// Interface language: 0 German, 1 English; 0 until the settings are read.
int GetAppLanguage();
// Keeps the index and writes it to [Default] Language of the settings file at once, also
// in help-only mode; false when the file could not be written.
bool SetAppLanguage(int aIndex);
// Keeps the index without writing (the settings reader and writer use it for the key they handle).
void StoreAppLanguage(int aIndex);

// Set in help-only mode: the guarded settings writers write nothing.
bool ReadOnlyConfig();
void SetReadOnlyConfig(bool on);
bool DebugMode();
void SetDebugMode(bool on);
bool HelpDebugMode();
void SetHelpDebugMode(bool on);
// 1, or the divisor of the editor's initial zoom given on the command line.
int EditorZoomDivisor();
void SetEditorZoomDivisor(int aDivisor);

// Default of the temporary-file limit in MB for this machine's physical memory.
int DefaultTempFileLimit();
int TempFileLimitForMemory(uint64_t aTotalPhysBytes);

const std::string& ProductName();
