/*
 * Checks how codec plug-ins are found, described, switched on and off, and refused. The tests
 * write small description files into user plug-in folders, let a manager scan them, and inspect
 * the entries it lists. An entry's position gives its format code, position plus 8, and its
 * settings and off marker are files under the user's configuration folder, so a second manager
 * shows what was really stored. The later tests set the limits on what may load or run: libraries
 * and configuration programs must lie inside the permitted folders. Entries are reached by pointer
 * or reference into a manager, which must therefore outlive them.
 */
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/CodecPluginBinding.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

#include "CodecPluginTestFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The entry of a description file in a manager; -1 when not listed.
int IndexOf(TArvPluginManager& aManager, const std::string& aInfoFile)
{
    // Compares the full path, so two descriptions of one file name in different folders stay
    // distinct.
    for (int i = 0; i < aManager.GetCount(); ++i)
        if (aManager.GetInfo(i).InfoFile == aInfoFile)
            return i;
    return -1;
}

// Lets a task run to its end, for tests that care about the result and not the progress.
class TNullSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override { return true; }
};

TEST(ArvPluginManager, ListsTheFlacPluginOfTheProgramFolder)
{
    TArvPluginManager manager;
    manager.Scan();
    const int flac = FlacPluginIndex(manager);
    ASSERT_GE(flac, 0) << "the build puts the FLAC plug-in into " << FlacPluginFolder();
    const TArvPluginManagerInfo& info = manager.GetInfo(flac);
    // An empty reason means the plug-in is usable; the refused cases further down find their
    // explanation in this same field.
    EXPECT_EQ(info.UnavailableReason, "");
    EXPECT_EQ(info.FileExtension, "flac");
    EXPECT_TRUE(info.SongInfo);
    // Codes follow the list: the plug-in at index 0 has file type 8, the one at index 1 has 9.
    EXPECT_EQ(info.FileType, flac + 8);
    // A plug-in in a sub-folder keeps its settings in the same sub-folder of the user's folder.
    EXPECT_EQ(info.ConfigFile, GetConfigFolder() + "plugins/codecs/flac/flac.plu");
    EXPECT_EQ(info.Bitrate, 128);
    EXPECT_EQ(info.VBRQuality, 50);
    // Spaces around the extension, its leading dot and its case must not matter to the lookup.
    EXPECT_EQ(manager.IndexOfExtension(" .FLAC "), flac);
    EXPECT_EQ(manager.IndexOfFormat(flac + 8), flac);
}

TEST(ArvPluginManager, ReadsDescriptionsAndTheUsersSettings)
{
    TUserPluginFolder folder("keys");
    // Bitrate stands in both [Default] and [Config] with different values, so the checks below
    // reveal which section wins. BitrateMin is left out to bring up the built-in value.
    folder.Write("keys.plu", "[Info]\nDescription=Test codec\nSplash=(c) tests\nFileDescription=Test files\n"
                             "FileExtension=TST\n[DLL]\nDecoder=dec.so\n[Flags]\nBitrate=1\nVBR=1\n"
                             "[Default]\nBitrate=96\nVBRQuality=70\n[Config]\nBitrate=112\n");
    TArvPluginManager manager;
    manager.Scan();
    int index = IndexOf(manager, folder.File("keys.plu"));
    ASSERT_GE(index, 0);
    TArvPluginManagerInfo* info = &manager.GetInfo(index);
    EXPECT_EQ(info->Description, "Test codec");
    EXPECT_EQ(info->Splash, "(c) tests");
    EXPECT_EQ(info->FileDescription, "Test files");
    // Written as TST in the description and kept in lower case.
    EXPECT_EQ(info->FileExtension, "tst");
    EXPECT_EQ(info->Decoder, "dec.so");
    EXPECT_EQ(info->Encoder, "");
    EXPECT_TRUE(info->FlagBitrate && info->FlagVBR);
    EXPECT_FALSE(info->FlagBitrateMin || info->FlagBitrateMax || info->SongInfo);
    // [Config] of the description over its [Default]: the factory values.
    EXPECT_EQ(info->DefaultBitrate, 112);
    EXPECT_EQ(info->DefaultBitrateMin, 128);
    EXPECT_EQ(info->DefaultVBRQuality, 70);
    EXPECT_EQ(info->Bitrate, 112);   // no settings of the user yet
    EXPECT_EQ(info->VBRQuality, 70);
    // A description of the user's keeps its settings in "Plugins/", under its path below the
    // user's plug-in folder.
    EXPECT_EQ(info->ConfigFile, GetConfigFolder() + "Plugins/keys/keys.plu");
    // The named decoder does not exist, yet the plug-in is listed with its description read in
    // full; just the reason tells that it cannot be used.
    EXPECT_NE(info->UnavailableReason.find("dec.so"), std::string::npos) << info->UnavailableReason;

    // The user's [Config] over the user's [Default] over the factory value, key by key.
    fs::create_directories(fs::path(info->ConfigFile).parent_path());
    // Three levels are covered: Bitrate comes from the user's [Default] as 64, BitrateMin from
    // [Config] as 32 over 48, and BitrateMax is absent and stays at 128.
    WriteFileBytes(info->ConfigFile, "[Default]\nBitrate=64\nBitrateMin=48\n[Config]\nBitrateMin=32\n");
    // Changed in memory and not saved, so the next manager must still read false.
    info->VBR = true;
    TArvPluginManager again;
    again.Scan();
    // From here the pointer leads into the second manager's list, so the settings saved below are
    // that manager's values, with the bitrate of 64.
    info = &again.GetInfo(IndexOf(again, folder.File("keys.plu")));
    EXPECT_EQ(info->Bitrate, 64);
    EXPECT_EQ(info->BitrateMin, 32);
    EXPECT_EQ(info->BitrateMax, 128);
    EXPECT_FALSE(info->VBR);

    info->VBR = true;
    info->VBRQuality = 90;
    std::string why;
    ASSERT_TRUE(info->SaveConfig(why)) << why;
    const TIniFile saved(info->ConfigFile);
    EXPECT_EQ(saved.ReadString("Config", "VBR", ""), "1");
    EXPECT_EQ(saved.ReadString("Config", "Bitrate", ""), "64");
    EXPECT_EQ(saved.ReadString("Default", "Bitrate", ""), "64");   // only [Config] is written
    TArvPluginManager third;
    third.Scan();
    info = &third.GetInfo(IndexOf(third, folder.File("keys.plu")));
    EXPECT_TRUE(info->VBR);
    EXPECT_EQ(info->VBRQuality, 90);
    // The settings file lies outside the plug-in folder made for this test, so it is removed
    // separately.
    fs::remove(info->ConfigFile);
}

TEST(ArvPluginManager, LookupsTakeTheFirstSwitchedOnPlugin)
{
    TUserPluginFolder folder("lookups");
    folder.Write("first.plu", "[Info]\nFileExtension=dup\n[DLL]\nEncoder=e.so\n");
    folder.Write("second.plu", "[Info]\nFileExtension=Dup\n[DLL]\nEncoder=e.so\n");
    folder.Write("dotted.plu", "[Info]\nFileExtension=.dot\n");
    TArvPluginManager manager;
    // Scans this one folder, so the count is exact and the plug-ins of the program do not mix in.
    manager.ScanFolder(folder.Path());
    ASSERT_EQ(manager.GetCount(), 3);
    // The order in which a folder is read is not fixed, so the test works out which of the two
    // came first instead of assuming it.
    const int a = std::min(IndexOf(manager, folder.File("first.plu")), IndexOf(manager, folder.File("second.plu")));
    const int b = std::max(IndexOf(manager, folder.File("first.plu")), IndexOf(manager, folder.File("second.plu")));
    TArvPluginManagerInfo& first = manager.GetInfo(a);
    TArvPluginManagerInfo& second = manager.GetInfo(b);
    // Set by hand, since a scan alone does not give these entries the filter numbers 8 and 9 that
    // the lookups below need.
    first.SaveFilterIndex = 8;
    second.SaveFilterIndex = 9;

    EXPECT_EQ(manager.IndexOfExtension("DUP"), a);
    EXPECT_EQ(manager.IndexOfExtension(".dup"), a);
    EXPECT_EQ(manager.IndexOfExtension("dot"), -1);   // written with a dot, it never matches a file
    EXPECT_EQ(manager.IndexOfExtension(".dot"), -1);
    EXPECT_EQ(manager.IndexOfExtension(""), -1);
    EXPECT_EQ(manager.SaveFilterOfFormat(first.FileType), 8);
    EXPECT_EQ(manager.FormatOfSaveFilter(9), second.FileType);

    std::string why;
    ASSERT_TRUE(first.SetEnabled(false, why)) << why;
    // Switching off is recorded as a marker file beside the settings, named after them with .off
    // added; switching on removes it again.
    EXPECT_TRUE(fs::exists(first.ConfigFile + ".off"));
    EXPECT_TRUE(first.SetEnabled(false, why));   // no change
    // With the first plug-in off, the second one takes over the shared extension, while lookups by
    // the first one's code or filter find nothing.
    EXPECT_EQ(manager.IndexOfExtension("dup"), b);
    EXPECT_EQ(manager.IndexOfFormat(first.FileType), -1);
    EXPECT_EQ(manager.IndexOfSaveFilter(8), -1);
    EXPECT_EQ(manager.SaveFilterOfFormat(first.FileType), -1);
    // Codes count every plug-in, switched on or not.
    EXPECT_EQ(first.FileType, a + 8);
    EXPECT_EQ(second.FileType, b + 8);

    ASSERT_TRUE(first.SetEnabled(true, why)) << why;
    EXPECT_FALSE(fs::exists(first.ConfigFile + ".off"));
    EXPECT_TRUE(first.SetEnabled(true, why));
    EXPECT_EQ(manager.IndexOfExtension("dup"), a);

    // A marker or settings file that cannot be written says why.
    const TTempDir dir;
    WriteFileBytes(dir.File("file"), "");
    // The path runs through a regular file as if it were a folder, so writing fails for root as
    // well, which missing permissions would not ensure.
    first.ConfigFile = dir.File("file") + "/first.plu";
    EXPECT_FALSE(first.SetEnabled(false, why));
    EXPECT_FALSE(why.empty());
    // Emptied so that the next check sees the reason given by SaveConfig and not the one left by
    // SetEnabled.
    why.clear();
    EXPECT_FALSE(first.SaveConfig(why));
    EXPECT_FALSE(why.empty());
}

// Two user plug-ins of one file name in different sub-folders keep their own settings and marks.
TEST(ArvPluginManager, UserPluginsOfOneNameInTwoFoldersAreKeptApart)
{
    TUserPluginFolder folder("twins");
    fs::create_directories(folder.File("a"));
    fs::create_directories(folder.File("b"));
    folder.Write("a/same.plu", "[Info]\nFileExtension=twa\n[DLL]\nEncoder=e.so\n");
    folder.Write("b/same.plu", "[Info]\nFileExtension=twb\n[DLL]\nEncoder=e.so\n");
    TArvPluginManager manager;
    manager.ScanFolder(folder.Path());
    ASSERT_EQ(manager.GetCount(), 2);
    TArvPluginManagerInfo& a = manager.GetInfo(IndexOf(manager, folder.File("a/same.plu")));
    TArvPluginManagerInfo& b = manager.GetInfo(IndexOf(manager, folder.File("b/same.plu")));
    // The path below the plug-in folder is repeated below the settings folder. With the bare file
    // name both twins would share one settings file and one marker.
    EXPECT_EQ(a.ConfigFile, GetConfigFolder() + "Plugins/twins/a/same.plu");
    EXPECT_EQ(b.ConfigFile, GetConfigFolder() + "Plugins/twins/b/same.plu");
    std::string why;
    ASSERT_TRUE(a.SetEnabled(false, why)) << why;
    EXPECT_FALSE(a.GetEnabled());
    EXPECT_TRUE(b.GetEnabled());
    a.Bitrate = 64;
    ASSERT_TRUE(a.SaveConfig(why)) << why;
    TArvPluginManager again;
    again.ScanFolder(folder.Path());
    EXPECT_EQ(again.GetInfo(IndexOf(again, folder.File("a/same.plu"))).Bitrate, 64);
    // The twin keeps the default of 128, which shows that the 64 was stored for the first one
    // alone.
    EXPECT_EQ(again.GetInfo(IndexOf(again, folder.File("b/same.plu"))).Bitrate, 128);
    ASSERT_TRUE(a.SetEnabled(true, why)) << why;
    fs::remove_all(GetConfigFolder() + "Plugins/twins");
}

// A user without any folder of their own (no HOME, no XDG folders, no home in the user
// database) has no plug-in folder of their own: nothing loads from the working folder.
TEST(ArvPluginManager, WithoutAUserFolderOnlyTheProgramsPluginsLoad)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user that the user database does not know";
    const std::string program = GetProgramFolder() + "plugins/codecs/";
    // Dropping root and clearing the environment cannot be undone within this process, so it
    // happens in a child that ends right after.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            ::unsetenv(name);
        constexpr uid_t Unknown = 54321;
        // Exit code 2 says that the situation could not be set up, because the id is known or
        // cannot be taken. The parent turns it into a skipped test instead of a failure.
        if (::getpwuid(Unknown) != nullptr || ::setuid(Unknown) != 0)
            ::_exit(2);
        const std::vector<std::string> folders = CodecPluginFolders();
        ::_exit(folders == std::vector<std::string>{program} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "user id 54321 is known or cannot be taken";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a plug-in folder besides " << program;
}

TEST(ArvPluginManager, ADescriptionOutsideThePluginFoldersLoadsNothing)
{
    const TTempDir dir;
    // A copy of the real decoder, so its location is the one thing left to object to.
    fs::copy_file(FlacPluginFolder() + "arvflacdecoder.so", dir.File("arvflacdecoder.so"));
    WriteFileBytes(dir.File("elsewhere.plu"), "[Info]\nFileExtension=flac\n[DLL]\nDecoder=arvflacdecoder.so\n");
    TArvPluginManager manager;
    manager.ScanFolder(dir.Path().string());
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_NE(manager.GetInfo(0).UnavailableReason.find("outside the plug-in folders"), std::string::npos)
        << manager.GetInfo(0).UnavailableReason;
    TWavLoadArvPlugin loader;
    // A loader pointed at the description directly, without a manager, has to apply the same rule.
    loader.SetInfoFile(dir.File("elsewhere.plu"));
    EXPECT_NE(loader.LibraryError().find("outside the plug-in folders"), std::string::npos);
}

// A description whose decoder is refused or unusable is listed, unavailable with the reason,
// and its loader opens nothing.
struct TRefusedCase {
    // Names the test and also ends the name of its plug-in folder, which keeps the cases apart.
    const char* Name;
    // The text <absolute> is replaced in the test by the full path of the FLAC decoder, which is
    // known only at run time.
    const char* Decoder;   // as the description names it
    const char* Why;       // part of the reason
};

class ArvPluginManagerRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(ArvPluginManagerRefused, ListsThePluginAsUnavailable)
{
    const TRefusedCase& c = GetParam();
    TUserPluginFolder folder(std::string("refused") + c.Name);
    // The folder has to exist so that the path libs/../../x.so starts with a real step down before
    // its two steps lead out above the plug-in folder.
    fs::create_directories(folder.File("libs"));
    folder.CopyFlacLibrary("arvflacencoder.so");
    WriteFileBytes(folder.File("text.so"), "not a library");
    // The link lies inside the folder but its target does not, so checking the name alone would
    // let it through.
    fs::create_symlink(FlacPluginFolder() + "arvflacdecoder.so", folder.File("link.so"));
    const std::string decoder =
        std::string(c.Decoder) == "<absolute>" ? FlacPluginFolder() + "arvflacdecoder.so" : c.Decoder;
    folder.Write("refused.plu", "[Info]\nFileExtension=flac\n[DLL]\nDecoder=" + decoder + "\n");

    TArvPluginManager manager;
    manager.ScanFolder(folder.Path());
    ASSERT_EQ(manager.GetCount(), 1);
    const TArvPluginManagerInfo& info = manager.GetInfo(0);
    EXPECT_NE(info.UnavailableReason.find(c.Why), std::string::npos) << info.UnavailableReason;
    // A refused plug-in still hands out a loader; the refusal shows when it opens a file. The file
    // passed here is the description itself, since the library's error must come up before its
    // content matters.
    const std::unique_ptr<TWavLoadArvPlugin> loader = info.CreateLoader();
    EXPECT_FALSE(loader->Open(folder.File("refused.plu")));
    EXPECT_NE(loader->ErrorText().find(c.Why), std::string::npos) << loader->ErrorText();
}

// The last row uses a real library that lacks the decoder's functions, so it gets past the path
// checks and is refused for what it exports.
INSTANTIATE_TEST_SUITE_P(Table, ArvPluginManagerRefused,
                         testing::Values(TRefusedCase{"ParentFolder", "libs/../../x.so", "leads out of its folder"},
                                         TRefusedCase{"AbsoluteName", "<absolute>", "relative to their folder"},
                                         TRefusedCase{"LinkLeadingOut", "link.so", "outside"},
                                         TRefusedCase{"Missing", "none.so", "No such file"},
                                         TRefusedCase{"NotALibrary", "text.so", "text.so"},
                                         TRefusedCase{"LacksExports", "arvflacencoder.so",
                                                      "lacks the required exports kpluginReadFloat"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ArvPluginManager, RunsOnlyAConfigurationProgramInsideItsFolder)
{
    TUserPluginFolder folder("configure");
    // The program notes how many arguments it was given.
    folder.Write("setup.sh", "#!/bin/sh\necho $# > \"$(dirname \"$0\")/arguments\"\n");
    // Gives the script the right to execute. plain.sh gets no such right, and that is why its row
    // expects a refusal.
    fs::permissions(folder.File("setup.sh"), fs::perms::owner_all);
    folder.Write("plain.sh", "#!/bin/sh\n");
    fs::create_symlink("/bin/true", folder.File("true"));
    // The second row names the very script of the first, but by way of the parent folder, and is
    // refused for that. The third is a link inside the folder to a program elsewhere.
    struct {
        const char* Program;
        bool Runs;
    } const rows[] = {{"setup.sh", true}, {"../configure/setup.sh", false}, {"true", false}, {"plain.sh", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Program);
        // The description points to setup.ini, which in turn names the program. Both files are
        // rewritten for each row and read by a new manager.
        folder.Write("setup.ini", std::string("[Info]\nDescription=Set up\nPluginConfig=") + row.Program + "\n");
        folder.Write("configure.plu", "[Info]\nPluginConfig=setup.ini\n");
        TArvPluginManager manager;
        manager.ScanFolder(folder.Path());
        ASSERT_EQ(manager.GetCount(), 1);
        const TArvPluginManagerInfo& info = manager.GetInfo(0);
        EXPECT_EQ(info.ConfigProgramDescription, "Set up");
        // Either the program or the error is filled in, never both, while the text shown for the
        // program is read in both cases.
        EXPECT_EQ(info.ConfigProgram.empty(), !row.Runs);
        EXPECT_EQ(info.ConfigProgramError.empty(), row.Runs) << info.ConfigProgramError;
        TNullSink sink;
        // Called for the refused rows too: without an accepted program the result must be
        // something other than Done.
        const TTaskResult result = info.RunConfigProgram(sink);
        EXPECT_EQ(result.Outcome() == TTaskOutcome::Done, row.Runs) << result.Reason();
    }
    // The accepted script wrote this file when it ran, and the 0 shows that it was started without
    // arguments.
    EXPECT_EQ(ReadFileBytes(folder.File("arguments")), "0\n");
}

}   // namespace
