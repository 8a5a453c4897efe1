#pragma once
// The plain half of the batch track form: the texts a track is described by, the output name
// its pattern gives, their tags, and the track's section of the batch session file.
#include <array>
#include <cstdint>
#include <string>

class TCustomIniFile;
class TCustomIniReader;
class TTrackProcessorTrackData;

// The pattern every new track starts with.
inline constexpr const char* DefaultTrackFileNamePattern = "%N %A - %T";

enum class TBatchTrackField { FileName, Title, Artist, Album, Comment, Year, Genre, Label };
inline constexpr int BatchTrackFieldCount = 8;

struct TBatchTrackFields {
    std::array<std::string, BatchTrackFieldCount> Texts{DefaultTrackFileNamePattern};
    std::string& operator[](TBatchTrackField aField) { return Texts[size_t(aField)]; }
    const std::string& operator[](TBatchTrackField aField) const { return Texts[size_t(aField)]; }
};

// The key of a field in the track's session section ("FileName", "Title", ...).
const char* BatchTrackFieldKey(TBatchTrackField aField);
// The bit of a field in the copy-song-info mask (1 pattern, 2 title ... 64 genre); 0 for the
// label, which is never copied.
int BatchTrackFieldCopyBit(TBatchTrackField aField);

// The output name the pattern gives: %A artist, %B label, %C album, %Y year, %G genre, %T title
// and %N the number (two digits at least) in that order, regardless of case; a dash left
// dangling by an empty field goes; then cleaned for a file name with ReplaceChar (below 32:
// bad characters are removed).
std::string BuildFileName(const TBatchTrackFields& aFields, int aTrackNumber, uint8_t aReplaceChar);

// The field's text, trimmed, into the tags of the track: the genre as its table index (255 when
// the table lacks it) into ID3v1 and as text into ID3v2. The pattern and the label are no tags.
void SetTrackDataField(TTrackProcessorTrackData& aData, TBatchTrackField aField, const std::string& aText);
// ID3v1 track = Number (when it fits a byte), ID3v2 track = Number as text.
void SetTrackDataNumber(TTrackProcessorTrackData& aData, int aNumber);

// Session ID, a point and the track number: "10423.3".
std::string BatchTrackSectionName(int aSessionID, int aTrackNumber);

struct TBatchTrackSection {
    int64_t Start = -1;
    int64_t Stop = -1;
    TBatchTrackFields Fields;
};
// Start and Stop both -1 unless 0 <= Start <= Stop.
TBatchTrackSection ReadBatchTrackSection(const TCustomIniReader& aIni, const std::string& aSection);
// Start and stop, and each text trimmed; an empty text deletes its key.
void WriteBatchTrackSection(TCustomIniFile& aIni, const std::string& aSection, int64_t aStart, int64_t aStop,
                            const TBatchTrackFields& aFields);
