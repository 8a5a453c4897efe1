#pragma once
// The track processor's defaults in the settings file: what a new run starts with (output
// format and mode, resampling, naming, burning, the scan) and what a new track gets (its
// options and filter chain). They are read once per run, saved from the wizard and reset to the
// built-in values.
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <cstdint>
#include <string>

class TCustomIniFile;

inline constexpr char TrackProcessorSection[] = "Trackprocessor";
inline constexpr char TrackProcessorWarningSection[] = "Trackprocessor.Warning";
// The longest default chain kept in the settings file.
inline constexpr int MaxDefaultChainEntries = 100;

// Click and crackle, rumble, then the noise profile, each once with its current settings.
TTrackProcessorChain BuiltInChain();

// Default-constructed: the built-in defaults.
struct TTrackProcessorDefaults {
    int32_t FileFormat = 0;   // index of the output format
    int32_t ResampleFrequency = 44100;
    int32_t ResampleBits = 16;
    bool ResampleStereo = true;
    bool Resample = false;
    int32_t TrackStartNr = 1;
    std::string TrackPrefix = "track";
    bool SongInfoSyncID3v1v2 = false;
    bool SongInfoTrackEnum = true;
    bool UseOutputFormat = false;
    bool UseSameSettingsForAllTracks = true;
    int32_t TrackFileMode =
        0;   // 0 new track files, 1 backup and overwrite, 2 overwrite, 3 copy under the source names
    bool LogFile = false;
    bool Shutdown = false;
    int32_t KCDDriveIndex = 0;
    bool KCDBurn = false;
    bool KCDSimulation = false;
    bool KCDDiskAtOnce = false;
    bool KCDNoPause = false;
    bool KCDAutoStart = true;
    int32_t KCDSpeed = -1;          // none chosen
    int32_t ScanPause = 2000;       // ms
    int32_t ScanMinTrackLen = 90;   // s
    int32_t ScanTriggerDB = -50;
    bool ScanTriggerAuto = true;
    TTrackProcessorTrackOptions Options;
    TTrackProcessorChain Chain = BuiltInChain();
    bool UseAsDefault = false;
    // Not kept in the settings file.
    bool SpeedCorrection = false;
    int32_t SpeedPresetIndex = 4;
    int32_t UserSpeedX100 = 10000;   // percent times 100
};

class TTrackProcessorDefaultsStore {
public:
    const TTrackProcessorDefaults& Values() const { return values; }
    bool Loaded() const { return loaded; }
    // Reads every key, the values held as defaults; a value outside its control's range reads as
    // the built-in default. Without Reset only the first call reads. Reset first erases the
    // track processor's sections and puts the built-in defaults into the store. False when the
    // file could not be written.
    bool Load(TCustomIniFile& aIni, bool aReset);
    // The wizard's values become the defaults and are written. The per-track keys come from
    // Current and the chain from First when the wizard has them; otherwise the options held and
    // the built-in chain are written. False when the file could not be written.
    bool Save(TCustomIniFile& aIni, const TTrackProcessorDefaults& aWizard, const TTrackProcessorTrack* aCurrent,
              const TTrackProcessorTrack* aFirst);

private:
    TTrackProcessorDefaults values;
    bool loaded = false;
};

// The program's one store.
TTrackProcessorDefaultsStore& TrackProcessorDefaults();
