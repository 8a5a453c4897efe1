/*
 * Turns a track processor session into ini text and back: a section for the settings, one for the
 * pre-processing and one per track with its range or file, options, filter chain and tags.
 * WriteSessionFile fills an ini object and hands its text to WriteBeside; ReadSessionFile loads a
 * file within a size limit and gives the parsed text to ReadSession, which fills the contents its
 * caller passes in. Writer and reader meet only in the key names, so a key changed on one side
 * must change on the other. ReadSession refuses nothing but a wrong ID; missing values do not fail
 * the read.
 */
#include "trackprocessor/TrackProcessorSession.h"

#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "platform/MemIniFile.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/CacheIniFile.h"
#include "platform/TextToInt.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackSongInfo.h"

#include "platform/SaveBeside.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr char SessionSection[] = "Session";
constexpr char PreprocessSection[] = "Session.Preprocess";
constexpr char SessionId[] = "KTP";
// The chain keys carry two digits, so 99 is the last number that keeps their width.
constexpr int MaxChainNumber = 99;
// What the track options' boxes offer; a value outside reads as the key's default.
constexpr int MaxSessionRepeatCount = 20;
constexpr int MaxVolumePercent = 100;

// The format must take exactly one int. The longest one used here, "SampleFile%04d", needs at most
// 22 bytes with its terminator; a longer text would be cut to the buffer, not overrun it.
std::string Numbered(const char* aFormat, int aNumber)
{
    char text[32];
    std::snprintf(text, sizeof text, aFormat, aNumber);
    return text;
}

std::string TrackSection(int aNumber) { return Numbered("Track%04d", aNumber); }
std::string ChainKey(const char* aKey, int aNumber) { return aKey + Numbered("%02d", aNumber); }

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay as they are.
std::string Upper(std::string aText)
{
    for (char& c : aText)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return aText;
}

bool HasFolder(const std::string& aName) { return aName.find('/') != std::string::npos; }

// Folders are compared as spelled: on this system two spellings are two folders.
std::string StoredSourceName(const std::string& aFile, const fs::path& aSessionFolder)
{
    // A source beside the session is stored by its bare name, so that both can move together:
    // "/music/a.wav" becomes "a.wav" in a session saved in "/music". Any other file keeps its
    // path. The caller passes the session folder already normalised, as the comparison needs.
    const fs::path file(aFile);
    return file.parent_path().lexically_normal() == aSessionFolder ? file.filename().string() : aFile;
}

std::string CompletedSourceName(const std::string& aFile, const fs::path& aSessionFolder)
{
    // The reverse of StoredSourceName: "a.wav" read from a session in "/music" becomes
    // "/music/a.wav". An empty name stays empty, since joining it would yield the folder itself.
    return HasFolder(aFile) || aFile.empty() ? aFile : (aSessionFolder / aFile).string();
}

// Frames may lie beyond 32 bits; anything that is no such number gives the default.
int64_t ReadInt64(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey, int64_t aDefault)
{
    const std::string text = id3text::Trim(aIni.ReadString(aSection, aKey, {}));
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12 a" gives the default, as do a value too large for 64
    // bits and a leading plus sign, which from_chars does not accept.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : aDefault;
}

int ReadEncodedInteger(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey, int aDefault)
{
    return TextToInt(id3text::Trim(ReadEncodedString(aIni, aSection, aKey, {}))).value_or(aDefault);
}

int InRangeOr(int aValue, int aLow, int aHigh, int aDefault)
{
    // Replaces instead of clamping: a volume of 150 with a default of 90 reads as 90, not as 100.
    return aValue >= aLow && aValue <= aHigh ? aValue : aDefault;
}

void WriteTrackOptions(TCustomIniFile& aIni, const std::string& aSection, const TTrackProcessorTrackOptions& aOptions)
{
    aIni.WriteBool(aSection, "UseFilters", aOptions.UseFilters);
    aIni.WriteBool(aSection, "StartScale", aOptions.StartScale);
    aIni.WriteInteger(aSection, "StartVolume", aOptions.StartVolume);
    aIni.WriteBool(aSection, "FinalScale", aOptions.FinalScale);
    aIni.WriteInteger(aSection, "FinalVolume", aOptions.FinalVolume);
    aIni.WriteBool(aSection, "FinalSync", aOptions.FinalSync);
    aIni.WriteBool(aSection, "MeanScale", aOptions.MeanScale);
    aIni.WriteBool(aSection, "MaintainStereoRatio", aOptions.MaintainStereoRatio);
    aIni.WriteBool(aSection, "HumanScale", aOptions.HumanScale);
    aIni.WriteBool(aSection, "ClippingProtection", aOptions.ClippingProtection);
}

TTrackProcessorTrackOptions ReadTrackOptions(const TCustomIniReader& aIni, const std::string& aSection,
                                             const TTrackProcessorTrackOptions& aDefaults)
{
    TTrackProcessorTrackOptions o;
    o.UseFilters = aIni.ReadBool(aSection, "UseFilters", aDefaults.UseFilters);
    o.StartScale = aIni.ReadBool(aSection, "StartScale", aDefaults.StartScale);
    // The default serves twice, for a missing key and for a value outside 1..100. It is not
    // checked itself, so the caller's defaults have to be in range.
    o.StartVolume = InRangeOr(aIni.ReadInteger(aSection, "StartVolume", aDefaults.StartVolume), 1, MaxVolumePercent,
                              aDefaults.StartVolume);
    o.FinalScale = aIni.ReadBool(aSection, "FinalScale", aDefaults.FinalScale);
    o.FinalVolume = InRangeOr(aIni.ReadInteger(aSection, "FinalVolume", aDefaults.FinalVolume), 1, MaxVolumePercent,
                              aDefaults.FinalVolume);
    o.FinalSync = aIni.ReadBool(aSection, "FinalSync", aDefaults.FinalSync);
    o.MeanScale = aIni.ReadBool(aSection, "MeanScale", aDefaults.MeanScale);
    o.MaintainStereoRatio = aIni.ReadBool(aSection, "MaintainStereoRatio", aDefaults.MaintainStereoRatio);
    o.HumanScale = aIni.ReadBool(aSection, "HumanScale", aDefaults.HumanScale);
    o.ClippingProtection = aIni.ReadBool(aSection, "ClippingProtection", aDefaults.ClippingProtection);
    return o;
}

void WriteChain(TCustomIniFile& aIni, const std::string& aSection, const TTrackProcessorChain& aChain)
{
    // Entries past the 99th are left out of the file, because ReadChain looks no further.
    const int count = std::min(int(aChain.size()), MaxChainNumber);
    for (int n = 1; n <= count; ++n) {
        const TTrackProcessorChainEntry& e = aChain[size_t(n - 1)];
        WriteEncodedString(aIni, aSection, ChainKey("Filter", n), e.FilterName);
        WriteEncodedString(aIni, aSection, ChainKey("FilterUserProfile", n), e.UserProfile);
        WriteEncodedString(aIni, aSection, ChainKey("FilterNumTimes", n), std::to_string(e.RepeatCount));
    }
}

// The chain ends at the highest number present; a gap below it is an empty entry. The entries
// are decoded as they were encoded, so that a profile name holding "<" comes back as it was.
TTrackProcessorChain ReadChain(const TCustomIniReader& aIni, const std::string& aSection)
{
    TTrackProcessorChain chain;
    for (int n = 1; n <= MaxChainNumber; ++n) {
        const std::string key = ChainKey("Filter", n);
        if (!aIni.ValueExists(aSection, key))
            continue;
        // The numbers rise, so this only ever grows the chain. With Filter01 and Filter03 present
        // it goes from one entry to three, the second being a default one. The reference below is
        // taken after the resize, which may move the entries.
        chain.resize(size_t(n));
        TTrackProcessorChainEntry& e = chain.back();
        e.FilterName = ReadEncodedString(aIni, aSection, key, {});
        e.UserProfile = ReadEncodedString(aIni, aSection, ChainKey("FilterUserProfile", n), {});
        // A count that is missing, no number or outside 1..20 becomes one run, so neither 0 nor 25
        // gets through.
        e.RepeatCount = InRangeOr(ReadEncodedInteger(aIni, aSection, ChainKey("FilterNumTimes", n), 1), 1,
                                  MaxSessionRepeatCount, 1);
    }
    return chain;
}

void WriteTags(TCustomIniFile& aIni, const std::string& aSection, TTrackProcessorTrack& aTrack)
{
    TMP3ID3v1& v1 = *aTrack.ID3v1;
    // Written only when on; ReadTags takes the missing key as off.
    if (v1.Enabled())
        aIni.WriteBool(aSection, "ID3v1Enabled", true);
    WriteEncodedString(aIni, aSection, "ID3v1Title", v1.Title());
    WriteEncodedString(aIni, aSection, "ID3v1Artist", v1.Artist());
    WriteEncodedString(aIni, aSection, "ID3v1Album", v1.Album());
    WriteEncodedString(aIni, aSection, "ID3v1Year", v1.Year());
    WriteEncodedString(aIni, aSection, "ID3v1Comment", v1.Comment());
    // 0 stands for no track number here and 255 for no genre. Both are left out of the file, and
    // ReadTags uses the same two values as its defaults.
    if (v1.Track() != 0)
        WriteEncodedString(aIni, aSection, "ID3v1Track", std::to_string(v1.Track()));
    if (v1.Genre() != 255)
        WriteEncodedString(aIni, aSection, "ID3v1Genre", std::to_string(v1.Genre()));
    TMP3ID3v2& v2 = *aTrack.ID3v2;
    if (v2.Enabled())
        aIni.WriteBool(aSection, "ID3v2Enabled", true);
    WriteEncodedString(aIni, aSection, "ID3v2Title", v2.Title());
    WriteEncodedString(aIni, aSection, "ID3v2Artist", v2.Artist());
    WriteEncodedString(aIni, aSection, "ID3v2Album", v2.Album());
    WriteEncodedString(aIni, aSection, "ID3v2Year", v2.Year());
    WriteEncodedString(aIni, aSection, "ID3v2Comment", v2.Comment());
    WriteEncodedString(aIni, aSection, "ID3v2Track", v2.Track());
    WriteEncodedString(aIni, aSection, "ID3v2Genre", v2.Genre());
    WriteEncodedString(aIni, aSection, "ID3v2Composer", v2.Composer());
    WriteEncodedString(aIni, aSection, "ID3v2OriginalArtist", v2.OriginalArtist());
    WriteEncodedString(aIni, aSection, "ID3v2Copyright", v2.Copyright());
    WriteEncodedString(aIni, aSection, "ID3v2URL", v2.URL());
    WriteEncodedString(aIni, aSection, "ID3v2EncodedBy", v2.EncodedBy());
    v1.SetModified(false);
    v2.SetModified(false);
}

void ReadTags(const TCustomIniReader& aIni, const std::string& aSection, TTrackProcessorTrack& aTrack)
{
    const auto text = [&](const char* aKey) { return ReadEncodedString(aIni, aSection, aKey, {}); };
    TMP3ID3v1& v1 = *aTrack.ID3v1;
    // Cleared first, so that nothing of an earlier tag shows through where the session has no
    // value.
    v1.Clear();
    v1.SetEnabled(aIni.ReadBool(aSection, "ID3v1Enabled", false));
    v1.SetTitle(text("ID3v1Title"));
    v1.SetArtist(text("ID3v1Artist"));
    v1.SetAlbum(text("ID3v1Album"));
    v1.SetYear(text("ID3v1Year"));
    v1.SetComment(text("ID3v1Comment"));
    // The range check comes before the narrowing to 8 bits: 256 would otherwise wrap to genre 0,
    // but reads as 255.
    v1.SetGenre(uint8_t(InRangeOr(ReadEncodedInteger(aIni, aSection, "ID3v1Genre", 255), 0, 255, 255)));
    // The track number is taken only if the fields set before it left the tag non-empty, so a
    // number standing alone in the section is dropped. This has to stay after the other setters.
    // The ID3v2 tag below is treated the same way.
    if (!v1.IsEmpty())
        v1.SetTrack(uint8_t(InRangeOr(ReadEncodedInteger(aIni, aSection, "ID3v1Track", 0), 0, 255, 0)));
    TMP3ID3v2& v2 = *aTrack.ID3v2;
    v2.Clear();
    v2.SetEnabled(aIni.ReadBool(aSection, "ID3v2Enabled", false));
    // Pairs each key with its setter. ID3v2Track is missing from the table on purpose of the
    // order: it is set after the loop, once it is known whether the tag holds anything else.
    const std::pair<const char*, void (TMP3ID3v2::*)(const std::string&)> fields[] = {
        {"ID3v2Title", &TMP3ID3v2::SetTitle},         {"ID3v2Artist", &TMP3ID3v2::SetArtist},
        {"ID3v2Album", &TMP3ID3v2::SetAlbum},         {"ID3v2Year", &TMP3ID3v2::SetYear},
        {"ID3v2Comment", &TMP3ID3v2::SetComment},     {"ID3v2Genre", &TMP3ID3v2::SetGenre},
        {"ID3v2Composer", &TMP3ID3v2::SetComposer},   {"ID3v2OriginalArtist", &TMP3ID3v2::SetOriginalArtist},
        {"ID3v2Copyright", &TMP3ID3v2::SetCopyright}, {"ID3v2URL", &TMP3ID3v2::SetURL},
        {"ID3v2EncodedBy", &TMP3ID3v2::SetEncodedBy}};
    for (const auto& [key, set] : fields) {
        const std::string value = text(key);
        // An empty text calls no setter, and the field stays as Clear left it.
        if (!value.empty())
            (v2.*set)(value);
    }
    if (!v2.IsEmpty())
        v2.SetTrack(text("ID3v2Track"));
    // Comes after the last setter, so that a tag just read does not count as edited.
    v1.SetModified(false);
    v2.SetModified(false);
}

// The section of track N: four, three or two digits as the file has them, else the plain number.
std::string FoundTrackSection(const TCustomIniReader& aIni, int aNumber)
{
    // For track 5 the names tried are Track0005, Track005 and Track05, then Track5. The last is
    // returned without a check, so a track with no section still gets a name, and reading from it
    // yields the defaults.
    for (const char* format : {"Track%04d", "Track%03d", "Track%02d"}) {
        std::string name = Numbered(format, aNumber);
        if (aIni.SectionExists(name))
            return name;
    }
    return Numbered("Track%d", aNumber);
}

}   // namespace

std::string CDSourceText(const std::string& aDiscName, int64_t aFrames, double aVolumePercent,
                         const std::string& aDescription)
{
    char volume[64];
    // to_chars writes a point as the decimal sign in every locale, which is the form
    // ParseCDSourceText reads. A volume of 80 becomes "80.0", and the whole text looks like
    // "CDROM: Disc | 450 | 80.0 | Text". A number too long for the buffer falls back to "100.0".
    const auto [end, error] =
        std::to_chars(volume, volume + sizeof volume, aVolumePercent, std::chars_format::fixed, 1);
    const std::string volumeText = error == std::errc() ? std::string(volume, end) : "100.0";
    return "CDROM: " + aDiscName + " | " + std::to_string(aFrames) + " | " + volumeText + " | " + aDescription;
}

// The prefix counts in upper or lower case. substr from 0 is valid for a shorter or empty name
// too, which then simply does not match.
bool IsCDSource(const std::string& aSampleFile) { return Upper(aSampleFile.substr(0, 6)) == "CDROM:"; }

std::string WriteSessionFile(const std::string& aFileName, const TTrackProcessorSettings& aSettings,
                             TTrackProcessorTracks& aTracks, const TTrackProcessorSessionSource& aSource)
{
    // Normalised here because StoredSourceName compares it with a normalised folder.
    const fs::path folder = fs::path(aFileName).parent_path().lexically_normal();
    TMemIniFile ini(aFileName);
    const std::string s = SessionSection;
    const TTrackProcessorSettings& t = aSettings;
    ini.WriteString(s, "ID", SessionId);
    ini.WriteBool(s, "KCDBurn", t.KCDBurn);
    ini.WriteBool(s, "KCDSimulation", t.KCDSimulation);
    ini.WriteBool(s, "KCDDiskAtOnce", t.KCDDiskAtOnce);
    ini.WriteBool(s, "KCDNoPause", t.KCDNoPause);
    ini.WriteBool(s, "KCDAutoStart", t.KCDAutoStart);
    ini.WriteInteger(s, "KCDSpeed", t.KCDSpeed);
    ini.WriteInteger(s, "KCDDriveIndex", t.KCDDriveIndex);
    ini.WriteString(s, "KCDFile", t.KCDFile);
    ini.WriteString(s, "TargetDir", t.TargetFolder);
    // ReadSession goes by this number, not by the sections present, so it must match the loop over
    // the tracks below.
    ini.WriteInteger(s, "NumTracks", aTracks.Count());
    ini.WriteString(s, "TrackPrefix", t.TrackPrefix);
    ini.WriteInteger(s, "TrackStartNr", t.TrackStartNr);
    ini.WriteInteger(s, "TrackFormat", t.FileFormat);
    ini.WriteInteger(s, "TrackFileMode", t.TrackFileMode);
    ini.WriteBool(s, "UseSameSettingsForAllTracks", t.UseSameSettingsForAllTracks);
    ini.WriteBool(s, "UseOutputFormat", t.UseOutputFormat);
    ini.WriteBool(s, "UseOutputFileNames", t.UseOutputFileNames);
    ini.WriteBool(s, "SongInfoSyncID3v1v2", t.SongInfoSyncID3v1v2);
    ini.WriteBool(s, "SongInfoTrackEnum", t.SongInfoTrackEnum);
    // Resampling belongs to file mode; outside it the switch is stored as off, and ReadSession
    // masks it in the same way.
    ini.WriteBool(s, "Resample", t.Resample && t.FileMode);
    ini.WriteInteger(s, "ResampleFrequency", t.ResampleFrequency);
    ini.WriteInteger(s, "ResampleBits", t.ResampleBits);
    ini.WriteBool(s, "ResampleStereo", t.ResampleStereo);
    // File mode itself has no key: the reader infers it from the tracks' FileName values. Only a
    // session of ranges needs its source files.
    if (!t.FileMode) {
        for (size_t i = 0; i < aSource.SampleFiles.size(); ++i) {
            const std::string& file = aSource.SampleFiles[i];
            const std::string stored = IsCDSource(file) ? file : StoredSourceName(file, folder);
            // The first file has the plain key and the second is SampleFile0002, so the numbers
            // have no gap, at which the reader would stop.
            ini.WriteString(s, i == 0 ? std::string("SampleFile") : Numbered("SampleFile%04d", int(i + 1)), stored);
        }
    }
    // The settings pass through WithoutPreProcessScale on both writing and reading.
    WritePreProcessSettings(ini, PreprocessSection, WithoutPreProcessScale(t.PreProcess));
    for (int n = 1; n <= aTracks.Count(); ++n) {
        TTrackProcessorTrack& track = *aTracks.Track(n);
        const std::string section = TrackSection(n);
        if (t.UseOutputFileNames && !track.OutputFileName.empty())
            ini.WriteString(section, "FileNameOut", track.OutputFileName);
        // A track is stored either as a whole file or as a range. Start and Stop go out as text
        // because they are 64-bit frame numbers, which ReadInt64 takes back.
        if (!track.FileName.empty()) {
            ini.WriteString(section, "FileName", track.FileName);
        } else {
            ini.WriteString(section, "Start", std::to_string(track.Start));
            ini.WriteString(section, "Stop", std::to_string(track.Stop));
        }
        WriteTrackOptions(ini, section, track.Options);
        WriteChain(ini, section, track.Filters);
        WriteTags(ini, section, track);
    }
    return WriteBeside(aFileName, IniText(ini.Contents()), ".ktp");
}

TSessionReadResult ReadSession(const TCustomIniReader& aIni, const TTrackProcessorDefaults& aDefaults,
                               const std::string& aDefaultTargetDir, int aFormatCount,
                               TTrackProcessorSessionContents& aContents)
{
    const std::string s = SessionSection;
    // Tested before the contents are touched, so a file with another ID leaves the caller's
    // session as it was. Case and surrounding blanks do not matter.
    if (Upper(id3text::Trim(aIni.ReadString(s, "ID", {}))) != SessionId)
        return TSessionReadResult::InvalidId;
    const fs::path folder = fs::path(aIni.FileName()).parent_path();
    TTrackProcessorSettings& t = aContents.Settings;
    const TTrackProcessorDefaults& d = aDefaults;
    TTrackProcessorSessionSource& source = aContents.Source;
    // Emptied because the source files are appended further down.
    source = {};

    t.KCDFile = aIni.ReadString(s, "KCDFile", {});
    // The drive comes before the burn switch, whose drive query selects it.
    t.KCDDriveIndex = aIni.ReadInteger(s, "KCDDriveIndex", d.KCDDriveIndex);
    t.KCDBurn = aIni.ReadBool(s, "KCDBurn", d.KCDBurn);
    t.KCDNoPause = aIni.ReadBool(s, "KCDNoPause", d.KCDNoPause);
    // Without pauses between the tracks the disc can only be written at once.
    t.KCDDiskAtOnce = aIni.ReadBool(s, "KCDDiskAtOnce", d.KCDDiskAtOnce) || t.KCDNoPause;
    t.KCDSimulation = aIni.ReadBool(s, "KCDSimulation", d.KCDSimulation);
    t.KCDAutoStart = aIni.ReadBool(s, "KCDAutoStart", d.KCDAutoStart);
    // A speed of 0 or less is ignored, and the settings keep the one they came in with.
    if (const int speed = aIni.ReadInteger(s, "KCDSpeed", d.KCDSpeed); speed > 0)
        t.KCDSpeed = speed;
    t.TargetFolder = aIni.ReadString(s, "TargetDir", aDefaultTargetDir);
    // A folder that is not empty ends in a slash from here on; an empty one stays empty and does
    // not turn into the root folder.
    if (!t.TargetFolder.empty() && t.TargetFolder.back() != '/')
        t.TargetFolder += '/';

    // Bounds the number of tracks made below, whatever the file claims; a negative count means no
    // tracks.
    const int count = std::clamp(aIni.ReadInteger(s, "NumTracks", 0), 0, MaxSessionTracks);
    TTrackProcessorTracks& tracks = aContents.Tracks;
    tracks.ClearTracks();
    tracks.SetTrackCount(count, d);
    std::vector<std::string> sections;
    // Each section name is looked up once, and sections[n - 1] belongs to track n in both passes
    // over the tracks.
    for (int n = 1; n <= count; ++n)
        sections.push_back(FoundTrackSection(aIni, n));
    // One track with a FileName puts the whole session in file mode; with no tracks it is off.
    // This must be known before the resampling switch and the source files are read.
    t.FileMode = std::any_of(sections.begin(), sections.end(), [&](const std::string& aSection) {
        return !aIni.ReadString(aSection, "FileName", {}).empty();
    });

    t.Resample = t.FileMode && aIni.ReadBool(s, "Resample", d.Resample);
    t.ResampleFrequency = aIni.ReadInteger(s, "ResampleFrequency", d.ResampleFrequency);
    t.ResampleBits = aIni.ReadInteger(s, "ResampleBits", d.ResampleBits);
    t.ResampleStereo = aIni.ReadBool(s, "ResampleStereo", d.ResampleStereo);
    t.PreProcess = WithoutPreProcessScale(ReadPreProcessSettings(aIni, PreprocessSection));

    if (!t.FileMode) {
        std::string first = aIni.ReadString(s, "SampleFile", {});
        // A missing name or the pattern "*.wav" stands for the wave file named after the session:
        // "/music/side.ktp" leads to "side.wav", which is then completed to "/music/side.wav".
        if (const std::string trimmed = id3text::Trim(first); trimmed.empty() || Upper(trimmed) == "*.WAV")
            first = fs::path(aIni.FileName()).replace_extension(".wav").filename().string();
        // A CD source is a description, not a path, so no folder is put before it.
        source.SampleFiles.push_back(IsCDSource(first) ? first : CompletedSourceName(first, folder));
        // Stops at the first number missing: with 0002, 0003 and 0005 present, the last is not
        // read.
        for (int n = 2; aIni.ValueExists(s, Numbered("SampleFile%04d", n)); ++n)
            source.SampleFiles.push_back(
                CompletedSourceName(aIni.ReadString(s, Numbered("SampleFile%04d", n), {}), folder));
    }

    t.FileFormat = aIni.ReadInteger(s, "TrackFormat", 0);
    // An index the caller's format list does not have becomes the first format, so it can be used
    // to index that list.
    if (t.FileFormat < 0 || t.FileFormat >= aFormatCount)
        t.FileFormat = 0;
    t.TrackStartNr = aIni.ReadInteger(s, "TrackStartNr", 1);
    t.TrackPrefix = aIni.ReadString(s, "TrackPrefix", "track");

    // Held in a local, as the setting itself is worked out by RecomputeUseOutputFileNames once the
    // tracks have their names. With the switch off, names in the file are ignored.
    const bool useOutputNames = aIni.ReadBool(s, "UseOutputFileNames", false);
    for (int n = 1; n <= count; ++n) {
        const std::string& section = sections[size_t(n - 1)];
        TTrackProcessorTrack& track = *tracks.Track(n);
        track.OutputFileName = useOutputNames ? aIni.ReadString(section, "FileNameOut", {}) : std::string();
        track.FileName = aIni.ReadString(section, "FileName", {});
        track.Start = ReadInt64(aIni, section, "Start", 0);
        track.Stop = ReadInt64(aIni, section, "Stop", 0);
        track.Options = ReadTrackOptions(aIni, section, d.Options);
        track.Filters = ReadChain(aIni, section);
        ReadTags(aIni, section, track);
    }
    RecomputeUseOutputFileNames(t, tracks);
    t.SongInfoSyncID3v1v2 = aIni.ReadBool(s, "SongInfoSyncID3v1v2", d.SongInfoSyncID3v1v2);
    t.SongInfoTrackEnum = aIni.ReadBool(s, "SongInfoTrackEnum", d.SongInfoTrackEnum);
    t.UseSameSettingsForAllTracks = aIni.ReadBool(s, "UseSameSettingsForAllTracks", d.UseSameSettingsForAllTracks);
    t.UseOutputFormat = aIni.ReadBool(s, "UseOutputFormat", d.UseOutputFormat);
    // Unlike the format above, a mode out of range goes to the nearest valid one, so a value too
    // high becomes the last mode.
    t.TrackFileMode = std::clamp(aIni.ReadInteger(s, "TrackFileMode", d.TrackFileMode), 0, SessionFileModeCount - 1);
    // The settings list the sources only when there are two or more; a single one is found in
    // Source alone.
    t.SourceFiles = source.SampleFiles.size() >= 2 ? source.SampleFiles : std::vector<std::string>();
    return TSessionReadResult::Read;
}

TSessionReadResult ReadSessionFile(const std::string& aFileName, const TTrackProcessorDefaults& aDefaults,
                                   const std::string& aDefaultTargetDir, int aFormatCount,
                                   TTrackProcessorSessionContents& aContents)
{
    std::error_code error;
    // The error_code form reports a missing file as a result instead of throwing.
    const uintmax_t size = fs::file_size(aFileName, error);
    if (error)
        return TSessionReadResult::Unreadable;
    if (size > uintmax_t(MaxSessionFileBytes))
        return TSessionReadResult::TooLarge;
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        return TSessionReadResult::Unreadable;
    // Read no further than the limit, whatever the file has grown to since.
    std::string text;
    // One byte more than the size just measured, so that a file exactly at the limit which has
    // grown since is noticed: it fills the extra byte and is refused below.
    text.resize(size_t(size) + 1);
    in.read(text.data(), std::streamsize(text.size()));
    // A read that meets the end of the file early sets the eof and fail bits, which is the normal
    // case here: a 500-byte file is asked for 501. Only bad means a real read error.
    if (in.bad())
        return TSessionReadResult::Unreadable;
    if (in.gcount() > MaxSessionFileBytes)
        return TSessionReadResult::TooLarge;
    // Drops the unread tail, whose zero bytes would otherwise reach the parser.
    text.resize(size_t(in.gcount()));
    const TIniContents contents = TIniContents::Parse(text);
    // The reader is given the file name along with the text because ReadSession derives the source
    // folder and the default wave name from it.
    return ReadSession(TIniContentsReader(contents, aFileName), aDefaults, aDefaultTargetDir, aFormatCount, aContents);
}
