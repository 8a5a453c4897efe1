#pragma once
// How the track processor names things: the output formats it offers, a track's output-name pattern filled from its
// tags, its line in the track list, the file a run writes it to, the log's prefix for it, and the list of track numbers
// whose files exist already.
#include <cstdint>
#include <string>
#include <vector>

class TArvPluginManager;
struct TTrackProcessorSettings;
struct TTrackProcessorTrack;
class TTrackProcessorTracks;

// An entry of the output format box.
struct TTrackOutputFormat {
    std::string Text;
    bool SongInfo = false;   // the format can carry tags
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    std::string Extension;   // with its dot
};
// WAV, the two MP3 encoders, the three formats of our own container, then every switched-on
// codec plug-in that can write.
std::vector<TTrackOutputFormat> TrackOutputFormats(const TArvPluginManager& aPlugins);
// The entry the settings choose; the first one for an index out of the list.
TTrackOutputFormat SelectedOutputFormat(const TTrackProcessorSettings& aSettings, const TArvPluginManager& aPlugins);

// Position is the track's place in the list (from 1). The placeholders %C album, %A artist, %Y
// year, %G genre, %T title, %N number (four digits), %P track prefix are replaced in that order,
// without regard to case; each value comes from the enabled ID3v2 tag, else the enabled ID3v1 tag.
// The result is cleaned for use as a file name with the settings' ReplaceChar.
std::string FillOutputPattern(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack,
                              int aPosition);
// The filled output name when the session uses output names and the track has one; else empty.
std::string BuildOutputName(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack,
                            int aPosition);
// The track's number in the run: position + first track number - 1, as four digits.
std::string TrackNumberText(const TTrackProcessorSettings& aSettings, int aPosition);
// The track list's line: the output name, else (whole files) the number and the source file,
// else the prefix and the number ("track0001").
std::string TrackListLine(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition);
// The file a run writes the track to; Extension with its dot (".wav").
std::string TrackTargetFile(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition,
                            const std::string& aExtension);
// What the log puts before a track's lines: its source file, else prefix and number, and " : ".
std::string TrackLogPrefix(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition);
// Ascending numbers as ranges of consecutive ones: 3, 5, 6, 7, 9 gives "3, 5-7, 9".
std::string NumberRanges(const std::vector<int>& aNumbers);
// True when some track's output name is not blank.
bool AnyOutputFileName(const TTrackProcessorTracks& aTracks);
// The target file of every track, in track order.
std::vector<std::string> TrackTargetFiles(const TTrackProcessorSettings& aSettings,
                                          const TTrackProcessorTracks& aTracks, const std::string& aExtension);
