#pragma once
// What an audio-CD import does with the import wizard's answer, without any window: the tag values
// taken from the disc's text, the document record of an imported track, the files of the ticked
// tracks with their checks, and the save of one track into its file.
#include "platform/TaskProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TFinishBeside;
class TWavLoad;
class TWavLoadAspiCD;
struct TCfg;
struct TWav;
struct TWavSaveOptions;

// What the wizard's output choice asks for.
enum class TCDImportOutput { Edit, File, TrackProcessor, Playback, SaveAsOneTrack };

// A ticked track of the wizard's list.
struct TCDImportTrack {
    int Number = 0;   // its line in the list, from 1
    int64_t StartFrame = 0;
    int64_t FrameCount = 0;
    std::string FileName;   // the output name, without folder or extension
    std::string Title;
};

// The wizard's answer after OK.
struct TCDImportChoice {
    TWavLoadAspiCD* Loader = nullptr;   // open on the chosen drive, its volume set; the wizard's
    // Hands Loader over to a reader that outlives the wizard (the track processor's document).
    std::function<std::unique_ptr<TWavLoad>()> TakeLoader;
    bool WholeDisc = false;   // one track: the whole disc
    TCDImportOutput Output = TCDImportOutput::Edit;
    int ListCount = 0;                         // lines of the track list
    std::vector<TCDImportTrack> Tracks;        // the ticked ones, in list order
    std::array<std::string, 100> TrackNames;   // the output names of tracks 0..99
    std::string AlbumTitle, AlbumArtist, ExtendedData, SubDirectory;
    int Year = 0;
    float VolumeScale = 1.0f;
    std::string Caption;   // the wizard's
};

// The ID3 genre named in the disc's extended data after "ID3G" (any case): the digits after it up
// to the first blank or line break, non-digits before them skipped; none without one or outside 0..254.
std::optional<int> CDGenreFromExtendedData(std::string_view aExtendedData);

// The tags of an imported track when the disc has an album title: album, artist, title, year
// (when at least 1), genre and the track's number, in both tag objects, switched on.
void SetCDTrackTags(TWav& aWav, const TCDImportChoice& aChoice, const TCDImportTrack& aTrack,
                    std::optional<int> aGenre);

// The file of every ticked track: Folder (ending in "/") + output name + Extension. A name that is
// no plain file name (empty, "." or "..", or holding "/") becomes "Track" and its two-digit number.
std::vector<std::string> CDTrackTargets(const std::string& aFolder, const std::string& aExtension,
                                        const TCDImportChoice& aChoice);
// Lines "n: name" and "m: name" for each pair of ticked tracks that would write one file: the
// second would overwrite the first. Empty when every target is its own.
std::vector<std::string> DuplicateCDTrackTargets(const std::vector<std::string>& aTargets,
                                                 const TCDImportChoice& aChoice);
// The targets that exist already.
std::vector<std::string> ExistingCDTrackTargets(const std::vector<std::string>& aTargets);

// One track into one file.
struct TCDTrackSave {
    TWavLoadAspiCD* Loader = nullptr;
    const TCDImportTrack* Track = nullptr;
    std::string Target;
    int32_t FileType = 1, FileFormat = 1;
    TWav* Wav = nullptr;   // the track's document record, tags set
    const TCfg* Cfg = nullptr;
    TWavSaveOptions* Options = nullptr;   // the save dialog's; resampled when its rate differs
    std::string* ExternNotStarted = nullptr;
    // When given, the written file is synced and renamed there while the next track is read.
    TFinishBeside* Finisher = nullptr;
};
// Writes the track's frames beside Target and lets the file take Target's name only when it is
// complete: a cancelled or failed track leaves no file. Unreadable receives the sectors of the
// track that the drive could not read (delivered as silence).
TTaskResult SaveCDTrackToFile(const TCDTrackSave& aSave, TProgressSink& aSink, int64_t& aUnreadable);

// The title of the disc's track under Frame (the last whose start lies before it; the first when
// none does), " - ", the track count and Tracks.
std::string CDTrackText(const TWavLoadAspiCD& aLoader, const std::array<std::string, 100>& aTitles, int64_t aFrame,
                        const std::string& aTracks);
