/*
 * Tests the functions that read or write a few keys of the settings file without going through the
 * whole TCfg record. A test prepares the file with WriteSettings or a writer, then checks what the
 * readers return and what Stored finds in the file. Tables of cases drive the round trips, the
 * placement parser and help-only mode. The history tests work on real files and folders, because
 * the readers drop entries that no longer exist on disk. Order matters where a reader also
 * rewrites the file or remembers its first answer.
 */
#include "foundation/ArvCfgKeys.h"

#include "foundation/CacheIniFile.h"
#include "SettingsFileFixture.h"

#include <functional>
#include <ostream>

namespace {

using TKeysTest = TSettingsFileTest;

TEST_F(TKeysTest, SingleKeysReadTheirDefaults)
{
    // FileName is present but empty here, while the other keys read below are absent altogether.
    // Both cases must give the default, so an empty name reads as "Recorder".
    WriteSettings("[Recorder]\nFileName=\n");
    EXPECT_EQ(ReadAudioDriverMode(), 0);
    EXPECT_EQ(ReadCDBurnType(), 0);
    EXPECT_EQ(ReadPlayBits(), 16);
    EXPECT_EQ(ReadDefaultBits(), 16);
    EXPECT_TRUE(ReadExtensibleFormat());
    EXPECT_EQ(ReadRecorderFileName(), "Recorder");
    EXPECT_FALSE(ReadMDIChildMaximized());
    EXPECT_EQ(ReadToolDockHeight(), 150);
    EXPECT_TRUE(ReadWarnMultipleInstance());
    EXPECT_FALSE(TempFileLimitExists());
    EXPECT_EQ(ReadLastURL(), "");
    EXPECT_EQ(ReadPlaybackDevice(), -1);   // nothing stored: the system default
}

TEST_F(TKeysTest, SingleKeysReadWhatIsStored)
{
    // The stored index 5 lies outside the device list, but DeviceStr is looked up first and
    // without regard to letter case, so "arv second" finds "Arv Second" at index 1.
    WriteSettings("[Audio]\nDriverMode=9\n[CDBurn]\nTyp=1\n[Default]\nPlayBits=24\nBits=32\nExtensibleFormat=0\n"
                  "[Flags]\nWarnMultipleInstance=0\nTempFileLimit=10\n[Playback]\nDevice=5\nDeviceStr=arv second\n");
    EXPECT_EQ(ReadAudioDriverMode(), 9);   // as stored; only the full read checks it
    EXPECT_EQ(ReadCDBurnType(), 1);
    EXPECT_EQ(ReadPlayBits(), 24);
    EXPECT_EQ(ReadDefaultBits(), 32);
    EXPECT_FALSE(ReadExtensibleFormat());
    EXPECT_FALSE(ReadWarnMultipleInstance());
    EXPECT_TRUE(TempFileLimitExists());
    EXPECT_EQ(ReadPlaybackDevice(), 1);   // by name, as the full read finds it
}

// A writer and the reader that must give back what it wrote, exactly.
struct WriteReadCase {
    const char* Name;
    std::function<bool()> Write;
    std::function<void()> Check;
};
void PrintTo(const WriteReadCase& c, std::ostream* os) { *os << c.Name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one the settings fixture already has.
class KeyWriteRead : public TSettingsFileTest, public testing::WithParamInterface<WriteReadCase> {};

TEST_P(KeyWriteRead, ReadsBackWhatWasWritten)
{
    WriteSettings("[Other]\nKept=1\n");
    ASSERT_TRUE(GetParam().Write());
    GetParam().Check();
    EXPECT_EQ(Stored("Other", "Kept"), "1");
}

// Blanks at both ends, quotes, an equals sign and a backslash followed by the letter n. A reader
// that trims, strips quotes or turns the pair into a line break would not give this back.
const char* const OddUrl = " http://radio.example/a b?c=\"d\"&e=\\n ";

// LastRadioURL carries a real carriage return and line feed, which must not end the value early in
// a format that is read line by line.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyWriteRead,
    testing::Values(
        WriteReadCase{"RecorderFileName", [] { return WriteRecorderFileName("Take"); },
                      [] { EXPECT_EQ(ReadRecorderFileName(), "Take"); }},
        WriteReadCase{"MDIChildMaximized", [] { return WriteMDIChildMaximized(true); },
                      [] { EXPECT_TRUE(ReadMDIChildMaximized()); }},
        WriteReadCase{"ToolDockHeight", [] { return WriteToolDockHeight(222); },
                      [] { EXPECT_EQ(ReadToolDockHeight(), 222); }},
        WriteReadCase{"LastURL", [] { return WriteLastURL(OddUrl); }, [] { EXPECT_EQ(ReadLastURL(), OddUrl); }},
        WriteReadCase{"LastRadioURL", [] { return WriteLastRadioURL("http://r/\r\nx"); },
                      [] { EXPECT_EQ(ReadLastRadioURL(), "http://r/\r\nx"); }},
        WriteReadCase{"IntToFile", [] { return WriteIntToFile(ConfigFileName(), "Any", "Int", -12); },
                      [] { EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "Any", "Int", 0), -12); }},
        WriteReadCase{"BoolToFile", [] { return WriteBoolToFile(ConfigFileName(), "Any", "Bool", true); },
                      [] { EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), "Any", "Bool", false)); }},
        WriteReadCase{"RectToFile",
                      [] {
                          return WriteRectToFile(ConfigFileName(), "Any", "Rect", {5, 6, 125, 136});
                      },
                      [] {
                          EXPECT_EQ(ReadRectFromFile(ConfigFileName(), "Any", "Rect"), (TCfgRect{5, 6, 125, 136}));
                      }},
        WriteReadCase{"Setters",
                      [] {
                          TCfg cfg;
                          // The setters are chained with &&, so one that reports failure stops the
                          // rest and fails the row. The last two terms check that the caller's
                          // record was changed too, not just the file.
                          return SetTransposerSettings(cfg, 0, 4) && SetFilterWindowsVisible(cfg, false) &&
                                 SetMainControlPanelAlignTop(cfg, false) && SetOpenDialogAutoPlay(cfg, true) &&
                                 SetStartupWarning(cfg, false) && cfg.TransposerQuality == 4 && !cfg.StartupWarning;
                      },
                      [] {
                          TCfg cfg;
                          LoadConfig(cfg);
                          EXPECT_EQ(cfg.TransposerMode, 0);
                          EXPECT_EQ(cfg.TransposerQuality, 4);
                          EXPECT_FALSE(cfg.FilterWindowsVisible);
                          EXPECT_FALSE(cfg.MainControlPanelAlignTop);
                          EXPECT_TRUE(cfg.OpenDialogAutoPlay);
                          EXPECT_FALSE(cfg.StartupWarning);
                      }},
        WriteReadCase{"DeviceSettersStoreTheName",
                      [] {
                          TCfg cfg;
                          // The setter takes an index but stores the device's name beside it: 1 is
                          // kept as "Arv Second", and -1, the system default, as "default".
                          return SetPlaybackDevice(cfg, 1) && SetRecorderDevice(cfg, -1) && cfg.PlaybackDevice == 1;
                      },
                      [] {
                          EXPECT_EQ(Stored("Playback", "DeviceStr"), "Arv Second");
                          EXPECT_EQ(Stored("Recorder", "Device"), "-1");
                          EXPECT_EQ(Stored("Recorder", "DeviceStr"), "default");
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TKeysTest, ToolWindowsModeIsReadOnceThenRemembered)
{
    WriteSettings("[Flags]\nToolWindows=2\n");
    EXPECT_EQ(GetToolWindowsMode(), 2);
    // Changing the file alone does not reach the remembered mode, so the next call still answers
    // 2. LoadConfig replaces it with the 1 from the file, and SaveConfig with the 0 from the
    // record.
    WriteSettings("[Flags]\nToolWindows=1\n");
    EXPECT_EQ(GetToolWindowsMode(), 2);
    TCfg cfg;
    LoadConfig(cfg);
    EXPECT_EQ(GetToolWindowsMode(), 1);
    cfg.ToolWindows = 0;
    SaveConfig(cfg);
    EXPECT_EQ(GetToolWindowsMode(), 0);
}

// Files of the histories, made in a folder of the test's own.
class THistoryTest : public TSettingsFileTest {
protected:
    std::string File(const std::string& aName) const
    {
        const std::string path = dir.File(aName);
        if (!std::filesystem::exists(path))
            WriteFileBytes(path, "x");
        return path;
    }
    // Returns the path with a slash at its end, the form in which the path functions give folders
    // back, so results can be compared as plain text.
    std::string Folder(const std::string& aName) const
    {
        std::filesystem::create_directories(dir.Path() / aName);
        return dir.File(aName) + "/";
    }
    TTempDir dir;
};

// Fills the first slots and leaves the others empty, as a reader does with a short history.
// std::copy checks no bounds, so aNames must not hold more names than TFileHistory has slots,
// which is nine.
TFileHistory History(std::initializer_list<std::string> aNames)
{
    TFileHistory h;
    std::copy(aNames.begin(), aNames.end(), h.begin());
    return h;
}

TEST_F(THistoryTest, AddedFileComesFirstOnce)
{
    const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav"), bUpper = File("B.WAV");
    ASSERT_TRUE(AddFileHistory(c));
    ASSERT_TRUE(AddFileHistory(b));
    ASSERT_TRUE(AddFileHistory(a));
    EXPECT_EQ(ReadFileHistory(), History({a, b, c}));
    ASSERT_TRUE(AddFileHistory(b));
    EXPECT_EQ(ReadFileHistory(), History({b, a, c}));
    // File names differ by letter case here: B.WAV is another file.
    ASSERT_TRUE(AddFileHistory(bUpper));
    EXPECT_EQ(ReadFileHistory(), History({bUpper, b, a, c}));
    ASSERT_TRUE(AddFileHistory(""));
    EXPECT_EQ(ReadFileHistory(), History({bUpper, b, a, c}));
}

TEST_F(THistoryTest, TenthFileDropsTheOldest)
{
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(File("f" + std::to_string(i) + ".wav"));
        ASSERT_TRUE(AddFileHistory(files.back()));
    }
    // Nine names fit. After f0 to f9 the newest, f9, is in front, f1 is last and f0 has dropped
    // out, so no File10 key is written.
    const TFileHistory history = ReadFileHistory();
    EXPECT_EQ(history.front(), files[9]);
    EXPECT_EQ(history.back(), files[1]);
    EXPECT_EQ(Stored("FileHistory", "File10"), "<none>");
}

TEST_F(THistoryTest, MissingFilesAreDroppedAndTheHistoryClosedUp)
{
    const std::string a = File("a.wav"), c = File("c.wav");
    // File2 names a file that was never made. Reading drops it, moves c up from File3 to File2 and
    // writes the shortened list back, so ReadFileHistory is a writer as well and must run before
    // the stored keys are checked.
    WriteSettings("[FileHistory]\nFile1=" + a + "\nFile2=" + dir.File("gone.wav") + "\nFile3=" + c + "\n");
    EXPECT_EQ(ReadFileHistory(), History({a, c}));
    EXPECT_EQ(Stored("FileHistory", "File1"), a);
    EXPECT_EQ(Stored("FileHistory", "File2"), c);
    EXPECT_EQ(Stored("FileHistory", "File3"), "<none>");
}

TEST_F(THistoryTest, NamesWithOddCharactersSurvive)
{
    const std::string odd = File(" odd \"name\" \\n.wav ");
    ASSERT_TRUE(AddFileHistory(odd));
    EXPECT_EQ(ReadFileHistory().front(), odd);
}

TEST_F(TKeysTest, EditorHistoryOfMaximisedEditorKeepsOnlyItsMark)
{
    WriteSettings("[EditorHistory]\nFile05=/old.wav\n");
    // The numbers start at 00, so these entries use 00 to 02 and the older File05 has to go. For
    // 99999 and -99999 the writer keeps just that first number; Top01 is not stored, and the three
    // numbers left out read back as -1.
    const TCfgEditorHistory written = {
        {"/a.wav", 10, 20, 300, 200}, {"/b.wav", 99999, 1, 2, 3}, {"/c.wav", -99999, 1, 2, 3}};
    ASSERT_TRUE(WriteEditorHistory(written));
    EXPECT_EQ(Stored("EditorHistory", "File05"), "<none>");
    EXPECT_EQ(Stored("EditorHistory", "Top01"), "<none>");
    const TCfgEditorHistory read = ReadEditorHistory();
    const TCfgEditorHistory expected = {
        {"/a.wav", 10, 20, 300, 200}, {"/b.wav", 99999, -1, -1, -1}, {"/c.wav", -99999, -1, -1, -1}};
    EXPECT_EQ(read, expected);
}

TEST_F(THistoryTest, PathHistoryKeepsExistingFoldersAndForgetsDroppedOnes)
{
    const std::string a = Folder("a"), b = Folder("b"), c = Folder("c");
    ASSERT_TRUE(SavePathHistory({a, dir.File("missing") + "/", b, c}));
    EXPECT_EQ(LoadPathHistory(), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(Stored("PathHistory", "Dialog1"), b);

    // A shorter list must delete the keys beyond its end, or b and c would return as stale entries
    // at the next load.
    ASSERT_TRUE(SavePathHistory({c}));
    EXPECT_EQ(LoadPathHistory(), (std::vector<std::string>{c}));
    EXPECT_EQ(Stored("PathHistory", "Dialog1"), "<none>");
    EXPECT_EQ(Stored("PathHistory", "Dialog2"), "<none>");

    std::filesystem::remove(dir.Path() / "c");
    EXPECT_TRUE(LoadPathHistory().empty());
}

TEST_F(THistoryTest, DialogPathIsTheFolderOfTheFile)
{
    const std::string a = Folder("a"), b = Folder("b b");
    const std::vector<std::string> list = {a, b};
    // song.wav itself does not exist; the folder before the last slash is what is stored and what
    // must exist. The list of folders is optional, passed by pointer for both writing and reading.
    ASSERT_TRUE(WriteLoadPath(b + "song.wav", &list));
    ASSERT_TRUE(WriteSavePath(a + "out.mp3"));
    std::vector<std::string> read;
    EXPECT_EQ(ReadLoadPath(&read), b);
    EXPECT_EQ(read, list);
    EXPECT_EQ(ReadSavePath(), a);
    std::filesystem::remove(dir.Path() / "a");
    EXPECT_EQ(ReadSavePath(), "");
    ASSERT_TRUE(WriteDialogPath("Batch", "plain.wav", nullptr));
    EXPECT_EQ(ReadDialogPath("Batch", nullptr), "");
}

struct PlacementCase {
    const char* Name;
    const char* Text;
    bool Valid;
    TMDIPlacement Placement;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.Name; }

class PlacementRead : public TSettingsFileTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementRead, NeedsFourIntegersAndSomeSize)
{
    WriteSettings(std::string("[MDI]\nMain=") + GetParam().Text + "\n");
    // Starts with values of its own, so that a reader which reports failure but leaves the
    // placement untouched does not pass: a refused text must give an empty one.
    TMDIPlacement p{1, 2, 3, 4};
    EXPECT_EQ(ReadMDIPlacement("Main", p), GetParam().Valid);
    EXPECT_EQ(p, GetParam().Placement);
}

// The first number may be negative, as in -10,20,10,300. A third number of 10 is enough while 5 is
// not, and a fourth of 9 is too small. Missing or non-numeric parts refuse the whole text rather
// than one number.
INSTANTIATE_TEST_SUITE_P(Table, PlacementRead,
                         testing::Values(PlacementCase{"Valid", "-10,20,10,300", true, {-10, 20, 10, 300}},
                                         PlacementCase{"TooNarrow", "10,20,5,300", false, {}},
                                         PlacementCase{"TooLow", "10,20,50,9", false, {}},
                                         PlacementCase{"ThreeParts", "10,20,50", false, {}},
                                         PlacementCase{"NotANumber", "10,20,fifty,60", false, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TKeysTest, PlacementsWrittenReadAndDeleted)
{
    ASSERT_TRUE(SaveMDIPlacement("Spectrum", {5, 6, 70, 80}));
    EXPECT_EQ(Stored("MDI", "Spectrum"), "5,6,70,80");
    ASSERT_TRUE(SaveMDIPlacement("Spectrum", {5, 6, 0, 80}));
    EXPECT_EQ(Stored("MDI", "Spectrum"), "<none>");

    // Keys are numbered from 00, so the second placement is 01. The all-zero third one gets no
    // key, and reading that gap gives zeros again. The result vector is sized before the call
    // because the reader fills the entries it is given.
    const std::vector<TMDIPlacement> written = {{1, 2, 30, 40}, {5, 6, 70, 80}, {0, 0, 0, 0}};
    ASSERT_TRUE(WriteMDIPlacements(written));
    EXPECT_EQ(Stored("MDI", "01"), "5,6,70,80");
    EXPECT_EQ(Stored("MDI", "02"), "<none>");
    std::vector<TMDIPlacement> read(3);
    ReadMDIPlacements(read);
    EXPECT_EQ(read, written);
}

TEST_F(THistoryTest, PluginListForgetsDeletedFilesAndKeepsEffectUris)
{
    const std::string kept = File("eq.so"), gone = File("gone.so"), unnamed = File("delay.so");
    const std::string uri = "http://example.org/plugins/chorus";
    // Names and Files run in parallel, so dropping gone.so must drop "Gone" too. Empty names are
    // filled in on reading, from the file name for delay.so and from the last part of the URI for
    // chorus. A URI names nothing on disk, yet it is kept.
    ASSERT_TRUE(WriteVSTPluginList({"/plugins/", {"Equalizer", "Gone", "", ""}, {kept, gone, unnamed, uri}}));
    EXPECT_EQ(Stored("VSTPlugins", "Name0002"), "Gone");
    std::filesystem::remove(gone);

    const TVSTPluginList read = ReadVSTPluginList();
    EXPECT_EQ(read.Folder, "/plugins/");
    EXPECT_EQ(read.Files, (std::vector<std::string>{kept, unnamed, uri}));
    EXPECT_EQ(read.Names, (std::vector<std::string>{"Equalizer", "delay.so", "chorus"}));
    ASSERT_TRUE(WriteVSTPluginList(read));
    EXPECT_EQ(Stored("VSTPlugins", "Count"), "3");
    EXPECT_EQ(Stored("VSTPlugins", "File0004"), "<none>");
}

TEST(VSTPluginList, TellsUrisFromPaths)
{
    for (const char* uri : {"http://plugin.org.uk/swh-plugins/amp", "urn:example:gain", "lv2+x:a"})
        EXPECT_TRUE(IsUriText(uri)) << uri;
    // None has a valid scheme before a colon: ./a:b starts with a dot, :x has nothing there and
    // 1x:y begins with a digit.
    for (const char* path : {"/usr/lib/lv2/amp.so", "amp.so", "./a:b", ":x", "1x:y", ""})
        EXPECT_FALSE(IsUriText(path)) << path;
}

// Every writer that help-only mode forbids, with the record it may change.
struct GuardedCase {
    const char* Name;
    std::function<void(TCfg&)> Call;
};
void PrintTo(const GuardedCase& c, std::ostream* os) { *os << c.Name; }

class HelpOnlyMode : public TSettingsFileTest, public testing::WithParamInterface<GuardedCase> {};

TEST_P(HelpOnlyMode, WritesNothingAndChangesNothing)
{
    // The contents give the calls something to change: the listed file is gone, so ReadFileHistory
    // would rewrite the list, and the version differs, so the check would ask.
    WriteSettings("[FileHistory]\nFile1=/gone/a.wav\n[Install]\nVersion=1.00\n[Flags]\nStartupWarning=1\n");
    const std::string bytes = SettingsBytes();
    SetReadOnlyConfig(true);
    TCfg cfg;
    LoadConfig(cfg);
    const TCfg before = cfg;
    GetParam().Call(cfg);
    EXPECT_EQ(cfg, before);
    EXPECT_EQ(SettingsBytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpOnlyMode,
    testing::Values(GuardedCase{"SaveConfig",
                                [](TCfg& c) {
                                    TCfg other = c;
                                    other.Undo = 1;
                                    SaveConfig(other);
                                }},
                    GuardedCase{"WriteConfig",
                                [](TCfg& c) {
                                    TCacheIniFile ini(ConfigFileName());
                                    WriteConfig(ini, c);
                                }},
                    GuardedCase{"WriteRect",
                                [](TCfg&) {
                                    TCacheIniFile ini(ConfigFileName());
                                    WriteRect(ini, "W", "R", {});
                                }},
                    GuardedCase{"WriteRectToFile", [](TCfg&) { WriteRectToFile(ConfigFileName(), "W", "R", {}); }},
                    GuardedCase{"WriteInstallVersion", [](TCfg&) { WriteInstallVersion(); }},
                    GuardedCase{"VersionUpdate",
                                [](TCfg&) {
                                    CheckVersionUpdate([](const std::string&, const std::string&) {
                                        // Being asked is itself a failure. The answer true would
                                        // then let the reset go ahead, which the byte comparison
                                        // would show.
                                        ADD_FAILURE() << "asked in help-only mode";
                                        return true;
                                    });
                                }},
                    GuardedCase{"SetStartupWarning", [](TCfg& c) { SetStartupWarning(c, false); }},
                    GuardedCase{"SetPlaybackDevice", [](TCfg& c) { SetPlaybackDevice(c, 1); }},
                    GuardedCase{"SetRecorderDevice", [](TCfg& c) { SetRecorderDevice(c, 1); }},
                    GuardedCase{"SetMainControlPanelAlignTop", [](TCfg& c) { SetMainControlPanelAlignTop(c, false); }},
                    GuardedCase{"SetOpenDialogAutoPlay", [](TCfg& c) { SetOpenDialogAutoPlay(c, true); }},
                    GuardedCase{"AddFileHistory", [](TCfg&) { AddFileHistory("/new.wav"); }},
                    GuardedCase{"ReadFileHistory", [](TCfg&) { EXPECT_TRUE(ReadFileHistory().front().empty()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
