/*
 * Tests the loading and saving of the whole TCfg record, and the rectangle, file name and version
 * helpers beside it. Most record tests write a settings text, load it through CfgRecordLoaded and
 * check the fields that come back. EveryWrittenField feeds the round trip, which changes the
 * listed fields, saves, loads and expects the same record again. The version tests hand over a
 * TAsked, which answers the question and keeps what was asked. The program's language and the
 * device list outlive a single record, so tests that depend on them set or reset them.
 */
#include "foundation/ArvCfgRecord.h"

#include "foundation/ArvCfgKeys.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"
#include "SettingsFileFixture.h"
#include "support/TxrCoverage.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace {

// A constant at namespace scope, so that its initialiser registers the text keys before the tests
// run.
const bool versionKeys =
    RegisterTxrKeys("arvgeneral.txr", {"WaveMapper", "WarnVersionUpdate01", "WarnVersionUpdate02", "WarnVersion01",
                                       "WarnVersion02", "WarnVersion03", "WarnVersion04", "WarnVersion05"});

TCfg CfgRecordLoaded()
{
    TCfg cfg;
    LoadConfig(cfg);
    return cfg;
}

// The record an empty settings file gives.
TCfg Defaults()
{
    // Adds to a plain TCfg what a load works out at run time: the folders, the mixer lines and the
    // smallest rectangle for the windows. The playback and recorder devices keep their initial
    // value, so a test that loads a file without device keys must set them itself.
    TCfg cfg;
    cfg.PathTemp = cfg.PathPeak = DefaultTempFolder();
    for (TCfgRect* r : {&cfg.Position, &cfg.MainPanel, &cfg.ControlPanel, &cfg.OptionsPanel, &cfg.ExtraPanel,
                        &cfg.LEDPanel, &cfg.PlayPosPanel})
        *r = TCfgRect{0, 0, 10, 10};
    cfg.MixerLine = GetMixerDestinationIndex(0, false);
    cfg.MixerRecorderLine = GetMixerDestinationIndex(0, true);
    return cfg;
}

using TRecordTest = TSettingsFileTest;

TEST_F(TRecordTest, MissingOrEmptyFileGivesEveryDefault)
{
    TCfg expected = Defaults();
    expected.PlaybackDevice = expected.RecorderDevice = -1;   // nothing stored: the system's default
    EXPECT_EQ(CfgRecordLoaded(), expected);
    WriteSettings("");
    const TCfg cfg = CfgRecordLoaded();
    EXPECT_EQ(cfg, expected);
    EXPECT_EQ(cfg.PlaybackDevice, -1);   // the system's default
    EXPECT_EQ(cfg.RecorderDevice, -1);
    EXPECT_EQ(cfg.PathRecorder, "");
    EXPECT_EQ(cfg.MP3Extern.SongInfoParams,
              "--tt <title> --ta <artist> --tl <album> --ty <year> --tc <comment> --tg <genre> --tn <track>");
    EXPECT_EQ(cfg.TempFileLimit, DefaultTempFileLimit());
    // Loading sets the program's language as well as the field, here to the default 1.
    EXPECT_EQ(GetAppLanguage(), 1);
}

TEST_F(TRecordTest, TemporaryFolderIsPrivateToTheUser)
{
    const std::string folder = DefaultTempFolder();
    const char* cache = std::getenv("XDG_CACHE_HOME");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(folder, std::string(cache) + "/aurivestra/temp/");
    // The parent is checked as well as the temp folder. The mask 0777 drops the file type bits,
    // which leaves 0700: full access for the owner and none for anyone else.
    for (const std::string& f : {folder, std::string(cache) + "/aurivestra/"}) {
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    }
    // A folder someone opened up is closed again.
    chmod(folder.c_str(), 0755);
    // Called for its side effect: it sets the mode back to 0700 even though the folder already
    // exists.
    DefaultTempFolder();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct ReadCase {
    const char* Name;
    const char* File;
    std::function<void(const TCfg&)> Check;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class RecordReadRules : public TSettingsFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(RecordReadRules, ReadsAsExpected)
{
    WriteSettings(GetParam().File);
    GetParam().Check(CfgRecordLoaded());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordReadRules,
    testing::Values(
        ReadCase{"RateOutOfListFallsBack", "[Default]\nFrequency=44000\n",
                 [](const TCfg& c) { EXPECT_EQ(c.Frequency, 44100); }},
        ReadCase{"RateInListKept", "[Default]\nFrequency=8000\n", [](const TCfg& c) { EXPECT_EQ(c.Frequency, 8000); }},
        ReadCase{"PlaybackRateZeroStays", "[Playback]\nFrequency=0\nFrequencyMax=0\n",
                 [](const TCfg& c) {
                     EXPECT_EQ(c.PlaybackFrequency, 0);
                     EXPECT_EQ(c.PlaybackFrequencyMax, 0);
                 }},
        ReadCase{"PlaybackRatesOutOfTheirLists", "[Playback]\nFrequency=8000\nFrequencyMax=22050\n",
                 [](const TCfg& c) {
                     // The playback keys have lists of their own: 8000 passes as the default rate
                     // above but not here, and 22050 is not accepted as a maximum.
                     EXPECT_EQ(c.PlaybackFrequency, 44100);
                     EXPECT_EQ(c.PlaybackFrequencyMax, 44100);
                 }},
        ReadCase{"SplitFilesForcesEnumFiles", "[Default]\nSplitFiles=1\nEnumFiles=0\n",
                 [](const TCfg& c) { EXPECT_TRUE(c.EnumFiles); }},
        ReadCase{"DriverModeWithoutKindFallsBack", "[Audio]\nDriverMode=7\n[PlaybackLoop]\nDriverMode=-1\n",
                 [](const TCfg& c) {
                     // Neither 7 nor -1 belongs to a driver kind, so both become 0.
                     // ReadAudioDriverMode skips this check and returns the number as stored.
                     EXPECT_EQ(c.DriverMode, 0);
                     EXPECT_EQ(c.PlaybackLoopDriverMode, 0);
                 }},
        ReadCase{"EncoderChoicesClamped", "[MP3Encoder]\nVBRQuality=0\nQuality=5\n",
                 [](const TCfg& c) {
                     // Values out of range go to the nearest limit. VBRQuality runs from 1 to 9
                     // and Quality from 0 to 3, so 0 becomes 1 and 5 becomes 3.
                     EXPECT_EQ(c.MP3Encoder.VBRQuality, 1);
                     EXPECT_EQ(c.MP3Encoder.Quality, 3);
                 }},
        ReadCase{"EncoderChoicesClampedAbove", "[MP3Encoder]\nVBRQuality=12\nQuality=-1\n",
                 [](const TCfg& c) {
                     EXPECT_EQ(c.MP3Encoder.VBRQuality, 9);
                     EXPECT_EQ(c.MP3Encoder.Quality, 0);
                 }},
        ReadCase{"PluginExtensionCutToSevenCharacters",
                 "[Default]\nAudioPluginExtension=\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"
                 "abcdef\n",
                 [](const TCfg& c) {
                     // Seven characters are counted, not bytes: four letters of two bytes each and
                     // abc make 11 bytes. A cut after seven bytes would split the fourth letter.
                     // The literal is in two pieces because \x takes as many hex digits as follow,
                     // so abc would become part of the escape.
                     EXPECT_EQ(c.AudioPluginExtension, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"
                                                       "abc");
                 }},
        ReadCase{"FoldersGetSlashAndRecorderFollowsSave", "[Path]\nSave=/music\nTemp=/scratch/\nPeak=\n",
                 [](const TCfg& c) {
                     // Save gains its slash, Temp keeps the one it has, and the recorder folder,
                     // which has no key, copies Save. Peak has a key without a value and stays
                     // empty, whereas a missing key gives the default temporary folder.
                     EXPECT_EQ(c.PathSave, "/music/");
                     EXPECT_EQ(c.PathRecorder, "/music/");
                     EXPECT_EQ(c.PathTemp, "/scratch/");
                     EXPECT_EQ(c.PathPeak, "");
                 }},
        ReadCase{"NumbersAsTheIniReaderTakesThem", "[Window]\nMaximized=5\n[Flags]\nUndo=ten\nBkColor=0x10\n",
                 [](const TCfg& c) {
                     // 5 counts as true, 0x10 is read as hexadecimal 16, and ten is not a number,
                     // so Undo falls back to its default of 10.
                     EXPECT_TRUE(c.Maximized);
                     EXPECT_EQ(c.Undo, 10);
                     EXPECT_EQ(c.BkColor, 16);
                 }},
        ReadCase{"LanguageIsTheProgramsLanguage", "[Default]\nLanguage=0\n",
                 [](const TCfg& c) {
                     EXPECT_EQ(c.Language, 0);
                     EXPECT_EQ(GetAppLanguage(), 0);
                 }},
        ReadCase{"PcmDeviceBelowDefaultMeansDefault", "[Playback]\nDevice=-5\n[Recorder]\nDevice=-1\n",
                 [](const TCfg& c) {
                     EXPECT_EQ(c.PlaybackDevice, -1);
                     EXPECT_EQ(c.RecorderDevice, -1);
                 }},
        ReadCase{"DeviceBeyondTheListIsTheFirst", "[Playback]\nDevice=2\n[Recorder]\nDevice=1\n",
                 [](const TCfg& c) {
                     // The playback list has two devices, at 0 and 1. Index 2 is past its end and
                     // gives 0, not the system default -1.
                     EXPECT_EQ(c.PlaybackDevice, 0);
                     EXPECT_EQ(c.RecorderDevice, 1);
                 }},
        ReadCase{"UnknownDeviceNameFallsBackToIndex", "[Playback]\nDevice=1\nDeviceStr=Gone\n",
                 [](const TCfg& c) { EXPECT_EQ(c.PlaybackDevice, 1); }},
        ReadCase{"NegativeMixerDeviceIsTheFirst", "[Mixer]\nDevice=-3\nLine=2\nRecorderDevice=4\nRecorderLine=0\n",
                 [](const TCfg& c) {
                     // The negative device becomes 0. The lines are kept as stored, 0 included;
                     // they are asked from the mixer when their keys are missing, as in Defaults.
                     EXPECT_EQ(c.MixerDevice, 0);
                     EXPECT_EQ(c.MixerLine, 2);
                     EXPECT_EQ(c.MixerRecorderDevice, 4);
                     EXPECT_EQ(c.MixerRecorderLine, 0);
                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

// One field changed away from its default.
struct FieldChange {
    const char* Name;
    // Must move its field off the default, to a value that a load accepts unchanged; a rate
    // outside its list or a folder without a closing slash would come back different.
    std::function<void(TCfg&)> Change;
};

// Every field the writer writes. A field missing here is caught by the round trip no more,
// so a new field belongs in this list.
const std::vector<FieldChange>& EveryWrittenField()
{
    static const std::vector<FieldChange> changes = {
        {"Position",
         [](TCfg& c) {
             // The four sides differ, and the rectangle is large enough and lies inside the work
             // area. A load would otherwise move it or replace it with 0,0,10,10, and the
             // comparison would fail.
             c.Position = {10, 20, 310, 220};
         }},
        {"Maximized", [](TCfg& c) { c.Maximized = true; }},
        {"MainPanel",
         [](TCfg& c) {
             // Each panel has numbers of its own, so a panel read from another's key is noticed.
             c.MainPanel = {1, 2, 101, 202};
         }},
        {"ControlPanel",
         [](TCfg& c) {
             c.ControlPanel = {3, 4, 103, 204};
         }},
        {"OptionsPanel",
         [](TCfg& c) {
             c.OptionsPanel = {5, 6, 105, 206};
         }},
        {"ExtraPanel",
         [](TCfg& c) {
             c.ExtraPanel = {7, 8, 107, 208};
         }},
        {"LEDPanel",
         [](TCfg& c) {
             c.LEDPanel = {9, 10, 109, 210};
         }},
        {"PlayPosPanel",
         [](TCfg& c) {
             c.PlayPosPanel = {11, 12, 111, 212};
         }},
        {"FFTDisplay", [](TCfg& c) { c.FFTDisplay = true; }},
        {"FFTDisplay3D", [](TCfg& c) { c.FFTDisplay3D = true; }},
        {"Oscilloscope", [](TCfg& c) { c.Oscilloscope = true; }},
        {"Lissjous", [](TCfg& c) { c.Lissjous = true; }},
        {"Disco", [](TCfg& c) { c.Disco = true; }},
        {"Wizard", [](TCfg& c) { c.Wizard = false; }},
        {"DeviceWizardOk", [](TCfg& c) { c.DeviceWizardOk = true; }},
        {"WelcomeScreen", [](TCfg& c) { c.WelcomeScreen = false; }},
        {"WelcomeSound", [](TCfg& c) { c.WelcomeSound = false; }},
        {"MasterPanel", [](TCfg& c) { c.MasterPanel = false; }},
        {"Mixer", [](TCfg& c) { c.Mixer = false; }},
        {"CDPlayer", [](TCfg& c) { c.CDPlayer = false; }},
        {"SpeedPitch", [](TCfg& c) { c.SpeedPitch = false; }},
        {"ReloadLastFile", [](TCfg& c) { c.ReloadLastFile = false; }},
        {"ReloadLastEditors", [](TCfg& c) { c.ReloadLastEditors = false; }},
        {"SaveMDIPositions", [](TCfg& c) { c.SaveMDIPositions = false; }},
        {"QueryRecord", [](TCfg& c) { c.QueryRecord = false; }},
        {"QueryOverwrite", [](TCfg& c) { c.QueryOverwrite = false; }},
        {"WarnHighCpuConsumption", [](TCfg& c) { c.WarnHighCpuConsumption = false; }},
        {"WarnMultipleInstance", [](TCfg& c) { c.WarnMultipleInstance = false; }},
        {"AutoOpenEditor", [](TCfg& c) { c.AutoOpenEditor = false; }},
        {"NewOpenEditor", [](TCfg& c) { c.NewOpenEditor = false; }},
        {"WindowsWriteCache", [](TCfg& c) { c.WindowsWriteCache = true; }},
        // Above 1, so that the limit is written too.
        {"TempFiles", [](TCfg& c) { c.TempFiles = 3; }},
        {"TempFileLimit", [](TCfg& c) { c.TempFileLimit = 777; }},
        {"AutoCloseCommandLine", [](TCfg& c) { c.AutoCloseCommandLine = true; }},
        {"PeakFiles", [](TCfg& c) { c.PeakFiles = 7; }},
        {"Undo", [](TCfg& c) { c.Undo = 3; }},
        {"Redo", [](TCfg& c) { c.Redo = false; }},
        {"ExtraEditorHints", [](TCfg& c) { c.ExtraEditorHints = true; }},
        {"ZeroSnapCursor", [](TCfg& c) { c.ZeroSnapCursor = true; }},
        {"WorkRangeContextMenu", [](TCfg& c) { c.WorkRangeContextMenu = false; }},
        {"ToolWindows", [](TCfg& c) { c.ToolWindows = 2; }},
        {"HelpOnTop", [](TCfg& c) { c.HelpOnTop = false; }},
        {"SessionTime", [](TCfg& c) { c.SessionTime = true; }},
        {"BkImage", [](TCfg& c) { c.BkImage = false; }},
        {"BkColor", [](TCfg& c) { c.BkColor = 0x123456; }},
        {"BkColorSystem", [](TCfg& c) { c.BkColorSystem = true; }},
        {"EffectsOn", [](TCfg& c) { c.EffectsOn = true; }},
        {"PluginsOn", [](TCfg& c) { c.PluginsOn = true; }},
        {"AcousticEndSignal", [](TCfg& c) { c.AcousticEndSignal = true; }},
        {"MainControlPanelAlignTop", [](TCfg& c) { c.MainControlPanelAlignTop = false; }},
        {"OpenDialogAutoPlay", [](TCfg& c) { c.OpenDialogAutoPlay = true; }},
        {"ShowID3Tags", [](TCfg& c) { c.ShowID3Tags = false; }},
        {"ProgressBarPosition", [](TCfg& c) { c.ProgressBarPosition = 2; }},
        {"FilterWindowsVisible", [](TCfg& c) { c.FilterWindowsVisible = false; }},
        {"TransposerMode", [](TCfg& c) { c.TransposerMode = 0; }},
        {"TransposerQuality", [](TCfg& c) { c.TransposerQuality = 3; }},
        {"Frequency", [](TCfg& c) { c.Frequency = 96000; }},
        {"Stereo", [](TCfg& c) { c.Stereo = false; }},
        {"Bits", [](TCfg& c) { c.Bits = 24; }},
        {"PlayBits", [](TCfg& c) { c.PlayBits = 32; }},
        {"PlayStereo", [](TCfg& c) { c.PlayStereo = false; }},
        {"FileType", [](TCfg& c) { c.FileType = 3; }},
        {"FileFormat", [](TCfg& c) { c.FileFormat = 85; }},
        {"ExtensibleFormat", [](TCfg& c) { c.ExtensibleFormat = false; }},
        {"EnumFiles", [](TCfg& c) { c.EnumFiles = true; }},
        {"SplitFiles", [](TCfg& c) { c.SplitFiles = true; }},
        {"SplitFileSeconds", [](TCfg& c) { c.SplitFileSeconds = 600; }},
        {"Priority", [](TCfg& c) { c.Priority = 2; }},
        {"PriorityAudio", [](TCfg& c) { c.PriorityAudio = 3; }},
        {"CPUaudio", [](TCfg& c) { c.CPUaudio = 50; }},
        {"Language", [](TCfg& c) { c.Language = 0; }},
        {"AudioPluginExtension", [](TCfg& c) { c.AudioPluginExtension = ".ogg"; }},
        {"PathLoad", [](TCfg& c) { c.PathLoad = "/home/ann/Music/"; }},
        {"PathSave", [](TCfg& c) { c.PathSave = "/home/ann/Out put/"; }},
        {"PathRecorder", [](TCfg& c) { c.PathRecorder = "/home/ann/Rec/"; }},
        {"PathTemp", [](TCfg& c) { c.PathTemp = "/scratch/a b/"; }},
        {"PathPeak", [](TCfg& c) { c.PathPeak = "/scratch/peaks/"; }},
        {"FilesBkImage", [](TCfg& c) { c.FilesBkImage = " back ground.jpg"; }},
        {"TimeGrid", [](TCfg& c) { c.TimeGrid = 100; }},
        {"TimeGridQuery", [](TCfg& c) { c.TimeGridQuery = false; }},
        {"VolumeLevelRange", [](TCfg& c) { c.VolumeLevelRange = 60; }},
        {"VolumeLevelLEDSize", [](TCfg& c) { c.VolumeLevelLEDSize = 4; }},
        {"MixerDevice", [](TCfg& c) { c.MixerDevice = 2; }},
        {"MixerLine", [](TCfg& c) { c.MixerLine = 3; }},
        {"MixerRecorderDevice", [](TCfg& c) { c.MixerRecorderDevice = 4; }},
        {"MixerRecorderLine", [](TCfg& c) { c.MixerRecorderLine = 5; }},
        {"Typ", [](TCfg& c) { c.Typ = 1; }},
        {"PlaybackLoopDevice", [](TCfg& c) { c.PlaybackLoopDevice = 1; }},
        {"PlaybackLoopDriverMode", [](TCfg& c) { c.PlaybackLoopDriverMode = 2; }},
        {"PlaybackDevice", [](TCfg& c) { c.PlaybackDevice = 1; }},
        {"PlaybackBuffer", [](TCfg& c) { c.PlaybackBuffer = 4; }},
        {"PlaybackFrequency", [](TCfg& c) { c.PlaybackFrequency = 48000; }},
        {"PlaybackFrequencyMax", [](TCfg& c) { c.PlaybackFrequencyMax = 96000; }},
        {"RecorderDevice", [](TCfg& c) { c.RecorderDevice = -1; }},
        {"RecorderBuffer", [](TCfg& c) { c.RecorderBuffer = 9; }},
        {"Stop", [](TCfg& c) { c.Stop = true; }},
        {"StopTime", [](TCfg& c) { c.StopTime = 90; }},
        {"AutoStop", [](TCfg& c) { c.AutoStop = true; }},
        {"AutoStopLevel", [](TCfg& c) { c.AutoStopLevel = -40; }},
        {"AutoStopTime", [](TCfg& c) { c.AutoStopTime = 10; }},
        {"AutoShutDown", [](TCfg& c) { c.AutoShutDown = true; }},
        {"RecorderPlaybackLoop", [](TCfg& c) { c.RecorderPlaybackLoop = true; }},
        {"WaveFormDisplay", [](TCfg& c) { c.WaveFormDisplay = false; }},
        {"EnterFileName", [](TCfg& c) { c.EnterFileName = false; }},
        {"Filter01", [](TCfg& c) { c.Filter[0] = "Click filter"; }},
        {"Filter02", [](TCfg& c) { c.Filter[1] = "Noise \"profile\""; }},
        {"Filter03", [](TCfg& c) { c.Filter[2] = "Rumble"; }},
        {"kbps", [](TCfg& c) { c.kbps = 128; }},
        {"VBR", [](TCfg& c) { c.VBR = true; }},
        {"FullRate", [](TCfg& c) { c.FullRate = true; }},
        {"Lowpass", [](TCfg& c) { c.Lowpass = 16000; }},
        {"MP3Encoder.kbps", [](TCfg& c) { c.MP3Encoder.kbps = 256; }},
        {"MP3Encoder.CRC", [](TCfg& c) { c.MP3Encoder.CRC = true; }},
        {"MP3Encoder.VBR", [](TCfg& c) { c.MP3Encoder.VBR = true; }},
        {"MP3Encoder.VBRQuality", [](TCfg& c) { c.MP3Encoder.VBRQuality = 7; }},
        {"MP3Encoder.VBRMaxkbps", [](TCfg& c) { c.MP3Encoder.VBRMaxkbps = 256; }},
        {"MP3Encoder.JointStereo", [](TCfg& c) { c.MP3Encoder.JointStereo = true; }},
        {"MP3Encoder.AutoFrequency", [](TCfg& c) { c.MP3Encoder.AutoFrequency = false; }},
        {"MP3Encoder.ResampleFrequency", [](TCfg& c) { c.MP3Encoder.ResampleFrequency = 48000; }},
        {"MP3Encoder.Quality", [](TCfg& c) { c.MP3Encoder.Quality = 0; }},
        {"MP3Extern.FileName", [](TCfg& c) { c.MP3Extern.FileName = "/opt/enc/lame"; }},
        {"MP3Extern.MonoParams", [](TCfg& c) { c.MP3Extern.MonoParams = "-m m <inputfile> <outputfile>"; }},
        {"MP3Extern.StereoParams", [](TCfg& c) { c.MP3Extern.StereoParams = "-V 2 <inputfile> <outputfile>"; }},
        {"MP3Extern.SongInfoParams", [](TCfg& c) { c.MP3Extern.SongInfoParams = "--tt \"<title>\""; }},
        {"MP3Extern.OptionParams", [](TCfg& c) { c.MP3Extern.OptionParams = " --nohist "; }},
        {"MP3Extern.Visible", [](TCfg& c) { c.MP3Extern.Visible = false; }},
        {"MP3Extern.Default", [](TCfg& c) { c.MP3Extern.Default = true; }},
    };
    return changes;
}

TEST_F(TRecordTest, SaveAndLoadRoundTripEveryField)
{
    const TCfg defaults = Defaults();
    TCfg written = defaults;
    for (const FieldChange& c : EveryWrittenField()) {
        // A change that leaves its field at the default would pass the round trip unseen.
        TCfg one = defaults;
        c.Change(one);
        EXPECT_NE(one, defaults) << c.Name;
        // Also added to the record that collects all changes, so that a single save and load
        // covers the whole list.
        c.Change(written);
    }
    ASSERT_TRUE(SaveConfig(written));
    EXPECT_EQ(Stored("Playback", "DeviceStr"), "Arv Second");
    EXPECT_EQ(Stored("Recorder", "DeviceStr"), "default");

    // Drops the device list remembered so far, so the load has to find "Arv Second" in a list made
    // anew.
    ResetDeviceListCache();
    const TCfg read = CfgRecordLoaded();
    EXPECT_EQ(read, written);

    // The second save of the same record changes nothing, so the file stays as it is.
    const std::string bytes = SettingsBytes();
    ASSERT_TRUE(SaveConfig(read));
    EXPECT_EQ(SettingsBytes(), bytes);
}

TEST_F(TRecordTest, WriterKeepsItsRules)
{
    TCfg cfg = Defaults();
    // With TempFiles at 1 the limit is not written, so 555 must not appear in the file; values
    // above 1 write it.
    cfg.TempFiles = 1;
    cfg.TempFileLimit = 555;
    // An empty filter name between two others leaves a gap. It removes the old Filter02 and does
    // not move C up to its place.
    cfg.Filter = {"A", "", "C"};
    WriteSettings("[Recorder]\nFilter02=old\n[Flags]\nStartupWarning=0\n");
    ASSERT_TRUE(SaveConfig(cfg));
    EXPECT_EQ(Stored("Flags", "TempFileLimit"), "<none>");
    EXPECT_EQ(Stored("Recorder", "Filter01"), "A");
    EXPECT_EQ(Stored("Recorder", "Filter02"), "<none>");
    EXPECT_EQ(Stored("Flags", "StartupWarning"), "0");   // only its own setter writes it
    EXPECT_EQ(Stored("Window", "Position"), "0,0,10,10");
    EXPECT_EQ(Stored("Playback", "DeviceStr"), "Arv First");

    // Sets the language to something else first, so that the 0 found below can only come from the
    // save.
    StoreAppLanguage(1);
    cfg.Language = 0;
    ASSERT_TRUE(SaveConfig(cfg));
    EXPECT_EQ(GetAppLanguage(), 0);
}

TEST_F(TRecordTest, FileStartsInTheWritersOrder)
{
    ASSERT_TRUE(SaveConfig(Defaults()));
    // No file existed before the save, so the sections appear in the order in which the writer
    // first used them. Moving a group of keys in the writer changes this list.
    const std::vector<std::string> sections = TIniFile(ConfigFileName()).ReadSections();
    const std::vector<std::string> expected = {"Window",       "Flags",
                                               "Default",      "Files",
                                               "Path",         "Audio",
                                               "Mixer",        "CDBurn",
                                               "PlaybackLoop", "Playback",
                                               "Recorder",     "ExternMP3Encoder",
                                               "MP3Encoder",   "MorlaneAudioCoDec"};
    EXPECT_EQ(sections, expected);
}

struct RectCase {
    const char* Name;
    TCfgRect In;
    TCfgRect Out;   // in a work area of 1000 x 700
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.Name; }

class RectClamp : public testing::TestWithParam<RectCase> {};

// The area is passed in, so the results do not depend on the screen. The last row spans the full
// range of int, whose width does not fit an int: the left side becomes 0 and the right side stops
// at 2147483647. The lowest value is written as -2147483647 - 1 because 2147483648 by itself is
// too large for an int.
TEST_P(RectClamp, KeepsSizeInsideTheWorkArea) { EXPECT_EQ(ClampRectToArea(GetParam().In, 1000, 700), GetParam().Out); }

// The size is kept and the rectangle moved. From -50 to 100 is 150 wide, so it becomes 0 to 150.
// At the right the last usable column is 999: 900 to 1100 is 200 wide and becomes 799 to 999. A
// rectangle of 1200 is wider than the area; it starts at 0 and is not cut. One without size grows
// to 10 by 10.
INSTANTIATE_TEST_SUITE_P(
    Table, RectClamp,
    testing::Values(RectCase{"Inside", {10, 20, 310, 220}, {10, 20, 310, 220}},
                    RectCase{"Empty", {0, 0, 0, 0}, {0, 0, 10, 10}},
                    RectCase{"LeftOfTheScreen", {-50, -20, 100, 200}, {0, 0, 150, 220}},
                    RectCase{"RightOfTheScreen", {900, 600, 1100, 800}, {799, 499, 999, 699}},
                    RectCase{"WiderThanTheScreen", {100, 100, 1300, 300}, {0, 100, 1200, 300}},
                    RectCase{"ExtremeValues", {-2147483647 - 1, 0, 2147483647, 30}, {0, 0, 2147483647, 30}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct RectTextCase {
    const char* Name;
    const char* Text;
    bool Valid;   // read as written, else as 0,0,10,10
};
void PrintTo(const RectTextCase& c, std::ostream* os) { *os << c.Name; }

class RectRead : public TSettingsFileTest, public testing::WithParamInterface<RectTextCase> {};

TEST_P(RectRead, ParsesAndChecksTheSize)
{
    WriteSettings(std::string("[Window]\nPosition=") + GetParam().Text + "\n");
    const TCfgRect expected = GetParam().Valid ? TCfgRect{10, 10, 110, 130} : TCfgRect{0, 0, 10, 10};
    EXPECT_EQ(ReadRect(TIniFile(ConfigFileName()), "Window", "Position"), expected);
}

// Size is taken from the differences: 25 - 10 is 15 wide and 29 - 10 is 19 high, and both are too
// small. A missing, extra or non-numeric part refuses the whole text; no single side is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, RectRead,
    testing::Values(RectTextCase{"Valid", "10,10,110,130", true}, RectTextCase{"TooNarrow", "10,10,25,400", false},
                    RectTextCase{"TooLow", "10,10,110,29", false}, RectTextCase{"ThreeParts", "10,10,110", false},
                    RectTextCase{"NotANumber", "10,x,110,130", false},
                    RectTextCase{"FiveParts", "10,10,110,130,5", false}, RectTextCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TRecordTest, RectangleWiderThanTheScreenStartsAtZero)
{
    // From 100 to the width plus 300 is a rectangle 200 wider than the screen. It keeps that size,
    // so with its left side at 0 the right side lands at the width plus 200.
    WriteSettings("[Window]\nPosition=100,0," + std::to_string(WorkArea.Width + 300) + ",100\n");
    const TCfgRect r = ReadRect(TIniFile(ConfigFileName()), "Window", "Position");
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, WorkArea.Width + 200);
}

TEST(ArvCfgRecord, DefaultNewFileName)
{
    struct Case {
        int Language, Number;
        const char* Name;
    };
    // -1 asks for the name without a number. Other numbers stand in brackets with at least two
    // digits: 3 becomes 03 and 0 becomes 00, while 123 is not cut.
    for (const Case& c : {Case{0, -1, "Neue_Datei"}, Case{1, -1, "New_File"}, Case{1, 3, "New_File(03)"},
                          Case{0, 0, "Neue_Datei(00)"}, Case{1, 123, "New_File(123)"}}) {
        StoreAppLanguage(c.Language);
        EXPECT_EQ(DefaultNewFileName(c.Number), c.Name) << c.Language << " " << c.Number;
    }
    // The language belongs to the whole program and would otherwise stay at 1, the last row's
    // value, for tests that follow.
    StoreAppLanguage(0);
}

TEST(ArvCfgRecord, MP3ExternDefaults)
{
    TCfgMP3Extern cfg;
    cfg.FileName = "x";
    cfg.Visible = false;
    SetMP3ExternDefaults(cfg);
    // The reset and the struct's own initial values must agree.
    EXPECT_EQ(cfg, TCfgMP3Extern());
    EXPECT_EQ(cfg.StereoParams, "-b 128 <inputfile> <outputfile>");
}

// What the version question was asked, and the answer to give.
struct TAsked {
    bool Answer = false;
    int Count = 0;
    std::string Caption, Message;
    // The function returned keeps a pointer to this object, so the TAsked must stay alive and in
    // place for as long as the function may be called.
    TCfgQuestion Asker()
    {
        return [this](const std::string& aCaption, const std::string& aMessage) {
            ++Count;
            Caption = aCaption;
            Message = aMessage;
            return Answer;
        };
    }
};

struct VersionCase {
    const char* Name;
    const char* Version;
    int Stored;   // what the check answers
    bool Asks;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.Name; }

class VersionCheck : public TSettingsFileTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, AsksOnlyForAnotherValidVersion)
{
    WriteSettings(std::string("[Install]\nVersion=") + GetParam().Version + "\n");
    TAsked asked;
    // 305 stands for version 3.05, major times 100 plus minor. Passing it keeps the table
    // independent of the program's real version. TAsked answers no by default, so an update that
    // is offered is declined.
    EXPECT_EQ(CheckVersionUpdate(asked.Asker(), 305).Stored, GetParam().Stored);
    EXPECT_EQ(asked.Count, GetParam().Asks ? 1 : 0);
}

// 3.5 and 3.05 both make 3 * 100 + 5 = 305, so nothing is asked. 3.07 makes 307 and 2.99 makes
// 299: a difference asks, whether the stored version is older or newer. The minor part must lie
// within 0 to 99, and a text that breaks the rules gives 0 without a question.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionCheck,
    testing::Values(VersionCase{"SameVersion", "3.5", 305, false},
                    VersionCase{"SameVersionTwoDigits", "3.05", 305, false},
                    VersionCase{"OtherVersion", "3.07", 307, true}, VersionCase{"OlderMajor", "2.99", 299, true},
                    VersionCase{"Empty", "", 0, false}, VersionCase{"NoDot", "305", 0, false},
                    VersionCase{"MajorNoNumber", "x.5", 0, false}, VersionCase{"MajorNegative", "-1.5", 0, false},
                    VersionCase{"MinorTooLarge", "3.100", 0, false}, VersionCase{"MinorNegative", "3.-1", 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Holds values the update removes whatever the answer, such as Position and BkColor, beside Undo,
// which survives both answers, and FileHistory, whose fate depends on the answer.
const char* const OldSettings = "[Window]\nPosition=1,2,300,400\n[Flags]\nUndo=7\nBkColor=5\nBkImage=0\n"
                                "[Files]\nBkImage=x.jpg\n[FileHistory]\nFile1=/a.wav\n"
                                "[EditorHistory]\nFile00=/a.wav\n[Install]\nVersion=3.07\nUpdated=1\n";

TEST_F(TRecordTest, VersionUpdateAnsweredNoKeepsTheFile)
{
    WriteSettings(OldSettings);
    TAsked asked;
    asked.Answer = false;
    CheckVersionUpdate(asked.Asker(), 305);
    const TTxtRsc texts(1, GetProgramFolder() + "arvgeneral.txr");
    EXPECT_EQ(asked.Caption, texts.GetText("WarnVersionUpdate02"));
    // rfind with start position 0 matches at the beginning or not at all, so this checks how the
    // message starts without fixing the rest of it.
    EXPECT_EQ(asked.Message.rfind(texts.GetText("WarnVersionUpdate01") + "\n\n" + texts.GetText("WarnVersion01"), 0),
              0u);
    EXPECT_EQ(Stored("FileHistory", "File1"), "/a.wav");
    EXPECT_EQ(Stored("Flags", "Undo"), "7");
    // The program's own version is recorded after a no as well, so the next check finds nothing to
    // ask about.
    EXPECT_EQ(Stored("Install", "Version"), GetVersionText());
    EXPECT_EQ(Stored("Install", "Updated"), "0");
    // These go even though the answer was no. BkImage is listed twice because it is a key in both
    // Flags and Files.
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{{"Window", "Position"},
                                                                                       {"EditorHistory", "File00"},
                                                                                       {"Flags", "BkColor"},
                                                                                       {"Flags", "BkImage"},
                                                                                       {"Files", "BkImage"}})
        EXPECT_EQ(Stored(section, key), "<none>") << section << " " << key;
}

TEST_F(TRecordTest, VersionUpdateAnsweredYesKeepsOnlyTheRecord)
{
    // The added section stands for keys that TCfg does not know. A yes rebuilds the file from the
    // record, so they vanish together with the file history, while Undo comes back as part of the
    // record.
    WriteSettings(std::string(OldSettings) + "[Somebody]\nElse=1\n");
    const std::string oldBytes = SettingsBytes();
    TAsked asked;
    asked.Answer = true;
    // Called directly with false: the message starts at WarnVersion01, without the
    // WarnVersionUpdate01 text that the check puts before it, and the caption is another one.
    ResetConfigAfterUpdate(false, asked.Asker());
    const TTxtRsc texts(1, GetProgramFolder() + "arvgeneral.txr");
    EXPECT_EQ(asked.Caption, texts.GetText("WarnVersion05"));
    EXPECT_EQ(asked.Message.rfind(texts.GetText("WarnVersion01"), 0), 0u);
    EXPECT_EQ(Stored("Somebody", "Else"), "<none>");
    EXPECT_EQ(Stored("FileHistory", "File1"), "<none>");
    EXPECT_EQ(Stored("Flags", "Undo"), "7");
    EXPECT_EQ(Stored("Flags", "BkColor"), "<none>");
    EXPECT_EQ(Stored("Window", "Position"), "<none>");
    EXPECT_EQ(Stored("Install", "Version"), GetVersionText());
}

TEST_F(TRecordTest, VersionUpdateWithoutSettingsFileAsksNothing)
{
    TAsked asked;
    // With no settings file there is nothing to reset, so the question is skipped, but the version
    // is still written and creates the file.
    ResetConfigAfterUpdate(true, asked.Asker());
    EXPECT_EQ(asked.Count, 0);
    EXPECT_EQ(Stored("Install", "Version"), GetVersionText());
}

}   // namespace
