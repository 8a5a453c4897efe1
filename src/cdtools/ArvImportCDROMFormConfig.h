#pragma once
// The CD import wizard's settings: section [Config] of "cddb.ini". Values out of their range
// read as their defaults; each is written on its own when its control changes, and only while
// the wizard lets settings be written (after they were loaded, before it closes).
#include "cdtools/ArvImportCDROMFormNaming.h"
#include "foundation/CacheIniFile.h"

#include <string>

enum class TImportTrackMode { OneTrack = 0, SelectTracks = 1, AllTracks = 2 };
enum class TImportOutputMode { Edit = 0, File = 1, TrackProcessor = 2, SaveAsOneTrack = 3, Playback = 4 };

struct TImportCDROMSettings {
    int Drive = 0;
    bool Native = false;
    bool FormatDefault = true;
    std::string Format{TImportCDROMNameFormat::Default};
    bool SubDir = true;
    TImportCharConversion ConvertChar = TImportCharConversion::FirstUpper;
    bool IgnoreDiscID = false;
    bool VolumeScale = false;
    int Volume = 90;   // percent
    std::string URL;
    std::string Proxy;
    int Port = 80;
    TImportTrackMode Mode = TImportTrackMode::AllTracks;
    TImportOutputMode Output = TImportOutputMode::Edit;

    // The name format in use: the default one unless the user's is chosen.
    std::string NameFormat() const { return FormatDefault ? std::string(TImportCDROMNameFormat::Default) : Format; }
};

class TImportCDROMConfig {
public:
    static constexpr const char* Section = "Config";

    explicit TImportCDROMConfig(TCustomIniFile& aIni) : ini(aIni) {}

    // Every key, the server address defaulting to DefaultUrl.
    TImportCDROMSettings Read(const std::string& aDefaultUrl) const;
    // Before the server settings are first read from a file that does not exist yet: their
    // defaults and the track mode are written into it.
    void SeedServerSettings(const std::string& aDefaultUrl);
    // Forgets the server settings, so that the defaults show again.
    void DeleteServerSettings();

    bool Writing() const { return writing; }
    void SetWriting(bool aWriting) { writing = aWriting; }

    // Each writes its key while writing is on.
    void WriteDrive(int aDrive);
    void WriteNative(bool aNative);
    // Stores the user's format trimmed and upper-cased, and whether it is the default.
    void WriteFormat(const std::string& aFormat);
    void WriteSubDir(bool aSubDir);
    void WriteConvertChar(TImportCharConversion aConversion);
    void WriteIgnoreDiscID(bool aIgnore);
    void WriteVolumeScale(bool aScale);
    void WriteVolume(int aPercent);
    void WriteServer(const std::string& aUrl, const std::string& aProxy, int aPort);
    void WriteMode(TImportTrackMode aMode);
    void WriteOutput(TImportOutputMode aOutput);

private:
    void WriteInt(const char* aKey, int aValue);

    TCustomIniFile& ini;
    bool writing = false;
};

// The format as it is stored: trimmed and with ASCII letters upper-cased.
std::string StoredNameFormat(const std::string& aFormat);
