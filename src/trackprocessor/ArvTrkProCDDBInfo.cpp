/*
 * Turns the text file an identification module leaves behind into titles, numbers, file names and
 * tags for the track processor. The steps share one TArvTrkProCDDBInfo: once the watch reports the
 * file, ReadResultText and ParseInfoText fill the record, PrepareInfo shapes it, and
 * ApplyIdentification copies the selected titles to the tracks whose numbers they carry. File
 * names depend on the numbers, the artist and the converted texts, so they are built last and must
 * be rebuilt after a change to those. Modules are separate programs, found by file name, started
 * detached and reached through a per-user socket.
 */
#include "trackprocessor/ArvTrkProCDDBInfo.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "cdtools/ArvImportCDROMFormNaming.h"
#include "platform/IniFile.h"
#include "platform/TextToInt.h"
#include "platform/UserSocket.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackSongInfo.h"

#include <QProcess>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A module's socket is on this machine: it answers at once or not at all.
constexpr int ModuleSocketTimeoutMs = 250;

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The length of the UTF-8 sequence that starts with Lead (1 for a stray byte).
size_t SequenceLength(char aLead)
{
    // Plain char may be signed; without the cast a lead byte such as 0xC3 would be negative and
    // fail all three comparisons, so "Ä" would count as two characters.
    const auto lead = uint8_t(aLead);
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Pads to at least two digits: 7 gives "07" and 123 stays "123". The result also serves as the key
// of the [track] and [track.length] sections, so the padding must match what modules write.
std::string TwoDigits(int aValue)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", aValue);
    return text;
}

std::string LowerAscii(std::string aText)
{
    for (char& c : aText)
        if (IsAsciiUpper(c))
            c = char(c - 'A' + 'a');
    return aText;
}

}   // namespace

void TArvTrkProCDDBInfo::Reset()
{
    RawAlbum.clear();
    Album.clear();
    Artist.clear();
    Label.clear();
    Year.clear();
    Genre.clear();
    // The records are left alone, old titles included; the zero Count is what takes them out of
    // AnySelected, ConvertTexts and ApplyIdentification.
    Id3Genre = 255;
    Count = 0;
}

bool TArvTrkProCDDBInfo::AnySelected() const
{
    // Starts one past begin because record 0 is unused; Count must stay within 0..99 for the end
    // to lie inside the array.
    return std::any_of(Records.begin() + 1, Records.begin() + 1 + Count, [](const auto& r) { return r.Selected; });
}

std::string ConvertCase(std::string_view aText, TCaseConversion aConversion)
{
    switch (aConversion) {
    case TCaseConversion::None:
        return std::string(aText);
    case TCaseConversion::Lower:
        return LowerCaseText(aText);
    case TCaseConversion::Upper:
        return UpperCaseText(aText);
    case TCaseConversion::FirstLetters:
        break;
    }
    // The first letter of each word up, the rest as it stands.
    std::string text(aText);
    // The very first character counts as a word start. After that only a byte up to 32 opens a
    // word, so "don't stop (now)" becomes "Don't Stop (now)": the bracket takes the place of the
    // first letter.
    bool wordStart = true;
    for (size_t i = 0; i < text.size();) {
        // Taken before the letter is changed and i moves on, since it describes the character at i
        // and decides about the one after it.
        const bool blank = uint8_t(text[i]) <= 32;
        // Both branches step over a whole character, so i does not stop inside a UTF-8 sequence.
        // The minimum keeps a sequence cut off at the end of the text from carrying i past it.
        i += wordStart ? SetLetterCase(text, i, true) : std::min(SequenceLength(text[i]), text.size() - i);
        wordStart = blank;
    }
    return text;
}

TCaseConversion CaseConversionFromSetting(int aValue)
{
    return aValue >= 0 && aValue <= 3 ? TCaseConversion(aValue) : TCaseConversion::None;
}

int32_t ParseTrackLength(std::string_view aText)
{
    // Needs at least one digit before the colon and one or two after it: "3:45" and "3:5" pass,
    // ":45", "3:" and "3:456" give 0. A second colon fails the digit check below.
    const size_t colon = aText.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == aText.size() || aText.size() - colon > 3)
        return 0;
    const auto number = [](std::string_view aDigits, int32_t& aValue) {
        const auto [end, error] = std::from_chars(aDigits.data(), aDigits.data() + aDigits.size(), aValue);
        // from_chars accepts a leading minus sign, so the digits are checked as well; otherwise
        // "-3:10" would yield a negative length.
        return error == std::errc() && end == aDigits.data() + aDigits.size() &&
               std::all_of(aDigits.begin(), aDigits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    int32_t minutes = 0, seconds = 0;
    // Longer than a 32-bit count of milliseconds holds is no length.
    constexpr int32_t MaxMinutes = INT32_MAX / 60000 - 1;
    if (!number(aText.substr(0, colon), minutes) || !number(aText.substr(colon + 1), seconds) || minutes > MaxMinutes ||
        seconds > 59)
        return 0;
    // "3:45" gives (3 * 60 + 45) * 1000 = 225000. The largest accepted value, 35790:59, gives
    // 2147459000 and still fits 32 bits.
    return (minutes * 60 + seconds) * 1000;
}

std::string FormatTrackLength(int32_t aMilliseconds)
{
    // Cuts off part seconds rather than rounding, so 225999 shows as "03:45"; a negative length
    // shows as "00:00".
    const int32_t seconds = std::max(aMilliseconds, 0) / 1000;
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
}

void ParseInfoText(std::string_view aText, TArvTrkProCDDBInfo& aInfo)
{
    const TIniContents ini = TIniContents::Parse(aText);
    // A missing key and an empty value both come back as an empty string, so the code below treats
    // them alike.
    const auto value = [&ini](std::string_view aSection, std::string_view aKey) {
        const std::string* found = ini.FindValue(aSection, aKey);
        return found ? *found : std::string();
    };
    // Kept as read. SplitArtist derives Album and Artist from it each time, so changing the case
    // or split setting later starts from the original text.
    aInfo.RawAlbum = value("info", "album");
    aInfo.Label = value("info", "label");
    aInfo.Year = value("info", "year");
    aInfo.Genre = value("info", "genre");
    const std::optional<int32_t> genre = TextToInt(value("info", "id3g"));
    aInfo.Id3Genre = genre && *genre >= 0 && *genre <= 255 ? *genre : -1;
    // The number supplies the genre's name only when the file gives none. Numbers from the table's
    // Count up to 255 are kept, but without a name.
    if (aInfo.Id3Genre >= 0 && aInfo.Genre.empty() && aInfo.Id3Genre < TMP3ID3Genre::Count)
        aInfo.Genre = TMP3ID3Genre().GetGenreName(aInfo.Id3Genre);
    aInfo.Count = 0;
    for (int i = 1; i <= TrackIdentifierMaxTitles; ++i) {
        TArvTrkProCDDBTrackInfoRecord& record = aInfo.Record(i);
        record.Selected = false;
        record.Number = i;
        record.Title = value("track", TwoDigits(i));
        // Leaves before the length is touched, so a length preset by the caller survives for a
        // record without a title.
        if (record.Title.empty())
            continue;
        // The last titled place, not the number of titles: with titles at 1 and 3, Count is 3 and
        // record 2 stays in the list with an empty title.
        aInfo.Count = i;
        record.Length = ParseTrackLength(value("track.length", TwoDigits(i)));
    }
}

std::optional<std::string> ReadResultText(const std::string& aFileName)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(aFileName.c_str(), "rb"), std::fclose);
    if (!file)
        return std::nullopt;
    std::string text(TrackIdentifierMaxResultBytes, '\0');
    // The buffer is allocated at full size first, so one read both fetches the file and enforces
    // the limit; the resize below drops the unused tail. An empty file gives an empty text, not a
    // failure.
    const size_t read = std::fread(text.data(), 1, text.size(), file.get());
    if (std::ferror(file.get()))
        return std::nullopt;
    text.resize(read);
    return text;
}

// Works in place on the current texts, so it cannot be undone: choosing None after Upper leaves
// the capitals, and getting the original spelling back takes a new parse. RawAlbum is left out
// because SplitArtist converts its own copy.
void ConvertTexts(TArvTrkProCDDBInfo& aInfo, TCaseConversion aConversion)
{
    for (int i = 1; i <= aInfo.Count; ++i)
        aInfo.Record(i).Title = ConvertCase(aInfo.Record(i).Title, aConversion);
    for (std::string* text : {&aInfo.Artist, &aInfo.Label, &aInfo.Year, &aInfo.Genre})
        *text = ConvertCase(*text, aConversion);
}

void SplitArtist(TArvTrkProCDDBInfo& aInfo, TCaseConversion aConversion, bool aSplit)
{
    const std::string album = ConvertCase(aInfo.RawAlbum, aConversion);
    // Splits at the first slash: "A / B / C" gives the artist "A" and the album "B / C". With
    // aSplit off the artist is still taken, but the album keeps the whole text.
    const size_t slash = album.find('/');
    if (slash == std::string::npos) {
        aInfo.Album = album;
        aInfo.Artist.clear();
        return;
    }
    aInfo.Artist = id3text::Trim(std::string_view(album).substr(0, slash));
    aInfo.Album = aSplit ? id3text::Trim(std::string_view(album).substr(slash + 1)) : album;
}

// Numbers follow list order, not the records' places: with first number 5 and records 1 and 3
// selected, records 1 to 3 get 5, 0 and 6. Run it after any change of selection or order, and
// before BuildFileNames, which reads 0 as not selected.
void NumberRecords(TArvTrkProCDDBInfo& aInfo, int aFirstNumber)
{
    int next = aFirstNumber;
    for (int i = 1; i <= TrackIdentifierMaxTitles; ++i) {
        TArvTrkProCDDBTrackInfoRecord& record = aInfo.Record(i);
        record.Number = record.Selected ? next++ : 0;
    }
}

void BuildFileNames(TArvTrkProCDDBInfo& aInfo, const TArvTrkProCDDBNaming& aNaming)
{
    const std::string replacement = ReplaceCharText(aNaming.ReplaceChar);
    for (int i = 1; i <= TrackIdentifierMaxTitles; ++i) {
        TArvTrkProCDDBTrackInfoRecord& record = aInfo.Record(i);
        // Clears first, so with the generator off or without a title no name from an earlier run
        // remains.
        record.FileName.clear();
        if (!aNaming.Generator || record.Title.empty())
            continue;
        if (record.Number == 0) {
            record.FileName = "---";
            continue;
        }
        std::string name = id3text::Trim(aNaming.Pattern);
        if (aNaming.Expand) {
            const std::pair<std::string_view, std::string> values[] = {
                {"%A", aInfo.Artist},
                {"%C", aInfo.Album},
                {"%B", aInfo.Label},
                {"%Y", aInfo.Year},
                {"%G", aInfo.Genre},
                {"%T", record.Title},
                {"%N", TwoDigits(record.Number)},
            };
            for (const auto& [placeholder, value] : values)
                ReplaceText(name, placeholder, value);
            // Cleans after the values are filled in, because a title or artist can itself bring in
            // characters a file name cannot hold. With Expand off the trimmed pattern goes out
            // uncleaned, and ApplyIdentification cleans it later.
            name = CleanFileName(name, replacement);
        }
        record.FileName = std::move(name);
    }
}

// The names come last because they use the converted title, the number and the split artist and
// album. After a plain parse nothing is selected, so titled records get "---" while the generator
// is on.
void PrepareInfo(TArvTrkProCDDBInfo& aInfo, const TArvTrkProCDDBNaming& aNaming)
{
    ConvertTexts(aInfo, aNaming.Conversion);
    NumberRecords(aInfo, aNaming.FirstTrackNumber);
    SplitArtist(aInfo, aNaming.Conversion, aNaming.SplitArtist);
    BuildFileNames(aInfo, aNaming);
}

int MoveRecord(TArvTrkProCDDBInfo& aInfo, int aNumber, int aDirection)
{
    const int other = aNumber + aDirection;
    if (aNumber < 1 || aNumber > aInfo.Count || other < 1 || other > aInfo.Count)
        return aNumber;
    // The whole record moves, including its Number and FileName, so the list shows the old numbers
    // out of order until NumberRecords and BuildFileNames run again.
    std::swap(aInfo.Record(aNumber), aInfo.Record(other));
    return other;
}

std::string TitleLine(const TArvTrkProCDDBInfo& aInfo, int aNumber)
{
    const TArvTrkProCDDBTrackInfoRecord& record = aInfo.Record(aNumber);
    // One known length switches the column on for all lines, to keep them aligned: "01   03:45
    // Title", with "00:00" where a length is missing. Without any length the line is "01 Title".
    const bool lengths = std::any_of(aInfo.Records.begin() + 1, aInfo.Records.begin() + 1 + aInfo.Count,
                                     [](const auto& r) { return r.Length > 0; });
    const std::string number = record.Number == 0 ? "---" : TwoDigits(record.Number);
    return number + (lengths ? "   " + FormatTrackLength(record.Length) + "   " : " ") + record.Title;
}

int StepReplaceChar(int aValue)
{
    // A single step up from 0 arrives here as 1 and goes on to 32; a single step down from 32
    // arrives as 31 and goes on to 0.
    if (aValue == 1)
        return 32;
    return aValue > 1 && aValue < 32 ? 0 : aValue;
}

bool InvalidReplaceChar(int aValue)
{
    // Values below 32 are not reported, as 0 stands for removing the character. The upper bound
    // keeps the cast to char within ASCII; values above 127 pass.
    return aValue == 127 || (aValue >= 32 && aValue < 127 && ForbiddenFileNameChar(char(aValue)));
}

// Joined without a separator, so aProgramFolder must end with a slash.
std::string TrackIdentifierModuleFolder(const std::string& aProgramFolder) { return aProgramFolder + "cddb/tracki/"; }

std::vector<std::string> ListTrackIdentifierModules(const std::string& aProgramFolder)
{
    std::vector<std::string> modules;
    std::error_code error;
    // With the error code, a missing or unreadable module folder gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(TrackIdentifierModuleFolder(aProgramFolder), error)) {
        const std::string file = entry.path().filename().string();
        // A file named exactly like the prefix is skipped too, as its module name would be empty.
        if (file.size() <= TrackIdentifierName.size() || !file.starts_with(TrackIdentifierName))
            continue;
        std::error_code statError;
        // Follows symbolic links, so a link to an executable file counts as a module. An execute
        // bit for owner, group or others is enough.
        const fs::file_status status = entry.status(statError);
        const bool executable =
            (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none;
        if (!statError && fs::is_regular_file(status) && executable)
            modules.push_back(file.substr(TrackIdentifierName.size()));
    }
    // Directory order is unspecified; sorting gives the indexes used by DefaultModuleIndex and
    // AutostartModuleIndex a stable meaning while the set of modules stays the same.
    std::sort(modules.begin(), modules.end());
    return modules;
}

std::string TrackIdentifierModulePath(const std::string& aProgramFolder, const std::string& aName)
{
    return TrackIdentifierModuleFolder(aProgramFolder) + std::string(TrackIdentifierName) + aName;
}

int DefaultModuleIndex(const std::vector<std::string>& aModules)
{
    // Passing -1 skips the index check and leaves the search for "freedb"; the maximum then turns
    // "not found" into the first module.
    return aModules.empty() ? -1 : std::max(AutostartModuleIndex(aModules, -1), 0);
}

int AutostartModuleIndex(const std::vector<std::string>& aModules, int aIndex)
{
    if (aIndex >= 0 && aIndex < int(aModules.size()))
        return aIndex;
    const auto freedb =
        std::find_if(aModules.begin(), aModules.end(), [](const std::string& m) { return LowerAscii(m) == "freedb"; });
    return freedb == aModules.end() ? -1 : int(freedb - aModules.begin());
}

bool StartTrackIdentifierModule(const std::string& aProgramFolder, const std::string& aName)
{
    return QProcess::startDetached(QString::fromStdString(TrackIdentifierModulePath(aProgramFolder, aName)), {},
                                   QString::fromStdString(TrackIdentifierModuleFolder(aProgramFolder)));
}

// Judged by the socket alone, so a module just started counts as running only once it listens. The
// reason for a failure is dropped, as no socket path simply means not running.
bool TrackIdentifierModuleRunning()
{
    std::string why;
    const std::string path = UserSocketPath(std::string(TrackIdentifierName), why);
    return !path.empty() && UserSocketListening(path, ModuleSocketTimeoutMs);
}

bool ActivateTrackIdentifierModule(std::string& aWhy)
{
    const std::string path = UserSocketPath(std::string(TrackIdentifierName), aWhy);
    return !path.empty() && TellUserSocket(path, "ACTIVATE", ModuleSocketTimeoutMs, aWhy);
}

std::string TrackIdentifierResultFile(const std::string& aConfigFolder)
{
    return aConfigFolder + "cddb/tracki/" + std::string(TrackIdentifierName) + ".out";
}

bool TTrackIdentifierResultWatch::TStamp::operator==(const TStamp& aOther) const
{
    return Size == aOther.Size && Date.tv_sec == aOther.Date.tv_sec && Date.tv_nsec == aOther.Date.tv_nsec;
}

bool TTrackIdentifierResultWatch::TStamp::Later(const TStamp& aOther) const
{
    // Compares dates only. A file whose size changed but whose date did not is unequal, yet not
    // later, so Poll does not report it as Renewed.
    return Date.tv_sec != aOther.Date.tv_sec ? Date.tv_sec > aOther.Date.tv_sec : Date.tv_nsec > aOther.Date.tv_nsec;
}

// None stands for a missing file and for anything that is not a regular file, such as a directory.
std::optional<TTrackIdentifierResultWatch::TStamp> TTrackIdentifierResultWatch::Stamp() const
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return TStamp{std::uintmax_t(info.st_size), info.st_mtim};
}

void TTrackIdentifierResultWatch::Reset()
{
    remembered = Stamp();
    lastSeen.reset();
    firstTick = true;
    presentPending = false;
}

// Needs two equal stamps in a row. With a file there at the reset, the first poll gives None and
// the second Present; after a rewrite, the poll that sees the new stamp gives None and the next,
// if it is unchanged, Renewed.
TTrackIdentifierResultWatch::TChange TTrackIdentifierResultWatch::Poll()
{
    const std::optional<TStamp> now = Stamp();
    const bool first = std::exchange(firstTick, false);
    if (!now) {
        // Forgets the last stamp, so a file that reappears must hold still again, but keeps
        // remembered: one that comes back with the same or an older date is not reported.
        lastSeen.reset();
        presentPending = false;
        return TChange::None;
    }
    // Stays set over several polls if the file found on the first tick is still growing, so it is
    // reported as Present rather than Renewed once it settles.
    presentPending = presentPending || first;
    const bool heldStill = lastSeen && *lastSeen == *now;
    lastSeen = now;
    if (!heldStill)
        return TChange::None;
    if (presentPending) {
        presentPending = false;
        remembered = now;
        return TChange::Present;
    }
    // Without a remembered stamp there was no file at the reset and none reported since, so the
    // first one to settle counts as Renewed.
    if (remembered && !now->Later(*remembered))
        return TChange::None;
    remembered = now;
    return TChange::Renewed;
}

std::vector<int32_t> TrackLengthsForIdentifier(const TTrackProcessorTracks& aTracks, bool aFileMode, int32_t aRate,
                                               std::vector<std::string>* aDamaged)
{
    std::vector<int32_t> lengths;
    // Each track adds exactly one entry, 0 when its length is unknown, so entry i - 1 belongs to
    // track i.
    for (int i = 1; i <= std::min(aTracks.Count(), TrackIdentifierMaxTitles); ++i) {
        const TTrackProcessorTrack& track = *aTracks.Track(i);
        double frames = 0, rate = aRate;
        if (aFileMode) {
            TWav source;
            InitWav(nullptr, source, track.FileName, 44100, 16, true, 1, 1, true);
            std::unique_ptr<TWavLoad> loader;
            std::string damage;
            if (OpenAudioFile(track.FileName, source, loader, &damage) == OpenOk && damage.empty()) {
                frames = double(source.NumSamples);
                // The file's own rate replaces aRate, which applies to ranges of the document.
                rate = source.Frequency;
            } else if (!damage.empty() && aDamaged) {
                aDamaged->push_back(track.FileName + ": " + damage);
            }
            FreeWav(source);
        } else {
            // Stop is inclusive: 0 to 44099 is 44100 frames, or 1000 ms at 44100 Hz.
            frames = double(track.Stop - track.Start + 1);
        }
        // The rate check prevents a division by zero, and the cap of 2.0e9 ms keeps the value
        // within int32_t.
        lengths.push_back(rate > 0 && frames > 0 ? int32_t(std::nearbyint(std::min(frames / rate * 1000, 2.0e9))) : 0);
    }
    return lengths;
}

void ApplyIdentification(const TArvTrkProCDDBInfo& aInfo, bool aGenerator, bool aTags,
                         TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks)
{
    aSettings.UseOutputFileNames = aGenerator;
    for (int i = 1; i <= aInfo.Count; ++i) {
        const TArvTrkProCDDBTrackInfoRecord& record = aInfo.Record(i);
        // The number, not the place in the list, picks the track: with first number 1 and only
        // titles 2 and 3 selected, they go to tracks 1 and 2. A number without a track changes
        // nothing, not even NextTrackNumber.
        TTrackProcessorTrack* track = aTracks.Track(record.Number);
        if (!record.Selected || !track)
            continue;
        aSettings.NextTrackNumber = std::max(aSettings.NextTrackNumber, record.Number + 1);
        // Cleaned with the track processor's own replacement setting, which also covers names
        // BuildFileNames left as the bare pattern. With the generator off, an earlier output name
        // is removed.
        track->OutputFileName = aGenerator ? CleanFileName(record.FileName, aSettings.ReplaceChar) : std::string();
        if (!aTags)
            continue;
        TMP3ID3v1& v1 = *track->ID3v1;
        TMP3ID3v2& v2 = *track->ID3v2;
        v1.SetEnabled(true);
        v2.SetEnabled(true);
        track->ID3v1Assigned = true;
        track->ID3v2Assigned = true;
        const auto both = [&](void (TMP3ID3v1::*aSet1)(const std::string&),
                              void (TMP3ID3v2::*aSet2)(const std::string&), const std::string& aValue) {
            // An empty disc value leaves what the tags already hold; the title below is written
            // regardless.
            if (aValue.empty())
                return;
            (v1.*aSet1)(aValue);
            (v2.*aSet2)(aValue);
        };
        both(&TMP3ID3v1::SetAlbum, &TMP3ID3v2::SetAlbum, aInfo.Album);
        both(&TMP3ID3v1::SetArtist, &TMP3ID3v2::SetArtist, aInfo.Artist);
        both(&TMP3ID3v1::SetYear, &TMP3ID3v2::SetYear, aInfo.Year);
        v1.SetTitle(record.Title);
        v2.SetTitle(record.Title);
        if (aInfo.Id3Genre >= 0)
            v1.SetGenre(uint8_t(aInfo.Id3Genre));
        if (!aInfo.Genre.empty())
            v2.SetGenre(aInfo.Genre);
        // The ID3v1 track number is a single byte, so it is capped at 255, while ID3v2 takes the
        // full number as text.
        v1.SetTrack(uint8_t(std::min(record.Number, 255)));
        v2.SetTrack(std::to_string(record.Number));
    }
    // Runs after the loop, when the output names are final.
    RecomputeUseOutputFileNames(aSettings, aTracks);
}
