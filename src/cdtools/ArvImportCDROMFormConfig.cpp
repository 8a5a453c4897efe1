/*
 * Loads and stores the wizard's settings through an ini object that is held by reference. Read
 * builds a full settings value whatever the write switch says, while the Write methods do nothing
 * until SetWriting(true). SeedServerSettings and DeleteServerSettings ignore that switch. Seeding
 * has to come before anything creates the ini file, since it gives up once the file exists.
 */
#include "cdtools/ArvImportCDROMFormConfig.h"

#include "samplestore/WavTmpText.h"

#include <filesystem>
#include <limits>

namespace {

constexpr int MaxPort = 65535;
constexpr int MaxImportVolume = 100;

// The value of Key when it lies in Low..High, else Default.
int ReadInRange(const TCustomIniReader& aIni, const char* aKey, int aDefault, int aLow, int aHigh)
{
    // A value outside the range is replaced, not clamped: a stored Volume of 150 reads as 90, not
    // as 100.
    const int value = aIni.ReadInteger(TImportCDROMConfig::Section, aKey, aDefault);
    return value >= aLow && value <= aHigh ? value : aDefault;
}

}   // namespace

// The literal text of the format is upper-cased along with its placeholders, which still work
// because ReplacePlaceholder ignores case.
std::string StoredNameFormat(const std::string& aFormat) { return UpperCaseText(TrimBlanks(aFormat)); }

TImportCDROMSettings TImportCDROMConfig::Read(const std::string& aDefaultUrl) const
{
    // Each field's initial value doubles as the default passed to its read, so the defaults are
    // kept in the struct alone.
    TImportCDROMSettings s;
    const std::string section = Section;
    s.Drive = ReadInRange(ini, "Drive", s.Drive, 0, std::numeric_limits<int>::max());
    s.Native = ini.ReadBool(section, "Native", s.Native);
    s.FormatDefault = ini.ReadBool(section, "FormatDefault", s.FormatDefault);
    s.Format = ini.ReadString(section, "Format", s.Format);
    s.SubDir = ini.ReadBool(section, "SubDir", s.SubDir);
    // The range is checked before the cast, so the enum holds a declared value; a new enumerator
    // needs the upper bound raised here.
    s.ConvertChar = TImportCharConversion(ReadInRange(ini, "ConvertChar", int(s.ConvertChar), 0, 3));
    s.IgnoreDiscID = ini.ReadBool(section, "IgnoreDiscID", s.IgnoreDiscID);
    s.VolumeScale = ini.ReadBool(section, "VolumeScale", s.VolumeScale);
    s.Volume = ReadInRange(ini, "Volume", s.Volume, 0, MaxImportVolume);
    s.URL = ini.ReadString(section, "URL", aDefaultUrl);
    s.Proxy = ini.ReadString(section, "Proxy", s.Proxy);
    s.Port = ReadInRange(ini, "Port", s.Port, 0, MaxPort);
    s.Mode = TImportTrackMode(ReadInRange(ini, "Mode", int(s.Mode), 0, 2));
    s.Output = TImportOutputMode(ReadInRange(ini, "Output", int(s.Output), 0, 4));
    return s;
}

void TImportCDROMConfig::SeedServerSettings(const std::string& aDefaultUrl)
{
    std::error_code error;
    // A missing file leaves error clear. If error is set, it is unknown whether the file exists,
    // and nothing is seeded.
    if (std::filesystem::exists(ini.FileName(), error) || error)
        return;
    const TImportCDROMSettings defaults;
    ini.WriteString(Section, "URL", aDefaultUrl);
    ini.WriteString(Section, "Proxy", defaults.Proxy);
    ini.WriteInteger(Section, "Port", defaults.Port);
    ini.WriteInteger(Section, "Mode", int(defaults.Mode));
}

void TImportCDROMConfig::DeleteServerSettings()
{
    for (const char* key : {"URL", "Proxy", "Port"})
        ini.DeleteKey(Section, key);
}

void TImportCDROMConfig::WriteInt(const char* aKey, int aValue)
{
    if (writing)
        ini.WriteInteger(Section, aKey, aValue);
}

void TImportCDROMConfig::WriteDrive(int aDrive) { WriteInt("Drive", aDrive); }
void TImportCDROMConfig::WriteNative(bool aNative) { WriteInt("Native", aNative); }
void TImportCDROMConfig::WriteSubDir(bool aSubDir) { WriteInt("SubDir", aSubDir); }
void TImportCDROMConfig::WriteConvertChar(TImportCharConversion aConversion)
{
    WriteInt("ConvertChar", int(aConversion));
}
void TImportCDROMConfig::WriteIgnoreDiscID(bool aIgnore) { WriteInt("IgnoreDiscID", aIgnore); }
void TImportCDROMConfig::WriteVolumeScale(bool aScale) { WriteInt("VolumeScale", aScale); }
void TImportCDROMConfig::WriteVolume(int aPercent) { WriteInt("Volume", aPercent); }
void TImportCDROMConfig::WriteMode(TImportTrackMode aMode) { WriteInt("Mode", int(aMode)); }
void TImportCDROMConfig::WriteOutput(TImportOutputMode aOutput) { WriteInt("Output", int(aOutput)); }

void TImportCDROMConfig::WriteFormat(const std::string& aFormat)
{
    if (!writing)
        return;
    // The comparison needs the normalized text: " %n %a %t " becomes "%N %A %T", equals Default
    // and sets FormatDefault.
    const std::string stored = StoredNameFormat(aFormat);
    ini.WriteString(Section, "Format", stored);
    ini.WriteBool(Section, "FormatDefault", stored == TImportCDROMNameFormat::Default);
}

void TImportCDROMConfig::WriteServer(const std::string& aUrl, const std::string& aProxy, int aPort)
{
    if (!writing)
        return;
    ini.WriteString(Section, "URL", aUrl);
    ini.WriteString(Section, "Proxy", aProxy);
    ini.WriteInteger(Section, "Port", aPort);
}
