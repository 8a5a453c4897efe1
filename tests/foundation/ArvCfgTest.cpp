/*
 * Checks where the program keeps its settings and local data, and how the language setting, the
 * temp file limit and the start-up switches behave. The folder tests set HOME and the XDG
 * variables first and query afterwards, some through the free functions and some through a
 * TArvCfgPaths built for an invented program path. The language tests share the process-wide
 * language value and the real settings file, so they put the value back to 0 and clear the file's
 * path when done. The check of start-up defaults relies on earlier tests having switched read-only
 * mode off again.
 */
#include "foundation/ArvCfg.h"

#include "platform/IniFile.h"
#include "platform/MemoryStatus.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Keeps any extension and the case of the running program's name, so the tests below can compare
// it with what the folder functions derive from the same path.
std::string ProgramFileName() { return std::filesystem::path(RunningProgramFile()).filename().string(); }

}   // namespace

TEST(ArvCfgFolders, XdgFoldersWithAndWithoutVariables)
{
    const TTempDir dir;
    const std::string home = dir.File("Home Of Ann");
    const TScopedEnv h("HOME", home.c_str());
    {
        const TScopedEnv c("XDG_CONFIG_HOME", dir.File("Cfg").c_str());
        // The value already ends in a slash, and the result must still have a single one before
        // "aurivestra/".
        const TScopedEnv d("XDG_DATA_HOME", (dir.File("Data") + "/").c_str());
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Config), dir.File("Cfg") + "/aurivestra/");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::LocalData), dir.File("Data") + "/aurivestra/");
        EXPECT_EQ(ResolveLocalDataFolder(), dir.File("Data") + "/aurivestra/");
    }
    {
        const TScopedEnv c("XDG_CONFIG_HOME", nullptr);
        // An empty variable counts the same as an unset one: both fall back to the folders below
        // HOME.
        const TScopedEnv d("XDG_DATA_HOME", "");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Config), home + "/.config/aurivestra/");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::LocalData), home + "/.local/share/aurivestra/");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Documents), home + "/Documents/aurivestra/");
    }
    {
        // The documents folder the user's XDG folder list names.
        const TScopedEnv c("XDG_CONFIG_HOME", dir.File("Cfg").c_str());
        std::filesystem::create_directories(dir.File("Cfg"));
        // The list is looked up in the XDG_CONFIG_HOME folder, so it has to be written there
        // before the query. The "$HOME" inside the quotes must come out as the value of HOME.
        WriteFileBytes(dir.File("Cfg") + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Documents), home + "/Papiere/aurivestra/");
    }
    {
        // Relative values do not count.
        const TScopedEnv c("XDG_CONFIG_HOME", "cfg");
        const TScopedEnv d("XDG_DATA_HOME", "./data");
        EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Config), home + "/.config/aurivestra/");
        EXPECT_EQ(ResolveLocalDataFolder(), home + "/.local/share/aurivestra/");
    }
}

TEST(ArvCfgFolders, WithoutHomeTheUsersOwnFolderStandsIn)
{
    const TScopedEnv h("HOME", nullptr);
    const TScopedEnv c("XDG_CONFIG_HOME", nullptr);
    const TScopedEnv d("XDG_DATA_HOME", nullptr);
    const std::string documents = GetSpecialFolder(TSpecialFolder::Documents);
    // A bare relative "aurivestra/" means no home folder was found at all, so there is nothing to
    // compare below.
    if (documents == "aurivestra/")
        GTEST_SKIP() << "this user has no entry with a home folder in the user database";
    EXPECT_EQ(documents.front(), '/');
    // Without HOME the three kinds of folder become one and the same: no ".config", ".local/share"
    // or "Documents" part is added.
    EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Config), documents);
    EXPECT_EQ(ResolveLocalDataFolder(), documents);
}

TEST(ArvCfgFolders, FileNamesKeepTheFolderAsSpelled)
{
    const TTempDir dir;
    const TScopedEnv c("XDG_CONFIG_HOME", dir.File("Config Of ANN").c_str());
    const TScopedEnv d("XDG_DATA_HOME", dir.File("Data").c_str());
    // Only the program's own name is lower-cased and loses its extension: "MyApp.EXE" gives
    // "myapp.ini", while "Config Of ANN" keeps its capitals.
    const TArvCfgPaths paths("/opt/Tools/MyApp.EXE");
    const std::string config = dir.File("Config Of ANN") + "/aurivestra/";
    EXPECT_EQ(paths.ConfigFolder(), config);
    EXPECT_EQ(paths.ConfigFileName(), config + "myapp.ini");
    EXPECT_EQ(paths.SongListFileName(), config + "myapp.lst");
    EXPECT_EQ(paths.LocalDataFolder(), dir.File("Data") + "/aurivestra/");
    // The test creates neither folder itself, so they have to exist as a result of building the
    // paths.
    EXPECT_TRUE(IsExistingFolder(paths.ConfigFolder()));
    EXPECT_TRUE(IsExistingFolder(paths.LocalDataFolder()));
    // Not the build tree: the read-only files are the installed ones.
    EXPECT_EQ(paths.ProgramBaseName(), paths.ProgramFolder() + "myapp.exe");
    EXPECT_NE(paths.ProgramFolder(), "/opt/Tools/");

    const TArvCfgPaths plain("/usr/bin/aurivestra");
    EXPECT_EQ(plain.ConfigFileName(), config + "aurivestra.ini");
}

TEST(ArvCfgFolders, RunningProgram)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The tests run in the build tree, so the program folder is the one they run from.
    EXPECT_TRUE(std::filesystem::exists(folder + ProgramFileName()));
    EXPECT_EQ(GetProgramBaseName(), folder + ProgramFileName());
    // std::getenv returns null for an unset variable and a std::string must not be built from
    // null, so both variables have to be set before this test runs.
    EXPECT_EQ(GetConfigFolder(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/aurivestra/");
    EXPECT_EQ(GetLocalDataFolder(), std::string(std::getenv("XDG_DATA_HOME")) + "/aurivestra/");
    EXPECT_TRUE(IsExistingFolder(GetConfigFolder()));
    EXPECT_TRUE(IsExistingFolder(GetLocalDataFolder()));
    // Holds for a test program whose name has no extension to replace and no capitals to fold, as
    // "MyApp.EXE" became "myapp.ini" above.
    EXPECT_EQ(ConfigFileName(), GetConfigFolder() + ProgramFileName() + ".ini");
    EXPECT_EQ(SongListFileName(), GetConfigFolder() + ProgramFileName() + ".lst");
    EXPECT_EQ(ProductName(), "Aurivestra");
}

TEST(ArvCfgFolders, PluginConfigFileName)
{
    const std::string program = GetProgramFolder();
    const std::string config = GetConfigFolder();
    struct TCase {
        std::string plugin, ext, result;
    };
    // A plugin below the program folder keeps its relative path in the settings folder; one from
    // elsewhere goes to "Plugins/" by file name alone. Just the last extension is replaced, so
    // "a.b.so" gives "a.b.ini", and a name without one gets it appended.
    const TCase cases[] = {
        {program + "plugins/eq/x.so", ".ini", config + "plugins/eq/x.ini"},
        {program + "x.so", ".cfg", config + "x.cfg"},
        {"/opt/vst/x.so", ".ini", config + "Plugins/x.ini"},
        {"/opt/vst/noext", ".ini", config + "Plugins/noext.ini"},
        {"/opt/vst/a.b.so", ".ini", config + "Plugins/a.b.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginConfigFileName(c.plugin, c.ext), c.result) << c.plugin;

    // Folders compare as spelled: another spelling of the program folder is elsewhere.
    std::string shouted = program;
    for (char& ch : shouted)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // A program folder without lower-case letters looks the same when shouted and would rightly
    // count as the program folder.
    if (shouted != program) {
        EXPECT_EQ(PluginConfigFileName(shouted + "plugins/x.so", ".ini"), config + "Plugins/x.ini");
    }
}

TEST(ArvCfgFolders, IsExistingFolderAndTrailingSlash)
{
    const TTempDir dir;
    WriteFileBytes(dir.File("file"), "x");
    EXPECT_TRUE(IsExistingFolder(dir.Path().string()));
    EXPECT_TRUE(IsExistingFolder(dir.Path().string() + "/"));
    EXPECT_FALSE(IsExistingFolder(dir.File("file")));
    EXPECT_FALSE(IsExistingFolder(dir.File("missing")));
    EXPECT_FALSE(IsExistingFolder(""));

    // The empty string stays empty, because a slash added to it would name the root folder.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
}

TEST(ArvCfgLanguage, SetAppLanguageWritesAtOnceEvenReadOnly)
{
    ASSERT_EQ(GetAppLanguage(), 0);   // nothing has read the settings yet
    SetReadOnlyConfig(true);
    EXPECT_TRUE(SetAppLanguage(1));
    SetReadOnlyConfig(false);
    EXPECT_EQ(GetAppLanguage(), 1);
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Default", "Language", -1), 1);

    // Changes the value in memory alone: the file still holds the 1 that SetAppLanguage wrote.
    StoreAppLanguage(0);
    EXPECT_EQ(GetAppLanguage(), 0);
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Default", "Language", -1), 1);
    // The next test creates a folder under this very name, which fails while a file is there.
    std::filesystem::remove(ConfigFileName());
}

TEST(ArvCfgLanguage, SetAppLanguageReportsAnUnwritableFile)
{
    // A folder where the settings file should be cannot be replaced by a file.
    std::filesystem::create_directories(ConfigFileName());
    EXPECT_FALSE(SetAppLanguage(1));
    std::filesystem::remove(ConfigFileName());
    // Whatever the failed call left in memory, later tests find language 0 again.
    StoreAppLanguage(0);
}

TEST(ArvCfgMemory, TempFileLimitRule)
{
    const uint64_t mb = 1048576;
    EXPECT_EQ(TempFileLimitForMemory(3950 * mb), 1024);
    EXPECT_EQ(TempFileLimitForMemory(3951 * mb - 1), 1024);
    // The limit changes exactly at 3951 MB: one byte less still gives 1024, and the boundary
    // itself already gives 1536.
    EXPECT_EQ(TempFileLimitForMemory(3951 * mb), 1536);
    EXPECT_EQ(TempFileLimitForMemory(0), 1024);
    EXPECT_EQ(TempFileLimitForMemory(64 * 1024 * mb), 1536);

    TMemoryStatusEx status;
    ASSERT_TRUE(GetMemoryStatusEx(status));
    EXPECT_EQ(DefaultTempFileLimit(), TempFileLimitForMemory(status.TotalPhys));
}

TEST(ArvCfgSwitches, DefaultsAtStart)
{
    EXPECT_FALSE(ReadOnlyConfig());
    EXPECT_FALSE(DebugMode());
    EXPECT_FALSE(HelpDebugMode());
    EXPECT_EQ(EditorZoomDivisor(), 1);
}
