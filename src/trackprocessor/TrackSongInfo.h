#pragma once
// The song information of the track processor's tracks without a window: whether the chosen
// output can hold tags, the six fields as the song-information page shows and edits them, the
// numbering of the tags and the copy of one track's tags to the others.
#include <string>
#include <vector>

class TMP3ID3v1;
class TMP3ID3v2;
struct TTrackOutputFormat;
struct TTrackProcessorSettings;
struct TTrackProcessorTrack;
class TTrackProcessorTracks;

enum class TSongInfoField { Title, Artist, Album, Comment, Year, Genre };

// The chosen output format carries tags; whole source files that are overwritten or copied
// without the output format keep their own format, which always may.
bool SongInfoSupported(const TTrackProcessorSettings& aSettings, const std::vector<TTrackOutputFormat>& aFormats);

// One field of one tag; the ID3v1 tag's genre as its name.
std::string TagFieldText(const TMP3ID3v1& aTag, TSongInfoField aField);
std::string TagFieldText(const TMP3ID3v2& aTag, TSongInfoField aField);
// From the ID3v2 tag when it is enabled, else from the ID3v1 tag when that is (its genre as a
// name); else empty.
std::string SongInfoFieldText(const TTrackProcessorTrack& aTrack, TSongInfoField aField);
// Into each enabled tag. A genre is trimmed and "-", "--" or "---" mean none; the ID3v1 tag gets
// its number (255 for a name it does not know), the ID3v2 tag the text.
void SetSongInfoField(TTrackProcessorTrack& aTrack, TSongInfoField aField, const std::string& aText);
// The field's placeholder in an output-name pattern ("%T"); empty for the comment.
std::string SongInfoPlaceholder(TSongInfoField aField);

// UseOutputFileNames follows whether some track has an output name.
void RecomputeUseOutputFileNames(TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks);
// Track i gets FirstNumber + i - 1 as track number in each of its tags that holds something. An
// ID3v1 tag cannot hold a number above 255 and keeps its own then.
void NumberTracks(const TTrackProcessorTracks& aTracks, int aFirstNumber);
// Every other track gets both tags of track Source with their enabled flags, keeping its own
// titles and artists unless they are to be copied too, and Source's output name when that is a
// pattern (holds "%").
void CopySongInfoToAllTracks(const TTrackProcessorTracks& aTracks, int aSource, bool aCopyTitle, bool aCopyArtist);
