/*
 * Free functions that carry a ticked CD track from the disc's text to a written file; they keep no
 * state between calls. The genre number found by CDGenreFromExtendedData is meant for
 * SetCDTrackTags, which fills the record that SaveCDTrackToFile later receives as Wav.
 * CDTrackTargets yields one path per ticked track in the same order, and DuplicateCDTrackTargets
 * relies on that order to match paths with track numbers.
 */
#include "mainwindow/AudioCDImport.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "cdtools/WavLoadAspiCD.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace {

constexpr int HighestGenre = 254;

std::string TwoDigits(int aNumber) { return (aNumber < 10 ? "0" : "") + std::to_string(aNumber); }

// Disc text names the file: it must stay one name inside the chosen folder.
bool PlainFileName(const std::string& aName)
{
    return !aName.empty() && aName != "." && aName != ".." && aName.find('/') == std::string::npos;
}

}   // namespace

std::optional<int> CDGenreFromExtendedData(std::string_view aExtendedData)
{
    std::string upper(aExtendedData);
    // Only ASCII letters are raised, so bytes of accented or multi-byte characters stay as they
    // are whatever the locale.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(c < 0x80 ? std::toupper(c) : c); });
    const size_t at = upper.find("ID3G");
    if (at == std::string::npos)
        return std::nullopt;
    size_t i = at + 4;
    while (i < upper.size() && !std::isdigit(static_cast<unsigned char>(upper[i])))
        ++i;
    // "ID3G: 17" skips the colon and the blank, then builds 1 and 17. A fourth digit ends the
    // search without a result, so "0017" gives none, and value can never overflow.
    int value = 0, digits = 0;
    for (; i < upper.size() && !std::isspace(static_cast<unsigned char>(upper[i])); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(upper[i])))
            return std::nullopt;   // "17a" is no number
        value = value * 10 + (upper[i] - '0');
        if (++digits > 3)
            return std::nullopt;
    }
    if (digits == 0 || value > HighestGenre)
        return std::nullopt;
    return value;
}

void SetCDTrackTags(TWav& aWav, const TCDImportChoice& aChoice, const TCDImportTrack& aTrack, std::optional<int> aGenre)
{
    // Unless both tag objects exist the record stays untouched, its flags included.
    if (aChoice.AlbumTitle.empty() || !aWav.ID3v1 || !aWav.ID3v2)
        return;
    aWav.HasTags = true;
    aWav.TagsModified = true;
    TMP3ID3v1& v1 = *aWav.ID3v1;
    TMP3ID3v2& v2 = *aWav.ID3v2;
    v1.SetEnabled(true);
    v2.SetEnabled(true);
    v1.SetAlbum(aChoice.AlbumTitle);
    v2.SetAlbum(aChoice.AlbumTitle);
    v1.SetArtist(aChoice.AlbumArtist);
    v2.SetArtist(aChoice.AlbumArtist);
    v1.SetTitle(aTrack.Title);
    v2.SetTitle(aTrack.Title);
    if (aChoice.Year >= 1) {
        v1.SetYear(std::to_string(aChoice.Year));
        v2.SetYear(std::to_string(aChoice.Year));
    }
    if (aGenre) {
        // A genre from CDGenreFromExtendedData is at most 254 and fits the byte. The second tag
        // takes the genre's name instead of its number.
        v1.SetGenre(uint8_t(*aGenre));
        v2.SetGenre(TMP3ID3Genre().GetGenreName(*aGenre));
    }
    // The first tag holds the number in one byte, the second as text: 300 would become 255 there
    // and "300" here.
    v1.SetTrack(uint8_t(std::clamp(aTrack.Number, 0, 255)));
    v2.SetTrack(std::to_string(aTrack.Number));
}

std::vector<std::string> CDTrackTargets(const std::string& aFolder, const std::string& aExtension,
                                        const TCDImportChoice& aChoice)
{
    std::vector<std::string> targets;
    targets.reserve(aChoice.Tracks.size());
    for (const TCDImportTrack& track : aChoice.Tracks) {
        // A name like "Side A/B" would point into another folder, so track 7 is then called
        // "Track07".
        const std::string name = PlainFileName(track.FileName) ? track.FileName : "Track" + TwoDigits(track.Number);
        targets.push_back(aFolder + name + aExtension);
    }
    return targets;
}

std::vector<std::string> DuplicateCDTrackTargets(const std::vector<std::string>& aTargets,
                                                 const TCDImportChoice& aChoice)
{
    std::vector<std::string> lines;
    std::map<std::string, size_t> first;
    for (size_t i = 0; i < aTargets.size() && i < aChoice.Tracks.size(); ++i) {
        // emplace keeps the index already stored, so each later duplicate is paired with the first
        // one: if tracks 2, 5 and 9 share a file, the lines name 2 and 5, then 2 and 9.
        const auto [at, isNew] = first.emplace(aTargets[i], i);
        if (isNew)
            continue;
        for (const size_t k : {at->second, i})
            lines.push_back(std::to_string(aChoice.Tracks[k].Number) + ": " +
                            std::filesystem::path(aTargets[k]).filename().string());
    }
    return lines;
}

std::vector<std::string> ExistingCDTrackTargets(const std::vector<std::string>& aTargets)
{
    std::vector<std::string> existing;
    // With an error code exists() does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code error;
    for (const std::string& target : aTargets)
        if (std::filesystem::exists(target, error))
            existing.push_back(target);
    return existing;
}

TTaskResult SaveCDTrackToFile(const TCDTrackSave& aSave, TProgressSink& aSink, int64_t& aUnreadable)
{
    aUnreadable = 0;
    if (!aSave.Loader || !aSave.Track || !aSave.Wav || aSave.Track->FrameCount <= 0)
        return TTaskResult::Failed({});
    TSaveRequest request;
    request.FileName = aSave.Target;
    request.Loader = aSave.Loader;
    request.Wav = aSave.Wav;
    request.Start = aSave.Track->StartFrame;
    // Stop is the last frame itself, not the one after it: start 1000 with 500 frames ends at
    // 1499. The check for a positive FrameCount above keeps Stop from falling before Start.
    request.Stop = aSave.Track->StartFrame + aSave.Track->FrameCount - 1;
    request.FileType = aSave.FileType;
    request.FileFormat = aSave.FileFormat;
    request.Cfg = aSave.Cfg;
    request.Options = aSave.Options;
    request.ExternNotStarted = aSave.ExternNotStarted;
    request.Finisher = aSave.Finisher;
    // The loader's count may already hold errors from earlier reading, so only the growth during
    // this save belongs to the track.
    const int64_t before = aSave.Loader->ReadErrorSectors();
    TTaskResult result = SaveAudioFileRun(request, aSink);
    aUnreadable = aSave.Loader->ReadErrorSectors() - before;
    return result;
}

std::string CDTrackText(const TWavLoadAspiCD& aLoader, const std::array<std::string, 100>& aTitles, int64_t aFrame,
                        const std::string& aTracks)
{
    const int count = aLoader.GetTrackCount();
    int track = 0;
    // Searching from the last track down finds the latest start below the frame. With starts 0,
    // 1000 and 2000, frame 2000 still gives index 1 and frame 2001 gives index 2.
    for (int i = count - 1; i >= 1; --i)
        if (aLoader.GetTrackInfo(i).StartFrame < aFrame) {
            track = i;
            break;
        }
    const std::string title = track < int(aTitles.size()) ? aTitles[size_t(track)] : std::string();
    return title + " - " + std::to_string(count) + " " + aTracks;
}
