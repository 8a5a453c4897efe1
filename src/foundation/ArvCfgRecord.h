#pragma once
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgWindowSystem.h"
#include "foundation/ArvUtils.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TCustomIniReader;
class TCustomIniFile;

// The program's settings record, read from and written to the settings file. Every value has
// its default at the read site, so a missing or unreadable file gives the defaults below.

// Left, top, right, bottom; stored as "L,T,R,B".
struct TCfgRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TCfgRect&) const = default;
};

// [MP3Encoder]: the MP3 encoder library.
struct TCfgMP3Encoder {
    int kbps = 192;
    bool CRC = false;
    bool VBR = false;
    int VBRQuality = 4;   // 1 .. 9
    int VBRMaxkbps = 320;
    bool JointStereo = false;
    bool AutoFrequency = true;
    int ResampleFrequency = 44100;
    uint8_t Quality = 2;   // 0 .. 3
    bool operator==(const TCfgMP3Encoder&) const = default;
};

// [ExternMP3Encoder]: the external encoder program and its command lines.
struct TCfgMP3Extern {
    std::string FileName = "lame";   // found through PATH
    std::string MonoParams = "-b 64 -m m <inputfile> <outputfile>";
    std::string StereoParams = "-b 128 <inputfile> <outputfile>";
    std::string SongInfoParams =
        "--tt <title> --ta <artist> --tl <album> --ty <year> --tc <comment> --tg <genre> --tn <track>";
    std::string OptionParams;
    bool Visible = true;
    bool Default = false;
    bool operator==(const TCfgMP3Extern&) const = default;
};

inline constexpr int DefaultBkColor = 11184810;   // 0xAAAAAA

struct TCfg {
    // [Window]
    TCfgRect Position;
    bool Maximized = false;
    TCfgRect MainPanel, ControlPanel, OptionsPanel, ExtraPanel, LEDPanel, PlayPosPanel;
    bool FFTDisplay = false, FFTDisplay3D = false, Oscilloscope = false, Lissjous = false, Disco = false;
    // [Flags], except WelcomeScreen, WelcomeSound and MasterPanel in [Window]
    bool Wizard = true;
    bool DeviceWizardOk = false;
    bool WelcomeScreen = true, WelcomeSound = true, MasterPanel = true;
    bool Mixer = true, CDPlayer = true, SpeedPitch = true;
    bool ReloadLastFile = true, ReloadLastEditors = true, SaveMDIPositions = true;
    bool QueryRecord = true, QueryOverwrite = true;
    bool WarnHighCpuConsumption = true, WarnMultipleInstance = true;
    bool AutoOpenEditor = true, NewOpenEditor = true;
    bool WindowsWriteCache = false;
    int TempFiles = 2;                            // 0 memory, 1 temporary files, 2 by TempFileLimit
    int TempFileLimit = DefaultTempFileLimit();   // MB
    bool AutoCloseCommandLine = false;
    int PeakFiles = 25;
    int Undo = 10;
    bool Redo = true, ExtraEditorHints = false, ZeroSnapCursor = false, WorkRangeContextMenu = true;
    int ToolWindows = 0;
    bool HelpOnTop = true, SessionTime = false;
    bool BkImage = true;
    int BkColor = DefaultBkColor;
    bool BkColorSystem = false;
    bool StartupWarning = true;
    bool EffectsOn = false, PluginsOn = false, AcousticEndSignal = false;
    bool MainControlPanelAlignTop = true, OpenDialogAutoPlay = false, ShowID3Tags = true;
    int ProgressBarPosition = 0;
    bool FilterWindowsVisible = true;
    int TransposerMode = 1, TransposerQuality = 1;
    // [Default]
    int Frequency = 44100;
    bool Stereo = true;
    int Bits = 16, PlayBits = 16;
    bool PlayStereo = true;
    int FileType = 1, FileFormat = 1;
    bool ExtensibleFormat = true;
    bool EnumFiles = false, SplitFiles = false;
    int SplitFileSeconds = 2700;
    int Priority = 1, PriorityAudio = 2, CPUaudio = 80;
    int Language = 1;
    std::string AudioPluginExtension;   // at most 7 characters
    // [Path], each folder ending in "/" unless empty
    std::string PathLoad, PathSave, PathRecorder, PathTemp, PathPeak;
    // [Files]
    std::string FilesBkImage = "bkws.jpg";
    // [Audio]
    int TimeGrid = 75;
    bool TimeGridQuery = true;
    int VolumeLevelRange = 40, VolumeLevelLEDSize = 2;
    uint8_t DriverMode = 0;   // TWavIOFactoryType
    // [Mixer]
    int MixerDevice = 0, MixerLine = -1, MixerRecorderDevice = 0, MixerRecorderLine = -1;
    // [CDBurn]
    int Typ = 0;
    // [PlaybackLoop]
    int PlaybackLoopDevice = -1;
    uint8_t PlaybackLoopDriverMode = 0;
    // [Playback]
    int PlaybackDevice = 0, PlaybackBuffer = 1, PlaybackFrequency = 0, PlaybackFrequencyMax = 0;
    // [Recorder]
    int RecorderDevice = 0, RecorderBuffer = 5;
    bool Stop = false;
    int StopTime = 60;
    bool AutoStop = false;
    int AutoStopLevel = -50, AutoStopTime = 30;
    bool AutoShutDown = false, RecorderPlaybackLoop = false, WaveFormDisplay = true, EnterFileName = true;
    std::array<std::string, 3> Filter;   // Filter01 .. Filter03
    // [MorlaneAudioCoDec]
    int kbps = 192;
    bool VBR = false, FullRate = false;
    int Lowpass = 18000;
    TCfgMP3Encoder MP3Encoder;
    TCfgMP3Extern MP3Extern;

    bool operator==(const TCfg&) const = default;
};

// The settings file into cfg; a missing file gives the defaults.
void LoadConfig(TCfg& aCfg);
// Writes cfg into the settings file unless in help-only mode; false when the file could not
// be written.
bool SaveConfig(const TCfg& aCfg);
void ReadConfig(const TCustomIniReader& aIni, TCfg& aCfg);
// Nothing in help-only mode.
void WriteConfig(TCustomIniFile& aIni, const TCfg& aCfg);

// The rectangle of [section] key: unparsable or smaller than 20 x 20 reads as 0,0,0,0, then it
// is moved into the screen's work area and made at least 10 x 10.
TCfgRect ReadRect(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey);
// Nothing in help-only mode.
void WriteRect(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey, const TCfgRect& aRect);
// Four integers joined by "," (a rectangle's or a placement's text), and the reverse: nothing
// unless the text has three commas and four integers between them.
std::string JoinFourIntegers(int a, int b, int c, int d);
std::optional<std::array<int, 4>> SplitFourIntegers(const std::string& aText);
// The moving into a work area of width x height: keeps the size, no part left of or above 0,
// and at least 10 pixels wide and high.
TCfgRect ClampRectToArea(TCfgRect aRect, int aWidth, int aHeight);

TCfgMP3Encoder ReadMP3EncoderCfg(const TCustomIniReader& aIni);
void WriteMP3EncoderCfg(TCustomIniFile& aIni, const TCfgMP3Encoder& aCfg);
TCfgMP3Extern ReadMP3ExternCfg(const TCustomIniReader& aIni);
void WriteMP3ExternCfg(TCustomIniFile& aIni, const TCfgMP3Extern& aCfg);
void SetMP3ExternDefaults(TCfgMP3Extern& aCfg);

// "Neue_Datei" in German, "New_File" otherwise; a number of 0 or more is appended as "(03)".
std::string DefaultNewFileName(int aNumber);

// The user's documents folder, ending in "/"; empty when the user has none.
std::string GetDocumentsFolder();
// The default folder of temporary sample and peak files: a folder of this user's cache that
// only the user may enter, made when missing.
std::string DefaultTempFolder();

// What CheckVersionUpdate found: the stored version (major * 100 + minor), 0 when none, and
// whether the settings file took every change of the reset that followed.
struct TVersionCheck {
    int Stored = 0;
    bool Written = true;
};
// Compares the version stored at installation with the running one and, when they differ,
// runs ResetConfigAfterUpdate.
TVersionCheck CheckVersionUpdate(const TCfgQuestion& aAsk = AskWarningYesNo, int aRunningVersion = GetVersionNumber());
// Offers to start afresh with the settings record only; window placements and the background
// picture are forgotten in any case. Nothing at all in help-only mode. False when the settings
// file did not take a change (LastIniWriteFailure says why).
bool ResetConfigAfterUpdate(bool aUpdated, const TCfgQuestion& aAsk = AskWarningYesNo);
// [Install] Version and Updated = 0, unless in help-only mode.
bool WriteInstallVersion();
