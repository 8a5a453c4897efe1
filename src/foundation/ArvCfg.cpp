/*
 * Works out the program's folders and settings file names, and holds the process-wide switches.
 * The getters for both go through State(), built once on first use: it sets the temporary-file
 * limit, then TArvCfgPaths takes the program file, decides between build tree and installation and
 * creates the per-user folders. UseMainProgramFile therefore has to run before the first of these
 * getters. The paths stay fixed afterwards, while the switches are atomics that can change later.
 * GetSpecialFolder and its relatives bypass State() and ask the environment at each call.
 */
#include "foundation/ArvCfg.h"

#include "foundation/ArvCfgHelperProgram.h"
#include "foundation/ArvUtils.h"
#include "foundation/CacheIniFile.h"

#include <QStandardPaths>
#include <QString>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const ProductFolder = "aurivestra/";

// Changes only A to Z, whatever the locale, so the bytes of other UTF-8 letters pass through
// unchanged.
std::string LowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return s;
}

// The file name with its extension, dot included, replaced (or the extension appended).
std::string ChangeFileExt(const std::string& aName, const std::string& aExtension)
{
    // The last dot decides: "eq.v2.so" with ".ini" gives "eq.v2.ini". The name must come without
    // its folder, since a dot in a folder name could be taken for the extension's.
    const size_t dot = aName.rfind('.');
    return (dot == std::string::npos ? aName : aName.substr(0, dot)) + aExtension;
}

// An absolute folder named by the environment; relative values are ignored, as the XDG
// rules ask, so the settings never depend on the current folder.
std::optional<std::string> AbsoluteEnv(const char* aName)
{
    const char* value = std::getenv(aName);
    if (!value || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> UserDatabaseHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found left null when the user has no entry, so both are checked.
    // The strings of entry lie in buffer, so the folder is copied out before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

// The first folder, else the one the fallback finds (asked only when needed).
template <class TFallback>
std::optional<std::string> OrElse(std::optional<std::string> aFirst, TFallback aFallback)
{
    return aFirst ? aFirst : aFallback();
}

// Gives nothing without HOME instead of asking the user database. ShellFolderOrDocuments then goes
// on to DocumentsFolder, which does ask it, so a database home of /home/u leads to
// /home/u/aurivestra/ and not to /home/u/.config/aurivestra/.
std::optional<std::string> BelowHome(const char* aSub)
{
    if (const auto home = AbsoluteEnv("HOME"))
        return AddTrailingBackslash(*home) + aSub;
    return std::nullopt;
}

std::optional<std::string> UserHome() { return OrElse(AbsoluteEnv("HOME"), UserDatabaseHome); }

// The XDG documents folder (user-dirs.dirs, else ~/Documents), which Qt finds below HOME;
// without HOME the user's own folder stands in.
std::optional<std::string> DocumentsFolder()
{
    if (!AbsoluteEnv("HOME"))
        return UserDatabaseHome();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.startsWith(QLatin1Char('/')))
        return documents.toStdString();
    return std::nullopt;
}

std::optional<std::string> ShellFolder(TSpecialFolder aFolder)
{
    switch (aFolder) {
    case TSpecialFolder::Config:
        return OrElse(AbsoluteEnv("XDG_CONFIG_HOME"), [] { return BelowHome(".config"); });
    case TSpecialFolder::LocalData:
        return OrElse(AbsoluteEnv("XDG_DATA_HOME"), [] { return BelowHome(".local/share"); });
    case TSpecialFolder::Documents:
        return DocumentsFolder();
    }
    return std::nullopt;
}

std::optional<std::string> ShellFolderOrDocuments(TSpecialFolder aFolder)
{
    return OrElse(ShellFolder(aFolder), [] { return ShellFolder(TSpecialFolder::Documents); });
}

void CreateFolder(const std::string& aFolder)
{
    // A folder that cannot be made shows up later, when a file in it cannot be written.
    std::error_code ignored;
    fs::create_directories(aFolder, ignored);
}

bool RunsFromBuildTree(const std::string& aProgramFile)
{
    // Compares the folders themselves and not their spelling, so a path through a symbolic link
    // matches as well. A build folder absent from this machine is an error, which counts as false
    // and selects the installed folders.
    std::error_code error;
    return fs::equivalent(fs::path(aProgramFile).parent_path(), ARV_BUILD_PROGRAM_DIR, error);
}

int TempFileLimitOfThisMachine()
{
    TMemoryStatusEx status;
    // An unknown memory size counts as 0 and so gets the smaller limit.
    return TempFileLimitForMemory(GetMemoryStatusEx(status) ? status.TotalPhys : 0);
}

std::string& MainProgramFile()
{
    static std::string file;
    return file;
}

// The unit's state, set up on first use in this order: temporary-file limit, folders, switches.
struct TCfgState {
    const int defaultTempFileLimit = TempFileLimitOfThisMachine();
    // The file given to UseMainProgramFile takes precedence over the one actually running. As
    // paths is const, a later call changes nothing here.
    const TArvCfgPaths paths{MainProgramFile().empty() ? RunningProgramFile() : MainProgramFile()};
    std::atomic<int> appLanguage{0};
    std::atomic<bool> readOnlyConfig{false};
    std::atomic<bool> debugMode{false};
    std::atomic<bool> helpDebugMode{false};
    std::atomic<int> editorZoomDivisor{1};
};

TCfgState& State()
{
    // The TArvCfgPaths constructor runs inside this initialisation, so it must not call a getter
    // that comes back to State(): re-entering the initialisation of a static is undefined
    // behaviour. GetSpecialFolder and ResolveLocalDataFolder, which it uses, do not.
    static TCfgState state;
    return state;
}

}   // namespace

TArvCfgPaths::TArvCfgPaths(const std::string& aProgramFile)
{
    configFolder = GetSpecialFolder(TSpecialFolder::Config);
    CreateFolder(configFolder);
    const bool fromBuildTree = RunsFromBuildTree(aProgramFile);
    programFolder =
        AddTrailingBackslash(fromBuildTree ? fs::path(aProgramFile).parent_path().string() : ARV_INSTALL_DATADIR);
    programName = LowerAscii(fs::path(aProgramFile).filename().string());
    programBaseName = programFolder + programName;
    pluginFolder = fromBuildTree ? programFolder + "plugins/" : AddTrailingBackslash(ARV_INSTALL_PLUGINDIR);
    localDataFolder = ResolveLocalDataFolder();
    CreateFolder(localDataFolder);
}

std::string TArvCfgPaths::ConfigFileName() const { return configFolder + ChangeFileExt(programName, ".ini"); }

std::string TArvCfgPaths::SongListFileName() const { return configFolder + ChangeFileExt(programName, ".lst"); }

std::string TArvCfgPaths::PluginConfigFileName(const std::string& aPluginFile, const std::string& aExtension) const
{
    const size_t slash = aPluginFile.rfind('/');
    const std::string name = slash == std::string::npos ? aPluginFile : aPluginFile.substr(slash + 1);
    std::string relative = "Plugins/";
    // programFolder ends in a slash, so a neighbour that merely begins with the same letters does
    // not match. With /b/ as program folder, /b/plugins/eq.so has its last slash at 10, and 10 + 1
    // - 3 = 8 characters give "plugins/"; a plug-in directly in /b/ gets an empty part.
    if (aPluginFile.compare(0, programFolder.size(), programFolder) == 0)
        relative = slash == std::string::npos || slash < programFolder.size()
                       ? std::string()
                       : aPluginFile.substr(programFolder.size(), slash + 1 - programFolder.size());
    return configFolder + relative + ChangeFileExt(name, aExtension);
}

void UseMainProgramFile(const std::string& aProgramFile) { MainProgramFile() = aProgramFile; }

std::string RunningProgramFile()
{
    std::error_code error;
    const fs::path file = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read only a bare name remains; it has no parent folder, so
    // TArvCfgPaths takes the installed folders.
    return error ? std::string("aurivestra") : file.string();
}

std::string GetProgramFolder() { return State().paths.ProgramFolder(); }
std::string GetProgramBaseName() { return State().paths.ProgramBaseName(); }
std::string GetConfigFolder() { return State().paths.ConfigFolder(); }
std::string GetLocalDataFolder() { return State().paths.LocalDataFolder(); }
std::string GetProgramPluginFolder() { return State().paths.PluginFolder(); }
std::string ConfigFileName() { return State().paths.ConfigFileName(); }
std::string SongListFileName() { return State().paths.SongListFileName(); }

std::string PluginConfigFileName(const std::string& aPluginFile, const std::string& aExtension)
{
    return State().paths.PluginConfigFileName(aPluginFile, aExtension);
}

std::string GetSpecialFolder(TSpecialFolder aFolder)
{
    return AddTrailingBackslash(ShellFolderOrDocuments(aFolder).value_or(std::string())) + ProductFolder;
}

std::string GetHomeFolder()
{
    const std::optional<std::string> home = UserHome();
    return home ? AddTrailingBackslash(*home) : std::string();
}

std::string UserLocalDataFolder()
{
    const auto folder = ShellFolderOrDocuments(TSpecialFolder::LocalData);
    return folder ? AddTrailingBackslash(*folder) + ProductFolder : std::string();
}

std::string ResolveLocalDataFolder()
{
    if (std::string folder = UserLocalDataFolder(); !folder.empty())
        return folder;
    std::error_code error;
    // If the current folder cannot be read either, the path is empty and stays so, without a
    // slash.
    return AddTrailingBackslash(fs::current_path(error).string());
}

bool IsExistingFolder(const std::string& aPath)
{
    std::error_code error;
    return fs::is_directory(aPath, error);
}

std::string AddTrailingBackslash(const std::string& aPath)
{
    return aPath.empty() || aPath.back() == '/' ? aPath : aPath + "/";
}

int GetAppLanguage() { return State().appLanguage; }
void StoreAppLanguage(int aIndex) { State().appLanguage = aIndex; }

bool SetAppLanguage(int aIndex)
{
    // The index is kept before the file is written, so the new language holds in this process even
    // when the result is false.
    StoreAppLanguage(aIndex);
    TCacheIniFile ini(ConfigFileName());
    ini.WriteInteger("Default", "Language", aIndex);
    return ini.UpdateFile();
}

bool ReadOnlyConfig() { return State().readOnlyConfig; }
void SetReadOnlyConfig(bool on) { State().readOnlyConfig = on; }
bool DebugMode() { return State().debugMode; }
void SetDebugMode(bool on) { State().debugMode = on; }
bool HelpDebugMode() { return State().helpDebugMode; }
void SetHelpDebugMode(bool on) { State().helpDebugMode = on; }
int EditorZoomDivisor() { return State().editorZoomDivisor; }
void SetEditorZoomDivisor(int aDivisor) { State().editorZoomDivisor = aDivisor; }

int DefaultTempFileLimit() { return State().defaultTempFileLimit; }

// Counts whole units of 1048576 bytes: 4 GiB gives 4096 and so 1536, while exactly 3950 still
// gives 1024.
int TempFileLimitForMemory(uint64_t aTotalPhysBytes) { return aTotalPhysBytes / 1048576 > 3950 ? 1536 : 1024; }

const std::string& ProductName()
{
    static const std::string name = "Aurivestra";
    return name;
}
